// Reading the cross-reference chain from startxref and the trailer entries
// its sections carry.
#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

#include "pdf/document/CrossReferenceReader.h"

#include "pdf/document/CorruptedFileError.h"
#include "pdf/document/Messages.h"
#include "pdf/document/ObjectHeader.h"
#include "pdf/document/StructureNumbers.h"

namespace sarvane::pdf::doc {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The reader holds references to the parser, the table and the trailer, so all three must outlive
// it. The file size is read once here, and Read and SectionAt bound offsets by it.
CrossReferenceReader::CrossReferenceReader(Parser& file, XRefTable& entries, TrailerInfo& trailer,
                                           Services services)
    : file_(file), entries_(entries), trailer_(trailer), services_(std::move(services)), fileSize_(file.Size()) {}

// Without a Resolve service a reference comes back unchanged. A /W or /Index written as a
// reference then fails the array test in StoreStreamSection and raises an error.
const Object* CrossReferenceReader::Resolved(const Object* object) const {
  return services_.Resolve ? services_.Resolve(object) : object;
}

void CrossReferenceReader::Warn(ErrorCode code, std::string message, int32_t objectNumber, int64_t offset) const {
  if (services_.Warn) services_.Warn(Warning{code, std::move(message), objectNumber, offset});
}

void CrossReferenceReader::Status(std::string_view text) const {
  if (services_.Status) services_.Status(text);
}

// Without an ObjectAt service this gives nullptr, so every cross-reference stream section raises
// ErrorCode::WrongKind.
std::unique_ptr<IndirectObject> CrossReferenceReader::ObjectAt(int64_t offset) const {
  return services_.ObjectAt ? services_.ObjectAt(offset) : nullptr;
}

// The cross-reference chain from startxref, and the catalog where it says.
void CrossReferenceReader::Read() {
  // A negative or zero startxref passes this test, but SectionAt rejects any offset at or below
  // zero. It then fails as "no section" instead.
  const int64_t start = file_.FindStartXRef();
  if (start >= fileSize_) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kStartXRefPastEnd, start));
  const auto [kind, at] = SectionAt(start);
  if (kind == SectionKind::None) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kNoSectionAtStartXRef, start));
  if (kind == SectionKind::Stream) Status(res::kReadingXRefStream);
  // The chain starts at the adjusted offset: for example, if startxref points at the line end
  // before "xref", the start is one byte further on.
  ReadChain(at, kind);
  // This runs only after the whole chain is stored. The root number then comes from the newest
  // trailer, and its offset from the newest section that lists it.
  CheckCatalogPlacement();
  // Objects after the last startxref belong to an update whose
  // cross-reference was lost: reading the older revision would drop them.
  const size_t keyword = file_.Data().rfind("startxref");
  if (keyword != std::string_view::npos) {
    const int64_t after = FirstObjectHeaderAfter(static_cast<int64_t>(keyword));
    if (after >= 0) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kObjectsAfterLastSection, after), -1, after);
  }
}

// Tables whose offsets lead nowhere are met in damaged files; the catalog
// is where that shows first, and a rebuilt table is the cure.
void CrossReferenceReader::CheckCatalogPlacement() const {
  const int32_t root = trailer_.RootNumber;
  if (root <= 0) throw CorruptedFileError(ErrorCode::CrossReference, std::string(res::kNoRootInTrailer));
  const sarvane::pdf::XRefStreamEntry* entry = entries_.StreamEntry(root);
  // A type 2 entry is an object kept inside an object stream, so it has no byte offset to check.
  // It is accepted as long as no table entry gave the root an offset.
  if (entry && entry->Type == 2 && entries_.ObjectOffset(root) == 0) return;
  const int64_t offset = entries_.ObjectOffset(root);
  if (offset <= 0) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kCatalogMissing, root), root);
  // Only the object number in the header is compared; its generation is not checked here.
  const std::optional<ObjectHeader> header = ObjectHeaderAt(file_.Data(), static_cast<size_t>(offset));
  if (!header || header->Number != root) {
    throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kCatalogNotAtOffset, root, offset), root, offset);
  }
}

// A section at offset, or at the first non-blank byte after it: offsets
// that land on the line end before "xref" or on the blank before an object
// header are common and every reader takes them.
std::pair<CrossReferenceReader::SectionKind, int64_t> CrossReferenceReader::SectionAt(int64_t offset) const {
  // Offset 0 is the file header, so no section can start there.
  if (offset <= 0 || offset >= fileSize_) return {SectionKind::None, offset};
  const std::string_view data = file_.Data();
  auto at = static_cast<size_t>(offset);
  // At most 64 blank bytes are skipped. An offset followed by a longer run of whitespace is
  // reported as having no section.
  while (at < data.size() && at - static_cast<size_t>(offset) < 64 && Parser::IsWhitespace(data[at])) {
    ++at;
  }
  if (data.substr(at, 4) == "xref") return {SectionKind::Table, static_cast<int64_t>(at)};
  // A leading digit is all that marks a stream section here. Whether an actual stream object is
  // there is found out only when ObjectAt reads it.
  if (at < data.size() && IsDigit(data[at])) return {SectionKind::Stream, static_cast<int64_t>(at)};
  return {SectionKind::None, offset};
}

// It takes int64_t so that callers can pass first + count - 1 without 32-bit overflow. The range
// is 0 to kMaxObjectNumber.
void CrossReferenceReader::CheckObjectNumber(int64_t objectNumber) const {
  if (objectNumber < 0 || objectNumber > kMaxObjectNumber) {
    throw Error(ErrorCode::CrossReference, 
        Format(res::kXRefObjectNumber, objectNumber));
  }
}

// Each entry is set only while it is still empty. The walk reads the startxref section first and
// then follows /Prev, so the newest trailer that carries an entry sets it, as the /ID test shows.
void CrossReferenceReader::ApplyTrailerEntries(const DictObject& dict) {
  if (trailer_.RootNumber == -1) {
    if (const auto* root = ObjectAs<Reference>(dict.Lookup("/Root"))) {
      trailer_.RootNumber = root->ObjectNumber();
    }
  }
  if (!identifier_) {
    if (Object* id = dict.Lookup("/ID")) identifier_ = id->Clone();
  }
  if (!trailer_.Encryption) {
    if (Object* encrypt = dict.Lookup("/Encrypt")) trailer_.Encryption = encrypt->Clone();
  }
  if (!trailer_.Information && !directInformation_) {
    Object* info = dict.Lookup("/Info");
    if (const auto* ref = ObjectAs<Reference>(info)) {
      // A new Reference is built from the fields of the one in the trailer.
      trailer_.Information = std::make_unique<Reference>(ref->DocumentNumber(), ref->Generation(), ref->ObjectNumber());
    } else if (info && info->IsDictionary()) {
      // Written into the trailer itself: taken as the information dictionary.
      directInformation_ = true;
      if (services_.DirectInformation) services_.DirectInformation(info->Clone());
    }
  }
  int64_t size = 0;
  if (Object* sizeObject = dict.Lookup("/Size")) {
    // The bound is inclusive: /Size 8388608 passes, since its largest object number is 8388607.
    // /Size 0 is also accepted. The check keeps the cast below within int32_t.
    if (!IntegerValue(sizeObject, size) || size < 0 || size - 1 > kMaxObjectNumber) {
      throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Size"));
    }
    // The largest /Size across sections wins, not the newest. For example, sizes 4 and then 5 give
    // 5.
    largestSize_ = std::max(largestSize_, static_cast<int32_t>(size));
  }
}

// The sections form a chain through /Prev, and a hybrid section also points
// at a cross-reference stream through /XRefStm. Older sections are stored
// first so that newer entries replace theirs: each section is stored after
// everything it points at, which is a post-order walk. The walk keeps its own
// stack (chains can be long) and reads each offset once (chains can loop).
void CrossReferenceReader::ReadChain(int64_t start, SectionKind startKind) {
  struct Frame {
    int64_t Offset;
    SectionKind Kind;
    int Phase;  // 0 not read, 1 /Prev pushed, 2 /XRefStm pushed
    int64_t Prev;
    int64_t XRefStm;
  };
  std::vector<Frame> stack;
  // The set is keyed by offsets as written in /Prev and /XRefStm; the start is keyed by its
  // adjusted offset.
  std::unordered_set<int64_t> visited;
  visited.insert(start);
  stack.push_back({start, startKind, 0, -1, -1});

  auto follow = [&](int64_t offset, bool mustBeStream) {
    // -1 is the Frame default for an entry that is absent.
    if (offset < 0) return;
    if (visited.count(offset)) {
      Warn(ErrorCode::CrossReference, Format(res::kXRefLoop, offset), -1, offset);
      return;
    }
    const auto [kind, at] = SectionAt(offset);
    // /XRefStm must lead to a stream. A table found there is warned about and not read.
    if (kind == SectionKind::None || (mustBeStream && kind != SectionKind::Stream)) {
      Warn(ErrorCode::CrossReference, Format(res::kXRefNotFound, offset), -1, offset);
      return;
    }
    visited.insert(offset);
    stack.push_back({at, kind, 0, -1, -1});
  };

  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Phase == 0) {
      // The phase is advanced before reading. The next time this frame is on top, it moves on to
      // its /XRefStm.
      frame.Phase = 1;
      std::unique_ptr<DictObject> trailerDict;
      std::unique_ptr<IndirectObject> streamObject;
      const DictObject* dict = nullptr;
      if (frame.Kind == SectionKind::Table) {
        Status(res::kReadingXRefTable);
        file_.Seek(frame.Offset);
        trailerDict = file_.ReadTrailer();
        dict = trailerDict.get();
      } else {
        streamObject = ObjectAt(frame.Offset);
        // The trailer entries are taken from the stream's dictionary. The same stream is read
        // again when StoreStreamSection stores the entries.
        const auto* stream = streamObject ? streamObject->Value()->As<StreamObject>() : nullptr;
        if (!stream) throw Error(ErrorCode::WrongKind, Format(res::kNoXRefStreamAt, frame.Offset));
        dict = &stream->Dict();
      }
      ApplyTrailerEntries(*dict);
      int64_t value = 0;
      if (Object* prev = dict->Lookup("/Prev")) {
        if (!IntegerValue(prev, value)) throw Error(ErrorCode::WrongKind, Format(res::kSectionEntryNotNumber, "/Prev", frame.Offset));
        frame.Prev = value;
      }
      if (frame.Kind == SectionKind::Table) {
        if (Object* xrefStm = dict->Lookup("/XRefStm")) {
          if (!IntegerValue(xrefStm, value)) throw Error(ErrorCode::WrongKind, Format(res::kSectionEntryNotNumber, "/XRefStm", frame.Offset));
          frame.XRefStm = value;
        }
      }
      const int64_t prev = frame.Prev;
      follow(prev, false);  // may reallocate the stack: frame is not used after this
    } else if (frame.Phase == 1) {
      frame.Phase = 2;
      const int64_t xrefStm = frame.XRefStm;
      follow(xrefStm, true);
    } else {
      // This is a copy, because pop_back destroys the frame that the reference points to. The
      // section is stored only after its /Prev and /XRefStm have been, so its entries replace
      // theirs.
      const Frame done = frame;
      stack.pop_back();
      if (done.Kind == SectionKind::Table) {
        StoreTableSection(done.Offset);
      } else {
        StoreStreamSection(done.Offset);
      }
    }
  }
}

void CrossReferenceReader::StoreTableSection(int64_t offset) {
  entries_.BeginSection();
  Parser& r = file_;
  r.Seek(offset);
  while (!r.EndOfData() && !IsDigit(r.PeekChar())) r.Skip(1);
  while (!r.EndOfData()) {
    const int32_t first = StructureInteger<int32_t>(r.ReadToken());
    const int32_t count = StructureInteger<int32_t>(r.ReadToken());
    // A subsection with a count of 0 ends the section, and nothing after it is read.
    if (count == 0) break;
    // An entry is 20 bytes; 18 is the least the lenient reading below takes.
    const int64_t remaining = r.Size() - r.Position();
    // For example, with 360 bytes left at most 20 entries are allowed. This bound also keeps
    // ReserveTableEntries from taking a huge count.
    if (count < 0 || count > remaining / 18) throw Error(ErrorCode::CrossReference, Format(res::kXRefEntriesBeyondData, count));
    CheckObjectNumber(first);
    CheckObjectNumber(static_cast<int64_t>(first) + count - 1);
    entries_.ReserveTableEntries(first, count);
    while (!r.EndOfData() && !IsDigit(r.PeekChar())) r.Skip(1);
    for (int32_t i = 0; i < count; ++i) {
      // The 18 bytes hold a 10-digit offset, a space, a 5-digit generation, a space and the type
      // letter. substr(10, 6) takes the space and the generation digits, so the leading blanks are
      // trimmed.
      const std::string_view entry = r.ReadText(18);
      if (entry.size() < 18) throw Error(ErrorCode::CrossReference, Format(res::kXRefEntriesBeyondData, count));
      sarvane::pdf::XRefEntry item;
      item.Offset = StructureInteger<int64_t>(entry.substr(0, 10));
      std::string_view generation = entry.substr(10, 6);
      while (!generation.empty() && generation.front() == ' ') generation.remove_prefix(1);
      item.Generation = StructureInteger<int32_t>(generation);
      // The type letter ('n' or 'f') is stored as its character code.
      item.Type = static_cast<uint8_t>(entry[17]);
      item.ObjectNumber = first + i;
      // The line end: two bytes as written, one or three in files that are
      // a byte short or long.
      for (int k = 0; k < 3 && (r.PeekChar() == ' ' || r.PeekChar() == '\r' || r.PeekChar() == '\n'); ++k) r.Skip(1);
      entries_.StoreTableEntry(item);
    }
    r.SkipWhitespace();
    // Anything other than "trailer" is read as the header of the next subsection.
    if (r.PeekText(7) == "trailer") break;
  }
}


void CrossReferenceReader::StoreStreamSection(int64_t offset) {
  entries_.BeginSection();
  std::unique_ptr<IndirectObject> object = ObjectAt(offset);
  auto* streamValue = object ? object->Value()->As<StreamObject>() : nullptr;
  if (!streamValue) throw Error(ErrorCode::WrongKind, Format(res::kNoXRefStreamAt, offset));
  auto& stream = *streamValue;
  const DictObject& dict = stream.Dict();

  // /W: three widths of at most eight bytes each.
  const auto* w = ObjectAs<ArrayObject>(Resolved(dict.Lookup("/W")));
  if (!w || w->Count() < 3) throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/W"));
  int64_t widths[3];
  for (int i = 0; i < 3; ++i) {
    if (!IntegerValue(Resolved(w->ItemAt(i)), widths[i])) {
      throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/W"));
    }
    // A width above 8 would shift bits out of the uint64_t built in field.
    if (widths[i] < 0 || widths[i] > 8) throw Error(ErrorCode::CrossReference, Format(res::kXRefFieldWidth, widths[i]));
  }
  const int64_t entrySize = widths[0] + widths[1] + widths[2];
  // All-zero widths would divide by zero when available is computed below.
  if (entrySize == 0) throw Error(ErrorCode::CrossReference, Format(res::kXRefFieldWidth, 0));

  // Subsections: /Index pairs, or (0, /Size).
  std::vector<std::pair<int64_t, int64_t>> subsections;
  if (const Object* indexObject = Resolved(dict.Lookup("/Index"))) {
    const auto* index = ObjectAs<ArrayObject>(indexObject);
    if (!index) throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Index"));
    // An odd final item in /Index is ignored. A pair with a count of 0 stops the reading of any
    // pairs that follow it.
    for (int32_t k = 0; k + 1 < index->Count(); k += 2) {
      int64_t first = 0, count = 0;
      if (!IntegerValue(Resolved(index->ItemAt(k)), first) ||
          !IntegerValue(Resolved(index->ItemAt(k + 1)), count)) {
        throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Index"));
      }
      if (count == 0) break;
      subsections.emplace_back(first, count);
    }
  } else {
    int64_t size = 0;
    if (!IntegerValue(Resolved(dict.Lookup("/Size")), size) || size < 0) {
      throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Size"));
    }
    // A /Size of 0 gives no subsections, so the stream stores no entries.
    if (size > 0) subsections.emplace_back(0, size);
  }

  // The resolver is passed in so that filter entries written as references can be followed.
  const std::string data = DecodedStreamData(stream, services_.Resolve);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Only whole entries count. For example, 100 bytes with widths 1, 2, 1 give 25 entries, and a
  // remainder of fewer bytes is ignored.
  int64_t available = static_cast<int64_t>(data.size()) / entrySize;
  size_t pos = 0;
  // Each field is big-endian. For example, width 2 with bytes 0x01 0x2C gives 300. A field of
  // width 0 takes the given default, and type defaults to 1.
  auto field = [&](int64_t width, int64_t absent) -> int64_t {
    if (width == 0) return absent;
    uint64_t v = 0;
    for (int64_t i = 0; i < width; ++i) v = (v << 8) | bytes[pos++];
    // Values above the int64_t maximum are held at that maximum.
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                          : static_cast<int64_t>(v);
  };
  for (const auto& [first, count] : subsections) {
    // Each count is checked against the entries still unclaimed, so bytes[pos++] never reads past
    // the decoded data.
    if (count < 0 || count > available) throw Error(ErrorCode::CrossReference, Format(res::kXRefEntriesBeyondData, count));
    CheckObjectNumber(first);
    CheckObjectNumber(first + count - 1);
    // The casts fit, since CheckObjectNumber has bounded both first and its last object number.
    entries_.ReserveStreamEntries(static_cast<int32_t>(first), static_cast<int32_t>(count));
    available -= count;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t type = field(widths[0], 1);
      const int64_t field2 = field(widths[1], 0);
      const int64_t field3 = field(widths[2], 0);
      // The type and the third field pass through Clamped32. The second field, which is a byte
      // offset for type 1, is stored as a 64-bit value.
      entries_.StoreStreamEntry(static_cast<int32_t>(first + i), Clamped32(type), field2, Clamped32(field3));
    }
  }
}

}  // namespace sarvane::pdf::doc
