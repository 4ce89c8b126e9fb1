/*
 * Tests the standard PDF password security handler through its public values. They cover the
 * one-byte permission set and the lockable settings, and the padding, /P and per-object key
 * helpers. An Encryptor derives O, U, P and the file key from settings; a Decryptor given only
 * those values must accept the right passwords, refuse wrong ones and reach the same key. Later
 * groups write the encryption dictionary and read it back, read dictionaries built by hand with
 * ComputeO, ComputeFileKey and ComputeU, and check the AES-256 values and crypt filters chosen per
 * stream. Errors are compared by their exact message text.
 */
#include "pdf/crypt/SecurityHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/crypt/AES.h"
#include "pdf/crypt/MD5.h"
#include "pdf/objects/Objects.h"
#include "pdf/objects/Parser.h"
#include "pdf/objects/XRefTable.h"
#include "platform/Exception.h"

namespace sarvane::pdf {
namespace {

// Any 16 bytes serve: a fixed identifier keeps the derived keys repeatable.
const std::string kFileIdentifier = "0123456789abcdef";

// Turns hex text into raw bytes two digits at a time; the i + 1 bound drops a trailing odd digit.
// For example "c0f0" gives the bytes 0xC0 and 0xF0.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "<" + string at -O2.
std::string Delimited(char open, std::string_view body, char close) {
  // Wraps body in one opening and one closing delimiter: <...> for the hex strings and (...) for
  // the literal strings the tests expect.
  std::string s(1, open);
  s += body;
  s += close;
  return s;
}

// Runs f and returns the message of the Exception it throws. When nothing is thrown it returns
// "(no exception)", so the EXPECT_EQ shows a mismatch; exceptions of other types pass through and
// fail the test.
template <typename F>
std::string ThrownMessage(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// ---------------------------------------------------------------------------
// Permission set and settings

TEST(UserPermissions, OneByteWithTheFixedBitOrder) {
  // Each permission owns one fixed bit of the byte, from copy at 0x01 to high-res print at 0x80.
  // Removing one permission from All must clear just that bit.
  const struct {
    Permission type;
    uint8_t bit;
  } cases[] = {{AllowCopy, 0x01},          {AllowModify, 0x02},      {AllowPrint, 0x04},
               {AllowAnnotation, 0x08},    {AllowFormFill, 0x10},    {AllowAccessibility, 0x20},
               {AllowDocAssembly, 0x40},   {AllowHighResPrint, 0x80}};
  // Fails the build if PermissionSet grows past one byte.
  static_assert(sizeof(PermissionSet) == 1);
  for (const auto& c : cases) {
    EXPECT_EQ(PermissionSet{c.type}.Byte(), c.bit);
    EXPECT_EQ((PermissionSet::All() - c.type).Byte(), uint8_t(0xFF & ~c.bit));
  }
  EXPECT_EQ(PermissionSet::All().Byte(), 0xFF);
}

// A new settings object is disabled and 128-bit, with empty passwords, every permission granted
// and changes still allowed.
TEST(EncryptionSettings, FreshObjectHasThePublishedDefaults) {
  EncryptionSettings s;
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(s.Level(), el128bit);
  EXPECT_EQ(s.OwnerPassword(), "");
  EXPECT_EQ(s.UserPassword(), "");
  EXPECT_EQ(s.UserPermissions(), PermissionSet::All());
  EXPECT_TRUE(s.ChangeAllowed());
}

// Each setter refuses on locked settings, also when given the value already held,
// and leaves the stored values alone.
TEST(EncryptionSettings, LockedSettingsRefuseEverySetter) {
  // The "same" entries pass the value that is already set below, so a setter that skips equal
  // values without checking the lock fails here.
  const std::pair<const char*, std::function<void(EncryptionSettings&)>> setters[] = {
      {"Enabled same", [](auto& s) { s.SetEnabled(true); }},
      {"Enabled other", [](auto& s) { s.SetEnabled(false); }},
      {"Level same", [](auto& s) { s.SetLevel(el40bit); }},
      {"Level other", [](auto& s) { s.SetLevel(el128bit); }},
      {"OwnerPassword", [](auto& s) { s.SetOwnerPassword("x"); }},
      {"UserPassword same", [](auto& s) { s.SetUserPassword("user"); }},
      {"UserPermissions same", [](auto& s) { s.SetUserPermissions({AllowPrint}); }},
  };
  // Each setter gets a freshly built and locked object, so a setter that wrongly changes a value
  // cannot affect the next case.
  for (const auto& [name, set] : setters) {
    EncryptionSettings s;
    s.SetEnabled(true);
    s.SetLevel(el40bit);
    s.SetOwnerPassword("owner");
    s.SetUserPassword("user");
    s.SetUserPermissions({AllowPrint});
    s.DisallowChange();
    // The &set = set capture is needed because a structured binding can't be captured by a lambda
    // before C++20.
    EXPECT_EQ(ThrownMessage([&, &set = set] { set(s); }), "User cannot change encryption settings") << name;
    EXPECT_TRUE(s.Enabled()) << name;
    EXPECT_EQ(s.Level(), el40bit) << name;
    // Reads StoredOwnerPassword because OwnerPassword reads empty once the settings are locked.
    EXPECT_EQ(s.StoredOwnerPassword(), "owner") << name;
    EXPECT_EQ(s.UserPassword(), "user") << name;
    EXPECT_EQ(s.UserPermissions(), PermissionSet{AllowPrint}) << name;
  }
}

// Locking hides the owner password from OwnerPassword but not the user password.
// StoredOwnerPassword still returns it, so the file can be written again.
TEST(EncryptionSettings, OwnerPasswordReadsEmptyWhileLockedButStaysStored) {
  EncryptionSettings s;
  s.SetOwnerPassword("Tarnwick20240102030405123");
  s.SetUserPassword("user");
  EXPECT_EQ(s.OwnerPassword(), "Tarnwick20240102030405123");
  s.DisallowChange();
  EXPECT_EQ(s.OwnerPassword(), "");
  EXPECT_EQ(s.UserPassword(), "user");
  EXPECT_EQ(s.StoredOwnerPassword(), "Tarnwick20240102030405123");
}

// ---------------------------------------------------------------------------
// Byte-level algorithms

TEST(SecurityHandler, PaddingTakesAtMost32BytesAndCompletesWithThePadding) {
  // PadPassword keeps at most 32 bytes and fills up to 32 from the start of kPasswordPadding. For
  // example "abc" takes 29 padding bytes, 32 or more bytes take none, and zero bytes count as
  // ordinary bytes.
  const std::string pad(kPasswordPadding);
  const struct {
    std::string password;
    std::string padded;
  } cases[] = {
      {"", pad},
      {"abc", "abc" + pad.substr(0, 29)},
      {std::string(32, 'p'), std::string(32, 'p')},
      {std::string(32, 'p') + "ignored", std::string(32, 'p')},
      {std::string("\0\0", 2), std::string("\0\0", 2) + pad.substr(0, 30)},
  };
  for (const auto& c : cases) EXPECT_EQ(SecurityHandler::PadPassword(c.password), c.padded);
}

// ComputeP gives the signed /P value: a granted permission sets its bit and all higher bits stay
// set. At 40 bits only the four low permissions count: no permissions gives -64 (0xFFFFFFC0), and
// the extended bits stay set. At 128 bits no permissions gives -3904 (0xFFFFF0C0), form fill adds
// 256, and high-res print (2048) counts only together with print (4).
TEST(SecurityHandler, PermissionValueByLevel) {
  const auto all = PermissionSet::All();
  const struct {
    const char* name;
    EncryptionLevel level;
    PermissionSet permissions;
    int32_t p;
  } cases[] = {
      {"all, 40", el40bit, all, -4},
      {"all, 128", el128bit, all, -4},
      {"none, 40", el40bit, {}, -64},
      {"none, 128", el128bit, {}, -3904},
      {"no form fill, 40", el40bit, all - AllowFormFill, -4},
      {"extended four ignored at 40", el40bit,
       PermissionSet{AllowPrint, AllowModify, AllowCopy, AllowAnnotation}, -4},
      {"only the extended four at 40", el40bit,
       PermissionSet{AllowFormFill, AllowAccessibility, AllowDocAssembly, AllowHighResPrint},
       -64},
      {"no print, 128: high-res bit dropped too", el128bit, all - AllowPrint, -4 - 4 - 2048},
      {"high-res without print, 128", el128bit, {AllowHighResPrint}, -3904},
      {"print and high-res, 128", el128bit, {AllowPrint, AllowHighResPrint}, -3904 + 4 + 2048},
      {"no copy, 128", el128bit, all - AllowCopy, -4 - 16},
      {"form fill only, 128", el128bit, {AllowFormFill}, -3904 + 256},
      {"assembly and accessibility, 128", el128bit, {AllowDocAssembly, AllowAccessibility},
       -3904 + 1024 + 512},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SecurityHandler::ComputeP(c.level, c.permissions), c.p) << c.name;
}

// PermissionsFromP reverses ComputeP. At 40 bits -64 grants just the four extended permissions; at
// 128 bits, clearing 4 and 2048 removes both print and high-res print.
TEST(SecurityHandler, PermissionsGrantedByP) {
  const auto all = PermissionSet::All();
  const struct {
    const char* name;
    uint32_t p;
    bool extended;
    PermissionSet expected;
  } cases[] = {
      {"-4 grants all", uint32_t(-4), true, all},
      {"-3904 grants none", uint32_t(-3904), true, {}},
      {"-64 at 40 bits keeps the four extended", uint32_t(-64), false,
       PermissionSet{AllowFormFill, AllowAccessibility, AllowDocAssembly, AllowHighResPrint}},
      {"no copy at 40 bits", uint32_t(-4 - 16), false, all - AllowCopy},
      {"no print at 128 bits", uint32_t(-4 - 4 - 2048), true, all - AllowPrint - AllowHighResPrint},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SecurityHandler::PermissionsFromP(c.p, c.extended), c.expected) << c.name;
}

// ObjectKeyInput appends to the file key the low three bytes of the number and the low two of the
// generation, low byte first. For example number 0x12345678 with generation 0x00010002 gives 78 56
// 34 02 00, and -1 with 65535 gives ff ff ff ff ff.
TEST(SecurityHandler, ObjectKeyTakesThreeNumberBytesAndTwoGenerationBytes) {
  const std::string key5 = FromHex("0102030405");
  const struct {
    int32_t number, generation;
    std::string tail;
  } cases[] = {
      {5, 1, FromHex("0500000100")},
      {0x12345678, 0x00010002, FromHex("7856340200")},
      {0, 0, FromHex("0000000000")},
      {-1, 65535, FromHex("ffffffffff")},
  };
  for (const auto& c : cases) {
    const std::string in = SecurityHandler::ObjectKeyInput(key5, c.number, c.generation);
    EXPECT_EQ(in, key5 + c.tail) << c.number;
  }
  // The object key is 5 bytes longer than the file key when short: 10 bytes for a 5-byte key, but
  // 16 rather than 21 for a 16-byte key.
  EXPECT_EQ(SecurityHandler::ObjectKey(key5, 5, 1).size(), 10u);
  EXPECT_EQ(SecurityHandler::ObjectKey(std::string(16, 'k'), 5, 1).size(), 16u);
  // Numbers differing only above the three low bytes share their key.
  EXPECT_EQ(SecurityHandler::ObjectKey(key5, 5, 1), SecurityHandler::ObjectKey(key5, 0x01000005, 0x00010001));
  // The generation takes part in the key, so generations 0 and 1 of object 5 give different keys.
  EXPECT_NE(SecurityHandler::ObjectKey(key5, 5, 1), SecurityHandler::ObjectKey(key5, 5, 0));
}

// ---------------------------------------------------------------------------
// Writing side against reading side

EncryptionSettings Settings(EncryptionLevel level, std::string owner, std::string user, PermissionSet permissions) {
  // Builds enabled, unlocked settings; the passwords are moved in.
  EncryptionSettings s;
  s.SetEnabled(true);
  s.SetLevel(level);
  s.SetOwnerPassword(std::move(owner));
  s.SetUserPassword(std::move(user));
  s.SetUserPermissions(permissions);
  return s;
}

// Copies only what a reader finds in the file (level, file identifier, O, U and P), so each check
// must derive the key again from the password alone.
Decryptor ReaderFor(const Encryptor& w) {
  Decryptor r;
  r.SetLevel(w.Level());
  r.SetFileID(w.FileID());
  r.SetO(w.O());
  r.SetU(w.U());
  r.SetP(w.P());
  return r;
}

// Each case writes one pair of passwords, then opens the file with the owner password, the user
// password and a wrong one. An empty owner password makes the user password act as owner, and a
// user password over 32 bytes matches on its first 32 only.
TEST(SecurityHandler, WrittenValuesOpenWithTheirPasswords) {
  const std::string longUser = std::string(32, 'L') + "tail one";
  const struct {
    const char* name;
    EncryptionLevel level;
    std::string owner, user;
    std::string ownerTry, userTry, wrong;
    std::string recoveredUser;
  } cases[] = {
      {"40 both set", el40bit, "OWNER", "USER", "OWNER", "USER", "user", "USER"},
      {"128 both set", el128bit, "OWNER", "USER", "OWNER", "USER", "OWNER2", "USER"},
      {"40 empty owner takes the user password", el40bit, "", "USER", "USER", "USER", "", "USER"},
      {"128 empty owner takes the user password", el128bit, "", "USER", "USER", "USER", "",
       "USER"},
      {"128 both empty", el128bit, "", "", "", "", "x", ""},
      {"40 both empty", el40bit, "", "", "", "", "x", ""},
      {"128 empty user", el128bit, "OWNER", "", "OWNER", "", "USER", ""},
      {"128 long user: first 32 bytes count", el128bit, "OWNER", longUser, "OWNER",
       std::string(32, 'L') + "other tail", std::string(31, 'L'), std::string(32, 'L')},
      // A password holding the first two padding bytes must come back whole
      // (0xBF is an inverted question mark in PDFDocEncoding).
      {"128 user holding 28 BF", el128bit, "OWNER", "a(\xBFz", "OWNER", "a(\xBFz", "a", "a(\xC2\xBFz"},
      {"40 user ending in 28", el40bit, "OWNER", "pw(", "OWNER", "pw(", "pw", "pw("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Encryptor w(Settings(c.level, c.owner, c.user, PermissionSet::All()), kFileIdentifier);
    // The writer must yield a 16-byte identifier, 32-byte O and U, and a key of 5 bytes at 40 bits
    // or 16 bytes at 128.
    ASSERT_EQ(w.FileID().size(), 16u);
    ASSERT_EQ(w.O().size(), 32u);
    ASSERT_EQ(w.U().size(), 32u);
    ASSERT_EQ(w.KeyLength(), c.level == el40bit ? 5u : 16u);

    Decryptor owner = ReaderFor(w);
    // Starting from "unset" proves that the owner check really writes the recovered password.
    std::string recovered = "unset";
    ASSERT_TRUE(owner.CheckOwnerPassword(c.ownerTry, &recovered));
    EXPECT_TRUE(owner.IsOwner());
    // In the 28 BF case the byte BF comes back as the two bytes C2 BF, and the next check still
    // accepts that form.
    EXPECT_EQ(recovered, c.recoveredUser);
    EXPECT_EQ(owner.Key(), w.Key());
    Decryptor again = ReaderFor(w);
    EXPECT_TRUE(again.CheckUserPassword(recovered)) << "recovered password opens the file";

    Decryptor user = ReaderFor(w);
    ASSERT_TRUE(user.CheckUserPassword(c.userTry));
    EXPECT_FALSE(user.IsOwner());
    EXPECT_EQ(user.Key(), w.Key());

    // A wrong password fails both checks and leaves IsOwner false.
    Decryptor wrong = ReaderFor(w);
    EXPECT_FALSE(wrong.CheckOwnerPassword(c.wrong));
    EXPECT_FALSE(wrong.CheckUserPassword(c.wrong));
    EXPECT_FALSE(wrong.IsOwner());

    // Encrypted gets only the object number and Decrypt gets generation 0, so the round trip holds
    // only if both derive the same object key.
    const std::string plain = "BT /F1 12 Tf (Hello) Tj ET";
    std::string data = w.Encrypted(plain, 7);
    EXPECT_NE(data, plain);
    user.Decrypt(data, 7, 0);
    EXPECT_EQ(data, plain);
  }
}

// A 32-byte user password leaves no padding in its padded form, so all 32 bytes must come back
// with nothing trimmed.
TEST(SecurityHandler, OwnerCheckRecoversAll32BytesWithoutPaddingPair) {
  const std::string user32 = "0123456789abcdefghijklmnopqrstuv";
  Encryptor w(Settings(el128bit, "OWNER", user32, PermissionSet::All()),
                     std::string(16, '\x11'));
  Decryptor r = ReaderFor(w);
  std::string recovered;
  ASSERT_TRUE(r.CheckOwnerPassword("OWNER", &recovered));
  EXPECT_EQ(recovered, user32);
}

// A user check gives the permissions decoded from P. At 128 bits, no print also removes high-res
// print; at 40 bits, writing none still yields the four extended permissions. A successful owner
// check grants every permission even where P restricts them.
TEST(SecurityHandler, UserCheckRestrictsPermissionsAndOwnerCheckGrantsAll) {
  const struct {
    EncryptionLevel level;
    PermissionSet written, userGets;
  } cases[] = {
      {el128bit, PermissionSet::All() - AllowPrint,
       PermissionSet::All() - AllowPrint - AllowHighResPrint},
      {el40bit, PermissionSet::All() - AllowCopy, PermissionSet::All() - AllowCopy},
      {el40bit, PermissionSet{}, PermissionSet{AllowFormFill, AllowAccessibility,
                                                         AllowDocAssembly, AllowHighResPrint}},
  };
  for (const auto& c : cases) {
    Encryptor w(Settings(c.level, "o", "u", c.written), kFileIdentifier);
    Decryptor user = ReaderFor(w);
    ASSERT_TRUE(user.CheckUserPassword("u"));
    EXPECT_EQ(user.Permissions(), c.userGets) << int(c.written.Byte());
    Decryptor owner = ReaderFor(w);
    ASSERT_TRUE(owner.CheckOwnerPassword("o"));
    EXPECT_EQ(owner.Permissions(), PermissionSet::All());
  }
}

// A failed check after a successful one keeps the key from the success, so a later wrong try does
// not break decryption.
TEST(SecurityHandler, FailedCheckKeepsThePreviousKey) {
  Encryptor w(Settings(el128bit, "o", "u", PermissionSet::All()), kFileIdentifier);
  Decryptor r = ReaderFor(w);
  ASSERT_TRUE(r.CheckUserPassword("u"));
  EXPECT_FALSE(r.CheckUserPassword("nope"));
  EXPECT_FALSE(r.CheckOwnerPassword("nope"));
  EXPECT_EQ(r.Key(), w.Key());
}

// /P may be stored as its unsigned 32-bit value. 4294963392 gives the same little-endian bytes c0
// f0 ff ff as -3904, and so the same key.
TEST(SecurityHandler, PWrittenUnsignedOrSignedGivesTheSameKeys) {
  Encryptor w(Settings(el128bit, "o", "u", PermissionSet{}), kFileIdentifier);
  ASSERT_EQ(w.P(), -3904);
  Decryptor r = ReaderFor(w);
  r.SetP(4294963392LL);
  EXPECT_EQ(r.PBytes(), FromHex("c0f0ffff"));
  ASSERT_TRUE(r.CheckUserPassword("u"));
  EXPECT_EQ(r.Key(), w.Key());
  // A positive value above 65535 keeps its high bytes.
  r.SetP(0x0001F0C0);
  // 0x0001F0C0 becomes c0 f0 01 00: the low 32 bits, low byte first.
  EXPECT_EQ(r.PBytes(), FromHex("c0f00100"));
}

// A document opened with its user password has locked settings; written again it
// must carry its random owner password, not an owner password equal to the user's.
TEST(SecurityHandler, LockedSettingsAreWrittenWithTheStoredOwnerPassword) {
  // The settings are locked, so OwnerPassword reads empty and the writer must take
  // StoredOwnerPassword. An empty owner password would fall back to the user password and give the
  // user owner rights.
  EncryptionSettings s = Settings(el128bit, "Tarnwick20240101000000777", "u",
                                        PermissionSet::All() - AllowPrint);
  s.DisallowChange();
  Encryptor w(s, kFileIdentifier);
  EXPECT_EQ(w.OwnerPassword(), "Tarnwick20240101000000777");
  Decryptor r = ReaderFor(w);
  EXPECT_FALSE(r.CheckOwnerPassword("u")) << "the user password must not give owner rights";
  EXPECT_TRUE(r.CheckOwnerPassword("Tarnwick20240101000000777"));
}

// SetRevision sets key length and level. Revision 2 is 5 bytes at 40 bits whatever the bit count.
// Revisions 3 and 4 take bits / 8, with 40 counting as el40bit and 56 or 128 as el128bit, while
// 32, 129 and 136 throw. Revision 6 is fixed at 32 bytes of AES-256, and revisions 1 and 7 throw.
TEST(SecurityHandler, RevisionAndKeyLengthFromTheDictionaryValues) {
  const struct {
    int revision, bits;
    size_t keyLength;
    EncryptionLevel level;
    const char* error;
  } cases[] = {
      {2, 40, 5, el40bit, nullptr},
      {2, 128, 5, el40bit, nullptr},
      {3, 40, 5, el40bit, nullptr},
      {3, 56, 7, el128bit, nullptr},
      {3, 128, 16, el128bit, nullptr},
      {3, 129, 0, el40bit, "Invalid key length 129 in encryption dictionary"},
      {3, 136, 0, el40bit, "Invalid key length 136 in encryption dictionary"},
      {3, 32, 0, el40bit, "Invalid key length 32 in encryption dictionary"},
      {4, 128, 16, el128bit, nullptr},
      {6, 256, 32, el256bitAES, nullptr},  // the key length is fixed
      {7, 128, 0, el40bit, "Unsupported security handler revision 7"},
      {1, 40, 0, el40bit, "Unsupported security handler revision 1"},
  };
  for (const auto& c : cases) {
    Decryptor r;
    if (c.error) {
      EXPECT_EQ(ThrownMessage([&] { r.SetRevision(c.revision, c.bits); }), c.error);
      continue;
    }
    r.SetRevision(c.revision, c.bits);
    EXPECT_EQ(r.Revision(), c.revision);
    EXPECT_EQ(r.KeyLength(), c.keyLength);
    EXPECT_EQ(r.Level(), c.level);
  }
}

}  // namespace
}  // namespace sarvane::pdf

// ---------------------------------------------------------------------------
// Encryption dictionary

namespace sarvane::pdf {
namespace {

// The written dictionary has exactly seven keys in a fixed order. O and U are hex strings of 32
// bytes, 66 characters with the delimiters. V, R and Length are 1, 2, 40 or 2, 3, 128.
TEST(EncryptionDictionary, BuiltInOrderWithHexValuesAndReplacesTheIdentifier) {
  const struct {
    EncryptionLevel level;
    int v, r, length;
  } cases[] = {{el40bit, 1, 2, 40}, {el128bit, 2, 3, 128}};
  for (const auto& c : cases) {
    Encryptor w(Settings(c.level, "o", "u", PermissionSet::All() - AllowCopy), kFileIdentifier);
    TrailerInfo trailer;
    trailer.Identifier = std::make_unique<ArrayObject>();
    trailer.Identifier->Add(StringObject::Literal("old"));
    auto dict = w.CreateEncryptionDictionary(trailer);

    const char* keys[] = {"/Filter", "/O", "/U", "/P", "/V", "/R", "/Length"};
    ASSERT_EQ(dict->Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dict->KeyName(i), keys[i]);
    EXPECT_EQ(dict->LookupAs<NameObject>("/Filter")->Text(), "/Standard");
    const auto* o = dict->LookupAs<StringObject>("/O");
    ASSERT_TRUE(o && o->IsHex());
    EXPECT_EQ(o->Text(), Delimited('<', BytesToHex(w.O()), '>'));
    EXPECT_EQ(o->Text().size(), 66u);
    EXPECT_EQ(dict->LookupAs<StringObject>("/U")->Text(), Delimited('<', BytesToHex(w.U()), '>'));
    EXPECT_EQ(dict->LookupAs<IntegerObject>("/P")->Value(), w.P());
    EXPECT_EQ(dict->LookupAs<IntegerObject>("/V")->Value(), c.v);
    EXPECT_EQ(dict->LookupAs<IntegerObject>("/R")->Value(), c.r);
    EXPECT_EQ(dict->LookupAs<IntegerObject>("/Length")->Value(), c.length);

    // CreateEncryptionDictionary replaces the trailer's old identifier with two hex copies of the
    // writer's 16-byte FileID.
    ASSERT_TRUE(trailer.Identifier);
    ASSERT_EQ(trailer.Identifier->Count(), 2);
    for (int i = 0; i < 2; ++i) {
      const auto* id = ObjectAs<StringObject>(trailer.Identifier->ItemAt(i));
      ASSERT_TRUE(id && id->IsHex());
      EXPECT_EQ(id->Text(), Delimited('<', BytesToHex(w.FileID()), '>'));
      EXPECT_EQ(id->Text().size(), 34u);
    }
    // What was written reads back and opens.
    Decryptor r;
    // Reading back uses the replaced identifier, so the reader gets the same FileID that the key
    // was derived with.
    r.ReadEncryptionDictionary(*dict, trailer.Identifier.get());
    EXPECT_EQ(r.FileID(), w.FileID());
    EXPECT_EQ(r.Level(), c.level);
    EXPECT_TRUE(r.CheckUserPassword("u"));
    EXPECT_EQ(r.Permissions(), PermissionSet::All() - AllowCopy);
  }
}

// Makes an identifier array of two equal entries, the first a clone; a null first gives an empty
// array.
std::unique_ptr<ArrayObject> IdArray(ObjectPtr first) {
  auto a = std::make_unique<ArrayObject>();
  if (first) {
    a->Add(first->Clone());
    a->Add(std::move(first));
  }
  return a;
}

// A dictionary such as another writer might produce: the file identifier as a
// literal or hex string of any length, /P signed or unsigned, /R and /Length
// as given.
struct ForeignFile {
  // Empty means BuildForeign writes no identifier array at all.
  std::string fileId;
  bool hexStrings = true;
  int revision = 3;
  int lengthBits = 128;  // 0: no /Length entry
  // When false, /R is left out, so the reader must find the revision without it.
  bool writeR = true;
  // Writes /P as an Int64 holding the unsigned 32-bit form of p.
  bool unsignedP = false;
};

// Derives the values another writer would. Key length n is 5 at revision 2, otherwise /Length bits
// divided by 8, with 40 bits when /Length is absent. O comes from both padded passwords, the file
// key from the padded user password, O, P and the identifier, and U from that key. The results
// replace dict and id.
void BuildForeign(const ForeignFile& f, std::string_view owner, std::string_view user, int32_t p,
                  std::unique_ptr<DictObject>& dict, std::unique_ptr<ArrayObject>& id) {
  const size_t n = f.revision == 2 ? 5 : size_t((f.lengthBits ? f.lengthBits : 40) / 8);
  const std::string pu = SecurityHandler::PadPassword(user);
  const std::string o =
      SecurityHandler::ComputeO(SecurityHandler::PadPassword(owner), pu, f.revision, n);
  const std::string key = SecurityHandler::ComputeFileKey(pu, o, uint32_t(p), f.fileId, f.revision, n);
  const std::string u = SecurityHandler::ComputeU(key, f.fileId, f.revision);
  // Writes the bytes either as a hex string with delimiters or as a literal string.
  auto str = [&](const std::string& bytes) -> ObjectPtr {
    if (f.hexStrings) return std::make_unique<StringObject>(Delimited('<', BytesToHex(bytes), '>'), true);
    return StringObject::Literal(bytes);
  };
  dict = std::make_unique<DictObject>();
  dict->AddName("/Filter", "/Standard");
  dict->AddValue("/O", str(o));
  dict->AddValue("/U", str(u));
  if (f.unsignedP)
    dict->AddValue("/P", std::make_unique<Int64Object>(int64_t(uint32_t(p))));
  else
    dict->AddInteger("/P", p);
  if (f.writeR) dict->AddInteger("/R", f.revision);
  if (f.lengthBits) dict->AddInteger("/Length", f.lengthBits);
  id = f.fileId.empty() ? nullptr : IdArray(str(f.fileId));
}

// Each variant must read back with its identifier, key length, level and unsigned P, and open with
// both passwords to the same key. The owner password is refused as user password. Identifiers of 8
// and 24 bytes are taken as they are.
TEST(EncryptionDictionary, ReadsForeignVariantsAndOpensThem) {
  const std::string id16 = FromHex("fa075a5e4f644cd7a0e4fba236793567");
  const struct {
    const char* name;
    ForeignFile file;
    size_t keyLength;
    EncryptionLevel level;
  } cases[] = {
      {"R3 128 hex", {id16}, 16, el128bit},
      {"R3 128 literal strings", {id16, false}, 16, el128bit},
      {"R2 40", {id16, true, 2, 40}, 5, el40bit},
      {"R3 with a 40-bit key", {id16, true, 3, 40}, 5, el40bit},
      {"R3 without /Length", {id16, true, 3, 0}, 5, el40bit},
      {"R3 with a 56-bit key", {id16, true, 3, 56}, 7, el128bit},
      {"no /R, /Length 128", {id16, true, 3, 128, false}, 16, el128bit},
      {"no /R, no /Length", {id16, true, 2, 0, false}, 5, el40bit},
      {"identifier of 8 bytes", {"12345678", false}, 16, el128bit},
      {"identifier of 24 bytes", {std::string(24, '\xA5')}, 16, el128bit},
      {"no identifier", {""}, 16, el128bit},
      {"unsigned /P", {id16, true, 3, 128, true, true}, 16, el128bit},
  };
  // P at 128 bits without print; r.P() returns it unsigned, so the comparison casts.
  const int32_t p = SecurityHandler::ComputeP(el128bit, PermissionSet::All() - AllowPrint);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DictObject> dict;
    std::unique_ptr<ArrayObject> id;
    BuildForeign(c.file, "OWNER", "USER", p, dict, id);
    Decryptor r;
    r.ReadEncryptionDictionary(*dict, id.get());
    EXPECT_EQ(r.FileID(), c.file.fileId);
    EXPECT_EQ(r.KeyLength(), c.keyLength);
    EXPECT_EQ(r.Level(), c.level);
    EXPECT_EQ(r.P(), uint32_t(p));
    std::string recovered;
    EXPECT_TRUE(r.CheckOwnerPassword("OWNER", &recovered));
    EXPECT_EQ(recovered, "USER");
    Decryptor u;
    u.ReadEncryptionDictionary(*dict, id.get());
    EXPECT_TRUE(u.CheckUserPassword("USER"));
    EXPECT_FALSE(u.CheckUserPassword("OWNER"));
    EXPECT_EQ(u.Key(), r.Key());
  }
}

// An identifier array with no entries reads as an empty FileID. That matches BuildForeign, which
// derived the keys with an empty identifier.
TEST(EncryptionDictionary, EmptyIdentifierArrayMeansNoIdentifier) {
  std::unique_ptr<DictObject> dict;
  std::unique_ptr<ArrayObject> id;
  BuildForeign({""}, "o", "u", -4, dict, id);
  ArrayObject empty;
  Decryptor r;
  r.ReadEncryptionDictionary(*dict, &empty);
  EXPECT_EQ(r.FileID(), "");
  EXPECT_TRUE(r.CheckUserPassword("u"));
}

// Each case starts from a valid revision 3 dictionary, spoils one entry and expects this exact
// message.
TEST(EncryptionDictionary, UnusableEntriesRaiseTheirErrors) {
  using Edit = std::function<void(DictObject&, std::unique_ptr<ArrayObject>&)>;
  const struct {
    const char* name;
    Edit edit;
    const char* message;
  } cases[] = {
      {"no /O", [](auto& d, auto&) { d.Remove("/O"); }, "Invalid Owner Key."},
      {"/O a name", [](auto& d, auto&) { d.SetName("/O", "/X"); }, "Invalid Owner Key."},
      {"no /U", [](auto& d, auto&) { d.Remove("/U"); }, "Invalid User Key."},
      {"/U an integer", [](auto& d, auto&) { d.SetInteger("/U", 1); }, "Invalid User Key."},
      {"no /P", [](auto& d, auto&) { d.Remove("/P"); },
       "Invalid permission in encryption dictionary"},
      {"/P a real", [](auto& d, auto&) { d.SetValue("/P", std::make_unique<RealObject>(-4.0)); },
       "Invalid permission in encryption dictionary"},
      {"/ID element an integer", [](auto&, auto& id) { id = IdArray(std::make_unique<IntegerObject>(7)); },
       "Invalid FileId."},
      {"/R 7", [](auto& d, auto&) { d.SetInteger("/R", 7); }, "Unsupported security handler revision 7"},
      // Revisions 5 and 6 need 48 bytes of O and U.
      {"/R 5 with 32-byte /O", [](auto& d, auto&) { d.SetInteger("/R", 5); }, "Invalid Owner Key."},
      {"/V 4 naming a crypt filter it lacks",
       [](auto& d, auto&) {
         // /StmF names a filter that has no /CF entry, so reading must fail on that name.
         d.SetInteger("/V", 4);
         d.SetInteger("/R", 4);
         d.SetName("/StmF", "/Foo");
       },
       "Unsupported crypt filter /Foo"},
      {"/V 4 with an unknown method",
       [](auto& d, auto&) {
         // /CF defines /StdCF with a method the reader does not know; the error names the method.
         d.SetInteger("/V", 4);
         d.SetInteger("/R", 4);
         auto entry = std::make_unique<DictObject>();
         entry->AddName("/CFM", "/Magic");
         auto cf = std::make_unique<DictObject>();
         cf->AddValue("/StdCF", std::move(entry));
         d.SetValue("/CF", std::move(cf));
       },
       "Unsupported crypt filter /Magic"},
      {"/Length 0", [](auto& d, auto&) { d.SetInteger("/Length", 0); },
       "Invalid key length 0 in encryption dictionary"},
      {"/Length 4096", [](auto& d, auto&) { d.SetInteger("/Length", 4096); },
       "Invalid key length 4096 in encryption dictionary"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DictObject> dict;
    std::unique_ptr<ArrayObject> id;
    BuildForeign({"0123456789abcdef"}, "o", "u", -4, dict, id);
    c.edit(*dict, id);
    Decryptor r;
    EXPECT_EQ(ThrownMessage([&] { r.ReadEncryptionDictionary(*dict, id.get()); }), c.message)
        << c.name;
  }
}

// O or U longer than 32 bytes: only the first 32 count.
TEST(EncryptionDictionary, LongerOwnerAndUserValuesAreCutTo32Bytes) {
  std::unique_ptr<DictObject> dict;
  std::unique_ptr<ArrayObject> id;
  BuildForeign({"0123456789abcdef", false}, "o", "u", -4, dict, id);
  for (const char* key : {"/O", "/U"}) {
    auto* s = dict->LookupAs<StringObject>(key);
    // Appends bytes to the literal content and stores it as a literal (false means not hex).
    s->SetText(Delimited('(', s->Content() + "extra bytes", ')'), false);
  }
  Decryptor r;
  r.ReadEncryptionDictionary(*dict, id.get());
  // The reader keeps only the first 32 bytes, so the owner check still passes.
  EXPECT_EQ(r.O().size(), 32u);
  EXPECT_TRUE(r.CheckOwnerPassword("o"));
}

// ---------------------------------------------------------------------------
// AES-256 (revision 6) and crypt filters

TEST(AES256Handler, WrittenValuesOpenWithEitherPassword) {
  // Revision 6 uses 48-byte O and U, 32-byte OE and UE, 16-byte Perms and a 32-byte key, with P
  // encoded as at 128 bits. Passwords can be UTF-8 text. Owner and user checks must both reach the
  // writer's key, and the owner check also confirms Perms.
  const std::string japanese = "\xE5\x88\xA9\xE7\x94\xA8\xE8\x80\x85";  // 利用者
  const struct {
    const char* name;
    std::string owner, user;
    std::string ownerTry;  // what opens it with owner rights
    PermissionSet permissions;
  } cases[] = {
      {"both set", "OWNER", "USER", "OWNER", PermissionSet::All() - AllowPrint},
      {"empty owner takes the user password", "", "USER", "USER", PermissionSet::All()},
      {"both empty", "", "", "", PermissionSet{AllowCopy}},
      {"Japanese user password", "OWNER", japanese, "OWNER", PermissionSet::All() - AllowModify},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Encryptor w(Settings(el256bitAES, c.owner, c.user, c.permissions), std::string(16, 'i'));
    EXPECT_EQ(w.Revision(), 6);
    ASSERT_EQ(w.KeyLength(), 32u);
    EXPECT_EQ(w.O().size(), 48u);
    EXPECT_EQ(w.U().size(), 48u);
    EXPECT_EQ(w.OE().size(), 32u);
    EXPECT_EQ(w.UE().size(), 32u);
    EXPECT_EQ(w.Perms().size(), 16u);
    EXPECT_EQ(w.P(), SecurityHandler::ComputeP(el128bit, c.permissions));  // same bits as 128-bit RC4
    // Written without a trailer; the reader gets its identifier from CreateFileIDArray.
    const auto dict = w.CreateEncryptionDictionary();

    auto reader = [&] {
      Decryptor r;
      r.ReadEncryptionDictionary(*dict, w.CreateFileIDArray().get());
      return r;
    };
    Decryptor owner = reader();
    ASSERT_TRUE(owner.CheckOwnerPassword(c.ownerTry));
    EXPECT_EQ(owner.Key(), w.Key());
    EXPECT_TRUE(owner.PermsMatch());
    Decryptor user = reader();
    ASSERT_TRUE(user.CheckUserPassword(c.user));
    EXPECT_EQ(user.Key(), w.Key());
    EXPECT_EQ(user.Permissions(), SecurityHandler::PermissionsFromP(uint32_t(w.P()), true));
    Decryptor wrong = reader();
    EXPECT_FALSE(wrong.CheckOwnerPassword("wrong"));
    EXPECT_FALSE(wrong.CheckUserPassword("wrong"));

    // Every string and stream gets a fresh IV: the same text twice differs.
    const std::string plain = "BT /F1 12 Tf (Hello) Tj ET";
    // The 26-byte text pads to 32, and a 16-byte IV comes before it, giving 48 bytes. That is why
    // the length is not preserved.
    std::string data = w.Encrypted(plain, 7);
    EXPECT_FALSE(w.PreservesLength());
    EXPECT_EQ(data.size(), 16u + 32u);
    EXPECT_NE(data, w.Encrypted(plain, 7));
    user.Decrypt(data, 7, 0);
    EXPECT_EQ(data, plain);
  }
}

// The AES-256 dictionary adds /CF, /StmF, /StrF, /OE, /UE and /Perms after the seven standard
// keys, with V 5 and Length 256. /StdCF declares AESV3, DocOpen and a length of 32. Only the
// AES-256 writer makes an extensions dictionary; the RC4 writer returns null.
TEST(AES256Handler, EncryptionDictionaryDeclaresTheCryptFilter) {
  Encryptor w(Settings(el256bitAES, "o", "u", PermissionSet::All()), std::string(16, 'i'));
  const auto dict = w.CreateEncryptionDictionary();
  std::string keys;
  for (int32_t i = 0; i < dict->Count(); ++i) keys += dict->KeyName(i);
  EXPECT_EQ(keys, "/Filter/O/U/P/V/R/Length/CF/StmF/StrF/OE/UE/Perms");
  EXPECT_EQ(dict->LookupAs<IntegerObject>("/V")->Value(), 5);
  EXPECT_EQ(dict->LookupAs<IntegerObject>("/Length")->Value(), 256);
  const auto* stdCF = dict->LookupAs<DictObject>("/CF")->LookupAs<DictObject>("/StdCF");
  ASSERT_NE(stdCF, nullptr);
  EXPECT_EQ(stdCF->LookupAs<NameObject>("/CFM")->Text(), "/AESV3");
  EXPECT_EQ(stdCF->LookupAs<NameObject>("/AuthEvent")->Text(), "/DocOpen");
  EXPECT_EQ(stdCF->LookupAs<IntegerObject>("/Length")->Value(), 32);
  EXPECT_EQ(dict->LookupAs<NameObject>("/StmF")->Text(), "/StdCF");
  EXPECT_EQ(dict->LookupAs<NameObject>("/StrF")->Text(), "/StdCF");
  ASSERT_NE(w.CreateExtensionsDictionary(), nullptr);
  Encryptor rc4(Settings(el128bit, "o", "u", PermissionSet::All()), std::string(16, 'i'));
  EXPECT_EQ(rc4.CreateExtensionsDictionary(), nullptr);
}

// A revision 4 file whose streams use AES-128 and whose strings are plain:
// the stream's own dictionary can still pick another crypt filter.
TEST(CryptFilters, TheStreamDictionaryChoosesTheMethod) {
  // Revision 4 shares the password algorithms of revision 3.
  Encryptor w(Settings(el128bit, "o", "u", PermissionSet::All()), std::string(16, 'i'));
  // Takes an RC4 128-bit dictionary and relabels it V 4, R 4; the same passwords still work. /CF
  // then defines StdCF as AESV2 and Old as V2; streams default to StdCF and strings to Identity.
  auto dict = w.CreateEncryptionDictionary();
  dict->SetInteger("/V", 4);
  dict->SetInteger("/R", 4);
  auto aes = std::make_unique<DictObject>();
  aes->AddName("/CFM", "/AESV2");
  auto rc4 = std::make_unique<DictObject>();
  rc4->AddName("/CFM", "/V2");
  auto cf = std::make_unique<DictObject>();
  cf->AddValue("/StdCF", std::move(aes));
  cf->AddValue("/Old", std::move(rc4));
  dict->AddValue("/CF", std::move(cf));
  dict->AddName("/StmF", "/StdCF");
  dict->AddName("/StrF", "/Identity");
  Decryptor r;
  r.ReadEncryptionDictionary(*dict, w.CreateFileIDArray().get());
  ASSERT_TRUE(r.CheckUserPassword("u"));
  EXPECT_EQ(r.MethodName(), "AES-128");

  const std::string plain = "stream data of object 12";
  // AES-128 with the object key (the RC4 input followed by "sAlT").
  const std::string aesKey =
      DigestBytes(MD5::Digest(SecurityHandler::ObjectKeyInput(w.Key(), 12, 0) + "sAlT"));
  const std::string aesData = AESEncryptWithIV(aesKey, std::string(16, 'v'), plain);
  // Matches the /Old filter, which is RC4 with the same file key.
  const std::string rc4Data = w.Encrypted(plain, 12);  // RC4 with the same file key

  // Each case's text is a dictionary, so the parsed object is taken as a DictObject.
  auto parse = [](const std::string& text) {
    Parser reader(1, text);
    ObjectPtr o = reader.ReadObject();
    return std::unique_ptr<DictObject>(static_cast<DictObject*>(o.release()));
  };
  const struct {
    const char* name;
    std::string dict;
    std::string data;
    std::string filtersAfter;  // the /Filter and /DecodeParms left
  } cases[] = {
      {"default: /StmF", "<< /Length 5 >>", aesData, ""},
      {"metadata is encrypted by default", "<< /Type /Metadata >>", aesData, ""},
      {"cross-reference stream never", "<< /Type /XRef >>", plain, ""},
      {"own /Identity filter", "<< /Filter /Crypt /DecodeParms << /Name /Identity >> >>", plain, ""},
      {"/Crypt without parameters is /Identity", "<< /Filter /Crypt >>", plain, ""},
      {"own RC4 filter before Flate",
       "<< /Filter [ /Crypt /FlateDecode ] /DecodeParms [ << /Name /Old >> null ] >>", rc4Data,
       "[ /FlateDecode ] [ null ]"},
  };
  // DecryptStream follows the stream's own dictionary. XRef streams stay as they are. A /Crypt
  // filter picks the filter named in /DecodeParms (Identity without one) and is removed together
  // with its parameters. Every other stream, metadata included, uses /StmF.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto streamDict = parse(c.dict);
    std::string data = c.data;
    r.DecryptStream(data, 12, 0, streamDict.get());
    EXPECT_EQ(data, plain);
    std::string filters;
    for (const char* key : {"/Filter", "/DecodeParms"}) {
      if (const Object* v = streamDict->Lookup(key)) filters += (filters.empty() ? "" : " ") + v->ToText();
    }
    EXPECT_EQ(filters, c.filtersAfter);
  }
  // Strings go through /StrF: here they are not encrypted.
  std::string text = plain;
  // String decryption goes through /StrF, which is Identity here, so the text stays unchanged.
  r.Decrypt(text, 12, 0);
  EXPECT_EQ(text, plain);
}

}  // namespace
}  // namespace sarvane::pdf
