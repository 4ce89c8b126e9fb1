/*
 * Puts a view limit into a loaded document and takes one out. Template lines are split, filled for
 * each page and set as page-open JavaScript actions, next to a document-level script and one cover
 * field per page. ApplyViewLimits checks the address, clears any earlier limit, and adds a new one
 * only when a template is chosen. Errors from library calls are caught, recorded through Fail in
 * the shared flag and detail, and end the step without throwing; an unreadable template or an
 * unsafe address throws instead. Progress runs 0–20 while clearing, 20–60 while adding covers and
 * 60–100 while adding scripts.
 */
#include "app/ViewLimit.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/AppFiles.h"
#include "app/AppResStrings.h"
#include "pdf/document/DocumentScripts.h"
#include "pdf/document/Messages.h"
#include "pdf/objects/Error.h"
#include "pdf/forms/FieldCreation.h"
#include "pdf/forms/FieldList.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

namespace sarvane::app {

using namespace sarvane::pdf::doc;

namespace {

// Trigger of the page-open action, used both when removing and when setting.
constexpr uint8_t kPageOpen = 0;
constexpr sarvane::pdf::forms::Color kOverlayColour = 0xDAFFFF;
// The name of the document-level script in the catalog's name tree.
const std::string kScriptName = "ViewLimit";

// Takes the 0-based page index, so page 1's cover is "ViewLimit0".
std::string FieldName(int index) { return "ViewLimit" + std::to_string(index); }

// Whether name is FieldName(i) for a page index i below pages.
bool IsOverlayFieldName(std::string_view name, int pages) {
  constexpr std::string_view kPrefix = "ViewLimit";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  const std::string_view digits = name.substr(kPrefix.size());
  int index = -1;
  // from_chars also takes a leading minus and leading zeros; index >= 0 turns away negatives, and
  // comparing with FieldName turns away "ViewLimit01" (it parses as 1, but FieldName(1) is
  // "ViewLimit1"). An empty tail is a parse error.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  return error == std::errc() && end == digits.data() + digits.size() && index >= 0 && index < pages &&
         FieldName(index) == name;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened and a read that fails both end in the same Exception naming the
  // path.
  if (!in) throw Exception(Format(kSCannotReadTemplate, path));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw Exception(Format(kSCannotReadTemplate, path));
  return bytes.str();
}

}  // namespace

const char kCoverClickScript[] = "if (typeof ViewLimitExplain == \"function\") { ViewLimitExplain(); }";

// Trace "\r\r\n": the first CR ends "", and the next byte is CR, not LF. The second CR ends "" and
// the LF after it is skipped, which leaves {"", ""}.
std::vector<std::string> SplitTemplateLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.push_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Only a non-empty tail is added, so a line end at the very end adds no line.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::string FillTemplateLine(const std::string& line, int pageIndex, const std::string& url,
                             const std::string& date, int pageCount) {
  // One pass over the template's own text: what a placeholder brings in (an
  // address may hold "%D%") is never read again.
  const std::pair<std::string_view, std::string> values[] = {
      {"%P%", std::to_string(pageIndex)}, {"%U%", url}, {"%D%", date}, {"%N%", std::to_string(pageCount)}};
  std::string text;
  size_t at = 0;
  // At each position the placeholders are tried in array order, and the first match wins. "%U%%D%"
  // with address "x%D%" gives "x%D%" followed by the date, because inserted text is never scanned.
  while (at < line.size()) {
    bool filled = false;
    for (const auto& [placeholder, value] : values) {
      if (line.compare(at, placeholder.size(), placeholder) != 0) continue;
      text += value;
      at += placeholder.size();
      filled = true;
      break;
    }
    // No placeholder starts here, so one byte is copied as it is.
    if (!filled) text += line[at++];
  }
  return text;
}

std::string PageScript(const std::vector<std::string>& lines, int pageIndex, const std::string& url,
                       const std::string& date, int pageCount) {
  std::string script;
  for (const std::string& line : lines) {
    script += FillTemplateLine(line, pageIndex, url, date, pageCount);
    // The last line gets CR LF too; no lines give an empty script.
    script += "\r\n";
  }
  return script;
}

bool IsSafeLimitURL(const std::string& url) {
  // Reading unsigned char makes bytes above 127 compare as large values rather than negative ones.
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) return false;
    if (c == '"' || c == '\'' || c == '\\' || c == '(' || c == ')') return false;
  }
  return true;
}

std::string ViewLimitTemplatePath(bool dateActive, bool urlActive) {
  if (dateActive && urlActive) return TemplatesFolder() + "date_url/usr_script.txt";
  if (dateActive) return TemplatesFolder() + "date/usr_script.txt";
  if (urlActive) return TemplatesFolder() + "url/usr_script.txt";
  return std::string();
}

std::string DocumentTemplatePath(const std::string& pageTemplatePath) {
  // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the result is just
  // "doc_script.txt". "/t/date/usr_script.txt" gives "/t/date/doc_script.txt".
  return pageTemplatePath.substr(0, pageTemplatePath.rfind('/') + 1) + "doc_script.txt";
}

void ViewLimits::ApplyViewLimits(const AppSettings& settings, const std::string& date) {
  const bool dateActive = settings.LockDateOn && !date.empty();
  const bool urlActive = settings.LockURLOn && !settings.LockURL.empty();
  // The address lands in a JavaScript string inside a PDF string, unescaped.
  if (urlActive && !IsSafeLimitURL(settings.LockURL)) throw Exception(Format(kSUnsafeLimitURL, settings.LockURL));
  // Clearing runs even when no limit is on, so switching limits off removes the old ones.
  ClearViewLimits();
  const std::string path = ViewLimitTemplatePath(dateActive, urlActive);
  // The address is passed only when its limit is on; otherwise "%U%" fills with nothing.
  if (!path.empty()) AddViewLimitScripts(path, urlActive ? settings.LockURL : std::string(), date);
}

void ViewLimits::Fail(const std::exception& e) {
  // The flag is only ever set here; the detail keeps the last failure.
  failure_ = 1;
  failureDetail_ = e.what();
}

void ViewLimits::PageDone(int page, int pages, int from, int to) {
  // The product is taken in 64 bits so a large page count cannot overflow int. from 20, to 60,
  // page 5 of 10 gives 20 + 40·5/10 = 40. Nothing is reported when there are no pages.
  if (OnProgress && pages > 0) OnProgress(from + static_cast<int>(int64_t{to - from} * page / pages));
}

void ViewLimits::ClearViewLimits() {
  const int n = doc_.PageCount();
  doc_.Encryption().SetEnabled(false);
  try {
    // An empty text is how the "ViewLimit" script is dropped here; a failure stops the clearing
    // before any field or action is touched.
    SetDocumentScript(doc_, kScriptName, std::string());
  } catch (const std::exception& e) {
    Fail(e);
    return;
  }
  // The overlay fields of earlier locks, found in one pass over the field
  // list (a document without one has none) and removed last first, so that
  // no removal moves a field still to be removed.
  std::vector<int32_t> overlays;
  // The field list may be absent, and then there are no overlays.
  if (const auto& fields = sarvane::pdf::forms::FormFieldsOf(doc_)) {
    for (int32_t i = 0; i < fields->Count(); ++i)
      if (IsOverlayFieldName((*fields)[i].FullName, n)) overlays.push_back(i);
  }
  for (auto at = overlays.rbegin(); at != overlays.rend(); ++at) {
    try {
      sarvane::pdf::forms::DeleteFormFieldAt(doc_, *at);
    } catch (const std::exception& e) {
      Fail(e);
      return;
    }
  }
  // Pages are 1-based here, and every page-open action goes, not just the ones this step added.
  for (int page = 1; page <= n; ++page) {
    try {
      RemovePageAction(doc_, page, kPageOpen);
    } catch (const std::exception& e) {
      Fail(e);
      return;
    }
    PageDone(page, n, 0, 20);
  }
}

void ViewLimits::AddViewLimitFields() {
  sarvane::pdf::forms::PageCovers covers(doc_, kOverlayColour, kCoverClickScript);
  const int n = doc_.PageCount();
  for (int i = 0; i < n; ++i) {
    // The field name uses the 0-based index, and Add takes the 1-based page.
    covers.Add(FieldName(i), i + 1);
    PageDone(i + 1, n, 20, 60);
  }
}

void ViewLimits::AddViewLimitScripts(const std::string& templatePath, const std::string& url,
                                      const std::string& date) {
  const int n = doc_.PageCount();
  // Both templates are read and filled before any cover or script is added, so a missing one
  // throws while the document has only been cleared.
  const std::vector<std::string> lines = SplitTemplateLines(ReadWholeFile(templatePath));
  const std::string documentScript =
      PageScript(SplitTemplateLines(ReadWholeFile(DocumentTemplatePath(templatePath))), 0, url, date, n);
  AddViewLimitFields();
  doc_.Encryption().SetEnabled(false);
  try {
    SetDocumentScript(doc_, kScriptName, documentScript);
  } catch (const std::exception& e) {
    Fail(e);
    return;
  }
  // One action is reused for every page, with Action pointing at the same script object; only its
  // text changes on each turn.
  JavaScriptAction script;
  PageAction pageAction;
  for (int i = 0; i < n; ++i) {
    script.Script = PageScript(lines, i, url, date, n);
    pageAction.Action = &script;
    pageAction.Trigger = kPageOpen;
    try {
      SetPageAction(doc_, pageAction, i + 1);
    } catch (const std::exception& e) {
      Fail(e);
      return;
    }
    PageDone(i + 1, n, 60, 100);
  }
}

}  // namespace sarvane::app
