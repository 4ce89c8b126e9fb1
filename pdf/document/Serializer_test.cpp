/*
 * Google Test checks of Serializer. Each test builds stores and values by hand, writes them with
 * AppendValue or AppendStream, and compares the text with literal expectations. For encryption and
 * compression the expectations come from the Encryptor and the filter functions, so no key or
 * compressed bytes are written out. The shared Fixture supplies one written object, one stored but
 * unwritten, and an integer object used as an indirect /Length.
 */
#include "pdf/document/Serializer.h"

#include <gtest/gtest.h>

#include <functional>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/filters/AsciiHex.h"
#include "pdf/filters/Flate.h"
#include "pdf/objects/Text.h"

namespace sarvane::pdf::doc {
namespace {

// Any 16 bytes serve: a fixed identifier keeps the derived keys repeatable.
const std::string kFileIdentifier = "0123456789abcdef";

using namespace sarvane::pdf;

// Every helper reference carries this document number, the one the stored objects carry, so
// lookups take the dense-index path when an index is built.
constexpr int32_t kDoc = 501;

// Generation 0, matching the fixture's objects.
ObjectPtr Ref(int32_t number) { return std::make_unique<Reference>(kDoc, 0, number); }
ObjectPtr Name(std::string text) { return std::make_unique<NameObject>(std::move(text)); }
ObjectPtr Int(int32_t v) { return std::make_unique<IntegerObject>(v); }
// text includes its delimiters, "(...)" or "<...>", as the serializer expects of a stored string.
ObjectPtr Str(std::string text, bool hex = false) {
  return std::make_unique<StringObject>(std::move(text), hex);
}

// A store with object 10 written as number 4, object 11 stored but not in
// use, and object 12 holding the integer 5, written as number 6.
struct Fixture {
  ObjectStore store;
  Fixture() {
    // Object 10 holds 1 and is written as number 4, the number its references must show.
    auto* a = store.Store(std::make_unique<IndirectObject>(kDoc, Int(1), 0, 10, true));
    a->SetOutputNumber(4);
    // No output number is set, so references to object 11 are written as null, though the store
    // holds it.
    store.Store(std::make_unique<IndirectObject>(kDoc, Int(2), 0, 11));
    auto* len = store.Store(std::make_unique<IndirectObject>(kDoc, Int(5), 0, 12, true));
    len->SetOutputNumber(6);
  }
};

// Entries are added in the listed order, which the expected dictionary text depends on.
std::unique_ptr<DictObject> Dict(std::initializer_list<std::pair<const char*, std::function<ObjectPtr()>>> entries) {
  auto d = std::make_unique<DictObject>();
  for (auto& [k, v] : entries) d->AddValue(k, v());
  return d;
}

TEST(Serializer, WritesValuesWithOutputNumbersAndPageParents) {
  Fixture f;
  // No save store and no encryption, so the context 7 passed below has no effect.
  Serializer s(f.store, nullptr, nullptr);
  struct Case {
    const char* name;
    std::function<ObjectPtr()> value;
    std::string expected;
  };
  // Well-formed hex is copied as read, spacing and case kept, while a stray 'o' or '>' makes the
  // serializer write the decoded bytes in upper case without blanks.
  const Case cases[] = {
      {"written reference", [] { return Ref(10); }, "4 0 R"},
      {"reference to an object not in use", [] { return Ref(11); }, "null"},
      {"reference to a missing object", [] { return Ref(99); }, "null"},
      {"reference of another document", [] { return std::make_unique<Reference>(kDoc + 1, 0, 10); },
       "null"},
      {"literal string escaped", [] { return Str("(a(b)\\\r\n\b\f\tc\x80)"); }, "(a\\(b\\)\\\\\\r\\n\\b\\f\tc\x80)"},
      {"hex string kept as read", [] { return Str("<4a 4B>", true); }, "<4a 4B>"},
      {"hex string with a stray character rewritten", [] { return Str("<4a o4B>", true); }, "<4A4B>"},
      {"hex string with a stray delimiter rewritten", [] { return Str("<4a>4B>", true); }, "<4A4B>"},
      {"name and numbers", [] {
         auto a = std::make_unique<ArrayObject>();
         a->Add(Name("/N"));
         a->AddInteger(-3);
         a->Add(std::make_unique<BooleanObject>(true));
         a->Add(std::make_unique<NullObject>());
         a->Add(Ref(10));
         return ObjectPtr(std::move(a));
       },
       "[ /N -3 true null 4 0 R ]"},
      {"page dictionary gets /Parent last, its old one dropped", [] {
         return ObjectPtr(Dict({{"/Type", [] { return Name("/Page"); }},
                                      {"/Parent", [] { return Ref(10); }},
                                      {"/Contents", [] { return Ref(10); }}}));
       },
       "<<\r\n/Type /Page\r\n/Contents 4 0 R\r\n/Parent 3 0 R\r\n>>"},
      {"page dictionary inside another value is written as it stands", [] {
         auto a = std::make_unique<ArrayObject>();
         // Inside the array the dictionary sits at depth 1, so it is no page to the serializer and
         // its /Parent stays the reference 4 0 R.
         a->Add(Dict({{"/Type", [] { return Name("/Page"); }}, {"/Parent", [] { return Ref(10); }}}));
         return ObjectPtr(std::move(a));
       },
       "[ <<\r\n/Type /Page\r\n/Parent 4 0 R\r\n>> ]"},
      {"/Pages node is no page", [] { return ObjectPtr(Dict({{"/Type", [] { return Name("/Pages"); }}})); },
       "<<\r\n/Type /Pages\r\n>>"},
      {"empty dictionary", [] { return ObjectPtr(std::make_unique<DictObject>()); }, "<<\r\n>>"},
  };
  for (const auto& c : cases) {
    std::string out;
    s.AppendValue(out, *c.value(), 7);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// A reference names an object by document, number and generation; a
// match in only one of them is no match.
TEST(Serializer, ResolvesReferencesByTheirFullIdentity) {
  // With and without one object numbered far beyond the others, which
  // changes how the serialiser indexes the store.
  for (bool far : {false, true}) {
    ObjectStore store;
    auto put = [&](int32_t doc, int32_t number, uint16_t generation, int32_t output) {
      store.Store(std::make_unique<IndirectObject>(doc, Int(0), generation, number, true))
          ->SetOutputNumber(output);
    };
    put(kDoc, 1, 0, 4);
    put(kDoc, 2, 0, 5);
    // Two generations of number 2 mark its index entry as ambiguous, so those references are
    // resolved by the store.
    put(kDoc, 2, 3, 6);  // the same number again with another generation
    put(kDoc, 3, 1, 7);
    put(kDoc + 7, 1, 0, 8);
    // Without far, five objects with highest number 3 get a dense index; with it, a sixth numbered
    // 2000000000 exceeds 4 * 6 + 4096, so every case goes through the stores.
    if (far) put(kDoc, 2000000000, 0, 9);
    // built serves as the save store, answering for identities the main store lacks: numbers 9 and
    // 3 with generation 0.
    ObjectStore built;
    built.Store(std::make_unique<IndirectObject>(kDoc, Int(0), 0, 9, true))->SetOutputNumber(10);
    built.Store(std::make_unique<IndirectObject>(kDoc, Int(0), 0, 3, true))->SetOutputNumber(11);
    Serializer s(store, &built, nullptr);
    struct Case {
      int32_t doc, number;
      uint16_t generation;
      int32_t expected;
    };
    // Number 2 generation 1 matches neither stored generation and gives 0; number 3 generation 0
    // misses the main store, which holds only generation 1, and gives 11 from built; 1999999999
    // and -1 are held nowhere.
    const Case cases[] = {
        {kDoc, 1, 0, 4},  {kDoc, 2, 0, 5},      {kDoc, 2, 3, 6},     {kDoc, 2, 1, 0},
        {kDoc, 3, 1, 7},  {kDoc, 3, 0, 11},     {kDoc + 7, 1, 0, 8}, {kDoc + 7, 2, 0, 0},
        {kDoc, 9, 0, 10}, {kDoc, 2000000000, 0, far ? 9 : 0},      {kDoc, 1999999999, 0, 0},
        {kDoc, -1, 0, 0},
    };
    for (const auto& c : cases) {
      // Reference takes document, generation, then number.
      Reference reference(c.doc, c.generation, c.number);
      EXPECT_EQ(s.OutputNumberOf(reference), c.expected) << far << ": " << c.doc << " " << c.number << " " << c.generation;
    }
  }
}

TEST(Serializer, EncryptsStringsWithTheContainingObjectsKey) {
  Fixture f;
  EncryptionSettings settings;
  settings.SetEnabled(true);
  settings.SetLevel(el128bit);
  settings.SetOwnerPassword("o");
  // Expected text comes from this same Encryptor and context, so only a wrong context or a wrong
  // choice of bytes fails the test.
  Encryptor enc(settings, kFileIdentifier);
  Serializer s(f.store, nullptr, &enc);
  struct Case {
    const char* name;
    ObjectPtr value;
    int32_t context;
    std::string expected;
  };
  // The hex case encrypts "Hello" decoded from mixed-case digits with context 9; kNoEncryption
  // leaves both literal and hex text as stored.
  Case cases[] = {
      {"literal string", Str("(Hello)"), 7, "<" + BytesToHex(enc.Encrypted("Hello", 7)) + ">"},
      {"hex string encrypts the bytes it denotes", Str("<48656c6C6f>", true), 9,
       "<" + BytesToHex(enc.Encrypted("Hello", 9)) + ">"},
      {"empty string", Str("()"), 7, "<>"},
      {"no encryption outside objects", Str("(Hi)"), Serializer::kNoEncryption, "(Hi)"},
      {"no encryption outside objects, hex kept", Str("<4869>", true), Serializer::kNoEncryption, "<4869>"},
  };
  for (auto& c : cases) {
    std::string out;
    s.AppendValue(out, *c.value, c.context);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// The written /Length must describe the bytes between "stream" and
// "endstream" whatever loading left in the dictionary.
TEST(Serializer, StreamLengthDescribesTheBytesWritten) {
  Fixture f;
  // No encryption, so the written data equals the stored data and only the dictionary varies.
  Serializer s(f.store, nullptr, nullptr);
  struct Case {
    const char* name;
    std::function<ObjectPtr()> length;  // nullptr: no /Length
    bool repaired;
    std::string data;
    std::string expectedLength;
  };
  // Only a matching length survives as stored: "6 0 R" stays because object 12, written as 6,
  // holds 5 and the data has five bytes. A repaired flag, an unwritten or missing target, or a
  // wrong value each become the byte count.
  const Case cases[] = {
      {"direct and right", [] { return Int(5); }, false, "12345", "5"},
      {"repaired while loading", [] { return Int(5); }, true, "123", "3"},
      {"direct and wrong", [] { return Int(99); }, false, "123", "3"},
      {"indirect, written, right", [] { return Ref(12); }, false, "12345", "6 0 R"},
      {"indirect, written, repaired", [] { return Ref(12); }, true, "12", "2"},
      {"indirect to an object not written", [] { return Ref(11); }, false, "12", "2"},
      {"indirect to a missing object", [] { return Ref(99); }, false, "12", "2"},
      {"absent", nullptr, false, "1234", "4"},
      {"empty data", [] { return Int(7); }, true, "", "0"},
  };
  for (const auto& c : cases) {
    auto dict = std::make_unique<DictObject>();
    if (c.length) dict->AddValue("/Length", c.length());
    dict->AddName("/Subtype", "/Form");
    StreamObject stream(std::move(dict), std::make_unique<MemoryStream>(c.data));
    std::string out;
    s.AppendStream(out, stream, 8, c.repaired);
    // Checking this tail first makes the prefix compared below exactly the dictionary text.
    const std::string body = "\r\nstream\r\n" + c.data + "\r\nendstream";
    ASSERT_GE(out.size(), body.size()) << c.name;
    EXPECT_EQ(out.substr(out.size() - body.size()), body) << c.name;
    // An existing /Length is replaced where it stands, first here; an absent one is appended after
    // /Subtype.
    const std::string expectedDict =
        c.length ? "<<\r\n/Length " + c.expectedLength + "\r\n/Subtype /Form\r\n>>"
                 : "<<\r\n/Subtype /Form\r\n/Length " + c.expectedLength + "\r\n>>";
    EXPECT_EQ(out.substr(0, out.size() - body.size()), expectedDict) << c.name;
  }
}

// Splits a written stream into its dictionary text and data.
void SplitStream(const std::string& out, std::string& dict, std::string& data) {
  // rfind takes the last end marker; the 10 below is the length of "\r\nstream\r\n".
  const size_t s = out.find("\r\nstream\r\n");
  const size_t e = out.rfind("\r\nendstream");
  ASSERT_NE(s, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  dict = out.substr(0, s);
  data = out.substr(s + 10, e - s - 10);
}

TEST(Serializer, CompressionAndAsciiEncodingOfStreams) {
  Fixture f;
  // Long repeated content that each case decodes back for comparison.
  const std::string content = std::string(300, 'A') + "BT /F1 12 Tf (x) Tj ET";
  struct Case {
    const char* name;
    bool compress;
    bool ascii;
    std::function<void(DictObject&)> entries;
    std::string expectedFilter;  // text of /Filter after writing
    std::string expectedParms;   // text of /DecodeParms after writing, or empty
    std::function<std::string(const std::string&)> decode;  // turns written data back
  };
  // decode undoes only what the serializer added; cases left alone return the data unchanged.
  const Case cases[] = {
      {"flate on plain data", true, false, [](DictObject&) {}, "/FlateDecode", "",
       [](const std::string& d) { return FlateDecode(d); }},
      {"JPEG data left alone", true, false, [](DictObject& d) { d.AddName("/Filter", "/DCTDecode"); },
       "/DCTDecode", "", [](const std::string& d) { return d; }},
      {"already flate in an array", true, false,
       [](DictObject& d) {
         auto a = std::make_unique<ArrayObject>();
         a->Add(Name("/ASCII85Decode"));
         a->Add(Name("/FlateDecode"));
         d.AddValue("/Filter", std::move(a));
       },
       "[ /ASCII85Decode /FlateDecode ]", "", [](const std::string& d) { return d; }},
      {"parameters stay with their filter", true, false,
       [](DictObject& d) {
         d.AddName("/Filter", "/LZWDecode");
         auto p = std::make_unique<DictObject>();
         p->AddInteger("/EarlyChange", 0);
         d.AddValue("/DecodeParms", std::move(p));
       },
       "[ /FlateDecode /LZWDecode ]", "[ null <<\r\n/EarlyChange 0\r\n>> ]",
       [](const std::string& d) { return FlateDecode(d); }},
      {"ascii hex on plain data", false, true, [](DictObject&) {}, "/ASCIIHexDecode", "",
       [](const std::string& d) { return AsciiHexDecode(d); }},
      {"ascii hex not doubled", false, true, [](DictObject& d) { d.AddName("/Filter", "/ASCIIHexDecode"); },
       "/ASCIIHexDecode", "", [](const std::string& d) { return d; }},
      {"flate then ascii hex", true, true, [](DictObject&) {}, "[ /ASCIIHexDecode /FlateDecode ]", "",
       [](const std::string& d) { return FlateDecode(AsciiHexDecode(d)); }},
  };
  for (const auto& c : cases) {
    // A fresh Serializer per case, so one case's settings cannot carry into the next.
    Serializer s(f.store, nullptr, nullptr);
    s.SetCompression(c.compress, ckFlate, 2);
    s.SetAsciiEncoding(c.ascii, aeASCIIHex);
    auto dict = std::make_unique<DictObject>();
    dict->AddInteger("/Length", static_cast<int32_t>(content.size()));
    c.entries(*dict);
    StreamObject stream(std::move(dict), std::make_unique<MemoryStream>(content));
    std::string out, dictText, data;
    s.AppendStream(out, stream, 8, false);
    SplitStream(out, dictText, data);
    // Requiring CRLF after the value checks the whole /Filter value, not a prefix of it.
    EXPECT_NE(dictText.find("/Filter " + c.expectedFilter + "\r\n"), std::string::npos) << c.name << "\n" << dictText;
    if (!c.expectedParms.empty()) {
      EXPECT_NE(dictText.find("/DecodeParms " + c.expectedParms + "\r\n"), std::string::npos) << c.name << "\n"
                                                                                              << dictText;
    }
    // The written /Length must equal the bytes between the stream markers after encoding.
    EXPECT_NE(dictText.find("/Length " + std::to_string(data.size()) + "\r\n"), std::string::npos) << c.name;
    EXPECT_EQ(c.decode(data), content) << c.name;
    // The stored stream is not changed by writing it.
    EXPECT_EQ(stream.DataBytes(), content) << c.name;
    // The stored /Length still holds the original size, since only a clone was changed.
    EXPECT_EQ(stream.Dict().LookupAs<IntegerObject>("/Length")->Value(), int32_t(content.size())) << c.name;
  }
}

TEST(Serializer, EncryptsStreamDataButKeepsItsLength) {
  Fixture f;
  EncryptionSettings settings;
  settings.SetEnabled(true);
  settings.SetLevel(el40bit);
  Encryptor enc(settings, kFileIdentifier);
  // No owner password is set here, unlike the string encryption test.
  Serializer s(f.store, nullptr, &enc);
  auto dict = std::make_unique<DictObject>();
  dict->AddInteger("/Length", 11);
  dict->AddValue("/Name", Str("(inside)"));
  StreamObject stream(std::move(dict), std::make_unique<MemoryStream>("hello world"));
  std::string out, dictText, data;
  s.AppendStream(out, stream, 12, false);
  SplitStream(out, dictText, data);
  EXPECT_EQ(data, enc.Encrypted("hello world", 12));
  // The stored /Length 11 is kept, so at this level the encrypted size equals the data size; the
  // string inside the dictionary uses the stream's context 12.
  EXPECT_EQ(dictText, "<<\r\n/Length 11\r\n/Name <" + BytesToHex(enc.Encrypted("inside", 12)) + ">\r\n>>");
}

TEST(Serializer, RefusesNestingBeyondItsLimit) {
  Fixture f;
  Serializer s(f.store, nullptr, nullptr);
  auto root = std::make_unique<ArrayObject>();
  ArrayObject* at = root.get();
  // kMaxDepth + 5 nested arrays pass the limit, so AppendValue must throw rather than keep
  // recursing.
  for (int i = 0; i < Serializer::kMaxDepth + 5; ++i) {
    auto next = std::make_unique<ArrayObject>();
    auto* raw = next.get();
    at->Add(std::move(next));
    at = raw;
  }
  std::string out;
  EXPECT_THROW(s.AppendValue(out, *root, 1), Exception);
}

}  // namespace
}  // namespace sarvane::pdf::doc
