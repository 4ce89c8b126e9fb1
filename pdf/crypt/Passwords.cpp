#include "pdf/crypt/Passwords.h"

#include <stringprep.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/CodePage.h"

namespace sarvane::pdf {

namespace {

std::string Cut(std::string s) {
  if (s.size() > kMaxAESPasswordBytes) s.resize(kMaxAESPasswordBytes);
  return s;
}

std::optional<std::string> SASLprep(const std::string& utf8, bool stored) {
  char* out = nullptr;
  const int rc = stringprep_profile(utf8.c_str(), &out, "SASLprep",
                                    stored ? STRINGPREP_NO_UNASSIGNED : Stringprep_profile_flags(0));
  if (rc != STRINGPREP_OK || !out) {
    std::free(out);
    return std::nullopt;
  }
  std::string prepared(out);
  std::free(out);
  return prepared;
}

std::string ToUtf8(std::string_view codePageBytes) {
  return codePageBytes.empty() ? std::string() : Utf16ToUtf8(AnsiToUtf16(codePageBytes));
}

// A NUL byte ends the C string stringprep reads: such a password is not text.
bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// PDFDocEncoding where it differs from Latin-1: 0x18..0x1F and 0x80..0xA0.
// The codes it leaves undefined (0x7F, 0x9F, 0xAD) stand for the Latin-1
// characters of the same number, so that any byte string survives the way
// to text and back.
constexpr char16_t kDiacritics[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};

char16_t FromPDFDoc(unsigned char b) {
  if (b >= 0x18 && b <= 0x1F) return kDiacritics[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) return kHigh[b - 0x80];
  return b;
}

std::optional<unsigned char> ToPDFDoc(char16_t c) {
  for (int b = 0; b < 256; ++b)
    if (FromPDFDoc(static_cast<unsigned char>(b)) == c) return static_cast<unsigned char>(b);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> RC4PasswordForWriting(std::string_view codePageBytes) {
  const std::u16string text = AnsiToUtf16(codePageBytes);
  // Bytes that are no text in the code page have no characters to encode:
  // they are used as they are, as they always were.
  if (Utf16ToSystemCodePage(text) != codePageBytes) return std::string(codePageBytes);
  std::string out;
  for (char16_t c : text) {
    const std::optional<unsigned char> b = ToPDFDoc(c);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

std::vector<std::string> RC4PasswordCandidates(std::string_view codePageBytes) {
  std::vector<std::string> candidates;
  if (std::optional<std::string> converted = RC4PasswordForWriting(codePageBytes)) candidates.push_back(*converted);
  if (candidates.empty() || candidates.front() != codePageBytes) candidates.emplace_back(codePageBytes);
  return candidates;
}

std::string RC4PasswordAsCodePage(std::string_view pdfDocBytes) {
  std::u16string text;
  for (char c : pdfDocBytes) text += FromPDFDoc(static_cast<unsigned char>(c));
  return Utf16ToSystemCodePage(text);
}

std::string AESPasswordForWriting(std::string_view codePageBytes) {
  const std::string utf8 = ToUtf8(codePageBytes);
  if (HasNul(utf8)) return Cut(utf8);
  return Cut(SASLprep(utf8, true).value_or(utf8));
}

std::vector<std::string> AESPasswordCandidates(std::string_view codePageBytes) {
  std::vector<std::string> candidates;
  auto add = [&candidates](std::string s) {
    s = Cut(std::move(s));
    if (std::find(candidates.begin(), candidates.end(), s) == candidates.end()) candidates.push_back(std::move(s));
  };
  const std::string utf8 = ToUtf8(codePageBytes);
  if (!HasNul(utf8)) {
    if (auto prepared = SASLprep(utf8, false)) add(std::move(*prepared));
  }
  add(utf8);
  add(std::string(codePageBytes));
  return candidates;
}

}  // namespace sarvane::pdf
