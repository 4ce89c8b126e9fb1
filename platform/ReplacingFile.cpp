#include "platform/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/Random.h"

namespace sarvane {

namespace {

constexpr std::string_view kTempPrefix = ".sarvane-";
constexpr std::string_view kTempSuffix = ".tmp";

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  // A short name of its own, not the target's name lengthened: a target
  // whose name already takes most of the 255 bytes a name may have must
  // still be writable.
  const std::string dir = FolderOf(target_);
  const std::string prefix = (dir.empty() ? std::string() : WithTrailingSlash(dir)) + std::string(kTempPrefix);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%ld-%08x%s", static_cast<long>(::getpid()),
                  static_cast<unsigned>(RandomBelow(0x7FFFFFFF)), kTempSuffix.data());
    temp_ = prefix + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // A cleaner may have taken the new file for a stale one before it was
    // locked; then it is gone and the next name is tried. A file system
    // without flock leaves it unlocked, and no cleaner can lock it either.
    struct stat st{};
    const bool locked = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) || (locked && (::fstat(fd_, &st) != 0 || st.st_nlink == 0))) {
      ::close(fd_);
      fd_ = -1;
      errno = EEXIST;
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplacingFile::SetMode(mode_t mode) { return fd_ >= 0 && ::fchmod(fd_, mode) == 0; }

bool ReplacingFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    size_ += n;
  }
  // Written data is sent on its way to the disk as the file grows, so that
  // a commit that syncs waits for the last part only, not for all of it.
  if (size_ - startedToDisk_ >= kWriteBehind) {
    (void)::sync_file_range(fd_, startedToDisk_, size_ - startedToDisk_, SYNC_FILE_RANGE_WRITE);
    startedToDisk_ = size_;
  }
  return true;
}

bool ReplacingFile::Commit(bool sync) {
  if (fd_ < 0) return false;
  // Renamed while still open and locked, so that no cleaner takes the
  // finished file for a stale one in between.
  bool ok = !sync || ::fsync(fd_) == 0;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
  committed_ = ok;
  const int saved = errno;
  const int fd = fd_;
  fd_ = -1;
  // After the rename a close error no longer concerns a temporary file: it
  // is the target's, and reported.
  if (::close(fd) != 0) ok = false;
  else if (!ok) errno = saved;
  return ok;
}

int ReplacingFile::RemoveStale(const std::string& dir) {
  const std::string folder = dir.empty() ? std::string(".") : dir;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    // Only names this class makes: ".sarvane-<pid>-<hex>.tmp".
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
      continue;
    const std::string_view middle = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos ||
        middle.find_first_not_of("0123456789") != dash ||
        middle.substr(dash + 1).find_first_not_of("0123456789abcdef") != std::string_view::npos)
      continue;
    names.emplace_back(name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = WithTrailingSlash(folder) + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened{}, named{};
    // Held while unlinking, and only the very file that was locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
        ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace sarvane
