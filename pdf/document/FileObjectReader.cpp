#include "pdf/document/FileObjectReader.h"

#include <string>
#include <utility>

#include "pdf/document/Messages.h"
#include "pdf/document/ObjectHeader.h"
#include "pdf/objects/Messages.h"

namespace sarvane::pdf::doc {

namespace {

// Restores a counter on every path out of a scope.
struct DepthScope {
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  int& depth_;
};

// Where the object that holds position ends for a search: the first
// "endobj" that is followed by the header of another object, or the end of
// the data. A search for "endstream" that ran past it would take the next
// object's bytes as stream data.
size_t NextObjectBoundary(std::string_view data, size_t position) {
  constexpr std::string_view kEndObj = "endobj";
  for (size_t at = data.find(kEndObj, position); at != std::string_view::npos;
       at = data.find(kEndObj, at + kEndObj.size())) {
    const size_t after = at + kEndObj.size();
    if (after >= data.size() || ObjectHeaderAt(data, after)) return at;
    // "endobj" then "xref" or "trailer": the last object of a section.
    size_t p = after;
    while (p < data.size() && Parser::IsWhitespace(data[p])) ++p;
    if (data.substr(p, 4) == "xref" || data.substr(p, 7) == "trailer" || data.substr(p, 9) == "startxref") return at;
  }
  return data.size();
}

}  // namespace

size_t FileObjectReader::StreamSearches::Boundary(std::string_view data, size_t from) {
  if (!(boundaryFrom_ <= from && from <= boundary_)) {
    boundaryFrom_ = from;
    boundary_ = NextObjectBoundary(data, from);
  }
  return boundary_;
}

size_t FileObjectReader::StreamSearches::EndStream(std::string_view data, size_t from) {
  if (!(endStreamFrom_ <= from && from <= endStream_)) {
    endStreamFrom_ = from;
    const size_t at = data.find("endstream", from);
    endStream_ = at == std::string_view::npos ? data.size() : at;
  }
  return endStream_ == data.size() ? std::string_view::npos : endStream_;
}

void FileObjectReader::Warn(ErrorCode code, std::string message, int32_t objectNumber, int64_t offset) const {
  if (services_.Warn) services_.Warn(Warning{code, std::move(message), objectNumber, offset});
}

FileObjectReader::ReadResult FileObjectReader::ReadAt(int64_t position, int32_t expectedNumber,
                                                      int32_t expectedGeneration) {
  ReadResult result;
  if (position <= 0) return result;
  if (position >= file_.Size()) {
    Warn(ErrorCode::CrossReference, Format(res::kObjectNotAtOffset, expectedNumber, position), expectedNumber, position);
    return result;
  }
  if (depth_ >= kMaxReadDepth) return result;
  DepthScope depth(depth_);

  std::unique_ptr<IndirectObject> object;
  try {
    file_.Seek(position);
    ObjectPtr read = file_.ReadObject();
    if (!read || !read->IsIndirectObject()) ThrowWrongKind(okIndirectObject, read.get());
    object.reset(static_cast<IndirectObject*>(read.release()));
  } catch (Exception& e) {
    // The parser knows the bad token, not which object it was reading.
    if (expectedNumber > 0) {
      e.AddDetail(Format(res::kObjectAtOffset, expectedNumber, position));
    } else {
      e.AddDetail(Format(res::kAtOffset, position));
    }
    throw;
  }
  if ((expectedNumber >= 0 && object->ObjectNumber() != expectedNumber) ||
      (expectedGeneration >= 0 && object->Generation() != expectedGeneration)) {
    Warn(ErrorCode::CrossReference, Format(res::kObjectNotAtOffset, expectedNumber, position), expectedNumber, position);
    return result;
  }
  auto* stream = object->Value()->As<StreamObject>();
  if (stream) {
    const int64_t start = file_.ReadStreamStart();
    const StreamExtent extent = LocateStreamData(*stream, start);
    stream->SetData(file_.TakeStreamData(start, extent.Length, object->ObjectNumber(), object->Generation(), &stream->Dict()));
    if (!extent.Found) {
      Warn(ErrorCode::Damaged, Format(res::kStreamDataNotFound, object->ObjectNumber(), start), object->ObjectNumber(), start);
    } else if (extent.Repaired) {
      Warn(ErrorCode::Damaged, Format(res::kStreamLengthRepaired, object->ObjectNumber()), object->ObjectNumber());
    }
    result.LengthRepaired = extent.Repaired || !extent.Found;
    result.DataMissing = !extent.Found;
  }
  result.Object = std::move(object);
  return result;
}

// The length a stream dictionary gives under key, when it is a usable one:
// an integer (here or in an object of its own) that keeps the data inside
// the file.
std::optional<int64_t> FileObjectReader::DeclaredLength(DictObject& dict, std::string_view key, int64_t start) {
  Object* value = dict.Lookup(key);
  std::optional<int64_t> length;
  if (auto* reference = ObjectAs<Reference>(value)) {
    if (services_.IndirectLength) length = services_.IndirectLength(*reference, NameIs(dict.Lookup("/Type"), "/XRef"));
  } else {
    length = sarvane::pdf::IntegerOf(value);
  }
  if (!length || *length < 0 || *length > file_.Size() - start) return std::nullopt;
  return length;
}

// Where the data of a stream ends, tried in order: the declared /Length, then
// /Length1, then the first "endstream" before the next object starts.
FileObjectReader::StreamExtent FileObjectReader::LocateStreamData(StreamObject& stream, int64_t start) {
  DictObject& dict = stream.Dict();
  const std::optional<int64_t> declared = DeclaredLength(dict, "/Length", start);
  if (declared && file_.EndStreamFollows(start + *declared)) return {*declared, false, true};
  const std::optional<int64_t> length1 = DeclaredLength(dict, "/Length1", start);
  if (length1 && file_.EndStreamFollows(start + *length1)) return {*length1, true, true};

  const std::string_view data = file_.Data();
  const auto from = static_cast<size_t>(start);
  const size_t boundary = searches_.Boundary(data, from);
  size_t found = searches_.EndStream(data, from);
  if (found >= boundary) found = std::string_view::npos;
  if (found != std::string_view::npos) {
    // The line end before "endstream" belongs to the keyword, not the data.
    size_t end = found;
    if (end > from && data[end - 1] == '\n') --end;
    if (end > from && data[end - 1] == '\r') --end;
    return {static_cast<int64_t>(end - from), true, true};
  }
  // A damaged keyword after data of the declared length: the declared
  // length is still the best account of the data.
  if (declared && *declared > 0) return {*declared, true, true};
  return {0, true, false};
}

}  // namespace sarvane::pdf::doc
