/*
 * Tests Information against dictionaries built in memory: how a /Title string decodes under each
 * marker, and what the setters store, encrypt and cache.
 */
#include "pdf/document/Information.h"

#include <gtest/gtest.h>

#include "pdf/objects/Text.h"

namespace sarvane::pdf::doc {
namespace {

using sarvane::pdf::StringObject;

TEST(Information, ReadsEntriesByTheirEncoding) {
  struct Case {
    const char* name;
    sarvane::pdf::ObjectPtr value;
    std::u16string expected;
  };
  // Hex and literal forms yield the same bytes before decoding; an integer value is not a string
  // and reads as empty.
  Case cases[] = {
      {"hex UTF-16BE", std::make_unique<StringObject>("<FEFF00480069>", true), u"Hi"},
      {"literal UTF-16BE", StringObject::Literal(std::string("\xFE\xFF\x30\x42", 4)), u"\u3042"},
      {"plain ASCII", StringObject::Literal("Report"), u"Report"},
      {"PDFDocEncoding bullet, euro, breve",
       StringObject::Literal(std::string("\x80\xA0\x18\xE9", 4)), u"\u2022\u20AC\u02D8\u00E9"},
      {"PDFDocEncoding in hex form", std::make_unique<StringObject>("<8D41 8E>", true), u"\u201CA\u201D"},
      {"UTF-8 marker", StringObject::Literal("\xEF\xBB\xBF\xE3\x81\x82"), u"\u3042"},
      {"UTF-16BE with a full stop unit", StringObject::Literal(std::string("\xFE\xFF\x00.\x00.", 6)),
       u".."},
      {"not a string", std::make_unique<sarvane::pdf::IntegerObject>(5), u""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dict = std::make_unique<DictObject>();
    dict->AddValue("/Title", std::move(c.value));
    Information info;
    info.SetDictionary(std::move(dict));
    EXPECT_EQ(info.Title(), c.expected);
    // Entries absent from the dictionary read as empty text.
    EXPECT_EQ(info.Author(), u"");
  }
}

TEST(Information, SetterStoresFinishedUtf16LiteralAndCaches) {
  Information info;
  auto dict = std::make_unique<DictObject>();
  dict->AddValue("/Producer", StringObject::Literal("old"));
  dict->AddValue("/Title", StringObject::Literal("old title"));
  info.SetDictionary(std::move(dict));

  info.SetTitle(u"A(b)");
  const auto* entry = info.Dictionary().LookupAs<NameObject>("/Title");
  ASSERT_NE(entry, nullptr);
  // Fourteen bytes: the parentheses, the FE FF marker, and each unit as 00 plus its character,
  // with the parentheses inside the text escaped by a backslash.
  EXPECT_EQ(entry->Text(), std::string("(\xFE\xFF\0A\0\\(\0b\0\\))", 14));
  // Replaced in place, not appended.
  EXPECT_EQ(info.Dictionary().IndexOfKey("/Title"), 1);
  // Read back from the cache, since the dictionary now holds a name object.
  EXPECT_EQ(info.Title(), u"A(b)");
  EXPECT_EQ(info.Producer(), u"old");
}

TEST(Information, SetterEncryptsThroughTheDocumentHook) {
  Information info;
  std::string seen;
  info.TextEncryptor = [&](std::string& bytes) {
    seen = bytes;
    for (char& c : bytes) c = static_cast<char>(c ^ 0x01);
    return true;
  };
  info.SetAuthor(u"Z");
  EXPECT_EQ(seen, std::string("\xFE\xFF\0Z", 4));
  const auto* entry = info.Dictionary().LookupAs<NameObject>("/Author");
  ASSERT_NE(entry, nullptr);
  // Each byte XOR 0x01: FE FF 00 5A becomes FF FE 01 5B, the last being '['; the result is then
  // wrapped in parentheses.
  EXPECT_EQ(entry->Text(), std::string("(\xFF\xFE\x01[)", 6));
  EXPECT_EQ(info.Author(), u"Z");
}

TEST(Information, DatesReadAsBytesAndAreStoredAsUtf16) {
  auto dict = std::make_unique<DictObject>();
  dict->AddValue("/CreationDate", std::make_unique<StringObject>("<443A32303234>", true));
  dict->AddValue("/ModDate", StringObject::Literal("D:2023"));
  Information info;
  info.SetDictionary(std::move(dict));
  EXPECT_EQ(info.CreationDate(), "D:2024");
  EXPECT_EQ(info.ModDate(), "D:2023");

  info.SetModDate("D:2025");
  EXPECT_EQ(info.ModDate(), "D:2025");
  const auto* entry = info.Dictionary().LookupAs<NameObject>("/ModDate");
  ASSERT_NE(entry, nullptr);
  // The six characters of D:2025 as UTF-16BE are twelve bytes, plus the two-byte marker and two
  // parentheses: sixteen.
  EXPECT_EQ(entry->Text(), std::string("(\xFE\xFF\0D\0:\0002\0000\0002\0005)", 16));
}

}  // namespace
}  // namespace sarvane::pdf::doc
