// Opening a file: its header, its cross-reference (CrossReferenceReader),
// the trailer entries the document keeps, and the objects of object streams.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "pdf/document/Document.h"
#include "pdf/document/StructureNumbers.h"
#include "pdf/filters/FilterChain.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameIs;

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
    objectReader_ = std::make_unique<FileObjectReader>(*reader_, FileObjectServices());
    repaired_ = false;

    pdfVersion_ = VersionFromHeader(reader_->ReadHeader());
    CrossReferenceReader crossReference(*reader_, xref_, trailer_, CrossReferenceServices());
    if (repairRequested_) {
      crossReference.Rebuild(*repairCause_);
      repaired_ = true;
    } else {
      try {
        crossReference.Read();
      } catch (const Error& e) {
        if (!TriggersRepair(e.Code())) throw;
        crossReference.Rebuild(e);
        repaired_ = true;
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
    SettleIdentifier(crossReference.TakeIdentifier());
    store_->SetHighestNumber(std::max({0, crossReference.LargestSize() - 1, xref_.HighestObjectNumber()}));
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
    ReleaseReader();
    throw;
  }
}

CrossReferenceReader::Services Document::CrossReferenceServices() {
  CrossReferenceReader::Services services;
  services.ObjectAt = [this](int64_t offset) { return ReadIndirectObjectAt(offset); };
  services.Resolve = StoreResolver();
  services.Warn = ForwardedWarnings();
  services.Status = [this](std::string_view text) { StatusMessage(text); };
  services.DirectInformation = [this](ObjectPtr info) {
    if (InformationHandler) InformationHandler(std::move(info));
  };
  return services;
}

sarvane::pdf::ObjectResolver Document::StoreResolver() const {
  return [store = store_.get()](const Object* object) -> const Object* {
    return store->Resolve(const_cast<Object*>(object));
  };
}

PdfVersion Document::VersionFromHeader(int32_t header) {
  if (header == 20) return pvPDF20;
  if (header == 18) return pvPDF18;
  return static_cast<PdfVersion>(std::clamp(header - 10, 0, 7));
}

// The /ID as the trailer wrote it: an array, or a reference that can be
// followed once the cross-reference is complete.
void Document::SettleIdentifier(ObjectPtr pending) {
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
    data = DecodedStreamData(*stream, StoreResolver());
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
      number = StructureInteger<int32_t>(inner.ReadToken());
      relative = StructureInteger<int32_t>(inner.ReadToken());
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
