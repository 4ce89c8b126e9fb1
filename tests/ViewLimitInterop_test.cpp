// The view limit end to end: the command line locks with a date or address
// limit, qpdf and poppler read the result, and the page scripts run in
// node against a stand-in for the viewer's objects.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/AppTestSupport.h"
#include "app/ViewLimit.h"
#include "platform/Paths.h"
#include "tests/InteropSupport.h"

namespace sarvane::interop {
namespace {

using sarvane::app::testing::ReadFileBytes;
using sarvane::app::testing::TempHome;
using sarvane::app::testing::WriteFileBytes;

bool Have(const char* program) { return RunCommand(std::string("command -v ") + program).status == 0; }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ViewLimitLock : public ::testing::Test {
 protected:
  TempHome home_;
  std::string Lock(const std::string& options, const std::string& input, int expectStatus = 0) {
    const auto run = RunCommand(Quote(CliPath()) + " lock --owner o --out " + Quote(home_.Dir() + "out") + " " +
                                options + " " + Quote(input));
    EXPECT_EQ(run.status, expectStatus) << run.out;
    return home_.Dir() + "out/" + FileNameOf(input);
  }
  // The output decrypted by qpdf, uncompressed, after qpdf --check.
  std::string Decrypted(const std::string& path) {
    const auto check = RunCommand("qpdf --password=o --check " + Quote(path));
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string plain = home_.Dir() + "plain.pdf";
    const auto run = RunCommand("qpdf --password=o --decrypt --stream-data=uncompress " + Quote(path) + " " +
                                Quote(plain));
    EXPECT_EQ(run.status, 0) << run.out;
    return ReadFileBytes(plain);
  }
};

TEST_F(ViewLimitLock, ThreePagesGetOneOverlayAndScriptEachAndRelockingKeepsOnlyTheNewest) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf missing";
  const std::string input = home_.Dir() + "doc.pdf";
  std::filesystem::copy_file(FixturePath("lock_three_pages.pdf"), input);
  std::filesystem::create_directories(home_.Dir() + "out");
  const std::string out = Lock("--expire 2026/12/31", input);
  std::string plain = Decrypted(out);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(Count(plain, "(ViewLimit" + n + ")"), 1u) << n;
    EXPECT_EQ(Count(plain, "ViewLimitApply\\(this, " + n + "\\)"), 1u) << n;
  }
  // The date is judged once, by the document-level script.
  EXPECT_EQ(Count(plain, "\"2026/12/31\".split"), 1u);
  EXPECT_EQ(Count(plain, "/JavaScript"), 1u + 3u + 1u + 1u);  // name tree, page scripts, document script, field action
  EXPECT_EQ(Count(plain, "(ViewLimit)"), 1u);
  EXPECT_EQ(Count(plain, "/ZapfDingbats"), 0u);
  // Read-only push buttons; no state of theirs shows the bare page.
  EXPECT_EQ(Count(plain, "/Ff 65537"), 3u);
  EXPECT_EQ(Count(plain, "/Length 0\n"), 0u);

  const auto info = RunCommand(Quote(CliPath()) + " info --password o " + Quote(out));
  EXPECT_NE(info.out.find("\"page_scripts\":[true,true,true]"), std::string::npos) << info.out;

  // Locked again from its own output, now with an address: one overlay and
  // one script per page, and one document script, the newest.
  const std::string again = home_.Dir() + "again.pdf";
  std::filesystem::copy_file(out, again);
  const std::string out2 = Lock("--unlock o --url https://a.example/%D%", again);
  plain = Decrypted(out2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Count(plain, "(ViewLimit" + std::to_string(i) + ")"), 1u) << i;
  EXPECT_EQ(Count(plain, "/JavaScript"), 6u);
  EXPECT_EQ(Count(plain, "(ViewLimit)"), 1u);
  EXPECT_EQ(Count(plain, "\"2026/12/31\""), 0u);
  // A placeholder inside the address is part of it.
  EXPECT_EQ(Count(plain, "var allowed = \"https://a.example/%D%\""), 1u);
}

TEST_F(ViewLimitLock, WithoutScriptsThePageIsCoveredByThePaleOverlay) {
  if (!HaveQpdf() || !Have("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  const std::string input = home_.Dir() + "doc.pdf";
  std::filesystem::copy_file(FixturePath("lock_three_pages.pdf"), input);
  std::filesystem::create_directories(home_.Dir() + "out");
  Decrypted(Lock("--expire 2026/12/31", input));
  const auto run = RunCommand("pdftoppm -r 20 -f 2 -l 2 -singlefile " + Quote(home_.Dir() + "plain.pdf") + " " +
                              Quote(home_.Dir() + "page"));
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string ppm = ReadFileBytes(home_.Dir() + "page.ppm");
  // "P6\n<w> <h>\n255\n" then RGB bytes; every pixel is the overlay's colour.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ppm, m, std::regex("^P6\\s+(\\d+)\\s+(\\d+)\\s+255\\s")));
  const size_t pixels = std::stoul(m[1]) * std::stoul(m[2]);
  const std::string data = ppm.substr(static_cast<size_t>(m.length(0)));
  ASSERT_EQ(data.size(), 3 * pixels);
  size_t pale = 0;
  for (size_t p = 0; p < pixels; ++p)
    if (uint8_t(data[3 * p]) >= 250 && uint8_t(data[3 * p + 1]) >= 250 && std::abs(uint8_t(data[3 * p + 2]) - 218) <= 3)
      ++pale;
  // All but the one-point border.
  EXPECT_GT(pale, pixels * 9 / 10);
}

TEST_F(ViewLimitLock, UnsafeAddressOrBadDateIsRefusedAndNothingWritten) {
  const std::string input = home_.Dir() + "doc.pdf";
  std::filesystem::copy_file(FixturePath("lock_three_pages.pdf"), input);
  std::filesystem::create_directories(home_.Dir() + "out");
  const std::pair<std::string, std::string> rows[] = {
      {"--url", "https://a.example/\"+app.alert(1)+\""},
      {"--url", "https://a.example/(x"},
      {"--url", ""},
      {"--expire", "2026/02/29"},  // no such day
      {"--expire", "2026-12-31"},
      {"--expire", "2026/13/01"},
  };
  for (const auto& [option, value] : rows) {
    const auto run = RunCommand(Quote(CliPath()) + " lock --owner o --out " + Quote(home_.Dir() + "out") + " " +
                                option + " " + Quote(value) + " " + Quote(input));
    EXPECT_NE(run.status, 0) << value;
    EXPECT_NE(run.out.find(option), std::string::npos) << run.out;
  }
  EXPECT_TRUE(std::filesystem::is_empty(home_.Dir() + "out"));
}

// The stand-in viewer: one script context per opening whose global object
// is the document (as in the viewers, where `this` of a document or page
// script is the document and functions a document script declares stay
// for the page scripts), with display constants, three pages' fields,
// app.alert, the viewer's type and a fixed "today". Per case: the document
// script runs unless the case says not (a viewer that runs page scripts
// only), then the page script of page 1, on a field a user has made visible
// again, then a click on that page's cover.
const char kHarness[] = R"JS(
const fs = require("fs");
const vm = require("vm");
const cases = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
for (const c of cases) {
  const display = { visible: 0, hidden: 1, noPrint: 2, noView: 3 };
  const fields = [0, 1, 2].map(() => ({ display: display.visible, readonly: false }));
  let alerts = 0;
  const RealDate = Date;
  function FakeDate(...a) { return a.length ? new RealDate(...a) : new RealDate(c.y, c.m - 1, c.d, 23, 59, 0); }
  const doc = {
    URL: c.url, dirty: true, display, Date: FakeDate, String, Number,
    getField: (n) => { const m = /^ViewLimit([0-9]+)$/.exec(n); return m && +m[1] < 3 ? fields[+m[1]] : null; },
    app: { alert: () => { alerts++; }, viewerType: c.viewer },
  };
  vm.createContext(doc);
  if (c.doc) vm.runInContext(c.doc, doc);
  const shown = (f) => (f.display === display.hidden ? "hidden" : "shown");
  const afterOpen = fields.map(shown).join(",");
  fields[1].display = display.visible;
  vm.runInContext(c.page, doc);
  const atOpening = alerts;
  vm.runInContext(c.click, doc);
  console.log([afterOpen, shown(fields[1]), fields.every((f) => f.readonly), doc.dirty, atOpening, alerts].join(" "));
}
)JS";

std::string JsonText(const std::string& s) {
  std::string escaped = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\r') { escaped += "\\r"; continue; }
    if (c == '\n') { escaped += "\\n"; continue; }
    escaped += c;
  }
  return escaped + "\"";
}

TEST(ViewLimitScripts, TemplatesJudgeDateAndAddressInAJavaScriptEngine) {
  if (!Have("node")) GTEST_SKIP() << "node missing";
  TempFolder dir("vlscripts");
  auto script = [](const std::string& kind, const char* file, const std::string& url) {
    const std::string bytes = ReadFile(ExecutableDir() + kind + "/" + file);
    // ASCII only and balanced parentheses: it goes into a PDF string as it is.
    EXPECT_EQ(Count(bytes, "("), Count(bytes, ")")) << kind;
    EXPECT_EQ(Count(bytes, "\\"), 0u) << kind;
    for (unsigned char c : bytes) EXPECT_LT(c, 0x80) << kind;
    return sarvane::app::PageScript(sarvane::app::SplitTemplateLines(bytes), 1, url, "2026/12/31", 3);
  };
  // One alert at opening and one for the click on a cover; PDF.js keeps the
  // reason for the click, as an alert at opening would hold back the cover.
  const std::string covered = "shown,shown,shown shown true false 1 2", open = "hidden,hidden,hidden hidden true false 0 0";
  const std::string coveredInPdfJs = "shown,shown,shown shown true false 0 1";
  struct Row {
    std::string kind, allowed, here;
    int y, m, d;
    // After opening, page 1 after its script, read-only, dirty, alerts at
    // opening, alerts after a click on the cover.
    std::string expected;
    bool withDocumentScript = true;
    std::string viewer = "Exchange-Pro";
  } rows[] = {
      {"date", "", "file:///x.pdf", 2026, 12, 30, open},
      {"date", "", "file:///x.pdf", 2026, 12, 31, open},  // the limit day itself
      {"date", "", "file:///x.pdf", 2027, 1, 1, covered},
      {"date", "", "file:///x.pdf", 2026, 2, 31, open},
      {"url", "https://a.example", "https://a.example", 2030, 1, 1, open},
      {"url", "https://a.example", "https://a.example/doc.pdf", 2030, 1, 1, open},
      {"url", "https://a.example", "HTTPS://A.Example/doc.pdf", 2030, 1, 1, open},
      {"url", "https://a.example", "https://a.example?x", 2030, 1, 1, open},
      {"url", "https://a.example", "https://a.example.evil/doc.pdf", 2030, 1, 1, covered},
      {"url", "https://a.example", "https://a.example@evil/doc.pdf", 2030, 1, 1, covered},
      {"url", "https://a.example", "https://a.example:81/doc.pdf", 2030, 1, 1, covered},
      {"url", "https://a.example", "file:///tmp/doc.pdf", 2030, 1, 1, covered},
      {"url", "https://a.example/docs/", "https://a.example/docs/x.pdf", 2030, 1, 1, open},
      {"url", "https://a.example/docs", "https://a.example/docsx.pdf", 2030, 1, 1, covered},
      {"url", "https://a.example/docs/", "https://a.example/Docs/x.pdf", 2030, 1, 1, covered},
      {"url", "https://a.example/%D%/", "https://a.example/%D%/x.pdf", 2030, 1, 1, open},
      {"url", "https://a.example/%D%/", "https://a.example/2026/12/31/x.pdf", 2030, 1, 1, covered},
      {"date_url", "https://a.example/", "https://a.example/x.pdf", 2026, 12, 31, open},
      {"date_url", "https://a.example/", "https://a.example/x.pdf", 2027, 1, 1, covered},
      {"date_url", "https://a.example/", "https://b.example/x.pdf", 2026, 1, 1, covered},
      {"date", "", "file:///x.pdf", 2027, 1, 1, coveredInPdfJs, true, "PDF.js"},
      {"url", "https://a.example", "https://b.example/x.pdf", 2030, 1, 1, coveredInPdfJs, true, "PDF.js"},
      {"date_url", "https://a.example/", "https://a.example/x.pdf", 2026, 12, 31, open, true, "PDF.js"},
      // A viewer that runs the page scripts only leaves every page covered.
      {"date", "", "file:///x.pdf", 2026, 1, 1, "shown,shown,shown shown false true 0 0", false},
      {"url", "https://a.example/", "https://a.example/x.pdf", 2026, 1, 1, "shown,shown,shown shown false true 0 0",
       false},
  };
  std::string json = "[";
  for (const auto& r : rows) {
    if (json.size() > 1) json += ",";
    json += "{\"doc\":" + (r.withDocumentScript ? JsonText(script(r.kind, "doc_script.txt", r.allowed)) : "\"\"") +
            ",\"page\":" + JsonText(script(r.kind, "usr_script.txt", r.allowed)) +
            ",\"click\":" + JsonText(sarvane::app::kCoverClickScript) + ",\"viewer\":" + JsonText(r.viewer) +
            ",\"url\":" + JsonText(r.here) +
            ",\"y\":" + std::to_string(r.y) + ",\"m\":" + std::to_string(r.m) + ",\"d\":" + std::to_string(r.d) + "}";
  }
  json += "]";
  WriteFileBytes(dir.Dir() + "cases.json", json);
  WriteFileBytes(dir.Dir() + "harness.js", kHarness);
  const auto run = RunCommand("node " + Quote(dir.Dir() + "harness.js") + " " + Quote(dir.Dir() + "cases.json"));
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), std::size(rows)) << run.out;
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], rows[i].expected) << rows[i].kind << " " << rows[i].here << " " << rows[i].y << "/"
                                          << rows[i].m << "/" << rows[i].d;
}

}  // namespace
}  // namespace sarvane::interop
