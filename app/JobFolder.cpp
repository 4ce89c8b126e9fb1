#include "app/JobFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/AppFiles.h"

namespace sarvane::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "job-";

// Jobs of one process differ by this number; the process id tells the
// processes apart.
std::atomic<unsigned> g_nextJob{1};

// "job-<pid>-<n>"; the number parts only, no other name.
bool IsJobFolderName(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return false;
  auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

// The folder at path open and exclusively flocked, or -1 when its lock is
// held (or cannot be taken). O_NOFOLLOW: a link planted under such a name
// is not followed.
int LockFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the open fd is still the folder at path (a cleaner may have
// removed it between its making and its locking).
bool StillAt(int fd, const std::string& path) {
  struct stat opened{}, named{};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

JobFolder::JobFolder() {
  if (!CreateWorkFolder()) return;
  const std::string work = WorkFolder();
  const std::string pid = std::to_string(::getpid());
  // A name can be taken only by a folder that an ended process with the
  // same id left behind; the next number is free then.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string dir = work + std::string(kPrefix) + pid + "-" + std::to_string(g_nextJob++);
    if (::mkdir(dir.c_str(), S_IRWXU) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    // The umask may have taken bits that the owner needs.
    if (::chmod(dir.c_str(), S_IRWXU) != 0) {
      ::rmdir(dir.c_str());
      return;
    }
    // Until it is locked a cleaner may take the new folder for a stale one;
    // then the next name is tried.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      if (held) continue;
      // A file system without flock on folders: the folder stays unlocked,
      // and no cleaner can lock it either, so none takes it.
      fd = -1;
    }
    if (fd >= 0 && !StillAt(fd, dir)) {
      ::close(fd);
      continue;
    }
    lock_ = fd;
    path_ = dir + "/";
    return;
  }
}

JobFolder::~JobFolder() {
  if (!keep_) Remove();
  Unlock();
}

void JobFolder::Unlock() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

void JobFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
  Unlock();
}

// Never a bare name, which would land in the current folder.
std::string JobFolder::WorkFileName() const { return path_.empty() ? path_ : path_ + "input.pdf"; }

int CleanStaleJobFolders() {
  std::vector<std::string> candidates;
  std::error_code ec;
  for (fs::directory_iterator it(WorkFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (IsJobFolderName(it->path().filename().string())) candidates.push_back(it->path().string());
  }
  int removed = 0;
  for (const std::string& dir : candidates) {
    // Held while removing, so that no job can take the folder meanwhile.
    const int fd = LockFolder(dir);
    if (fd < 0) continue;
    std::error_code removeError;
    if (StillAt(fd, dir) && fs::remove_all(dir, removeError) > 0 && !removeError) ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace sarvane::app
