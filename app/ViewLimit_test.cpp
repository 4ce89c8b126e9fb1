/*
 * Tests the template helpers as plain functions: splitting at line ends, placeholder filling that
 * never fills inserted text, address checks and template choice. It then runs the whole step on a
 * three-page fixture, with the limits off, with the date limit on, and with an unsafe address.
 */
#include "app/ViewLimit.h"

#include <gtest/gtest.h>

#include "pdf/forms/FieldList.h"

namespace sarvane::app {
namespace {

TEST(ViewLimitTemplate, LinesEndAtCrLfCrOrLf) {
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  } rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},  // a final line end adds no empty line
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb\r\n", {"a", "", "b"}},
      {"\r\r\n", {"", ""}},
  };
  // Each row's bytes must split into exactly its lines.
  for (const auto& r : rows) EXPECT_EQ(SplitTemplateLines(r.bytes), r.lines) << r.bytes;
}

TEST(ViewLimitTemplate, PlaceholdersFillInOrderWithoutLooping) {
  struct Row {
    std::string line, url, expected;
  } rows[] = {
      {"f(%P%, %P%)", "u", "f(7, 7)"},
      {"%U%|%D%", "https://a.example/", "https://a.example/|2026/12/31"},
      // Placeholders inside the address are part of it, never filled.
      {"%U%", "x%D%y%P%", "x%D%y%P%"},
      {"%U%%D%", "https://a.example/%D%", "https://a.example/%D%2026/12/31"},
      {"%N% pages", "u", "0 pages"},
      // An address holding its own placeholder is inserted once.
      {"[%U%][%U%]", "%U%", "[%U%][%U%]"},
      {"%p% %u%", "u", "%p% %u%"},  // case matters
  };
  // Page index 7 and a fixed date; pageCount is left at its default 0, so "%N%" becomes "0".
  for (const auto& r : rows) EXPECT_EQ(FillTemplateLine(r.line, 7, r.url, "2026/12/31"), r.expected) << r.line;
  // "a%P%" on page 2 becomes "a2", and each line, the empty one included, ends in CR LF.
  EXPECT_EQ(PageScript({"a%P%", "", "b"}, 2, "", ""), "a2\r\n\r\nb\r\n");
  EXPECT_EQ(PageScript({}, 0, "", ""), "");
}

TEST(ViewLimitTemplate, UnsafeAddressesAreRefused) {
  for (const char* ok : {"https://a.example", "https://a.example/docs/?x=1&y=%41#top", "http://[::1]:8080/"})
    EXPECT_TRUE(IsSafeLimitURL(ok)) << ok;
  // Each one breaks one rule: a quote, an apostrophe, a backslash, a parenthesis, a space, a tab,
  // DEL, or bytes above 127.
  for (const char* bad : {"https://a\"", "https://a'b", "https://a\\b", "https://a(b", "https://a)b",
                          "https://a b", "https://a\tb", "https://a\x7f", "https://\xE3\x81\x82"})
    EXPECT_FALSE(IsSafeLimitURL(bad)) << bad;
}

TEST(ViewLimitTemplate, TemplateFollowsTheActiveLimits) {
  EXPECT_TRUE(ViewLimitTemplatePath(true, true).ends_with("/date_url/usr_script.txt"));
  EXPECT_TRUE(ViewLimitTemplatePath(true, false).ends_with("/date/usr_script.txt"));
  EXPECT_TRUE(ViewLimitTemplatePath(false, true).ends_with("/url/usr_script.txt"));
  EXPECT_EQ(ViewLimitTemplatePath(false, false), "");
}

// Every page-open action goes, the document's own too; the overlay and the
// scripts come back for each page with its index.
TEST(ViewLimitStep, ClearsEveryOpenActionThenAddsOverlayAndScripts) {
  using namespace sarvane::pdf::doc;
  Document doc;
  ASSERT_TRUE(doc.LoadDocument(std::string(SARVANE_TEST_SOURCE_DIR) + "/tests/fixtures/lock_three_pages.pdf"));
  JavaScriptAction own;
  own.Script = "app.alert(2);";
  PageAction pageAction;
  pageAction.Action = &own;
  // The document's own page-open action on page 2, which clearing must remove as well.
  SetPageAction(doc, pageAction, 2);
  ASSERT_TRUE(HasPageAction(doc, 2, 0));

  int failure = 0;
  ViewLimits limits(doc, failure);
  AppSettings settings;
  // Default settings switch no limit on, yet the step still clears.
  limits.ApplyViewLimits(settings, "2031/01/31");  // no limit switched on
  EXPECT_EQ(failure, 0);
  for (int page = 1; page <= 3; ++page) EXPECT_FALSE(HasPageAction(doc, page, 0)) << page;

  settings.LockDateOn = true;
  limits.ApplyViewLimits(settings, "2031/01/31");
  EXPECT_EQ(failure, 0);
  // The date limit alone gives every page an open action and a cover, three pages in all.
  for (int page = 1; page <= 3; ++page) EXPECT_TRUE(HasPageAction(doc, page, 0)) << page;
  EXPECT_EQ(sarvane::pdf::forms::AnnotationPages(doc).size(), 3u);

  settings.LockURLOn = true;
  // The space makes the address unsafe.
  settings.LockURL = "https://a.example/ x";
  // The throw comes before ClearViewLimits, so the actions from the last apply must still be
  // there.
  EXPECT_THROW(limits.ApplyViewLimits(settings, "2031/01/31"), std::exception);
  // Refused before anything changed.
  for (int page = 1; page <= 3; ++page) EXPECT_TRUE(HasPageAction(doc, page, 0)) << page;
}

}  // namespace
}  // namespace sarvane::app
