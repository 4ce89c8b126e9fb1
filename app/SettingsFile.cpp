#include "app/SettingsFile.h"

#include "app/AppFiles.h"
#include "app/AppResStrings.h"
#include "app/IniFile.h"
#include "pdf/crypt/Passwords.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

namespace sarvane::app {

namespace {

constexpr char kPos[] = "Pos";
constexpr char kSecu[] = "Secu";
constexpr char kPass[] = "Pass";
constexpr char kPDF[] = "PDF";

// A password byte that ends the text (NUL) or whose scrambled form cannot
// stand in an INI value.
bool Unstorable(unsigned char c) {
  unsigned char s = static_cast<unsigned char>(c ^ kPasswordMask);
  return c == 0 || s == 0 || s == '\r' || s == '\n';
}

bool ReadCheck(const IniFile& ini, const char* section, const char* key, bool def) {
  return ini.ReadInteger(section, key, def ? 1 : 0) != 0;
}


class SettingsWriter {
 public:
  explicit SettingsWriter(const std::string& fileName) : ini_(fileName) {}
  void Text(const char* section, const char* key, std::string_view value) {
    if (!ini_.WriteString(section, key, value)) throw Exception(Format(kSCannotWriteFile, ini_.FileName()));
  }
  void Integer(const char* section, const char* key, int32_t value) { Text(section, key, std::to_string(value)); }
  void Check(const char* section, const char* key, bool value) { Text(section, key, value ? "1" : "0"); }

 private:
  IniFile ini_;
};

}  // namespace

std::string ScramblePassword(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (Unstorable(b)) break;
    out += static_cast<char>(b ^ kPasswordMask);
  }
  return out;
}

std::string UnscramblePassword(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (char c : stored) {
    char p = static_cast<char>(static_cast<unsigned char>(c) ^ kPasswordMask);
    if (p == 0) break;  // the text ends at its first zero byte
    out += p;
  }
  return out;
}

AppSettings DefaultSettings() {
  AppSettings s;
  s.OutPath = DefaultOutputFolder();
  return s;
}

AppSettings ReadSettings() { return ReadSettings(SettingsFileName()); }

AppSettings ReadSettings(const std::string& fileName) {
  std::string replaced;
  return ReadSettings(fileName, replaced);
}

AppSettings ReadSettings(const std::string& fileName, std::string& replacedOutPath) {
  const IniFile ini(fileName);
  const AppSettings d = DefaultSettings();
  AppSettings s;
  s.Top = ini.ReadInteger(kPos, "Top", d.Top);
  s.Left = ini.ReadInteger(kPos, "Left", d.Left);
  s.UseSecurity = ReadCheck(ini, kSecu, "EN", d.UseSecurity);
  s.UseUserPassword = ReadCheck(ini, kSecu, "PW", d.UseUserPassword);
  s.DenyPrinting = ReadCheck(ini, kSecu, "PR", d.DenyPrinting);
  s.DenyChanging = ReadCheck(ini, kSecu, "MD", d.DenyChanging);
  s.DenyCopying = ReadCheck(ini, kSecu, "CP", d.DenyCopying);
  s.DenyAnnotating = ReadCheck(ini, kSecu, "AN", d.DenyAnnotating);
  s.DenyAssembly = ReadCheck(ini, kSecu, "DA", d.DenyAssembly);
  s.DenyFormFilling = ReadCheck(ini, kSecu, "FF", d.DenyFormFilling);
  s.DenyAccessibility = ReadCheck(ini, kSecu, "AC", d.DenyAccessibility);
  s.EncryptionChoice = ini.ReadInteger(kSecu, "BT", d.EncryptionChoice);
  s.Open = UnscramblePassword(ini.ReadString(kPass, "Open", ""));
  s.Owner = UnscramblePassword(ini.ReadString(kPass, "Owner", ""));
  s.User = UnscramblePassword(ini.ReadString(kPass, "User", ""));
  s.LockDateOn = ReadCheck(ini, kPDF, "LockDateOn", d.LockDateOn);
  s.LockURLOn = ReadCheck(ini, kPDF, "LockURLOn", d.LockURLOn);
  s.LockURL = ini.ReadString(kPDF, "LockURL", d.LockURL);
  const std::string outPath = ini.ReadString(kPDF, "OutPath", "");
  replacedOutPath.clear();
  if (IsWritableFolder(outPath)) {
    s.OutPath = IncludeTrailingPathDelimiter(outPath);
  } else {
    if (!outPath.empty() && outPath != d.OutPath) replacedOutPath = outPath;
    s.OutPath = CreateOutputFolder(d.OutPath);
  }
  return s;
}

void WriteSettings(const AppSettings& settings) { WriteSettings(SettingsFileName(), settings); }

void WriteSettings(const std::string& fileName, const AppSettings& s) {
  SettingsWriter w(fileName);
  w.Integer(kPos, "Top", s.Top);
  w.Integer(kPos, "Left", s.Left);
  w.Check(kSecu, "EN", s.UseSecurity);
  w.Check(kSecu, "PW", s.UseUserPassword);
  w.Check(kSecu, "PR", s.DenyPrinting);
  w.Check(kSecu, "MD", s.DenyChanging);
  w.Check(kSecu, "CP", s.DenyCopying);
  w.Check(kSecu, "AN", s.DenyAnnotating);
  w.Check(kSecu, "DA", s.DenyAssembly);
  w.Check(kSecu, "FF", s.DenyFormFilling);
  w.Check(kSecu, "AC", s.DenyAccessibility);
  w.Integer(kSecu, "BT", s.EncryptionChoice);
  w.Text(kPass, "Open", ScramblePassword(s.Open));
  w.Text(kPass, "Owner", ScramblePassword(s.Owner));
  w.Text(kPass, "User", ScramblePassword(s.User));
  w.Check(kPDF, "LockDateOn", s.LockDateOn);
  w.Check(kPDF, "LockURLOn", s.LockURLOn);
  w.Text(kPDF, "LockURL", s.LockURL);
  w.Text(kPDF, "OutPath", s.OutPath);
}

std::string LockSettingsRefusal(const AppSettings& s) {
  if (!s.UseSecurity) return {};
  if (s.Owner.empty()) return kSNoOwnerPassword;
  if (s.EncryptionChoice < 0 || s.EncryptionChoice > 2) return Format(kSSettingOutOfRange, "BT", s.EncryptionChoice, kSLevelRange);
  if (EncryptionLevelOf(s.EncryptionChoice) != sarvane::pdf::el256bitAES) {
    if (!sarvane::pdf::RC4PasswordForWriting(s.Owner)) return Format(kSPasswordNotLatin, kSOwnerPasswordName);
    if (s.UseUserPassword && !sarvane::pdf::RC4PasswordForWriting(s.User)) return Format(kSPasswordNotLatin, kSUserPasswordName);
  }
  return {};
}

sarvane::pdf::EncryptionLevel EncryptionLevelOf(int32_t bt) {
  if (bt == 0) return sarvane::pdf::el128bit;
  if (bt == 2) return sarvane::pdf::el256bitAES;
  return sarvane::pdf::el40bit;
}

int32_t RadioGroupIndexOf(int32_t bt) {
  if (bt < 0) return -1;
  return bt > 2 ? 1 : bt;
}

}  // namespace sarvane::app
