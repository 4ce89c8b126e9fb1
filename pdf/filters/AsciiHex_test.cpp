/*
 * Checks hex decoding cases, the message of each rejection, the encoder's upper-case output and a
 * 4096-byte round trip.
 */
#include "pdf/filters/AsciiHex.h"

#include <gtest/gtest.h>

#include "testing/FilterTestSupport.h"

namespace sarvane::pdf {
namespace {

TEST(AsciiHex, Decodes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"48656C6C6F>", "Hello"},
      {"48 65 6C>", "Hel"},
      {"414>", std::string("\x41\x40")},
      {"48656c6C6f>", "Hello"},
      {"4\n8\r6\t5 >", "He"},
      {">", ""},
      {"41>42", "A"},  // never reached: the filter needs ">" last, see below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Cases that do not end in ">" are skipped, so "41>42" never runs. The marker rule is shown by
    // the direct call after the loop.
    if (c.in.back() != '>') continue;
    EXPECT_EQ(AsciiHexDecode(c.in), c.out);
  }
  EXPECT_EQ(AsciiHexDecode("41>42>"), "A");  // decoding ends at the first ">"
}

// Form feed is not in the skipped white-space set. A line end after ">" fails the last-character
// check here, because only DecodeStep in the filter chain strips such line ends first.
TEST(AsciiHex, RejectsBadData) {
  const struct {
    std::string in;
    const char* message;
  } cases[] = {
      {"48656C6C6F", "EndOfData marker is wrong"},
      {"", "EndOfData marker is wrong"},
      {"48>\n", "EndOfData marker is wrong"},
      {"4G>", "Illeagal character within stream"},
      {"<48>", "Illeagal character within stream"},
      {"48\f65>", "Illeagal character within stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    try {
      AsciiHexDecode(c.in);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(AsciiHex, EncodesAndRoundTrips) {
  EXPECT_EQ(AsciiHexEncode("Hello"), "48656C6C6F>");
  EXPECT_EQ(AsciiHexEncode(""), ">");
  EXPECT_EQ(AsciiHexEncode(std::string("\x00\xff", 2)), "00FF>");
  const std::string data = test::RandomBytes(4096, 1);
  EXPECT_EQ(AsciiHexDecode(AsciiHexEncode(data)), data);
}

}  // namespace
}  // namespace sarvane::pdf
