#pragma once
// The object store: every indirect object a document has read or created,
// owned here, in insertion order (the writer numbers objects in this order).
// An object's identity is (document number, object number, generation).
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "pdf/objects/IdentityTable.h"
#include "pdf/objects/ObjectList.h"
#include "pdf/objects/Object.h"

namespace sarvane::pdf {

// The result of ObjectStore::ResolveArray: either an array of the
// caller's tree or a one-item array made for a lone name (then owned here).
class ResolvedArray {
 public:
  ResolvedArray() = default;
  explicit ResolvedArray(ArrayObject* array) : array_(array) {}
  explicit ResolvedArray(std::unique_ptr<ArrayObject> owned)
      : owned_(std::move(owned)), array_(owned_.get()) {}
  ArrayObject* get() const { return array_; }
  ArrayObject* operator->() const { return array_; }
  ArrayObject& operator*() const { return *array_; }
  explicit operator bool() const { return array_ != nullptr; }
  // True when the array was made for a name and is not part of any tree.
  bool IsWrapped() const { return owned_ != nullptr; }

 private:
  std::unique_ptr<ArrayObject> owned_;
  ArrayObject* array_ = nullptr;
};

class ObjectStore {
 public:
  // The most references a resolver follows before it gives up; a chain that
  // long only comes from a reference cycle.
  static constexpr int kMaxReferenceHops = 64;

  ObjectStore() = default;
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  // The numeric key of an object: the decimal digits of the three numbers
  // one after the other, read as one number, low 32 bits. The sign bit is
  // cleared so that every object has a key the table accepts; the key only
  // orders and finds entries, identity is the triple itself.
  static int32_t StoreKey(int32_t documentNumber, int32_t objectNumber, uint16_t generation);

  int32_t HighestNumber() const { return highestNumber_; }
  void SetHighestNumber(int32_t number) { highestNumber_ = number; }
  // Highest number + 1, which becomes the highest number.
  int32_t NewObjectNumber();

  // Takes ownership and appends under the object's key; returns the object.
  // nullptr raises ErrorCode::Syntax.
  IndirectObject* Store(std::unique_ptr<IndirectObject> object);

  // The first stored object with the same identity, or nullptr.
  IndirectObject* Find(const Reference* reference) const;
  IndirectObject* Find(const IndirectObject* object) const;
  IndirectObject* Find(int32_t documentNumber, int32_t objectNumber, uint16_t generation) const;
  int32_t IndexOfObject(int32_t documentNumber, int32_t objectNumber, uint16_t generation) const;
  int32_t IndexOfStoreKey(int32_t key) const { return objects_.IndexOfStoreKey(key); }

  int32_t ObjectCount() const { return objects_.Count(); }
  // "List index out of bounds (%d)" outside 0..ObjectCount-1.
  IndirectObject* ObjectAt(int32_t index) const { return objects_.EntryObject(index); }

  // Frees every stored object; the highest number is kept.
  void Clear();

  // Streams whose data length had to be corrected, read with /Length1 or
  // left empty while loading: their stored /Length does not describe the data.
  void SetLengthRepaired(const IndirectObject* object, bool repaired);
  bool LengthRepaired(const IndirectObject* object) const;

  // Resolvers: the object when it is of the kind; a reference is followed
  // through the store (never the file), repeatedly; nothing for an absent
  // object, a reference that is not stored or a reference cycle; any other
  // kind raises ErrorCode::WrongKind.
  DictObject* ResolveDictionary(Object* object) const;
  IntegerObject* ResolveInteger(Object* object) const;
  NameObject* ResolveName(Object* object) const;
  StringObject* ResolveString(Object* object) const;
  // Like the others, but a null object gives nothing and a name gives a new
  // one-item array holding a copy of the name.
  ResolvedArray ResolveArray(Object* object) const;
  // Follows references and indirect objects to what they hold, of any kind.
  Object* Resolve(Object* object) const;

 private:
  // The identity table asks what identity an index stands for. Stored
  // objects are never renumbered, so it is the object's own.
  static ObjectIdentity IdentityOf(const IndirectObject& object);
  auto IdentityAtIndex() const {
    return [this](int32_t index) { return IdentityOf(*objects_.EntryObject(index)); };
  }
  // The target of a chain of references, or nullptr when it ends outside the
  // store or runs in a circle.
  Object* FollowReferences(Object* object) const;
  template <typename T>
  T* ResolveAs(Object* object) const;

  int32_t highestNumber_ = 0;
  ObjectList objects_;
  IdentityTable byIdentity_;
  std::unordered_set<const IndirectObject*> lengthRepaired_;
};

}  // namespace sarvane::pdf
