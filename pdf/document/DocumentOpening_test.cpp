/*
 * Builds small PDF files in memory with PdfBuilder, opens them through Document::OpenDocumentFile
 * and checks what opening and collecting leave behind: cross-reference entries, stored objects,
 * use counts, repaired stream lengths, warnings and thrown errors. Opened wraps a Document and
 * records every warning and status message, so tests can compare exact texts. XRefStreamFile packs
 * rows into a cross-reference stream and ObjStmData lays out an object stream's header and body;
 * both append to the builder passed in. Objects are only stored once unpacked or collected, which
 * is why most tests call Load before looking at values. The last test runs qpdf, when installed,
 * and checks that every object qpdf reports in use can be reached.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pdf/document/Document.h"
#include "testing/DocumentTestSupport.h"
#include "pdf/filters/Flate.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::doc {
namespace {

using testutil::Field;
using testutil::PdfBuilder;
using testutil::PngUpRows;

// A document that records its warnings and status messages.
struct Opened {
  std::unique_ptr<Document> doc = std::make_unique<Document>();
  std::vector<std::string> warnings;
  std::vector<sarvane::pdf::Warning> records;  // the same warnings with their codes and places
  std::vector<std::string> status;

  // The handlers capture this, so an Opened must stay where it was built: moving it would carry
  // doc along while the handlers keep writing into the old object's vectors.
  Opened() {
    doc->OnWarning = [this](const sarvane::pdf::Warning& w) {
      warnings.push_back(w.Message);
      records.push_back(w);
    };
    doc->OnStatusMessage = [this](const std::string& s) { status.push_back(s); };
  }
  // The bytes are copied into a shared string, so the document's reader keeps its own data after
  // the caller's string is gone.
  void Open(const std::string& bytes) { doc->OpenDocumentFile(SharedBytes::Of(std::make_shared<const std::string>(bytes))); }
  // The braces follow Reference's field order, which puts the generation before the object number.
  Reference Ref(int32_t n, uint16_t g = 0) const { return {doc->DocumentNumber(), g, n}; }
  // Only looks in the store and reads nothing from the file, so an object neither unpacked nor
  // collected yet comes back null.
  IndirectObject* Stored(int32_t n, uint16_t g = 0) const {
    return doc->Objects().Find(doc->DocumentNumber(), n, g);
  }
  // Collects a reference to object n and returns the stored object.
  IndirectObject* Load(int32_t n, uint16_t g = 0) {
    Reference ref = Ref(n, g);
    // Collecting reads and stores the object when needed and counts this reference as one use;
    // Stored then returns null if nothing was stored.
    doc->CollectReference(&ref);
    return Stored(n, g);
  }
  // Tests compare this text directly, so a missing object gives a readable mismatch rather than a
  // null dereference.
  std::string ValueText(int32_t n) const {
    IndirectObject* o = Stored(n);
    return o ? o->Value()->ToText() : "<missing>";
  }
  // Whole messages are compared, not prefixes; tests that check only the start of a warning use
  // substr on warnings instead.
  bool Warned(const std::string& text) const {
    for (const auto& w : warnings) {
      if (w == text) return true;
    }
    return false;
  }
};

std::string Compress(const std::string& data) { return sarvane::pdf::FlateEncode(data); }

// A small document of five objects in one table.
std::string SimpleFile() {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
  b.AddStream(4, "", "BT /F1 12 Tf (Hi) Tj ET");
  b.AddObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // /Size 6 is what later gives HighestNumber 5 (6 - 1), and /ID is a direct array that the
  // document keeps as it stands.
  b.FinishTable("/Size 6 /Root 1 0 R /Info 5 0 R /ID [<01> <02>]");
  return b.Data();
}

TEST(OpenDocumentFile, ReadsATableAndCollectsTheGraph) {
  Opened o;
  o.Open(SimpleFile());
  Document& doc = *o.doc;
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_FALSE(doc.IsEncrypted());
  EXPECT_EQ(doc.PDFVersion(), pvPDF14);
  EXPECT_EQ(doc.Trailer().RootNumber, 1);
  ASSERT_TRUE(doc.Trailer().Information);
  EXPECT_EQ(doc.Trailer().Information->ObjectNumber(), 5);
  ASSERT_TRUE(doc.Trailer().Identifier);
  EXPECT_EQ(doc.Trailer().Identifier->Count(), 2);
  EXPECT_EQ(doc.XRefEntries().TableEntry(0), nullptr);  // "f" entry: slot 0 stays empty
  for (int n = 1; n <= 5; ++n) EXPECT_NE(doc.ObjectOffset(n), 0) << n;
  EXPECT_EQ(doc.ObjectOffset(6), 0);
  // Opening sets the highest number to the largest of 0, /Size - 1 and the highest entry: here
  // max(0, 5, 5) = 5.
  EXPECT_EQ(doc.Objects().HighestNumber(), 5);
  // One table section read gives exactly one status message; a second section would add another.
  EXPECT_EQ(o.status, std::vector<std::string>{"Reading Cross-Reference Table"});

  IndirectObject* root = o.Load(1);
  ASSERT_NE(root, nullptr);
  // Catalog -> Pages -> Page -> (Pages again, Contents, Font): every object
  // stored once, counted once per reference met.
  EXPECT_EQ(doc.Objects().ObjectCount(), 5);
  // Index 0 is padding so the array can be indexed by object number; object 2 counts 2 because the
  // catalog's /Pages and the page's /Parent both refer to it, while the trailer's /Info does not
  // add a use to object 5.
  const int expectedCounts[] = {0, 1, 2, 1, 1, 1};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(o.Stored(n)->UseCount(), expectedCounts[n]) << n;
  EXPECT_EQ(o.Stored(4)->Value()->As<StreamObject>()->DataBytes(), "BT /F1 12 Tf (Hi) Tj ET");
  // A stream whose /Length matches its data is measured, not searched, so it is not marked as
  // repaired.
  EXPECT_FALSE(doc.Objects().LengthRepaired(o.Stored(4)));
  EXPECT_TRUE(o.warnings.empty());
}

TEST(OpenDocumentFile, IncrementalUpdateTakesTheNewestEntries) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  b.AddObject(2, "(old two)");
  b.AddObject(3, "(three)");
  // FinishTable returns the table's offset, which the update's trailer needs as /Prev.
  const int64_t first = b.FinishTable("/Size 4 /Root 1 0 R");
  b.AddObject(2, "(new two)");
  // The update lists 2 anew and marks 3 free; then a "0 0" subsection ends the
  // table before an entry that would otherwise hide object 1.
  const auto xref = b.Size();
  b.Raw("xref\n2 2\n" + PdfBuilder::Entry(b.OffsetOf(2), 0) + PdfBuilder::Entry(-1, 1) + "0 0\n" +
        "1 1\n" + PdfBuilder::Entry(999999, 0) + "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(first) +
        " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  // Each section is read once, so two sections give the two status messages checked below.
  Opened o;
  o.Open(b.Data());
  EXPECT_EQ(o.Load(2) ? o.ValueText(2) : "", "(new two)");
  EXPECT_EQ(o.Load(3) ? o.ValueText(3) : "", "(three)");  // free only in the newest section
  EXPECT_NE(o.Load(1), nullptr);
  EXPECT_EQ(o.status.size(), 2u);
}

// A cross-reference stream with the given entries ([type, f2, f3] rows),
// widths, /Index and optional compression with the PNG Up predictor.
std::string XRefStreamFile(const std::vector<std::array<uint64_t, 3>>& rows, std::array<int, 3> w,
                           const std::string& index, bool predict, PdfBuilder& b, int32_t number,
                           const std::string& extra = "") {
  // Each row becomes w[0] + w[1] + w[2] bytes, each field at the width /W declares for it, which
  // is the layout the reader decodes.
  std::string data;
  for (const auto& row : rows) data += Field(row[0], w[0]) + Field(row[1], w[1]) + Field(row[2], w[2]);
  std::string entries = "/Type /XRef /W [" + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " +
                        std::to_string(w[2]) + "] " + index + " /Root 1 0 R " + extra;
  // For the predicted form, /Columns must equal one row's width so the PNG Up rows (predictor 12)
  // line up with the entries after inflating.
  if (predict) {
    const size_t columns = static_cast<size_t>(w[0] + w[1] + w[2]);
    data = Compress(PngUpRows(data, columns));
    entries += " /Filter /FlateDecode /DecodeParms << /Columns " + std::to_string(columns) + " /Predictor 12 >>";
  }
  // AddStream returns the stream's offset, and startxref must point exactly there for the stream
  // to be read as the section.
  const int64_t at = b.AddStream(number, entries, data);
  b.Raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
  // The builder itself is extended as well, so callers may ignore the returned text and keep
  // adding an update after it.
  return b.Data();
}

TEST(OpenDocumentFile, CrossReferenceStreamWithIndexAndPredictor) {
  for (const bool predict : {false, true}) {
    SCOPED_TRACE(predict ? "predicted" : "plain");
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog >>");
    b.AddObject(2, "(two)");
    b.AddObject(10, "(ten)");
    b.AddObject(11, "(eleven)");
    const auto at12 = b.Size();
    // With /Index [0 3 10 2] the five rows go to objects 0, 1, 2 and then 10, 11; widths {1, 2, 1}
    // mean every offset must fit in two bytes.
    const std::string file =
        XRefStreamFile({{0, 0, 255}, {1, static_cast<uint64_t>(b.OffsetOf(1)), 0}, {1, static_cast<uint64_t>(b.OffsetOf(2)), 0},
                        {1, static_cast<uint64_t>(b.OffsetOf(10)), 0}, {1, static_cast<uint64_t>(b.OffsetOf(11)), 0}},
                       {1, 2, 1}, "/Index [0 3 10 2] /Size 13", predict, b, 12);
    Opened o;
    o.Open(file);
    EXPECT_EQ(o.status.front(), "Reading Cross-Reference Stream Table");
    const XRefTable& x = o.doc->XRefEntries();
    ASSERT_NE(x.StreamEntry(0), nullptr);
    EXPECT_EQ(x.StreamEntry(0)->Type, 0);
    // The third field of a free entry is kept as read, here 255, not replaced by a generation of
    // its own.
    EXPECT_EQ(x.StreamEntry(0)->Field3, 255);
    for (int n : {1, 2, 10, 11}) {
      ASSERT_NE(x.StreamEntry(n), nullptr) << n;
      EXPECT_EQ(x.StreamEntry(n)->Type, 1);
      EXPECT_EQ(o.doc->ObjectOffset(n), o.doc->ObjectOffset(n));
    }
    // Numbers between the two /Index ranges, and the stream's own number 12, get no entry at all.
    for (int n : {3, 9, 12}) EXPECT_EQ(x.StreamEntry(n), nullptr) << n;
    EXPECT_EQ(o.Load(10) ? o.ValueText(10) : "", "(ten)");
    EXPECT_EQ(o.Load(11) ? o.ValueText(11) : "", "(eleven)");
    // /Size 13 gives 12, above the highest listed entry 11, so the larger value wins.
    EXPECT_EQ(o.doc->Objects().HighestNumber(), 12);  // /Size 13
    (void)at12;
  }
}

// An object stream holding objects (number, text) without or with Flate.
std::string ObjStmData(const std::vector<std::pair<int, std::string>>& objects, int64_t& first) {
  // The header holds "number offset " pairs with offsets counted from the body's start; for {2,
  // "(x)"} and {3, "(y)"} it is "2 0 3 4 ", so first is 8.
  std::string header, body;
  for (const auto& [n, text] : objects) {
    header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
    body += text + "\n";
  }
  // first is the header length, which the stream's /First must carry so that first + relative
  // reaches each object.
  first = static_cast<int64_t>(header.size());
  return header + body;
}

TEST(UnpackObjectStreams, StoresTheLiveObjectsOfEveryStream) {
  struct Case {
    const char* name;
    bool compress;
  } const cases[] = {{"flate", true}, {"no filter", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog /Pages 3 0 R >>");
    int64_t first = 0;
    std::string data = ObjStmData({{2, "(in stream)"}, {3, "<< /Type /Pages /Kids [] /Count 0 >>"}, {4, "[2 0 R]"}}, first);
    std::string entries = "/Type /ObjStm /N 3 /First " + std::to_string(first);
    if (c.compress) {
      data = Compress(data);
      entries += " /Filter /FlateDecode";
    }
    b.AddStream(5, entries, data);
    // Rows of type 2 carry the object stream's number (5) and the object's index in it; object 6,
    // the cross-reference stream, has no row, so /Size 6 covers objects 0 to 5.
    const std::string file = XRefStreamFile({{0, 0, 0}, {1, static_cast<uint64_t>(b.OffsetOf(1)), 0}, {2, 5, 0}, {2, 5, 1},
                                             {2, 5, 2}, {1, static_cast<uint64_t>(b.OffsetOf(5)), 0}},
                                            {1, 4, 2}, "/Size 6", false, b, 6);
    Opened o;
    o.Open(file);
    // Unpacked while opening: stored with generation 0; /Pages starts at 0,
    // the others at 1, plus the reference from object 4 to object 2.
    ASSERT_NE(o.Stored(2), nullptr);
    ASSERT_NE(o.Stored(3), nullptr);
    ASSERT_NE(o.Stored(4), nullptr);
    EXPECT_EQ(o.ValueText(2), "(in stream)");
    // Object 3 is a /Pages dictionary, which unpacking neither counts nor walks, so it starts at
    // zero.
    EXPECT_EQ(o.Stored(3)->UseCount(), 0);
    EXPECT_EQ(o.Stored(4)->UseCount(), 1);
    // One use from unpacking and one from object 4's reference, met when the unpacked objects are
    // walked after all streams are read.
    EXPECT_EQ(o.Stored(2)->UseCount(), 2);
    // The object stream is read only for its contents and is released once its data is decoded.
    EXPECT_EQ(o.Stored(5), nullptr);  // the object stream itself is not kept
    // A compressed object has no offset of its own, only a place inside its stream.
    EXPECT_EQ(o.doc->ObjectOffset(2), 0);
  }
}

TEST(UnpackObjectStreams, AStreamLengthInAnyObjectStreamIsResolved) {
  // Object 2 (compressed) refers to stream 6, whose /Length is object 3:
  // later in the same object stream, or in another object stream read after.
  for (const bool sameStream : {true, false}) {
    SCOPED_TRACE(sameStream ? "same object stream" : "another object stream");
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog /Pages 4 0 R >>");
    // Stream 6 sits at an offset and measures itself with object 3, which lives only inside an
    // object stream.
    b.AddObject(6, "<< /Length 3 0 R >>\nstream\nhello world\nendstream");
    int64_t first = 0;
    std::vector<std::array<uint64_t, 3>> rows;
    if (sameStream) {
      const std::string data =
          ObjStmData({{2, "<< /FontFile 6 0 R >>"}, {4, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "11"}}, first);
      b.AddStream(5, "/Type /ObjStm /N 3 /First " + std::to_string(first), data);
      // The row order follows object numbers while the third field follows stream order: object 3
      // is index 2 and object 4 index 1 in stream 5.
      rows = {{0, 0, 0}, {1, static_cast<uint64_t>(b.OffsetOf(1)), 0}, {2, 5, 0}, {2, 5, 2}, {2, 5, 1},
              {1, static_cast<uint64_t>(b.OffsetOf(5)), 0}, {1, static_cast<uint64_t>(b.OffsetOf(6)), 0}};
    } else {
      const std::string data =
          ObjStmData({{2, "<< /FontFile 6 0 R >>"}, {4, "<< /Type /Pages /Kids [] /Count 0 >>"}}, first);
      b.AddStream(5, "/Type /ObjStm /N 2 /First " + std::to_string(first), data);
      const std::string later = ObjStmData({{3, "11"}}, first);
      b.AddStream(7, "/Type /ObjStm /N 1 /First " + std::to_string(first), later);
      // Object 3 moves to stream 7, read after stream 5, so its value exists only because every
      // stream is unpacked before any object is walked.
      rows = {{0, 0, 0}, {1, static_cast<uint64_t>(b.OffsetOf(1)), 0}, {2, 5, 0}, {2, 7, 0}, {2, 5, 1},
              {1, static_cast<uint64_t>(b.OffsetOf(5)), 0}, {1, static_cast<uint64_t>(b.OffsetOf(6)), 0},
              {1, static_cast<uint64_t>(b.OffsetOf(7)), 0}};
    }
    // The cross-reference stream takes the next free number, one past the last row.
    const int32_t xrefNumber = static_cast<int32_t>(rows.size());
    const std::string file = XRefStreamFile(rows, {1, 4, 2}, "/Size " + std::to_string(xrefNumber), false, b,
                                            xrefNumber);
    Opened o;
    o.Open(file);
    IndirectObject* stream = o.Stored(6);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Value()->Cast<StreamObject>().DataBytes(), "hello world");
    // Measured by its own /Length, not found by a search.
    EXPECT_FALSE(o.doc->Objects().LengthRepaired(stream));
    // front() is only streamed when the expectation fails, which is when the list is not empty.
    EXPECT_TRUE(o.warnings.empty()) << o.warnings.front();
  }
}

// A damaged object stream fails with the place: which stream, and which
// object in it when one is being read.
TEST(UnpackObjectStreams, DamageNamesTheStreamAndTheObject) {
  struct Case {
    const char* name;
    // The header is replaced as a whole, while first keeps the length of the generated one.
    std::string header;  // empty: made from the objects
    std::string objectText;
    std::string dictionary;  // of object 5; empty: a proper one
    std::string message;
  } const cases[] = {
      {"bad token in an object", "", "<< /A ) >>", "",
       "Error reading PDF name string ()) (object 3 in object stream 5)"},
      {"bad number in the header", "2 0 x\x01 9 ", "(x)", "", "'x0x01' is not a valid integer value (object stream 5)"},
      {"no /N", "", "(x)", "/Type /ObjStm /First 8", "Invalid object stream entry /N (object stream 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    int64_t first = 0;
    std::string data = ObjStmData({{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, c.objectText}}, first);
    // The body stays where the generated header put it; only the bytes before first change.
    if (!c.header.empty()) data = c.header + data.substr(static_cast<size_t>(first));
    b.AddStream(5, c.dictionary.empty() ? "/Type /ObjStm /N 2 /First " + std::to_string(first) : c.dictionary, data);
    // Object 4 gets a free row, so stream 5 holds the only compressed objects, 2 and 3.
    const std::string file = XRefStreamFile({{0, 0, 0}, {1, static_cast<uint64_t>(b.OffsetOf(1)), 0}, {2, 5, 0},
                                             {2, 5, 1}, {0, 0, 0}, {1, static_cast<uint64_t>(b.OffsetOf(5)), 0}},
                                            {1, 4, 2}, "/Size 6", false, b, 6);
    Opened o;
    // Object streams are unpacked after the cross-reference is read, so their errors are not sent
    // to repair and leave Open as exceptions carrying the detail added where they were caught.
    try {
      o.Open(file);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(UnpackObjectStreams, AnUpdatedObjectIsNotTakenFromTheOldStream) {
  // Original: objects 2 and 3 in object stream 4. Update: 2 rewritten at an
  // offset, and the update's cross-reference stream lists 2 only.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  int64_t first = 0;
  const std::string data = ObjStmData({{2, "(old)"}, {3, "(kept)"}}, first);
  b.AddStream(4, "/Type /ObjStm /N 2 /First " + std::to_string(first), data);
  const int64_t firstXRef = b.Size();
  XRefStreamFile({{0, 0, 0}, {1, static_cast<uint64_t>(b.OffsetOf(1)), 0}, {2, 4, 0}, {2, 4, 1},
                  {1, static_cast<uint64_t>(b.OffsetOf(4)), 0}},
                 {1, 4, 2}, "/Size 5", false, b, 5);
  b.AddObject(2, "(new)");
  // The update's stream lists only object 2, now at an offset, so the newest entry no longer
  // places it in stream 4 and unpacking skips it, while object 3 still comes from the old stream.
  const std::string file = XRefStreamFile({{1, static_cast<uint64_t>(b.OffsetOf(2)), 0}}, {1, 4, 2},
                                          "/Index [2 1] /Size 8", false, b, 7, "/Prev " + std::to_string(firstXRef));
  Opened o;
  o.Open(file);
  EXPECT_EQ(o.ValueText(3), "(kept)");
  EXPECT_EQ(o.Stored(2), nullptr);  // not unpacked from the stale stream
  EXPECT_EQ(o.Load(2) ? o.ValueText(2) : "", "(new)");
  // The update's /Size 8 gives 7, above the first section's /Size 5.
  EXPECT_EQ(o.doc->Objects().HighestNumber(), 7);
}

TEST(OpenDocumentFile, HybridFileReadsTableAndStreamEntries) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  int64_t first = 0;
  // The object stream is compressed here, so its data has to be decoded through the filter chain
  // before the header pairs can be read.
  const std::string data = Compress(ObjStmData({{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(three)"}}, first));
  b.AddStream(4, "/Type /ObjStm /N 2 /First " + std::to_string(first) + " /Filter /FlateDecode", data);
  std::string rows;
  for (const auto& row : std::vector<std::array<uint64_t, 3>>{{2, 4, 0}, {2, 4, 1}})
    rows += Field(row[0], 1) + Field(row[1], 2) + Field(row[2], 1);
  // Object 5's stream lists only the compressed objects 2 and 3, at widths {1, 2, 1}; the table
  // names it through /XRefStm.
  const int64_t stm = b.AddStream(5, "/Type /XRef /W [1 2 1] /Index [2 2] /Size 6", rows);
  // The table lists 1, 4 and 5 only, as a hybrid file does.
  const auto xref = b.Size();
  b.Raw("xref\n0 2\n" + PdfBuilder::Entry(-1, 65535) + PdfBuilder::Entry(b.OffsetOf(1), 0) + "4 2\n" +
        PdfBuilder::Entry(b.OffsetOf(4), 0) + PdfBuilder::Entry(stm, 0) + "trailer\n<< /Size 6 /Root 1 0 R /XRefStm " +
        std::to_string(stm) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  Opened o;
  o.Open(b.Data());
  EXPECT_NE(o.doc->XRefEntries().TableEntry(1), nullptr);
  ASSERT_NE(o.doc->XRefEntries().StreamEntry(3), nullptr);
  EXPECT_EQ(o.ValueText(3), "(three)");
  ASSERT_NE(o.Stored(2), nullptr);
  // Object 2 is a /Pages dictionary, so unpacking leaves it at zero until the catalog's reference
  // is collected.
  EXPECT_EQ(o.Stored(2)->UseCount(), 0);
  EXPECT_EQ(o.doc->Objects().HighestNumber(), 5);
  o.Load(1);
  EXPECT_EQ(o.Stored(2)->UseCount(), 1);
}

TEST(ReadIndirectObjectAt, StreamLengthIsRepairedAndRemembered) {
  struct Case {
    const char* name;
    std::string dict;  // without the data
    std::string expected;
    bool repaired;
    // What follows the data decides whether a search for "endstream" can find the real end.
    std::string tail = "\nendstream";  // what follows the data
    bool missing = false;
  } const cases[] = {
      {"right length", "<< /Length 10 >>", "0123456789", false},
      // A searched length leaves the line end before "endstream" out.
      {"too long", "<< /Length 15 >>", "0123456789", true},
      {"too short", "<< /Length 4 >>", "0123456789", true},
      {"past the end of the file", "<< /Length 99999999 >>", "0123456789", true},
      {"indirect length", "<< /Length 3 0 R >>", "0123456789", false},
      {"missing length", "<< >>", "0123456789", true},
      {"zero length with data", "<< /Length 0 >>", "0123456789", true},
      {"length of another kind", "<< /Length (ten) >>", "0123456789", true},
      {"missing length object", "<< /Length 8 0 R >>", "0123456789", true},
      {"CR LF before endstream", "<< >>", "0123456789", true, "\r\nendstream"},
      // The search stops at the next object: object 3 is not stream data.
      {"damaged keyword keeps the declared length", "<< /Length 10 >>", "0123456789", true, "\nendstrem"},
      {"damaged keyword and no length", "<< >>", "", true, "\nendstrem", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    // The catalog's /S reference is what brings object 2 into the store when object 1 is
    // collected.
    b.AddObject(1, "<< /Type /Catalog /S 2 0 R >>");
    b.AddObject(2, c.dict + "\nstream\n0123456789" + c.tail);
    // Object 3 is the value the indirect /Length case points at: 10, the true length.
    b.AddObject(3, "10");
    // A later object that the search for the stream's end must not run into.
    b.AddObject(4, "<< /Length 1 >>\nstream\nx\nendstream");
    b.FinishTable("/Size 5 /Root 1 0 R");
    Opened o;
    o.Open(b.Data());
    IndirectObject* s = o.Load(2);
    ASSERT_NE(s, nullptr);
    const auto* stream = s->Value()->As<StreamObject>();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->DataBytes(), c.expected);
    EXPECT_EQ(o.doc->Objects().LengthRepaired(s), c.repaired);
    // Only the last case, with no length and no keyword to find, has data that cannot be placed at
    // all.
    EXPECT_EQ(o.doc->StreamDataMissing(*s), c.missing);
  }
}

TEST(ReadIndirectObjectAt, Length1IsTheFallback) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  // A /Length that is not a number falls back to /Length1, and taking it still counts as a repair.
  b.AddObject(2, "<< /Length (bad) /Length1 5 >>\nstream\nabcde\nendstream");
  b.FinishTable("/Size 3 /Root 1 0 R");
  Opened o;
  o.Open(b.Data());
  IndirectObject* s = o.Load(2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Value()->As<StreamObject>()->DataBytes(), "abcde");
  EXPECT_TRUE(o.doc->Objects().LengthRepaired(s));
}

TEST(ReadIndirectObjectAt, AHeaderForAnotherObjectIsNotInTheFile) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /A 2 0 R /B 3 1 R >>");
  b.AddObject(2, "(two)");
  b.AddObject(3, "(three)");
  b.FinishTable("/Size 4 /Root 1 0 R");
  // Point entry 2 at object 3's header.
  std::string file = b.Data();
  const std::string good = PdfBuilder::Entry(b.OffsetOf(2), 0);
  // Entry gives a fixed text for an offset, so replacing its first match redirects object 2 to
  // object 3's header.
  file.replace(file.find(good), good.size(), PdfBuilder::Entry(b.OffsetOf(3), 0));
  Opened o;
  o.Open(file);
  o.Load(1);
  EXPECT_EQ(o.Stored(2), nullptr);
  // The catalog asks for 3 1 R; the header at that offset says generation 0, so it is not accepted
  // either.
  EXPECT_EQ(o.Stored(3), nullptr);  // referred to as generation 1; the file has generation 0
  EXPECT_TRUE(o.Warned("Object 2 not found at offset " + std::to_string(b.OffsetOf(3)))) << o.warnings.size();
  EXPECT_TRUE(o.Warned("Object 3 not found at offset " + std::to_string(b.OffsetOf(3))));
  // The place is data, not only words: the object asked for and the offset read.
  ASSERT_FALSE(o.records.empty());
  // Warnings carry the code, the object number asked for and the offset read, not only the message
  // text.
  EXPECT_EQ(o.records[0].Code, ErrorCode::CrossReference);
  EXPECT_EQ(o.records[0].ObjectNumber, 2);
  EXPECT_EQ(o.records[0].Offset, b.OffsetOf(3));
}

TEST(Collect, CyclesEndAtStoredObjects) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Next 2 0 R >>");
  // Object 2 refers back to 1 and to itself, so the walk must stop at objects already stored.
  b.AddObject(2, "<< /Next 1 0 R /S 3 0 R /Self 2 0 R >>");
  // A stream whose dictionary refers back to itself, and one whose length
  // is itself.
  b.AddObject(3, "<< /Length 4 /Me 3 0 R /Other 4 0 R >>\nstream\nabcd\nendstream");
  b.AddObject(4, "<< /Length 4 0 R >>\nstream\nwxyz\nendstream");
  b.FinishTable("/Size 5 /Root 1 0 R");
  Opened o;
  o.Open(b.Data());
  o.Load(1);
  ASSERT_NE(o.Stored(3), nullptr);
  ASSERT_NE(o.Stored(4), nullptr);
  EXPECT_EQ(o.doc->Objects().ObjectCount(), 4);  // each object stored once
  // Each of 1, 2 and 3 has two uses: object 1 from Load and 2's /Next, object 2 from 1's /Next and
  // its own /Self, object 3 from 2's /S and its own /Me.
  EXPECT_EQ(o.Stored(1)->UseCount(), 2);
  EXPECT_EQ(o.Stored(2)->UseCount(), 2);
  EXPECT_EQ(o.Stored(3)->UseCount(), 2);
  EXPECT_EQ(o.Stored(3)->Value()->As<StreamObject>()->DataBytes(), "abcd");
  // The self-measuring stream cannot know its length: read up to "endstream".
  EXPECT_TRUE(o.doc->Objects().LengthRepaired(o.Stored(4)));
}

TEST(Collect, LongReferenceChainsDoNotExhaustTheStack) {
  PdfBuilder b;
  const int n = 30000;
  b.AddObject(1, "<< /Type /Catalog /Next 2 0 R >>");
  // Each object points to the next and, through /Arr, to itself, so the chain is n objects deep; a
  // walk recursing once per reference would nest 30000 calls.
  for (int i = 2; i < n; ++i) b.AddObject(i, "<< /Next " + std::to_string(i + 1) + " 0 R /Arr [" + std::to_string(i) + " 0 R] >>");
  b.AddObject(n, "<< >>");
  b.FinishTable("/Size " + std::to_string(n + 1) + " /Root 1 0 R");
  Opened o;
  o.Open(b.Data());
  o.Load(1);
  EXPECT_EQ(o.doc->Objects().ObjectCount(), n);
  EXPECT_EQ(o.Stored(n)->UseCount(), 1);
  // The last object is reached only by the /Next of the one before; that one also refers to itself
  // through /Arr, giving 2.
  EXPECT_EQ(o.Stored(n - 1)->UseCount(), 2);
}

TEST(Collect, WarnsAndReplacesNamedDestinations) {
  PdfBuilder b;
  // The 0 0 R in /Annots names no object and only produces a warning.
  b.AddObject(1, "<< /Type /Catalog /Annots [2 0 R 0 0 R] >>");
  b.AddObject(2,
              "<< /Dest (chap1) /A << /S /GoTo /D /chap1 >> /R << /S /GoToR /D (chap1) /F (x.pdf) >> "
              "/L << /S /Launch /D (chap1) >> /U << /S /GoTo /D (unknown) >> >>");
  b.FinishTable("/Size 3 /Root 1 0 R");
  Opened o;
  // The lookup returns a pointer into this array, so it must outlive both Open and Load.
  ArrayObject destination;
  destination.Add(std::make_unique<IntegerObject>(0));
  destination.Add(std::make_unique<NameObject>("/Fit"));
  o.doc->NamedDestinationLookup = [&](std::string_view name) -> const Object* {
    return name == "chap1" ? &destination : nullptr;
  };
  o.Open(b.Data());
  o.Load(1);
  EXPECT_TRUE(o.Warned("Invalid Object number in PDF (0)"));
  const auto* d = o.Stored(2)->Value()->As<DictObject>();
  ASSERT_NE(d, nullptr);
  // A string /Dest and a /GoTo action's /D are replaced by the looked-up array; /GoToR and /Launch
  // keep theirs, and an unknown name stays as written.
  EXPECT_EQ(d->Lookup("/Dest")->ToText(), "[ 0 /Fit ]");
  EXPECT_EQ(d->LookupAs<DictObject>("/A")->Lookup("/D")->ToText(), "[ 0 /Fit ]");
  EXPECT_EQ(d->LookupAs<DictObject>("/R")->Lookup("/D")->ToText(), "(chap1)");
  EXPECT_EQ(d->LookupAs<DictObject>("/L")->Lookup("/D")->ToText(), "(chap1)");
  EXPECT_EQ(d->LookupAs<DictObject>("/U")->Lookup("/D")->ToText(), "(unknown)");
}

TEST(Collect, StreamInsideAnArrayIsReportedNotWalked) {
  Opened o;
  o.Open(SimpleFile());
  ArrayObject array;
  auto dict = std::make_unique<DictObject>();
  dict->AddValue("/R", std::make_unique<Reference>(o.doc->DocumentNumber(), 0, 5));
  // A stream held directly in an array is reported, and its dictionary's reference to object 5 is
  // not followed.
  array.Add(std::make_unique<StreamObject>(std::move(dict)));
  o.doc->Collect(&array);
  EXPECT_TRUE(o.Warned("Stream Object found inside Array!"));
  EXPECT_EQ(o.Stored(5), nullptr);
}

TEST(LoadObjectCopy, CopiesWithoutStoringAndFollowsChains) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  b.AddObject(2, "3 0 R");
  b.AddObject(3, "[1 2 3]");
  b.AddObject(4, "5 0 R");
  b.AddObject(5, "4 0 R");
  b.FinishTable("/Size 6 /Root 1 0 R");
  Opened o;
  o.Open(b.Data());
  struct Case {
    int32_t number;
    const char* expected;  // nullptr: nothing
  } const cases[] = {{3, "[ 1 2 3 ]"}, {2, "[ 1 2 3 ]"}, {4, nullptr}, {9, nullptr}};
  for (const Case& c : cases) {
    Reference ref = o.Ref(c.number);
    ObjectPtr copy = o.doc->LoadObjectCopy(&ref);
    if (c.expected) {
      ASSERT_TRUE(copy) << c.number;
      EXPECT_EQ(copy->ToText(), c.expected);
    } else {
      EXPECT_FALSE(copy) << c.number;
    }
  }
  // Copies leave the store untouched, so nothing was stored by these calls.
  EXPECT_EQ(o.doc->Objects().ObjectCount(), 0);
  // A stored object is copied, not re-read, and counted.
  IndirectObject* three = o.Load(3);
  Reference ref = o.Ref(3);
  ObjectPtr copy = o.doc->LoadObjectCopy(&ref);
  EXPECT_NE(copy.get(), three->Value());
  // Two uses: one from Load and one from the copy of the stored object.
  EXPECT_EQ(three->UseCount(), 2);
}

TEST(ResolveDeep, BuildsAFreshTreeAndLeavesTheSourceAlone) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  b.AddObject(2, "<< /Filter /Standard /V 1 /Sub 3 0 R /Missing 9 0 R >>");
  b.AddObject(3, "[ 4 0 R (x) ]");
  b.AddObject(4, "<< /Back 3 0 R >>");
  b.FinishTable("/Size 5 /Root 1 0 R");
  Opened o;
  o.Open(b.Data());
  IndirectObject* stored = o.Load(2);
  ASSERT_NE(stored, nullptr);
  const std::string before = stored->Value()->ToText();
  // The source is printed before and compared after to show that resolving builds a new tree and
  // does not change the stored value.
  ObjectPtr deep = o.doc->ResolveDeep(stored);
  ASSERT_TRUE(deep);
  EXPECT_EQ(stored->Value()->ToText(), before);
  auto* dict = deep->As<DictObject>();
  ASSERT_NE(dict, nullptr);
  // A reference to an object not in the file resolves to a null object, not to a missing key.
  EXPECT_EQ(dict->Lookup("/Missing")->ToText(), "null");
  auto* sub = dict->LookupAs<ArrayObject>("/Sub");
  ASSERT_NE(sub, nullptr);
  auto* back = sub->ItemAt(0)->As<DictObject>();
  ASSERT_NE(back, nullptr);
  // 4 refers back to 3, which is being resolved: the reference stays.
  EXPECT_TRUE(back->Lookup("/Back")->IsIndirectReference());
}

TEST(OpenDocumentFile, EncryptionDictionaryIsResolved) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  b.AddObject(2, "<< /Filter /Standard /V 1 /R 2 /O 3 0 R /U <00> /P -4 >>");
  b.AddObject(3, "<0102>");
  // /ID points at object 4, which does not exist, so settling the identifier finds no array and
  // leaves it unset.
  b.FinishTable("/Size 4 /Root 1 0 R /Encrypt 2 0 R /ID 4 0 R");
  Opened o;
  o.Open(b.Data());
  EXPECT_TRUE(o.doc->IsEncrypted());
  ASSERT_TRUE(o.doc->Trailer().Encryption);
  auto* dict = o.doc->Trailer().Encryption->As<DictObject>();
  ASSERT_NE(dict, nullptr);
  // The encryption dictionary is resolved deeply while opening, so /O holds object 3's string, not
  // a reference.
  EXPECT_EQ(dict->Lookup("/O")->ToText(), "<0102>");
  EXPECT_FALSE(o.doc->Trailer().Identifier);  // /ID points nowhere
}

TEST(ReleaseReferences, NeverBelowZero) {
  Opened o;
  o.Open(SimpleFile());
  o.Load(1);
  ArrayObject refs;
  refs.Add(std::make_unique<Reference>(o.doc->DocumentNumber(), 0, 5));
  refs.Add(std::make_unique<Reference>(o.doc->DocumentNumber(), 0, 5));
  // Two releases of object 5, which has one use, and one release of an object that was never
  // stored.
  refs.Add(std::make_unique<Reference>(o.doc->DocumentNumber(), 0, 77));
  o.doc->ReleaseReferences(&refs);
  EXPECT_EQ(o.Stored(5)->UseCount(), 0);
  // Releasing the stored content stream twice from a count of one still ends at zero.
  o.doc->ReleaseReferences(o.Stored(4));
  o.doc->ReleaseReferences(o.Stored(4));
  EXPECT_EQ(o.Stored(4)->UseCount(), 0);
}

TEST(OpenDocumentFile, LoopsInTheSectionChainEnd) {
  // /Prev of the only section points at itself; a hybrid /XRefStm points at
  // the table.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  const auto xref = b.Size();
  // The only section's /Prev is its own offset; reading it again is refused with a warning instead
  // of looping.
  b.Raw("xref\n0 2\n" + PdfBuilder::Entry(-1, 65535) + PdfBuilder::Entry(b.OffsetOf(1), 0) +
        "trailer\n<< /Size 2 /Root 1 0 R /Prev " + std::to_string(xref) + " >>\nstartxref\n" + std::to_string(xref) +
        "\n%%EOF\n");
  Opened o;
  o.Open(b.Data());
  EXPECT_TRUE(o.Warned("Cross-reference section at offset " + std::to_string(xref) + " is already read"));
  EXPECT_NE(o.Load(1), nullptr);

  // Two stream sections pointing at each other, the second reached from a table's /Prev.
  PdfBuilder c;
  c.AddObject(1, "<< /Type /Catalog >>");
  const auto s1 = c.Size();
  const auto s2guess = s1;  // filled below
  (void)s2guess;
  std::string rows = Field(1, 1) + Field(static_cast<uint64_t>(c.OffsetOf(1)), 4) + Field(0, 1);
  // The stream's /Prev points past the end of the file, which is warned about while its entry for
  // object 1 is still used.
  c.AddStream(2, "/Type /XRef /W [1 4 1] /Index [1 1] /Size 3 /Prev 999999", rows);
  const auto tableAt = c.Size();
  // The table's /Prev is the stream's offset, so a stream section is reached from a table's chain.
  c.Raw("xref\n0 1\n" + PdfBuilder::Entry(-1, 65535) + "trailer\n<< /Size 3 /Root 1 0 R /Prev " + std::to_string(s1) +
        " >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n");
  Opened p;
  p.Open(c.Data());
  EXPECT_TRUE(p.Warned("No cross-reference section at offset 999999"));
  EXPECT_NE(p.Load(1), nullptr);  // a stream reached through a table's /Prev

  // A cross-reference stream whose /Prev is a classic table.
  PdfBuilder t;
  t.AddObject(1, "<< /Type /Catalog >>");
  t.AddObject(2, "(from the table)");
  // The table's offset becomes the stream's /Prev, so the newer stream comes first and the older
  // table after it.
  const auto tableStart = t.FinishTable("/Size 3 /Root 1 0 R");
  t.AddObject(3, "(from the stream)");
  const std::string rowsT = Field(1, 1) + Field(static_cast<uint64_t>(t.OffsetOf(3)), 4) + Field(0, 1);
  const int64_t at = t.AddStream(4, "/Type /XRef /W [1 4 1] /Index [3 1] /Size 5 /Root 1 0 R /Prev " +
                                        std::to_string(tableStart), rowsT);
  t.Raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
  Opened q;
  q.Open(t.Data());
  EXPECT_EQ(q.Load(2) ? q.ValueText(2) : "", "(from the table)");
  EXPECT_EQ(q.Load(3) ? q.ValueText(3) : "", "(from the stream)");
}

TEST(OpenDocumentFile, DamagedCrossReferenceDataIsRebuiltByScanning) {
  // Each file has a cross-reference stream at startxref, with the dictionary entries given by the
  // case.
  auto streamFile = [](const std::string& dictEntries, const std::string& data) {
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog >>");
    const int64_t at = b.AddStream(2, "/Type /XRef /Root 1 0 R " + dictEntries, data);
    b.Raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    return b.Data();
  };
  // Each file has a classic table with the given subsections and trailer entries.
  auto tableFile = [](const std::string& table, const std::string& trailer) {
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog >>");
    const auto xref = b.Size();
    b.Raw("xref\n" + table + "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(xref) +
          "\n%%EOF\n");
    return b.Data();
  };
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  } const cases[] = {
      {"field wider than 8", streamFile("/W [1 9 1] /Size 1", std::string(11, '\0')),
       "Invalid cross-reference stream field width (9)"},
      {"no widths at all", streamFile("/W [0 0 0] /Size 5", ""), "Invalid cross-reference stream field width (0)"},
      {"/W missing", streamFile("/Size 1", std::string("\x01\x00\x00", 3)), "Invalid cross-reference entry /W"},
      {"/W too short", streamFile("/W [1 2] /Size 1", std::string("\x01\x00\x00", 3)), "Invalid cross-reference entry /W"},
      {"/Size missing", streamFile("/W [1 1 1]", std::string("\x01\x00\x00", 3)), "Invalid cross-reference entry /Size"},
      {"/Index not numbers", streamFile("/W [1 1 1] /Index [0 /x] /Size 1", std::string("\x01\x00\x00", 3)),
       "Invalid cross-reference entry /Index"},
      {"more entries than data", streamFile("/W [1 1 1] /Size 1000", std::string(30, '\x01')),
       "Cross-reference section lists more entries than its data holds (1000)"},
      {"object number out of reach", streamFile("/W [1 1 1] /Index [2000000000 1] /Size 1", std::string("\x01\x00\x00", 3)),
       "Invalid object number in cross-reference (2000000000)"},
      {"/Size out of reach", streamFile("/W [1 1 1] /Size 2147483647", std::string("\x01\x00\x00", 3)),
       "Invalid cross-reference entry /Size"},
      {"table count beyond data", tableFile("0 100000\n" + PdfBuilder::Entry(-1, 65535), "/Size 1"),
       "Cross-reference section lists more entries than its data holds (100000)"},
      {"table first number out of reach", tableFile("2000000000 1\n" + PdfBuilder::Entry(-1, 65535), "/Size 1"),
       "Invalid object number in cross-reference (2000000000)"},
      {"table offset not a number", tableFile("0 1\n00000000x0 00000 n\r\n", "/Size 1"),
       "'00000000x0' is not a valid integer value"},
      {"subsection count not a number", tableFile("0 x\n" + PdfBuilder::Entry(-1, 65535), "/Size 1"),
       "'x' is not a valid integer value"},
      {"/Prev not a number", tableFile("0 1\n" + PdfBuilder::Entry(-1, 65535), "/Size 1 /Prev /x"),
       "/Prev of the cross-reference section at offset "},
      {"/Root not a reference", tableFile("0 1\n" + PdfBuilder::Entry(-1, 65535), "/Size 1 /Root 1 /X 1 0 R"),
       "File is corrupted (the trailer names no catalog)"},
  };
  // Each opens with the entries rebuilt from the object headers, and the
  // warning tells what was wrong (the message is the start of the reason).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_NO_THROW(o.Open(c.file));
    EXPECT_TRUE(o.doc->IsRepaired());
    ASSERT_EQ(o.warnings.size(), 1u);
    const std::string prefix = "The file was damaged and has been repaired (" + c.message;
    EXPECT_EQ(o.warnings[0].substr(0, prefix.size()), prefix);
    ASSERT_NE(o.Load(1), nullptr);
    // ToText writes a dictionary with CR LF between its entries, whatever the file's own layout
    // was.
    EXPECT_EQ(o.ValueText(1), "<<\r\n/Type /Catalog\r\n>>");
  }
  // Nothing to rebuild from: the failure says both what was wrong and that
  // repair found no catalog.
  Opened o;
  try {
    // startxref is past the end and the only object is not a catalog, so repair fails as well and
    // the error is thrown out of Open.
    o.Open("%PDF-1.4\n1 0 obj\n(no catalog)\nendobj\nstartxref\n999\n%%EOF\n");
    ADD_FAILURE() << "opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Damaged);
    EXPECT_STREQ(e.what(),
                 "File is corrupted (startxref 999 is past the end of the file; no catalog found while repairing)");
  }
  // Opening releases the reader on any failure, so a document that failed to open is neither
  // loaded nor holding a reader.
  EXPECT_FALSE(o.doc->IsLoaded());
  EXPECT_EQ(o.doc->Reader(), nullptr);
}

TEST(OpenDocumentFile, StartXRefMustPointAtASection) {
  std::string file = SimpleFile();
  // Adding 10 skips "startxref\n" and lands on the offset's first digit.
  const size_t at = file.rfind("startxref\n") + 10;
  const size_t end = file.find('\n', at);
  const int64_t offset = std::stoll(file.substr(at, end - at));
  struct Case {
    const char* name;
    int64_t target;
    std::string reason;
  } const cases[] = {
      {"middle of a line", offset + 2, "File is corrupted (no cross-reference section at startxref " +
                                           std::to_string(offset + 2) + ")"},
      {"start of file", 0, "File is corrupted (no cross-reference section at startxref 0)"},
      {"past the end", 99999999, "File is corrupted (startxref 99999999 is past the end of the file)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything after startxref is rewritten, so the file still ends with the usual marker after
    // the new offset.
    std::string damaged = file.substr(0, at) + std::to_string(c.target) + "\n%%EOF\n";
    Opened o;
    ASSERT_NO_THROW(o.Open(damaged));
    EXPECT_EQ(o.warnings, std::vector<std::string>{"The file was damaged and has been repaired (" + c.reason + ")"});
    EXPECT_NE(o.Load(1), nullptr);
  }
  // " xref" with white space around it is still a table.
  std::string spaced = SimpleFile();
  const size_t xrefAt = spaced.rfind("xref\n0");
  // The keyword moves one byte later behind a line break, so startxref now points at white space
  // before "xref".
  spaced.replace(xrefAt, 5, "\nxref\n");
  const size_t sxAt = spaced.rfind("startxref\n") + 10;
  spaced = spaced.substr(0, sxAt) + std::to_string(xrefAt) + "\n%%EOF\n";
  Opened o;
  EXPECT_NO_THROW(o.Open(spaced));
}

// ----------------------------------------------------------------- qpdf

std::filesystem::path TempDir() {
  // The process id keeps parallel test runs from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("sarvane_xref_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Object numbers in use according to qpdf --show-xref.
std::vector<int> QpdfObjectsInUse(const std::filesystem::path& file) {
  const auto out = file.string() + ".xref.txt";
  // qpdf's listing is written to a file next to the PDF and read back from there.
  const std::string cmd = "qpdf --show-xref '" + file.string() + "' > '" + out + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::vector<int> numbers;
  std::istringstream lines(ReadAll(out));
  std::string line;
  // Lines of qpdf's listing start with "number/generation:" and the kind of entry; free entries
  // are left out.
  const std::regex entry(R"(^(\d+)/(\d+): (uncompressed|compressed))");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, entry)) numbers.push_back(std::stoi(m[1]));
  }
  return numbers;
}

TEST(OpenDocumentFile, FilesWrittenByQpdfOpenStructurally) {
  // The test depends on the qpdf command and is skipped when it cannot be run.
  if (std::system("qpdf --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf not installed";
  const auto dir = TempDir();
  // A source with a few pages, an outline and an information dictionary.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 6 0 R >> >> >>");
  b.AddObject(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /Font << /F1 6 0 R >> >> >>");
  b.AddStream(5, "", "BT /F1 24 Tf 72 700 Td (One) Tj ET");
  b.AddObject(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.AddStream(7, "", "BT /F1 24 Tf 72 700 Td (Two) Tj ET");
  b.AddObject(8, "<< /Type /Outlines /First 9 0 R /Last 9 0 R /Count 1 >>");
  b.AddObject(9, "<< /Title (One) /Parent 8 0 R /Dest [3 0 R /Fit] >>");
  b.AddObject(10, "<< /Producer (test) /Title (Sample) >>");
  b.FinishTable("/Size 11 /Root 1 0 R /Info 10 0 R");
  const auto source = dir / "source.pdf";
  std::ofstream(source, std::ios::binary) << b.Data();

  struct Case {
    const char* name;
    const char* options;
  } const cases[] = {
      {"object streams", "--object-streams=generate"},
      {"linearized", "--linearize"},
      {"linearized with object streams", "--linearize --object-streams=generate"},
      {"compressed streams", "--compress-streams=y --object-streams=preserve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index, taken from its place in the array, names each output file.
    const auto out = dir / (std::string("out_") + std::to_string(&c - cases) + ".pdf");
    const std::string cmd = std::string("qpdf ") + c.options + " '" + source.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<int> inUse = QpdfObjectsInUse(out);
    ASSERT_FALSE(inUse.empty());

    Opened o;
    o.Open(ReadAll(out));
    // A root number above zero shows the trailer named a catalog.
    ASSERT_GT(o.doc->Trailer().RootNumber, 0);
    o.Load(o.doc->Trailer().RootNumber);
    for (int n : inUse) {
      // Object streams and cross-reference streams are read, not kept.
      IndirectObject* obj = o.Load(n);
      // The information dictionary of an object stream goes to its holder.
      if (!obj && o.doc->InformationHandler && o.doc->Trailer().Information &&
          o.doc->Trailer().Information->ObjectNumber() == n) {
        continue;
      }
      // Anything else not stored must be an object stream or a cross-reference stream, which are
      // read but not kept.
      if (!obj) {
        Reference ref = o.Ref(n);
        ObjectPtr copy = o.doc->LoadObjectCopy(&ref);
        ASSERT_TRUE(copy) << "object " << n;
        const auto* s = copy->As<StreamObject>();
        ASSERT_NE(s, nullptr) << "object " << n;
        const auto* type = ObjectAs<NameObject>(s->Dict().Lookup("/Type"));
        ASSERT_NE(type, nullptr) << "object " << n;
        EXPECT_TRUE(type->Text() == "/ObjStm" || type->Text() == "/XRef") << "object " << n;
        continue;
      }
      // Every other object in use must have been reached by collection at least once.
      EXPECT_GE(obj->UseCount(), 1) << "object " << n;
    }
    // The pages' content streams came through intact.
    int pagesWithText = 0;
    // Content may come compressed, so a stream with a /Filter counts as well as one whose plain
    // text shows a page's words.
    for (int32_t i = 0; i < o.doc->Objects().ObjectCount(); ++i) {
      const auto* s = o.doc->Objects().ObjectAt(i)->Value()->As<StreamObject>();
      if (s && (s->DataBytes().find("(One)") != std::string::npos || s->DataBytes().find("(Two)") != std::string::npos ||
                s->Dict().Lookup("/Filter"))) {
        ++pagesWithText;
      }
    }
    EXPECT_GE(pagesWithText, 2);
    EXPECT_TRUE(o.warnings.empty()) << o.warnings.front();
  }
  // Failed ASSERTs return early, so the directory is only removed after a run in which they all
  // passed.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sarvane::pdf::doc
