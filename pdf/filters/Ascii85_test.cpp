/*
 * Checks the base-85 coder with pairs that must hold both ways, a long round trip, white-space
 * skipping and the message of each rejection.
 */
#include "pdf/filters/Ascii85.h"

#include <gtest/gtest.h>

#include "testing/FilterTestSupport.h"

namespace sarvane::pdf {
namespace {

using namespace std::string_literals;

TEST(Ascii85, EncodesAndDecodes) {
  // Each pair must hold both ways.
  const struct {
    std::string plain, encoded;
  } cases[] = {
      {""s, "~>"},
      {"\0\0\0\0"s, "z~>"},
      {"\0"s, "!!~>"},
      {"\0\0\0\2"s, "!!!!#~>"},
      {"\0\0\0\0\0\0\0\0\1"s, "zz!<~>"},
      {"\xff\xff\xff\xff"s, "s8W-!~>"},
      {"Man "s, "9jqo^~>"},
      {"Man is"s, "9jqo^Bla~>"},
      {"\0\0\0\0\0"s, "z!!~>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(Ascii85Encode(c.plain), c.encoded);
    EXPECT_EQ(Ascii85Decode(c.encoded), c.plain);
  }
  // 10001 + 8 = 10009 bytes. The last random byte shares a group with three zeros, the next four
  // zeros give "z", and the final zero is a one-byte group, "!!".
  const std::string data = test::RandomBytes(10001, 2) + std::string(8, '\0');
  EXPECT_EQ(Ascii85Decode(Ascii85Encode(data)), data);
}

TEST(Ascii85, DecodingSkipsWhiteSpace) {
  // Only space, CR, LF and tab are skipped, and they may also sit between a "z" and the next
  // group.
  EXPECT_EQ(Ascii85Decode("9jq\r\no^ \tBla~>"), "Man is");
  EXPECT_EQ(Ascii85Decode("z \n z~>"), std::string(8, '\0'));
}

// No "<~" prefix is accepted. "<" lies in the range "!".."u" and counts as a digit, so it is the
// "~" after it that raises the illegal character error. A space after "~>" breaks the end-marker
// check, which looks at the very last two characters.
TEST(Ascii85, RejectsBadData) {
  const struct {
    std::string in;
    const char* message;
  } cases[] = {
      {"9jqo^", "EndOfData marker is wrong"},
      {"9jqo^~> ", "EndOfData marker is wrong"},
      {"~", "EndOfData marker is wrong"},
      {"<~9jqo^~>", "Illeagal character within stream"},
      {"9jq{o^~>", "Illeagal character within stream"},
      {"9jzqo~>", "\"z\" found at inappropriate position"},
      {"9jqo^B~>", "Single Final Character"},
      {"!~>", "Single Final Character"},
      {"uuuuu~>", "ASCII85 group value out of range"},
      {"s8W-\"~>", "ASCII85 group value out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    try {
      Ascii85Decode(c.in);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace sarvane::pdf
