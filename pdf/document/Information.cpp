/*
 * Reads and writes the eight text entries of a document information dictionary. Getters decode a
 * string entry by its leading marker through DecodePDFText. Setters turn the text into UTF-16BE
 * after an FE FF marker and let TextEncryptor change the bytes. They then escape the bytes into a
 * finished literal, store it as a name object, and fill a per-property cache that the getters
 * check first.
 */
#include "pdf/document/Information.h"

#include "pdf/objects/Text.h"
#include "platform/CodePage.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameObject;
using sarvane::pdf::Object;
using sarvane::pdf::StringObject;

namespace {

// PDFDocEncoding where it differs from Latin-1. Codes it leaves undefined
// keep their Latin-1 meaning, so that no byte of a damaged text is lost.
char16_t PdfDocChar(unsigned char c) {
  static constexpr char16_t k18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static constexpr char16_t k80[33] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};
  // Byte 0x85 takes k80[5]; any byte outside both ranges keeps its own code.
  if (c >= 0x18 && c <= 0x1F) return k18[c - 0x18];
  if (c >= 0x80 && c <= 0xA0) return k80[c - 0x80];
  return c;
}

// The bytes a string object stands for.
std::string StringBytes(const StringObject& s) {
  return s.Bytes();
}

}  // namespace

std::u16string DecodePDFText(std::string_view bytes) {
  std::u16string out;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    out.reserve(bytes.size() / 2);
    // Units are read high byte first; an odd last byte is dropped, so FE FF 00 48 00 69 7A yields
    // two units.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      out += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                   static_cast<unsigned char>(bytes[i + 1]));
    }
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToUtf16(bytes.substr(3));
  out.reserve(bytes.size());
  for (char c : bytes) out += PdfDocChar(static_cast<unsigned char>(c));
  return out;
}

Information::Information() : dict_(std::make_unique<DictObject>()) {}

void Information::SetDictionary(std::unique_ptr<DictObject> dict) {
  // A null dict still leaves dict_ non-null, which every getter dereferences.
  dict_ = dict ? std::move(dict) : std::make_unique<DictObject>();
}

std::string_view Information::Key(Property p) {
  static constexpr std::string_view kKeys[kCount] = {"/Title",   "/Author",   "/Subject",      "/Keywords",
                                                     "/Creator", "/Producer", "/CreationDate", "/ModDate"};
  return kKeys[p];
}

std::u16string Information::Text(Property p) const {
  // A set value is stored as a name object, not a string object, so the getter returns it through
  // this cache; an empty cache falls back to the dictionary.
  if (!textCache_[p].empty()) return textCache_[p];
  const auto* s = dict_->LookupAs<StringObject>(Key(p));
  if (!s) return {};
  return DecodePDFText(StringBytes(*s));
}

void Information::SetText(Property p, const std::u16string& value) {
  textCache_[p] = value;
  Put(p, value);
}

std::string Information::Date(Property p) const {
  if (!dateCache_[p].empty()) return dateCache_[p];
  const auto* s = dict_->LookupAs<StringObject>(Key(p));
  if (!s) return {};
  return StringBytes(*s);
}

void Information::SetDate(Property p, const std::string& value) {
  dateCache_[p] = value;
  Put(p, AnsiToUtf16(value));
}

void Information::Put(Property p, const std::u16string& value) {
  std::string bytes = "\xFE\xFF";
  bytes.reserve(2 + value.size() * 2);
  for (char16_t unit : value) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  // Encryption acts on the raw bytes before escaping, so any parenthesis or backslash it produces
  // is escaped and cannot end the literal early.
  if (TextEncryptor) TextEncryptor(bytes);
  std::string finished = "(";
  finished += sarvane::pdf::EscapeLiteral(bytes);
  finished += ')';
  dict_->SetValue(Key(p), std::make_unique<NameObject>(std::move(finished)));
}

}  // namespace sarvane::pdf::doc
