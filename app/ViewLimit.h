#pragma once
// The view limit: an expiry date and/or the one web address from which a
// locked document may be viewed. The tool does not judge the limit; it puts
// the means into the document - one pale check-box field over each page
// ("ViewLimit" + page index), one page-open JavaScript per page and one
// document-level JavaScript, each made from a template file - and the
// viewer's JavaScript shows or hides the overlay. The document-level script
// decides for every page at opening and alerts once; the page scripts decide
// again for their page without alerting (a viewer may run them each time the
// page comes into view, another runs them only in a presentation mode). The
// overlay is drawn as written, so a viewer that runs no script shows every
// page covered.
#include <functional>
#include <string>
#include <vector>

#include "app/SettingsFile.h"
#include "pdf/document/Document.h"

namespace sarvane::app {

// The template's lines: a line ends at CR LF, a lone CR or a lone LF; a line
// end at the very end adds no empty line. Bytes are kept as they are.
std::vector<std::string> SplitTemplateLines(const std::string& bytes);

// Replaces every "%P%" with the page index, "%U%" with the address, "%D%"
// with the date and "%N%" with the page count (case-sensitive), reading the
// line once from left to right: inserted text is never filled again, so an
// address holding "%D%" stays as it is.
std::string FillTemplateLine(const std::string& line, int pageIndex, const std::string& url,
                             const std::string& date, int pageCount = 0);

// The script of one page (or the document's): each filled template line
// followed by CR LF.
std::string PageScript(const std::vector<std::string>& lines, int pageIndex, const std::string& url,
                       const std::string& date, int pageCount = 0);

// The mouse-up script of every cover: it calls ViewLimitExplain() when the
// document script declares it, to tell a reader why the page is covered.
extern const char kCoverClickScript[];

// Whether the allowed address can go into a JavaScript string inside a PDF
// literal string as it is: no quote, backslash, parenthesis, blank, control
// character or byte above 127.
bool IsSafeLimitURL(const std::string& url);

// The view-limit step on a loaded document. failure is the lock job's
// failure flag (set to 1 on a failed step, never cleared here).
class ViewLimits {
 public:
  ViewLimits(sarvane::pdf::doc::Document& doc, int& failure) : doc_(doc), failure_(failure) {}

  // Called with how far the step has come (0 to 100) as it goes through the
  // pages; it may throw to stop the step.
  std::function<void(int percent)> OnProgress;
  // What the library said when the step failed; empty otherwise.
  const std::string& FailureDetail() const { return failureDetail_; }

  // Removes earlier overlays, page-open actions and the document-level
  // view-limit script, then adds the overlay and scripts for the limits that
  // are on: the date limit when dateOn and
  // date is not empty, the address limit when settings.LockURLOn and
  // settings.LockURL is not empty. An unsafe address raises Exception before
  // anything is changed; a missing template raises Exception.
  void ApplyViewLimits(const AppSettings& settings, const std::string& date);
  // Drops the fields "ViewLimit0" .. "ViewLimit<n-1>", the document-level
  // script "ViewLimit" and every page-open action, the document's own ones too.
  void ClearViewLimits();
  void AddViewLimitFields();
  void AddViewLimitScripts(const std::string& templatePath, const std::string& url, const std::string& date);

 private:
  // Marks the step failed with the library's words; used in every catch.
  void Fail(const std::exception& e);
  // Progress through the pages: share of [from, to) done after page.
  void PageDone(int page, int pages, int from, int to);

  sarvane::pdf::doc::Document& doc_;
  int& failure_;
  std::string failureDetail_;
};

// The page template for the limits that are on, in the templates folder
// (app/AppFiles.h); empty when neither is.
std::string ViewLimitTemplatePath(bool dateActive, bool urlActive);
// The document-level template beside a page template.
std::string DocumentTemplatePath(const std::string& pageTemplatePath);

}  // namespace sarvane::app
