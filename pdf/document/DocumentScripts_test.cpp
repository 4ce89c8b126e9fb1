#include "pdf/document/DocumentScripts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "pdf/document/Document.h"
#include "testing/DocumentTestSupport.h"
#include "tests/InteropSupport.h"

namespace sarvane::pdf::doc {
namespace {

using sarvane::interop::HaveQpdf;
using sarvane::interop::Quote;
using sarvane::interop::RunCommand;
using sarvane::interop::TempFolder;

std::string OnePage(const std::string& catalogExtra, const std::map<int, std::string>& objects) {
  testutil::PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 800] >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  for (const auto& [n, body] : objects) b.AddObject(n, body);
  b.FinishTable("/Size 40 /Root 1 0 R");
  return b.Data();
}

// Filing a script, replacing it on a second lock and removing it: the
// document's other scripts stay, in every shape of name dictionary and tree;
// the saved file passes qpdf --check, so every object the tree refers to was
// kept and nothing dropped is still referred to.
TEST(DocumentScripts, FiledReplacedAndRemovedBesideTheDocumentsOwn) {
  const std::map<int, std::string> own = {{20, "<< /S /JavaScript /JS (a = 1;) >>"},
                                          {21, "<< /S /JavaScript /JS (z = 1;) >>"}};
  struct Row {
    const char* shape;
    std::string catalog;
    std::map<int, std::string> objects;
    std::vector<std::string> others;  // names of the document's own scripts
  } rows[] = {
      {"no name dictionary", "", {}, {}},
      {"name dictionary without scripts", "/Names << /Dests << /Names [] >> >>", {}, {}},
      {"flat tree", "/Names 10 0 R", {{10, "<< /JavaScript 11 0 R >>"}, {11, "<< /Names [(A) 20 0 R (Z) 21 0 R] >>"}},
       {"A", "Z"}},
      {"tree with kids", "/Names << /JavaScript << /Kids [12 0 R] >> >>",
       {{12, "<< /Limits [(A) (Z)] /Names [(A) 20 0 R (Z) 21 0 R] >>"}}, {"A", "Z"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.shape);
    TempFolder dir("docscripts");
    std::map<int, std::string> objects = r.objects;
    objects.insert(own.begin(), own.end());
    std::ofstream(dir.Dir() + "in.pdf", std::ios::binary) << OnePage(r.catalog, objects);
    Document doc;
    ASSERT_TRUE(doc.LoadDocument(dir.Dir() + "in.pdf"));
    // Removing what is not there changes nothing.
    const bool hadNames = doc.Catalog().Names != nullptr;
    SetDocumentScript(doc, "ViewLimit", "");
    EXPECT_EQ(doc.Catalog().Names != nullptr, hadNames);
    auto saveAndReload = [&](const std::string& name) {
      doc.SaveDocument(dir.Dir() + name, 2);
      if (HaveQpdf()) {
        const auto check = RunCommand("qpdf --check " + Quote(dir.Dir() + name));
        EXPECT_EQ(check.status, 0) << check.out;
      }
      ASSERT_TRUE(doc.LoadDocument(dir.Dir() + name));
    };
    SetDocumentScript(doc, "ViewLimit", "first();");
    saveAndReload("1.pdf");
    EXPECT_EQ(DocumentScript(doc, "ViewLimit"), "first();");
    SetDocumentScript(doc, "ViewLimit", "second();");
    saveAndReload("2.pdf");
    EXPECT_EQ(DocumentScript(doc, "ViewLimit"), "second();");
    for (const auto& other : r.others) EXPECT_NE(DocumentScript(doc, other), "") << other;
    if (r.others.empty()) {
      // A flat tree made here keeps its keys in order.
      SetDocumentScript(doc, "B", "b();");
      SetDocumentScript(doc, "Z", "z();");
      const std::string tree = doc.ResolveDeep(doc.Catalog().Names.get())->ToText();
      EXPECT_LT(tree.find("(B)"), tree.find("(ViewLimit)")) << tree;
      EXPECT_LT(tree.find("(ViewLimit)"), tree.find("(Z)")) << tree;
      SetDocumentScript(doc, "B", "");
      SetDocumentScript(doc, "Z", "");
    }
    SetDocumentScript(doc, "ViewLimit", "");
    saveAndReload("3.pdf");
    EXPECT_EQ(DocumentScript(doc, "ViewLimit"), "");
    for (const auto& other : r.others) EXPECT_NE(DocumentScript(doc, other), "") << other;
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc
