#pragma once
// The bytes of a whole file, shared by whoever reads them (the parser, and
// the stream data it lends out). A file of ordinary size is copied into
// memory of its own; a large one (a scanned document) is mapped where it
// lies (platform/MappedFile.h), so that its stream data is read only when
// it is written out. Either way the file may change or shrink afterwards
// without harm to the reader, and Changed() tells whether it did.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/MappedFile.h"

namespace sarvane {

class FileBytes {
 public:
  // The bytes of the regular file name; nullptr (errno set) when it is
  // missing, not a regular file or cannot be read.
  static std::shared_ptr<const FileBytes> Read(const std::string& name);

  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view View() const {
    if (mapped_) return mapped_->View();
    return mapping_ ? std::string_view(data_, size_) : std::string_view(small_);
  }
  // Whether the file that was read no longer holds what was read: its size
  // or modification time differ, or it shrank under a mapped read.
  bool Changed() const;

 private:
  FileBytes() = default;
  // Reads a large file into memory backed by huge pages where the system
  // offers them: faulting in a big buffer page by page cost more than
  // reading the file. False with errno set; false with errno 0 when the
  // file grew while it was read.
  bool ReadLarge(int fd, size_t size);

  std::unique_ptr<MappedFile> mapped_;
  // The file as it was read, for Changed(): the descriptor stays open, so
  // that a file replaced by another under its name (a save over it) is not
  // taken for a change of what was read.
  int fd_ = -1;
  FileState read_;
  std::string small_;
  void* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace sarvane
