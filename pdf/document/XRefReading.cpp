// Opening a file: the cross-reference chain, the trailer entries, object
// streams; and the routines that load objects into the store.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

#include "pdf/document/Document.h"
#include "pdf/document/ObjectHeader.h"
#include "pdf/filters/FilterChain.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameIs;

using sarvane::pdf::IntegerObject;
using sarvane::pdf::NameObject;
using sarvane::pdf::StringObject;

namespace {

// A number of a cross-reference section: a bad one is the section's fault,
// so that reading repairs the file rather than giving up.
int64_t XRefInteger64(std::string_view text) {
  int64_t value = 0;
  if (!ParseInteger(text, value)) {
    throw Error(ErrorCode::CrossReference, Format(sarvane::pdf::res::kNotAnInteger, PrintableToken(text)));
  }
  return value;
}

int32_t XRefInteger(std::string_view text) {
  int32_t value = 0;
  if (!ParseInteger(text, value)) {
    throw Error(ErrorCode::CrossReference, Format(sarvane::pdf::res::kNotAnInteger, PrintableToken(text)));
  }
  return value;
}

// PDF's own limit on the number of indirect objects of a file.
constexpr int32_t kMaxObjectNumber = 8388607;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t Clamped32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The value of an integer object of either width, or nothing.
bool IntegerValue(const Object* object, int64_t& value) {
  const std::optional<int64_t> integer = sarvane::pdf::IntegerOf(object);
  if (integer) value = *integer;
  return integer.has_value();
}

}  // namespace

// ------------------------------------------------------------------ opening

void Document::OpenDocumentFile(sarvane::pdf::ByteStream& file) {
  file.SetPosition(0);
  auto data = std::make_shared<const std::string>(file.ReadBytes(file.Size()));
  OpenDocumentFile(SharedBytes::Of(std::move(data)));
}

void Document::OpenDocumentFile(SharedBytes fileData) {
  try {
    // Bytes before the header (a mail gateway's, a server's): the offsets
    // inside count from the header, as the program that wrote them saw it.
    const int64_t header = Parser::FindHeader(fileData.Bytes);
    if (header > 0) fileData.Bytes.remove_prefix(static_cast<size_t>(header));
    reader_ = std::make_unique<Parser>(documentNumber_, std::move(fileData));
    fileSize_ = reader_->Size();
    searches_ = StreamSearches();
    objectNumberLimit_ = kMaxObjectNumber;
    largestSize_ = 0;
    repaired_ = false;

    pdfVersion_ = VersionFromHeader(reader_->ReadHeader());
    if (repairRequested_) {
      RebuildCrossReference(*repairCause_);
    } else {
      try {
        ReadCrossReference();
      } catch (const Error& e) {
        if (!TriggersRepair(e.Code())) throw;
        RebuildCrossReference(e);
      }
    }

    const bool encrypted = trailer_.Encryption && !trailer_.Encryption->IsNull();
    if (xref_.HasStreamEntries()) {
      // Encrypted object streams can only be read once decryption is set up.
      if (encrypted) {
        objectStreamsPending_ = true;
      } else {
        UnpackObjectStreams();
      }
    }
    SettleIdentifier();
    store_->SetHighestNumber(std::max({0, largestSize_ - 1, xref_.HighestObjectNumber()}));
    ResetExpansionBudget();

    if (encrypted) {
      ObjectPtr resolved = ResolveDeep(trailer_.Encryption.get());
      trailer_.Encryption = std::move(resolved);
      isEncrypted_ = true;
    } else {
      isEncrypted_ = false;
    }
    isLoaded_ = true;
  } catch (...) {
    reader_.reset();
    throw;
  }
}

PdfVersion Document::VersionFromHeader(int32_t header) {
  if (header == 20) return pvPDF20;
  if (header == 18) return pvPDF18;
  return static_cast<PdfVersion>(std::clamp(header - 10, 0, 7));
}

// The cross-reference chain from startxref, and the catalog where it says.
void Document::ReadCrossReference() {
  const int64_t start = reader_->FindStartXRef();
  if (start >= fileSize_) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kStartXRefPastEnd, start));
  const auto [kind, at] = SectionAt(start);
  if (kind == SectionKind::None) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kNoSectionAtStartXRef, start));
  if (kind == SectionKind::Stream) StatusMessage(res::kReadingXRefStream);
  ReadXRefChain(at, kind);
  CheckCatalogPlacement();
  // Objects after the last startxref belong to an update whose
  // cross-reference was lost: reading the older revision would drop them.
  const size_t keyword = reader_->Data().rfind("startxref");
  if (keyword != std::string_view::npos) {
    const int64_t after = FirstObjectHeaderAfter(static_cast<int64_t>(keyword));
    if (after >= 0) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kObjectsAfterLastSection, after), -1, after);
  }
}

// Tables whose offsets lead nowhere are met in damaged files; the catalog
// is where that shows first, and a rebuilt table is the cure.
void Document::CheckCatalogPlacement() const {
  const int32_t root = trailer_.RootNumber;
  if (root <= 0) throw CorruptedFileError(ErrorCode::CrossReference, std::string(res::kNoRootInTrailer));
  const sarvane::pdf::XRefStreamEntry* entry = xref_.StreamEntry(root);
  if (entry && entry->Type == 2 && ObjectOffset(root) == 0) return;
  const int64_t offset = ObjectOffset(root);
  if (offset <= 0) throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kCatalogMissing, root), root);
  const std::optional<ObjectHeader> header = ObjectHeaderAt(reader_->Data(), static_cast<size_t>(offset));
  if (!header || header->Number != root) {
    throw CorruptedFileError(ErrorCode::CrossReference, Format(res::kCatalogNotAtOffset, root, offset), root, offset);
  }
}

// A section at offset, or at the first non-blank byte after it: offsets
// that land on the line end before "xref" or on the blank before an object
// header are common and every reader takes them.
std::pair<Document::SectionKind, int64_t> Document::SectionAt(int64_t offset) const {
  if (offset <= 0 || offset >= fileSize_) return {SectionKind::None, offset};
  const std::string_view data = reader_->Data();
  auto at = static_cast<size_t>(offset);
  while (at < data.size() && at - static_cast<size_t>(offset) < 64 && Parser::IsWhitespace(data[at])) {
    ++at;
  }
  if (data.substr(at, 4) == "xref") return {SectionKind::Table, static_cast<int64_t>(at)};
  if (at < data.size() && IsDigit(data[at])) return {SectionKind::Stream, static_cast<int64_t>(at)};
  return {SectionKind::None, offset};
}

void Document::CheckObjectNumber(int64_t objectNumber) const {
  if (objectNumber < 0 || objectNumber > objectNumberLimit_) {
    throw Error(ErrorCode::CrossReference, 
        Format(res::kXRefObjectNumber, objectNumber));
  }
}

void Document::ApplyTrailerEntries(const DictObject& dict) {
  if (trailer_.RootNumber == -1) {
    if (const auto* root = ObjectAs<Reference>(dict.Lookup("/Root"))) {
      trailer_.RootNumber = root->ObjectNumber();
    }
  }
  if (!pendingIdentifier_) {
    if (Object* id = dict.Lookup("/ID")) pendingIdentifier_ = id->Clone();
  }
  if (!trailer_.Encryption) {
    if (Object* encrypt = dict.Lookup("/Encrypt")) trailer_.Encryption = encrypt->Clone();
  }
  if (!trailer_.Information && !directInformation_) {
    Object* info = dict.Lookup("/Info");
    if (const auto* ref = ObjectAs<Reference>(info)) {
      trailer_.Information = std::make_unique<Reference>(ref->DocumentNumber(), ref->Generation(),
                                                                       ref->ObjectNumber());
    } else if (info && info->IsDictionary()) {
      // Written into the trailer itself: taken as the information dictionary.
      directInformation_ = true;
      if (InformationHandler) InformationHandler(info->Clone());
    }
  }
  int64_t size = 0;
  if (Object* sizeObject = dict.Lookup("/Size")) {
    if (!IntegerValue(sizeObject, size) || size < 0 || size - 1 > objectNumberLimit_) {
      throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Size"));
    }
    largestSize_ = std::max(largestSize_, static_cast<int32_t>(size));
  }
}

// The sections form a chain through /Prev, and a hybrid section also points
// at a cross-reference stream through /XRefStm. Older sections are stored
// first so that newer entries replace theirs: each section is stored after
// everything it points at, which is a post-order walk. The walk keeps its own
// stack (chains can be long) and reads each offset once (chains can loop).
void Document::ReadXRefChain(int64_t start, SectionKind startKind) {
  struct Frame {
    int64_t Offset;
    SectionKind Kind;
    int Phase;  // 0 not read, 1 /Prev pushed, 2 /XRefStm pushed
    int64_t Prev;
    int64_t XRefStm;
  };
  std::vector<Frame> stack;
  std::unordered_set<int64_t> visited;
  visited.insert(start);
  stack.push_back({start, startKind, 0, -1, -1});

  auto follow = [&](int64_t offset, bool mustBeStream) {
    if (offset < 0) return;
    if (visited.count(offset)) {
      Warn(ErrorCode::CrossReference, Format(res::kXRefLoop, offset), -1, offset);
      return;
    }
    const auto [kind, at] = SectionAt(offset);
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
      frame.Phase = 1;
      std::unique_ptr<DictObject> trailerDict;
      std::unique_ptr<IndirectObject> streamObject;
      const DictObject* dict = nullptr;
      if (frame.Kind == SectionKind::Table) {
        StatusMessage(res::kReadingXRefTable);
        reader_->Seek(frame.Offset);
        trailerDict = reader_->ReadTrailer();
        dict = trailerDict.get();
      } else {
        streamObject = ReadIndirectObjectAt(frame.Offset);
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

void Document::StoreTableSection(int64_t offset) {
  xref_.BeginSection();
  Parser& r = *reader_;
  r.Seek(offset);
  while (!r.EndOfData() && !IsDigit(r.PeekChar())) r.Skip(1);
  while (!r.EndOfData()) {
    const int32_t first = XRefInteger(r.ReadToken());
    const int32_t count = XRefInteger(r.ReadToken());
    if (count == 0) break;
    // An entry is 20 bytes; 18 is the least the lenient reading below takes.
    const int64_t remaining = r.Size() - r.Position();
    if (count < 0 || count > remaining / 18) throw Error(ErrorCode::CrossReference, Format(res::kXRefEntriesBeyondData, count));
    CheckObjectNumber(first);
    CheckObjectNumber(static_cast<int64_t>(first) + count - 1);
    xref_.ReserveTableEntries(first, count);
    while (!r.EndOfData() && !IsDigit(r.PeekChar())) r.Skip(1);
    for (int32_t i = 0; i < count; ++i) {
      const std::string_view entry = r.ReadText(18);
      if (entry.size() < 18) throw Error(ErrorCode::CrossReference, Format(res::kXRefEntriesBeyondData, count));
      sarvane::pdf::XRefEntry item;
      item.Offset = XRefInteger64(entry.substr(0, 10));
      std::string_view generation = entry.substr(10, 6);
      while (!generation.empty() && generation.front() == ' ') generation.remove_prefix(1);
      item.Generation = XRefInteger(generation);
      item.Type = static_cast<uint8_t>(entry[17]);
      item.ObjectNumber = first + i;
      // The line end: two bytes as written, one or three in files that are
      // a byte short or long.
      for (int k = 0; k < 3 && (r.PeekChar() == ' ' || r.PeekChar() == '\r' || r.PeekChar() == '\n'); ++k) r.Skip(1);
      xref_.StoreTableEntry(item);
    }
    r.SkipWhitespace();
    if (r.PeekText(7) == "trailer") break;
  }
}

// The decoded data of a cross-reference or object stream, predictors
// reversed as /DecodeParms asks (PNG from /Predictor 10 on).
std::string Document::DecodedStreamData(StreamObject& stream) {
  const DictObject& dict = stream.Dict();
  const Object* filter = store_->Resolve(dict.Lookup("/Filter"));
  if (!filter || filter->IsNull()) return std::string(stream.DataBytes());
  const sarvane::pdf::ObjectResolver resolve = [this](const Object* object) -> const Object* {
    return store_->Resolve(const_cast<Object*>(object));
  };
  return sarvane::pdf::DecodeChain(stream.DataBytes(), filter, store_->Resolve(dict.Lookup("/DecodeParms")), resolve);
}

void Document::StoreStreamSection(int64_t offset) {
  xref_.BeginSection();
  std::unique_ptr<IndirectObject> object = ReadIndirectObjectAt(offset);
  auto* streamValue = object ? object->Value()->As<StreamObject>() : nullptr;
  if (!streamValue) throw Error(ErrorCode::WrongKind, Format(res::kNoXRefStreamAt, offset));
  auto& stream = *streamValue;
  const DictObject& dict = stream.Dict();

  // /W: three widths of at most eight bytes each.
  const auto* w = ObjectAs<ArrayObject>(store_->Resolve(dict.Lookup("/W")));
  if (!w || w->Count() < 3) throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/W"));
  int64_t widths[3];
  for (int i = 0; i < 3; ++i) {
    if (!IntegerValue(store_->Resolve(w->ItemAt(i)), widths[i])) {
      throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/W"));
    }
    if (widths[i] < 0 || widths[i] > 8) throw Error(ErrorCode::CrossReference, Format(res::kXRefFieldWidth, widths[i]));
  }
  const int64_t entrySize = widths[0] + widths[1] + widths[2];
  if (entrySize == 0) throw Error(ErrorCode::CrossReference, Format(res::kXRefFieldWidth, 0));

  // Subsections: /Index pairs, or (0, /Size).
  std::vector<std::pair<int64_t, int64_t>> subsections;
  if (const Object* indexObject = store_->Resolve(dict.Lookup("/Index"))) {
    const auto* index = ObjectAs<ArrayObject>(indexObject);
    if (!index) throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Index"));
    for (int32_t k = 0; k + 1 < index->Count(); k += 2) {
      int64_t first = 0, count = 0;
      if (!IntegerValue(store_->Resolve(index->ItemAt(k)), first) ||
          !IntegerValue(store_->Resolve(index->ItemAt(k + 1)), count)) {
        throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Index"));
      }
      if (count == 0) break;
      subsections.emplace_back(first, count);
    }
  } else {
    int64_t size = 0;
    if (!IntegerValue(store_->Resolve(dict.Lookup("/Size")), size) || size < 0) {
      throw Error(ErrorCode::CrossReference, Format(res::kInvalidXRefValue, "/Size"));
    }
    if (size > 0) subsections.emplace_back(0, size);
  }

  const std::string data = DecodedStreamData(stream);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int64_t available = static_cast<int64_t>(data.size()) / entrySize;
  size_t pos = 0;
  auto field = [&](int64_t width, int64_t absent) -> int64_t {
    if (width == 0) return absent;
    uint64_t v = 0;
    for (int64_t i = 0; i < width; ++i) v = (v << 8) | bytes[pos++];
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                          : static_cast<int64_t>(v);
  };
  for (const auto& [first, count] : subsections) {
    if (count < 0 || count > available) throw Error(ErrorCode::CrossReference, Format(res::kXRefEntriesBeyondData, count));
    CheckObjectNumber(first);
    CheckObjectNumber(first + count - 1);
    xref_.ReserveStreamEntries(static_cast<int32_t>(first), static_cast<int32_t>(count));
    available -= count;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t type = field(widths[0], 1);
      const int64_t field2 = field(widths[1], 0);
      const int64_t field3 = field(widths[2], 0);
      // Type and the third field are small numbers; past int32 they mean
      // nothing a reader could use, and so they read as the largest one.
      xref_.StoreStreamEntry(static_cast<int32_t>(first + i), Clamped32(type), field2, Clamped32(field3));
    }
  }
}

void Document::SettleIdentifier() {
  ObjectPtr pending = std::move(pendingIdentifier_);
  if (!pending) return;
  if (pending->IsArray()) {
    trailer_.Identifier.reset(static_cast<ArrayObject*>(pending.release()));
  } else if (const auto* ref = pending->As<Reference>()) {
    ObjectPtr value = LoadObjectCopy(ref);
    if (value && value->IsArray()) trailer_.Identifier.reset(static_cast<ArrayObject*>(value.release()));
  }
}

// ---------------------------------------------------------- object streams

// Every object stream is unpacked before any of their objects is walked: a
// stream among them may keep its /Length in an object that sits later in
// the same object stream, or in another one.
void Document::UnpackObjectStreams() {
  objectStreamsPending_ = false;
  std::unordered_set<int32_t> unpacked;
  std::vector<IndirectObject*> toWalk;
  for (const int32_t n : xref_.StreamEntryNumbers()) {
    const sarvane::pdf::XRefStreamEntry* entry = xref_.StreamEntry(n);
    if (!entry || entry->Type != 2) continue;
    // No object number comes near int32's limit; a larger one is no stream.
    const int32_t streamNumber = Clamped32(entry->Field2);
    if (!unpacked.insert(streamNumber).second) continue;
    UnpackObjectStream(streamNumber, toWalk);
  }
  for (IndirectObject* object : toWalk) Collect(object->Value());
}

void Document::UnpackObjectStream(int32_t streamNumber, std::vector<IndirectObject*>& toWalk) {
  const int64_t offset = ObjectOffset(streamNumber);
  if (streamNumber <= 0 || offset <= 0) {
    Warn(ErrorCode::Damaged, Format(res::kObjectStreamSkipped, streamNumber, "not in the file"), streamNumber);
    return;
  }
  std::unique_ptr<IndirectObject> object = ReadIndirectObjectAt(offset, streamNumber);
  if (!object) return;  // reported by ReadIndirectObjectAt
  auto* stream = object->Value()->As<StreamObject>();
  if (!stream) throw Error(ErrorCode::WrongKind, Format(res::kObjectStreamNotStream, streamNumber));
  const DictObject& dict = stream->Dict();
  if (!NameIs(store_->Resolve(dict.Lookup("/Type")), "/ObjStm")) {
    Warn(ErrorCode::WrongKind, Format(res::kObjectStreamSkipped, streamNumber, "/Type is not /ObjStm"), streamNumber);
    return;
  }
  // Image codecs cannot hold objects: their data cannot be decoded here.
  Object* filter = store_->Resolve(dict.Lookup("/Filter"));
  if (filter) {
    const auto* filters = filter->As<ArrayObject>();
    const int32_t count = filters ? filters->Count() : 1;
    for (int32_t i = 0; i < count; ++i) {
      const Object* item = filters ? store_->Resolve(filters->ItemAt(i)) : filter;
      if (NameIs(item, "/DCTDecode")) {
        Warn(ErrorCode::Unsupported, Format(res::kObjectStreamSkipped, streamNumber, "/DCTDecode"), streamNumber);
        return;
      }
    }
  }
  int64_t n = 0, first = 0;
  if (!IntegerValue(store_->Resolve(dict.Lookup("/N")), n)) {
    throw Error(ErrorCode::CrossReference, Format(res::kObjectStreamValue, "/N", streamNumber));
  }
  if (!IntegerValue(store_->Resolve(dict.Lookup("/First")), first)) {
    throw Error(ErrorCode::CrossReference, Format(res::kObjectStreamValue, "/First", streamNumber));
  }
  std::string data;
  try {
    data = DecodedStreamData(*stream);
  } catch (Exception& e) {
    e.AddDetail(Format(res::kObjectStreamHeaderAt, streamNumber));
    throw;
  }
  const auto size = static_cast<int64_t>(data.size());
  // A pair in the header takes at least four bytes ("1 0 ").
  if (first < 0 || first > size) throw Error(ErrorCode::CrossReference, Format(res::kObjectStreamValue, "/First", streamNumber));
  if (n < 0 || n > first / 2 + 1) throw Error(ErrorCode::CrossReference, Format(res::kObjectStreamValue, "/N", streamNumber));
  object.reset();

  Parser inner(documentNumber_, std::move(data));
  for (int64_t i = 0; i < n; ++i) {
    int32_t number = 0, relative = 0;
    try {
      number = XRefInteger(inner.ReadToken());
      relative = XRefInteger(inner.ReadToken());
    } catch (Exception& e) {
      e.AddDetail(Format(res::kObjectStreamHeaderAt, streamNumber));
      throw;
    }
    const int64_t resume = inner.Position();
    if (number <= 0 || relative < 0 || first + relative >= size) continue;
    // Only the live version of an object: the newest cross-reference entry
    // must place it in this stream, and nothing stored may be replaced.
    if (!xref_.IsCompressedIn(number, streamNumber) || store_->Find(documentNumber_, number, 0)) continue;
    inner.Seek(first + relative);
    inner.SetCurrentObject(number, 0);
    ObjectPtr value;
    try {
      value = inner.ReadObject();
    } catch (Exception& e) {
      e.AddDetail(Format(res::kObjectInObjectStream, number, streamNumber));
      throw;
    }
    inner.Seek(resume);
    if (!value) continue;
    if (trailer_.Information && trailer_.Information->ObjectNumber() == number && InformationHandler) {
      InformationHandler(std::move(value));
      continue;
    }
    const auto* valueDict = value->As<DictObject>();
    const bool walked = !(valueDict && NameIs(store_->Resolve(valueDict->Lookup("/Type")), "/Pages"));
    auto indirect = std::make_unique<IndirectObject>(documentNumber_, std::move(value), 0, number);
    if (walked) indirect->IncUseCount();
    IndirectObject* stored = store_->Store(std::move(indirect));
    if (walked) toWalk.push_back(stored);
  }
}

}  // namespace sarvane::pdf::doc
