/*
 * Holds the fixed texts that the crypt code throws or reports, shared so that tests can match
 * them. Texts containing %d or %s are templates to be filled through Format() with the failing
 * value.
 */
#pragma once
// Message texts of the security handler and the encryption settings; filled
// with Format() where they take an argument.

namespace sarvane::pdf {

inline constexpr const char* SRC4InvalidKeyLength = "RC4: Invalid key length";
inline constexpr const char* SCannotChangeEncryption = "User cannot change encryption settings";
inline constexpr const char* SInvalidFileId = "Invalid FileId.";
inline constexpr const char* SInvalidOwnerKey = "Invalid Owner Key.";
inline constexpr const char* SInvalidUserKey = "Invalid User Key.";
// The %d receives the revision number that was read.
inline constexpr const char* SUnsupportedRevision =
    "Unsupported security handler revision %d";
inline constexpr const char* SInvalidKeyLengthEntry =
    "Invalid key length %d in encryption dictionary";
// The %s receives the crypt filter's name.
inline constexpr const char* SUnsupportedCryptFilter = "Unsupported crypt filter %s";
inline constexpr const char* SAESInvalidKeyLength = "AES: Invalid key length";
inline constexpr const char* SAESFailed = "AES: the cipher failed";
inline constexpr const char* SSHAFailed = "SHA-2: the digest failed";
// This applies to 40- and 128-bit RC4, where a password must be encodable in PDFDocEncoding.
inline constexpr const char* SPasswordNotPDFDocEncoding =
    "A password for 40- or 128-bit RC4 may hold only Latin characters (PDFDocEncoding); use AES-256 for others";
inline constexpr const char* SRandomFailed = "The random generator failed";

}  // namespace sarvane::pdf
