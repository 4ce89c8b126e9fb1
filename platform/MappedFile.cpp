#include "platform/MappedFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace sarvane {

namespace {

// The live mappings as the signal handler sees them: plain atomics, as a
// handler may take no lock. A slot is free while its end is 0.
struct GuardSlot {
  std::atomic<uintptr_t> Begin{0};
  std::atomic<uintptr_t> End{0};
  std::atomic<bool> Damaged{false};
  std::atomic<bool> Taken{false};
};
constexpr int kSlots = 64;
GuardSlot guardSlots[kSlots];
struct sigaction previousBusAction;
std::once_flag handlerInstalled;

size_t PageSize() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardSlot& slot : guardSlots) {
    if (address < slot.Begin.load() || address >= slot.End.load()) continue;
    // The file shrank under the mapping: a page of zeros stands in for the
    // lost one, and the faulting read is retried on it.
    const uintptr_t page = address & ~(uintptr_t{PageSize()} - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), PageSize(), PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    slot.Damaged.store(true);
    return;
  }
  // Not ours: the fault is raised again under the action there was before.
  ::sigaction(signal, &previousBusAction, nullptr);
  (void)context;
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousBusAction);
}

int TakeSlot(uintptr_t begin, uintptr_t end) {
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!guardSlots[i].Taken.compare_exchange_strong(expected, true)) continue;
    guardSlots[i].Damaged.store(false);
    guardSlots[i].Begin.store(begin);
    guardSlots[i].End.store(end);
    return i;
  }
  return -1;
}

void FreeSlot(int slot) {
  guardSlots[slot].End.store(0);
  guardSlots[slot].Begin.store(0);
  guardSlots[slot].Taken.store(false);
}

}  // namespace

FileState FileState::Of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {};
  return {status.st_size, status.st_mtim};
}

std::unique_ptr<MappedFile> MappedFile::Map(int fd, size_t size) {
  std::call_once(handlerInstalled, InstallHandler);
  // A mapping of length 0 is refused by the system; an empty file is read.
  if (size == 0) {
    errno = 0;
    return nullptr;
  }
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  // The handler guards whole pages: the tail of the last one is ours too.
  const int slot = TakeSlot(begin, begin + (size + PageSize() - 1) / PageSize() * PageSize());
  if (slot < 0) {
    ::munmap(data, size);
    errno = 0;
    return nullptr;
  }
  std::unique_ptr<MappedFile> file(new MappedFile(fd, data, size, slot));
  file->mapped_ = FileState::Of(fd);
  // Stream data is read front to back, once.
  (void)::madvise(data, size, MADV_SEQUENTIAL);
  return file;
}

MappedFile::MappedFile(int fd, void* data, size_t size, int slot) : fd_(fd), data_(data), size_(size), slot_(slot) {}

MappedFile::~MappedFile() {
  FreeSlot(slot_);
  ::munmap(data_, size_);
  ::close(fd_);
}

bool MappedFile::Changed() const {
  return guardSlots[slot_].Damaged.load() || !(FileState::Of(fd_) == mapped_);
}

namespace {

// Drops the pages from first to last (page-aligned) when bytes lie in a live
// mapping; a private read-only mapping reads a dropped page from the file
// again when it is touched.
void ReleaseWithin(std::string_view bytes, uintptr_t first, uintptr_t last) {
  const auto from = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t to = from + bytes.size();
  for (const GuardSlot& slot : guardSlots) {
    if (from < slot.Begin.load() || to > slot.End.load()) continue;
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return;
  }
}

uintptr_t PageMask() { return ~(uintptr_t{PageSize()} - 1); }

}  // namespace

void MappedFile::ReleasePagesOf(std::string_view bytes) {
  if (bytes.empty()) return;
  // Only pages wholly inside: their neighbours may still be in use.
  const auto from = reinterpret_cast<uintptr_t>(bytes.data());
  ReleaseWithin(bytes, (from + PageSize() - 1) & PageMask(), (from + bytes.size()) & PageMask());
}

void MappedFile::ReleasePagesAround(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto from = reinterpret_cast<uintptr_t>(bytes.data());
  // A mapping's slot ends at a page boundary, so rounding out stays inside.
  ReleaseWithin(bytes, from & PageMask(), (from + bytes.size() + PageSize() - 1) & PageMask());
}

}  // namespace sarvane
