/*
 * Tests LZWDecode against hand-built bit streams and against the support encoder LzwEncode(data,
 * earlyChange, clearWhenFull). Covered are the textbook sequence, round trips under both width
 * timings and both full-table behaviours, a missing end code, invalid codes with their messages,
 * and the decode limit.
 */
#include "pdf/filters/LZW.h"

#include <gtest/gtest.h>

#include "testing/FilterTestSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf {
namespace {

using test::BitWriter;
using test::LzwEncode;

TEST(LZW, DecodesTheClassicExample) {
  // "-----A---B" as codes 256 45 258 258 65 259 66 257 in 9 bits.
  const std::string data("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);
  EXPECT_EQ(LZWDecode(data), "-----A---B");
  // The support encoder must produce the same bytes, so encoder and decoder share one bit layout.
  EXPECT_EQ(LzwEncode("-----A---B", true, true), data);
}

TEST(LZW, RoundTrips) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "q 1 0 0 1 " + std::to_string(i % 977) + " 0 cm Q\n";
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"short", "ABABABA"},
      {"text", text},
      {"random", test::RandomBytes(200000, 9)},
      {"zeros", std::string(300000, '\0')},
  };
  for (const auto& c : cases) {
    for (bool early : {true, false}) {
      // Encoding without clears drives the decoder into the full-table path, where entries stop
      // being added.
      for (bool clearWhenFull : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (early ? " early" : " late") +
                     (clearWhenFull ? " clearing" : " full table"));
        EXPECT_EQ(LZWDecode(LzwEncode(c.data, early, clearWhenFull), early), c.data);
      }
    }
  }
}

TEST(LZW, EndsWithTheDataWhenTheEndCodeIsMissing) {
  std::string enc = LzwEncode("-----A---B", true, true);
  // Drop the end code (last 9 bits span the final two bytes' tail).
  EXPECT_EQ(LZWDecode(enc.substr(0, enc.size() - 1)), "-----A---B");
  // Empty input reads no code and returns nothing rather than throwing.
  EXPECT_EQ(LZWDecode(""), "");
}

TEST(LZW, RejectsCodesOutsideTheTable) {
  BitWriter noPrevious;  // clear, then a code that needs a previous one
  noPrevious.Put(256, 9);
  // After a clear there is no previous code, so 258 is neither known (count is 257) nor the code
  // being defined.
  noPrevious.Put(258, 9);
  BitWriter tooFar;  // 'A' defines nothing yet; 300 is far past the next code (258)
  // After 'A' the placeholder fills 257, so count is 258 and 300 lies beyond it.
  tooFar.Put(65, 9);
  tooFar.Put(300, 9);
  BitWriter atStart;
  // At the start count is 257, so 258 is unknown, and with no previous code it cannot be the code
  // being defined.
  atStart.Put(257 + 1, 9);
  const struct {
    const char* name;
    std::string data;
    const char* message;
  } cases[] = {
      {"after clear", noPrevious.Finish(), "Invalid LZW code (258)"},
      {"past next", tooFar.Finish(), "Invalid LZW code (300)"},
      {"first code", atStart.Finish(), "Invalid LZW code (258)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      LZWDecode(c.data);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(LZW, RefusesOutputPastTheLimit) {
  // 200000 decoded bytes exceed the 100000 limit, so a length check fires before out is resized.
  const std::string data = LzwEncode(std::string(200000, 'a'), true, true);
  test::DecodeLimitScope scope(100000);
  EXPECT_PDF_ERROR(LZWDecode(data), ErrorCode::DecodeLimit);
}

}  // namespace
}  // namespace sarvane::pdf
