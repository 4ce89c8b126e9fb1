/*
 * Implements the object classes: cloning, text output, and editing for arrays and dictionaries.
 * Objects live in the pool's slots through Object's operator new. A destroying delete switches on
 * the kind code to run the exact class's destructor and free the slot with that class's size.
 * Clone and AppendText on Object dispatch the same way through WithOwnClass. Containers and
 * indirect objects never hold a null pointer, because OrNull turns a missing value into a
 * NullObject. String objects keep their delimiters in their text, and Content strips them.
 */
#include "pdf/objects/Object.h"

#include <charconv>
#include <type_traits>

#include "pdf/objects/ObjectPool.h"
#include "pdf/objects/Text.h"
#include "platform/CodePage.h"

namespace sarvane::pdf {

namespace {
// Gives the key with the leading '/' that stored names keep: "Type" and "/Type" both give "/Type",
// and an empty key gives "/".
std::string KeyText(std::string_view key) {
  if (!key.empty() && key.front() == '/') return std::string(key);
  std::string text;
  text.reserve(key.size() + 1);
  text += '/';
  text += key;
  return text;
}

// Same result as KeyText, but a key that already has its slash goes straight to NameText without
// building a temporary string.
NameText KeyNameText(std::string_view key) {
  if (!key.empty() && key.front() == '/') return NameText(key);
  return NameText(KeyText(key));
}

// Keeps every stored value non-null, so the Clone and AppendText loops can call through items
// without checking.
ObjectPtr OrNull(ObjectPtr object) {
  if (!object) return std::make_unique<NullObject>();
  return object;
}
}  // namespace

// The pool's slots are aligned to 8 bytes.
static_assert(alignof(RealObject) <= 8 && alignof(Int64Object) <= 8 && alignof(StringObject) <= 8 &&
              alignof(NameObject) <= 8 && alignof(ArrayObject) <= 8 && alignof(DictObject) <= 8 &&
              alignof(StreamObject) <= 8 && alignof(IndirectObject) <= 8 &&
              alignof(Reference) <= 8);
// What a large document's memory is mostly made of; a change that grows
// them should be a decision.
static_assert(sizeof(IntegerObject) == 8 && sizeof(Reference) == 16 &&
              sizeof(NameObject) == 16 && sizeof(ArrayObject) == 32);
// Every object comes from the pool, and the sized delete passes the size that FreeObjectSlot needs
// back.
void* Object::operator new(size_t size) { return AllocateObjectSlot(size); }
void Object::operator delete(void* object, size_t size) noexcept { FreeObjectSlot(object, size); }

namespace {
// Target, made const when Source is const, so one WithOwnClass serves both const and mutable
// objects.
template <typename Target, typename Source>
using WithConstOf = std::conditional_t<std::is_const_v<Source>, const Target, Target>;

// Calls action with the object as a pointer to its own class, which its
// kind code names (each code belongs to exactly one class).
template <typename Object, typename Action>
decltype(auto) WithOwnClass(Object* object, Action&& action) {
  switch (object->Kind()) {
    case okBoolean: return action(static_cast<WithConstOf<BooleanObject, Object>*>(object));
    case okInteger: return action(static_cast<WithConstOf<IntegerObject, Object>*>(object));
    case okInt64: return action(static_cast<WithConstOf<Int64Object, Object>*>(object));
    case okReal: return action(static_cast<WithConstOf<RealObject, Object>*>(object));
    case okString: return action(static_cast<WithConstOf<StringObject, Object>*>(object));
    case okName: return action(static_cast<WithConstOf<NameObject, Object>*>(object));
    case okArray: return action(static_cast<WithConstOf<ArrayObject, Object>*>(object));
    case okDictionary: return action(static_cast<WithConstOf<DictObject, Object>*>(object));
    case okStream: return action(static_cast<WithConstOf<StreamObject, Object>*>(object));
    case okNull: return action(static_cast<WithConstOf<NullObject, Object>*>(object));
    case okIndirectReference: return action(static_cast<WithConstOf<Reference, Object>*>(object));
    // Any code past okIndirectReference is taken to be an IndirectObject.
    default: return action(static_cast<WithConstOf<IndirectObject, Object>*>(object));
  }
}
}  // namespace

// A destroying delete replaces the usual destructor call, so it must run the destructor itself.
// The pointer here is typed Object, and the kind code picks the class whose destructor and size
// are correct.
void Object::operator delete(Object* object, std::destroying_delete_t) noexcept {
  WithOwnClass(object, [](auto* typed) {
    using Class = std::remove_pointer_t<decltype(typed)>;
    typed->~Class();
    FreeObjectSlot(typed, sizeof(Class));
  });
}

// Calls each class's own Clone through its exact type.
ObjectPtr Object::Clone() const {
  return WithOwnClass(this, [](const auto* typed) -> ObjectPtr { return typed->Clone(); });
}

void Object::AppendText(std::string& out) const {
  WithOwnClass(this, [&out](const auto* typed) { typed->AppendText(out); });
}

void ThrowWrongKind(uint8_t expected, const Object* found) {
  // A null found object is reported as a Null Object.
  const uint8_t foundKind = found ? found->Kind() : uint8_t{okNull};
  throw Error(ErrorCode::WrongKind, Format(res::kWrongKindOfObject, KindDisplayName(expected), KindDisplayName(foundKind)));
}

std::string_view KindDisplayName(uint8_t kind) {
  // Kind codes outside the name table read "Unknown Object".
  if (kind < std::size(res::kKindNames)) return res::kKindNames[kind];
  return res::kUnknownKind;
}

ObjectPtr BooleanObject::Clone() const { return std::make_unique<BooleanObject>(Value()); }
void BooleanObject::AppendText(std::string& out) const { out += value_ ? "true" : "false"; }

ObjectPtr IntegerObject::Clone() const { return std::make_unique<IntegerObject>(value_); }
void IntegerObject::AppendText(std::string& out) const { AppendInteger(out, value_); }

ObjectPtr Int64Object::Clone() const { return std::make_unique<Int64Object>(value_); }
void Int64Object::AppendText(std::string& out) const { AppendInteger(out, value_); }

ObjectPtr RealObject::Clone() const { return std::make_unique<RealObject>(value_); }
void RealObject::AppendText(std::string& out) const { AppendReal(out, value_); }

// Wraps the bytes in parentheses unescaped; escaping happens only when AppendText writes the
// object.
std::unique_ptr<StringObject> StringObject::Literal(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 2);
  text += '(';
  text += bytes;
  text += ')';
  return std::make_unique<StringObject>(std::move(text));
}

std::string StringObject::Content() const {
  // Drops the first and last characters, the delimiters; text shorter than two characters gives an
  // empty string.
  if (text_.size() < 2) return std::string();
  return text_.substr(1, text_.size() - 2);
}

// Accepts both integer classes and widens either to int64; reals and any other kind give nullopt.
std::optional<int64_t> IntegerOf(const Object* object) {
  if (!object) return std::nullopt;
  if (const auto* i = object->As<IntegerObject>()) return i->Value();
  if (const auto* i = object->As<Int64Object>()) return i->Value();
  return std::nullopt;
}

// Compares the whole stored text, slash included, so name must be passed as "/Type", not "Type".
bool NameIs(const Object* object, std::string_view name) {
  const auto* n = ObjectAs<NameObject>(object);
  return n && n->Text() == name;
}

std::string StringObject::Bytes() const { return hex_ ? HexToBytes(Content()) : Content(); }

std::u16string StringObject::UnicodeValue() const {
  const std::string content = Content();
  if (hex_) return DecodeTextHex(content);
  // A leading FE FF marks big-endian UTF-16: FE FF 00 41 decodes to u"A", and an odd trailing byte
  // is dropped.
  if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFE &&
      static_cast<unsigned char>(content[1]) == 0xFF) {
    std::u16string out;
    out.reserve(content.size() / 2);
    for (size_t i = 2; i + 1 < content.size(); i += 2) {
      out += static_cast<char16_t>((static_cast<unsigned char>(content[i]) << 8) |
                                   static_cast<unsigned char>(content[i + 1]));
    }
    return out;
  }
  // Without that mark, the bytes are read through the platform code page.
  return AnsiToUtf16(content);
}

ObjectPtr StringObject::Clone() const {
  return std::make_unique<StringObject>(text_, hex_ != 0);
}

void StringObject::AppendText(std::string& out) const {
  // Hex text is written exactly as stored, delimiters included; literal content is escaped between
  // fresh parentheses.
  if (hex_) {
    out += text_;
    return;
  }
  out += '(';
  if (text_.size() >= 2) out += EscapeLiteral(std::string_view(text_).substr(1, text_.size() - 2));
  out += ')';
}

ObjectPtr NameObject::Clone() const { return std::make_unique<NameObject>(text_); }

ObjectPtr NullObject::Clone() const { return std::make_unique<NullObject>(); }

// Array

int32_t ArrayObject::Add(ObjectPtr item) {
  // Most arrays are short (rectangles, destinations); skip the first regrowths.
  if (items_.capacity() == 0) items_.reserve(8);
  items_.push_back(OrNull(std::move(item)));
  // Returns the new item's index.
  return Count() - 1;
}

int32_t ArrayObject::AddInteger(int32_t value) { return Add(std::make_unique<IntegerObject>(value)); }
int32_t ArrayObject::AddReal(double value) { return Add(std::make_unique<RealObject>(value)); }

Object* ArrayObject::ItemAt(int32_t index) const {
  // Out of range gives null here, unlike the editing methods, which throw.
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void ArrayObject::Insert(int32_t index, ObjectPtr item) {
  // index == Count is allowed and appends.
  if (index < 0 || index > Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  items_.insert(items_.begin() + index, OrNull(std::move(item)));
}

// Returns the replaced item, so the caller decides whether it lives on.
ObjectPtr ArrayObject::PutItem(int32_t index, ObjectPtr item) {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  ObjectPtr old = std::move(items_[static_cast<size_t>(index)]);
  items_[static_cast<size_t>(index)] = OrNull(std::move(item));
  return old;
}

void ArrayObject::Delete(int32_t index) { Extract(index); }

// Removes the slot and hands the item out; Delete lets it go.
ObjectPtr ArrayObject::Extract(int32_t index) {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  ObjectPtr old = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return old;
}

ObjectPtr ArrayObject::Clone() const {
  auto copy = std::make_unique<ArrayObject>();
  copy->items_.reserve(items_.size());
  // A deep copy: every item is cloned, so the copy shares nothing with the original.
  for (const auto& item : items_) copy->items_.push_back(item->Clone());
  return copy;
}

void ArrayObject::AppendText(std::string& out) const {
  // Items 1 and 2 are written as "[ 1 2 ]", with a space after every item.
  out += "[ ";
  for (const auto& item : items_) {
    item->AppendText(out);
    out += ' ';
  }
  out += ']';
}

// Dictionary

void DictObject::Add(std::unique_ptr<NameObject> key, ObjectPtr value) {
  // A null key is stored as "/".
  AppendEntry(NameText(key ? std::string_view(key->Text()) : std::string_view("/")), std::move(value));
}

void DictObject::AppendEntry(NameText key, ObjectPtr value) {
  // Most dictionaries have a handful of keys; skip the first regrowths.
  // Past that, grow by half: a dictionary read with room for exactly its
  // keys (a page) that gains one or two more would otherwise double.
  if (entries_.capacity() == 0) {
    entries_.reserve(8);
  } else if (entries_.size() == entries_.capacity()) {
    // A full dictionary of 8 entries reserves 13.
    entries_.reserve(entries_.size() + entries_.size() / 2 + 1);
  }
  entries_.push_back(Entry{std::move(key), OrNull(std::move(value))});
}

void DictObject::AddName(std::string_view key, std::string_view name) {
  // An empty name adds nothing, whereas SetName would store "/".
  if (name.empty()) return;
  AddValue(key, std::make_unique<NameObject>(KeyText(name)));
}

void DictObject::AddInteger(std::string_view key, int32_t value) {
  AddValue(key, std::make_unique<IntegerObject>(value));
}

void DictObject::AddReal(std::string_view key, double value) {
  AddValue(key, std::make_unique<RealObject>(value));
}

void DictObject::AddValue(std::string_view key, ObjectPtr value) {
  // Appends without looking for the key, so duplicates can arise; Lookup and SetValue see only the
  // first.
  AppendEntry(KeyNameText(key), std::move(value));
}

int32_t DictObject::IndexOfKey(std::string_view key) const {
  // Keys given without "/" are compared as if they had one.
  const bool slash = !key.empty() && key.front() == '/';
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string& k = entries_[i].Key.Text();
    // "Type" matches a stored "/Type" by length and tail; "/Type" is compared as is.
    if (slash ? k == key : (k.size() == key.size() + 1 && k[0] == '/' && std::string_view(k).substr(1) == key)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

Object* DictObject::Lookup(std::string_view key) const {
  const int32_t i = IndexOfKey(key);
  // Null when the key is absent.
  return i < 0 ? nullptr : entries_[static_cast<size_t>(i)].Value.get();
}

const std::string& DictObject::KeyName(int32_t index) const {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  return entries_[static_cast<size_t>(index)].Key.Text();
}

Object* DictObject::ValueAt(int32_t index) const {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  return entries_[static_cast<size_t>(index)].Value.get();
}

void DictObject::SetValue(std::string_view key, ObjectPtr value) {
  const int32_t i = IndexOfKey(key);
  if (i < 0) {
    AddValue(key, std::move(value));
  } else {
    // Only the value of the first matching entry changes; its key and position stay.
    entries_[static_cast<size_t>(i)].Value = OrNull(std::move(value));
  }
}

void DictObject::SetName(std::string_view key, std::string_view name) {
  SetValue(key, std::make_unique<NameObject>(KeyText(name)));
}

void DictObject::SetBoolean(std::string_view key, bool value) {
  SetValue(key, std::make_unique<BooleanObject>(value));
}

void DictObject::SetInteger(std::string_view key, int32_t value) {
  SetValue(key, std::make_unique<IntegerObject>(value));
}

void DictObject::Remove(std::string_view key) {
  const int32_t i = IndexOfKey(key);
  // Only the first entry with the key goes, and a missing key is no error.
  if (i >= 0) DeleteAt(i);
}

void DictObject::DeleteAt(int32_t index) {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  entries_.erase(entries_.begin() + index);
}

ObjectPtr DictObject::PutValueAt(int32_t index, ObjectPtr value) {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds));
  ObjectPtr old = std::move(entries_[static_cast<size_t>(index)].Value);
  entries_[static_cast<size_t>(index)].Value = OrNull(std::move(value));
  return old;
}

void DictObject::MergeFrom(const DictObject* other) {
  // Merging a dictionary into itself is skipped.
  if (!other || other == this) return;
  for (size_t i = 0; i < other->entries_.size(); ++i) {
    // Each value is cloned, and keys already present get the other dictionary's value.
    SetValue(other->entries_[i].Key.Text(), other->entries_[i].Value->Clone());
  }
}

ObjectPtr DictObject::Clone() const {
  auto copy = std::make_unique<DictObject>();
  copy->entries_.reserve(entries_.size());
  // Copying a NameText reuses a shared text and duplicates an owned one.
  for (const Entry& entry : entries_) copy->entries_.push_back(Entry{entry.Key, entry.Value->Clone()});
  return copy;
}

void DictObject::AppendText(std::string& out) const {
  // Writes one entry per line between "<<" and ">>", with CR LF line ends.
  out += "<<\r\n";
  for (const Entry& entry : entries_) {
    out += entry.Key.Text();
    out += ' ';
    entry.Value->AppendText(out);
    out += "\r\n";
  }
  out += ">>";
}

// Stream

StreamObject::StreamObject(std::unique_ptr<DictObject> dict, std::unique_ptr<MemoryStream> data)
    : Object(kKind), dict_(std::move(dict)), data_(std::move(data)) {
  // The dictionary is never null, so dict_ is used below without checks.
  if (!dict_) dict_ = std::make_unique<DictObject>();
}

std::string_view StreamObject::DataBytes() const {
  return data_ ? std::string_view(data_->Bytes()) : std::string_view();
}

ObjectPtr StreamObject::Clone() const {
  std::unique_ptr<MemoryStream> data;
  if (data_) data = data_->Copy();
  // The cast holds because DictObject::Clone builds a DictObject.
  std::unique_ptr<DictObject> dict(static_cast<DictObject*>(dict_->Clone().release()));
  return std::make_unique<StreamObject>(std::move(dict), std::move(data));
}

void StreamObject::AppendText(std::string& out) const {
  dict_->AppendText(out);
  out += "\r\nstream\r\n";
  // The data bytes are written raw, whatever filters the dictionary names.
  out += DataBytes();
  out += "\r\nendstream";
}

// References and indirect objects

ObjectPtr Reference::Clone() const {
  // Arguments go in constructor order: document, generation, then object number.
  return std::make_unique<Reference>(documentNumber_, generation_, objectNumber_);
}

void Reference::AppendText(std::string& out) const {
  AppendInteger(out, objectNumber_);
  out += ' ';
  AppendInteger(out, generation_);
  out += " R";
}

IndirectObject::IndirectObject(int32_t documentNumber, ObjectPtr value, uint16_t generation, int32_t objectNumber,
                               bool countUse)
    : Object(kKind),
      documentNumber_(documentNumber),
      objectNumber_(objectNumber),
      generation_(generation),
      useCount_(countUse ? 1 : 0),
      value_(OrNull(std::move(value))) {}

ObjectPtr IndirectObject::PutValue(ObjectPtr value) {
  ObjectPtr old = std::move(value_);
  // Returns the previous value to the caller.
  value_ = OrNull(std::move(value));
  return old;
}

ObjectPtr IndirectObject::Clone() const {
  auto copy = std::make_unique<IndirectObject>(documentNumber_, value_->Clone(), generation_, objectNumber_);
  copy->outputNumber_ = outputNumber_;
  // The output number and use count are copied too, since the constructor would reset them.
  copy->useCount_ = useCount_;
  return copy;
}

void IndirectObject::AppendText(std::string& out) const {
  // A nonzero output number takes precedence: object 12 with output number 3 writes "3 0 obj".
  AppendInteger(out, outputNumber_ != 0 ? outputNumber_ : objectNumber_);
  out += ' ';
  AppendInteger(out, generation_);
  out += " obj\r\n";
  value_->AppendText(out);
  out += "\r\nendobj";
}

}  // namespace sarvane::pdf
