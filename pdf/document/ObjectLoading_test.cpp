/*
 * Checks that loading and saving stay bounded and report damage on hostile file structures:
 * heavily shared object chains, streams whose data cannot be located, an information dictionary
 * that refers to a stream, and thousands of damaged streams. Each case builds a file with
 * PdfBuilder, writes it into the test folder and loads it with Document. Some cases then save and
 * reload it. The tests check page counts, error codes, exact messages or warnings, and elapsed
 * wall-clock time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "pdf/document/Document.h"
#include "testing/TestFolder.h"
#include "testing/DocumentTestSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::doc {
namespace {

using testutil::PdfBuilder;
namespace fs = std::filesystem;

using CollectTest = testutil::FolderTest;

// Objects first..first+levels-1, each naming the next one twice through
// shape ("%" stands for the next reference): expanded as a tree they make
// 2^levels nodes from a few kilobytes.
void AddSharedChain(PdfBuilder& b, int32_t first, int levels, const std::string& shape) {
  // Object n refers to n+1 wherever shape has a "%", so every level doubles the number of paths
  // through the chain.
  for (int32_t n = first; n < first + levels; ++n) {
    std::string body = shape;
    const std::string next = std::to_string(n + 1) + " 0 R";
    // The search resumes after the inserted text. For shape "[% %]" and n=10, the first "%"
    // becomes "11 0 R", the search restarts six characters on, and the result is "[11 0 R 11 0
    // R]".
    for (size_t at = body.find('%'); at != std::string::npos; at = body.find('%', at + next.size())) {
      body.replace(at, 1, next);
    }
    b.AddObject(n, body);
  }
  // The empty dictionary ends the chain, so the last reference resolves to a real object.
  b.AddObject(first + levels, "<< >>");
}

TEST_F(CollectTest, SharedSubtreesCostLinearWork) {
  // Forty levels give 2^40 paths, so the time limit passes only if shared objects are visited
  // once.
  constexpr int kLevels = 40;
  const std::string kArrays = "[% %]";
  struct Case {
    const char* name;
    std::string catalogExtra;  // the chain starts at object 10
    std::string pageExtra;
    std::string trailerExtra;
    std::string shape;
    bool refused;  // loading stops with the expansion message
  } const cases[] = {
      {"encryption dictionary", "", "", "/Encrypt 8 0 R", kArrays, true},
      {"document information", "", "", "/Info 9 0 R", kArrays, true},
      {"catalog entry passed through", "/Custom 10 0 R", "", "", kArrays, false},
      {"page resources", "", "/Resources 10 0 R", "", "<< /A % /B % >>", false},
      {"outlines", "/Outlines 10 0 R", "", "", "<< /First % /Last % /Next % >>", false},
      {"form fields", "/AcroForm << /Fields [10 0 R] >>", "", "", "<< /T (f) /Kids [% %] >>", false},
      {"action chain", "/OpenAction 10 0 R", "", "", "<< /S /JavaScript /JS (1) /Next [% %] >>", false},
      {"named destinations", "/Names << /Dests 10 0 R >>", "", "", "<< /Kids [% %] >>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R " + c.catalogExtra + " >>");
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.AddObject(3, "<< /Type /Page /MediaBox [0 0 10 10] " + c.pageExtra + " >>");
    // Objects 8 and 9 always point into the chain through /X. They are reached only in the cases
    // whose trailerExtra names them, and those cases expect loading to refuse the expansion.
    b.AddObject(8, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 /X 10 0 R >>");
    b.AddObject(9, "<< /Title (t) /X 10 0 R >>");
    AddSharedChain(b, 10, kLevels, c.shape);
    b.FinishTable("/Size 100 /Root 1 0 R /ID [<01> <01>] " + c.trailerExtra);
    const std::string input = Write("dag.pdf", b.Data());

    // The timer covers loading, saving and reloading, or the path to the thrown error.
    const auto start = std::chrono::steady_clock::now();
    Document doc;
    try {
      ASSERT_TRUE(doc.LoadDocument(input));
      EXPECT_FALSE(c.refused) << "loaded";
      EXPECT_EQ(doc.PageCount(), 1);
      // A save followed by a reload shows that the written file still holds its one page.
      doc.SaveDocument(Path("out.pdf"), 2);
      ASSERT_TRUE(doc.LoadDocument(Path("out.pdf")));
      EXPECT_EQ(doc.PageCount(), 1);
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Expansion);
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Objects share each other too often: expanding object ", 0), 0u)
          << e.what();
    }
    // Seconds, not the hours that 2^40 nodes take; generous for sanitizer builds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

TEST_F(CollectTest, AStreamWithoutDataFailsTheSaveAndNamesIt) {
  // Neither a length nor an "endstream" before the next object: nothing
  // tells where the data ends.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.AddObject(3, "<< /Type /Page /MediaBox [0 0 10 10] /Contents 4 0 R >>");
  // The keyword is cut short and there is no /Length, so the loader has no end for the data.
  b.AddObject(4, "<< >>\nstream\nBT ET\nendstrea");
  b.FinishTable("/Size 5 /Root 1 0 R");
  const std::string input = Write("broken.pdf", b.Data());
  Document doc;
  std::vector<std::string> warnings;
  doc.OnWarning = [&](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
  ASSERT_TRUE(doc.LoadDocument(input));
  // Loading still succeeds, but it must warn with the object number and an offset computed from
  // where object 4 starts.
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "Stream data of object 4 not found after offset " + std::to_string(b.OffsetOf(4) + 21)),
            warnings.end());
  try {
    // The save must throw Damaged with the exact message naming object 4, never succeed.
    doc.SaveDocument(Path("out.pdf"), 2);
    FAIL() << "saved";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Damaged);
    EXPECT_STREQ(e.what(), "File is corrupted (the data of stream object 4 cannot be found)");
  }
  // A failed save must leave no partial output file behind.
  EXPECT_FALSE(fs::exists(Path("out.pdf")));
}

TEST_F(CollectTest, AStreamIsNeverCopiedIntoAnotherValue) {
  // An information dictionary that refers to a stream (here the catalog's
  // page tree, as a damaged file had it): the copy kept as the document's
  // information cannot hold the stream, and the saved file must read back.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.AddObject(3, "<< /Type /Page /MediaBox [0 0 10 10] /Contents 4 0 R >>");
  b.AddStream(4, "", "BT ET");
  b.AddObject(5, "<< /Title (t) /Thumb 4 0 R /Tree 2 0 R >>");
  b.FinishTable("/Size 6 /Root 1 0 R /Info 5 0 R");
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(Write("info.pdf", b.Data())));
  const std::string info = doc.DocumentInfo().Dictionary().ToText();
  // The text form of the kept information dictionary must not contain the stream that /Thumb
  // pointed to.
  EXPECT_EQ(info.find("stream"), std::string::npos) << info;
  doc.SaveDocument(Path("out.pdf"), 2);
  Document copy;
  ASSERT_TRUE(copy.LoadDocument(Path("out.pdf")));
  EXPECT_EQ(copy.PageCount(), 1);
}

TEST_F(CollectTest, ManyDamagedStreamsCostOnePass) {
  // Streams with neither a length nor an "endstream", and no object after
  // them: every search would run to the end of the file.
  constexpr int kStreams = 20000;
  std::string contents;
  // The page's contents array names every stream, so every stream is reachable when saving.
  for (int i = 0; i < kStreams; ++i) contents += std::to_string(10 + i) + " 0 R ";
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.AddObject(3, "<< /Type /Page /MediaBox [0 0 10 10] /Contents [" + contents + "] >>");
  std::string tail;
  std::vector<int64_t> offsets;
  const int64_t first = b.Size();
  for (int i = 0; i < kStreams; ++i) {
    // Each offset is where a stream's "N 0 obj" starts in the finished file, because the tail is
    // appended right after the current data.
    offsets.push_back(first + static_cast<int64_t>(tail.size()));
    // No /Length and no "endstream" appear, so each stream's data has no marked end.
    tail += std::to_string(10 + i) + " 0 obj << >> stream\nq Q\n";
  }
  b.Raw(tail);
  const int64_t xref = b.Size();
  // The table is written by hand: one section for the free entry 0 and objects 1 to 3, then one
  // section of kStreams entries starting at object 10.
  std::string table = "xref\n0 4\n" + PdfBuilder::Entry(-1, 65535) + PdfBuilder::Entry(b.OffsetOf(1), 0) +
                      PdfBuilder::Entry(b.OffsetOf(2), 0) + PdfBuilder::Entry(b.OffsetOf(3), 0) + "10 " +
                      std::to_string(kStreams) + "\n";
  for (int64_t offset : offsets) table += PdfBuilder::Entry(offset, 0);
  // /Size is one past the highest object number, 10 + kStreams - 1.
  b.Raw(table + "trailer\n<< /Size " + std::to_string(10 + kStreams) + " /Root 1 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");

  const auto start = std::chrono::steady_clock::now();
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(Write("many.pdf", b.Data())));
  EXPECT_EQ(doc.PageCount(), 1);
  // The load succeeds, but the save must fail with Damaged, and everything must finish within
  // twenty seconds.
  EXPECT_PDF_ERROR(doc.SaveDocument(Path("out.pdf"), 2), ErrorCode::Damaged);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace sarvane::pdf::doc
