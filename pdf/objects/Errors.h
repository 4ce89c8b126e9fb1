/*
 * Declares the exception classes of the object layer and stream filters. Each class only builds a
 * message and hands it to its base. The message is either a fixed text from res or a text whose
 * placeholder Format fills from a single constructor argument. PdfException groups the ID, stream
 * and filter-read errors, while the others derive from Exception directly. Two macros stamp out
 * the many one-line classes and are undefined right after, so they do not reach files that include
 * this header.
 */
#pragma once
// Exception classes of the object layer and the stream filters. Each carries
// only its message; the texts come from Messages.h.
#include <string>
#include <string_view>

#include "pdf/objects/Messages.h"
#include "platform/Exception.h"

namespace sarvane::pdf {

// Base of the errors raised by the library's support classes.
class PdfException : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidID : public PdfException {
 public:
  // Format puts id into the "%d" of the message, so EInvalidID(5) reads "Invalid unique ID (5)".
  explicit EInvalidID(int id) : PdfException(Format(res::kInvalidID, id)) {}
};

class EInvalidStream : public PdfException {
 public:
  EInvalidStream() : PdfException(std::string(res::kInvalidStream)) {}
};

class EReadError : public PdfException {
 public:
  EReadError() : PdfException(std::string(res::kFilterCannotRead)) {}
};

// "Unexpected Error" by default; the document layer also raises it with
// res::kUnexpectedObject.
class EUnexpectedError : public Exception {
 public:
  EUnexpectedError() : Exception(std::string(res::kUnexpectedError)) {}
  // Takes a finished message as it stands, with no Format step.
  explicit EUnexpectedError(std::string message) : Exception(std::move(message)) {}
};

// Declares Name as an Exception whose message is Text unchanged; Format is never called, so any
// placeholder in Text would show literally.
#define SARVANE_PDF_FIXED_ERROR(Name, Text)                 \
  class Name : public Exception {                           \
   public:                                                  \
    Name() : Exception(std::string(Text)) {}                \
  };

// Declares Name taking the offending text, which Format puts into the "%s" of Text;
// EBooleanError("tru") reads "Expected boolean (tru) object".
#define SARVANE_PDF_ARG_ERROR(Name, Text)                   \
  class Name : public Exception {                           \
   public:                                                  \
    explicit Name(std::string_view found)                   \
        : Exception(Format(Text, found)) {}                 \
  };

// Each line is one class: the FIXED ones take no argument, and the ARG ones take the text that was
// found.
SARVANE_PDF_FIXED_ERROR(ETrailerError, res::kTrailerError)
SARVANE_PDF_ARG_ERROR(EStringReadError, res::kStringReadError)
SARVANE_PDF_ARG_ERROR(EArrayReadError, res::kArrayReadError)
SARVANE_PDF_ARG_ERROR(ENameReadError, res::kNameReadError)
SARVANE_PDF_ARG_ERROR(EDictionaryReadError, res::kDictionaryReadError)
SARVANE_PDF_FIXED_ERROR(EStreamReadError, res::kStreamReadError)
SARVANE_PDF_FIXED_ERROR(EInvalidObjectNo, res::kInvalidObjectNo)
SARVANE_PDF_FIXED_ERROR(EEndStreamError, res::kEndStreamError)
SARVANE_PDF_ARG_ERROR(EBooleanError, res::kBooleanError)
SARVANE_PDF_FIXED_ERROR(ENullObjectError, res::kNullObjectError)
SARVANE_PDF_FIXED_ERROR(EOffsetError, res::kOffsetError)
SARVANE_PDF_ARG_ERROR(EInvalidHeader, res::kInvalidHeader)
SARVANE_PDF_ARG_ERROR(EUnsupportedVersion, res::kUnsupportedVersion)
SARVANE_PDF_FIXED_ERROR(EInvalidPermission, res::kInvalidPermission)
SARVANE_PDF_FIXED_ERROR(EUnexpectedObjectError, res::kUnexpectedObject)
SARVANE_PDF_ARG_ERROR(EUnexpectedFilterObject, res::kUnexpectedFilterObject)
SARVANE_PDF_FIXED_ERROR(EInvalidIndex, res::kIndexOutOfBounds)

#undef SARVANE_PDF_FIXED_ERROR
#undef SARVANE_PDF_ARG_ERROR

// "Unsupported filter" without a name, "Unsupported filter (%s)" with one.
class EUnsupportedFilterError : public Exception {
 public:
  EUnsupportedFilterError() : Exception(std::string(res::kUnsupportedFilter)) {}
  // The filter name fills the "%s" of the named form, so a name can be reported with either
  // constructor.
  explicit EUnsupportedFilterError(std::string_view filter)
      : Exception(Format(res::kUnsupportedFilterNamed, filter)) {}
};

}  // namespace sarvane::pdf
