/*
 * Tests for the action functions. Each test builds a small PDF in memory with PdfBuilder, writes
 * it to a temporary folder, loads it into the fixture's Document and calls the action functions.
 * It then compares the text of the dictionaries or of the pages' /AA entries, or checks the use
 * counts of stored objects. Scenarios that save first read the file back, so they check what was
 * written rather than the objects in memory. The qpdf checks run only when qpdf is installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "pdf/document/Document.h"
#include "testing/DocumentTestSupport.h"
#include "pdf/objects/Parser.h"
#include "pdf/objects/Text.h"
#include "platform/CodePage.h"
#include "tests/InteropSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::doc {
namespace {

using sarvane::interop::HaveQpdf;
using sarvane::interop::Quote;
using sarvane::interop::RunCommand;
using sarvane::interop::TempFolder;
using testutil::PdfBuilder;

// A file of two pages (objects 3 and 4) plus the objects given, numbered as given.
std::string TwoPages(const std::map<int, std::string>& objects, const std::string& page1 = "",
                     const std::string& page2 = "") {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Both pages inherit this MediaBox, so a page's top is 800; that is the coordinate
  // MakeDestination writes for /FitH.
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 600 800] >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R " + page1 + " >>");
  b.AddObject(4, "<< /Type /Page /Parent 2 0 R " + page2 + " >>");
  // std::map iterates in ascending key order, so the extra objects are added by number after the
  // four fixed ones.
  for (const auto& [n, body] : objects) b.AddObject(n, body);
  b.FinishTable("/Size 40 /Root 1 0 R");
  return b.Data();
}

class Actions : public ::testing::Test {
 protected:
  TempFolder dir_{"actions"};
  // One Document serves every row of a table test; each Load or SaveAndReload replaces what it
  // holds.
  Document doc_;

  void Load(const std::string& data) {
    const std::string path = dir_.Dir() + "in.pdf";
    std::ofstream(path, std::ios::binary) << data;
    ASSERT_TRUE(doc_.LoadDocument(path));
  }
  // Saves, checks the output with qpdf when it is there, and loads it back.
  void SaveAndReload() {
    const std::string path = dir_.Dir() + "out.pdf";
    doc_.SaveDocument(path, 2);
    if (HaveQpdf()) {
      const auto check = RunCommand("qpdf --check " + Quote(path));
      EXPECT_EQ(check.status, 0) << check.out;
    }
    // Loading the saved file back means the expected texts describe the written file, with its
    // objects renumbered or inlined as the writer chose.
    ASSERT_TRUE(doc_.LoadDocument(path));
  }
  DictObject& Page(int n) { return doc_.Pages()[static_cast<size_t>(n - 1)]->Value()->Cast<DictObject>(); }
  // The page's /AA as text, references followed.
  std::string AAText(int n) {
    const Object* aa = Page(n).Lookup("/AA");
    if (!aa) return "none";
    // ResolveDeep follows references, so a stored /AA or action prints as a nested dictionary
    // rather than as "n 0 R".
    return doc_.ResolveDeep(aa)->ToText();
  }
  // Generation 0 in this document; Find yields the stored object whose use count the tests
  // inspect.
  IndirectObject* Stored(int number) { return doc_.Objects().Find(doc_.DocumentNumber(), number, 0); }
};

TEST_F(Actions, DictionariesOfEachClass) {
  Load(TwoPages({}));
  // The URI's bytes are read through this code page and sent to UTF-8 before escaping. The blank
  // becomes %20 because only bytes above 0x20 and below 0x7F stay as they are.
  SetSystemCodePageForTesting(kCodePageShiftJIS);
  URIAction uri;
  uri.URI = "https://example.com/a b\x82\xA0";  // a blank and a Shift-JIS letter
  LaunchAction launch;
  launch.FileName = "run.exe";
  launch.Operation = 1;
  launch.NewWindow = true;
  GoToRemoteAction remote;
  remote.FileName = "other";
  // Page 3 is beyond this two-page file, but a remote target skips that bound; it is written
  // 0-based as 2, and /Fit takes no coordinates.
  remote.PageNumber = 3;
  remote.DestinationKind = dkFit;
  GoToAction go;
  go.PageNumber = 2;
  // Page 2 is object 4, hence "4 0 R"; /FitH takes the box's top, 800.
  go.DestinationKind = dkFitH;
  JavaScriptAction script;
  script.Script = "app.alert(\"(\\\");";
  // The base class matches no dynamic_cast branch, so it yields an empty dictionary rather than
  // nullptr.
  Action plain;
  struct Row {
    Action* action;
    std::string text;
  } rows[] = {
      // A URI stays ASCII whatever the code page: %-escapes, never FEFF hex.
      {&uri, "<< /S /URI /URI (https://example.com/a%20b%E3%81%82) >>"},
      {&launch, "<< /S /Launch /Win << /F <FEFF00720075006E002E006500780065> /P <FEFF> /O (print) >> /NewWindow true >>"},
      {&remote, "<< /S /GoToR /F <FEFF006F0074006800650072002E007000640066> /D [ 2 /Fit ] /NewWindow false >>"},
      {&go, "<< /S /GoTo /D [ 4 0 R /FitH 800.0000000000 ] >>"},
      // The script's bytes as they are; the writer escapes them once.
      {&script, "<< /S /JavaScript /JS (app.alert\\(\"\\(\\\\\"\\);) >>"},
      {&plain, "<< >>"},
  };
  for (const Row& row : rows) {
    ObjectPtr dict = MakeActionDictionary(doc_, row.action);
    ASSERT_TRUE(dict);
    std::string text = dict->ToText();
    // ToText separates entries with CRLF; each is turned into one blank so the expected text fits
    // on one line.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    EXPECT_EQ(text, row.text);
  }
  // Restores the code page so later tests see the default.
  SetSystemCodePageForTesting(kCodePageUtf8);
  // MakeActionDictionary changed the caller's object: the missing ".pdf" was appended in place.
  EXPECT_EQ(remote.FileName, "other.pdf");
  EXPECT_EQ(MakeActionDictionary(doc_, nullptr), nullptr);
  // A local GoTo is bounded by PageCount, so page 3 of two raises.
  go.PageNumber = 3;
  ExpectRaises(ErrorCode::Page, [&] { MakeActionDictionary(doc_, &go); }, "Invalid page number (3)");
}

// Scenarios on a two-page file: what the pages' /AA read as after the
// calls, saved and loaded again (qpdf checks the saved file).
TEST_F(Actions, SettingAndRemovingPageActions) {
  struct Row {
    const char* name;
    std::map<int, std::string> objects;
    std::string page1, page2;
    std::function<void(Document&, Action*)> edit;
    std::string aa1, aa2;
  } rows[] = {
      {"a new open action is a direct entry", {}, "", "",
       [](Document& d, Action* a) { SetPageAction(d, {a, 0}, 1); },
       "<< /O << /S /JavaScript /JS (go\\(\\)) >> >>", "none"},
      {"a second one chains through /Next", {}, "", "",
       [](Document& d, Action* a) {
         // The same action object is used twice. The first call makes a direct /C entry. The
         // second finds no /Next on it and adds a single stored reference, which prints inline
         // after reload.
         SetPageAction(d, {a, 1}, 1);
         SetPageAction(d, {a, 1}, 1);
       },
       "<< /C << /S /JavaScript /JS (go\\(\\)) /Next << /S /JavaScript /JS (go\\(\\)) >> >> >>", "none"},
      {"an existing /Next runs before the new action",
       {{10, "<< /S /URI /URI (u) >>"}}, "/AA << /O << /S /URI /URI (t) /Next 10 0 R >> >>", "",
       [](Document& d, Action* a) { SetPageAction(d, {a, 0}, 1); },
       "<< /O << /S /URI /URI (t) /Next [ << /S /URI /URI (u) >> << /S /JavaScript /JS (go\\(\\)) >> ] >> >>",
       "none"},
      {"removing the only action removes /AA", {}, "/AA << /O << /S /URI /URI (t) >> >>", "",
       [](Document& d, Action*) { RemovePageAction(d, 1, 0); }, "none", "none"},
      {"removing the open action keeps the close action", {}, "/AA << /O << /S /URI /URI (t) >> /C << /S /URI /URI (c) >> >>", "",
       [](Document& d, Action*) { RemovePageAction(d, 1, 0); }, "<< /C << /S /URI /URI (c) >> >>", "none"},
      // The action object is shared: the other page keeps it whole.
      {"a shared stored action stays for the other page",
       {{10, "<< /S /URI /URI (t) /Next 11 0 R >>"}, {11, "<< /S /URI /URI (n) >>"}},
       "/AA << /O 10 0 R >>", "/AA << /O 10 0 R >>",
       [](Document& d, Action*) { RemovePageAction(d, 1, 0); }, "none",
       "<< /O << /S /URI /URI (t) /Next << /S /URI /URI (n) >> >> >>"},
      {"a shared stored action is not extended for the other page",
       {{10, "<< /S /URI /URI (t) >>"}}, "/AA << /O 10 0 R >>", "/AA << /O 10 0 R >>",
       [](Document& d, Action* a) { SetPageAction(d, {a, 0}, 1); },
       "<< /O << /S /URI /URI (t) /Next << /S /JavaScript /JS (go\\(\\)) >> >> >>", "<< /O << /S /URI /URI (t) >> >>"},
      {"a shared stored /AA is copied into the page", {{12, "<< /O << /S /URI /URI (t) >> /C << /S /URI /URI (c) >> >>"}},
       "/AA 12 0 R", "/AA 12 0 R", [](Document& d, Action*) { RemovePageAction(d, 1, 1); },
       "<< /O << /S /URI /URI (t) >> >>", "<< /O << /S /URI /URI (t) >> /C << /S /URI /URI (c) >> >>"},
      {"a /Next loop ends on removal and on chaining",
       {{10, "<< /S /URI /URI (a) /Next 11 0 R >>"}, {11, "<< /S /URI /URI (b) /Next [10 0 R 11 0 R] >>"}},
       "/AA << /O 10 0 R /C 10 0 R >>", "",
       [](Document& d, Action* a) {
         // Removing /O walks 10, 11 and the array back to 10 and 11, stopping at the loop. Setting
         // /C then copies 10, and its /Next, a single reference, becomes an array with the new
         // action. The last removal leaves /AA empty, so it goes.
         RemovePageAction(d, 1, 0);
         SetPageAction(d, {a, 1}, 1);
         RemovePageAction(d, 1, 1);
       },
       "none", "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh script per row; the same text "go()" appears in every expected chain.
    JavaScriptAction script;
    script.Script = "go()";
    Load(TwoPages(row.objects, row.page1, row.page2));
    row.edit(doc_, &script);
    SaveAndReload();
    auto flat = [](std::string text) {
      for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
      return text;
    };
    EXPECT_EQ(flat(AAText(1)), row.aa1);
    EXPECT_EQ(flat(AAText(2)), row.aa2);
  }
}

// What a removed chain leaves in the store: objects only the page used are
// no longer written; one that a link also uses is written unchanged.
TEST_F(Actions, RemovingAChainGivesBackOnlyItsOwnUses) {
  // Chain 10, 11, 12, 13 on page 1's open event; the link on page 2 also points at 12, so 12 and
  // 13 have a second user.
  Load(TwoPages({{10, "<< /S /URI /URI (a) /Next 11 0 R >>"},
                 {11, "<< /S /URI /URI (b) /Next 12 0 R >>"},
                 {12, "<< /S /URI /URI (c) /Next 13 0 R >>"},
                 {13, "<< /S /URI /URI (d) >>"},
                 {20, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A 12 0 R >>"}},
                "/AA << /O 10 0 R >>", "/Annots [20 0 R]"));
  // All four objects are in the removed chain, but only the page's own uses are given back. 10 and
  // 11 drop to zero, while 12 and 13 keep the link's use.
  RemovePageAction(doc_, 1, 0);
  EXPECT_EQ(Stored(10)->UseCount(), 0);
  EXPECT_EQ(Stored(11)->UseCount(), 0);
  EXPECT_GT(Stored(12)->UseCount(), 0);
  EXPECT_GT(Stored(13)->UseCount(), 0);
  // Object 12 still holds /S, /URI and /Next: it was not edited.
  EXPECT_EQ(Stored(12)->Value()->Cast<DictObject>().Count(), 3);
  EXPECT_FALSE(HasPageAction(doc_, 1, 0));
}

// Each level's /Next lists the next action twice: removal visits each once.
TEST_F(Actions, SharedChainsAreWalkedOnce) {
  std::map<int, std::string> objects;
  // Objects 10 to 49 each list the next object twice, so a walk without the seen set would follow
  // 2^40 paths before reaching 50.
  for (int n = 10; n < 50; ++n) {
    objects[n] = "<< /S /URI /URI (u) /Next [" + std::to_string(n + 1) + " 0 R " + std::to_string(n + 1) + " 0 R] >>";
  }
  objects[50] = "<< /S /URI /URI (end) >>";
  Load(TwoPages(objects, "/AA << /O 10 0 R >>"));
  RemovePageAction(doc_, 1, 0);
  for (int n = 10; n <= 50; ++n) EXPECT_EQ(Stored(n)->UseCount(), 0) << n;
}

TEST_F(Actions, PageNumbersOutsideTheDocumentRaise) {
  Load(TwoPages({}));
  JavaScriptAction script;
  // 0 and -1 are below 1 and 3 is above the page count of 2; PageDictionary raises before either
  // call looks at /AA.
  for (int page : {0, 3, -1}) {
    const std::string message = "Invalid page number (" + std::to_string(page) + ")";
    ExpectRaises(ErrorCode::Page, [&] { SetPageAction(doc_, {&script, 0}, page); }, message);
    ExpectRaises(ErrorCode::Page, [&] { RemovePageAction(doc_, page, 1); }, message);
  }
  // A null action returns after the page check and before /AA is touched, so no empty /AA is
  // created.
  SetPageAction(doc_, {nullptr, 0}, 1);  // no action: nothing changes
  EXPECT_EQ(Page(1).Lookup("/AA"), nullptr);
}

// The script comes back byte for byte, read by qpdf and by our parser.
TEST_F(Actions, JavaScriptSurvivesTheWriterExactly) {
  // Unbalanced parentheses, a backslash and a CRLF are the bytes the writer must escape exactly
  // once.
  const std::string script = "var s = \"(\"; // unbalanced ( and a \\ backslash\r\nif (s) app.alert(\")\\n\");";
  Load(TwoPages({}));
  JavaScriptAction action;
  action.Script = script;
  SetPageAction(doc_, {&action, 0}, 1);
  SaveAndReload();
  const auto& aa = Page(1).Lookup("/AA")->Cast<DictObject>();
  const auto& js = aa.Lookup("/O")->Cast<DictObject>().Lookup("/JS")->Cast<StringObject>();
  EXPECT_EQ(js.Content(), script);
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
  // qpdf reads the saved file independently; its JSON must contain the decoded script.
  const auto json = RunCommand("qpdf --json=2 --json-key=qpdf " + Quote(dir_.Dir() + "out.pdf"));
  ASSERT_EQ(json.status, 0) << json.out;
  // qpdf's JSON gives the decoded string, JSON-escaped.
  std::string expected = "u:var s = \\\"(\\\"; // unbalanced ( and a \\\\ backslash\\r\\nif (s) app.alert(\\\")\\\\n\\\");";
  EXPECT_NE(json.out.find(expected), std::string::npos) << json.out;
}

}  // namespace
}  // namespace sarvane::pdf::doc

namespace sarvane::pdf::doc {
namespace {

// Actions read from the file (outline items): named destinations become
// explicit ones, remote ones stay, and anything else there is an error.
TEST_F(Actions, ReadingAnActionMakesItsDestinationExplicit) {
  PdfBuilder b;
  // Objects 10 and 11 are loaded through /Extra: reading an action after
  // loading works on the store.
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Dests << /here [3 0 R /Fit] >> /Extra [10 0 R 11 0 R] >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 800] >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  b.AddObject(10, "[3 0 R /FitH 5]");
  // A stream holding a script, referenced by the JavaScript row's /JS.
  b.AddObject(11, "<< /Length 4 >>\nstream\ngo()\nendstream");
  b.FinishTable("/Size 20 /Root 1 0 R");
  Load(b.Data());
  struct Row {
    std::string action, after, error;
  } rows[] = {
      {"<< /S /GoTo /D /here >>", "<< /S /GoTo /D [ 3 0 R /Fit ] >>", ""},
      {"<< /S /GoTo /D (here) >>", "<< /S /GoTo /D [ 3 0 R /Fit ] >>", ""},
      {"<< /S /GoTo /D 10 0 R >>", "<< /S /GoTo /D [ 3 0 R /FitH 5 ] >>", ""},
      {"<< /S /GoTo /D (elsewhere) >>", "<< /S /GoTo /D (elsewhere) >>", ""},
      {"<< /S /GoToR /F (x.pdf) /D /here >>", "<< /S /GoToR /F (x.pdf) /D /here >>", ""},
      {"<< /S /JavaScript /JS 11 0 R >>", "<< /S /JavaScript /JS 11 0 R >>", ""},
      {"<< /S /GoTo /D 7 >>", "", "Unexpected Error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    // The action text is parsed with this document's number, so its references resolve against the
    // loaded store.
    Parser reader(doc_.DocumentNumber(), row.action);
    ObjectPtr action = reader.ReadObject();
    auto& dict = action->Cast<DictObject>();
    if (!row.error.empty()) {
      // A raising row is not read further; the next row gets a freshly parsed dictionary.
      ExpectRaises(ErrorCode::Internal, [&] { ReadAction(doc_, dict); }, row.error);
      continue;
    }
    ReadAction(doc_, dict);
    std::string text = dict.ToText();
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    EXPECT_EQ(text, row.after);
  }
  // The JavaScript row collected /JS, so the stream now has a counted use.
  EXPECT_GT(Stored(11)->UseCount(), 0);
}

}  // namespace
}  // namespace sarvane::pdf::doc
