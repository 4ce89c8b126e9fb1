// The security handler against qpdf: files qpdf encrypts open here with the
// same keys, the writing side reproduces qpdf's values, and qpdf decrypts
// files encrypted here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/objects/Objects.h"
#include "pdf/objects/Parser.h"
#include "pdf/objects/XRefTable.h"
#include "platform/Exception.h"
#include "tests/InteropSupport.h"

namespace sarvane::pdf {
namespace {

// Any 16 bytes serve: a fixed identifier keeps the derived keys repeatable.
const std::string kFileIdentifier = "0123456789abcdef";

using namespace sarvane::interop;

std::string FromHex(std::string_view hex) { return HexToBytes(hex); }

// Lowers every hex digit so the text compares equal to the key qpdf prints in lowercase; the cast
// to unsigned char keeps std::tolower defined for every char value.
std::string ToLowerHex(std::string_view bytes) {
  std::string h = BytesToHex(bytes);
  for (char& c : h) c = char(std::tolower(static_cast<unsigned char>(c)));
  return h;
}

// Values taken from qpdf's JSON: strings are "b:<hex>".
std::string JsonBytes(const std::string& json, const std::string& key) {
  // Builds the text qpdf writes before a byte string, e.g. "/O" gives "/O": "b: in quotes, and
  // takes its first occurrence only.
  const std::string tag = "\"" + key + "\": \"b:";
  const size_t at = json.find(tag);
  // A marker of the wrong length instead of bytes, so the size assertions of the caller fail and
  // print the JSON.
  if (at == std::string::npos) return "(missing " + key + ")";
  const size_t start = at + tag.size();
  // Takes the hex digits up to the closing quote; without one, substr stops at the end of the
  // text.
  return FromHex(json.substr(start, json.find('"', start) - start));
}

long long JsonInteger(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\": ";
  const size_t at = json.find(tag);
  // A sentinel no real /P, /R or /Length holds, so a missing key fails the comparisons that
  // follow.
  if (at == std::string::npos) return -999999;
  // std::stoll reads the optional sign and digits and stops at the comma or line end after them;
  // it throws when no number follows.
  return std::stoll(json.substr(at + tag.size()));
}

// Finds the trailer's /ID array, then the first byte string after it, which is the array's first
// element.
std::string JsonFirstId(const std::string& json) {
  const size_t at = json.find("\"/ID\": [");
  if (at == std::string::npos) return "(missing /ID)";
  const size_t b = json.find("\"b:", at);
  const size_t start = b + 3;
  return FromHex(json.substr(start, json.find('"', start) - start));
}

// Encryption switched on with the given level, passwords and permissions.
EncryptionSettings Settings(EncryptionLevel level, const std::string& owner, const std::string& user,
                            PermissionSet permissions) {
  // A new settings object allows changes, so no setter here meets a lock.
  EncryptionSettings s;
  s.SetEnabled(true);
  s.SetLevel(level);
  s.SetOwnerPassword(owner);
  s.SetUserPassword(user);
  s.SetUserPermissions(permissions);
  return s;
}

// One qpdf run: flags go into qpdf's command line as they stand, and permissions is what the
// writing side must be given to reproduce qpdf's /P.
struct QpdfCase {
  const char* name;
  EncryptionLevel level;
  std::string user, owner;
  std::string flags;  // qpdf's permission options
  PermissionSet permissions;
};

TEST(QpdfInterop, FilesEncryptedByQpdfOpenWithTheSameKeys) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  // The 40-bit cases keep form filling, accessibility, assembly and high-resolution printing,
  // since PermissionsFromP grants those four when not extended.
  const auto all = PermissionSet::All();
  const QpdfCase cases[] = {
      {"40 all allowed", el40bit, "USER", "OWNER", "", all},
      {"40 no print", el40bit, "USER", "OWNER", "--print=n", all - AllowPrint},
      {"40 nothing allowed", el40bit, "USER", "OWNER",
       "--print=n --modify=n --extract=n --annotate=n",
       PermissionSet{AllowFormFill, AllowAccessibility, AllowDocAssembly, AllowHighResPrint}},
      {"40 empty user", el40bit, "", "OWNER", "--extract=n", all - AllowCopy},
      {"128 all allowed", el128bit, "USER", "OWNER", "", all},
      {"128 no print", el128bit, "USER", "OWNER", "--print=none", all - AllowPrint},
      {"128 low-res print", el128bit, "USER", "OWNER", "--print=low", all - AllowHighResPrint},
      {"128 nothing allowed", el128bit, "USER", "OWNER",
       "--print=none --modify=none --extract=n --accessibility=n --assemble=n --annotate=n "
       "--form=n --modify-other=n",
       {}},
      {"128 no forms, assembly, accessibility", el128bit, "secret user", "secret owner",
       "--form=n --assemble=n --accessibility=n",
       all - AllowFormFill - AllowDocAssembly - AllowAccessibility},
      {"128 both empty", el128bit, "", "", "--modify-other=n", all - AllowModify},
      {"128 long passwords", el128bit, std::string(40, 'u'), std::string(45, 'o'), "", all},
  };
  // Each case encrypts the same empty input into out.pdf, replacing the file of the case before.
  TempFolder dir("sarvane-crypt");
  const std::string in = dir.Dir() + "in.pdf", out = dir.Dir() + "out.pdf";
  ASSERT_EQ(RunCommand("qpdf --empty " + Quote(in)).status, 0);

  for (const QpdfCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The 40-bit level is RC4 in any case; at 128 bits AES is turned off so the file has revision
    // 3, which the assertion on /R checks.
    const std::string bits = c.level == el40bit ? "40" : "128 --use-aes=n";
    // --allow-weak-crypto lets qpdf write the RC4 methods; the two passwords come first and the
    // permission flags before the -- separator.
    const CommandRun enc =
        RunCommand("qpdf --allow-weak-crypto --encrypt " + Quote(c.user) + " " + Quote(c.owner) + " " +
            bits + " " + c.flags + " -- " + Quote(in) + " " + Quote(out));
    ASSERT_EQ(enc.status, 0) << enc.out;
    // The JSON holds the trailer's /ID and the encryption dictionary's /O, /U, /P, /R and /Length
    // as read with the owner password.
    const CommandRun json =
        RunCommand("qpdf --json=2 --json-key=qpdf --password=" + Quote(c.owner) + " " + Quote(out));
    ASSERT_EQ(json.status, 0) << json.out;
    const CommandRun shown = RunCommand("qpdf --show-encryption-key --show-encryption --password=" +
                                Quote(c.owner) + " " + Quote(out));
    ASSERT_EQ(shown.status, 0) << shown.out;
    const size_t keyAt = shown.out.find("Encryption key = ");
    ASSERT_NE(keyAt, std::string::npos) << shown.out;
    // 17 is the length of "Encryption key = "; the rest of that line is the key in hex.
    const std::string qpdfKey = shown.out.substr(keyAt + 17, shown.out.find('\n', keyAt) - keyAt - 17);

    const std::string o = JsonBytes(json.out, "/O");
    const std::string u = JsonBytes(json.out, "/U");
    const std::string id = JsonFirstId(json.out);
    const long long p = JsonInteger(json.out, "/P");
    const long long r = JsonInteger(json.out, "/R");
    const long long length = JsonInteger(json.out, "/Length");
    // Revisions 2 and 3 store 32-byte O and U, and qpdf writes a 16-byte identifier; a missing key
    // yields a marker of another length and fails here.
    ASSERT_EQ(o.size(), 32u) << json.out;
    ASSERT_EQ(u.size(), 32u) << json.out;
    ASSERT_EQ(id.size(), 16u) << json.out;
    ASSERT_EQ(r, c.level == el40bit ? 2 : 3);

    // A fresh Decryptor for every check, since a successful one sets the key, the owner flag or
    // the permissions. The 32-byte O and U fit before SetRevision; from revision 5 on the revision
    // must be set first.
    auto reader = [&] {
      Decryptor d;
      d.SetFileID(id);
      d.SetO(o);
      d.SetU(u);
      d.SetP(p);
      d.SetRevision(int(r), int(length));
      return d;
    };
    // Owner password: the key qpdf reports, and the user password recovered.
    Decryptor owner = reader();
    // Filled with the user password decrypted out of O.
    std::string recovered;
    ASSERT_TRUE(owner.CheckOwnerPassword(c.owner, &recovered));
    EXPECT_EQ(ToLowerHex(owner.Key()), qpdfKey);
    // Only the first 32 bytes of a password enter the padding, so the 40-byte user password comes
    // back as its first 32 bytes; the padded forms must match in every case.
    EXPECT_EQ(SecurityHandler::PadPassword(recovered), SecurityHandler::PadPassword(c.user));
    EXPECT_EQ(recovered, c.user.substr(0, 32));
    // User password: same key, permissions as granted.
    Decryptor user = reader();
    // The user check reaches the same file key by the other path, from U instead of O.
    ASSERT_TRUE(user.CheckUserPassword(c.user));
    EXPECT_EQ(user.Key(), owner.Key());
    // Revision 2 passes extended as false, so its four upper permissions come out granted whatever
    // P holds.
    EXPECT_EQ(user.Permissions(), SecurityHandler::PermissionsFromP(uint32_t(p), r >= 3));
    // Wrong passwords fail (with both empty, only a non-empty one is wrong).
    Decryptor wrong = reader();
    EXPECT_FALSE(wrong.CheckOwnerPassword("wrong"));
    EXPECT_FALSE(wrong.CheckUserPassword("wrong"));
    // With both passwords empty the user password is also the owner password, so this check only
    // runs when they differ.
    if (c.owner != c.user) {
      EXPECT_FALSE(wrong.CheckOwnerPassword(c.user));
    }

    // The writing side, given the same passwords, permissions and identifier.
    const EncryptionSettings s = Settings(c.level, c.owner, c.user, c.permissions);
    // Given qpdf's identifier, the writing side must repeat each value qpdf wrote, as nothing in
    // them is random at these levels.
    Encryptor w(s, id);
    EXPECT_EQ(w.P(), p);
    EXPECT_EQ(BytesToHex(w.O()), BytesToHex(o));
    // Revision 3 leaves the last 16 bytes of U free; qpdf fills them, we write zeros.
    const size_t uSignificant = c.level == el40bit ? 32 : 16;
    EXPECT_EQ(BytesToHex(w.U().substr(0, uSignificant)), BytesToHex(u.substr(0, uSignificant)));
    // Equal keys also mean equal per-object RC4 keys, as these are made from the file key.
    EXPECT_EQ(ToLowerHex(w.Key()), qpdfKey);
  }
}

// A minimal file: catalog, empty page tree, an information dictionary whose
// /Title is encrypted, a content stream, and the encryption dictionary.
// Without an encryption dictionary the file is plain, and the information
// dictionary refers to the stream so that rewriting programs keep it.
std::string MinimalEncryptedFile(const std::string& encryptDict, const std::string& idArray,
                                 const std::string& encryptedTitle,
                                 const std::string& encryptedStream) {
  // The plain variant leaves out object 5 and the trailer's /Encrypt and /ID.
  const bool encrypted = !encryptDict.empty();
  // The second line's bytes above 127 mark the file as binary for programs that look for it.
  std::string f = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  // Numbers objects 1, 2, 3 and so on in call order and records each start offset for the
  // cross-reference table, so the title is object 3, the stream 4 and the encryption dictionary 5,
  // as the trailer and the callers' object numbers assume.
  auto obj = [&](const std::string& body) {
    offsets.push_back(f.size());
    f += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  obj("<< /Type /Catalog /Pages 2 0 R >>");
  obj("<< /Type /Pages /Kids [] /Count 0 >>");
  // Hex form keeps any encrypted bytes intact inside the string.
  obj("<< /Title <" + BytesToHex(encryptedTitle) + "> /Data 4 0 R >>");
  // /Length is the stored length; RC4 leaves it equal to the plain length.
  obj("<< /Length " + std::to_string(encryptedStream.size()) + " >>\nstream\n" + encryptedStream +
      "\nendstream");
  if (encrypted) obj(encryptDict);
  const size_t xref = f.size();
  // Entry 0 is the free head with generation 65535; each entry is 20 bytes, as the format
  // requires.
  f += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Ten-digit zero-padded offset, generation 0, in use, e.g. offset 15 gives 0000000015 00000 n.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    f += line;
  }
  // /Size counts entry 0 as well, so it is one more than the objects written.
  f += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
       " /Root 1 0 R /Info 3 0 R" + (encrypted ? " /Encrypt 5 0 R /ID " + idArray : "") +
       " >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  return f;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, before any tool reads
  // the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The parentheses appear escaped when qpdf prints the title, which the check in ExpectQpdfDecrypts
// expects.
const std::string kTitle = "Quarterly figures (draft)";
// A content stream without filters, so its decoded data equals the stored plain bytes.
const std::string kContent = "BT /F1 12 Tf 72 712 Td (Hello, reader) Tj ET";

// qpdf decrypts with the given password and shows the plain title and stream.
void ExpectQpdfDecrypts(const std::string& path, const std::string& password, bool isOwner) {
  // Object 3 is the information dictionary; a correct key shows the title as a literal string with
  // its parentheses escaped.
  const CommandRun title =
      RunCommand("qpdf --password=" + Quote(password) + " --show-object=3 " + Quote(path));
  ASSERT_EQ(title.status, 0) << title.out;
  EXPECT_NE(title.out.find("(Quarterly figures \\(draft\\))"), std::string::npos) << title.out;
  // --filtered-stream-data prints object 4's data after decryption; no filter is applied, so it
  // must equal kContent exactly.
  const CommandRun data = RunCommand("qpdf --password=" + Quote(password) +
                             " --show-object=4 --filtered-stream-data " + Quote(path));
  ASSERT_EQ(data.status, 0) << data.out;
  EXPECT_EQ(data.out, kContent);
  // Tells whether the password matched as owner or as user password, which isOwner selects.
  const CommandRun shown =
      RunCommand("qpdf --show-encryption --password=" + Quote(password) + " " + Quote(path));
  EXPECT_NE(shown.out.find(isOwner ? "Supplied password is owner password"
                                      : "Supplied password is user password"),
            std::string::npos)
      << shown.out;
}

TEST(QpdfInterop, QpdfDecryptsWhatTheWritingSideEncrypts) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  // qpdfP is the line qpdf prints for the /P it finds.
  const struct {
    EncryptionLevel level;
    std::string owner, user;
    PermissionSet permissions;
    const char* qpdfP;
  } cases[] = {
      {el40bit, "OWNER", "USER", PermissionSet::All() - AllowCopy, "P = -20"},
      {el128bit, "OWNER", "USER", PermissionSet::All() - AllowPrint, "P = -2056"},
      {el128bit, "", "only user", PermissionSet::All(), "P = -4"},
  };
  TempFolder dir("sarvane-crypt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qpdfP);
    const EncryptionSettings s = Settings(c.level, c.owner, c.user, c.permissions);
    // The fixed identifier goes into the file's /ID, and the per-object keys are made from it.
    Encryptor w(s, kFileIdentifier);
    TrailerInfo trailer;
    // Also fills trailer.Identifier with the /ID array to write.
    const auto dict = w.CreateEncryptionDictionary(trailer);
    const std::string path = dir.Dir() + "ours.pdf";
    // Object numbers 3 and 4 match where MinimalEncryptedFile puts the title and the stream;
    // Encrypt always uses generation 0.
    WriteFile(path, MinimalEncryptedFile(dict->ToText(), trailer.Identifier->ToText(),
                                         w.Encrypted(kTitle, 3), w.Encrypted(kContent, 4)));
    // --check opens the file with the user password and checks its structure.
    const CommandRun check = RunCommand("qpdf --check --password=" + Quote(c.user) + " " + Quote(path));
    ASSERT_EQ(check.status, 0) << check.out;
    // Without an owner password only the user password is tried, and qpdf must call it a user
    // password.
    ExpectQpdfDecrypts(path, c.owner.empty() ? c.user : c.owner, !c.owner.empty());
    if (!c.owner.empty()) ExpectQpdfDecrypts(path, c.user, false);
    // Any other password must fail to open the file.
    EXPECT_NE(RunCommand("qpdf --password=wrong --show-object=3 " + Quote(path)).status, 0);
    const CommandRun shown =
        RunCommand("qpdf --show-encryption --password=" + Quote(c.user) + " " + Quote(path));
    EXPECT_NE(shown.out.find(c.qpdfP), std::string::npos) << shown.out;
  }
}

// Revision 3 with a key shorter than 128 bits, as other writers produce:
// qpdf must read the values derived here, and so must the reading side.
TEST(QpdfInterop, Revision3WithShortKeysAgreesWithQpdf) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempFolder dir("sarvane-crypt");
  // Any 16 bytes serve as the identifier here.
  const std::string id = FromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  for (int bits : {40, 64, 96, 128}) {
    SCOPED_TRACE(bits);
    // The key length in bytes: 40 bits give 5, 64 give 8, 96 give 12, 128 give 16.
    const size_t n = size_t(bits / 8);
    // el128bit gives the revision 3 form of /P.
    const int32_t p = SecurityHandler::ComputeP(el128bit, PermissionSet::All() - AllowModify);
    const std::string pu = SecurityHandler::PadPassword("user pw");
    // O, the file key and U are all made for the same n, as a writer with a short revision 3 key
    // would make them.
    const std::string o =
        SecurityHandler::ComputeO(SecurityHandler::PadPassword("owner pw"), pu, 3, n);
    const std::string key = SecurityHandler::ComputeFileKey(pu, o, uint32_t(p), id, 3, n);
    const std::string u = SecurityHandler::ComputeU(key, id, 3);

    DictObject dict;
    dict.AddName("/Filter", "/Standard");
    dict.AddValue("/O", std::make_unique<StringObject>("<" + BytesToHex(o) + ">", true));
    dict.AddValue("/U", std::make_unique<StringObject>("<" + BytesToHex(u) + ">", true));
    // /P as the signed value ComputeP returns.
    dict.AddInteger("/P", p);
    dict.AddInteger("/V", 2);
    dict.AddInteger("/R", 3);
    // /Length is in bits; the reading side must turn it into the n bytes checked below.
    dict.AddInteger("/Length", bits);
    ArrayObject ids;
    ids.Add(std::make_unique<StringObject>("<" + BytesToHex(id) + ">", true));
    ids.Add(std::make_unique<StringObject>("<" + BytesToHex(id) + ">", true));

    // A fresh reader for the user check, and another one below for the owner check.
    Decryptor r;
    r.ReadEncryptionDictionary(dict, &ids);
    ASSERT_EQ(r.KeyLength(), n);
    ASSERT_TRUE(r.CheckUserPassword("user pw"));
    EXPECT_EQ(r.Key(), key);
    // RC4 is its own inverse: the reader's decryption encrypts the fixture.
    std::string title = kTitle, content = kContent;
    // Generation 0 matches the 0 written for every object in MinimalEncryptedFile.
    r.Decrypt(title, 3, 0);
    r.Decrypt(content, 4, 0);
    const std::string path = dir.Dir() + "short.pdf";
    WriteFile(path, MinimalEncryptedFile(dict.ToText(), ids.ToText(), title, content));
    ExpectQpdfDecrypts(path, "owner pw", true);
    ExpectQpdfDecrypts(path, "user pw", false);
    const CommandRun shown = RunCommand("qpdf --show-encryption-key --show-encryption --password='user pw' " + Quote(path));
    // The newline ends the match, so a key that only starts with ours would fail.
    EXPECT_NE(shown.out.find("Encryption key = " + ToLowerHex(key) + "\n"), std::string::npos)
        << shown.out;

    Decryptor owner;
    owner.ReadEncryptionDictionary(dict, &ids);
    std::string recovered;
    // The user password must come back from O at every key length.
    ASSERT_TRUE(owner.CheckOwnerPassword("owner pw", &recovered));
    EXPECT_EQ(recovered, "user pw");
  }
}

// Positions the reader on "n 0 obj" and reads the object.
std::unique_ptr<IndirectObject> ReadObjectNumber(Parser& reader, int32_t number) {
  // The leading newline keeps e.g. 1 0 obj from matching inside 11 0 obj; the first match in the
  // file is used.
  const std::string header = "\n" + std::to_string(number) + " 0 obj";
  const size_t at = reader.Data().find(header);
  if (at == std::string_view::npos) return nullptr;
  // Positions past the newline, at the object number.
  reader.Seek(int64_t(at + 1));
  ObjectPtr object = reader.ReadObject();
  // Only a parsed indirect object may be cast and taken over; anything else gives nullptr.
  if (!object || !object->IsIndirectObject()) return nullptr;
  return std::unique_ptr<IndirectObject>(static_cast<IndirectObject*>(object.release()));
}

// The whole reading path on a file qpdf encrypted: the parser reads the
// encryption dictionary (qpdf writes /O and /U as escaped literal strings),
// the reading side checks the password and, installed as the parser's hook,
// decrypts the strings and streams that follow.
TEST(QpdfInterop, ParserWithTheReadingSideDecryptsQpdfOutput) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempFolder dir("sarvane-crypt");
  const std::string plain = dir.Dir() + "plain.pdf", out = dir.Dir() + "enc.pdf";
  // Written without an encryption dictionary, so the file has no /Encrypt and no /ID until qpdf
  // encrypts it.
  WriteFile(plain, MinimalEncryptedFile("", "", kTitle, kContent));
  const struct {
    const char* bits;
    const char* password;
    bool owner;
  } cases[] = {{"40", "USER", false},
               {"40", "OWNER", true},
               {"128 --use-aes=n", "USER", false},
               {"128 --use-aes=n", "OWNER", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bits) + " " + c.password);
    // Without object streams each object stands as n 0 obj text for ReadObjectNumber to find, and
    // uncompressed streams decrypt straight to kContent.
    const CommandRun enc = RunCommand("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt USER OWNER " +
                                     std::string(c.bits) + " -- " + Quote(plain) + " " + Quote(out));
    ASSERT_EQ(enc.status, 0) << enc.out;

    Parser reader(1, ReadFile(out));
    // The last trailer keyword is the trailer of the only cross-reference section.
    reader.Seek(int64_t(reader.Data().rfind("trailer")));
    const auto trailer = reader.ReadTrailer();
    ASSERT_TRUE(trailer);
    const auto* encryptRef = trailer->LookupAs<Reference>("/Encrypt");
    const auto* infoRef = trailer->LookupAs<Reference>("/Info");
    const auto* id = trailer->LookupAs<ArrayObject>("/ID");
    ASSERT_TRUE(encryptRef && infoRef && id);
    // The encryption dictionary is read before the hook is installed, so its /O and /U are taken
    // as stored, not decrypted.
    const auto encrypt = ReadObjectNumber(reader, encryptRef->ObjectNumber());
    ASSERT_TRUE(encrypt && encrypt->Value()->IsDictionary());

    Decryptor decrypt;
    decrypt.ReadEncryptionDictionary(encrypt->Value()->Cast<DictObject>(), id);
    // The owner case also recovers the user password qpdf was given.
    if (c.owner) {
      std::string user;
      ASSERT_TRUE(decrypt.CheckOwnerPassword(c.password, &user));
      EXPECT_EQ(user, "USER");
    } else {
      // The user password must first fail as owner password, then pass as user password.
      ASSERT_FALSE(decrypt.CheckOwnerPassword(c.password));
      ASSERT_TRUE(decrypt.CheckUserPassword(c.password));
    }
    // From here on every string the parser reads is decrypted with the key of the object it is
    // read in.
    reader.SetDecryptHook([&decrypt](std::string& bytes, int32_t number, int32_t generation) {
      decrypt.Decrypt(bytes, number, generation);
    });

    const auto info = ReadObjectNumber(reader, infoRef->ObjectNumber());
    ASSERT_TRUE(info && info->Value()->IsDictionary());
    const auto& infoDict = info->Value()->Cast<DictObject>();
    const auto* title = infoDict.LookupAs<StringObject>("/Title");
    ASSERT_TRUE(title);
    // qpdf writes the title as a literal string, so the parser's literal form is decrypted too.
    EXPECT_FALSE(title->IsHex());
    EXPECT_EQ(title->Content(), kTitle);

    const auto* dataRef = infoDict.LookupAs<Reference>("/Data");
    ASSERT_TRUE(dataRef);
    const auto stream = ReadObjectNumber(reader, dataRef->ObjectNumber());
    ASSERT_TRUE(stream && stream->Value()->IsStream());
    const auto* length = stream->Value()->Cast<StreamObject>().Dict().LookupAs<IntegerObject>("/Length");
    ASSERT_TRUE(length);
    // The object number and generation select the RC4 key for the stream's data.
    const auto data = reader.ReadStreamData(length->Value(), stream->ObjectNumber(), stream->Generation());
    EXPECT_EQ(data->Bytes(), kContent);
  }
}

// Passwords beyond ASCII at the RC4 levels: revisions 2 and 3 take them in
// PDFDocEncoding, as qpdf and mutool write and read them. The passwords are
// typed in UTF-8 here, as on the command line of the tools.
TEST(NonAsciiRC4Passwords, AgreeWithQpdfAndMutoolBothWays) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  // mutool's version output is discarded; only its exit status tells whether the tool is present.
  if (RunCommand("mutool -v", CapturedStderr::Discard).status != 0) GTEST_SKIP() << "mutool is not installed";
  const std::string user = "p\xC3\xA4ssw\xC3\xB6rd";              // pässwörd
  const std::string owner = "\xC3\xB3wn\xC3\xA9r \xE2\x82\xAC";  // ównér €
  TempFolder dir("sarvane-crypt");
  const std::string plain = dir.Dir() + "plain.pdf", theirs = dir.Dir() + "theirs.pdf",
                    ours = dir.Dir() + "ours.pdf";
  // Without streams: qpdf's JSON has then only the encryption's /Length.
  ASSERT_EQ(RunCommand("qpdf --empty " + Quote(plain)).status, 0);
  const struct {
    const char* name;
    EncryptionLevel level;
    std::string encrypt;  // the tool's command, before the input and output
  } cases[] = {
      {"qpdf 40", el40bit,
       "qpdf --allow-weak-crypto --encrypt " + Quote(user) + " " + Quote(owner) + " 40 --"},
      {"qpdf 128", el128bit,
       "qpdf --allow-weak-crypto --encrypt " + Quote(user) + " " + Quote(owner) + " 128 --use-aes=n --"},
      {"mutool 40", el40bit, "mutool clean -E rc4-40 -U " + Quote(user) + " -O " + Quote(owner)},
      {"mutool 128", el128bit, "mutool clean -E rc4-128 -U " + Quote(user) + " -O " + Quote(owner)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Theirs opens here with both passwords, and the user password comes
    // back from /O as typed.
    const CommandRun enc = RunCommand(c.encrypt + " " + Quote(plain) + " " + Quote(theirs));
    ASSERT_EQ(enc.status, 0) << enc.out;
    const CommandRun json =
        RunCommand("qpdf --json=2 --json-key=qpdf --password=" + Quote(owner) + " " + Quote(theirs));
    ASSERT_EQ(json.status, 0) << json.out;
    // As in the first test, one fresh Decryptor per check, filled from qpdf's JSON.
    auto reader = [&] {
      Decryptor d;
      d.SetFileID(JsonFirstId(json.out));
      d.SetO(JsonBytes(json.out, "/O"));
      d.SetU(JsonBytes(json.out, "/U"));
      d.SetP(JsonInteger(json.out, "/P"));
      d.SetRevision(int(JsonInteger(json.out, "/R")), int(JsonInteger(json.out, "/Length")));
      return d;
    };
    Decryptor asOwner = reader(), asUser = reader();
    std::string recovered;
    EXPECT_TRUE(asOwner.CheckOwnerPassword(owner, &recovered));
    // The recovered user password must be UTF-8 again, equal byte for byte to what was typed.
    EXPECT_EQ(recovered, user);
    EXPECT_TRUE(asUser.CheckUserPassword(user));
    EXPECT_EQ(asUser.Key(), asOwner.Key());

    // Ours opens in both tools with both passwords.
    Encryptor w(Settings(c.level, owner, user, PermissionSet::All()), kFileIdentifier);
    TrailerInfo trailer;
    const auto dict = w.CreateEncryptionDictionary(trailer);
    WriteFile(ours, MinimalEncryptedFile(dict->ToText(), trailer.Identifier->ToText(), w.Encrypted(kTitle, 3),
                                         w.Encrypted(kContent, 4)));
    // Both tools must open our file with each of the two passwords.
    for (const std::string& password : {user, owner}) {
      // qpdf's unicode mode offers the PDFDocEncoding form only, not the raw
      // UTF-8 bytes it would also try by default.
      const CommandRun q = RunCommand("qpdf --password-mode=unicode --password=" + Quote(password) +
                                       " --show-object=4 --filtered-stream-data " + Quote(ours));
      EXPECT_EQ(q.status, 0) << q.out;
      EXPECT_EQ(q.out, kContent);
      // mutool shows object 4 with its data decrypted; a wrong key would make it report that it
      // cannot authenticate.
      const CommandRun mu = RunCommand("mutool show -p " + Quote(password) + " " + Quote(ours) + " 4");
      EXPECT_EQ(mu.status, 0) << mu.out;
      EXPECT_NE(mu.out.find(kContent), std::string::npos) << mu.out;
      EXPECT_EQ(mu.out.find("cannot authenticate"), std::string::npos) << mu.out;
    }
  }
}

// A password no PDFDocEncoding code can hold is refused at the RC4 levels
// rather than written as bytes no other reader would derive; AES-256 takes it.
TEST(NonAsciiRC4Passwords, JapaneseIsRefusedForRC4AndTakenForAES) {
  const std::string japanese = "\xE3\x83\x91\xE3\x82\xB9";  // パス
  // At both RC4 levels the constructor must throw, whether the password is the user or the owner
  // one.
  for (EncryptionLevel level : {el40bit, el128bit}) {
    EXPECT_THROW(Encryptor(Settings(level, "owner", japanese, PermissionSet::All()), kFileIdentifier),
                 Exception);
    EXPECT_THROW(Encryptor(Settings(level, japanese, "", PermissionSet::All()), kFileIdentifier),
                 Exception);
  }
  // The AES-256 level takes the same password as owner and user without throwing.
  EXPECT_NO_THROW(
      Encryptor(Settings(el256bitAES, japanese, japanese, PermissionSet::All()), kFileIdentifier));
}

}  // namespace
}  // namespace sarvane::pdf
