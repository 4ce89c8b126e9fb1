/*
 * Table-driven tests for the password conversions, each case setting the system code page first
 * because every conversion reads it. The AES test checks the written form and the full candidate
 * list, so order and the removal of duplicates are both checked. The RC4 test does the same and
 * also writes a recovered password again to check it gives the same bytes. Both tests set the code
 * page back to UTF-8 at the end so that later tests start from it.
 */
#include "pdf/crypt/Passwords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace sarvane::pdf {
namespace {

TEST(AESPassword, ConvertsPreparesAndCuts) {
  // The same two katakana appear below as UTF-8 input and, in Shift-JIS, as 83 70 83 58, so both
  // code pages must convert to these bytes.
  const std::string katakanaUtf8 = "\xE3\x83\x91\xE3\x82\xB9";  // パス
  // Per case: the input bytes, the code page they are read in, the expected written form and the
  // expected candidates in order.
  const struct {
    const char* name;
    int codePage;
    std::string given;
    std::string written;
    // When all forms are equal, as for plain ASCII, the list holds one entry, because duplicates
    // are dropped.
    std::vector<std::string> candidates;
  } cases[] = {
      {"ASCII unchanged", kCodePageUtf8, "secret", "secret", {"secret"}},
      {"empty", kCodePageUtf8, "", "", {""}},
      {"soft hyphen mapped to nothing", kCodePageUtf8, "pass\xC2\xADword", "password",
       {"password", "pass\xC2\xADword"}},
      {"no-break space becomes a space", kCodePageUtf8, "a\xC2\xA0" "b", "a b", {"a b", "a\xC2\xA0" "b"}},
      {"full-width letter normalised", kCodePageUtf8, "\xEF\xBC\xA1", "A", {"A", "\xEF\xBC\xA1"}},
      {"Japanese unchanged", kCodePageUtf8, katakanaUtf8, katakanaUtf8, {katakanaUtf8}},
      {"Shift-JIS to UTF-8", kCodePageShiftJIS, "\x83\x70\x83\x58", katakanaUtf8, {katakanaUtf8, "\x83\x70\x83\x58"}},
      // SASLprep prohibits control characters: the plain UTF-8 is used.
      {"control character kept", kCodePageUtf8, "a\x07" "b", "a\x07" "b", {"a\x07" "b"}},
      {"cut at 127 bytes", kCodePageUtf8, std::string(200, 'x'), std::string(127, 'x'), {std::string(127, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This must come before the calls, because AnsiToUtf16 and Utf16ToSystemCodePage read the code
    // page at call time.
    SetSystemCodePageForTesting(c.codePage);
    EXPECT_EQ(AESPasswordForWriting(c.given), c.written);
    EXPECT_EQ(AESPasswordCandidates(c.given), c.candidates);
  }
  // Restores the default so a failing case cannot leave Shift-JIS or Windows-1252 set for other
  // tests.
  SetSystemCodePageForTesting(kCodePageUtf8);
}

TEST(RC4Password, TakesPDFDocEncoding) {
  const struct {
    const char* name;
    int codePage;
    std::string given;
    // Set to nullopt where a character has no PDFDocEncoding code; those cases expect only the raw
    // bytes as a candidate.
    std::optional<std::string> written;
    std::vector<std::string> candidates;
  } cases[] = {
      {"ASCII unchanged", kCodePageUtf8, "secret", "secret", {"secret"}},
      {"empty", kCodePageUtf8, "", "", {""}},
      {"Latin-1 letters", kCodePageUtf8, "p\xC3\xA4ss", "p\xE4ss", {"p\xE4ss", "p\xC3\xA4ss"}},
      {"euro, bullet, oe and breve take their own codes", kCodePageUtf8,
       "\xE2\x82\xAC\xE2\x80\xA2\xC5\x93\xCB\x98", "\xA0\x80\x9C\x18",
       {"\xA0\x80\x9C\x18", "\xE2\x82\xAC\xE2\x80\xA2\xC5\x93\xCB\x98"}},
      {"Windows-1252 euro", kCodePageWestern, "\x80", "\xA0", {"\xA0", "\x80"}},
      {"Japanese has no code", kCodePageUtf8, "\xE3\x83\x91\xE3\x82\xB9", std::nullopt,
       {"\xE3\x83\x91\xE3\x82\xB9"}},
      {"Shift-JIS katakana has no code", kCodePageShiftJIS, "\x83\x70", std::nullopt, {"\x83\x70"}},
      {"invalid UTF-8 is taken as bytes", kCodePageUtf8, "a\xFF", "a\xFF", {"a\xFF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSystemCodePageForTesting(c.codePage);
    EXPECT_EQ(RC4PasswordForWriting(c.given), c.written);
    // For the euro sign in Windows-1252, byte 80 becomes PDFDocEncoding A0, and the raw 80 follows
    // as the second candidate.
    EXPECT_EQ(RC4PasswordCandidates(c.given), c.candidates);
    // The recovered password written again gives the same bytes.
    if (c.written) {
      EXPECT_EQ(RC4PasswordForWriting(RC4PasswordAsCodePage(*c.written)), c.written);
    }
  }
  // Restores UTF-8 for the tests that run after this one.
  SetSystemCodePageForTesting(kCodePageUtf8);
}

}  // namespace
}  // namespace sarvane::pdf
