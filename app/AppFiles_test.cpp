/*
 * Checks where the tool's files live: names built from the temporary application home, the choice
 * between an installed and a portable templates folder, the default output folder, and the
 * owner-only modes of the work folder and work files. Each test opens a TempHome, which points
 * SARVANE_HOME at a fresh folder, so the names under test follow it. Environment changes made by a
 * test are put back before it ends.
 */
#include "app/AppFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/AppTestSupport.h"
#include "platform/Paths.h"

namespace sarvane::app {
namespace {

using testing::ModeOf;
using testing::TempHome;
using testing::WriteFileBytes;

TEST(AppFiles, NamesFollowTheApplicationHome) {
  TempHome home;
  EXPECT_EQ(SettingsFileName(), home.Dir() + "sarvane.ini");
  EXPECT_EQ(WorkFolder(), home.Dir() + "temp/");
  // This holds while the test binary's folder has no ../share/sarvane/templates/ beside it, so
  // TemplatesFolderFor falls back to the executable's own folder.
  EXPECT_EQ(TemplatesFolder(), ExecutableDir());
}

// An installed copy reads its templates from share/ beside its bin/ folder;
// a build tree or a portable copy from its own folder.
TEST(AppFiles, TemplatesFolderFollowsTheInstalledLayout) {
  TempHome home;
  const std::string installed = home.Dir() + "installed/";
  std::filesystem::create_directories(installed + "bin");
  std::filesystem::create_directories(installed + "share/sarvane/templates/date");
  const std::string blocked = home.Dir() + "blocked/";
  std::filesystem::create_directories(blocked + "bin");
  std::filesystem::create_directories(blocked + "share/sarvane");
  // A plain file named templates fails IsFolder, so this layout falls back to bin/ just as a
  // portable copy does.
  WriteFileBytes(blocked + "share/sarvane/templates", "x");
  std::filesystem::create_directories(home.Dir() + "portable");
  struct Case {
    const char* name;
    std::string executableDir;
    std::string expected;
  } const cases[] = {
      {"installed", installed + "bin/", installed + "share/sarvane/templates/"},
      {"portable copy", home.Dir() + "portable/", home.Dir() + "portable/"},
      {"a file where the templates folder would be", blocked + "bin/", blocked + "bin/"},
  };
  for (const Case& c : cases) EXPECT_EQ(TemplatesFolderFor(c.executableDir), c.expected) << c.name;
}

// Copies go where the settings live in a portable copy (SARVANE_HOME stands
// for one here), else to ~/Sarvane/ - root's too. The folder is only named:
// a run that writes elsewhere must not leave an empty one behind.
TEST(AppFiles, DefaultOutputFolderIsThePortableFolderElseOneInTheHome) {
  const char* savedHome = getenv("HOME");
  const std::string saved = savedHome ? savedHome : "";
  {
    TempHome home;
    EXPECT_EQ(DefaultOutputFolder(), home.Dir());
  }
  TempHome user;
  // With SARVANE_HOME gone the portable branch yields nothing, so the HOME branch is what gets
  // checked.
  unsetenv("SARVANE_HOME");
  setenv("HOME", (user.Dir() + "user").c_str(), 1);
  EXPECT_EQ(DefaultOutputFolder(), user.Dir() + "user/Sarvane/");
  // DefaultOutputFolder only builds the name; the folder appears only after CreateOutputFolder.
  EXPECT_FALSE(IsFolder(user.Dir() + "user/Sarvane"));
  EXPECT_EQ(CreateOutputFolder(user.Dir() + "user/Sarvane"), user.Dir() + "user/Sarvane/");
  EXPECT_TRUE(IsFolder(user.Dir() + "user/Sarvane"));
  setenv("HOME", saved.c_str(), 1);
}

TEST(AppFiles, WorkFolderIsCreatedPrivate) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> before;  // dir without trailing "/"
    bool ok;
  } cases[] = {
      {"missing", [](const std::string&) {}, true},
      {"missing with its parents",
       [](const std::string&) { setenv("SARVANE_HOME", (std::string(getenv("SARVANE_HOME")) + "/a/b").c_str(), 1); },
       true},
      {"existing and open to all",
       [](const std::string& dir) {
         std::filesystem::create_directory(dir);
         // A folder open to all must come out as exactly 0700, since CreateWorkFolder compares all
         // twelve mode bits with S_IRWXU.
         chmod(dir.c_str(), 0777);
       },
       true},
      {"a regular file in its place", [](const std::string& dir) { WriteFileBytes(dir, "x"); }, false},
      {"a symbolic link in its place",
       [](const std::string& dir) {
         std::filesystem::create_directory(dir + ".elsewhere");
         // create_directories succeeds through this link, so only the lstat check in
         // CreateWorkFolder makes this case fail.
         std::filesystem::create_directory_symlink(dir + ".elsewhere", dir);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string dir = home.Dir() + "temp";
    c.before(dir);
    dir = WorkFolder();
    // Dropping the trailing "/" makes IsFolder and ModeOf look at the folder itself.
    dir.pop_back();
    EXPECT_EQ(CreateWorkFolder(), c.ok);
    if (c.ok) {
      EXPECT_TRUE(IsFolder(dir));
      EXPECT_EQ(ModeOf(dir), 0700u);
    }
  }
}

TEST(AppFiles, RestrictToOwnerNarrowsAFile) {
  TempHome home;
  ASSERT_TRUE(CreateWorkFolder());
  const std::string file = WorkFolder() + "input.pdf";
  WriteFileBytes(file, "%PDF-1.4\n");
  // Starting from 0644 shows that the group and other read bits are taken away, not merely left
  // unset.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  EXPECT_TRUE(RestrictToOwner(file));
  EXPECT_EQ(ModeOf(file), 0600u);
  // A missing file fails IsRegularFile before chmod is tried.
  EXPECT_FALSE(RestrictToOwner(WorkFolder() + "missing.pdf"));
}

}  // namespace
}  // namespace sarvane::app
