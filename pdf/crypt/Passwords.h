#pragma once
// Passwords of the AES-256 handler (revisions 5 and 6) are UTF-8, prepared
// with SASLprep and cut at 127 bytes, while the program hands the library
// byte strings in the system code page. This unit makes the one from the
// other. SASLprep comes from libidn's stringprep (libidn2 no longer has it).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvane::pdf {

inline constexpr size_t kMaxAESPasswordBytes = 127;

// The password written into a new file: code page to UTF-8, SASLprep for a
// stored string, cut at 127 bytes. A password SASLprep refuses (a control
// character, say) is taken as plain UTF-8 rather than refused.
std::string AESPasswordForWriting(std::string_view codePageBytes);

// The byte strings to try when opening, most likely first and none twice:
// the SASLprep form, the plain UTF-8 (what writers that skip SASLprep
// produce), and the bytes as given (a password that is not valid text in
// the code page).
std::vector<std::string> AESPasswordCandidates(std::string_view codePageBytes);

// Revisions 2 to 4 (RC4 and AES-128) take the password in PDFDocEncoding,
// one byte a character. A password typed in UTF-8 or Shift-JIS and used as
// those bytes opens the file nowhere else.
//
// The password written into a new file; nullopt when a character has no
// PDFDocEncoding code (Japanese text, say): such a file could be opened only
// with the bytes of one code page, so no other reader would open it with the
// password the user typed. Bytes that are no valid text in the code page are
// taken as they are.
std::optional<std::string> RC4PasswordForWriting(std::string_view codePageBytes);

// The byte strings to try when opening, none twice: the PDFDocEncoding form
// (when there is one), then the bytes as given (files written by tools that
// use the raw bytes, this one before it converted).
std::vector<std::string> RC4PasswordCandidates(std::string_view codePageBytes);

// The user password recovered from /O (PDFDocEncoding bytes) as code-page
// text, so that writing it again gives the same bytes.
std::string RC4PasswordAsCodePage(std::string_view pdfDocBytes);

}  // namespace sarvane::pdf
