#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sarvane {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReplacingFile, TargetChangesOnlyOnCommitAndNothingIsLeftBehind) {
  const fs::path dir = fs::path(::testing::TempDir()) / "replacing-file-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path target = dir / "out.pdf";
  std::ofstream(target) << "old";

  {
    ReplacingFile abandoned(target.string());
    ASSERT_TRUE(abandoned.IsOpen());
    ASSERT_TRUE(abandoned.Write("half", 4));
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  ReplacingFile file(target.string());
  ASSERT_TRUE(file.Write("new data", 8));
  EXPECT_EQ(file.Size(), 8);
  EXPECT_EQ(Read(target), "old");
  ASSERT_TRUE(file.Commit(true));
  EXPECT_EQ(Read(target), "new data");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  ReplacingFile nowhere((dir / "missing" / "x.pdf").string());
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_FALSE(nowhere.Write("x", 1));
  EXPECT_FALSE(nowhere.Commit(false));
  fs::remove_all(dir);
}

// A temporary file names its writer's process and is locked while written:
// one whose lock is free was left by a killed run and is removed; a running
// writer's file, and files of other names, stay.
TEST(ReplacingFile, StaleTemporaryFilesAreRemoved) {
  const fs::path dir = fs::temp_directory_path() / ("sarvane-stale-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ReplacingFile running((dir / "out.pdf").string());
  ASSERT_TRUE(running.IsOpen());
  const std::string runningName = fs::path(running.TempName()).filename().string();
  EXPECT_EQ(runningName.rfind(".sarvane-" + std::to_string(::getpid()) + "-", 0), 0u) << runningName;
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {".sarvane-4242-0badcafe.tmp", true},
      {".sarvane-1-00000001.tmp", true},
      // Not a name this class makes.
      {".sarvane-0badcafe.tmp", false},
      {".sarvane-12-zz.tmp", false},
      {".sarvane--0badcafe.tmp", false},
      {"report.pdf", false},
  };
  for (const auto& c : cases) std::ofstream(dir / c.name) << "half a copy";
  EXPECT_EQ(ReplacingFile::RemoveStale(dir.string()), 2);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(running.TempName()));
  // Finished, it is the target, and nothing stale is left.
  ASSERT_TRUE(running.Write("x", 1));
  ASSERT_TRUE(running.Commit(false));
  EXPECT_EQ(Read(dir / "out.pdf"), "x");
  EXPECT_EQ(ReplacingFile::RemoveStale(dir.string()), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sarvane
