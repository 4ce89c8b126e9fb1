/*
 * Reads and writes the application settings in an INI file through one table of section, key and
 * member pointer. Reading and writing walk that table in the same order, and std::visit on the
 * member pointer's type chooses integer, 0/1 flag or string handling. Passwords are stored XORed
 * with kPasswordMask and are cut off at the first byte that could not come back intact. The output
 * folder is handled after the table, and an unwritable one is replaced by a created default. Lock
 * settings are also validated here, and the stored BT choice is mapped to an encryption level and
 * a radio index.
 */
#include "app/SettingsFile.h"

#include <variant>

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

// Every stored setting but the output folder, in the file's order: the
// keys are the file format and stay as they are; the fields say what they
// decide. The output folder is read apart, since an unusable one is
// replaced.
struct SettingKey {
  const char* Section;
  const char* Key;
  // The variant's alternative decides both the INI reader used and how the value is written.
  std::variant<int32_t AppSettings::*, bool AppSettings::*, std::string AppSettings::*> Field;
  // Only read for string fields.
  bool Scrambled = false;  // a password, stored scrambled
};

// Writing follows this order, so the file's key order is this table's order.
const SettingKey kSettingKeys[] = {
    {kPos, "Top", &AppSettings::Top},
    {kPos, "Left", &AppSettings::Left},
    {kSecu, "EN", &AppSettings::UseSecurity},
    {kSecu, "PW", &AppSettings::UseUserPassword},
    {kSecu, "PR", &AppSettings::DenyPrinting},
    {kSecu, "MD", &AppSettings::DenyChanging},
    {kSecu, "CP", &AppSettings::DenyCopying},
    {kSecu, "AN", &AppSettings::DenyAnnotating},
    {kSecu, "DA", &AppSettings::DenyAssembly},
    {kSecu, "FF", &AppSettings::DenyFormFilling},
    {kSecu, "AC", &AppSettings::DenyAccessibility},
    {kSecu, "BT", &AppSettings::EncryptionChoice},
    {kPass, "Open", &AppSettings::Open, true},
    {kPass, "Owner", &AppSettings::Owner, true},
    {kPass, "User", &AppSettings::User, true},
    {kPDF, "LockDateOn", &AppSettings::LockDateOn},
    {kPDF, "LockURLOn", &AppSettings::LockURLOn},
    {kPDF, "LockURL", &AppSettings::LockURL},
};

// Merges the lambdas given to std::visit into one visitor whose overloads are chosen by member
// pointer type.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// clang 14 (the fuzz builds' compiler) does not deduce an aggregate's
// arguments by itself.
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Any nonzero stored integer reads as true; the default is passed as 1 or 0.
bool ReadCheck(const IniFile& ini, const char* section, const char* key, bool def) {
  return ini.ReadInteger(section, key, def ? 1 : 0) != 0;
}


// Each write throws on failure, so WriteSettings stops at the first failing key and the keys after
// it are not written.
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

// The result is a prefix of the input: "ab", a NUL, then "cd" scrambles to two bytes. The output
// never holds a byte equal to kPasswordMask, since that would come from a zero byte.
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

// A stored byte equal to kPasswordMask decodes to zero and ends the text, which is what
// ScramblePassword's truncation makes consistent.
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
  // d supplies the fallback for every key missing from the file.
  const AppSettings d = DefaultSettings();
  AppSettings s;
  for (const SettingKey& entry : kSettingKeys) {
    std::visit(Overloaded{
                   [&](int32_t AppSettings::*field) { s.*field = ini.ReadInteger(entry.Section, entry.Key, d.*field); },
                   [&](bool AppSettings::*field) { s.*field = ReadCheck(ini, entry.Section, entry.Key, d.*field); },
                   [&](std::string AppSettings::*field) {
                     // Scrambled keys fall back to an empty string, not the default value, before
                     // unscrambling.
                     const std::string stored = ini.ReadString(entry.Section, entry.Key, entry.Scrambled ? "" : d.*field);
                     s.*field = entry.Scrambled ? UnscramblePassword(stored) : stored;
                   },
               },
               entry.Field);
  }
  const std::string outPath = ini.ReadString(kPDF, "OutPath", "");
  replacedOutPath.clear();
  if (IsWritableFolder(outPath)) {
    s.OutPath = WithTrailingSlash(outPath);
  } else {
    // Only a non-empty path that differs from the default is reported as replaced; a missing key
    // or an unwritable default reports nothing.
    if (!outPath.empty() && outPath != d.OutPath) replacedOutPath = outPath;
    s.OutPath = CreateOutputFolder(d.OutPath);
  }
  return s;
}

void WriteSettings(const AppSettings& settings) { WriteSettings(SettingsFileName(), settings); }

void WriteSettings(const std::string& fileName, const AppSettings& s) {
  SettingsWriter w(fileName);
  for (const SettingKey& entry : kSettingKeys) {
    std::visit(Overloaded{
                   [&](int32_t AppSettings::*field) { w.Integer(entry.Section, entry.Key, s.*field); },
                   [&](bool AppSettings::*field) { w.Check(entry.Section, entry.Key, s.*field); },
                   [&](std::string AppSettings::*field) {
                     w.Text(entry.Section, entry.Key, entry.Scrambled ? ScramblePassword(s.*field) : s.*field);
                   },
               },
               entry.Field);
  }
  // The output folder is written after every table key.
  w.Text(kPDF, "OutPath", s.OutPath);
}

// Empty means the settings can be used. The checks run in order: security off, no owner password,
// BT outside 0..2, then the RC4 password check for non-AES levels. For example, BT 2 selects
// AES-256 and skips the password checks, while BT 3 is refused as out of range.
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

// Only 0 and 2 are named. BT 1 and every other value, including negative ones, give 40-bit.
sarvane::pdf::EncryptionLevel EncryptionLevelOf(int32_t bt) {
  if (bt == 0) return sarvane::pdf::el128bit;
  if (bt == 2) return sarvane::pdf::el256bitAES;
  return sarvane::pdf::el40bit;
}

// Values above 2 select the same button as 1, which matches EncryptionLevelOf mapping them to
// 40-bit; a negative value selects no button.
int32_t RadioGroupIndexOf(int32_t bt) {
  if (bt < 0) return -1;
  return bt > 2 ? 1 : bt;
}

}  // namespace sarvane::app
