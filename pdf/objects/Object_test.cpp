/*
 * Tests the object model's value kinds through their text form, cloning, kind checks and casts,
 * dictionary and array editing, string decoding under different system code pages, the two number
 * formatters and the error message templates. Each table-driven test builds objects and compares
 * ToText or a formatter's output with an exact string, so any change to a separator, precision or
 * escape rule shows up here. Tests that switch the system code page set it back to UTF-8 at their
 * end.
 */
#include "pdf/objects/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/objects/Text.h"
#include "platform/CodePage.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf {
namespace {

std::unique_ptr<NameObject> Name(const char* text) { return std::make_unique<NameObject>(text); }
ObjectPtr Int(int32_t n) { return std::make_unique<IntegerObject>(n); }

// Integers print bare and reals with ten decimals, which the expected texts in later tests rely
// on.
ObjectPtr SampleArray() {
  auto a = std::make_unique<ArrayObject>();
  a->AddInteger(0);
  a->AddInteger(0);
  a->AddReal(612);
  a->AddReal(792);
  return a;
}

ObjectPtr SampleDict() {
  auto d = std::make_unique<DictObject>();
  d->AddName("/Type", "/Page");
  d->AddValue("/MediaBox", SampleArray());
  // Reference takes the generation before the object number, so this prints as 3 0 R.
  d->AddValue("/Parent", std::make_unique<Reference>(101, 0, 3));
  return d;
}

TEST(PDFObjectTest, TextFormOfEveryKind) {
  struct Case {
    const char* label;
    ObjectPtr object;
    // The kind numbers follow the order of KindDisplayName's names, 0 for Boolean through 11 for
    // Indirect.
    uint8_t kind;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({"true", std::make_unique<BooleanObject>(true), 0, "true"});
  cases.push_back({"false", std::make_unique<BooleanObject>(false), 0, "false"});
  cases.push_back({"integer", Int(-42), 1, "-42"});
  cases.push_back({"int64", std::make_unique<Int64Object>(4294967296LL), 2, "4294967296"});
  cases.push_back({"real", std::make_unique<RealObject>(-1.25), 3, "-1.2500000000"});
  // Parentheses and backslashes get a backslash in the output form.
  cases.push_back({"literal escaped", StringObject::Literal("a(b)c\\"), 4, "(a\\(b\\)c\\\\)"});
  // Tab and a high byte pass through raw, while backspace, line feed, form feed and carriage
  // return become \b, \n, \f and \r.
  cases.push_back({"literal controls", StringObject::Literal("\t\xC8\b\n\f\r"), 4, "(\t\xC8\\b\\n\\f\\r)"});
  cases.push_back({"empty literal", StringObject::Literal(""), 4, "()"});
  // A hex string keeps the text it was given, angle brackets included.
  cases.push_back({"hex", std::make_unique<StringObject>("<FEFF0041>", true), 4, "<FEFF0041>"});
  cases.push_back({"name", Name("/Type"), 5, "/Type"});
  cases.push_back({"empty array", std::make_unique<ArrayObject>(), 6, "[ ]"});
  cases.push_back({"array", SampleArray(), 6, "[ 0 0 612.0000000000 792.0000000000 ]"});
  // Each pair and the closing >> sit on their own CRLF-ended line, so even an empty dictionary has
  // a line break.
  cases.push_back({"empty dict", std::make_unique<DictObject>(), 7, "<<\r\n>>"});
  cases.push_back({"dict", SampleDict(), 7,
                   "<<\r\n/Type /Page\r\n/MediaBox [ 0 0 612.0000000000 792.0000000000 ]\r\n/Parent 3 0 R\r\n>>"});
  cases.push_back(
      {"stream", std::make_unique<StreamObject>(std::make_unique<DictObject>(), std::make_unique<MemoryStream>("abc")),
       8, "<<\r\n>>\r\nstream\r\nabc\r\nendstream"});
  cases.push_back({"null", std::make_unique<NullObject>(), 9, "null"});
  cases.push_back({"reference", std::make_unique<Reference>(101, 2, 7), 10, "7 2 R"});
  // Document 101 holding 5, generation 0, object number 9.
  cases.push_back({"indirect", std::make_unique<IndirectObject>(101, Int(5), 0, 9), 11, "9 0 obj\r\n5\r\nendobj"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.object->Kind(), c.kind);
    EXPECT_EQ(c.object->ToText(), c.text);
    // A clone is of the same kind and reads the same.
    ObjectPtr copy = c.object->Clone();
    // Pointer inequality shows a new object rather than the same one handed back.
    EXPECT_NE(copy.get(), c.object.get());
    EXPECT_EQ(copy->Kind(), c.kind);
    EXPECT_EQ(copy->ToText(), c.text);
  }
}

TEST(PDFObjectTest, RealFormRoundsToTenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1, "1.0000000000"},
      {-0.5, "-0.5000000000"},
      {612, "612.0000000000"},
      {0.1 + 0.2, "0.3000000000"},
      {123456.789012345, "123456.7890000000"},
      {0.00001234567891234, "0.0000123457"},
      {-1e-12, "0.0000000000"},
      {9999999999.4, "9999999999.0000000000"},
      {1e10, "10000000000"},
      {12345678901.5, "12345678900"},  // rounded to ten digits, still no exponent
      {-2.5e12, "-2500000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0.0000000000"},
      {std::numeric_limits<double>::infinity(), "0.0000000000"},
  };
  // The expected texts keep at most ten significant digits and at most ten decimal places, padded
  // to ten decimals below 10^10: 123456.789012345 gives 123456.7890000000 and 0.00001234567891234
  // gives 0.0000123457. From 10^10 up there is no fraction and digits past the tenth become zeros
  // (12345678901.5 gives 12345678900); -1e-12 loses its sign, and NaN and infinity print as zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatReal(c.value), c.text);
  }
}

TEST(PDFObjectTest, NumberFormIsShortPlainDecimal) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {842, "842"},
      {595.2744, "595.2744"},
      {0.6, "0.6"},
      {-0.5, "-0.5"},
      {792 - 792 / 2.83464 * 2.83464, "0"},  // conversion residue
      {-1e-10, "0"},
      {1e-8, "0.00000001"},
      {1.234567890123456789e10, "12345678901.2346"},  // 15 significant digits
      {1e20, "100000000000000000000"},
      {0.1 + 0.2, "0.3"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  // FormatNumber drops trailing zeros and keeps up to 15 significant digits, so
  // 1.234567890123456789e10 gives 12345678901.2346; -1e-10 prints as plain 0 with no sign, while
  // 1e-8 keeps its digits, and even 1e20 has no exponent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatNumber(c.value), c.text);
  }
}

TEST(PDFObjectTest, KindDisplayNames) {
  const char* names[] = {"Boolean Object", "Integer Object", "Int64 Object", "Real Object",
                         "String Object", "Name Object", "Array Object", "Dictionary Object",
                         "Stream Object", "Null Object", "IndirectReference Object", "Indirect Object"};
  // Kinds 0 through 11 each have a display name; 12, one past the last, gives Unknown Object.
  for (uint8_t k = 0; k < 12; ++k) EXPECT_EQ(KindDisplayName(k), names[k]);
  EXPECT_EQ(KindDisplayName(12), "Unknown Object");
}

TEST(PDFObjectTest, KindTestsAndCasts) {
  ObjectPtr dict = SampleDict();
  EXPECT_TRUE(dict->IsDictionary());
  EXPECT_FALSE(dict->IsArray());
  EXPECT_NE(dict->As<DictObject>(), nullptr);
  EXPECT_EQ(dict->As<ArrayObject>(), nullptr);
  // ObjectAs on a null pointer gives nullptr.
  EXPECT_EQ(ObjectAs<ArrayObject>(static_cast<Object*>(nullptr)), nullptr);
  EXPECT_NO_THROW(dict->Cast<DictObject>());
  try {
    // Cast raises WrongKind, naming the expected and the found kind by their display names.
    dict->Cast<StreamObject>();
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::WrongKind);
    EXPECT_STREQ(e.what(), "Wrong kind of object (Stream Object expected, Dictionary Object found)");
  }
}

TEST(PDFObjectTest, CloneIsIndependent) {
  auto dict = std::make_unique<DictObject>();
  dict->AddValue("/A", SampleArray());
  dict->AddValue("/A", Int(2));  // duplicate keys survive a clone
  ObjectPtr copy = dict->Clone();
  auto& c = copy->Cast<DictObject>();
  ASSERT_EQ(c.Count(), 2);
  // Editing the copy's nested array and adding a key must leave the original's array at four items
  // and its pair count at two, which shows the clone is deep.
  c.Lookup("/A")->Cast<ArrayObject>().AddInteger(9);
  c.SetInteger("/B", 1);
  EXPECT_EQ(dict->Lookup("/A")->Cast<ArrayObject>().Count(), 4);
  EXPECT_EQ(dict->Count(), 2);

  // A stream whose data position is at the end still clones all its bytes.
  auto data = std::make_unique<MemoryStream>("payload");
  // With the position at the end, Clone must still copy the data from its start.
  data->Seek(0, soEnd);
  StreamObject stream(std::make_unique<DictObject>(), std::move(data));
  ObjectPtr streamCopy = stream.Clone();
  EXPECT_EQ(streamCopy->Cast<StreamObject>().DataBytes(), "payload");
  EXPECT_NE(streamCopy->Cast<StreamObject>().Data(), stream.Data());

  IndirectObject indirect(101, Int(1), 3, 12, true);
  indirect.SetOutputNumber(4);
  indirect.IncUseCount();
  ObjectPtr indirectCopy = indirect.Clone();
  const auto& ic = indirectCopy->Cast<IndirectObject>();
  EXPECT_EQ(ic.DocumentNumber(), 101);
  EXPECT_EQ(ic.ObjectNumber(), 12);
  EXPECT_EQ(ic.Generation(), 3);
  EXPECT_EQ(ic.OutputNumber(), 4);
  // The clone keeps the output number and the use count as they were after one IncUseCount.
  EXPECT_EQ(ic.UseCount(), 2);
  EXPECT_NE(ic.Value(), indirect.Value());
}

TEST(PDFObjectTest, DictionaryOperations) {
  DictObject d;
  d.AddInteger("/A", 1);
  d.AddInteger("/B", 2);
  // Add does not look for an existing key, so a second /A is appended.
  d.Add(Name("/A"), Int(3));
  EXPECT_EQ(d.Count(), 3);
  EXPECT_EQ(d.Lookup("/A")->Cast<IntegerObject>().Value(), 1);  // first wins
  EXPECT_EQ(d.IndexOfKey("/B"), 1);
  EXPECT_EQ(d.IndexOfKey("/b"), -1);  // case-sensitive
  EXPECT_EQ(d.Lookup("/C"), nullptr);

  d.SetInteger("/B", 20);  // keeps its position
  EXPECT_EQ(d.KeyName(1), "/B");
  EXPECT_EQ(d.ValueAt(1)->Cast<IntegerObject>().Value(), 20);
  d.SetBoolean("/C", true);  // appended
  EXPECT_EQ(d.KeyName(3), "/C");

  d.AddName("/N", "");  // an empty name adds nothing
  EXPECT_EQ(d.IndexOfKey("/N"), -1);
  // SetName adds the key because it is absent.
  d.SetName("/N", "/X");
  EXPECT_EQ(d.Lookup("/N")->ToText(), "/X");

  // PutValueAt hands the old value back.
  ObjectPtr old = d.PutValueAt(0, Int(10));
  EXPECT_EQ(old->Cast<IntegerObject>().Value(), 1);
  EXPECT_EQ(d.ValueAt(0)->ToText(), "10");
  try {
    // Index Count is one past the last pair, so it raises ErrorCode::Index.
    d.PutValueAt(d.Count(), Int(0));
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Index);
    EXPECT_STREQ(e.what(), "Index Out Of Bounds!");
  }
  // Five pairs: /A 10, /B 20, /A 3, /C true and /N /X; the failed PutValueAt added nothing.
  EXPECT_EQ(d.Count(), 5);

  d.Remove("/A");  // only the first "/A" goes
  EXPECT_EQ(d.Lookup("/A")->ToText(), "3");
  d.Remove("/Missing");
  // With the first /A gone, index 0 is /B, which leaves /A 3, /C and /N.
  d.DeleteAt(0);
  EXPECT_EQ(d.ToText(), "<<\r\n/A 3\r\n/C true\r\n/N /X\r\n>>");

  DictObject other;
  other.AddInteger("/C", 7);
  other.AddInteger("/Z", 8);
  // MergeFrom replaces /C in place and appends /Z, taking copies rather than the other
  // dictionary's own values; nullptr is ignored.
  d.MergeFrom(&other);
  d.MergeFrom(nullptr);
  EXPECT_EQ(d.ToText(), "<<\r\n/A 3\r\n/C 7\r\n/N /X\r\n/Z 8\r\n>>");
  EXPECT_EQ(other.Count(), 2);
  EXPECT_NE(d.Lookup("/Z"), other.Lookup("/Z"));
  EXPECT_NE(d.LookupAs<IntegerObject>("/Z"), nullptr);
  // LookupAs gives nullptr for a value of another kind instead of raising.
  EXPECT_EQ(d.LookupAs<NameObject>("/Z"), nullptr);
}

TEST(PDFObjectTest, ArrayOperations) {
  ArrayObject a;
  EXPECT_EQ(a.Add(Int(1)), 0);
  EXPECT_EQ(a.AddInteger(3), 1);
  a.Insert(1, Int(2));
  EXPECT_EQ(a.ToText(), "[ 1 2 3 ]");
  // ItemAt out of range gives nullptr, while Delete and Insert out of range raise
  // ErrorCode::Index.
  EXPECT_EQ(a.ItemAt(-1), nullptr);
  EXPECT_EQ(a.ItemAt(3), nullptr);
  ObjectPtr old = a.PutItem(0, Int(0));
  EXPECT_EQ(old->ToText(), "1");
  a.Delete(2);
  EXPECT_EQ(a.ToText(), "[ 0 2 ]");
  EXPECT_PDF_ERROR(a.Delete(2), ErrorCode::Index);
  EXPECT_PDF_ERROR(a.Insert(5, Int(0)), ErrorCode::Index);
  a.Add(nullptr);  // an absent item is kept as null
  EXPECT_EQ(a.ToText(), "[ 0 2 null ]");
}

TEST(PDFObjectTest, StringContentAndUnicodeValue) {
  // Strings without the FE FF mark are decoded through the system code page, which the Shift-JIS
  // case needs.
  SetSystemCodePageForTesting(kCodePageShiftJIS);
  struct Case {
    const char* label;
    std::string text;
    bool hex;
    std::string content;
    std::u16string unicode;
  } cases[] = {
      {"literal", "(Abc)", false, "Abc", u"Abc"},
      {"empty", "", false, "", u""},
      {"hex FEFF", "<FEFF00410042>", true, "FEFF00410042", u"AB"},
      {"hex ANSI", "<4142>", true, "4142", u"AB"},
      {"decrypted UTF-16BE", std::string("(\xFE\xFF\x00\x41\x30\x42)", 8), false,
       std::string("\xFE\xFF\x00\x41\x30\x42", 6), u"A\u3042"},
      {"Shift-JIS literal", "(\x82\xA0)", false, "\x82\xA0", u"\u3042"},
  };
  // Content drops the delimiters; text starting with FE FF is read as UTF-16BE whether hex or
  // literal, and the explicit length in the decrypted case keeps its zero byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    StringObject s(c.text, c.hex);
    EXPECT_EQ(s.Content(), c.content);
    EXPECT_EQ(s.UnicodeValue(), c.unicode);
  }
  // Sets the code page back so later tests see UTF-8.
  SetSystemCodePageForTesting(kCodePageUtf8);
}

TEST(PDFObjectTest, MakeTextStringDependsOnCodePage) {
  SetSystemCodePageForTesting(kCodePageShiftJIS);
  // Under a Shift-JIS code page the text is stored as UTF-16BE hex behind an FE FF mark.
  auto hex = MakeTextString("Abc");
  EXPECT_TRUE(hex->IsHex());
  EXPECT_EQ(hex->Text(), "<FEFF004100620063>");
  EXPECT_EQ(hex->UnicodeValue(), u"Abc");
  SetSystemCodePageForTesting(kCodePageWestern);
  // Under the Western code page it stays a literal; Text keeps it raw while ToText escapes the
  // parentheses.
  auto literal = MakeTextString("a(b)");
  EXPECT_FALSE(literal->IsHex());
  EXPECT_EQ(literal->Text(), "(a(b))");
  EXPECT_EQ(literal->ToText(), "(a\\(b\\))");
  SetSystemCodePageForTesting(kCodePageUtf8);
}

TEST(PDFObjectTest, ExceptionMessages) {
  struct Case {
    std::string message;
    const char* expected;
  } cases[] = {
      {Error(ErrorCode::Internal, Format(sarvane::pdf::res::kInvalidID, 7)).what(), "Invalid unique ID (7)"},
      {Error(ErrorCode::Internal, std::string(sarvane::pdf::res::kFilterCannotRead)).what(), "A write-only filter cannot read"},
      {Error(ErrorCode::Internal, std::string(sarvane::pdf::res::kUnexpectedError)).what(), "Unexpected Error"},
      {Error(ErrorCode::CrossReference, std::string(sarvane::pdf::res::kTrailerError)).what(), "Error reading PDF trailer"},
      {Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kStringReadError, "x")).what(), "Error reading PDF string (x)"},
      {Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kArrayReadError, "x")).what(), "Error reading PDF array (x)"},
      {Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kNameReadError, "x")).what(), "Error reading PDF name string (x)"},
      {Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, "x")).what(), "Error reading PDF dictionary (x)"},
      {Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kStreamReadError)).what(), "Error reading PDF stream"},
      {Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kInvalidObjectNo)).what(), "Invalid object number"},
      {Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kEndStreamError)).what(), "Expected PDF endstream"},
      {Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kBooleanError, "true")).what(), "Expected boolean (true) object"},
      {Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kNullObjectError)).what(), "Expected PDF null object"},
      {Error(ErrorCode::CrossReference, std::string(sarvane::pdf::res::kOffsetError)).what(), "Error reading document. Unable to read offset"},
      {Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kInvalidHeader, "%PDF-2.")).what(), "Invalid PDF Header (%PDF-2.)"},
      {Error(ErrorCode::Unsupported, Format(sarvane::pdf::res::kUnsupportedVersion, "%PDF-1.9")).what(), "Unsupported PDF Version (%PDF-1.9)"},
      {Error(ErrorCode::Damaged, std::string(sarvane::pdf::res::kInvalidPermission)).what(), "Invalid permission in encryption dictionary"},
      {Error(ErrorCode::WrongKind, std::string(sarvane::pdf::res::kUnexpectedObject)).what(), "Unexpected PDF object encountered"},
      {Error(ErrorCode::Unsupported, std::string(sarvane::pdf::res::kUnsupportedFilter)).what(), "Unsupported filter"},
      {Error(ErrorCode::Unsupported, Format(sarvane::pdf::res::kUnsupportedFilterNamed, "/JBIG2Decode")).what(), "Unsupported filter (/JBIG2Decode)"},
      {Error(ErrorCode::WrongKind, Format(sarvane::pdf::res::kUnexpectedFilterObject, "Integer Object")).what(), "Unexpected filter object, found (Integer Object)"},
      {Error(ErrorCode::Index, std::string(sarvane::pdf::res::kIndexOutOfBounds)).what(), "Index Out Of Bounds!"},
  };
  // Templates that take an argument show it in parentheses, as in Invalid unique ID (7); the rest
  // are fixed text.
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

}  // namespace
}  // namespace sarvane::pdf
