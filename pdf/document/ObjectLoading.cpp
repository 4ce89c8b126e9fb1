// Loading objects once the file is open: an object read at its offset
// (FileObjectReader's work, with the document's bookkeeping), fetching an
// object from the store or the file, collecting what an object refers to
// into the store, and the one routine that copies a tree with its
// references resolved.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/document/Document.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameIs;

using sarvane::pdf::NameObject;
using sarvane::pdf::StringObject;

namespace {

int64_t IdentityKey(int32_t objectNumber, int32_t generation) {
  return (static_cast<int64_t>(objectNumber) << 16) ^ static_cast<uint16_t>(generation);
}

}  // namespace

// ------------------------------------------------------- locating, reading

int64_t Document::ObjectOffset(int32_t objectNumber) const { return xref_.ObjectOffset(objectNumber); }

std::unique_ptr<IndirectObject> Document::ReadIndirectObjectAt(int64_t position, int32_t expectedNumber,
                                                               int32_t expectedGeneration, bool* lengthRepaired) {
  if (lengthRepaired) *lengthRepaired = false;
  if (!objectReader_) return nullptr;
  FileObjectReader::ReadResult read = objectReader_->ReadAt(position, expectedNumber, expectedGeneration);
  if (read.DataMissing) unreadableStreams_.insert(read.Object->ObjectNumber());
  if (lengthRepaired) *lengthRepaired = read.LengthRepaired;
  return std::move(read.Object);
}

FileObjectReader::Services Document::FileObjectServices() {
  FileObjectReader::Services services;
  // A length held in an object of its own is loaded first; a
  // cross-reference stream is read before the objects are, so its length
  // object is read for the moment only.
  services.IndirectLength = [this](Reference& length, bool crossReferenceStream) -> std::optional<int64_t> {
    if (crossReferenceStream) {
      const ObjectPtr copy = LoadObjectCopy(&length);
      return sarvane::pdf::IntegerOf(copy.get());
    }
    CollectReference(&length);
    return sarvane::pdf::IntegerOf(store_->Resolve(&length));
  };
  services.Warn = ForwardedWarnings();
  return services;
}

std::unique_ptr<IndirectObject> Document::ReadObjectFromFile(int32_t objectNumber, int32_t generation,
                                                             bool* lengthRepaired) {
  if (lengthRepaired) *lengthRepaired = false;
  const int64_t offset = ObjectOffset(objectNumber);
  if (offset <= 0) return nullptr;
  return ReadIndirectObjectAt(offset, objectNumber, generation, lengthRepaired);
}

IndirectObject* Document::StoreRead(std::unique_ptr<IndirectObject> object, bool lengthRepaired) {
  IndirectObject* stored = store_->Store(std::move(object));
  if (lengthRepaired) store_->SetLengthRepaired(stored, true);
  return stored;
}

bool Document::StreamDataMissing(const IndirectObject& object) const {
  return object.DocumentNumber() == documentNumber_ && unreadableStreams_.count(object.ObjectNumber()) != 0;
}

// ---------------------------------------------------------------- fetching

// In the store under its identity; else, for an object of this document's
// file of which no version is stored, read from the file (not stored).
// anyGeneration also takes the stored generation 0 and whatever generation
// the file has at the object's offset.
Document::FetchedObject Document::FetchObject(const Reference& reference, bool anyGeneration) {
  FetchedObject result;
  result.Object = store_->Find(&reference);
  if (result.Object) return result;
  const int32_t number = reference.ObjectNumber();
  if (reference.DocumentNumber() != documentNumber_ || number <= 0) return result;
  if (IndirectObject* stored = store_->Find(documentNumber_, number, 0)) {
    if (anyGeneration) result.Object = stored;
    return result;
  }
  if (!reader_) return result;
  result.Owned = ReadObjectFromFile(number, anyGeneration ? -1 : reference.Generation(), &result.LengthRepaired);
  result.Object = result.Owned.get();
  return result;
}

// ------------------------------------------------------------- collecting

// The walk keeps its own stack: reference chains through a file (outline
// siblings, page lists) can be far deeper than the machine stack allows.
struct Document::WalkFrame {
  Object* Container;  // an array or a dictionary
  int32_t Index;
};

Object* Document::CollectReferenceStep(Reference* reference) {
  const int32_t number = reference->ObjectNumber();
  if (number <= 0) {
    Warn(ErrorCode::Damaged, Format(res::kInvalidObjectNumber, number), number);
    return nullptr;
  }
  // An object whose own read asks for it (a stream measured by itself) is
  // not read again inside that read.
  if (reference->DocumentNumber() == documentNumber_ && readingObjects_.count(number)) {
    if (IndirectObject* found = store_->Find(reference)) found->IncUseCount();
    return nullptr;
  }
  readingObjects_.insert(number);
  FetchedObject fetched;
  try {
    fetched = FetchObject(*reference, false);
  } catch (...) {
    readingObjects_.erase(number);
    throw;
  }
  readingObjects_.erase(number);
  if (!fetched.Object) return nullptr;
  if (!fetched.Owned) {
    fetched.Object->IncUseCount();
    return nullptr;
  }
  // The read may have stored the object already (a stream whose length
  // object is itself).
  if (IndirectObject* found = store_->Find(reference)) {
    found->IncUseCount();
    return nullptr;
  }
  // Stored before its value is walked, so that a cycle ends here.
  fetched.Owned->IncUseCount();
  IndirectObject* stored = StoreRead(std::move(fetched.Owned), fetched.LengthRepaired);
  return stored->Value();
}

void Document::ApplyDestinationRule(DictObject& dict, int32_t index) {
  if (!NamedDestinationLookup) return;
  const std::string& key = dict.KeyName(index);
  if (key != "/Dest" && key != "/D") return;
  if (key == "/D") {
    // A remote, embedded or launch target names a destination elsewhere.
    const Object* s = store_->Resolve(dict.Lookup("/S"));
    if (NameIs(s, "/GoToR") || NameIs(s, "/GoToE") || NameIs(s, "/Launch")) return;
  }
  const std::optional<std::string> name = NamedDestinations::PlainName(dict.ValueAt(index));
  if (!name) return;
  if (const Object* destination = NamedDestinationLookup(*name)) {
    dict.PutValueAt(index, destination->Clone());
  }
}

void Document::Collect(Object* object) {
  std::vector<WalkFrame> stack;
  // Starts the walk of one value; containers are pushed, references loaded.
  auto visit = [&](Object* value, bool insideArray) {
    while (value) {
      switch (value->Kind()) {
        case sarvane::pdf::okArray:
        case sarvane::pdf::okDictionary:
          stack.push_back({value, 0});
          return;
        case sarvane::pdf::okStream:
          if (insideArray) {
            Warn(ErrorCode::Syntax, std::string(res::kStreamInsideArray));
            return;
          }
          stack.push_back({&static_cast<StreamObject*>(value)->Dict(), 0});
          return;
        case sarvane::pdf::okIndirectObject:
          value = static_cast<IndirectObject*>(value)->Value();
          break;
        case sarvane::pdf::okIndirectReference:
          // Gives the value of an object stored just now, or nothing; each
          // round stores a new object, so a chain of references ends.
          value = CollectReferenceStep(static_cast<Reference*>(value));
          break;
        default:
          return;
      }
      insideArray = false;
    }
  };
  visit(object, false);
  while (!stack.empty()) {
    WalkFrame& frame = stack.back();
    Object* container = frame.Container;
    if (auto* array = container->As<ArrayObject>()) {
      if (frame.Index >= array->Count()) {
        stack.pop_back();
        continue;
      }
      Object* item = array->ItemAt(frame.Index++);
      visit(item, true);
      continue;
    }
    auto* dict = static_cast<DictObject*>(container);
    if (frame.Index >= dict->Count()) {
      stack.pop_back();
      continue;
    }
    const int32_t index = frame.Index++;
    Object* value = dict->ValueAt(index);
    if (value && (value->IsString() || value->IsName())) {
      ApplyDestinationRule(*dict, index);
      continue;
    }
    visit(value, false);
  }
}

void Document::CollectReference(Reference* reference) { Collect(reference); }

// --------------------------------------------------------------- copying

ObjectPtr Document::LoadObjectCopy(const Reference* reference) {
  if (!reference) return nullptr;
  Reference current(reference->DocumentNumber(), reference->Generation(), reference->ObjectNumber());
  for (int hop = 0; hop < kMaxReferenceHops; ++hop) {
    FetchedObject fetched = FetchObject(current, false);
    IndirectObject* object = fetched.Object;
    if (!object) return nullptr;
    // A stream read here still brings what its dictionary refers to.
    if (fetched.Owned && object->Value()->IsStream()) Collect(object->Value());
    object->IncUseCount();
    const auto* next = object->Value()->As<Reference>();
    if (!next) return object->Value()->Clone();
    current.SetDocumentNumber(next->DocumentNumber());
    current.SetGeneration(next->Generation());
    current.SetObjectNumber(next->ObjectNumber());
  }
  return nullptr;
}

// One copy of a tree with its references resolved. Every indirect object is
// fetched once per copy however often it is met, and every node the copy
// makes is paid for from the document's expansion budget, so that a small
// file whose objects share each other many times over cannot make a copy
// exponentially large.
struct Document::TreeCopy {
  doc::Document& Document;
  CopyOptions Options;
  std::unordered_map<int64_t, FetchedObject> Fetched;
  std::unordered_set<int64_t> OnPath;  // the references being expanded
  int32_t Expanding = 0;      // the innermost object being expanded, for messages

  ObjectPtr Copy(const Object* object, int depth) {
    if (!object) return nullptr;
    if (depth > kMaxResolveDepth) throw Error(ErrorCode::Damaged, Format(res::kNestingTooDeep, kMaxResolveDepth));
    Document.SpendExpansionBudget(Expanding);
    switch (object->Kind()) {
      case sarvane::pdf::okArray: {
        const auto& array = *static_cast<const ArrayObject*>(object);
        auto result = std::make_unique<ArrayObject>();
        for (int32_t i = 0; i < array.Count(); ++i) result->Add(Copy(array.ItemAt(i), depth + 1));
        return result;
      }
      case sarvane::pdf::okDictionary: {
        const auto& dict = *static_cast<const DictObject*>(object);
        auto result = std::make_unique<DictObject>();
        for (int32_t i = 0; i < dict.Count(); ++i) {
          result->AddValue(dict.KeyName(i), Copy(dict.ValueAt(i), depth + 1));
        }
        return result;
      }
      case sarvane::pdf::okIndirectReference:
        return CopyReference(*static_cast<const Reference*>(object), depth);
      case sarvane::pdf::okIndirectObject:
        return Copy(static_cast<const IndirectObject*>(object)->Value(), depth + 1);
      default:
        return object->Clone();
    }
  }

  ObjectPtr CopyReference(const Reference& reference, int depth) {
    const int64_t key = IdentityKey(reference.ObjectNumber(), reference.Generation());
    if (OnPath.count(key)) {
      // A reference back into its own chain.
      if (Options.CycleAsReference) return reference.Clone();
      return std::make_unique<sarvane::pdf::NullObject>();
    }
    auto it = Fetched.find(key);
    if (it == Fetched.end()) {
      it = Fetched.emplace(key, Document.FetchObject(reference, Options.AnyGeneration)).first;
      // A read from the file is paid for like a node: what it brings in is
      // paid for again as it is copied. (Charging its whole size here would
      // make a tree written out directly cost twice on reading back.)
      if (it->second.Owned) Document.SpendExpansionBudget(reference.ObjectNumber());
    }
    IndirectObject* target = it->second.Object;
    if (!target) return std::make_unique<sarvane::pdf::NullObject>();
    // A stream is only ever an object of its own: it cannot be copied into
    // another value.
    if (target->Value()->IsStream()) {
      if (Options.CycleAsReference) return reference.Clone();
      return std::make_unique<sarvane::pdf::NullObject>();
    }
    if (Options.CountUses) target->IncUseCount();
    OnPath.insert(key);
    const int32_t outer = Expanding;
    Expanding = reference.ObjectNumber();
    ObjectPtr result = Copy(target->Value(), depth + 1);
    Expanding = outer;
    OnPath.erase(key);
    return result;
  }
};

ObjectPtr Document::CopyResolved(const Object* object, const CopyOptions& options) {
  TreeCopy copy{*this, options, {}, {}, 0};
  if (const auto* indirect = ObjectAs<IndirectObject>(object)) copy.Expanding = indirect->ObjectNumber();
  return copy.Copy(object, 0);
}

ObjectPtr Document::ResolveDeep(const Object* object) {
  return CopyResolved(object, {.CountUses = true, .CycleAsReference = true, .AnyGeneration = false});
}

ObjectPtr Document::DetachedCopy(const Object* object) {
  return CopyResolved(object, {.CountUses = false, .CycleAsReference = false, .AnyGeneration = true});
}

void Document::ResetExpansionBudget() {
  const int64_t objects = std::max<int64_t>(xref_.EntryCount(), store_ ? store_->ObjectCount() : 0);
  // The file's size allows for reading and copying once what the file
  // holds directly (a node takes at least a byte or two of the file).
  expansionBudget_ = kExpansionPerObject * objects + fileSize_ + kExpansionAllowance;
  expansionLimit_ = expansionBudget_;
}

void Document::SpendExpansionBudget(int32_t expanding, int64_t nodes) {
  expansionBudget_ -= nodes;
  if (expansionBudget_ >= 0) return;
  throw Error(ErrorCode::Expansion, Format(res::kExpansionTooLarge, expanding, expansionLimit_));
}

int64_t Document::CountDirectNodes(const Object& object) {
  int64_t count = 0;
  std::vector<const Object*> pending{&object};
  while (!pending.empty()) {
    const Object* node = pending.back();
    pending.pop_back();
    ++count;
    if (const auto* array = node->As<ArrayObject>()) {
      for (int32_t i = 0; i < array->Count(); ++i) pending.push_back(array->ItemAt(i));
    } else if (const auto* dict = node->As<DictObject>()) {
      for (int32_t i = 0; i < dict->Count(); ++i) pending.push_back(dict->ValueAt(i));
    } else if (const auto* stream = node->As<StreamObject>()) {
      pending.push_back(&stream->Dict());
    }
  }
  return count;
}

// -------------------------------------------------------------- releasing

void Document::ReleaseReferences(const Object* object) {
  if (!object) return;
  switch (object->Kind()) {
    case sarvane::pdf::okArray: {
      const auto& array = *static_cast<const ArrayObject*>(object);
      for (int32_t i = 0; i < array.Count(); ++i) ReleaseReferences(array.ItemAt(i));
      break;
    }
    case sarvane::pdf::okDictionary: {
      const auto& dict = *static_cast<const DictObject*>(object);
      for (int32_t i = 0; i < dict.Count(); ++i) ReleaseReferences(dict.ValueAt(i));
      break;
    }
    case sarvane::pdf::okStream:
      ReleaseReferences(&static_cast<const StreamObject*>(object)->Dict());
      break;
    case sarvane::pdf::okIndirectReference: {
      IndirectObject* target = store_->Find(static_cast<const Reference*>(object));
      if (target && target->UseCount() > 0) target->DecUseCount();
      break;
    }
    case sarvane::pdf::okIndirectObject: {
      auto* indirect = const_cast<IndirectObject*>(static_cast<const IndirectObject*>(object));
      if (indirect->UseCount() > 0) indirect->DecUseCount();
      break;
    }
    default:
      return;
  }
}

}  // namespace sarvane::pdf::doc
