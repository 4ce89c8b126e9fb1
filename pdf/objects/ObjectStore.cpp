/*
 * Keeps indirect objects as raw owning pointers in an ObjectList under their StoreKey, and indexes
 * each by its (document, object, generation) triple in an IdentityTable that reads identities back
 * through the IdentityAtIndex lambda. Store fills both, and the Find overloads go through the
 * identity table, so the numeric key never decides identity. The resolvers follow references by
 * looking them up here, within kMaxReferenceHops.
 */
#include "pdf/objects/ObjectStore.h"

#include <limits>

#include "pdf/objects/Error.h"
#include "pdf/objects/Messages.h"

namespace sarvane::pdf {

namespace {
// Appends the decimal digits of value (at most ten here) to an accumulator,
// modulo 2^64; only the low bits are kept in the end.
void AppendDigits(uint64_t& acc, uint64_t value) {
  // Scale becomes the first power of ten above value, so all of value's digits are shifted in and
  // zero still adds one digit: 101, 12, 0 gives 101, then 10112, then 101120.
  uint64_t scale = 10;
  while (scale <= value) scale *= 10;
  acc = acc * scale + value;
}
// Negating through int64 keeps INT32_MIN from overflowing; a negative number adds the same digits
// as its magnitude.
uint64_t Magnitude(int32_t n) { return n < 0 ? 0ull - static_cast<uint64_t>(static_cast<int64_t>(n)) : static_cast<uint64_t>(n); }
}  // namespace

ObjectStore::~ObjectStore() { Clear(); }

ObjectIdentity ObjectStore::IdentityOf(const IndirectObject& object) {
  return ObjectIdentity{object.DocumentNumber(), object.ObjectNumber(), object.Generation()};
}

int32_t ObjectStore::StoreKey(int32_t documentNumber, int32_t objectNumber, uint16_t generation) {
  uint64_t acc = 0;
  AppendDigits(acc, Magnitude(documentNumber));
  AppendDigits(acc, Magnitude(objectNumber));
  AppendDigits(acc, generation);
  // For 101, 21474837, 0 the digits give 101214748370, whose low 32 bits are 2430500562; clearing
  // bit 31 leaves 283016914.
  return static_cast<int32_t>(static_cast<uint32_t>(acc) & 0x7FFFFFFFu);
}

int32_t ObjectStore::NewObjectNumber() {
  // Checked before the increment so the counter cannot wrap past the int32 maximum.
  if (highestNumber_ == std::numeric_limits<int32_t>::max()) throw Error(ErrorCode::Internal, Format(sarvane::pdf::res::kInvalidID, highestNumber_));
  return ++highestNumber_;
}

IndirectObject* ObjectStore::Store(std::unique_ptr<IndirectObject> object) {
  if (!object) throw Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kNullObjectError));
  IndirectObject* raw = object.get();
  // Appended while the unique_ptr still owns the object, so a throwing Append leaves nothing
  // unowned; ownership passes to the list only after.
  const int32_t index = objects_.Append(StoreKey(raw->DocumentNumber(), raw->ObjectNumber(), raw->Generation()), raw);
  object.release();
  // The lambda lets the table compare against the identity of the object already stored at each
  // index.
  byIdentity_.Add(IdentityOf(*raw), index, IdentityAtIndex());
  return raw;
}

int32_t ObjectStore::IndexOfObject(int32_t documentNumber, int32_t objectNumber, uint16_t generation) const {
  return byIdentity_.Find(ObjectIdentity{documentNumber, objectNumber, generation}, IdentityAtIndex());
}

IndirectObject* ObjectStore::Find(int32_t documentNumber, int32_t objectNumber, uint16_t generation) const {
  const int32_t index = IndexOfObject(documentNumber, objectNumber, generation);
  return index < 0 ? nullptr : objects_.EntryObject(index);
}

IndirectObject* ObjectStore::Find(const Reference* reference) const {
  if (!reference) return nullptr;
  return Find(reference->DocumentNumber(), reference->ObjectNumber(), reference->Generation());
}

IndirectObject* ObjectStore::Find(const IndirectObject* object) const {
  if (!object) return nullptr;
  return Find(object->DocumentNumber(), object->ObjectNumber(), object->Generation());
}

void ObjectStore::Clear() {
  // The list holds raw owning pointers, so each object is deleted before the list forgets it.
  for (int32_t i = 0; i < objects_.Count(); ++i) delete objects_.EntryObject(i);
  objects_.Clear();
  byIdentity_.Clear();
  // The flags are keyed by pointer, and every flagged object was just deleted.
  lengthRepaired_.clear();
}

void ObjectStore::SetLengthRepaired(const IndirectObject* object, bool repaired) {
  if (!object) return;
  if (repaired) {
    lengthRepaired_.insert(object);
  } else {
    lengthRepaired_.erase(object);
  }
}

bool ObjectStore::LengthRepaired(const IndirectObject* object) const {
  return lengthRepaired_.count(object) != 0;
}

Object* ObjectStore::FollowReferences(Object* object) const {
  for (int hop = 0; object && object->IsIndirectReference(); ++hop) {
    // At most kMaxReferenceHops references are followed, so a circle such as 3 -> 4 -> 3 ends here
    // with nullptr. An IndirectObject passed in is not a reference and comes back unchanged.
    if (hop == kMaxReferenceHops) return nullptr;
    IndirectObject* target = Find(static_cast<Reference*>(object));
    object = target ? target->Value() : nullptr;
  }
  return object;
}

template <typename T>
T* ObjectStore::ResolveAs(Object* object) const {
  object = FollowReferences(object);
  if (!object) return nullptr;
  // A stored null object is not nullptr, so it raises WrongKind here, unlike in ResolveArray.
  if (object->Kind() != T::kKind) throw Error(ErrorCode::WrongKind, std::string(sarvane::pdf::res::kUnexpectedObject));
  return static_cast<T*>(object);
}

DictObject* ObjectStore::ResolveDictionary(Object* object) const {
  return ResolveAs<DictObject>(object);
}
IntegerObject* ObjectStore::ResolveInteger(Object* object) const {
  return ResolveAs<IntegerObject>(object);
}
NameObject* ObjectStore::ResolveName(Object* object) const {
  return ResolveAs<NameObject>(object);
}
StringObject* ObjectStore::ResolveString(Object* object) const {
  return ResolveAs<StringObject>(object);
}

ResolvedArray ObjectStore::ResolveArray(Object* object) const {
  object = FollowReferences(object);
  if (!object || object->IsNull()) return ResolvedArray();
  if (auto* array = object->As<ArrayObject>()) return ResolvedArray(array);
  if (object->IsName()) {
    auto wrapped = std::make_unique<ArrayObject>();
    // The name is cloned, so the stored one stays owned by its tree and the ResolvedArray owns
    // only the new array.
    wrapped->Add(object->Clone());
    return ResolvedArray(std::move(wrapped));
  }
  throw Error(ErrorCode::WrongKind, std::string(sarvane::pdf::res::kUnexpectedObject));
}

Object* ObjectStore::Resolve(Object* object) const {
  // Unlike FollowReferences, an IndirectObject is unwrapped too, each step counting as a hop:
  // indirect object 2, holding a reference to object 1, reaches object 1's value on the third
  // pass.
  for (int hop = 0; object; ++hop) {
    if (hop == kMaxReferenceHops) return nullptr;
    if (auto* ref = object->As<Reference>()) {
      IndirectObject* target = Find(ref);
      object = target ? target->Value() : nullptr;
    } else if (auto* indirect = object->As<IndirectObject>()) {
      object = indirect->Value();
    } else {
      return object;
    }
  }
  return nullptr;
}

}  // namespace sarvane::pdf
