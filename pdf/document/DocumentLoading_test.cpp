/*
 * Tests for loading documents from files that PdfBuilder builds in memory and Write puts in the
 * test's folder. They cover page-tree inheritance and its hostile shapes, page boxes and units,
 * the order of progress and status events, file names, damaged and lenient files, named
 * destinations, information and catalog entries, and RC4-encrypted files with the password loop.
 * Most files come from SimpleFile, which always supplies catalog object 1 pointing at page tree
 * node 2. Several tests load more than once into one Document, to show that each load starts from
 * cleared state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/crypt/RC4.h"
#include "pdf/document/Document.h"
#include "testing/TestFolder.h"
#include "testing/DocumentTestSupport.h"
#include "pdf/objects/Text.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::doc {
namespace {

using sarvane::pdf::SecurityHandler;
using sarvane::pdf::IntegerObject;
using sarvane::pdf::NameObject;
using sarvane::pdf::StringObject;
using testutil::PdfBuilder;
namespace fs = std::filesystem;

using LoadTest = testutil::FolderTest;

// A catalog, a page tree and whatever else the test adds; object numbers
// from 1 up, a classic table.
std::string SimpleFile(const std::function<void(PdfBuilder&)>& extra, const std::string& catalogExtra = "",
                       const std::string& trailerExtra = "") {
  // The catalog is always object 1 and names node 2 as its /Pages, so every caller must add an
  // object 2; catalogExtra goes inside the catalog dictionary and trailerExtra after /Root.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  extra(b);
  // /Size 100 lies above every object number these callers add.
  b.FinishTable("/Size 100 /Root 1 0 R " + trailerExtra);
  return b.Data();
}

// Root 2 has /Rotate 90, a 595 by 842 media box and /Resources, and its kids are page 3 and
// intermediate node 4. Node 4 overrides /Rotate with 0 and adds a 100 by 200 crop box for pages 5
// and 6, and page 6 sets its own /Rotate and /MediaBox. The returned string is always empty.
std::string ThreePageTree(PdfBuilder& b) {
  b.AddObject(2,
              "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /Rotate 90 /MediaBox [0 0 595 842] "
              "/Resources << /ProcSet [/PDF] >> >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R /B [9 0 R] >>");
  b.AddObject(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /Rotate 0 /CropBox [10 10 110 210] >>");
  b.AddObject(5, "<< /Type /Page /Parent 4 0 R >>");
  b.AddObject(6, "<< /Type /Page /Parent 4 0 R /Rotate 270 /MediaBox [0 0 300 400] >>");
  b.AddObject(9, "<< /Type /Bead >>");
  return {};
}

// Reads the page's own /Rotate after loading, by which time inherited values have been copied into
// it; -1 marks a page without one.
int RotateOf(IndirectObject* page) {
  const auto* rotate = page->Value()->Cast<DictObject>().LookupAs<IntegerObject>("/Rotate");
  return rotate ? rotate->Value() : -1;
}

TEST_F(LoadTest, PagesInheritFromTheNearestAncestor) {
  const std::string path = Write("tree.pdf", SimpleFile([](PdfBuilder& b) { ThreePageTree(b); }));
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(path));
  ASSERT_EQ(doc.PageCount(), 3);
  struct Expect {
    int rotate;
    double width, height;
    bool hasCropBox;
  };
  // Page 5 has no entries of its own, so it gets node 4's /Rotate 0 and its crop box, 110 - 10 =
  // 100 wide and 210 - 10 = 200 high. PageSize reports that crop box rather than the media box.
  // Page 6 keeps its own 270 and its 300 by 400 media box, yet its size still comes from the
  // inherited crop box.
  const Expect expected[] = {
      {90, 595, 842, false},   // everything from the root
      {0, 100, 200, true},     // the intermediate node's /Rotate and /CropBox win
      {270, 100, 200, true},   // its own /Rotate; the inherited /CropBox is the visible box
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    IndirectObject* page = doc.Pages()[static_cast<size_t>(i)];
    const auto& dict = page->Value()->Cast<DictObject>();
    EXPECT_EQ(RotateOf(page), expected[i].rotate);
    EXPECT_EQ(dict.Lookup("/CropBox") != nullptr, expected[i].hasCropBox);
    EXPECT_NE(dict.Lookup("/MediaBox"), nullptr);
    EXPECT_NE(dict.Lookup("/Resources"), nullptr);
    // WalkPageNode strips /Parent and /B from every page, including page 3's /B that pointed at
    // bead 9.
    EXPECT_EQ(dict.Lookup("/Parent"), nullptr);
    EXPECT_EQ(dict.Lookup("/B"), nullptr);
    double w = 0, h = 0;
    // PageSize counts pages from 1, so element i of Pages() is page i + 1.
    PageSize(doc, i + 1, muPoints, w, h);
    EXPECT_DOUBLE_EQ(w, expected[i].width);
    EXPECT_DOUBLE_EQ(h, expected[i].height);
    // Each page gets its use count raised when the walk reaches it, so the writer carries it.
    EXPECT_GT(page->UseCount(), 0);
  }
  // The input's page tree nodes are not written again.
  EXPECT_EQ(doc.Objects().Find(doc.DocumentNumber(), 4, 0), nullptr);
}

TEST_F(LoadTest, PageSizesConvertToEveryUnit) {
  const std::string path = Write("a4.pdf", SimpleFile([](PdfBuilder& b) {
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The fractional 842.5 checks that non-integer box values survive every conversion.
    b.AddObject(3, "<< /Type /Page /MediaBox [0 0 595 842.5] >>");
  }));
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(path));
  struct Case {
    LengthUnit unit;
    double width, height;
  };
  // Millimetres divide points by 2.83464, twips multiply them by 20 (595 x 20 = 11900), inches
  // divide by 72 and pixels scale by 96/72.
  const Case cases[] = {
      {muPoints, 595, 842.5},
      {muMM, 595 / 2.83464, 842.5 / 2.83464},
      {muTwips, 11900, 16850},
      {muInches, 595.0 / 72, 842.5 / 72},
      {muPixels, 595.0 * 96 / 72, 842.5 * 96 / 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    double w = 0, h = 0;
    PageSize(doc, 1, c.unit, w, h);
    EXPECT_NEAR(w, c.width, 1e-9);
    EXPECT_NEAR(h, c.height, 1e-9);
    double box[4];
    // PageBox gives the box corners in the same unit; with the lower-left corner at the origin,
    // its third value equals the width.
    PageBox(doc, 1, c.unit, box);
    EXPECT_NEAR(box[2], c.width, 1e-9);
    // ToPoints undoes the conversion, so every unit must lead back to 595 points.
    EXPECT_NEAR(ToPoints(c.unit, c.width), 595, 1e-9);
  }
  double w = 0, h = 0;
  // Page numbers run from 1 to PageCount: both 0 and 2 fail on this one-page file with the page
  // error code.
  EXPECT_PDF_ERROR(PageSize(doc, 0, muPoints, w, h), ErrorCode::Page);
  EXPECT_PDF_ERROR(PageSize(doc, 2, muPoints, w, h), ErrorCode::Page);
}

TEST_F(LoadTest, EventsFireInTheirOrder) {
  const std::string path = Write("events.pdf", SimpleFile([](PdfBuilder& b) { ThreePageTree(b); }));
  Document doc;
  std::vector<std::string> log;
  doc.OnIOProgress = [&](int p) {
    log.push_back(std::to_string(p));
  };
  doc.OnStatusMessage = [&](const std::string& s) { log.push_back(s); };
  ASSERT_TRUE(doc.LoadDocument(path));
  // The first message comes from opening the file, and the rest follow the order of ReadCatalog,
  // whose progress values run 10, 75, 30, 90, 60, 100. This catalog has no /Dests, /AcroForm or
  // /Names, so their status messages are absent, and the closing message carries the page count,
  // 3.
  const std::vector<std::string> expected = {
      "Reading Cross-Reference Table", "10", "Traversing Pages...", "75", "30",
      "Processing Annotations...", "90", "60", "Reading Outlines...", "100",
      "Document read complete. Pages read = 3"};
  EXPECT_EQ(log, expected);
}

TEST_F(LoadTest, FileNamesAndMissingFiles) {
  const std::string data = SimpleFile([](PdfBuilder& b) { ThreePageTree(b); });
  const std::string path = Write("named.pdf", data);
  Document doc;
  // A PDF named without an extension opens under that name; a name without
  // one never stands for another file.
  const std::string bare = Write("report", SimpleFile([](PdfBuilder& b) {
    b.AddObject(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
    b.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  }));
  // The name has no extension and is opened just as given.
  ASSERT_TRUE(doc.LoadDocument(bare));
  EXPECT_EQ(doc.PageCount(), 1);
  EXPECT_EQ(doc.WorkFileName(), bare);
  ASSERT_TRUE(doc.LoadDocument(path));
  EXPECT_EQ(doc.WorkFileName(), path);
  // Filename keeps the first name because LoadDocument sets it only while it is empty;
  // WorkFileName follows every load.
  EXPECT_EQ(doc.Filename(), bare);

  struct Refused {
    std::string name;
    std::string message;
  };
  const std::string missing = (dir_ / "missing.pdf").string();
  // The stem is the path without its four-byte .pdf; no file has that name, so it must be refused,
  // not taken for named.pdf.
  const std::string stem = path.substr(0, path.size() - 4);
  fs::create_directory(dir_ / "folder");
  const std::string folder = (dir_ / "folder").string();
  // A folder passes the existence test but is refused as unreadable, with the system text for
  // EISDIR, before the regular-file test could call it missing.
  const Refused refused[] = {
      {missing, missing + " File Not Found"},
      {stem, stem + " File Not Found"},
      {folder, "Cannot read file \"" + folder + "\". Is a directory"},
  };
  for (const Refused& r : refused) {
    try {
      doc.LoadDocument(r.name);
      ADD_FAILURE() << r.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), r.message);
    }
  }
  // The earlier document was closed by the second load.
  EXPECT_FALSE(doc.IsLoaded());
  // A refused name still empties the document, because LoadDocument closes a loaded document
  // before it checks the name.
  EXPECT_EQ(doc.PageCount(), 0);

  // A non-empty name makes SetFilename load the file at once.
  doc.SetFilename(path);
  EXPECT_TRUE(doc.IsLoaded());
  // Settings made for the first document do not reach the next one.
  doc.Encryption().SetEnabled(true);
  doc.Encryption().SetUserPassword("x");
  // CloseDocument rebuilds the encryption settings on reload, so they return to disabled, no user
  // password and the 40-bit level.
  ASSERT_TRUE(doc.LoadDocument(path));
  EXPECT_FALSE(doc.Encryption().Enabled());
  EXPECT_EQ(doc.Encryption().UserPassword(), "");
  EXPECT_EQ(doc.Encryption().Level(), sarvane::pdf::el40bit);
  // An empty name only clears the stored name: SetFilename then neither loads nor closes, so the
  // document stays loaded.
  doc.SetFilename("");
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_EQ(doc.Filename(), "");
}

TEST_F(LoadTest, DamagedStructuresEndInExceptions) {
  using Check = std::function<void(Document&, const std::string&)>;
  // Builds a check that loads the file and expects an Error with the given code; an empty message
  // skips the comparison of the text.
  auto expectThrow = [](ErrorCode code, std::string message) -> Check {
    return [code, message](Document& doc, const std::string& path) {
      try {
        doc.LoadDocument(path);
        ADD_FAILURE() << "no exception";
      } catch (const Error& e) {
        EXPECT_EQ(e.Code(), code) << e.what();
        if (!message.empty()) {
          EXPECT_EQ(std::string(e.what()), message);
        }
      }
    };
  };
  struct Case {
    const char* name;
    std::function<void(PdfBuilder&)> objects;
    std::string catalogExtra;
    Check check;
  };
  const Case cases[] = {
      {"root not in the file",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>"); }, "",
       // Repair by scanning finds no catalog either.
       expectThrow(ErrorCode::Damaged,
                   "File is corrupted (the catalog, object 1, is not in the file; no catalog found while repairing)")},
      {"kid not in the file",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [3 0 R 44 0 R] /Count 2 >>");
                           // Object 44 is never added, so WalkPageNode cannot fetch it. A second
                           // reading by scanning would miss it as well, and LoadDocumentData then
                           // rethrows the first failure, which names the node.
                           b.AddObject(3, "<< /Type /Page /MediaBox [0 0 1 1] >>"); },
       "", expectThrow(ErrorCode::Damaged, "Page tree node 44 is not in the file")},
      {"page tree cycle",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
                           // Node 3 lists node 2, which is still on the walk's path. The path is
                           // checked before the set of seen nodes, so this is a cycle error and
                           // not a skipped repeat.
                           b.AddObject(3, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"); },
       "", expectThrow(ErrorCode::Damaged, "Page tree node 2 is its own ancestor")},
      {"node that is not a dictionary",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
                           // An array where a node should be is a wrong-kind error, not damage.
                           b.AddObject(3, "[0 0 1 1]"); },
       "", expectThrow(ErrorCode::WrongKind,
                       "Unexpected PDF object encountered (page tree node 3 is not a dictionary)")},
      {"kid of the wrong kind",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [7] /Count 1 >>"); }, "",
       expectThrow(ErrorCode::WrongKind,
                   "Unexpected PDF object encountered (item 0 of /Kids of page tree node 2)")},
      {"/Kids of the wrong kind",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids 5 /Count 1 >>"); }, "",
       expectThrow(ErrorCode::WrongKind,
                   "Unexpected PDF object encountered (/Kids of page tree node 2 is not an array)")},
      {"bad token in an object",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
                           // Parsing object 3 fails at the stray ) after /X. The expected message
                           // carries the object number and an offset, and is matched by pattern
                           // because the offset depends on the builder's layout.
                           b.AddObject(3, "<< /Type /Page /MediaBox [0 0 1 1] /X ) >>"); },
       "", [](Document& doc, const std::string& path) {
         try {
           doc.LoadDocument(path);
           ADD_FAILURE() << "no exception";
         } catch (const Exception& e) {
           // Repair finds the same object, so the first failure is reported.
           EXPECT_TRUE(std::regex_match(e.what(), std::regex(R"(Error reading PDF name string \(\)\) \(object 3, offset [0-9]+\))")))
               << e.what();
         }
       }},
      {"/Encrypt that is no dictionary",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>"); }, "",
       expectThrow(ErrorCode::Damaged, "File is corrupted (/Encrypt of the trailer is not a dictionary)")},
      {"named destination that is no destination",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>"); }, "/Dests << /Chapter1 5 >>",
       expectThrow(ErrorCode::Internal,
                   "Unexpected PDF object encountered (named destination Chapter1 is not an array)")},
      {"name tree cycle",
       [](PdfBuilder& b) { b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
                           // Nodes 8 and 9 list each other as kids, so reading the /Dests name
                           // tree must stop at the cycle.
                           b.AddObject(7, "<< /Dests 8 0 R >>");
                           b.AddObject(8, "<< /Kids [9 0 R] >>");
                           b.AddObject(9, "<< /Kids [8 0 R] >>"); },
       "/Names 7 0 R", expectThrow(ErrorCode::Damaged, "Name tree node 8 is its own ancestor")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data;
    // Only this case needs a file without object 1, which SimpleFile always writes, and with a
    // /Size of 3.
    if (std::string(c.name) == "root not in the file") {
      PdfBuilder b;
      c.objects(b);
      b.FinishTable("/Size 3 /Root 1 0 R");
      data = b.Data();
    } else if (std::string(c.name) == "/Encrypt that is no dictionary") {
      // The trailer's /Encrypt refers to object 77, which is never added, so it cannot resolve to
      // a dictionary.
      data = SimpleFile(c.objects, c.catalogExtra, "/Encrypt 77 0 R");
    } else {
      data = SimpleFile(c.objects, c.catalogExtra);
    }
    const std::string path = Write("damaged.pdf", data);
    Document doc;
    if (c.check) {
      c.check(doc, path);
    } else {
      expectThrow(ErrorCode::Damaged, "File is corrupted")(doc, path);
    }
    // The component is usable again afterwards.
    const std::string good = Write("good.pdf", SimpleFile([](PdfBuilder& b) { ThreePageTree(b); }));
    // The same Document then loads a sound file. LoadDocument closes it first, because the failed
    // attempt left openAttempted_ set, so objects stored during the failure do not mix with the
    // new file's.
    EXPECT_TRUE(doc.LoadDocument(good));
    EXPECT_EQ(doc.PageCount(), 3);
  }
}

TEST_F(LoadTest, HostilePageTreesStayBounded) {
  // A page listed again is a page again (a page object of its own, as a
  // page has one parent); an intermediate node listed again is skipped, and
  // a tree deeper than any real one ends in an exception instead of
  // exhausting the stack.
  const std::string repeated = Write("repeated.pdf", SimpleFile([](PdfBuilder& b) {
    // Walking root 2, the first kid 3 becomes a page, and the second 3 is already seen as a page,
    // so AddRepeatedPage stores a copy under a new number. Node 4 is then walked, and its kid 3
    // yields another copy. The second 4 is a seen intermediate node and only warns, which gives
    // three pages and one warning.
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R 4 0 R] /Count 4 /MediaBox [0 0 10 10] >>");
    b.AddObject(3, "<< /Type /Page /Contents 5 0 R >>");
    b.AddObject(4, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.AddObject(5, "<< /Length 3 >>\nstream\nq Q\nendstream");
  }));
  Document doc;
  std::vector<std::string> warnings;
  doc.OnWarning = [&](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
  ASSERT_TRUE(doc.LoadDocument(repeated));
  ASSERT_EQ(doc.PageCount(), 3);
  // Each repeat is a separate object, since a page has one /Parent and one object cannot stand at
  // two places in the new tree.
  EXPECT_NE(doc.Pages()[0], doc.Pages()[1]);
  EXPECT_NE(doc.Pages()[1], doc.Pages()[2]);
  // The copy has the same text as the original page, its /Contents reference included.
  EXPECT_EQ(doc.Pages()[2]->Value()->ToText(), doc.Pages()[0]->Value()->ToText());
  EXPECT_EQ(warnings, (std::vector<std::string>{"Page tree node 4 listed more than once; repeat skipped"}));

  const std::string deep = Write("deep.pdf", SimpleFile([](PdfBuilder& b) {
    // 400 nested nodes exceed the depth limit of 256 named in the expected message, so
    // WalkPageNode throws before it reaches the page.
    const int levels = 400;
    for (int n = 2; n < 2 + levels; ++n) {
      b.AddObject(n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>");
    }
    b.AddObject(2 + levels, "<< /Type /Page /MediaBox [0 0 1 1] >>");
  }));
  try {
    doc.LoadDocument(deep);
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Damaged);
    EXPECT_EQ(std::string(e.what()), "Page tree nested deeper than 256 levels");
  }
}

// What the widely used readers open, opened here too: one row per kind of
// lenient or damaged file, built from one small sound file.
TEST_F(LoadTest, LenientAndDamagedFilesLoad) {
  // The default header has a comment line of high bytes after the version; the version cases pass
  // a header without it.
  auto sound = [](const std::string& header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {
    PdfBuilder b(header);
    b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.AddObject(3, "<< /Type /Page /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    b.AddStream(4, "", "BT ET");
    return b;
  };
  // Takes the builder by value, so each case finishes its own copy with its own trailer.
  auto finished = [](PdfBuilder b, const std::string& trailer = "/Size 5 /Root 1 0 R") {
    b.FinishTable(trailer);
    return b.Data();
  };
  const std::string base = finished(sound());
  // The offset of the number after startxref: the keyword's nine letters plus its line end.
  const size_t startxref = base.rfind("startxref") + 10;
  struct Case {
    const char* name;
    std::string file;
    int pages;
    std::string warning;  // the start of the one warning expected, or empty for none
    // The expected PDFVersion; only the version cases differ from the default.
    PdfVersion version = pvPDF14;
  };
  // The start of the warning given when a file loads only after repair; some cases also expect the
  // cause that follows it.
  const std::string repaired = "The file was damaged and has been repaired (";
  const Case cases[] = {
      {"sound", base, 1, ""},
      {"startxref past the end", base.substr(0, startxref) + "99999\n%%EOF\n", 1,
       repaired + "File is corrupted (startxref 99999 is past the end of the file)"},
      {"startxref on the line end before xref",
       base.substr(0, startxref) + std::to_string(base.rfind("xref\n0") - 1) + "\n%%EOF\n", 1, ""},
      {"table dropped", base.substr(0, base.rfind("endobj") + 7), 1, repaired},
      // The table is found, but its offsets lead 8 bytes short of every object.
      {"offsets shifted", [&] {
         // Putting a 17-byte header in place of the nine-byte one moves every object 8 bytes later
         // while the table keeps the old offsets; everything from the startxref number on is
         // dropped.
         const std::string moved = "%PDF-1.4\n% moved\n" + base.substr(9, startxref - 9);
         // The new startxref is raised by the same 8 bytes, so the table itself is still found.
         return moved + std::to_string(std::stoll(base.substr(startxref)) + 8) + "\n%%EOF\n";
       }(), 1, repaired + "File is corrupted (the catalog, object 1, is not at offset"},
      {"bytes before the header", "From: gateway\r\n\r\n" + base, 1, ""},
      {"version 2.0", finished(sound("%PDF-2.0\n")), 1, "", pvPDF20},
      {"version 1.8", finished(sound("%PDF-1.8\n")), 1, "", pvPDF18},
      {"21-byte entries", [&] {
         std::string f = base;
         // A space inserted after each in-use entry's n makes every entry 21 bytes long; the
         // search resumes past the inserted space.
         for (size_t at = f.find(" n\r\n"); at != std::string::npos; at = f.find(" n\r\n", at + 5)) f.insert(at + 2, " ");
         return f;
       }(), 1, ""},
      {"empty object and number glued to endobj", [&] {
         PdfBuilder b = sound();
         // An object with nothing between its header and endobj.
         b.AddObject(5, "");
         // A number with no space before endobj.
         b.AddObject(6, "59endobj");
         // /Size 7 covers the two objects added to the sound file.
         return finished(b, "/Size 7 /Root 1 0 R");
       }(), 1, ""},
      {"stray delimiters and words between objects", [&] {
         PdfBuilder b;
         b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
         // Stray closing delimiters and plain words sit between objects, while the table still
         // gives every object's offset.
         b.Raw("}\n");
         b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         b.Raw("] )\n");
         b.AddObject(3, "<< /Type /Page /MediaBox [0 0 200 200] /Contents 4 0 R >>");
         b.Raw("left over words\n");
         b.AddStream(4, "", "BT ET");
         return finished(b);
       }(), 1, ""},
      {"stray delimiters and words, table dropped", [&] {
         PdfBuilder b;
         b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
         b.Raw("} ] ) words\n");
         b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         b.AddObject(3, "<< /Type /Page /MediaBox [0 0 200 200] >>");
         // No cross-reference table at all, only a trailer, so the objects must be found by
         // scanning and the repair warning is expected.
         return b.Data() + "trailer\n<< /Size 4 /Root 1 0 R >>\n%%EOF\n";
       }(), 1, repaired},
      {"direct /Info", finished(sound(), "/Size 5 /Root 1 0 R /Info << /Title (direct) >>"), 1, ""},
      {"untyped, direct and repeated page-tree nodes", [&] {
         PdfBuilder b;
         b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
         // Node 2 has no /Type, but its /Kids makes IsPagesNode take it as an intermediate node.
         // StoreDirectPageNode stores its direct dictionary kid as an object of its own, and the
         // second 3 becomes a page copy, giving three pages.
         b.AddObject(2, "<< /Kids [3 0 R << /MediaBox [0 0 9 9] >> 3 0 R] /Count 3 >>");
         // Object 3 has neither /Type nor /Kids, so it is a page.
         b.AddObject(3, "<< /MediaBox [0 0 200 200] >>");
         return finished(b, "/Size 4 /Root 1 0 R");
       }(), 3, ""},
      {"high object number", [&] {
         PdfBuilder b = sound();
         // One object far above the others, with /Size raised to cover it.
         b.AddObject(8000000, "(far)");
         b.FinishTable("/Size 8000001 /Root 1 0 R");
         return b.Data();
       }(), 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    std::vector<std::string> warnings;
    doc.OnWarning = [&](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
    ASSERT_TRUE(doc.LoadDocument(Write("lenient.pdf", c.file)));
    EXPECT_EQ(doc.PageCount(), c.pages);
    EXPECT_EQ(doc.PDFVersion(), c.version);
    if (c.warning.empty()) {
      // The message after the check is evaluated only when the check fails, that is when the
      // vector is not empty, so front() is never called on an empty vector.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      // Only the start is compared, because the cause that follows can carry offsets.
      EXPECT_EQ(warnings[0].substr(0, c.warning.size()), c.warning);
    }
  }
}

TEST_F(LoadTest, PageBoxesResolveNumbersAndFallBackToLetter) {
  const std::string path = Write("boxes.pdf", SimpleFile([](PdfBuilder& b) {
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
    // A name where the array should be gives no usable box.
    b.AddObject(3, "<< /Type /Page /MediaBox /Letter >>");
    // The box numbers are references to objects 7 and 8, which are resolved to 300 and 400.5.
    b.AddObject(4, "<< /Type /Page /MediaBox [0 0 7 0 R 8 0 R] >>");
    b.AddObject(5, "<< /Type /Page >>");
    // The media box itself is a reference to an array. The crop box has only three numbers and is
    // passed over without a warning, so the media box gives the size.
    b.AddObject(6, "<< /Type /Page /MediaBox 9 0 R /CropBox [0 0 1] >>");
    b.AddObject(7, "300");
    b.AddObject(8, "400.5");
    b.AddObject(9, "[0 0 50 60]");
  }));
  Document doc;
  std::vector<std::string> warnings;
  doc.OnWarning = [&](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
  ASSERT_TRUE(doc.LoadDocument(path));
  struct Case {
    int page;
    double width, height;
    bool warned;  // no usable box: US Letter
  } const cases[] = {{1, 612, 792, true}, {2, 300, 400.5, false}, {3, 612, 792, true}, {4, 50, 60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Warnings are cleared for each page, so each count belongs to one PageSize call: the warning
    // comes when the size is asked for, not at load.
    warnings.clear();
    double w = 0, h = 0;
    PageSize(doc, c.page, muPoints, w, h);
    EXPECT_DOUBLE_EQ(w, c.width);
    EXPECT_DOUBLE_EQ(h, c.height);
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(warnings[0], "Page " + std::to_string(c.page) + " has no usable media box; US Letter assumed");
    }
  }
}

TEST_F(LoadTest, NamedDestinationsAreSortedAndReplaceNamesWhileCollecting) {
  const std::string path = Write("dests.pdf", SimpleFile(
      [](PdfBuilder& b) {
        b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>");
        b.AddObject(3, "<< /Type /Page /Annots [20 0 R 21 0 R 22 0 R] >>");
        b.AddObject(10, "<< /Kids [11 0 R] >>");
        // Leaf 11 pairs three names with values. A hexadecimal string maps to an array, the
        // literal (Lit) maps to a reference to a dictionary with /D, and (Gone) maps to null,
        // which leaves no entry.
        b.AddObject(11, "<< /Names [<4869> [3 0 R /FitH 5] (Lit) 12 0 R (Gone) null] >>");
        b.AddObject(12, "<< /D [3 0 R /FitV 7] >>");
        // The catalog's /Dests dictionary gives one destination as an array and one as a
        // dictionary's /D.
        b.AddObject(13, "<< /Zeta [3 0 R /Fit] /Alpha << /D [3 0 R /XYZ 0 0 0] >> >>");
        b.AddObject(20, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest /Zeta >>");
        b.AddObject(21, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest (Alpha) >>");
        // A GoTo action whose /D is a hexadecimal string.
        b.AddObject(22, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D <5A657461> >> >>");
      },
      "/Dests 13 0 R /Names << /Dests 10 0 R >>"));
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(path));
  std::vector<std::string> names;
  for (const auto& [name, dest] : doc.Destinations().Entries()) names.push_back(name);
  // The entries of /Dests and of the name tree together, sorted by bytes; Gone is absent because
  // its value was null.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Hi", "Lit", "Zeta"}));

  struct Case {
    std::string name;
    std::string destination;  // text form, empty for none
  };
  const Case cases[] = {
      {"Zeta", "[ 3 0 R /Fit ]"}, {"Alpha", "[ 3 0 R /XYZ 0 0 0 ]"}, {"Hi", "[ 3 0 R /FitH 5 ]"},
      {"Lit", "[ 3 0 R /FitV 7 ]"}, {"Gone", ""}, {"zeta", ""},
      // Names are bytes: the digits of a hexadecimal name are not its name.
      {"4869", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Find is exact: zeta with a small letter does not find Zeta.
    const Object* found = doc.Destinations().Find(c.name);
    EXPECT_EQ(found ? found->ToText() : std::string(), c.destination);
  }

  // Annotations are collected after /Dests: their names are replaced, in
  // name, literal and hexadecimal form alike.
  auto annot = [&](int n) { return &doc.Objects().Find(doc.DocumentNumber(), n, 0)->Value()->Cast<DictObject>(); };
  // The name /Zeta in annotation 20 was replaced by Zeta's array.
  EXPECT_EQ(annot(20)->Lookup("/Dest")->ToText(), "[ 3 0 R /Fit ]");
  EXPECT_EQ(annot(21)->Lookup("/Dest")->ToText(), "[ 3 0 R /XYZ 0 0 0 ]");
  // The hexadecimal string in the action is expected to resolve to the same destination as the
  // name /Zeta.
  EXPECT_EQ(annot(22)->LookupAs<DictObject>("/A")->Lookup("/D")->ToText(), "[ 3 0 R /Fit ]");
}

TEST_F(LoadTest, InformationIsAdoptedWithoutProducerAndSelfContained) {
  const std::string path = Write("info.pdf", SimpleFile(
      [](PdfBuilder& b) {
        ThreePageTree(b);
        // /Author is a reference to object 8, and /Subject is a hexadecimal string that begins
        // with the UTF-16 byte order mark FE FF.
        b.AddObject(7, "<< /Title (Report) /Author 8 0 R /Subject <FEFF00C4> >>");
        // A literal string whose first byte is above 127 and carries no byte order mark, so it is
        // not read as UTF-16.
        b.AddObject(8, "(\x80Name)");
      },
      "", "/Info 7 0 R"));
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(path));
  // The dictionary has no /Producer, yet ReadInformation adopts it.
  EXPECT_EQ(doc.DocumentInfo().Title(), u"Report");
  EXPECT_EQ(doc.DocumentInfo().Author(), u"\u2022Name");
  EXPECT_EQ(doc.DocumentInfo().Subject(), u"\u00C4");
  // A missing producer reads as an empty string.
  EXPECT_EQ(doc.DocumentInfo().Producer(), u"");
  // No reference is left to be written as null.
  EXPECT_TRUE(doc.DocumentInfo().Dictionary().Lookup("/Author")->IsString());
}

TEST_F(LoadTest, CatalogEntriesAreKeptForTheWriter) {
  const std::string path = Write("catalog.pdf", SimpleFile(
      [](PdfBuilder& b) {
        ThreePageTree(b);
        b.AddObject(30, "<< /Type /StructTreeRoot /K 31 0 R >>");
        b.AddObject(31, "<< /S /Document >>");
        b.AddObject(32, "<< /HideToolbar true /Direction /R2L >>");
        b.AddObject(33, "<< /Type /Outlines /Count 0 >>");
      },
      "/Lang (en) /PageLabels << /Nums [0 << /S /D >>] >> /PageMode /UseOutlines /PageLayout /Bogus "
      "/MarkInfo << /Marked true >> /StructTreeRoot 30 0 R /ViewerPreferences 32 0 R "
      "/Outlines 33 0 R /AcroForm << /Fields [] >> /OpenAction [3 0 R /Fit]"));
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(path));
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.Catalog().OtherEntries) keys.push_back(key);
  // Only keys outside kCatalogOwnKeys remain, in the catalog's own order; /PageMode, /PageLayout,
  // /ViewerPreferences, /Outlines, /AcroForm and /OpenAction are read into fields of their own.
  EXPECT_EQ(keys, (std::vector<std::string>{"/Lang", "/PageLabels", "/MarkInfo", "/StructTreeRoot"}));
  EXPECT_EQ(doc.PageMode(), pmUseOutlines);
  // /Bogus matches no page layout name, so the layout reads as none.
  EXPECT_EQ(doc.PageLayout(), plNone);
  EXPECT_TRUE(doc.ViewerPreferences().HideToolbar());
  // The indirect preferences object 32 was copied in, and its text form puts each pair on a line
  // of its own, separated by CR LF.
  EXPECT_EQ(doc.ViewerPreferences().ViewerPreferencesText(), "<<\r\n/HideToolbar true\r\n/Direction /R2L\r\n>>");
  const ObjectStore& store = doc.Objects();
  // The outline is held as items of its own (the writer builds its objects).
  ASSERT_NE(doc.OutlineRoot(), nullptr);
  EXPECT_EQ(doc.OutlineRoot()->ObjectNumber(), 33);
  // The structure tree root and the object its /K refers to were both collected through the
  // carried /StructTreeRoot entry, so the writer carries them too.
  for (int n : {30, 31}) {
    SCOPED_TRACE(n);
    const IndirectObject* object = store.Find(doc.DocumentNumber(), n, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_GT(object->UseCount(), 0);
  }
  ASSERT_NE(doc.Catalog().Outlines, nullptr);
  EXPECT_EQ(doc.Catalog().Outlines->ToText(), "33 0 R");
  ASSERT_NE(doc.Catalog().OpenAction, nullptr);
  // A direct form dictionary became an object of its own.
  const auto* form = ObjectAs<Reference>(doc.Catalog().AcroForm.get());
  ASSERT_NE(form, nullptr);
  // The new reference resolves in the store to the stored copy of the direct dictionary.
  const IndirectObject* formObject = store.Find(form);
  ASSERT_NE(formObject, nullptr);
  EXPECT_TRUE(formObject->Value()->IsDictionary());
}

TEST_F(LoadTest, ReferenceToObjectZeroWarnsAndLoadingGoesOn) {
  const std::string path = Write("zero.pdf", SimpleFile([](PdfBuilder& b) {
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>");
    b.AddObject(3, "<< /Type /Page /Annots [4 0 R] >>");
    // /Popup 0 0 R refers to object number 0. Collecting page 3's annotations warns once with that
    // number, and the load goes on.
    b.AddObject(4, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /Popup 0 0 R >>");
  }));
  Document doc;
  std::vector<std::string> warnings;
  doc.OnWarning = [&](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
  ASSERT_TRUE(doc.LoadDocument(path));
  EXPECT_EQ(warnings, std::vector<std::string>{"Invalid Object number in PDF (0)"});
}

// ---------------------------------------------------------------- passwords

// An RC4-encrypted file made here, so that revisions, key lengths and
// identifiers the usual tools never write can be tried.
struct CraftedEncryption {
  // Revision of the standard security handler; 2 writes /V 1, and any other value writes /V 2.
  int revision = 3;
  // File key length in bytes: 5 for 40 bits, 16 for 128 bits.
  int keyBytes = 5;
  std::string lengthEntry = "/Length 40";  // written as is; empty for none
  // Sixteen bytes, written as both elements of /ID.
  std::string fileId = std::string("0123456789ABCDEF");
  // When false, an empty /ID array is written and the keys are computed with an empty identifier.
  bool writeId = true;
  // Chooses the hexadecimal or the escaped literal form of the identifier.
  bool hexId = true;
  // Owner and user passwords before padding.
  std::string owner = "o";
  std::string user = "u";
  int32_t p = -44;  // 0xFFFFFFD4: printing allowed, modifying and copying denied
  std::string pEntry;  // written instead of p when not empty
};

// Sets the fields that the revision and key-length cases vary, and keeps the default identifier
// and passwords.
CraftedEncryption Crafted(int revision, int keyBytes, std::string lengthEntry, int32_t p = -44) {
  CraftedEncryption e;
  e.revision = revision;
  e.keyBytes = keyBytes;
  e.lengthEntry = std::move(lengthEntry);
  e.p = p;
  return e;
}

// Follows the standard security handler's steps. O comes from the padded owner and user passwords,
// the file key from the padded user password, O, P and the identifier, and U from the key.
std::string CraftEncrypted(const CraftedEncryption& e) {
  const std::string paddedUser = SecurityHandler::PadPassword(e.user);
  const std::string o = SecurityHandler::ComputeO(SecurityHandler::PadPassword(e.owner), paddedUser, e.revision,
                                                  static_cast<size_t>(e.keyBytes));
  const std::string fileId = e.writeId ? e.fileId : std::string();
  const std::string key = SecurityHandler::ComputeFileKey(paddedUser, o, static_cast<uint32_t>(e.p), fileId, e.revision,
                                                          static_cast<size_t>(e.keyBytes));
  const std::string u = SecurityHandler::ComputeU(key, fileId, e.revision);
  // Encrypts data in place under the key for the given object number with generation 0, and
  // returns the result.
  auto encrypt = [&](std::string data, int32_t number) {
    sarvane::pdf::RC4::Crypt(SecurityHandler::ObjectKey(key, number, 0), data);
    return data;
  };
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>");
  b.AddObject(3, "<< /Type /Page /Contents 4 0 R >>");
  // Only the stream of object 4 and the strings of object 5 are encrypted, each under its own
  // object number.
  b.AddStream(4, "", encrypt("BT (Secret) Tj ET", 4));
  // The title is written in hexadecimal and the producer as an escaped literal, so both string
  // forms must decrypt.
  b.AddObject(5, "<< /Title <" + sarvane::pdf::BytesToHex(encrypt("Hidden title", 5)) + "> /Producer (" +
                     sarvane::pdf::EscapeLiteral(encrypt("P", 5)) + ") >>");
  b.AddObject(6, "<< /Filter /Standard /V " + std::string(e.revision == 2 ? "1" : "2") + " /R " +
                     std::to_string(e.revision) + " " + e.lengthEntry + " /O <" + sarvane::pdf::BytesToHex(o) +
                     "> /U <" + sarvane::pdf::BytesToHex(u) + "> /P " + (e.pEntry.empty() ? std::to_string(e.p) : e.pEntry) + " >>");
  std::string id;
  if (e.writeId) {
    const std::string first = e.hexId ? "<" + sarvane::pdf::BytesToHex(e.fileId) + ">"
                                      : "(" + sarvane::pdf::EscapeLiteral(e.fileId) + ")";
    // The same identifier fills both elements.
    id = "/ID [" + first + first + "]";
  } else {
    id = "/ID []";
  }
  // /Info 5 0 R makes the encrypted strings the document information.
  b.FinishTable("/Size 7 /Root 1 0 R /Info 5 0 R /Encrypt 6 0 R " + id);
  return b.Data();
}

TEST_F(LoadTest, CraftedRc4FilesOpenByRevisionAndKeyLength) {
  struct Case {
    const char* name;
    CraftedEncryption e;
    sarvane::pdf::EncryptionLevel level;
  };
  std::vector<Case> cases;
  cases.push_back({"revision 2", Crafted(2, 5, "/Length 40"), sarvane::pdf::el40bit});
  cases.push_back({"revision 3, 40-bit key", Crafted(3, 5, "/Length 40"), sarvane::pdf::el40bit});
  // With no /Length entry, the 5-byte key is expected to read as the 40-bit level.
  cases.push_back({"revision 3, no /Length", Crafted(3, 5, ""), sarvane::pdf::el40bit});
  cases.push_back({"revision 3, 128-bit key", Crafted(3, 16, "/Length 128"), sarvane::pdf::el128bit});
  {
    Case c{"8-byte literal identifier", Crafted(3, 16, "/Length 128"), sarvane::pdf::el128bit};
    // The parentheses and the backslash must be escaped in the literal and read back as bytes of
    // the identifier.
    c.e.fileId = "ab(c)\\de";
    c.e.hexId = false;
    cases.push_back(c);
  }
  {
    Case c{"/P written unsigned", Crafted(3, 16, "/Length 128"), sarvane::pdf::el128bit};
    c.e.p = -3904;
    // 4294963392 is 2^32 - 3904, the same 32 bits as -3904 written as an unsigned number.
    c.e.pEntry = "4294963392";
    cases.push_back(c);
  }
  {
    Case c{"empty /ID array", Crafted(2, 5, "/Length 40"), sarvane::pdf::el40bit};
    c.e.writeId = false;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("crafted.pdf", CraftEncrypted(c.e));
    for (const std::string password : {"u", "o"}) {
      SCOPED_TRACE(password);
      Document doc;
      // Gives the same password on every call and clears cont from the second call on, so a
      // refused password ends the loop after two calls.
      doc.OnPassword = [&](std::string& pw, bool& cont, int tries) {
        if (tries > 0) cont = false;
        pw = password;
      };
      ASSERT_TRUE(doc.LoadDocument(path));
      EXPECT_TRUE(doc.IsEncrypted());
      // Either password opens the file; only the owner password makes the reader an owner.
      EXPECT_EQ(doc.IsOwner(), password == "o");
      // The title decrypts under object 5's key.
      EXPECT_EQ(doc.DocumentInfo().Title(), u"Hidden title");
      const auto& page = doc.Pages()[0]->Value()->Cast<DictObject>();
      const IndirectObject* content =
          doc.Objects().Find(page.LookupAs<Reference>("/Contents"));
      ASSERT_NE(content, nullptr);
      // The content stream reads back as plain text.
      EXPECT_EQ(content->Value()->Cast<StreamObject>().DataBytes(), "BT (Secret) Tj ET");
      EXPECT_EQ(doc.Encryption().Level(), c.level);
      EXPECT_TRUE(doc.Encryption().Enabled());
      // The settings hold the user password u even when the file was opened with the owner
      // password.
      EXPECT_EQ(doc.Encryption().UserPassword(), "u");
    }
    // Without an OnPassword handler, a file with a user password does not load, and LoadDocument
    // returns false instead of throwing.
    Document refused;
    EXPECT_FALSE(refused.LoadDocument(path));
    EXPECT_FALSE(refused.IsLoaded());
  }
}

TEST_F(LoadTest, UserOpenLocksSettingsAndMapsPermissionsByKeyLength) {
  struct Case {
    const char* name;
    CraftedEncryption e;
    bool extendedKept;
  };
  // -3904 = 0xFFFFF0C0: print, modify, copy and annotate denied, and the
  // four extended permissions too, which only a 128-bit file can deny.
  const Case cases[] = {
      {"40-bit", Crafted(2, 5, "/Length 40", -3904), true},
      {"128-bit", Crafted(3, 16, "/Length 128", -3904), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("perm.pdf", CraftEncrypted(c.e));
    Document doc;
    // The user password comes on the first call, so the file opens at once.
    doc.OnPassword = [](std::string& pw, bool&, int) { pw = "u"; };
    ASSERT_TRUE(doc.LoadDocument(path));
    EXPECT_FALSE(doc.IsOwner());
    const auto perms = doc.Encryption().UserPermissions();
    for (auto denied : {sarvane::pdf::AllowPrint, sarvane::pdf::AllowModify, sarvane::pdf::AllowCopy,
                        sarvane::pdf::AllowAnnotation}) {
      EXPECT_FALSE(perms.Contains(denied)) << int(denied);
    }
    // The four extended permissions follow the key length: granted for the 40-bit file despite the
    // cleared bits, denied for the 128-bit one.
    EXPECT_EQ(perms.Contains(sarvane::pdf::AllowFormFill), c.extendedKept);
    EXPECT_EQ(perms.Contains(sarvane::pdf::AllowAccessibility), c.extendedKept);
    EXPECT_EQ(perms.Contains(sarvane::pdf::AllowDocAssembly), c.extendedKept);
    EXPECT_EQ(perms.Contains(sarvane::pdf::AllowHighResPrint), c.extendedKept);
    // A user open does not learn the owner password, so a generated one is stored in its place.
    EXPECT_EQ(doc.Encryption().OwnerPassword(), "");
    const std::string& stored = doc.Encryption().StoredOwnerPassword();
    // The stored password is an eight-byte prefix followed only by digits, at least fifteen of
    // them.
    ASSERT_GE(stored.size(), 8u + 14u + 1u);
    EXPECT_EQ(stored.substr(0, 8), "Tarnwick");
    EXPECT_TRUE(std::all_of(stored.begin() + 8, stored.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    try {
      // After a user open the settings are locked, and any change throws.
      doc.Encryption().SetEnabled(false);
      ADD_FAILURE() << "settings not locked";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "User cannot change encryption settings");
    }
  }
}

TEST_F(LoadTest, PasswordLoopAsksUntilTheHandlerGivesUp) {
  struct Case {
    const char* name;
    std::string owner, user;
    bool withHandler;
    std::function<void(std::string&, bool&, int)> handler;
    bool loaded;
    std::vector<int> tries;
    // The IsOwner value expected when the file loads.
    bool owner_;
  };
  // Case one gives only wrong passwords and stops on try 2; case two gives the user password on
  // try 1; with empty passwords the file opens as owner, asking the handler once when one is set;
  // with a user password and no handler, the load fails without an exception.
  const Case cases[] = {
      {"gives up on the third call", "o", "u", true,
       [](std::string& pw, bool& cont, int tries) {
         // Each try gets a different wrong password, so the handler always sees what it left last
         // time.
         pw = "wrong" + std::to_string(tries);
         if (tries == 2) cont = false;
       },
       false, {0, 1, 2}, true},
      {"second try right", "o", "u", true,
       [](std::string& pw, bool&, int tries) { pw = tries == 0 ? "bad" : "u"; }, true, {0, 1}, false},
      {"empty passwords, handler still asked once", "", "", true, [](std::string&, bool&, int) {}, true, {0}, true},
      {"empty passwords without handler", "", "", false, nullptr, true, {}, true},
      {"user password set, no handler", "o", "u", false, nullptr, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CraftedEncryption e;
    e.owner = c.owner;
    e.user = c.user;
    const std::string path = Write("loop.pdf", CraftEncrypted(e));
    Document doc;
    std::vector<int> seen;
    std::string previous;
    if (c.withHandler) {
      // On each call, checks that cont arrives true and that pw holds what the previous call left,
      // empty at first, and records the try number.
      doc.OnPassword = [&](std::string& pw, bool& cont, int tries) {
            EXPECT_TRUE(cont);
        EXPECT_EQ(pw, previous);  // what the handler left there last time
        seen.push_back(tries);
        c.handler(pw, cont, tries);
        previous = pw;
      };
    }
    EXPECT_EQ(doc.LoadDocument(path), c.loaded);
    EXPECT_EQ(doc.IsLoaded(), c.loaded);
    EXPECT_EQ(seen, c.tries);
    if (c.loaded) {
      EXPECT_EQ(doc.IsOwner(), c.owner_);
      EXPECT_EQ(doc.PageCount(), 1);
    } else {
      EXPECT_EQ(doc.PageCount(), 0);
      // A refused file leaves no encryption state behind, so IsEncrypted is false again.
      EXPECT_FALSE(doc.IsEncrypted());
    }
  }
}

TEST_F(LoadTest, DefectiveEncryptionDictionariesRaise) {
  struct Case {
    std::string dictionary;
    std::string id;
    std::string message;
  };
  // A valid 16-byte identifier for the cases that fail for other reasons.
  const std::string good = "<00112233445566778899AABBCCDDEEFF>";
  const Case cases[] = {
      {"<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>", "/ID [5 5]", "Invalid FileId."},
      {"<< /Filter /Standard /V 1 /R 2 /U <00> /P -4 >>", "/ID [" + good + good + "]", "Invalid Owner Key."},
      {"<< /Filter /Standard /V 1 /R 2 /O <00> /U 7 /P -4 >>", "/ID [" + good + good + "]", "Invalid User Key."},
      {"<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P /All >>", "/ID [" + good + good + "]",
       "Invalid permission in encryption dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.AddObject(3, c.dictionary);
    // Each case breaks one thing: integer identifiers, a missing /O, an integer /U, or a name for
    // /P.
    b.FinishTable("/Size 4 /Root 1 0 R /Encrypt 3 0 R " + c.id);
    const std::string path = Write("defective.pdf", b.Data());
    Document doc;
    try {
      doc.LoadDocument(path);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(LoadTest, EncryptionWeCannotReadIsNamedNotTried) {
  struct Case {
    std::string dictionary;
    std::string message;
  };
  const Case cases[] = {
      {"<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV9 /Length 16 >> >> /StmF /StdCF "
       "/StrF /StdCF /O <00> /U <00> /P -4 >>",
       "Unsupported encryption method: crypt filter /AESV9 (/V 4, /R 4)"},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /V2 >> >> /StmF /Missing /O <00> /U <00> /P -4 >>",
       "Unsupported encryption method: crypt filter /Missing (/V 4, /R 4)"},
      {"<< /Filter /Standard /V 3 /R 3 /O <00> /U <00> /P -4 >>", "Unsupported encryption method: /V 3, /R 3"},
      {"<< /Filter /Adobe.PubSec /V 2 /R 3 /O <00> /U <00> /P -4 >>",
       "Unsupported encryption method: security handler /Adobe.PubSec"},
      {"<< /Filter /Standard /V 2 /R 7 /O <00> /U <00> /P -4 >>",
       "Unsupported encryption method: standard security handler revision 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.AddObject(3, c.dictionary);
    b.FinishTable("/Size 4 /Root 1 0 R /Encrypt 3 0 R /ID [<00112233445566778899AABBCCDDEEFF><00>]");
    const std::string path = Write("unsupported.pdf", b.Data());
    Document doc;
    int calls = 0;
    doc.OnPassword = [&](std::string&, bool& cont, int) {
      ++calls;
      cont = false;  // a file that did open would otherwise be asked forever
    };
    try {
      doc.LoadDocument(path);
      ADD_FAILURE() << "no exception";
    } catch (const Error& e) {
      // Unsupported methods are reported with the damaged code.
      EXPECT_EQ(e.Code(), ErrorCode::Damaged);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The method is named before any password is asked for.
    EXPECT_EQ(calls, 0);
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc
