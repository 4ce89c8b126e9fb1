/*
 * Tests for reading and writing the settings file and for the password scrambling and BT mapping
 * it uses. Each test runs inside a TempHome, whose Dir() stands for the application home, so
 * SettingsFileName() and DefaultOutputFolder() point into a temporary folder. Settings go in
 * through WriteSettings or as raw bytes through WriteFileBytes, and come back through
 * ReadSettings. They are judged with operator== on AppSettings, or on the file's bytes against
 * ExpectedFile. Write failures are caused by unwritable names, a line break in OutPath, and a
 * FileSizeLimit that acts like a full disk.
 */
#include "app/SettingsFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "app/AppFiles.h"
#include "testing/AppTestSupport.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

namespace sarvane::app {
namespace {

using testing::FolderEntries;
using testing::ModeOf;
using testing::ReadFileBytes;
using testing::TempHome;
using testing::WriteFileBytes;

// Compares every field except LimitDate, which the file does not keep, so a write and read round
// trip can be judged field by field.
bool operator==(const AppSettings& a, const AppSettings& b) {
  return a.Top == b.Top && a.Left == b.Left && a.UseSecurity == b.UseSecurity && a.UseUserPassword == b.UseUserPassword && a.DenyPrinting == b.DenyPrinting && a.DenyChanging == b.DenyChanging &&
         a.DenyCopying == b.DenyCopying && a.DenyAnnotating == b.DenyAnnotating && a.DenyAssembly == b.DenyAssembly && a.DenyFormFilling == b.DenyFormFilling && a.DenyAccessibility == b.DenyAccessibility && a.EncryptionChoice == b.EncryptionChoice &&
         a.Open == b.Open && a.Owner == b.Owner && a.User == b.User && a.LockDateOn == b.LockDateOn &&
         a.LockURLOn == b.LockURLOn && a.LockURL == b.LockURL && a.OutPath == b.OutPath;
}

// The exact message WriteSettings raises; tests compare the whole text, so a change to the wording
// must be made in both places.
std::string WriteError(const std::string& fileName) { return fileName + " に書き込めません"; }

// The file that WriteSettings makes from nothing: every key, in table order.
std::string ExpectedFile(const AppSettings& s, const std::string& open, const std::string& owner,
                         const std::string& user) {
  // Check boxes are expected as "1" or "0" only, the normalized form that WriteSettings writes
  // back whatever the file held before.
  auto b = [](bool v) { return v ? "1" : "0"; };
  // Passwords come in already in their file form, so each caller decides what the file should
  // hold. The sections and keys follow the header's table, one key per line, and the text ends
  // with a newline.
  return "[Pos]\nTop=" + std::to_string(s.Top) + "\nLeft=" + std::to_string(s.Left) +
         "\n[Secu]\nEN=" + b(s.UseSecurity) + "\nPW=" + b(s.UseUserPassword) + "\nPR=" + b(s.DenyPrinting) + "\nMD=" + b(s.DenyChanging) +
         "\nCP=" + b(s.DenyCopying) + "\nAN=" + b(s.DenyAnnotating) + "\nDA=" + b(s.DenyAssembly) + "\nFF=" + b(s.DenyFormFilling) + "\nAC=" + b(s.DenyAccessibility) +
         "\nBT=" + std::to_string(s.EncryptionChoice) + "\n[Pass]\nOpen=" + open + "\nOwner=" + owner + "\nUser=" + user +
         "\n[PDF]\nLockDateOn=" + b(s.LockDateOn) + "\nLockURLOn=" + b(s.LockURLOn) + "\nLockURL=" + s.LockURL +
         "\nOutPath=" + s.OutPath + "\n";
}

TEST(SettingsFile, FirstRunGivesTheDefaults) {
  TempHome home;
  ASSERT_FALSE(IsRegularFile(SettingsFileName()));
  AppSettings s = ReadSettings();
  AppSettings expected;
  // SARVANE_HOME stands for a portable copy here: its copies go beside it.
  expected.OutPath = home.Dir();
  // A default-constructed AppSettings differs from the first-run values only in OutPath, which
  // here is the temporary home itself.
  EXPECT_TRUE(s == expected);
  EXPECT_TRUE(DefaultSettings() == expected);
  // No address of anyone's: the user types the one the copies live at.
  EXPECT_EQ(s.LockURL, "");
  EXPECT_EQ(s.OutPath.back(), '/');
  EXPECT_FALSE(IsRegularFile(SettingsFileName())) << "reading must not create the file";
}

TEST(SettingsFile, EveryKeyRoundTrips) {
  TempHome home;
  std::string out = home.Dir() + "out folder/";
  std::filesystem::create_directory(out);

  AppSettings allOn;
  allOn.Top = -120;
  allOn.Left = 2560;
  // Every check box is on so that each key's "1" path is written and read back at least once.
  allOn.UseSecurity = allOn.UseUserPassword = allOn.DenyPrinting = allOn.DenyChanging = allOn.DenyCopying = allOn.DenyAnnotating = allOn.DenyAssembly = allOn.DenyFormFilling = allOn.DenyAccessibility = true;
  allOn.EncryptionChoice = 1;
  allOn.Open = " lead and trail ";
  allOn.Owner = "=\"quoted\";[Pass]";
  // Scrambled, this is " \x7Fa", a value that starts with a blank, so the reader must keep leading
  // blanks rather than trim them.
  allOn.User = "?`~";  // bytes that scramble to space, DEL and a
  allOn.LockDateOn = allOn.LockURLOn = true;
  allOn.LockURL = "https://example.com/a b?q=1";
  allOn.OutPath = out;

  AppSettings nonAscii = DefaultSettings();
  nonAscii.Open = "\xE3\x83\x91\xE3\x82\xB9";  // UTF-8
  // The 0x5C trail byte is a backslash, but it scrambles to 0x43 'C', so no backslash reaches the
  // file.
  nonAscii.Owner = "\x83\x70\x83\x58\x5C";       // Shift-JIS with a 0x5C trail byte
  nonAscii.User = "\xFF\xE9\xA0\x80";            // Windows-1252
  nonAscii.LockURL = "";

  AppSettings controls = DefaultSettings();
  controls.Open = "tab\there";
  // CR 0x0D becomes 0x12 and LF 0x0A becomes 0x15, neither of which breaks a line.
  controls.Owner = "cr\rlf\n";  // scramble to storable bytes
  controls.User = std::string(200, 'x');
  // The extreme int32 values check that integers keep their full range. BT is stored as is even
  // outside its three items; only LockSettingsRefusal judges its range.
  controls.EncryptionChoice = 0x7FFFFFFF;
  controls.Top = INT32_MIN;

  const std::pair<const char*, AppSettings> cases[] = {
      {"defaults", DefaultSettings()}, {"all on", allOn}, {"non-ASCII passwords", nonAscii}, {"controls", controls}};
  for (const auto& [name, s] : cases) {
    SCOPED_TRACE(name);
    // Each case starts from no file, the situation ExpectedFile describes.
    std::filesystem::remove(SettingsFileName());
    WriteSettings(s);
    AppSettings back = ReadSettings();
    EXPECT_TRUE(back == s);
    std::string file = ReadFileBytes(SettingsFileName());
    EXPECT_EQ(file, ExpectedFile(s, ScramblePassword(s.Open), ScramblePassword(s.Owner), ScramblePassword(s.User)));
    // An empty password is found at offset 0 of any text and a single byte could match unrelated
    // text, so only longer passwords are searched for.
    for (const std::string* pw : {&s.Open, &s.Owner, &s.User})
      if (pw->size() > 1) {
        EXPECT_EQ(file.find(*pw), std::string::npos) << "password readable in the file";
      }
    EXPECT_EQ(ModeOf(SettingsFileName()), 0600u);
    // Writing over an existing file keeps it as it would be written anew.
    WriteSettings(s);
    // Identical bytes show that rewriting replaces each key in place, with no duplicates and
    // nothing left over.
    EXPECT_EQ(ReadFileBytes(SettingsFileName()), file);
  }
}

TEST(SettingsFile, ScramblingIsAByteWiseMaskOfTheSameLength) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"A", "^"},
      {"?", " "},
      {"`", "\x7F"},
      {"\xE3\x81\x82", "\xFC\x9E\x9D"},
      {"\x0D\x0A\x09", "\x12\x15\x16"},
      // A password ends at its first zero byte, as typed text does.
      {std::string("ab\0cd", 5), "~}"},
      // Bytes that would be stored as NUL, LF or CR end what can be kept.
      {"ab\x1F" "cd", "~}"},
      {"ab\x15" "cd", "~}"},
      {"ab\x12" "cd", "~}"},
  };
  // Worked case: 'a' 0x61 ^ 0x1F = 0x7E '~' and 'b' 0x62 ^ 0x1F = 0x7D '}'. Scrambling stops at
  // the third byte, so both functions keep only "ab".
  for (const auto& [plain, stored] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(ScramblePassword(plain), stored);
    // Unscrambling gives back only the prefix that scrambling kept, which has the same length as
    // the stored text.
    std::string kept = plain.substr(0, stored.size());
    EXPECT_EQ(UnscramblePassword(stored), kept);
  }
  // Every byte that can be kept comes back.
  for (int c = 1; c < 256; ++c) {
    // These three scramble to NUL (0x1F), LF (0x15) and CR (0x12), so they are the only bytes that
    // cannot be kept.
    if (c == 0x1F || c == 0x15 || c == 0x12) continue;
    std::string p(1, static_cast<char>(c));
    // ASSERT stops at the first dropped byte, before a misleading round-trip comparison.
    ASSERT_EQ(ScramblePassword(p).size(), 1u) << c;
    EXPECT_EQ(UnscramblePassword(ScramblePassword(p)), p) << c;
  }
}

// One hand-edited file: raw text for the whole file, and a predicate on what ReadSettings makes of
// it.
struct RawValueCase {
  const char* name;
  std::string lines;  // inserted into a file after the section header
  std::function<bool(const AppSettings&)> check;
};

TEST(SettingsFile, ReadsHandEditedValues) {
  TempHome home;
  std::string defaultFolder = DefaultOutputFolder();
  std::string existing = home.Dir() + "existing";
  std::filesystem::create_directory(existing);
  // Worked values: 0x1F4 is 500, and "-0" is 0. "12px" and an empty value are non-numeric and fall
  // back to 0. "o}xz" unscrambles to 'p' (0x6F ^ 0x1F), 'b', 'g' (0x78 ^ 0x1F), 'e'.
  // ExecutablePath() names a regular file, so it is no folder.
  const RawValueCase cases[] = {
      {"2 in EN is checked", "[Secu]\nEN=2\n", [](const AppSettings& s) { return s.UseSecurity; }},
      {"-1 is checked", "[Secu]\nPR=-1\n", [](const AppSettings& s) { return s.DenyPrinting; }},
      {"0x10 is checked", "[Secu]\nAC=0x10\n", [](const AppSettings& s) { return s.DenyAccessibility; }},
      {"0x0 is clear", "[Secu]\nAC=0x0\n", [](const AppSettings& s) { return !s.DenyAccessibility; }},
      {"non-numeric check is its default", "[Secu]\nMD=yes\n", [](const AppSettings& s) { return !s.DenyChanging; }},
      {"hexadecimal position", "[Pos]\nTop=0x1F4\nLeft=-0\n",
       [](const AppSettings& s) { return s.Top == 500 && s.Left == 0; }},
      {"non-numeric position is its default", "[Pos]\nTop=12px\nLeft=\n",
       [](const AppSettings& s) { return s.Top == 0 && s.Left == 0; }},
      {"blanks around an integer", "[Secu]\nBT= 1 \n", [](const AppSettings& s) { return s.EncryptionChoice == 1; }},
      {"any case of names", "[secu]\nbt=1\n[PDF]\nlockurl=x\n",
       [](const AppSettings& s) { return s.EncryptionChoice == 1 && s.LockURL == "x"; }},
      {"deleted output folder", "[PDF]\nOutPath=" + home.Dir() + "gone/\n",
       [defaultFolder](const AppSettings& s) { return s.OutPath == defaultFolder; }},
      {"empty output folder", "[PDF]\nOutPath=\n", [defaultFolder](const AppSettings& s) { return s.OutPath == defaultFolder; }},
      {"output folder that is a file", "[PDF]\nOutPath=" + ExecutablePath() + "\n",
       [defaultFolder](const AppSettings& s) { return s.OutPath == defaultFolder; }},
      {"output folder without trailing delimiter", "[PDF]\nOutPath=" + existing + "\n",
       [existing](const AppSettings& s) { return s.OutPath == existing + "/"; }},
      {"stored password", "[Pass]\nOwner=o}xz\n", [](const AppSettings& s) { return s.Owner == "pbge"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the whole file, so keys not in its lines read as defaults.
    WriteFileBytes(SettingsFileName(), c.lines);
    EXPECT_TRUE(c.check(ReadSettings()));
  }
}

// Reading normalizes what it takes in: EN=2 and LockDateOn=0x10 become 1, BT=0x1 becomes decimal
// 1, and a missing folder becomes the default, which is then what gets written.
TEST(SettingsFile, CheckedValuesAndRecoveredFolderAreWrittenBackNormalized) {
  TempHome home;
  WriteFileBytes(SettingsFileName(),
                 "[Secu]\nEN=2\nBT=0x1\n[PDF]\nOutPath=" + home.Dir() + "gone/\nLockDateOn=0x10\n");
  AppSettings s = ReadSettings();
  WriteSettings(s);
  std::string file = ReadFileBytes(SettingsFileName());
  EXPECT_NE(file.find("\nEN=1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nBT=1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nLockDateOn=1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nOutPath=" + DefaultOutputFolder() + "\n"), std::string::npos) << file;
}

TEST(SettingsFile, UnwritableFileRaisesTheWriteError) {
  TempHome home;
  WriteFileBytes(home.Dir() + "plain", "a regular file");
  std::filesystem::create_directory(home.Dir() + "folder.ini");
  // Three ways to fail: a path through a regular file, a name that is itself a folder, and a
  // folder that does not exist.
  for (std::string name : {home.Dir() + "plain/sarvane.ini", home.Dir() + "folder.ini",
                           home.Dir() + "missing/sarvane.ini"}) {
    SCOPED_TRACE(name);
    try {
      WriteSettings(name, DefaultSettings());
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), WriteError(name).c_str());
    }
  }
  // Only the two entries the test made remain, so a failed write leaves no stray or temporary file
  // behind.
  EXPECT_EQ(FolderEntries(home.Dir()), (std::vector<std::string>{"folder.ini", "plain"}));
}

// A value that cannot stand on an INI line stops the write at its key.
TEST(SettingsFile, OutputFolderWithLineBreakIsAWriteErrorNotAnInjectedKey) {
  TempHome home;
  AppSettings s = DefaultSettings();
  // Written as is, this value would start a [Pass] section and set Owner.
  s.OutPath = home.Dir() + "x\n[Pass]\nOwner=/";
  try {
    WriteSettings(s);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), WriteError(SettingsFileName()).c_str());
  }
  std::string file = ReadFileBytes(SettingsFileName());
  EXPECT_EQ(file.find("OutPath"), std::string::npos);
  // LockURL, the key just before OutPath, is in the file, so the keys before the failing one stay
  // written.
  EXPECT_NE(file.find("LockURL=\n"), std::string::npos) << file;
}

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. With SIGXFSZ ignored, a write past the limit fails with an
  // error instead of ending the test process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lim = saved_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  // Restores the limit first and the signal disposition second, the reverse of how they were set.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_{};
};

// BT=2 is AES-256; every other value keeps the meaning it had before.
TEST(SettingsFile, StrengthIndexGivesTheEncryptionLevelAndItem) {
  const struct {
    int32_t bt;
    sarvane::pdf::EncryptionLevel level;
    int32_t item;
  } cases[] = {
      {0, sarvane::pdf::el128bit, 0},   {1, sarvane::pdf::el40bit, 1}, {2, sarvane::pdf::el256bitAES, 2},
      {3, sarvane::pdf::el40bit, 1},    {-1, sarvane::pdf::el40bit, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bt);
    EXPECT_EQ(EncryptionLevelOf(c.bt), c.level);
    EXPECT_EQ(RadioGroupIndexOf(c.bt), c.item);
  }
}

// An OutPath that names no writable folder is replaced, and the caller
// learns which text was replaced, to say so or to refuse.
TEST(SettingsFile, ReplacedOutputFolderIsReported) {
  TempHome home;
  const std::string ini = home.Dir() + "s.ini";
  const struct {
    std::string outPath;
    bool replaced;
  } cases[] = {{home.Dir(), false}, {home.Dir() + "gone/", true}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outPath);
    WriteFileBytes(ini, "[PDF]\nOutPath=" + c.outPath + "\n");
    // Seeded with "stale" so that the not-replaced case proves the output is cleared, not just
    // left alone.
    std::string replaced = "stale";
    const AppSettings s = ReadSettings(ini, replaced);
    EXPECT_EQ(replaced, c.replaced ? c.outPath : std::string());
    EXPECT_EQ(s.OutPath, c.replaced ? DefaultOutputFolder() : c.outPath);
  }
}

TEST(SettingsFile, FailingKeyStopsTheWriteAndLeavesTheFileWhole) {
  TempHome home;
  const std::string name = SettingsFileName();

  // From no file: keys up to MD fit, CP does not.
  AppSettings s = DefaultSettings();
  s.UseSecurity = s.DenyChanging = s.DenyCopying = true;
  const std::string full = ExpectedFile(s, "", "", "");
  // The limit is the offset of the CP line: the file can hold every key through MD, so writing CP
  // fails.
  const size_t throughMD = full.find("CP=");
  ASSERT_NE(throughMD, std::string::npos);

  // Over an older file: the Owner line grows past the limit.
  AppSettings old = DefaultSettings();
  AppSettings changed = old;
  changed.Top = 7;
  changed.UseSecurity = true;
  changed.Open = "o";
  // Worked growth: Top 0 to 7 and EN 0 to 1 keep their lengths, and Open gains one byte ('o'
  // becomes 'p'). That fits in the 8 spare bytes, but the 300-byte Owner does not, so Owner and
  // User keep their old empty values.
  changed.Owner = std::string(300, 'p');
  changed.User = "u";
  const std::string oldFile = ExpectedFile(old, "", "", "");
  const std::string partlyChanged = ExpectedFile(changed, ScramblePassword("o"), "", "");

  struct Case {
    const char* name;
    const std::string* before;  // null: no file
    const AppSettings* write;
    size_t limit;
    std::string after;
  } cases[] = {
      {"new file", nullptr, &s, throughMD, full.substr(0, throughMD)},
      {"existing file", &oldFile, &changed, oldFile.size() + 8, partlyChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(name);
    // The existing-file case starts from the old file, so the expected result is that file with
    // the keys before Owner updated.
    if (c.before) WriteFileBytes(name, *c.before);
    std::string message;
    {
      // The limit ends with this scope, before the checks, so reading back and later tests are not
      // limited.
      FileSizeLimit limit(c.limit);
      try {
        WriteSettings(*c.write);
      } catch (const Exception& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(message, WriteError(name));
    EXPECT_EQ(ReadFileBytes(name), c.after);
    // Only the settings file remains in the folder, so no temporary file is left behind by the
    // failed write.
    EXPECT_EQ(FolderEntries(home.Dir()), std::vector<std::string>{FileNameOf(name)});
  }
}

}  // namespace
}  // namespace sarvane::app
