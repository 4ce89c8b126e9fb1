/*
 * Stream reading and writing for the in-memory and file streams. A MemoryStream built over shared
 * bytes reads straight from them. Write, SetSize and MutableBytes go through Own, which first
 * copies the borrowed view into the stream's own string and drops the owner. FileStream wraps a
 * stdio FILE and uses fseeko/ftello for 64-bit offsets. Failures to open or write raise Error with
 * the system's strerror text. ReadBytes works on any stream through Size, Position and Read.
 */
#include "pdf/objects/ByteStream.h"
#include "pdf/objects/Error.h"

#include <cerrno>
#include <cstring>

namespace sarvane::pdf {

std::string ByteStream::ReadBytes(int64_t count) {
  std::string out;
  if (count <= 0) return out;
  const int64_t left = Size() - Position();
  if (left <= 0) return out;
  // The buffer is clamped to the bytes left: with size 11, position 9 and count 100, it holds 2
  // bytes.
  out.resize(static_cast<size_t>(count < left ? count : left));
  // The second resize trims the buffer to what Read actually delivered, which a file stream may
  // cut short.
  out.resize(static_cast<size_t>(Read(out.data(), static_cast<int64_t>(out.size()))));
  return out;
}

int64_t MemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  if (count <= 0 || position_ >= size) return 0;
  const int64_t n = count < size - position_ ? count : size - position_;
  std::memcpy(buffer, Bytes().data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// Has to run before any change, because borrowed_ is a view into a buffer other holders still
// read; after it, the stream no longer keeps that owner alive.
std::string& MemoryStream::Own() {
  if (borrowedFrom_) {
    bytes_.assign(borrowed_);
    borrowedFrom_.reset();
    borrowed_ = {};
  }
  return bytes_;
}

std::unique_ptr<MemoryStream> MemoryStream::Copy() const {
  // The copy shares the same owner and view, so copying a borrowed stream copies no bytes; the new
  // stream starts at position 0.
  if (borrowedFrom_) return std::make_unique<MemoryStream>(SharedBytes{borrowedFrom_, borrowed_});
  return std::make_unique<MemoryStream>(bytes_);
}

int64_t MemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  Own();
  const auto pos = static_cast<size_t>(position_);
  const auto n = static_cast<size_t>(count);
  if (pos == bytes_.size()) {
    bytes_.append(static_cast<const char*>(buffer), n);
  } else {
    // Writing past the end first zero-fills the gap: with 6 bytes, position 8 and 1 byte written,
    // the string grows to 9 and bytes 6 and 7 are '\0'.
    if (pos + n > bytes_.size()) bytes_.resize(pos + n, '\0');
    std::memcpy(bytes_.data() + pos, buffer, n);
  }
  position_ += count;
  return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = Size();
  int64_t target = base + offset;
  // Only negative targets are clamped; a target past the end is kept until a write fills the gap.
  // An origin that is neither current nor end counts from 0.
  position_ = target < 0 ? 0 : target;
  return position_;
}

void MemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  // Own first, so that shrinking or growing a borrowed stream works on a private copy.
  Own().resize(static_cast<size_t>(size), '\0');
  if (position_ > size) position_ = size;
}

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path) {
  // fmCreate creates or truncates the file and also allows reading back; every other mode opens it
  // read-only.
  file_ = std::fopen(path.c_str(), mode == fmCreate ? "w+b" : "rb");
  if (!file_) {
    throw Error(ErrorCode::Read, "Cannot open file \"" + path + "\". " + std::strerror(errno));
  }
}

FileStream::~FileStream() {
  if (file_) std::fclose(file_);
}

int64_t FileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // A short count at the end of the file or on a read error is returned as is; Read raises
  // nothing.
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t FileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), file_);
  if (n != static_cast<size_t>(count)) {
    throw Error(ErrorCode::Write, "Cannot write file \"" + path_ + "\". " + std::strerror(errno));
  }
  return count;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  // A failed seek is not raised: either way the caller gets the position the file is actually at.
  if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) return Position();
  return Position();
}

int64_t FileStream::Size() const {
  // Size seeks to the end and back to the saved position, so the stream's position is unchanged
  // afterwards.
  const off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  const off_t size = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return static_cast<int64_t>(size);
}

int64_t FileStream::Position() const { return static_cast<int64_t>(ftello(file_)); }

void FileStream::Flush() {
  if (std::fflush(file_) != 0) {
    throw Error(ErrorCode::Write, "Cannot write file \"" + path_ + "\". " + std::strerror(errno));
  }
}

}  // namespace sarvane::pdf
