/*
 * Tests IniFile through real files. Each table case writes bytes under a temporary home, opens an
 * IniFile on them, and checks reads or writes both in memory through Text and on disk. Write cases
 * also reopen the file to show the value reads back unchanged. Failure cases show that neither the
 * file nor the object changed.
 */
#include "app/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/AppTestSupport.h"

namespace sarvane::app {
namespace {

using testing::FolderEntries;
using testing::ModeOf;
using testing::ReadFileBytes;
using testing::TempHome;
using testing::WriteFileBytes;

// No case stores this as a value, so getting it back means the lookup fell through to the default.
constexpr char kDef[] = "<default>";

struct LookupCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
};

TEST(IniFile, LooksUpValuesLikeThePrivateProfileFunctions) {
  const LookupCase cases[] = {
      {"plain", "[Pos]\nTop=12\n", "Pos", "Top", "12"},
      {"section and key ignore ASCII case", "[pOS]\ntOP=12\n", "Pos", "Top", "12"},
      {"blanks around names", "  [ Pos ]  \n  Top \t=12\n", "Pos", "Top", "12"},
      {"value kept byte-exactly", "[P]\nK= \"a b\" ;x \n", "P", "K", " \"a b\" ;x "},
      {"value holds equals signs", "[P]\nK=a=b==\n", "P", "K", "a=b=="},
      {"value bytes beyond ASCII", "[P]\nK=\xFF\x83\x70\xE3\x81\x82\x1F\n", "P", "K", "\xFF\x83\x70\xE3\x81\x82\x1F"},
      {"CR LF line ends", "[P]\r\nK=v\r\nL=w\r\n", "P", "L", "w"},
      {"last line without line end", "[P]\nK=v", "P", "K", "v"},
      {"empty value is not the default", "[P]\nK=\n", "P", "K", ""},
      {"missing key", "[P]\nK=v\n", "P", "X", kDef},
      {"missing section", "[P]\nK=v\n", "Q", "K", kDef},
      {"missing file content", "", "P", "K", kDef},
      {"key of another section", "[P]\n[Q]\nK=v\n", "P", "K", kDef},
      {"key before any section", "K=v\n[P]\n", "P", "K", kDef},
      {"first of two keys", "[P]\nK=1\nk=2\n", "P", "K", "1"},
      {"first of two sections", "[P]\nK=1\n[p]\nK=2\nL=3\n", "P", "L", kDef},
      {"comment line", "[P]\n;K=1\nK=2\n", "P", "K", "2"},
      {"line without equals sign", "[P]\nK\nK=2\n", "P", "K", "2"},
      {"byte order mark before the first section", "\xEF\xBB\xBF[P]\nK=v\n", "P", "K", "v"},
  };
  TempHome home;
  std::string name = home.Dir() + "t.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(name, c.file);
    IniFile ini(name);
    EXPECT_EQ(ini.ReadString(c.section, c.key, kDef), c.expected);
    // ValueExists must agree with whether the default came back.
    EXPECT_EQ(ini.ValueExists(c.section, c.key), c.expected != kDef);
    // Reading never alters content: Text gives the file back exactly, line ends and byte order
    // mark included.
    EXPECT_EQ(ini.Text(), c.file);
  }
}

TEST(IniFile, MissingOrUnreadableFileReadsAsEmpty) {
  TempHome home;
  // Three names that cannot be read as files: one that does not exist, the home folder itself, and
  // a path whose parent is a regular file.
  for (std::string name : {home.Dir() + "none.ini", home.Dir(), home.Dir() + "file/below.ini"}) {
    SCOPED_TRACE(name);
    // This regular file is what makes "file/below.ini" unreadable.
    WriteFileBytes(home.Dir() + "file", "[P]\nK=v\n");
    IniFile ini(name);
    EXPECT_FALSE(ini.SectionExists("P"));
    EXPECT_EQ(ini.ReadString("P", "K", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("P", "K", 7), 7);
    EXPECT_EQ(ini.Text(), "");
  }
}

struct IntegerCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(IniFile, ParsesDecimalAndHexadecimalIntegers) {
  const IntegerCase cases[] = {
      {"12", true, 12},          {" 12\t", true, 12},     {"-5", true, -5},
      {"+7", true, 7},           {"0", true, 0},          {"0x1F", true, 31},
      {"0XfF", true, 255},       {"0x7FFFFFFF", true, 2147483647},
      {"0xFFFFFFFF", true, -1},  {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"", false, 0},            {"  ", false, 0},        {"abc", false, 0},
      {"12abc", false, 0},       {"1 2", false, 0},       {"0x", false, 0},
      {"0xG", false, 0},         {"0x100000000", false, 0},
      {"2147483648", false, 0},  {"--1", false, 0},       {"+-1", false, 0},
      {"++1", false, 0},         {"-0x10", false, 0},     {"1.5", false, 0},
  };
  TempHome home;
  std::string name = home.Dir() + "t.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // v starts at 99 so a successful parse is seen to store its value; on failure v is not
    // checked.
    int32_t v = 99;
    EXPECT_EQ(IniFile::TryParseInteger(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
    // The text follows "=" directly, so its blanks become part of the value and TryParseInteger's
    // trimming is what accepts " 12\t".
    WriteFileBytes(name, std::string("[S]\nI=") + c.text + "\n");
    // Failing text must give the default -42, not 0.
    EXPECT_EQ(IniFile(name).ReadInteger("S", "I", -42), c.ok ? c.value : -42);
  }
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  std::string after;
};

// Each case starts from no file or from the before bytes. It must produce the after bytes on disk
// and in Text, and a value that a fresh IniFile reads back exactly.
TEST(IniFile, WritesKeysInPlaceOrAtTheEndOfTheirSection) {
  const WriteCase cases[] = {
      {"new file", "", "Pos", "Top", "5", "[Pos]\nTop=5\n"},
      {"replaced in place", "[P]\nA=1\nK=old\nB=2\n", "P", "K", "new", "[P]\nA=1\nK=new\nB=2\n"},
      {"replaced without regard to case", "[p]\nk=old\n", "P", "K", "new", "[p]\nK=new\n"},
      {"only the first of two keys", "[P]\nK=1\nK=2\n", "P", "K", "3", "[P]\nK=3\nK=2\n"},
      {"appended after the section's last key", "[P]\nA=1\n\n; note\n[Q]\nB=2\n", "P", "K", "v",
       "[P]\nA=1\nK=v\n\n; note\n[Q]\nB=2\n"},
      {"appended to an empty section", "[P]\n[Q]\n", "P", "K", "v", "[P]\nK=v\n[Q]\n"},
      {"appended to the last section", "[P]\nA=1\n", "P", "K", "v", "[P]\nA=1\nK=v\n"},
      {"new section at the end of the file", "[P]\nA=1\n", "Q", "K", "v", "[P]\nA=1\n[Q]\nK=v\n"},
      {"last line without line end", "[P]\nA=1", "P", "K", "v", "[P]\nA=1\nK=v\n"},
      {"new section after a last line without line end", "[P]\nA=1", "Q", "K", "v", "[P]\nA=1\n[Q]\nK=v\n"},
      {"CR LF kept", "[P]\r\nA=1\r\n", "P", "K", "v", "[P]\r\nA=1\r\nK=v\r\n"},
      {"CR LF kept for a new section", "[P]\r\nA=1\r\n", "Q", "K", "v", "[P]\r\nA=1\r\n[Q]\r\nK=v\r\n"},
      {"value written byte-exactly", "", "P", "K", " \"q\" =\xFF\x83\x70 ", "[P]\nK= \"q\" =\xFF\x83\x70 \n"},
      {"empty value", "[P]\nK=x\n", "P", "K", "", "[P]\nK=\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[P]\nK=1\n", "P", "K", "2", "\xEF\xBB\xBF[P]\nK=2\n"},
      {"keys before any section are no section", "K=1\n", "P", "K", "2", "K=1\n[P]\nK=2\n"},
  };
  TempHome home;
  std::string name = home.Dir() + "t.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing first lets the cases with empty before bytes start with no file at all.
    std::filesystem::remove(name);
    if (!c.before.empty()) WriteFileBytes(name, c.before);
    IniFile ini(name);
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ReadFileBytes(name), c.after);
    EXPECT_EQ(ini.Text(), c.after);
    EXPECT_EQ(IniFile(name).ReadString(c.section, c.key, kDef), c.value);
  }
}

TEST(IniFile, WrittenFileIsPrivateAndLeavesNoTemporaryFile) {
  TempHome home;
  std::string name = home.Dir() + "t.ini";
  WriteFileBytes(name, "[P]\nK=1\n");
  // Starting at 0644 means that 0600 afterwards shows the write set the mode itself.
  ASSERT_EQ(chmod(name.c_str(), 0644), 0);
  IniFile ini(name);
  ASSERT_TRUE(ini.WriteInteger("P", "K", -3));
  EXPECT_EQ(ReadFileBytes(name), "[P]\nK=-3\n");
  EXPECT_EQ(ModeOf(name), 0600u);
  // A listing with t.ini alone shows that no temporary file remains beside it.
  EXPECT_EQ(FolderEntries(home.Dir()), std::vector<std::string>{"t.ini"});
}

struct FailedWriteCase {
  const char* name;
  std::string fileName;  // relative to the home folder
  const char* section;
  const char* key;
  std::string value;
};

// Covers two kinds of failure: names or values an INI line cannot hold, and target paths that
// cannot be written.
TEST(IniFile, FailedWriteReportsFailureAndChangesNothing) {
  TempHome home;
  const std::string before = "[P]\nK=1\n";
  WriteFileBytes(home.Dir() + "plain", "not a folder");
  std::filesystem::create_directory(home.Dir() + "dir.ini");
  const FailedWriteCase cases[] = {
      {"value with LF", "t.ini", "P", "K", "a\nb"},
      {"value with CR", "t.ini", "P", "K", "a\rb"},
      {"value with NUL", "t.ini", "P", "K", std::string("a\0b", 3)},
      {"key with equals sign", "t.ini", "P", "K=", "v"},
      {"key with LF", "t.ini", "P", "K\n[X]", "v"},
      {"empty key", "t.ini", "P", "", "v"},
      {"section with bracket", "t.ini", "P]", "K", "v"},
      {"empty section", "t.ini", "", "K", "v"},
      {"parent is a regular file", "plain/t.ini", "P", "K", "2"},
      {"file is a folder", "dir.ini", "P", "K", "2"},
      {"missing folder", "nowhere/t.ini", "P", "K", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = home.Dir() + c.fileName;
    // Only the t.ini cases get content; the other paths hold nothing readable, so their Text
    // starts empty.
    if (c.fileName == "t.ini") WriteFileBytes(name, before);
    IniFile ini(name);
    std::string text = ini.Text();
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ini.Text(), text);
    if (c.fileName == "t.ini") {
      EXPECT_EQ(ReadFileBytes(name), before);
    }
  }
  // After all cases no temporary file is left beside the three entries, and the folder named like
  // a file is still empty.
  EXPECT_EQ(FolderEntries(home.Dir()), (std::vector<std::string>{"dir.ini", "plain", "t.ini"}));
  EXPECT_TRUE(std::filesystem::is_empty(home.Dir() + "dir.ini"));
}

}  // namespace
}  // namespace sarvane::app
