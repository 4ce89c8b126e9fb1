#pragma once
// Error: the one exception type of the PDF library, and its warnings.
//
// An error says what went wrong as a code, for the code that decides (the
// reader repairs a file on a cross-reference code, the lock job words a
// write failure its own way), where it went wrong as data (the object
// number and the byte offset, when known) and, in its message, the words a
// person reads. Code decides on the code, never on the message.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace sarvane::pdf {

enum class ErrorCode : uint8_t {
  Syntax,          // a token or an object that does not parse
  CrossReference,  // cross-reference information that cannot be used as it stands
  Damaged,         // a file damaged past what reading tolerates
  Incomplete,      // a repaired file that refers to objects it does not hold
  WrongKind,       // an object of another kind where one kind is required
  Unsupported,     // a filter, version or security handler this library does not handle
  Filter,          // stream data that does not decode, or cannot be encoded
  DecodeLimit,     // decoded data past the limit (DecodeLimit())
  Expansion,       // a copy would grow far beyond the file (objects sharing each other)
  Index,           // an index out of range
  Page,            // a page number out of range
  NoFormFields,    // the document has no field list
  FieldNotFound,   // no field of that name or index
  FileNotFound,
  Read,            // a file that exists but cannot be read
  Password,        // a password the encryption cannot hold
  Write,           // the output could not be created or written (SystemError() says why)
  SourceChanged,   // the input changed on disk after it was read
  Internal,        // a state the code does not expect
};

// The code's name as written here ("CrossReference"), for logs and tests.
std::string_view ErrorCodeName(ErrorCode code);

// Whether reading may rebuild the cross-reference after an error of this
// code met while reading it: the file's structure is at fault, not a limit
// or the caller.
bool TriggersRepair(ErrorCode code);

class Error : public Exception {
 public:
  Error(ErrorCode code, std::string message, int32_t objectNumber = -1, int64_t offset = -1)
      : Exception(std::move(message)), code_(code), objectNumber_(objectNumber), offset_(offset) {}

  // An error whose message frames a reason ("File is corrupted (%s)"):
  // Detail() gives the reason alone, for a message that frames it again.
  static Error Framed(ErrorCode code, std::string_view framing, std::string reason);

  // A write failure: the message fills format's "%s"s with the path and the
  // system's text for error (errno), which callers may word their own way.
  static Error FileWrite(std::string_view format, std::string path, int error);

  ErrorCode Code() const { return code_; }
  int32_t ObjectNumber() const { return objectNumber_; }  // -1 when not known
  int64_t Offset() const { return offset_; }              // -1 when not known
  const std::string& Path() const { return path_; }       // of a write failure
  int SystemError() const { return systemError_; }        // errno of a write failure
  // The reason of a framed error; the whole message otherwise.
  const std::string& Detail() const { return detail_.empty() ? Message() : detail_; }

  // Records the place when the code that raised the error did not know it.
  Error& At(int32_t objectNumber, int64_t offset = -1) {
    if (objectNumber_ < 0) objectNumber_ = objectNumber;
    if (offset_ < 0) offset_ = offset;
    return *this;
  }

 private:
  ErrorCode code_;
  int32_t objectNumber_;
  int64_t offset_;
  std::string detail_;
  std::string path_;
  int systemError_ = 0;
};

// A defect the reader tolerated and repaired: the same code and place an
// error would carry, and the message the document's warning event receives.
struct Warning {
  ErrorCode Code = ErrorCode::Damaged;
  std::string Message;
  int32_t ObjectNumber = -1;
  int64_t Offset = -1;
};

// Where a reader reports the defects it tolerated.
using WarningSink = std::function<void(const Warning&)>;

}  // namespace sarvane::pdf
