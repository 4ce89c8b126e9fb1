#pragma once
// A large input file read where it lies: a read-only mapping of the file,
// so that a scanned document of hundreds of megabytes is not copied into
// memory to be locked. The page cache holds the bytes; what the process
// touches it can give back (ReleasePagesOf) once it has written them out.
//
// A mapping does not survive the file shrinking under it: touching a page
// past the new end raises SIGBUS. A process-wide handler catches that for
// every live mapping, puts a page of zero bytes in place of the lost one and
// marks the mapping damaged, so the reader goes on over zeros and its owner
// learns from Changed() that the file is no longer what was read. The size
// and modification time are compared too, so a file rewritten in place of
// the same size is also noticed.
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace sarvane {

// What tells that a file's content changed without reading it: its size and
// modification time, taken through an open descriptor (so a file renamed
// over the name is not the one looked at).
struct FileState {
  off_t Size = -1;
  timespec Time{};
  // Size -1 when the system cannot say.
  static FileState Of(int fd);
  bool operator==(const FileState& other) const {
    return Size == other.Size && Time.tv_sec == other.Time.tv_sec && Time.tv_nsec == other.Time.tv_nsec;
  }
};

class MappedFile {
 public:
  // Maps size bytes of the open regular file fd (which it then owns).
  // nullptr with errno set when the system refuses, or with errno 0 when no
  // more mappings can be guarded at once (the caller reads the file instead).
  static std::unique_ptr<MappedFile> Map(int fd, size_t size);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view View() const { return {static_cast<const char*>(data_), size_}; }
  // Whether the file is no longer the one that was mapped: it shrank under a
  // read, or its size or modification time differ from the mapping's.
  bool Changed() const;
  // Gives back the memory of the whole pages inside bytes when they lie in
  // a live mapping (nothing otherwise): reading them again reads them from
  // the file. For a writer that has copied a stream's data out and holds
  // only a view of it.
  static void ReleasePagesOf(std::string_view bytes);
  // Gives back the memory of every page bytes touch, the partly covered
  // ones too, when they lie in a live mapping: whatever else those pages
  // hold is read from the file again when needed. For a reader done with a
  // stretch of the file that may come back to a little of it.
  static void ReleasePagesAround(std::string_view bytes);

 private:
  MappedFile(int fd, void* data, size_t size, int slot);

  int fd_;
  void* data_;
  size_t size_;
  int slot_;
  FileState mapped_;
};

}  // namespace sarvane
