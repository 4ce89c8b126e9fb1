/*
 * Turns document objects into PDF text for the output file. AppendValue and AppendStream enter the
 * recursive AppendAt, which hands strings, references, dictionaries and streams to their own
 * writers and counts nesting depth on the way down. References become the output numbers of the
 * file being written. These are found through a dense array built at construction, or by lookups
 * in the main store and then the save store. With an Encryptor, strings and stream data are
 * encrypted with the key of the containing object. Streams may be compressed and ASCII-encoded on
 * a cloned dictionary, and every const append shares the mutable scratch buffer.
 */
#include "pdf/document/Serializer.h"

#include <algorithm>
#include <cstring>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Messages.h"
#include "pdf/objects/Error.h"
#include "pdf/filters/Ascii85.h"
#include "pdf/filters/AsciiHex.h"
#include "pdf/filters/Flate.h"
#include "pdf/filters/RunLength.h"
#include "pdf/objects/Text.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// Upper-case digits indexed by a nibble value, so AppendHex always writes upper case whatever case
// the input had.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Only ckRunLength maps to run-length; every other kind, ckFlate included, names the Flate filter,
// matching the encoder choice in AppendStreamAt.
std::string_view CompressionFilterName(uint8_t kind) {
  return kind == ckRunLength ? "/RunLengthDecode" : "/FlateDecode";
}

// Only aeASCII85 picks ASCII85; any other kind gives ASCIIHex, matching AppendStreamAt's choice of
// encoder.
std::string_view AsciiFilterName(uint8_t kind) {
  return kind == aeASCII85 ? "/ASCII85Decode" : "/ASCIIHexDecode";
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (name == n) return true;
  return false;
}

// Items that are not names, references included, are skipped rather than resolved.
bool ArrayHasName(const ArrayObject& array, std::initializer_list<std::string_view> names) {
  for (int32_t i = 0; i < array.Count(); ++i) {
    const auto* name = ObjectAs<NameObject>(array.ItemAt(i));
    if (name && IsOneOf(name->Text(), names)) return true;
  }
  return false;
}

// Puts a filter in front of the dictionary's filters. Decode parameters stay
// paired with their filter: the new filter gets a null in front of them.
void PrependFilter(DictObject& dict, const ObjectStore& store, std::string_view filterName) {
  // An indirect /Filter is resolved, and the rewritten value is set as a direct entry on the
  // dictionary passed in, which AppendStreamAt always passes as a clone.
  Object* filter = store.Resolve(dict.Lookup("/Filter"));
  auto newName = [&] { return std::make_unique<NameObject>(std::string(filterName)); };
  if (auto* array = ObjectAs<ArrayObject>(filter)) {
    // Cloned because the resolved array may belong to the store, which writing must leave
    // unchanged.
    auto copy = std::unique_ptr<ArrayObject>(static_cast<ArrayObject*>(array->Clone().release()));
    copy->Insert(0, newName());
    dict.SetValue("/Filter", std::move(copy));
  } else if (auto* name = ObjectAs<NameObject>(filter)) {
    auto pair = std::make_unique<ArrayObject>();
    pair->Add(newName());
    pair->Add(name->Clone());
    dict.SetValue("/Filter", std::move(pair));
  } else {
    // With no name or array to extend, the new filter stands alone; a leftover /DecodeParms would
    // be read as its parameters, so it is removed.
    dict.SetValue("/Filter", newName());
    dict.Remove("/DecodeParms");
    return;
  }
  // Both spellings of the parameter key shift by one place so each entry still lines up with its
  // filter: /Filter /LZWDecode with /DecodeParms <</EarlyChange 0>> becomes [ /FlateDecode
  // /LZWDecode ] with [ null <</EarlyChange 0>> ].
  for (std::string_view key : {std::string_view("/DecodeParms"), std::string_view("/DP")}) {
    Object* parms = store.Resolve(dict.Lookup(key));
    // Absent or null parameters need no shifting.
    if (!parms || parms->IsNull()) continue;
    if (auto* array = ObjectAs<ArrayObject>(parms)) {
      auto copy = std::unique_ptr<ArrayObject>(static_cast<ArrayObject*>(array->Clone().release()));
      copy->Insert(0, std::make_unique<NullObject>());
      dict.SetValue(key, std::move(copy));
    } else {
      auto pair = std::make_unique<ArrayObject>();
      pair->Add(std::make_unique<NullObject>());
      pair->Add(parms->Clone());
      dict.SetValue(key, std::move(pair));
    }
  }
}

// The first filter name of the dictionary, or empty.
std::string_view FirstFilter(const DictObject& dict, const ObjectStore& store) {
  // Only a direct name, or a name as the first item of an array, counts; an array starting with
  // anything else gives empty.
  Object* filter = store.Resolve(dict.Lookup("/Filter"));
  if (auto* name = ObjectAs<NameObject>(filter)) return name->Text();
  if (auto* array = ObjectAs<ArrayObject>(filter))
    if (auto* first = ObjectAs<NameObject>(array->ItemAt(0))) return first->Text();
  return {};
}

// content is the text between the angle brackets. Any character that is neither a hex digit nor
// PDF white space (NUL included) fails, so "4a o4B" and "4a>4B" are both rewritten.
bool IsCleanHex(std::string_view content) {
  for (char c : content) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
    if (!digit && !blank) return false;
  }
  return true;
}

}  // namespace

// The stores and the encryption handler are held by reference and pointer, so they must outlive
// the serializer; the dense index reflects the store as it is here.
Serializer::Serializer(const ObjectStore& store, const ObjectStore* saveStore, const Encryptor* encryption)
    : store_(store), saveStore_(saveStore), encryption_(encryption) {
  BuildDenseIndex();
}

// Only the document number of the first stored object is indexed; references of any other document
// always take the store lookup in OutputNumberOf.
void Serializer::BuildDenseIndex() {
  const int32_t count = store_.ObjectCount();
  if (count == 0) return;
  denseDocument_ = store_.ObjectAt(0)->DocumentNumber();
  int64_t highest = -1;
  for (int32_t i = 0; i < count; ++i) {
    const IndirectObject* object = store_.ObjectAt(i);
    if (object->DocumentNumber() == denseDocument_) highest = std::max<int64_t>(highest, object->ObjectNumber());
  }
  // A few sparse numbers are fine; a hostile number near 2^31 is not.
  if (highest < 0 || highest > 4 * int64_t{count} + 4096) return;
  // Reached only when highest is at most 4 * count + 4096: with 6 objects the limit is 4120, so
  // one numbered 2000000000 leaves dense_ empty. The size is highest + 1 so the highest number is
  // itself an index.
  dense_.resize(static_cast<size_t>(highest) + 1);
  for (int32_t i = 0; i < count; ++i) {
    const IndirectObject* object = store_.ObjectAt(i);
    // Negative object numbers cannot index the array and are left to store lookups.
    if (object->DocumentNumber() != denseDocument_ || object->ObjectNumber() < 0) continue;
    DenseEntry& e = dense_[static_cast<size_t>(object->ObjectNumber())];
    // The first object with a number fills its entry. A later one with the same generation leaves
    // it unchanged; one with another generation marks it 2 so lookups fall back to the store,
    // which tells generations apart.
    if (e.State == 0) {
      e = DenseEntry{object->OutputNumber(), object->Generation(), 1};
    } else if (e.Generation != object->Generation()) {
      e.State = 2;
    }
  }
}

void Serializer::SetCompression(bool enabled, uint8_t kind, uint8_t levelIndex) {
  compress_ = enabled;
  compressionKind_ = kind;
  compressionLevel_ = levelIndex;
}

void Serializer::SetAsciiEncoding(bool enabled, uint8_t kind) {
  ascii_ = enabled;
  asciiKind_ = kind;
}

int32_t Serializer::OutputNumberOf(const Reference& reference) const {
  const int32_t number = reference.ObjectNumber();
  // Fast path for numbers inside the index of its document; other documents, negative numbers and
  // numbers past the end go to the full lookup below.
  if (reference.DocumentNumber() == denseDocument_ && number >= 0 && size_t(number) < dense_.size()) {
    const DenseEntry& e = dense_[static_cast<size_t>(number)];
    if (e.State == 1 && e.Generation == reference.Generation()) return e.OutputNumber;
    // State 0, or State 1 with another generation, means the main store holds no object with this
    // identity, since the index covers all its objects of this document, so only the save store is
    // asked.
    if (e.State != 2) {
      const IndirectObject* built = saveStore_ ? saveStore_->Find(&reference) : nullptr;
      return built ? built->OutputNumber() : 0;
    }
  }
  // The main store is asked first, so an identity held by both takes the main store's output
  // number; a held object with output number 0 also yields 0.
  const IndirectObject* target = store_.Find(&reference);
  if (!target && saveStore_) target = saveStore_->Find(&reference);
  return target ? target->OutputNumber() : 0;
}

// Every reference is written with generation 0, whatever the generation of the object it came
// from.
void Serializer::AppendReferenceNumber(std::string& out, int32_t number) {
  AppendInteger(out, number);
  out += " 0 R";
}

// Only backspace, line feed, form feed, carriage return, both parentheses and backslash are
// escaped; tab and bytes above 0x7F pass unchanged. Runs between escapes go in with one append
// each: "a(b" becomes "(a\(b)".
void Serializer::AppendLiteral(std::string& out, std::string_view bytes) {
  out += '(';
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char escaped;
    switch (bytes[i]) {
      case '\b': escaped = 'b'; break;
      case '\n': escaped = 'n'; break;
      case '\f': escaped = 'f'; break;
      case '\r': escaped = 'r'; break;
      case '(': escaped = '('; break;
      case ')': escaped = ')'; break;
      case '\\': escaped = '\\'; break;
      default: continue;
    }
    out.append(bytes.data() + start, i - start);
    out += '\\';
    out += escaped;
    start = i + 1;
  }
  out.append(bytes.data() + start, bytes.size() - start);
  out += ')';
}

void Serializer::AppendHex(std::string& out, std::string_view bytes) {
  const size_t at = out.size();
  // Sized once for two digits per byte plus both brackets, then filled by pointer: three bytes
  // take eight characters.
  out.resize(at + 2 * bytes.size() + 2);
  char* p = out.data() + at;
  *p++ = '<';
  for (unsigned char c : bytes) {
    *p++ = kHexDigits[c >> 4];
    *p++ = kHexDigits[c & 15];
  }
  *p = '>';
}

void Serializer::AppendValue(std::string& out, const Object& value, int32_t context) const {
  AppendAt(out, value, context, 0);
}

void Serializer::AppendStream(std::string& out, const StreamObject& stream, int32_t context,
                              bool lengthRepaired) const {
  AppendStreamAt(out, stream, context, lengthRepaired, 0);
}

void Serializer::AppendAt(std::string& out, const Object& value, int32_t context, int depth) const {
  // depth is 0 for the top value and one more per array item or dictionary value, so too deep a
  // nesting throws before the recursion can exhaust the stack.
  if (depth > kMaxDepth) throw Error(ErrorCode::Damaged, Format(res::kNestingTooDeep, kMaxDepth));
  switch (value.Kind()) {
    case okString:
      AppendString(out, static_cast<const StringObject&>(value), context);
      return;
    case okName:
      out += static_cast<const NameObject&>(value).Text();
      return;
    case okIndirectReference:
      AppendReference(out, static_cast<const Reference&>(value));
      return;
    case okArray: {
      const auto& array = static_cast<const ArrayObject&>(value);
      out += "[ ";
      for (int32_t i = 0; i < array.Count(); ++i) {
        AppendAt(out, *array.ItemAt(i), context, depth + 1);
        out += ' ';
      }
      out += ']';
      return;
    }
    case okDictionary:
      AppendDictionary(out, static_cast<const DictObject&>(value), context, depth, nullptr);
      return;
    case okStream:
      AppendStreamAt(out, static_cast<const StreamObject&>(value), context, false, depth);
      return;
    case okIndirectObject:
      // Only the store holds indirect objects; one met inside a value stands
      // for a reference to itself.
      {
        const auto& object = static_cast<const IndirectObject&>(value);
        Reference reference(object.DocumentNumber(), object.Generation(), object.ObjectNumber());
        AppendReference(out, reference);
      }
      return;
    default:
      value.AppendText(out);
      return;
  }
}

void Serializer::AppendString(std::string& out, const StringObject& value, int32_t context) const {
  const std::string& text = value.Text();
  // The stored text keeps its delimiters; content drops the first and last character, and text
  // shorter than two characters gives empty content.
  const std::string_view content =
      text.size() >= 2 ? std::string_view(text).substr(1, text.size() - 2) : std::string_view();
  // Encrypted strings are always written in hex; hex text is decoded first so the key covers the
  // bytes the string denotes, not its digits.
  if (encryption_ && context != kNoEncryption) {
    // One scratch buffer for every string: a document has many of them.
    std::string& bytes = scratch_;
    if (value.IsHex())
      bytes = HexToBytes(content);
    else
      bytes.assign(content);
    encryption_->Encrypt(bytes, context);
    AppendHex(out, bytes);
    return;
  }
  if (value.IsHex()) {
    // Kept as read when it is well formed; a stray character that the reader
    // skipped would make the copy unreadable, so then the bytes it denotes
    // are written instead.
    if (IsCleanHex(content))
      out += text;
    else
      AppendHex(out, HexToBytes(content));
    return;
  }
  // A literal's stored text holds raw bytes between its parentheses, so they are escaped afresh
  // here.
  AppendLiteral(out, content);
}

void Serializer::AppendReference(std::string& out, const Reference& value) const {
  const int32_t number = OutputNumberOf(value);
  if (number > 0) {
    AppendReferenceNumber(out, number);
    return;
  }
  // The handler runs only when neither store holds the object, not for one held with output number
  // 0; if it throws, nothing is appended for this reference.
  if (onMissing_ && !store_.Find(&value) && !(saveStore_ && saveStore_->Find(&value))) onMissing_(value);
  out += "null";
}

void Serializer::AppendDictionary(std::string& out, const DictObject& dict, int32_t context, int depth,
                                  const std::string* lengthText) const {
  // Only an object of its own can be a page: a page dictionary copied into
  // another value (a damaged /Info can hold the catalog) is written as it
  // stands, since a /Parent added there would tie that value to the page tree.
  const auto* type = depth == 0 ? dict.LookupAs<NameObject>("/Type") : nullptr;
  const bool isPage = type && type->Text() == "/Page";
  bool lengthWritten = false;
  out += "<<\r\n";
  for (int32_t i = 0; i < dict.Count(); ++i) {
    const std::string& key = dict.KeyName(i);
    // The page tree is written anew, so a page's own /Parent would point
    // into a tree that no longer exists; the one written below replaces it.
    if (isPage && key == "/Parent") continue;
    out += key;
    out += ' ';
    // Every /Length entry is replaced by lengthText, which describes the bytes actually written.
    if (lengthText && key == "/Length") {
      // A repeated /Length must not contradict the first one.
      out += *lengthText;
      lengthWritten = true;
    } else {
      AppendAt(out, *dict.ValueAt(i), context, depth + 1);
    }
    out += "\r\n";
  }
  // A dictionary without /Length gets it after all its other entries.
  if (lengthText && !lengthWritten) {
    out += "/Length ";
    out += *lengthText;
    out += "\r\n";
  }
  // Written last, with the number from SetPageTreeNumber.
  if (isPage) {
    out += "/Parent ";
    AppendReferenceNumber(out, pageTreeNumber_);
    out += "\r\n";
  }
  out += ">>";
}

bool Serializer::LengthMatches(const DictObject& dict, size_t size) const {
  const Object* length = dict.Lookup("/Length");
  // An absent /Length never matches, so AppendStreamAt adds one.
  if (!length) return false;
  if (const auto* reference = length->As<Reference>()) {
    // An indirect length is only usable when its object is written too.
    if (OutputNumberOf(*reference) <= 0) return false;
    // A reference to an object written as 6 that holds 5 matches five bytes and stays written as
    // "6 0 R".
    const IndirectObject* target = store_.Find(reference);
    if (!target && saveStore_) target = saveStore_->Find(reference);
    length = target ? target->Value() : nullptr;
  }
  // Only a non-negative integer equal to size matches; a real, a negative number or any other type
  // is replaced.
  if (const auto* n = ObjectAs<IntegerObject>(length)) return n->Value() >= 0 && size_t(n->Value()) == size;
  if (const auto* n = ObjectAs<Int64Object>(length)) return n->Value() >= 0 && uint64_t(n->Value()) == size;
  return false;
}

void Serializer::AppendStreamAt(std::string& out, const StreamObject& stream, int32_t context, bool lengthRepaired,
                                int depth) const {
  // data views the stored bytes until an encoding step points it at encoded; changed holds a clone
  // once a filter is added, so the stored stream is never modified.
  std::string_view data = stream.DataBytes();
  const DictObject* dict = &stream.Dict();
  std::unique_ptr<DictObject> changed;
  std::string encoded;

  if (compress_) {
    const Object* filter = store_.Resolve(dict->Lookup("/Filter"));
    bool skip = false;
    // A single image filter, or the filter about to be added, leaves the data as it is; in a
    // chain, any Flate, run-length or CCITT filter does whatever the kind, so [ /ASCII85Decode
    // /FlateDecode ] stays unchanged.
    if (const auto* name = ObjectAs<NameObject>(filter))
      skip = IsOneOf(name->Text(), {"/DCTDecode", "/JBIG2Decode", "/CCITTFaxDecode",
                                    CompressionFilterName(compressionKind_)});
    else if (const auto* array = ObjectAs<ArrayObject>(filter))
      skip = ArrayHasName(*array, {"/FlateDecode", "/RunLengthDecode", "/CCITTFaxDecode"});
    if (!skip) {
      // compressionLevel_ goes to FlateEncode as a level index; run-length encoding takes no
      // level.
      encoded = compressionKind_ == ckRunLength ? RunLengthEncode(data) : FlateEncode(data, compressionLevel_);
      data = encoded;
      changed.reset(static_cast<DictObject*>(dict->Clone().release()));
      PrependFilter(*changed, store_, CompressionFilterName(compressionKind_));
      dict = changed.get();
    }
  }
  // Only the outermost filter is compared, so data already in the chosen ASCII encoding is not
  // encoded twice. Running after compression puts the ASCII filter first in /Filter, the order a
  // reader decodes in.
  if (ascii_ && FirstFilter(*dict, store_) != AsciiFilterName(asciiKind_)) {
    std::string next = asciiKind_ == aeASCII85 ? Ascii85Encode(data) : AsciiHexEncode(data);
    // Built in next first because data may view encoded; encoding straight into encoded would
    // overwrite its own source.
    encoded = std::move(next);
    data = encoded;
    // Cloned only if compression has not cloned already; a second clone would lose the Flate
    // filter just added.
    if (!changed) changed.reset(static_cast<DictObject*>(dict->Clone().release()));
    PrependFilter(*changed, store_, AsciiFilterName(asciiKind_));
    dict = changed.get();
  }

  // Encryption goes straight into the output; AES makes the data longer (IV
  // and padding), which /Length must say.
  const bool encrypt = encryption_ && context != kNoEncryption;
  // Computed before the dictionary is written because /Length comes before the data.
  const size_t written = encrypt ? encryption_->EncryptedSize(data.size()) : data.size();

  // The written /Length always describes the bytes written: when loading had
  // to repair it, when it points at an object that is not written, or when
  // the data was re-encoded, it becomes a direct integer.
  std::string lengthText;
  // Data "123" with a stored /Length 99 gives "3"; a direct /Length 5 over five unchanged bytes is
  // written as stored.
  const bool replaceLength = lengthRepaired || changed || !LengthMatches(*dict, written);
  if (replaceLength) AppendInteger(lengthText, static_cast<int64_t>(written));
  AppendDictionary(out, *dict, context, depth, replaceLength ? &lengthText : nullptr);

  out += "\r\nstream\r\n";
  // Encrypted bytes go straight into out, with no separate encrypted copy.
  if (encrypt)
    encryption_->AppendEncrypted(out, data, context);
  else
    out.append(data);
  out += "\r\nendstream";
}

}  // namespace sarvane::pdf::doc
