#include "platform/FileBytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/FileData.h"

namespace sarvane {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// Smaller files are read into an ordinary string.
constexpr size_t kLargeFile = size_t{1} << 20;
// Larger files are mapped, so that a load and a save hold of the input only
// the pages they are reading (MappedFile::ReleasePagesAround): a copy of a
// 24 MB document in memory was a quarter of a lock's peak. Below this,
// reading the whole file costs less than faulting its pages in, and the
// memory is no concern.
constexpr size_t kMappedFile = size_t{16} << 20;

struct FileDescriptor {
  int Fd;
  ~FileDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};
}  // namespace

FileBytes::~FileBytes() {
  if (mapping_) ::munmap(mapping_, mappingSize_);
  if (fd_ >= 0) ::close(fd_);
}

bool FileBytes::ReadLarge(int fd, size_t size) {
  // One byte more than the size, to see a file that grew; aligned to a huge
  // page so that the kernel can back the buffer with them.
  const size_t capacity = size + 1;
  mappingSize_ = (capacity + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* mapping = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  mapping_ = mapping;
  const auto aligned = (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  char* buffer = reinterpret_cast<char*>(aligned);
  (void)::madvise(buffer, mappingSize_ - (aligned - reinterpret_cast<uintptr_t>(mapping)), MADV_HUGEPAGE);

  size_t used = 0;
  while (used < capacity) {
    const ssize_t n = ::read(fd, buffer + used, capacity - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used == capacity) {
    errno = 0;
    return false;
  }
  data_ = buffer;
  size_ = used;
  return true;
}

bool FileBytes::Changed() const {
  if (mapped_) return mapped_->Changed();
  return !(FileState::Of(fd_) == read_);
}

std::shared_ptr<const FileBytes> FileBytes::Read(const std::string& name) {
  size_t size = 0;
  FileDescriptor file{OpenRegularFile(name, size)};
  if (file.Fd < 0) return nullptr;
  std::shared_ptr<FileBytes> bytes(new FileBytes());
  bytes->read_ = FileState::Of(file.Fd);
  if (size >= kMappedFile) {
    bytes->mapped_ = MappedFile::Map(file.Fd, size);
    if (bytes->mapped_) {
      file.Fd = -1;  // the mapping owns it now
      return bytes;
    }
    if (errno != 0) return nullptr;
    // Every guarded mapping is in use: read the file as a smaller one.
  }
  if (size >= kLargeFile) {
    if (bytes->ReadLarge(file.Fd, size)) {
      std::swap(bytes->fd_, file.Fd);
      return bytes;
    }
    if (errno != 0) return nullptr;
    // The file grew while it was read: read it again the ordinary way.
    ::munmap(bytes->mapping_, bytes->mappingSize_);
    bytes->mapping_ = nullptr;
    if (::lseek(file.Fd, 0, SEEK_SET) != 0) return nullptr;
    bytes->read_ = FileState::Of(file.Fd);
  }
  if (!ReadToEnd(file.Fd, size, bytes->small_)) return nullptr;
  std::swap(bytes->fd_, file.Fd);
  return bytes;
}

}  // namespace sarvane
