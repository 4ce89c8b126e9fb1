#include "app/JobFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFiles.h"
#include "testing/AppTestSupport.h"
#include "platform/Paths.h"

namespace sarvane::app {
namespace {

using namespace sarvane::app::testing;
namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped).
pid_t EndedProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(JobFolder, EachJobHasItsOwnPrivateFolder) {
  TempHome home;
  std::string firstPath;
  {
    JobFolder first, second;
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_NE(first.Path(), second.Path());
    firstPath = first.Path();
    const std::string prefix = WorkFolder() + "job-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(firstPath.substr(0, prefix.size()), prefix);
    EXPECT_EQ(ModeOf(firstPath.substr(0, firstPath.size() - 1)), 0700u);
    EXPECT_EQ(first.WorkFileName(), firstPath + "input.pdf");
    WriteFileBytes(first.WorkFileName(), "%PDF-1.4");
    WriteFileBytes(second.WorkFileName(), "%PDF-1.4");
    second.Keep();
  }
  // The first went with its file; the kept one stays.
  EXPECT_FALSE(IsFolder(firstPath));
  EXPECT_EQ(FolderEntries(WorkFolder()).size(), 1u);

  // Removed at once when asked, kept or not; its names are empty then,
  // never a bare file name in the current folder.
  JobFolder third;
  third.Keep();
  const std::string thirdPath = third.Path();
  third.Remove();
  EXPECT_FALSE(IsFolder(thirdPath));
  EXPECT_TRUE(third.WorkFileName().empty());
}

// A folder is stale when its lock is free, whatever its name's pid says: a
// run in another PID namespace has ids this process cannot see, and an
// ended run's id may belong to a new process by now.
TEST(JobFolder, FoldersWhoseLockIsFreeAreCleaned) {
  TempHome home;
  ASSERT_TRUE(CreateWorkFolder());
  const std::string work = WorkFolder();
  const std::string ended = std::to_string(EndedProcess());
  struct Case {
    std::string name;
    bool folder;  // else a regular file of that name
    bool locked;  // held by a running job
    bool removed;
  };
  const Case cases[] = {
      {"job-" + ended + "-1", true, false, true},
      // A running job whose pid this process cannot see.
      {"job-" + ended + "-7", true, true, false},
      // Living pids, but nobody holds the folders: left by killed runs.
      {"job-" + std::to_string(getpid()) + "-99", true, false, true},
      {"job-1-1", true, false, true},
      {"job-1-2", true, true, false},
      // Not a job folder's name, or not a folder.
      {"job-" + ended, true, false, false},
      {"job-" + ended + "-x", true, false, false},
      {"keep-" + ended + "-1", true, false, false},
      {"job-" + ended + "-2", false, false, false},
  };
  std::vector<int> held;
  for (const Case& c : cases) {
    if (c.folder) {
      fs::create_directory(work + c.name);
      WriteFileBytes(work + c.name + "/input.pdf", "%PDF-1.4");
    } else {
      WriteFileBytes(work + c.name, "x");
    }
    if (c.locked) {
      // Another open file description: the same as another process.
      const int fd = ::open((work + c.name).c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      held.push_back(fd);
    }
  }
  // A link under a stale name is not followed into what it points at.
  fs::create_directory(home.Dir() + "elsewhere");
  WriteFileBytes(home.Dir() + "elsewhere/precious.pdf", "keep me");
  fs::create_directory_symlink(home.Dir() + "elsewhere", work + "job-" + ended + "-3");
  // This process's own running job.
  auto running = std::make_unique<JobFolder>();
  ASSERT_TRUE(running->IsOpen());

  EXPECT_EQ(CleanStaleJobFolders(), 3);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(work + c.name), !c.removed) << c.name;
  EXPECT_TRUE(IsFolder(running->Path()));
  EXPECT_EQ(ReadFileBytes(home.Dir() + "elsewhere/precious.pdf"), "keep me");
  // Once its job ends, a kept folder is stale.
  for (int fd : held) ::close(fd);
  running->Keep();
  const std::string kept = running->Path();
  running.reset();
  EXPECT_EQ(CleanStaleJobFolders(), 3);
  EXPECT_FALSE(IsFolder(kept));
}

}  // namespace
}  // namespace sarvane::app
