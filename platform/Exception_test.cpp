/*
 * Checks that Format fills placeholders in order and that ParseInteger accepts only a whole
 * decimal integer within range.
 */
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace sarvane {
namespace {

TEST(Format, FillsPlaceholdersInOrder) {
  struct Case { std::string got, want; };
  const Case cases[] = {
      {Format("Invalid unique ID (%d)", 42), "Invalid unique ID (42)"},
      {Format("%s に書き込めません", "Secu"), "Secu に書き込めません"},
      {Format("%s and %d", "a", -7), "a and -7"},
      {Format("100%% of %s", "x"), "100% of x"},
      {Format("missing %s"), "missing %s"},
      {Format("trailing %"), "trailing %"},
  };
  // Cases with too few arguments or a lone final percent sign keep their text unchanged.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ParseInteger, TakesTheWholeTextOnly) {
  struct Case { const char* text; bool ok; int32_t value; };
  const Case cases[] = {
      {"12", true, 12},  {"-5", true, -5},       {"+3", true, 3},   {"0", true, 0},
      {"12abc", false, 0}, {"", false, 0},       {" 1", false, 0},  {"1.0", false, 0},
      {"2147483648", false, 0}, {"+-5", false, 0}, {"-2147483648", true, INT32_MIN}, {"-", false, 0},
  };
  // 2147483648 is one past INT32_MAX and fails, while -2147483648, INT32_MIN, fits.
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int64_t wide = 0;
  // The 64-bit overload takes 2^32, which int32 cannot hold.
  EXPECT_TRUE(ParseInteger("4294967296", wide));
  EXPECT_EQ(wide, 4294967296LL);
}

}  // namespace
}  // namespace sarvane
