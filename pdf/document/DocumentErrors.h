#pragma once
// The document layer's exception family. Its EUnexpectedObjectError is a
// class of its own, distinct from the object layer's.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "pdf/document/Messages.h"
#include "platform/Exception.h"

namespace sarvane::pdf::doc {

class EPDFException : public Exception {
 public:
  using Exception::Exception;
};

// The cross-reference data cannot be used as it stands.
class ECrossReferenceError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};

// A file whose objects share each other so often that copying them would
// grow far beyond the file: hostile, and no repair changes that.
class EExpansionError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};

class EPDFFileCorruptedError : public EPDFException {
 public:
  EPDFFileCorruptedError() : EPDFException(std::string(res::kFileCorrupted)) {}
  using EPDFException::EPDFException;
};

// A repaired file refers to an object it does not hold: it was cut short,
// and a copy would lose what that object held.
class EIncompleteFileError : public EPDFFileCorruptedError {
 public:
  explicit EIncompleteFileError(int32_t objectNumber)
      : EPDFFileCorruptedError(Format(res::kFileIncomplete, objectNumber)), objectNumber_(objectNumber) {}
  int32_t ObjectNumber() const { return objectNumber_; }

 private:
  int32_t objectNumber_;
};

// The output file could not be created or written; the system's reason
// (errno) is kept for callers that say it in words of their own.
class EFileWriteError : public EPDFException {
 public:
  EFileWriteError(std::string_view format, std::string path, int error)
      : EPDFException(Format(format, path, std::strerror(error))), path_(std::move(path)), error_(error) {}
  const std::string& Path() const { return path_; }
  int SystemError() const { return error_; }

 private:
  std::string path_;
  int error_;
};

// The file a document was loaded from changed on disk before a save that
// still reads from it.
class ESourceChangedError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};

class EUnexpectedObjectError : public EPDFException {
 public:
  EUnexpectedObjectError() : EPDFException(std::string(res::kUnexpectedObject)) {}
  using EPDFException::EPDFException;
};

class EAcroFormError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};
class ENoAcroFields : public EAcroFormError {
 public:
  using EAcroFormError::EAcroFormError;
};
class EFieldNotFound : public EAcroFormError {
 public:
  using EAcroFormError::EAcroFormError;
};
class EPasswordError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};
class EInvalidPageError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};
class EUnsupportedImageError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};
class EUnsupportedFontError : public EPDFException {
 public:
  using EPDFException::EPDFException;
};

// Derives from the general exception base, not from EPDFException.
class EFileNotFound : public Exception {
 public:
  explicit EFileNotFound(const std::string& fileName) : Exception(Format(res::kFileNotFound, fileName)) {}
};

}  // namespace sarvane::pdf::doc
