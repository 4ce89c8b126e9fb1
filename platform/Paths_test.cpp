/*
 * Tests name splitting, the location of the test binary, and how the home folders choose between
 * the environment, a settings file beside the binary and the per-user config folder. The
 * portability test saves HOME and XDG_CONFIG_HOME, points HOME at a temporary folder and restores
 * both at the end.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sarvane {
namespace {

TEST(Paths, SplitsNames) {
  EXPECT_EQ(FileNameOf("/a/b/x.pdf"), "x.pdf");
  EXPECT_EQ(FolderOf("/a/b/x.pdf"), "/a/b");
  // Only the file name is searched for a dot, so the dot in the folder "a.b" gives no extension.
  EXPECT_EQ(ExtensionOf("/a.b/x"), "");
  EXPECT_EQ(ExtensionOf("/a/x.PDF"), ".PDF");
  EXPECT_EQ(WithExtension("/a/sarvane", ".ini"), "/a/sarvane.ini");
  EXPECT_EQ(WithExtension("/a/x.pdf", ".ini"), "/a/x.ini");
  EXPECT_EQ(WithTrailingSlash("/out"), "/out/");
  EXPECT_EQ(WithTrailingSlash("/out/"), "/out/");
}

TEST(Paths, ExecutableDirIsTheTestBinaryFolder) {
  std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(IsRegularFile(ExecutablePath()));
  EXPECT_TRUE(IsFolder(dir));
}

// A copy is portable, keeping its settings and work files beside it, only
// when a settings file sits there: a folder the process may write to (root
// may write into /usr/bin) is not enough.
TEST(Paths, OnlyASettingsFileBesideTheProgramMakesItPortable) {
  const std::string tmp = ::testing::TempDir() + "sarvane-user-test";
  const char* savedHome = std::getenv("HOME");
  const std::string saved = savedHome ? savedHome : "";
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string config = savedConfig ? savedConfig : "";
  unsetenv("SARVANE_HOME");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", tmp.c_str(), 1);
  const std::string beside = ExecutableDir() + kSettingsFileName;
  // The binary's folder must start without a settings file, or the first expectations could not
  // hold.
  ASSERT_FALSE(IsRegularFile(beside));
  // The folder must be writable, so that the test shows writability alone does not make the copy
  // portable.
  ASSERT_EQ(access(ExecutableDir().c_str(), W_OK), 0) << "the test needs a folder it could write to";
  EXPECT_EQ(PortableHome(), "");
  EXPECT_EQ(ApplicationHome(), tmp + "/.config/sarvane/");
  { std::ofstream(beside) << ""; }
  EXPECT_EQ(PortableHome(), ExecutableDir());
  EXPECT_EQ(ApplicationHome(), ExecutableDir());
  std::remove(beside.c_str());
  setenv("HOME", saved.c_str(), 1);
  // XDG_CONFIG_HOME comes back only when it was set before, and SARVANE_HOME stays unset.
  if (savedConfig) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

TEST(Paths, HomeFollowsTheEnvironment) {
  std::string tmp = ::testing::TempDir() + "sarvane-home-test";
  setenv("SARVANE_HOME", tmp.c_str(), 1);
  // The folder gets its trailing "/" and is created.
  EXPECT_EQ(ApplicationHome(), tmp + "/");
  EXPECT_TRUE(IsFolder(tmp));
  unsetenv("SARVANE_HOME");
}

}  // namespace
}  // namespace sarvane
