/*
 * Tests the filter tables, single-step decoding in both forms, whole chains with their
 * /DecodeParms and predictors, the early change rule of LZW, and the errors of each part. Small
 * helpers build name objects, name arrays, byte strings and integer parameter dictionaries. Zlib
 * data comes from test::ZlibCompress and FlateEncode, and expected errors are checked by code and,
 * where the text is fixed, by message.
 */
#include "pdf/filters/FilterChain.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/FilterTestSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf {
namespace {

using test::ZlibCompress;

std::unique_ptr<NameObject> Name(std::string text) {
  return std::make_unique<NameObject>(std::move(text));
}

// Builds a /Filter array from names in the order given, as a chain is written.
std::unique_ptr<ArrayObject> Names(std::initializer_list<const char*> names) {
  auto a = std::make_unique<ArrayObject>();
  for (const char* n : names) a->Add(Name(n));
  return a;
}

// This way bytes above 127, such as 254 or 128, can be written as plain ints.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A zlib stream of some text whose last byte is `last`.
std::string FlateEndingIn(char last, std::string& plain) {
  // Tries all 256 values of the final character of the text until the compressed stream's last
  // byte is `last`. plain receives the text that matched.
  for (int i = 0; i < 256; ++i) {
    plain = "q 0 0 1 rg " + std::string(1, static_cast<char>(i));
    std::string packed = ZlibCompress(plain);
    if (packed.back() == last) return packed;
  }
  // Returns an empty string when no value works, so the cases that use it also fail on their
  // comparisons.
  ADD_FAILURE() << "no stream ends in that byte";
  return {};
}

TEST(FilterTables, CodeOfEachName) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"/ASCIIHexDecode", 0}, {"/ASCII85Decode", 1}, {"/FlateDecode", 2}, {"/RunLengthDecode", 3},
      {"/LZWDecode", 4},      {"/CCITTFaxDecode", 5}, {"/DCTDecode", 6},
      // The short names of inline images.
      {"/AHx", 0}, {"/A85", 1}, {"/Fl", 2}, {"/RL", 3}, {"/LZW", 4}, {"/CCF", 5}, {"/DCT", 6},
  };
  // Both the full names and the short inline-image names map to codes 0 through 6.
  for (const auto& c : cases) EXPECT_EQ(FilterCodeOf(c.name), c.code) << c.name;
  // The table round-trips: each entry of kFilterNames maps back to its own index.
  for (uint8_t code = 0; code < 7; ++code) EXPECT_EQ(FilterCodeOf(kFilterNames[code]), code);
  // A missing slash, a shortened or lower-case name, an unknown filter, the empty string and a
  // bare slash are all unsupported, and the message carries the name.
  for (const char* bad : {"/Flate", "/flatedecode", "FlateDecode", "/ahx", "/JPXDecode", "", "/"}) {
    try {
      FilterCodeOf(bad);
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Unsupported);
      EXPECT_EQ(std::string(e.what()), Format("Unsupported filter (%s)", bad));
    }
  }
}

TEST(FilterTables, CodesOfAFilterValue) {
  auto one = Name("/FlateDecode");
  auto chain = Names({"/ASCII85Decode", "/FlateDecode", "/DCTDecode"});
  auto empty = std::make_unique<ArrayObject>();
  EXPECT_EQ(FilterCodes(one.get()), std::vector<uint8_t>({2}));
  EXPECT_EQ(FilterCodes(chain.get()), std::vector<uint8_t>({1, 2, 6}));
  // An empty array gives no codes rather than an error.
  EXPECT_EQ(FilterCodes(empty.get()), std::vector<uint8_t>());
  EXPECT_EQ(FilterCodes(nullptr), std::vector<uint8_t>());

  auto withNumber = Names({"/FlateDecode"});
  withNumber->AddInteger(3);
  // A number inside the array is a wrong kind, not an unsupported filter.
  EXPECT_PDF_ERROR(FilterCodes(withNumber.get()), ErrorCode::WrongKind);
  auto withBadName = Names({"/FlateDecode", "/Flate"});
  // A bad name after a good one still fails the whole call.
  EXPECT_PDF_ERROR(FilterCodes(withBadName.get()), ErrorCode::Unsupported);

  // Every kind other than name or array is rejected with its display name in the message. Null
  // counts as a kind here, and a reference is not followed when there is no resolver.
  const struct {
    ObjectPtr object;
    const char* message;
  } wrongKinds[] = {
      {std::make_unique<IntegerObject>(2), "Unexpected filter object, found (Integer Object)"},
      {std::make_unique<DictObject>(), "Unexpected filter object, found (Dictionary Object)"},
      {std::make_unique<NullObject>(), "Unexpected filter object, found (Null Object)"},
      {std::make_unique<StringObject>("(/FlateDecode)"),
       "Unexpected filter object, found (String Object)"},
      {std::make_unique<Reference>(101, 0, 5),
       "Unexpected filter object, found (IndirectReference Object)"},
  };
  for (const auto& c : wrongKinds) {
    try {
      FilterCodes(c.object.get());
      ADD_FAILURE() << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::WrongKind);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(FilterTables, ResolvesReferencesThroughTheCaller) {
  auto target = Name("/FlateDecode");
  auto ref = std::make_unique<Reference>(101, 0, 7);
  auto dangling = std::make_unique<Reference>(101, 0, 8);
  // Maps object number 7 to the name and every other reference to nullptr.
  ObjectResolver resolve = [&](const Object* o) -> const Object* {
    return o->As<Reference>()->ObjectNumber() == 7 ? target.get() : nullptr;
  };
  auto chain = std::make_unique<ArrayObject>();
  chain->Add(Name("/ASCIIHexDecode"));
  // A clone goes into the array so that ref itself stays available for the direct calls.
  chain->Add(ref->Clone());
  EXPECT_EQ(FilterCodes(ref.get(), resolve), std::vector<uint8_t>({2}));
  // Array items are resolved one by one: the hex name stays as it is, and the reference becomes
  // Flate.
  EXPECT_EQ(FilterCodes(chain.get(), resolve), std::vector<uint8_t>({0, 2}));
  chain->Add(dangling->Clone());
  // Object 8 resolves to nullptr, which is reported as a wrong kind.
  EXPECT_PDF_ERROR(FilterCodes(chain.get(), resolve), ErrorCode::WrongKind);
  // The top-level /Filter reference of a chain is followed the same way.
  EXPECT_EQ(DecodeChain(ZlibCompress("abc"), ref.get(), nullptr, resolve), "abc");
}

TEST(DecodeByCode, DecodesEachCode) {
  std::string plainLF, plainCR;
  // Zlib data ending in LF and in CR shows that binary stages keep their trailing bytes.
  const std::string flateLF = FlateEndingIn('\n', plainLF);
  const std::string flateCR = FlateEndingIn('\r', plainCR);
  // Hex input is accepted with or without ">", with line ends after it, and empty, which becomes
  // ">" and decodes to nothing. The run-length input repeats "A" 257 - 254 = 3 times, copies one
  // literal "B" and stops at 128.
  const struct {
    const char* name;
    uint8_t code;
    std::string in, out;
  } cases[] = {
      {"hex closed", 0, "48656C6C6F>", "Hello"},
      {"hex without end marker", 0, "48656C6C6F", "Hello"},
      {"hex line end after marker", 0, "48656C6C6F>\r\n", "Hello"},
      {"hex line end, no marker", 0, "48656C\n6C6F\r\n", "Hello"},
      {"hex empty", 0, "", ""},
      {"ascii85 line end", 1, "9jqo^Bla~>\n", "Man is"},
      {"flate", 2, ZlibCompress("Hello"), "Hello"},
      {"flate ending in LF", 2, flateLF, plainLF},
      {"flate ending in CR", 2, flateCR, plainCR},
      {"run length", 3, Bytes({254, 'A', 0, 'B', 128}), "AAAB"},
      {"lzw", 4, std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), "-----A---B"},
      {"dct kept", 6, "\xff\xd8 jpeg \r\n", "\xff\xd8 jpeg \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in text form first, then in stream form on the same input.
    EXPECT_EQ(DecodeTextByCode(c.code, c.in), c.out);
    MemoryStream source(c.in);
    // The position is moved to show that decoding still starts at byte 0 and that the position is
    // left at 2.
    source.Seek(2, soBeginning);
    auto out = DecodeByCode(c.code, source);
    EXPECT_EQ(out->Bytes(), c.out);
    EXPECT_EQ(out->Position(), 0);
    EXPECT_EQ(source.Bytes(), c.in);  // the source keeps its bytes and position
    EXPECT_EQ(source.Position(), 2);
  }
}

TEST(DecodeByCode, RejectsUnsupportedCodes) {
  MemoryStream fax("fax data\r\n");
  // Stream form hands fax data back unchanged, trailing CR and LF included.
  EXPECT_EQ(DecodeByCode(fcCCITTFaxDecode, fax)->Bytes(), "fax data\r\n");
  // Code 5 is refused in text form, and 7 and 255 are outside the table.
  for (uint8_t code : {uint8_t{5}, uint8_t{7}, uint8_t{255}}) {
    try {
      DecodeTextByCode(code, "data");
      ADD_FAILURE() << int{code};
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Unsupported);
      EXPECT_STREQ(e.what(), "Unsupported filter");
    }
  }
  MemoryStream data("data");
  // Stream form refuses codes outside the table as well.
  EXPECT_PDF_ERROR(DecodeByCode(7, data), ErrorCode::Unsupported);
}

TEST(DecodeChain, DecodesInOrder) {
  const std::string plain = "BT /F1 12 Tf (chain) Tj ET";
  auto a85flate = Names({"/ASCII85Decode", "/FlateDecode"});
  auto withDct = Names({"/DCTDecode", "/ASCIIHexDecode"});
  auto nullFilter = std::make_unique<NullObject>();
  auto rl = Name("/RunLengthDecode");
  auto bad = Names({"/FlateDecode", "/JBIG2Decode"});
  // The first case adds CR LF after "~>", which the ASCII85 stage strips. In withDct the DCT stage
  // is skipped, so the hex "414243", which lacks its ">", gives "ABC". Without a filter, the bytes
  // come back as given, line ends included.
  const struct {
    const char* name;
    const Object* filter;
    std::string in, out;
  } cases[] = {
      {"ascii85 then flate", a85flate.get(), Ascii85Encode(FlateEncode(plain)) + "\r\n", plain},
      {"dct stage kept", withDct.get(), "414243", "ABC"},
      {"no filter", nullptr, "raw\r\n", "raw\r\n"},
      {"null filter", nullFilter.get(), "raw", "raw"},
      {"single name", rl.get(), RunLengthEncode(plain), plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeChain(c.in, c.filter), c.out);
    MemoryStream source(c.in);
    EXPECT_EQ(DecodeChain(source, c.filter)->Bytes(), c.out);
    // The ByteStream overload leaves the bytes of its source unchanged.
    EXPECT_EQ(source.Bytes(), c.in);
  }
  // All of the chain's codes are read before any stage runs, so the unknown second filter fails as
  // Unsupported before Flate is tried.
  EXPECT_PDF_ERROR(DecodeChain(FlateEncode(plain), bad.get()), ErrorCode::Unsupported);
  // The wrong order fails in the first stage.
  auto flateA85 = Names({"/FlateDecode", "/ASCII85Decode"});
  EXPECT_PDF_ERROR(DecodeChain(Ascii85Encode(FlateEncode(plain)), flateA85.get()), ErrorCode::Filter);
}

// Builds a parameter dictionary of integer entries.
std::unique_ptr<DictObject> Parms(std::initializer_list<std::pair<const char*, int>> entries) {
  auto d = std::make_unique<DictObject>();
  for (const auto& [k, v] : entries) d->AddInteger(k, v);
  return d;
}

TEST(DecodeChain, AppliesPredictorsFromDecodeParms) {
  // These are two PNG rows of four bytes, each led by tag 2 (Up). The first row adds a zero row
  // and stays 1 2 3 4; the second adds the first row to give 2 3 4 5.
  const std::string rows = Bytes({2, 1, 2, 3, 4, 2, 1, 1, 1, 1});
  const std::string unpredicted = Bytes({1, 2, 3, 4, 2, 3, 4, 5});
  const std::string packed = FlateEncode(rows);
  auto flate = Name("/FlateDecode");
  auto png = Parms({{"/Predictor", 12}, {"/Columns", 4}});
  auto png10 = Parms({{"/Predictor", 10}, {"/Columns", 4}});
  auto none = Parms({{"/Predictor", 1}, {"/Columns", 4}});
  auto below10 = Parms({{"/Predictor", 5}, {"/Columns", 4}});
  auto noPredictor = Parms({{"/Columns", 4}});
  // With /Columns 5 and predictor 2, the same ten bytes are two rows of five, and each byte adds
  // the one before it: 2 1 2 3 4 becomes 2 3 5 8 12.
  auto tiff = Parms({{"/Predictor", 2}, {"/Columns", 5}});
  auto realColumns = std::make_unique<DictObject>();
  realColumns->AddInteger("/Predictor", 12);
  // The real 4.0 is taken as the integer 4.
  realColumns->AddReal("/Columns", 4.0);
  auto inArray = std::make_unique<ArrayObject>();
  inArray->Add(Parms({{"/Predictor", 12}, {"/Columns", 4}}));
  auto hexFlate = Names({"/ASCIIHexDecode", "/FlateDecode"});
  // Runs parallel to hexFlate: null for the hex stage and the predictor dictionary for the Flate
  // stage.
  auto parallel = std::make_unique<ArrayObject>();
  parallel->Add(std::make_unique<NullObject>());
  parallel->Add(Parms({{"/Predictor", 12}, {"/Columns", 4}}));
  auto shortArray = std::make_unique<ArrayObject>();
  shortArray->Add(Parms({{"/Predictor", 12}, {"/Columns", 4}}));  // meant for AHx: not used
  // Predictor 1, a value of 5, or no /Predictor key leave the rows with their tag bytes. A
  // one-item array given for two filters leaves the Flate stage without parameters.
  const struct {
    const char* name;
    const Object* filter;
    const Object* parms;
    std::string in, out;
  } cases[] = {
      {"png 12", flate.get(), png.get(), packed, unpredicted},
      {"png 10", flate.get(), png10.get(), packed, unpredicted},
      {"predictor 1", flate.get(), none.get(), packed, rows},
      {"predictor below 10", flate.get(), below10.get(), packed, rows},
      {"no predictor key", flate.get(), noPredictor.get(), packed, rows},
      {"tiff", flate.get(), tiff.get(), packed, Bytes({2, 3, 5, 8, 12, 2, 3, 4, 5, 6})},
      {"real columns", flate.get(), realColumns.get(), packed, unpredicted},
      {"array of one", flate.get(), inArray.get(), packed, unpredicted},
      {"parallel array", hexFlate.get(), parallel.get(), AsciiHexEncode(packed), unpredicted},
      {"params of another stage", hexFlate.get(), shortArray.get(), AsciiHexEncode(packed), rows},
      {"no params", flate.get(), nullptr, packed, rows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeChain(c.in, c.filter, c.parms), c.out);
  }
}

TEST(DecodeChain, HonoursEarlyChange) {
  // Past 511 table entries the two rules read different code widths.
  std::string text;
  // 3000 numbers make the text long enough for the code table to grow past that size.
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 10007) + " ";
  auto lzw = Name("/LZWDecode");
  // /EarlyChange 0 and 1 select the two code-width rules.
  auto late = Parms({{"/EarlyChange", 0}});
  auto early = Parms({{"/EarlyChange", 1}});
  const std::string lateData = test::LzwEncode(text, false, true);
  const std::string earlyData = test::LzwEncode(text, true, true);
  EXPECT_EQ(DecodeChain(lateData, lzw.get(), late.get()), text);
  EXPECT_EQ(DecodeChain(earlyData, lzw.get(), early.get()), text);
  // Without /DecodeParms the early rule is used, so the early data decodes.
  EXPECT_EQ(DecodeChain(earlyData, lzw.get()), text);
  // Late data read with the early rule must not give the text back. If decoding throws, misread
  // stays empty, which also differs from the text.
  std::string misread;
  try {
    misread = DecodeChain(lateData, lzw.get());
  } catch (const Exception&) {
  }
  EXPECT_NE(misread, text);
}

TEST(DecodeChain, RejectsBadDecodeParms) {
  const std::string packed = FlateEncode(Bytes({2, 1, 2, 3, 4}));
  auto flate = Name("/FlateDecode");
  auto zeroColumns = Parms({{"/Predictor", 12}, {"/Columns", 0}});
  // /Predictor 15 also falls in the PNG range.
  auto hugeColors = Parms({{"/Predictor", 15}, {"/Columns", 4}, {"/Colors", 1000}});
  auto oddBits = Parms({{"/Predictor", 12}, {"/Columns", 4}, {"/BitsPerComponent", 7}});
  auto nameColumns = std::make_unique<DictObject>();
  nameColumns->AddInteger("/Predictor", 12);
  nameColumns->AddName("/Columns", "/Four");
  auto fracColumns = std::make_unique<DictObject>();
  fracColumns->AddInteger("/Predictor", 12);
  fracColumns->AddReal("/Columns", 4.5);
  auto badTag = Parms({{"/Predictor", 12}, {"/Columns", 2}});
  // Range errors and kind errors share one message format: the key, then either the value or the
  // name of the kind.
  const struct {
    const char* name;
    const Object* parms;
    const char* message;
  } cases[] = {
      {"zero columns", zeroColumns.get(), "Invalid predictor parameter (/Columns 0)"},
      {"huge colors", hugeColors.get(), "Invalid predictor parameter (/Colors 1000)"},
      {"odd bits", oddBits.get(), "Invalid predictor parameter (/BitsPerComponent 7)"},
      {"name", nameColumns.get(), "Invalid predictor parameter (/Columns Name Object)"},
      {"fraction", fracColumns.get(), "Invalid predictor parameter (/Columns Real Object)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeChain(packed, flate.get(), c.parms);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Filter);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // With /Columns 2 the data is a single row whose tag is 9, which is not one of PNG's row filter
  // types 0 to 4.
  EXPECT_PDF_ERROR(DecodeChain(FlateEncode(Bytes({9, 1, 2})), flate.get(), badTag.get()), ErrorCode::Filter);
}

TEST(UnpredictPng, ReadsFromTheCurrentPosition) {
  // The four bytes of "skip" lie before the position and are left out; the rest unpredicts as in
  // the chain tests.
  MemoryStream source("skip" + Bytes({2, 1, 2, 3, 4, 2, 1, 1, 1, 1}));
  source.Seek(4, soBeginning);
  auto out = UnpredictPng(source, 4);
  EXPECT_EQ(out->Bytes(), Bytes({1, 2, 3, 4, 2, 3, 4, 5}));
  EXPECT_EQ(out->Position(), 0);
}

}  // namespace
}  // namespace sarvane::pdf
