/*
 * Maps error codes to their names, decides which codes let reading rebuild the cross-reference,
 * and builds framed and write-failure errors whose messages come from Format.
 */
#include "pdf/objects/Error.h"

#include <cstring>
#include <iterator>

namespace sarvane::pdf {

std::string_view ErrorCodeName(ErrorCode code) {
  // The names follow the ErrorCode enumerators in order, so the two lists must change together; a
  // value past the table gives "?".
  static constexpr std::string_view kNames[] = {"Syntax", "CrossReference", "Damaged", "Incomplete", "WrongKind", "Unsupported", "Filter", "DecodeLimit", "Expansion", "Index", "Page", "NoFormFields", "FieldNotFound", "FileNotFound", "Read", "Password", "Write", "SourceChanged", "Internal"};
  const auto index = static_cast<size_t>(code);
  return index < std::size(kNames) ? kNames[index] : "?";
}

// Only codes for faulty file structure, plus Internal, allow repair; limits such as DecodeLimit
// and caller errors such as Password or Write do not.
bool TriggersRepair(ErrorCode code) {
  switch (code) {
    case ErrorCode::Syntax:
    case ErrorCode::CrossReference:
    case ErrorCode::Damaged:
    case ErrorCode::WrongKind:
    case ErrorCode::Filter:
    case ErrorCode::Index:
    case ErrorCode::Internal:
      return true;
    default:
      return false;
  }
}

Error Error::Framed(ErrorCode code, std::string_view framing, std::string reason) {
  Error e(code, Format(framing, reason));
  // The bare reason is kept so that Detail() returns it without the framing.
  e.detail_ = std::move(reason);
  return e;
}

Error Error::FileWrite(std::string_view format, std::string path, int error) {
  // The text comes from the error number passed in, not from the current errno.
  Error e(ErrorCode::Write, Format(format, path, std::strerror(error)));
  e.path_ = std::move(path);
  e.systemError_ = error;
  return e;
}

}  // namespace sarvane::pdf
