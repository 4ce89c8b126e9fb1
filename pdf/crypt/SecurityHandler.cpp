/*
 * Implements the standard security handler for writing and reading: the RC4/MD5 algorithms of
 * revisions 2–4 and the SHA-2/AES ones of revisions 5–6. The shared SecurityHandler part derives
 * O, U, P and the file key and encrypts per object. Encryptor turns settings into those values and
 * into the /Encrypt dictionary and file ID. Decryptor fills the same fields from a file's
 * dictionary, checks passwords to set key_ and permissions_, and then decrypts strings and
 * streams. The revision and key length must be set first, because the sizes of O and U, the key
 * length and the crypt methods all depend on them.
 */
#include "pdf/crypt/SecurityHandler.h"
#include "pdf/objects/Error.h"

#include <algorithm>
#include <cstring>

#include "pdf/crypt/AES.h"
#include "pdf/crypt/Messages.h"
#include "pdf/crypt/MD5.h"
#include "pdf/crypt/Passwords.h"
#include "pdf/crypt/SHA2.h"
#include "pdf/crypt/RC4.h"
#include "pdf/objects/Objects.h"
#include "pdf/objects/XRefTable.h"
#include "platform/Exception.h"

namespace sarvane::pdf {

// ---------------------------------------------------------------------------
// Settings

void EncryptionSettings::CheckChangeAllowed() const {
  // Every setter calls this first, so a locked settings object throws an internal error instead of
  // changing.
  if (!changeAllowed_) throw Error(ErrorCode::Internal, SCannotChangeEncryption);
}

void EncryptionSettings::SetEnabled(bool value) {
  CheckChangeAllowed();
  enabled_ = value;
}

void EncryptionSettings::SetLevel(EncryptionLevel value) {
  CheckChangeAllowed();
  level_ = value;
}

std::string EncryptionSettings::OwnerPassword() const {
  // When changes are locked, the owner password is not handed out, and the result is empty.
  return changeAllowed_ ? ownerPassword_ : std::string();
}

void EncryptionSettings::SetOwnerPassword(std::string value) {
  CheckChangeAllowed();
  ownerPassword_ = std::move(value);
}

void EncryptionSettings::SetUserPassword(std::string value) {
  CheckChangeAllowed();
  userPassword_ = std::move(value);
}

void EncryptionSettings::SetUserPermissions(PermissionSet value) {
  CheckChangeAllowed();
  userPermissions_ = value;
}

// ---------------------------------------------------------------------------
// Shared algorithms

namespace {

// Large enough for the 32-byte AES-256 key; the RC4 keys of 5 to 16 bytes are zero-extended to
// this size.
constexpr size_t kMaxKeyLength = 32;

std::string Digest(MD5& md5) { return DigestBytes(md5.Final()); }

// Revision 3 strengthening: 50 more rounds over the first n bytes.
void Rehash50(std::string& h, size_t n) {
  // One MD5 object serves all 50 rounds; each round hashes the first n bytes of the previous
  // digest, so n must be at most 16.
  MD5 md5;
  for (int round = 0; round < 50; ++round) {
    md5.Update(h.data(), n);
    h = Digest(md5);
  }
}

// The revision 3 loop: RC4 passes with the key XORed by i, i running up
// (encrypting) or down (decrypting).
void Rc4Passes(std::string_view key, std::string& data, bool down) {
  std::string k(key);
  // Twenty passes, each with every key byte XORed with i; for i = 3, key byte 41 becomes 42. Each
  // pass is its own inverse, so running i from 19 down to 0 undoes running it up.
  for (int step = 0; step < 20; ++step) {
    const int i = down ? 19 - step : step;
    for (size_t j = 0; j < key.size(); ++j) k[j] = char(uint8_t(key[j]) ^ uint8_t(i));
    RC4::Crypt(k, data);
  }
}

// Little-endian: 0xFFFFF0D4 gives the bytes D4 F0 FF FF.
std::string LE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char(uint8_t(v >> (8 * i)));
  return s;
}

}  // namespace

// O and U start as 32 zero bytes and the key as kMaxKeyLength zero bytes, until a derivation or a
// file fills them.
SecurityHandler::SecurityHandler() : o_(32, '\0'), u_(32, '\0'), key_(kMaxKeyLength, '\0') {}

std::string SecurityHandler::PadPassword(std::string_view password) {
  // Passwords longer than 32 bytes are cut, and shorter ones are filled from the padding: "abc"
  // gets the first 29 padding bytes, and an empty password gets all 32. A 32-byte input comes back
  // unchanged.
  const size_t take = std::min<size_t>(password.size(), 32);
  std::string padded(password.substr(0, take));
  padded.append(kPasswordPadding.substr(0, 32 - take));
  return padded;
}

int32_t SecurityHandler::ComputeP(EncryptionLevel level, PermissionSet permissions) {
  const bool extended = level != el40bit;
  // The reserved bits are set and the permission bits cleared. For 128-bit with print and copy,
  // 0xFFFFF0C0 | 4 | 16 = 0xFFFFF0D4, which is written as −3884.
  uint32_t p = extended ? 0xFFFFF0C0u : 0xFFFFFFC0u;
  if (permissions.Contains(AllowPrint)) p |= 4;
  if (permissions.Contains(AllowModify)) p |= 8;
  if (permissions.Contains(AllowCopy)) p |= 16;
  if (permissions.Contains(AllowAnnotation)) p |= 32;
  if (extended) {
    if (permissions.Contains(AllowFormFill)) p |= 256;
    if (permissions.Contains(AllowAccessibility)) p |= 512;
    if (permissions.Contains(AllowDocAssembly)) p |= 1024;
    // High-quality printing means nothing to a reader that may not print.
    if (permissions.Contains(AllowHighResPrint) && permissions.Contains(AllowPrint)) p |= 2048;
  }
  return int32_t(p);
}

PermissionSet SecurityHandler::PermissionsFromP(uint32_t p, bool extended) {
  // Starts from every permission and removes those whose bit is clear. For a 40-bit file the
  // extended-only permissions are never removed.
  PermissionSet set = PermissionSet::All();
  struct Bit {
    uint32_t value;
    Permission permission;
    bool extendedOnly;
  };
  static constexpr Bit kBits[] = {
      {4, AllowPrint, false},          {8, AllowModify, false},
      {16, AllowCopy, false},          {32, AllowAnnotation, false},
      {256, AllowFormFill, true},      {512, AllowAccessibility, true},
      {1024, AllowDocAssembly, true},  {2048, AllowHighResPrint, true},
  };
  for (const Bit& b : kBits) {
    if (b.extendedOnly && !extended) continue;
    if ((p & b.value) == 0) set.Exclude(b.permission);
  }
  return set;
}

std::string SecurityHandler::ComputeO(std::string_view paddedOwner, std::string_view paddedUser,
                                      int revision, size_t keyLength) {
  // Revision 3 and later rehash over keyLength bytes and use that many as the key; revision 2 uses
  // 5 bytes. The result is the padded user password encrypted, 32 bytes.
  std::string h = DigestBytes(MD5::Digest(paddedOwner));
  std::string o(paddedUser);
  if (revision >= 3) {
    Rehash50(h, keyLength);
    Rc4Passes(std::string_view(h).substr(0, keyLength), o, false);
  } else {
    RC4::Crypt(std::string_view(h).substr(0, 5), o);
  }
  return o;
}

std::string SecurityHandler::ComputeFileKey(std::string_view paddedUser, std::string_view o,
                                            uint32_t p, std::string_view fileId, int revision,
                                            size_t keyLength, bool encryptMetadata) {
  // MD5 over the padded user password, the first 32 bytes of O, P in little-endian and the file
  // ID, plus FF FF FF FF when revision 4 or later leaves metadata unencrypted. The result is then
  // rehashed for revision 3 and later and cut to keyLength.
  MD5 md5;
  md5.Update(paddedUser);
  md5.Update(o.substr(0, 32));
  md5.Update(LE32(p));
  md5.Update(fileId);
  if (revision >= 4 && !encryptMetadata) md5.Update(LE32(0xFFFFFFFFu));
  std::string h = Digest(md5);
  if (revision >= 3) Rehash50(h, keyLength);
  h.resize(keyLength);
  return h;
}

std::string SecurityHandler::ComputeU(std::string_view key, std::string_view fileId,
                                      int revision) {
  // Revision 3 and later encrypt MD5(padding ‖ file ID) and zero-fill it to 32 bytes, so only the
  // first 16 bytes carry meaning. Revision 2 encrypts the padding itself.
  if (revision >= 3) {
    MD5 md5;
    md5.Update(kPasswordPadding);
    md5.Update(fileId);
    std::string u = Digest(md5);
    Rc4Passes(key, u, false);
    u.resize(32, '\0');
    return u;
  }
  std::string u(kPasswordPadding);
  RC4::Crypt(key, u);
  return u;
}

std::string SecurityHandler::ObjectKeyInput(std::string_view key, int32_t objectNumber,
                                            int32_t generation) {
  std::string in(key);
  // Appends the low three bytes of the object number and the low two of the generation,
  // little-endian: object 0x012345 with generation 0 adds 45 23 01 00 00.
  const uint32_t n = uint32_t(objectNumber), g = uint32_t(generation);
  in.push_back(char(uint8_t(n)));
  in.push_back(char(uint8_t(n >> 8)));
  in.push_back(char(uint8_t(n >> 16)));
  in.push_back(char(uint8_t(g)));
  in.push_back(char(uint8_t(g >> 8)));
  return in;
}

std::string SecurityHandler::ObjectKey(std::string_view key, int32_t objectNumber,
                                       int32_t generation) {
  std::string h = DigestBytes(MD5::Digest(ObjectKeyInput(key, objectNumber, generation)));
  // The object key is key length + 5 bytes, capped at 16: a 5-byte key gives 10 bytes and a
  // 16-byte key gives 16.
  h.resize(std::min<size_t>(key.size() + 5, 16));
  return h;
}

void SecurityHandler::CryptData(void* data, size_t size, int32_t objectNumber,
                                int32_t generation) const {
  if (size == 0) return;
  // Built on the stack: this runs for every string and stream of a file.
  uint8_t in[kMaxKeyLength + 5];
  // Computes the same bytes as ObjectKeyInput without a heap string. keyLength_ must not exceed
  // kMaxKeyLength, or the copy overruns the buffer.
  std::memcpy(in, key_.data(), keyLength_);
  const uint32_t n = uint32_t(objectNumber), g = uint32_t(generation);
  in[keyLength_] = uint8_t(n);
  in[keyLength_ + 1] = uint8_t(n >> 8);
  in[keyLength_ + 2] = uint8_t(n >> 16);
  in[keyLength_ + 3] = uint8_t(g);
  in[keyLength_ + 4] = uint8_t(g >> 8);
  MD5 md5;
  md5.Update(in, keyLength_ + 5);
  const MD5Digest h = md5.Final();
  RC4 rc4(h.data(), std::min<size_t>(keyLength_ + 5, 16));
  rc4.Crypt(data, size);
}

void SecurityHandler::SetRevisionAndKeyLength(int revision, size_t keyLength) {
  revision_ = revision;
  keyLength_ = keyLength;
  // The level follows from the key length below revision 5, so revision 3 with a 5-byte key counts
  // as el40bit. Both methods are set alike here; Decryptor may later replace them from /StmF and
  // /StrF.
  level_ = revision >= 5 ? el256bitAES : keyLength == 5 ? el40bit : el128bit;
  const CryptMethod method = revision >= 5 ? cmAESV3 : revision == 4 ? cmAESV2 : cmRC4;
  stringMethod_ = method;
  streamMethod_ = method;
}

std::string SecurityHandler::MethodName() const {
  // The stream method wins unless it is identity; an RC4 key of 5 bytes reads "RC4-40".
  const CryptMethod method = streamMethod_ != cmIdentity ? streamMethod_ : stringMethod_;
  switch (method) {
    case cmRC4:
      return "RC4-" + std::to_string(keyLength_ * 8);
    case cmAESV2:
      return "AES-128";
    case cmAESV3:
      return "AES-256";
    case cmIdentity:
      break;
  }
  return "none";
}

void SecurityHandler::CryptWith(CryptMethod method, std::string& bytes, int32_t objectNumber,
                                int32_t generation, bool encrypt) const {
  switch (method) {
    case cmIdentity:
      return;
    case cmRC4:
      CryptData(bytes.data(), bytes.size(), objectNumber, generation);
      return;
    case cmAESV2:
    case cmAESV3:
      break;
  }
  // Encryption takes a new random IV on every call, so the same bytes encrypt differently each
  // time.
  const std::string objectKey = AESObjectKey(method, objectNumber, generation);
  bytes = encrypt ? AESEncryptWithIV(objectKey, AESRandomIV(), bytes)
                  : AESDecryptWithIV(objectKey, bytes);
}

std::string SecurityHandler::AESObjectKey(CryptMethod method, int32_t objectNumber,
                                          int32_t generation) const {
  // AES-256 uses the file key directly; AES-128 hashes the per-object input with the suffix to 16
  // bytes.
  if (method == cmAESV3) return key_.substr(0, 32);
  // The RC4 object key input with "sAlT" appended: never the same key as RC4's.
  std::string in = ObjectKeyInput(Key(), objectNumber, generation);
  in += "sAlT";
  return DigestBytes(MD5::Digest(in));
}

void Encryptor::AppendEncrypted(std::string& out, std::string_view data, int32_t objectNumber) const {
  switch (streamMethod_) {
    case cmIdentity:
      out.append(data);
      return;
    case cmRC4: {
      // The data is appended first and then encrypted in place, which saves a copy. Written
      // objects always use generation 0.
      const size_t at = out.size();
      out.append(data);
      if (!data.empty()) CryptData(out.data() + at, data.size(), objectNumber, 0);
      return;
    }
    case cmAESV2:
    case cmAESV3:
      AppendAESEncryptedWithIV(out, AESObjectKey(streamMethod_, objectNumber, 0), AESRandomIV(), data);
      return;
  }
}

size_t Encryptor::EncryptedSize(size_t size) const {
  // Only the AES methods change the size, through AESEncryptedSize; RC4 and identity keep it.
  return streamMethod_ == cmAESV2 || streamMethod_ == cmAESV3 ? AESEncryptedSize(size) : size;
}

std::string SecurityHandler::PasswordHash(int revision, std::string_view password, std::string_view salt,
                                          std::string_view userKey) {
  // Revision 5 stops at the plain SHA-256 of password ‖ salt ‖ userKey.
  std::string k = SHA256({password, salt, userKey});
  if (revision < 6) return k;
  std::string k1;
  std::string e;
  // At least 64 rounds, then on until the last byte of E is small enough:
  // the work per password test is what makes guessing expensive.
  for (int round = 1;; ++round) {
    k1.clear();
    // K1 is 64 copies of one run, so its length is a multiple of 16 whatever the run length, which
    // the unpadded CBC below needs.
    k1.reserve(64 * (password.size() + k.size() + userKey.size()));
    for (int i = 0; i < 64; ++i) {
      k1 += password;
      k1 += k;
      k1 += userKey;
    }
    const std::string_view kv(k);
    // AES-128-CBC, with the first 16 bytes of K as the key and the next 16 as the IV.
    e = AESCBCNoPadding(true, kv.substr(0, 16), kv.substr(16, 16), k1);
    unsigned sum = 0;
    for (size_t i = 0; i < 16; ++i) sum += uint8_t(e[i]);
    // The sum of the first 16 bytes of E, mod 3, picks the next hash: 0 gives SHA-256, 1 gives
    // SHA-384, 2 gives SHA-512; a sum of 100 gives SHA-384.
    k = SHA2(256 + 128 * int(sum % 3), {e});
    if (round >= 64 && int(uint8_t(e.back())) <= round - 32) break;
  }
  // SHA-384 and SHA-512 leave K longer than 32 bytes, so only the first 32 are kept.
  k.resize(32);
  return k;
}

// ---------------------------------------------------------------------------
// Writing side

Encryptor::Encryptor(const EncryptionSettings& settings, std::string fileIdentifier) {
  // The file ID is stored before Derive, because the RC4 file key and U hash it.
  fileId_ = std::move(fileIdentifier);
  Derive(settings);
}

void Encryptor::Derive(const EncryptionSettings& settings) {
  ownerPassword_ = settings.StoredOwnerPassword();
  userPassword_ = settings.UserPassword();
  level_ = settings.Level();
  permissions_ = settings.UserPermissions();
  // Derive picks only revision 6, 3 or 2. P is computed before DeriveAES256 because /Perms embeds
  // it.
  if (level_ == el256bitAES) {
    SetRevisionAndKeyLength(6, 32);
    p_ = ComputeP(level_, permissions_);
    DeriveAES256();
    return;
  }
  if (level_ == el40bit)
    SetRevisionAndKeyLength(2, 5);
  else
    SetRevisionAndKeyLength(3, 16);

  auto pdfDoc = [](const std::string& password) {
    std::optional<std::string> converted = RC4PasswordForWriting(password);
    if (!converted) throw Error(ErrorCode::Password, SPasswordNotPDFDocEncoding);
    return *converted;
  };
  // An empty owner password falls back to the user password. A character with no PDFDocEncoding
  // code raises a password error instead of writing a file that other readers could not open.
  paddedOwner_ = PadPassword(pdfDoc(ownerPassword_.empty() ? userPassword_ : ownerPassword_));
  paddedUser_ = PadPassword(pdfDoc(userPassword_));
  // The order matters: the file key hashes O and P, and U is encrypted with the file key.
  o_ = ComputeO(paddedOwner_, paddedUser_, revision_, keyLength_);
  p_ = ComputeP(level_, permissions_);
  key_ = ComputeFileKey(paddedUser_, o_, uint32_t(p_), fileId_, revision_, keyLength_);
  u_ = ComputeU(key_, fileId_, revision_);
  // This zero-extends the key only after U is computed, because U's RC4 key must be exactly
  // keyLength_ bytes. CryptData reads only the first keyLength_ bytes.
  key_.resize(16, '\0');
}

void Encryptor::DeriveAES256() {
  // An empty owner password stands for the user password, as at the RC4 levels.
  const std::string user = AESPasswordForWriting(userPassword_);
  const std::string owner = AESPasswordForWriting(ownerPassword_.empty() ? userPassword_ : ownerPassword_);
  const std::string zeroIV(kAESBlockSize, '\0');
  // The file key is random. UE and OE store it encrypted under hashes of the passwords.
  key_ = CryptoRandomBytes(32);

  // U and O: hash ‖ validation salt ‖ key salt; the owner's hashes cover U.
  std::string salts = CryptoRandomBytes(16);
  // U is 48 bytes: a 32-byte hash, an 8-byte validation salt and an 8-byte key salt. UE is the key
  // under the hash made with the key salt, using a zero IV.
  u_ = PasswordHash(6, user, std::string_view(salts).substr(0, 8), {}) + salts;
  ue_ = AESCBCNoPadding(true, PasswordHash(6, user, std::string_view(salts).substr(8, 8), {}), zeroIV, key_);
  salts = CryptoRandomBytes(16);
  // The owner hashes take all 48 bytes of U, so U must be complete first.
  o_ = PasswordHash(6, owner, std::string_view(salts).substr(0, 8), u_) + salts;
  oe_ = AESCBCNoPadding(true, PasswordHash(6, owner, std::string_view(salts).substr(8, 8), u_), zeroIV, key_);

  // P as 8 bytes (sign-extended), 'T' for encrypted metadata, "adb", 4 random bytes.
  std::string perms = LE32(uint32_t(p_)) + LE32(0xFFFFFFFFu) + "Tadb" + CryptoRandomBytes(4);
  // The 16 bytes fill exactly one AES block, encrypted with the file key in ECB mode.
  perms_ = AESECBBlock(true, key_, perms);
}

namespace {
std::unique_ptr<StringObject> HexString(std::string_view bytes) {
  std::string text;
  // The text is "<", two hex digits for each byte, then ">".
  text.reserve(bytes.size() * 2 + 2);
  text += '<';
  text += BytesToHex(bytes);
  text += '>';
  return std::make_unique<StringObject>(std::move(text), true);
}
}  // namespace

std::unique_ptr<ArrayObject> Encryptor::CreateFileIDArray() const {
  auto id = std::make_unique<ArrayObject>();
  // Both ID entries are the same bytes, the ID the key was derived from.
  id->Add(HexString(fileId_));
  id->Add(HexString(fileId_));
  return id;
}

std::unique_ptr<DictObject> Encryptor::CreateEncryptionDictionary() const {
  auto dict = std::make_unique<DictObject>();
  dict->AddName("/Filter", "/Standard");
  dict->AddValue("/O", HexString(o_));
  dict->AddValue("/U", HexString(u_));
  dict->AddInteger("/P", p_);
  // Revision 2 writes /V 1, revision 3 writes /V 2 and revision 6 writes /V 5; /Length is 40, 128
  // or 256.
  dict->AddInteger("/V", revision_ >= 5 ? 5 : revision_ >= 3 ? 2 : 1);
  dict->AddInteger("/R", revision_);
  dict->AddInteger("/Length", int32_t(keyLength_ * 8));
  if (revision_ >= 5) {
    auto stdCF = std::make_unique<DictObject>();
    stdCF->AddName("/AuthEvent", "/DocOpen");
    stdCF->AddName("/CFM", "/AESV3");
    stdCF->AddInteger("/Length", 32);
    auto cf = std::make_unique<DictObject>();
    cf->AddValue("/StdCF", std::move(stdCF));
    dict->AddValue("/CF", std::move(cf));
    dict->AddName("/StmF", "/StdCF");
    dict->AddName("/StrF", "/StdCF");
    dict->AddValue("/OE", HexString(oe_));
    dict->AddValue("/UE", HexString(ue_));
    dict->AddValue("/Perms", HexString(perms_));
  }
  return dict;
}

std::unique_ptr<DictObject> Encryptor::CreateExtensionsDictionary() const {
  // Returns null below revision 5, so callers must check before adding it.
  if (revision_ < 5) return nullptr;
  auto adbe = std::make_unique<DictObject>();
  adbe->AddName("/BaseVersion", "/1.7");
  adbe->AddInteger("/ExtensionLevel", 8);
  auto extensions = std::make_unique<DictObject>();
  extensions->AddValue("/ADBE", std::move(adbe));
  return extensions;
}

std::unique_ptr<DictObject> Encryptor::CreateEncryptionDictionary(
    TrailerInfo& trailer) const {
  auto dict = CreateEncryptionDictionary();
  // Sets the trailer /ID from the same fileId_ that went into the key, so a reader derives the
  // same key.
  trailer.Identifier = CreateFileIDArray();
  return dict;
}

// ---------------------------------------------------------------------------
// Reading side

namespace {
// The bytes a string object denotes: hexadecimal digits decoded, literal
// content as it stands.
std::string StringBytes(const StringObject& s) {
  return s.Bytes();
}

int IntegerOr(const DictObject& dict, std::string_view key, int fallback) {
  const auto* i = dict.LookupAs<IntegerObject>(key);
  // A missing entry, or one of the wrong type, gives the fallback.
  return i ? i->Value() : fallback;
}

std::string NameOr(const DictObject& dict, std::string_view key, std::string_view fallback) {
  const auto* name = dict.LookupAs<NameObject>(key);
  return name ? name->Text() : std::string(fallback);
}

void FillTo(std::string& target, size_t size, std::string_view bytes) {
  // Zero-fills short input and cuts long input to exactly size bytes.
  target.assign(size, '\0');
  std::memcpy(target.data(), bytes.data(), std::min(bytes.size(), size));
}

// The bytes of a string entry; `error` when it is missing or too short.
std::string RequiredBytes(const DictObject& dict, std::string_view key, size_t minimum,
                          const char* error) {
  const auto* s = dict.LookupAs<StringObject>(key);
  if (!s) throw Error(ErrorCode::Damaged, error);
  std::string bytes = StringBytes(*s);
  if (bytes.size() < minimum) throw Error(ErrorCode::Damaged, error);
  return bytes;
}

CryptMethod MethodOfCFM(const std::string& cfm) {
  // /V2 is RC4. Any name not listed raises an unsupported-filter error.
  if (cfm == "/V2") return cmRC4;
  if (cfm == "/AESV2") return cmAESV2;
  if (cfm == "/AESV3") return cmAESV3;
  if (cfm == "/None") return cmIdentity;
  throw Error(ErrorCode::Unsupported, Format(SUnsupportedCryptFilter, cfm));
}

}  // namespace

void Decryptor::ReadEncryptionDictionary(const DictObject& encrypt, const ArrayObject* identifier) {
  fileId_.clear();
  // Only the first /ID entry counts. A missing or empty array leaves the ID empty, and that empty
  // ID is what gets hashed.
  if (identifier && identifier->Count() > 0) {
    const auto* first = ObjectAs<StringObject>(identifier->ItemAt(0));
    if (!first) throw Error(ErrorCode::Damaged, SInvalidFileId);
    fileId_ = StringBytes(*first);
  }

  const int v = IntegerOr(encrypt, "/V", 0);
  // Without /Length: 128 bits for /V 4, 256 for /V 5 and above, otherwise 40. /V 1 with neither
  // /Length nor /R thus reads as 40-bit revision 2.
  const int bits = IntegerOr(encrypt, "/Length", v == 4 ? 128 : v >= 5 ? 256 : 40);
  int revision = bits == 40 ? 2 : 3;
  if (const auto* r = encrypt.LookupAs<IntegerObject>("/R")) revision = r->Value();
  // Must come before SetO and SetU, which size O and U from revision_.
  SetRevision(revision, bits);

  // Revision 5 and later need at least 48 bytes for hash and salts. Below that any length is
  // accepted and zero-filled to 32.
  const size_t keySize = revision_ >= 5 ? 48 : 0;
  SetO(RequiredBytes(encrypt, "/O", keySize, SInvalidOwnerKey));
  SetU(RequiredBytes(encrypt, "/U", keySize, SInvalidUserKey));

  const std::optional<int64_t> p = IntegerOf(encrypt.Lookup("/P"));
  if (!p) throw Error(ErrorCode::Damaged, std::string(sarvane::pdf::res::kInvalidPermission));
  SetP(*p);

  encryptMetadata_ = true;
  // /EncryptMetadata is true when absent; it feeds the file key and the /Perms check.
  if (const auto* b = encrypt.LookupAs<BooleanObject>("/EncryptMetadata")) encryptMetadata_ = b->Value();

  filters_.clear();
  if (v >= 4) {
    if (const auto* cf = encrypt.LookupAs<DictObject>("/CF")) {
      for (int32_t k = 0; k < cf->Count(); ++k) {
        const auto* entry = ObjectAs<DictObject>(cf->ValueAt(k));
        // Entries that are not dictionaries are skipped, and a missing /CFM counts as /None, which
        // is identity.
        if (!entry) continue;
        filters_.emplace_back(cf->KeyName(k), MethodOfCFM(NameOr(*entry, "/CFM", "/None")));
      }
    }
    // Without /StmF or /StrF that kind of data is not encrypted at all.
    auto methodOf = [this](const std::string& name) {
      if (name == "/Identity") return cmIdentity;
      for (const auto& [filterName, method] : filters_)
        if (filterName == name) return method;
      throw Error(ErrorCode::Unsupported, Format(SUnsupportedCryptFilter, name));
    };
    // An undefined filter name throws here, unlike MethodOfFilter. Below /V 4 the methods stay as
    // the revision set them.
    streamMethod_ = methodOf(NameOr(encrypt, "/StmF", "/Identity"));
    stringMethod_ = methodOf(NameOr(encrypt, "/StrF", "/Identity"));
  }

  if (revision_ >= 5) {
    FillTo(oe_, 32, RequiredBytes(encrypt, "/OE", 32, SInvalidOwnerKey));
    FillTo(ue_, 32, RequiredBytes(encrypt, "/UE", 32, SInvalidUserKey));
    const auto* perms = encrypt.LookupAs<StringObject>("/Perms");
    // /OE and /UE are required and cut to 32 bytes; /Perms is optional and left empty when absent.
    perms_ = perms ? StringBytes(*perms) : std::string();
  }
}

void Decryptor::SetO(std::string_view bytes) { FillTo(o_, revision_ >= 5 ? 48 : 32, bytes); }
void Decryptor::SetU(std::string_view bytes) { FillTo(u_, revision_ >= 5 ? 48 : 32, bytes); }

std::string Decryptor::PBytes() const { return LE32(p_); }

void Decryptor::SetRevision(int revision, int keyLengthBits) {
  // Revision 2 always uses a 5-byte key, and revisions 5 and 6 use 32 bytes, whatever /Length
  // says.
  if (revision == 2) {
    SetRevisionAndKeyLength(2, 5);
    return;
  }
  if (revision == 5 || revision == 6) {
    SetRevisionAndKeyLength(revision, 32);
    return;
  }
  if (revision != 3 && revision != 4) throw Error(ErrorCode::Unsupported, Format(SUnsupportedRevision, revision));
  // Revisions 3 and 4 take /Length in whole bytes from 40 to 128 bits: 128 gives 16 bytes, while
  // 41 or 136 throws.
  if (keyLengthBits < 40 || keyLengthBits > 128 || keyLengthBits % 8 != 0)
    throw Error(ErrorCode::Damaged, Format(SInvalidKeyLengthEntry, keyLengthBits));
  SetRevisionAndKeyLength(revision, size_t(keyLengthBits / 8));
}

void Decryptor::SetLevel(EncryptionLevel level) {
  // Each level maps to one fixed revision and key length.
  if (level == el40bit)
    SetRevisionAndKeyLength(2, 5);
  else if (level == el128bit)
    SetRevisionAndKeyLength(3, 16);
  else
    SetRevisionAndKeyLength(6, 32);
}

bool Decryptor::UserKeyMatches(std::string_view password, std::string& key) const {
  // key ends holding the last key computed, which is the matching one when this returns true.
  for (const std::string& candidate : RC4PasswordCandidates(password))
    if (PaddedUserKeyMatches(PadPassword(candidate), key)) return true;
  return false;
}

bool Decryptor::PaddedUserKeyMatches(std::string_view password, std::string& key) const {
  // For revision 3 and later, undoing the 20 passes on U must give MD5(padding ‖ ID) in its first
  // 16 bytes; the rest of U is not compared. For revision 2, U must decrypt to the padding itself.
  key = ComputeFileKey(PadPassword(password), o_, p_, fileId_, revision_, keyLength_, encryptMetadata_);
  if (revision_ >= 3) {
    std::string y = u_;
    Rc4Passes(key, y, true);
    MD5 md5;
    md5.Update(kPasswordPadding);
    md5.Update(fileId_);
    const std::string z = Digest(md5);
    return y.compare(0, 16, z) == 0;
  }
  std::string y = u_;
  RC4::Crypt(key, y);
  return y == kPasswordPadding;
}

bool Decryptor::CheckAES256(std::string_view password, bool owner) {
  const std::string_view o(o_), u(u_);
  const std::string_view stored = owner ? o : u;
  const std::string_view userKey = owner ? u.substr(0, 48) : std::string_view();
  for (const std::string& candidate : AESPasswordCandidates(password)) {
    // Stored bytes: 0–32 hash, 32–40 validation salt, 40–48 key salt. The owner hash also covers
    // all 48 bytes of U. The first candidate that matches wins.
    if (PasswordHash(revision_, candidate, stored.substr(32, 8), userKey) != stored.substr(0, 32)) continue;
    const std::string k = PasswordHash(revision_, candidate, stored.substr(40, 8), userKey);
    // Decrypting UE or OE with the key-salt hash and a zero IV gives the file key. /Perms is not
    // checked here.
    key_ = AESCBCNoPadding(false, k, std::string(kAESBlockSize, '\0'), owner ? oe_ : ue_);
    return true;
  }
  return false;
}

bool Decryptor::PermsMatch() const {
  if (revision_ < 5 || perms_.size() < kAESBlockSize) return false;
  const std::string plain = AESECBBlock(false, Key(), perms_);
  // The decrypted block must hold P in bytes 0–3, 'T' or 'F' matching /EncryptMetadata in byte 8,
  // and "adb" in bytes 9–11.
  return plain.compare(0, 4, LE32(p_)) == 0 && plain[8] == (encryptMetadata_ ? 'T' : 'F') &&
         plain.compare(9, 3, "adb") == 0;
}

bool Decryptor::CheckUserPassword(std::string_view password) {
  if (revision_ >= 5) {
    if (!CheckAES256(password, false)) return false;
    permissions_ = PermissionsFromP(p_, true);
    return true;
  }
  std::string key;
  if (!UserKeyMatches(password, key)) return false;
  // The key is zero-extended to kMaxKeyLength, like the key the Encryptor derives.
  key.resize(kMaxKeyLength, '\0');
  key_ = key;
  permissions_ = PermissionsFromP(p_, revision_ >= 3);
  return true;
}

bool Decryptor::CheckOwnerPassword(std::string_view password, std::string* userPassword) {
  if (revision_ >= 5) {
    if (!CheckAES256(password, true)) return false;
    owner_ = true;
    permissions_ = PermissionSet::All();
    // For revision 5 and later the user password cannot be recovered from the file, so it comes
    // back empty.
    if (userPassword) userPassword->clear();
    return true;
  }
  std::string x, key;
  bool matched = false;
  for (const std::string& candidate : RC4PasswordCandidates(password)) {
    // This runs ComputeO's steps in reverse on O: the owner-derived key with the RC4 passes
    // running down gives back the padded user password.
    std::string h = DigestBytes(MD5::Digest(PadPassword(candidate)));
    x = o_;
    if (revision_ >= 3) {
      Rehash50(h, keyLength_);
      Rc4Passes(std::string_view(h).substr(0, keyLength_), x, true);
    } else {
      RC4::Crypt(std::string_view(h).substr(0, 5), x);
    }
    // x is the padded user password itself.
    if ((matched = PaddedUserKeyMatches(x, key))) break;
  }
  if (!matched) return false;
  key.resize(kMaxKeyLength, '\0');
  key_ = key;
  owner_ = true;
  permissions_ = PermissionSet::All();
  if (userPassword) {
    // The shortest password that pads to x: cut where the rest of x is the
    // start of the padding. A 28 BF pair inside the password itself must not
    // cut it short, or the password handed back would not open the file.
    size_t k = 0;
    while (k < 32 && x.compare(k, 32 - k, kPasswordPadding, 0, 32 - k) != 0) ++k;
    *userPassword = RC4PasswordAsCodePage(x.substr(0, k));
  }
  return true;
}

CryptMethod Decryptor::MethodOfFilter(std::string_view name) const {
  // Unknown names fall back to the stream method instead of throwing.
  if (name == "/Identity") return cmIdentity;
  for (const auto& [filterName, method] : filters_)
    if (filterName == name) return method;
  return streamMethod_;
}

namespace {

// A /Crypt filter first in /Filter: takes it (and its parameters) out of the
// dictionary, since the data is decrypted once read, and returns the crypt
// filter it names ("/Identity" when it names none). Empty when there is none.
std::string TakeCryptFilter(DictObject& dict) {
  Object* filter = dict.Lookup("/Filter");
  auto* filters = ObjectAs<ArrayObject>(filter);
  // Only a /Crypt in first place counts: /Filter may be that name alone or an array starting with
  // it.
  const bool first = NameIs(filter, "/Crypt") || (filters && filters->Count() > 0 && NameIs(filters->ItemAt(0), "/Crypt"));
  if (!first) return std::string();
  Object* parms = dict.Lookup("/DecodeParms");
  auto* parmsArray = ObjectAs<ArrayObject>(parms);
  // The parameters are /DecodeParms itself, or the first item of it when it is an array; missing
  // parameters or a missing /Name give /Identity.
  const auto* own = ObjectAs<DictObject>(parmsArray ? (parmsArray->Count() > 0 ? parmsArray->ItemAt(0) : nullptr) : parms);
  std::string name = own ? NameOr(*own, "/Name", "/Identity") : std::string("/Identity");
  // With /Filter [/Crypt /FlateDecode] and /DecodeParms [<</Name /F>> null], this returns /F and
  // leaves [/FlateDecode] and [null]. An array that ends up empty is removed.
  if (filters) {
    filters->Delete(0);
    if (parmsArray && parmsArray->Count() > 0) parmsArray->Delete(0);
    if (filters->Count() == 0) dict.Remove("/Filter");
    if (parmsArray && parmsArray->Count() == 0) dict.Remove("/DecodeParms");
  } else {
    dict.Remove("/Filter");
    if (parms) dict.Remove("/DecodeParms");
  }
  return name;
}
}  // namespace

void Decryptor::DecryptStream(std::string& bytes, int32_t objectNumber, int32_t generation, DictObject* dict) const {
  CryptMethod method = streamMethod_;
  if (dict) {
    const Object* type = dict->Lookup("/Type");
    // XRef streams, and metadata streams when /EncryptMetadata is false, stay as they are. They
    // return before the crypt filter is taken out.
    if (NameIs(type, "/XRef")) return;
    if (!encryptMetadata_ && NameIs(type, "/Metadata")) return;
    const std::string name = TakeCryptFilter(*dict);
    if (!name.empty()) method = MethodOfFilter(name);
  }
  // Without a dictionary, or without a /Crypt filter, the document's stream method applies.
  CryptWith(method, bytes, objectNumber, generation, false);
}

}  // namespace sarvane::pdf
