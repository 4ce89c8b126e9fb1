#pragma once
// FileObjectReader: one indirect object read from a file at its offset,
// stream data included. A stream's data is measured by its /Length, else by
// /Length1, else by the first "endstream" before the next object begins;
// damaged files get every one of these wrong at times, and each reader of
// note falls back the same way.
//
// A length may be held in an object of its own, which may itself need a
// read from the file: that read belongs to the document (it may be stored,
// or copied for the moment), so it comes in through Services.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "pdf/objects/Error.h"
#include "pdf/objects/Object.h"
#include "pdf/objects/Parser.h"

namespace sarvane::pdf::doc {

class FileObjectReader {
 public:
  // Stream lengths held in other objects make reads nest; only a hostile
  // file nests them deeply.
  static constexpr int kMaxReadDepth = 16;

  struct Services {
    // The value of the object a stream's length entry refers to, when it
    // is an integer. crossReferenceStream: the stream is read before the
    // document's objects are (its length object is read for the moment).
    std::function<std::optional<int64_t>(Reference& length, bool crossReferenceStream)> IndirectLength;
    // A defect that reading tolerated.
    WarningSink Warn;
  };

  struct ReadResult {
    std::unique_ptr<IndirectObject> Object;  // nullptr: no such object there
    bool LengthRepaired = false;  // stream data read without a valid /Length
    bool DataMissing = false;     // stream data not found: left empty
  };

  FileObjectReader(Parser& file, Services services) : file_(file), services_(std::move(services)) {}

  // The indirect object whose header is at position. Nothing for position 0
  // or a position outside the file, or past the nesting limit. With an
  // expected number (and generation, when not negative) a header for another
  // object counts as "not in the file" and is warned of. A parse error
  // passes on with the object (or the offset) added to its detail.
  ReadResult ReadAt(int64_t position, int32_t expectedNumber = -1, int32_t expectedGeneration = -1);

 private:
  struct StreamExtent {
    int64_t Length;
    bool Repaired;  // not measured by /Length
    bool Found;     // false: no data could be located
  };
  StreamExtent LocateStreamData(StreamObject& stream, int64_t start);
  std::optional<int64_t> DeclaredLength(DictObject& dict, std::string_view key, int64_t start);
  void Warn(ErrorCode code, std::string message, int32_t objectNumber = -1, int64_t offset = -1) const;

  // The searches for "endstream" and for the next object, remembered: a
  // search answers for every position between where it started and what it
  // found, so many damaged streams in one file cost one pass, not one each.
  class StreamSearches {
   public:
    size_t Boundary(std::string_view data, size_t from);
    size_t EndStream(std::string_view data, size_t from);

   private:
    size_t boundaryFrom_ = 1, boundary_ = 0;  // empty: from > boundary
    size_t endStreamFrom_ = 1, endStream_ = 0;
  };

  Parser& file_;
  Services services_;
  StreamSearches searches_;
  int depth_ = 0;
};

}  // namespace sarvane::pdf::doc
