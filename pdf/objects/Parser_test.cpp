/*
 * Tests that drive Parser over in-memory strings. They cover reading objects of every kind, the
 * exact error messages, token and character access, stream data with length correction, the
 * decryption hook, the header, startxref and the trailer. Almost every test builds a table of
 * cases and makes a fresh Parser per case with the same document number, so no position or state
 * leaks between cases. Results are compared through Describe, and the Rest helper shows where
 * reading stopped, because the parser's position after a read is part of each contract.
 */
#include "pdf/objects/Parser.h"
#include "testing/ErrorExpectations.h"

#include <gtest/gtest.h>

#include <functional>

namespace sarvane::pdf {
namespace {

using namespace std::string_literals;

// The document number every parser here is built with; ObjectsCarryTheDocumentNumber checks that
// it reaches both indirect objects and references.
constexpr int32_t kDoc = 101;

// Strings are described by their stored text, everything else by its text form.
std::string Describe(const Object* object) {
  if (!object) return "<nothing>";
  // The " hex" suffix keeps a hex string apart from a literal with the same stored text, e.g. "<48
  // 65> hex" against "<48 65>".
  if (const auto* s = object->As<StringObject>()) return s->Text() + (s->IsHex() ? " hex" : "");
  return object->ToText();
}

// The unread remainder from the current position to the end, so each case can state exactly how
// much a read consumed, e.g. "0 5" left after "12 0 5".
std::string Rest(const Parser& r) { return std::string(r.Data().substr(static_cast<size_t>(r.Position()))); }

// Each row gives the expected kind, printed form and leftover text. A reference needs "R" after
// two integers; otherwise only the first integer is taken and the look-ahead is given back ("12 0
// 5" leaves "0 5", "1 70000 R" leaves "70000 R"). Numbers too big for 64 bits become reals, and
// malformed reals such as "1.2.3" come back as strings.
TEST(PDFParserTest, ReadObject) {
  struct Case {
    std::string input;
    // Rows such as ")" or " ]" expect ReadObject to return no object, and the position then rests
    // on the closing delimiter.
    int kind;  // -1: nothing
    std::string described;
    std::string rest;
  } cases[] = {
      {"(a(b)c)", okString, "(a(b)c)", ""},
      {"(a\\)b)", okString, "(a)b)", ""},
      {"(a\\\\b)", okString, "(a\\b)", ""},
      {"(line\\\r\nnext)", okString, "(line\nnext)", ""},
      {"(a\\\nb)", okString, "(ab)", ""},
      {"(\\101\\0618)", okString, "(A18)", ""},
      {"(\\q)", okString, "(\\q)", ""},
      {"(a\\(b)", okString, "(a(b)", ""},  // an escaped delimiter does not nest
      {"()", okString, "()", ""},
      {"<48 65>", okString, "<48 65> hex", ""},
      {"<>", okString, "<> hex", ""},
      {"12 0 R", okIndirectReference, "12 0 R", ""},
      {"12 0 5", okInteger, "12", "0 5"},
      {"12 0 R 13", okIndirectReference, "12 0 R", "13"},
      {"[1 (R)]", okArray, "[ 1 (R) ]", ""},
      {"1 70000 R", okInteger, "1", "70000 R"},  // no generation that large
      {"3.5", okReal, "3.5000000000", ""},
      {"-.5", okReal, "-0.5000000000", ""},
      {"4.", okReal, "4.0000000000", ""},
      {"+1.5", okReal, "1.5000000000", ""},
      {"1.2.3", okString, "1.2.3", ""},
      {"-1.e", okString, "-1.e", ""},
      {"+7", okInteger, "7", ""},
      {"-2147483648", okInteger, "-2147483648", ""},
      {"4294967296", okInt64, "4294967296", ""},
      // Beyond 64 bits a number is real; written back it reads the same.
      {"99999999999999999999", okReal, "100000000000000000000", ""},
      {"-10000000000000000000", okReal, "-10000000000000000000", ""},
      {"[]", okArray, "[ ]", ""},
      {"[ ]", okArray, "[ ]", ""},
      {"[1 % comment ]\n 2]x", okArray, "[ 1 2 ]", "x"},
      {"[/a/b(c)<41>[true]]", okArray, "[ /a /b (c) <41> [ true ] ]", ""},
      {"[1 0 R 2 0 R]", okArray, "[ 1 0 R 2 0 R ]", ""},
      {"<<>>", okDictionary, "<<\r\n>>", ""},
      {"<< /A 1 /A 2 >>", okDictionary, "<<\r\n/A 1\r\n/A 2\r\n>>", ""},
      {"<< /A >>", okDictionary, "<<\r\n/A null\r\n>>", ""},
      {"<</Type/Page/Kids[3 0 R]>>", okDictionary, "<<\r\n/Type /Page\r\n/Kids [ 3 0 R ]\r\n>>", ""},
      {"truex", okBoolean, "true", "x"},
      {"false", okBoolean, "false", ""},
      {"null", okNull, "null", ""},
      {"/Name/Other", okName, "/Name", "/Other"},
      {"/Name other", okName, "/Name", "other"},
      {"/A#20B", okName, "/A#20B", ""},
      {"/Name", okName, "/Name", ""},
      {"/", okName, "/", ""},
      {"% comment\r\n42", okInteger, "42", ""},
      {")", -1, "<nothing>", ")"},
      {" ]", -1, "<nothing>", "]"},
      {"7 0 obj << /A 1 >> endobj", okIndirectObject, "7 0 obj\r\n<<\r\n/A 1\r\n>>\r\nendobj", "endobj"},
      {"7 1 OBJ 5 endobj", okIndirectObject, "7 1 obj\r\n5\r\nendobj", "endobj"},
      // Lenient forms every reader opens: no value, a number glued to the keyword.
      {"7 0 obj endobj", okIndirectObject, "7 0 obj\r\nnull\r\nendobj", "endobj"},
      {"7 0 obj 59endobj", okIndirectObject, "7 0 obj\r\n59\r\nendobj", "endobj"},
      {"8 0 obj <</Length 3>>\r\nstream\r\nabc", okIndirectObject,
       "8 0 obj\r\n<<\r\n/Length 3\r\n>>\r\nstream\r\n\r\nendstream\r\nendobj", "stream\r\nabc"},
  };
  // Each case starts from position 0 of its own parser, so a failed expectation in one row cannot
  // shift the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Parser r(kDoc, c.input);
    ObjectPtr object = r.ReadObject();
    // A null result is compared as kind -1 so that the no-object rows share the same check.
    EXPECT_EQ(object ? object->Kind() : -1, c.kind);
    EXPECT_EQ(Describe(object.get()), c.described);
    EXPECT_EQ(Rest(r), c.rest);
  }
}

// A parsed indirect object, and the references inside its value, carry the parser's document
// number. The parser also remembers the number and generation of the last object header it read;
// the decryption test sees the same pair passed to its hook.
TEST(PDFParserTest, ObjectsCarryTheDocumentNumber) {
  Parser r(kDoc, "4 2 obj [5 0 R] endobj");
  ObjectPtr object = r.ReadObject();
  const auto& indirect = object->Cast<IndirectObject>();
  EXPECT_EQ(indirect.DocumentNumber(), kDoc);
  EXPECT_EQ(indirect.ObjectNumber(), 4);
  EXPECT_EQ(indirect.Generation(), 2);
  // A freshly parsed object has a use count of 0.
  EXPECT_EQ(indirect.UseCount(), 0);
  const auto& ref = indirect.Value()->Cast<ArrayObject>().ItemAt(0)->Cast<Reference>();
  EXPECT_EQ(ref.DocumentNumber(), kDoc);
  EXPECT_EQ(ref.ObjectNumber(), 5);
  EXPECT_EQ(r.CurrentObjectNumber(), 4);
  EXPECT_EQ(r.CurrentGeneration(), 2);
}

TEST(PDFParserTest, ReadErrors) {
  // 501 levels is one past the 500-level limit, so the depth error is raised before the matching
  // brackets are reached.
  const std::string deepArray = std::string(501, '[') + std::string(501, ']');
  // Never closed, but the depth limit is hit before the end of the data, so the nesting message
  // wins over "unexpected end of data".
  const std::string deepDict = [] {
    std::string s;
    for (int i = 0; i < 501; ++i) s += "<</A";
    return s;
  }();
  std::string deepObj;
  // An object header in the place of an object's value is rejected with its own message rather
  // than nested 600 times.
  for (int i = 0; i < 600; ++i) deepObj += "1 0 obj ";
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"(abc", "Error reading PDF string (unexpected end of data)"},
      {"(abc\\", "Error reading PDF string (unexpected end of data)"},
      {"(a(b)", "Error reading PDF string (unexpected end of data)"},
      {"<414", "Error reading PDF string (unexpected end of data)"},
      {"[", "Error reading PDF array (unexpected end of data)"},
      {"[1 2", "Error reading PDF array (unexpected end of data)"},
      {"[1 % comment", "Error reading PDF array (unexpected end of data)"},
      {"[(a)", "Error reading PDF array (unexpected end of data)"},
      {"<<", "Error reading PDF dictionary (unexpected end of data)"},
      {"<< /A", "Error reading PDF dictionary (unexpected end of data)"},
      {"<< /A 1", "Error reading PDF dictionary (unexpected end of data)"},
      {"<< /A 1 >", "Error reading PDF dictionary (unexpected end of data)"},
      {"<< /A 1 % >>", "Error reading PDF dictionary (unexpected end of data)"},
      {"<< 1 2 >>", "Error reading PDF name string (1)"},
      {"<< /A ) >>", "Error reading PDF name string ())"},
      {"fals", "Expected boolean (false) object"},
      {"fa", "Expected boolean (false) object"},
      {"tru", "Expected boolean (true) object"},
      {"nul", "Expected PDF null object"},
      {"12abc", "'12abc' is not a valid integer value"},
      {"1e5", "'1e5' is not a valid integer value"},
      {"+-9", "'+-9' is not a valid integer value"},
      {"{", "'{' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
      {"   % only a comment", "'' is not a valid integer value"},
      {"1\x01\x7F\xE9x", "'10x010x7F0xE9x' is not a valid integer value"},
      {std::string(60, '7') + "x", "'" + std::string(40, '7') + "...' is not a valid integer value"},
      {"<< /A 1 \xE9 >>", "Error reading PDF name string (0xE9)"},
      {"1 0 obj [1 2] stream", "Wrong kind of object (Dictionary Object expected, Array Object found)"},
      {deepArray, "Error reading PDF array (nesting deeper than 500 levels)"},
      {deepDict, "Error reading PDF dictionary (nesting deeper than 500 levels)"},
      {deepObj, "Unexpected PDF object encountered"},
  };
  for (const auto& c : cases) {
    // Only the first 40 characters are traced, so the deep inputs stay readable in failure output.
    SCOPED_TRACE(c.input.substr(0, 40));
    Parser r(kDoc, c.input);
    try {
      r.ReadObject();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Nesting up to the limit is fine, and the reader is usable after an error.
  Parser ok(kDoc, std::string(500, '[') + std::string(500, ']') + " " + deepArray);
  EXPECT_NE(ok.ReadObject(), nullptr);
  EXPECT_PDF_ERROR(ok.ReadObject(), ErrorCode::Syntax);
  ok.Seek(0);
  EXPECT_NE(ok.ReadObject(), nullptr);
}

// Each kind-specific reader checks its opening byte and names the byte it found. The cases show a
// non-printing byte written as 0xNN and end of data given its own wording.
TEST(PDFParserTest, KindReadersCheckTheirFirstByte) {
  using Reader = std::function<void(Parser&)>;
  struct Case {
    const char* input;
    Reader read;
    std::string message;
  } cases[] = {
      {"x", [](Parser& r) { r.ReadString(); }, "Error reading PDF string (x)"},
      {"x", [](Parser& r) { r.ReadArray(); }, "Error reading PDF array (x)"},
      {"x", [](Parser& r) { r.ReadName(); }, "Error reading PDF name string (x)"},
      {"", [](Parser& r) { r.ReadName(); }, "Error reading PDF name string (unexpected end of data)"},
      {"<x", [](Parser& r) { r.ReadDictionary(); }, "Error reading PDF dictionary (x)"},
      // A message stays on one line whatever byte was met.
      {"<\n", [](Parser& r) { r.ReadDictionary(); }, "Error reading PDF dictionary (0x0A)"},
      {"[", [](Parser& r) { r.ReadDictionary(); }, "Error reading PDF dictionary ([)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Parser r(kDoc, c.input);
    try {
      c.read(r);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// ReadToken takes a run of token characters, or a single first byte when that byte cannot start a
// longer token. PeekToken returns the next token without consuming it.
TEST(PDFParserTest, Tokens) {
  struct Case {
    std::string input;
    std::string token;
    std::string peeked;  // PeekToken after the first ReadToken
  } cases[] = {
      {"abc def", "abc", "def"},
      {"/Name rest", "/Name", "rest"},
      {"((x", "(", ""},              // a delimiter is a token of its own
      {"  lead", " ", "lead"},          // the first byte is taken whatever it is
      {"a%b c", "a%b", "c"},            // "%" is a token character
      {"ab\x00" "cd"s, "ab", "cd"},           // NUL ends a token and is skipped as white space
      {"x a\x00" "b"s, "x", "a\x00" "b"s},   // but does not end a peeked one
      {"end", "end", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Parser r(kDoc, c.input);
    EXPECT_EQ(r.ReadToken(), c.token);
    // PeekToken may step over white space but never moves backwards, so the position after it is
    // at least where ReadToken left it.
    const int64_t before = r.Position();
    EXPECT_EQ(r.PeekToken(), c.peeked);
    EXPECT_GE(r.Position(), before);
    // Reading as many bytes as the peeked token has returns that token, which shows the peek left
    // the position just before it.
    EXPECT_EQ(r.ReadText(static_cast<int64_t>(c.peeked.size())), c.peeked);
  }
}

// Reading past the end yields '\0' without moving. StepBack and Skip clamp the position to
// 0..Size, so Skip(-10) from 1 stops at 0 and Skip(10) stops at 2.
TEST(PDFParserTest, CharacterAccess) {
  Parser r(kDoc, "ab");
  EXPECT_EQ(r.PeekChar(), 'a');
  EXPECT_EQ(r.ReadChar(), 'a');
  EXPECT_EQ(r.PeekText(5), "b");
  EXPECT_EQ(r.ReadText(5), "b");
  EXPECT_TRUE(r.EndOfData());
  EXPECT_EQ(r.ReadChar(), '\0');
  EXPECT_EQ(r.Position(), 2);
  r.StepBack();
  EXPECT_EQ(r.ReadChar(), 'b');
  r.Skip(-10);
  EXPECT_EQ(r.Position(), 0);
  r.StepBack();
  EXPECT_EQ(r.Position(), 0);
  r.Skip(10);
  EXPECT_EQ(r.Position(), 2);

  // Tokens read again from the same or another position scan from there.
  Parser t(kDoc, "abc def 1 2 3");
  EXPECT_EQ(t.ReadToken(), "abc");
  // Seeking into the middle of a token and reading again gives "bc", because no earlier token is
  // cached.
  t.Seek(1);
  EXPECT_EQ(t.ReadToken(), "bc");
  EXPECT_EQ(t.ReadToken(), "def");
  t.Seek(0);
  EXPECT_EQ(t.ReadToken(), "abc");
  // The single white-space byte after "abc" is consumed with it, which leaves the position at 4
  // rather than 3.
  EXPECT_EQ(t.Position(), 4);
  t.Seek(8);
  EXPECT_EQ(Describe(t.ReadObject().get()), "1");
  EXPECT_EQ(Describe(t.ReadObject().get()), "2");
  EXPECT_EQ(Describe(t.ReadObject().get()), "3");
  EXPECT_TRUE(t.EndOfData());
}

// SharedBytes pairs the owning string with a view of its bytes 3..7, so Size is 5 and positions
// count from the start of the view, not from the whole string.
TEST(PDFParserTest, ReaderOverPartOfSharedData) {
  auto data = std::make_shared<const std::string>("xxx(abc)yyy");
  Parser r(kDoc, SharedBytes{data, std::string_view(*data).substr(3, 5)});
  EXPECT_EQ(r.Size(), 5);
  EXPECT_EQ(Describe(r.ReadObject().get()), "(abc)");
  EXPECT_TRUE(r.EndOfData());
}

// Without a decrypt hook, stream data refers to the file's bytes instead of copying them. With a
// hook, the bytes must be rewritten, so they are owned.
TEST(PDFParserTest, StreamDataIsLentFromTheFileUnlessItIsDecrypted) {
  std::unique_ptr<MemoryStream> lent, decrypted;
  {
    auto file = std::make_shared<const std::string>("stream\nHello\nendstream");
    Parser plain(kDoc, file);
    // The arguments are the length 5 and the object number and generation (1, 0). The decryption
    // test shows such a pair reaching the hook.
    lent = plain.ReadStreamData(5, 1, 0);
    Parser encrypted(kDoc, file);
    // The hook edits the bytes in place; here it changes the first byte, so "Hello" reads back as
    // "Jello".
    encrypted.SetDecryptHook([](std::string& bytes, int32_t, int32_t) { bytes[0] = 'J'; });
    decrypted = encrypted.ReadStreamData(5, 1, 0);
  }
  // The lent bytes keep the file's bytes alive after the reader is gone.
  EXPECT_TRUE(lent->IsBorrowed());
  EXPECT_EQ(lent->Bytes(), "Hello");
  EXPECT_FALSE(decrypted->IsBorrowed());
  EXPECT_EQ(decrypted->Bytes(), "Jello");
  // A change copies them first; a copy of lent bytes lends them again.
  auto copy = lent->Copy();
  // Asking for mutable bytes makes the stream take its own copy first, so the file's bytes stay
  // untouched.
  lent->MutableBytes()[0] = 'C';
  EXPECT_FALSE(lent->IsBorrowed());
  EXPECT_EQ(lent->Bytes(), "Cello");
  EXPECT_TRUE(copy->IsBorrowed());
  EXPECT_EQ(copy->Bytes(), "Hello");
}

// Each row gives the declared length, the expected bytes, whether the length had to be corrected,
// and the leftover text. A correct length is used as is. A wrong one is replaced by a search for
// "endstream", so a too-long length of 16 still yields the body plus its line end. The end-of-line
// after "stream" may be LF, CR or CRLF, and spaces or tabs may come before it.
TEST(PDFParserTest, ReadStreamData) {
  const std::string body = "Hello world";
  struct Case {
    const char* label;
    std::string input;
    int64_t length;
    std::string data;
    bool corrected;
    std::string rest;
  } cases[] = {
      {"exact", "stream\r\n" + body + "\r\nendstream\r\nendobj", 11, body, false, "\r\nendobj"},
      {"LF only", "stream\n" + body + "\nendstream", 11, body, false, ""},
      {"CR only", "stream\r" + body + "endstream", 11, body, false, ""},
      {"spaces before line end", "stream \t\r\n" + body + "endstream", 11, body, false, ""},
      {"5 too long", "stream\r\n" + body + "\r\nendstream", 16, body + "\r\n", true, ""},
      {"5 too short", "stream\r\n" + body + "\r\nendstream", 6, body + "\r\n", true, ""},
      {"far too long", "stream\r\n" + body + "\r\nendstream", 1000000000000LL, body + "\r\n", true, ""},
      {"too long, data mentions endstream", "stream\r\nab endstream cd\r\nendstream", 20,
       "ab endstream cd\r\n", true, ""},
      // A wrong length is first searched backwards, so an "endstream" inside
      // the data wins over the one after it.
      {"too short, data mentions endstream", "stream\r\nab endstream cd\r\nendstream", 14, "ab ", true,
       " cd\r\nendstream"},
      {"ends before white space and endstream", "stream\r\nab endstream cd\r\nendstream", 2, "ab", false,
       " cd\r\nendstream"},
      {"exact, data mentions endstream", "stream\r\nab endstream cd\r\nendstream", 15, "ab endstream cd", false,
       ""},
      {"zero", "stream\r\nendstream", 0, "", false, ""},
      {"negative", "stream\r\nendstream", -4, "", true, ""},
      {"one byte", "stream\r\nxendstream", 1, "x", false, ""},
      {"one byte too long", "stream\r\nendstream", 1, "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Parser r(kDoc, c.input);
    // Starts as the opposite of the expected value, so a passing case proves that ReadStreamData
    // wrote the flag instead of leaving it alone.
    bool corrected = !c.corrected;
    auto data = r.ReadStreamData(c.length, 1, 0, &corrected);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Bytes(), c.data);
    EXPECT_EQ(corrected, c.corrected);
    EXPECT_EQ(Rest(r), c.rest);
  }
}

// A missing or wrong keyword at the start and a missing "endstream" give different messages. Zero
// length with data before "endstream" is an error, not a correction.
TEST(PDFParserTest, ReadStreamDataErrors) {
  struct Case {
    const char* label;
    std::string input;
    int64_t length;
    std::string message;
  } cases[] = {
      {"no stream keyword", "strea", 3, "Error reading PDF stream"},
      {"other keyword", "endobj", 3, "Error reading PDF stream"},
      {"no endstream at all", "stream\r\nabcdef endstrea", 3, "Expected PDF endstream"},
      {"zero length with data", "stream\r\nabc\r\nendstream", 0, "Expected PDF endstream"},
      {"nothing after stream", "stream", 5, "Expected PDF endstream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Parser r(kDoc, c.input);
    try {
      r.ReadStreamData(c.length, 1, 0);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(PDFParserTest, DecryptionHookGetsTheObjectIdentity) {
  struct Call {
    std::string bytes;
    int32_t number, generation;
  };
  std::vector<Call> calls;
  auto hook = [&calls](std::string& bytes, int32_t n, int32_t g) {
    calls.push_back({bytes, n, g});
    for (char& c : bytes) c = static_cast<char>(c ^ 0x20);  // flips letter case
  };

  // Both strings inside the object's value go to the hook with the object's own number and
  // generation, 5 and 2.
  Parser r(kDoc, "5 2 obj [(abc) <616263> () <>] endobj stream\r\nxyz\r\nendstream");
  r.SetDecryptHook(hook);
  ObjectPtr object = r.ReadObject();
  EXPECT_EQ(Describe(object.get()), "5 2 obj\r\n[ (ABC) (ABC) () <> ]\r\nendobj");
  const auto& items = object->Cast<IndirectObject>().Value()->Cast<ArrayObject>();
  EXPECT_FALSE(items.ItemAt(1)->Cast<StringObject>().IsHex());  // decrypted hex becomes literal
  ASSERT_EQ(calls.size(), 2u);  // empty strings are left alone
  EXPECT_EQ(calls[0].bytes, "abc");
  EXPECT_EQ(calls[1].bytes, "abc");
  EXPECT_EQ(calls[0].number, 5);
  EXPECT_EQ(calls[0].generation, 2);

  // Six bytes past "endobj" lands on the space before "stream", so the keyword is found after
  // white space.
  r.Seek(r.Data().find("endobj") + 6);
  // Stream data uses the number and generation passed in (9, 1), not the 5 and 2 of the last
  // object header read.
  auto data = r.ReadStreamData(3, 9, 1);
  EXPECT_EQ(data->Bytes(), "XYZ");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].number, 9);
  EXPECT_EQ(calls[2].generation, 1);

  // Without a hook hexadecimal strings keep their digits.
  Parser plain(kDoc, "<616263>");
  // Without a hook, a hex string keeps its digits as stored text and stays marked as hex.
  EXPECT_EQ(Describe(plain.ReadObject().get()), "<616263> hex");
}

// ReadHeader returns the version as major*10+minor, taking one digit after the point ("%PDF-1.45"
// gives 14). It accepts 1.0 through 1.8 and 2.0, and rejects anything not starting exactly with
// "%PDF-" at byte 0.
TEST(PDFParserTest, ReadHeader) {
  struct Case {
    std::string input;
    int version;  // -1: error
    std::string message;
  } cases[] = {
      {"%PDF-1.4\n%\xE2\xE3\n", 14, ""},
      {"%PDF-1.0", 10, ""},
      {"%PDF-1.7 ", 17, ""},
      {"%PDF-1.45", 14, ""},
      {"%PDF-1.9", -1, "Unsupported PDF Version (%PDF-1.9)"},
      {"%PDF-1.8\r\n", 18, ""},
      {"%PDF-2.0", 20, ""},
      {"%PDF-2.1", -1, "Unsupported PDF Version (%PDF-2.1)"},
      {"%PDF-3.0", -1, "Invalid PDF Header (%PDF-3.)"},
      {"\xEF\xBB\xBF%PDF-1.4", -1, "Invalid PDF Header (0xEF0xBB0xBF%PDF)"},
      {" %PDF-1.4", -1, "Invalid PDF Header ( %PDF-1)"},
      {"", -1, "Invalid PDF Header ()"},
      {"%PDF-1.x", -1, "'x' is not a valid integer value"},
      {"%PDF-1.", -1, "'' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Parser r(kDoc, c.input);
    r.Seek(3);  // the header is always read from byte 0
    if (c.version >= 0) {
      EXPECT_EQ(r.ReadHeader(), c.version);
      continue;
    }
    try {
      r.ReadHeader();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// FindStartXRef returns the offset after the last "startxref" that stands as a whole lower-case
// word. The offset is read as a 64-bit value, so 99999999999 is accepted, while a number beyond 64
// bits or a missing number is an error.
TEST(PDFParserTest, FindStartXRef) {
  struct Case {
    std::string input;
    int64_t offset;  // -1: error
    std::string message;
  } cases[] = {
      {"%PDF-1.4\nstartxref\n123\n%%EOF\n", 123, ""},
      {"startxref 10\nstartxref\r\n456\r\n%%EOF", 456, ""},  // the last one wins
      {"startxref 7 mystartxref 9 startxrefs 8", 7, ""},    // whole words only
      {"startxref 7 STARTXREF 9", 7, ""},                   // lower case only
      {"startxref", -1, "Error reading document. Unable to read offset"},
      {"startxref\n%%EOF", -1, "Error reading document. Unable to read offset"},
      {"startxref 99999999999", 99999999999, ""},  // offsets past 4 GiB are offsets
      {"startxref 99999999999999999999", -1, "Error reading document. Unable to read offset"},
      {"STARTXREF 5", -1, "Invalid PDF File"},
      {"xstartxref 5", -1, "Invalid PDF File"},
      {"", -1, "Invalid PDF File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Parser r(kDoc, c.input);
    if (c.offset >= 0) {
      EXPECT_EQ(r.FindStartXRef(), c.offset);
      continue;
    }
    try {
      r.FindStartXRef();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// ReadTrailer finds the "trailer" keyword, even after an xref section, and reads the object after
// it, which must be a dictionary. After "trailer ]" the object read is null, so the kind error
// names a Null Object.
TEST(PDFParserTest, ReadTrailer) {
  struct Case {
    std::string input;
    std::string text;  // empty: error
    std::string message;
  } cases[] = {
      {"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref", "<<\r\n/Size 1\r\n>>", ""},
      {"trailer<</Root 1 0 R>>", "<<\r\n/Root 1 0 R\r\n>>", ""},
      {"xref\n0 1\n0000000000 65535 f \n", "", "Error reading PDF trailer"},
      {"trailing << >>", "", "Error reading PDF trailer"},
      {"trail", "", "Error reading PDF trailer"},
      {"trailer 5", "", "Wrong kind of object (Dictionary Object expected, Integer Object found)"},
      {"trailer ]", "", "Wrong kind of object (Dictionary Object expected, Null Object found)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Parser r(kDoc, c.input);
    if (!c.text.empty()) {
      EXPECT_EQ(r.ReadTrailer()->ToText(), c.text);
      continue;
    }
    try {
      r.ReadTrailer();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace sarvane::pdf
