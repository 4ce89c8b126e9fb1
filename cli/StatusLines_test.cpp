#include "cli/StatusLines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sarvane::cli {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Progress shows on a terminal once the run has lasted a second, on a line
// rewritten in place that each status line clears first; only the file
// that writes through shows it, and a log never gets it.
TEST(StatusLines, ProgressShowsOnATerminalAfterASecondAndMakesWayForLines) {
  struct Case {
    const char* what;
    bool terminal;
    int afterMs;  // when the progress comes, from the start
    std::string expected;
  };
  const Case cases[] = {
      {"terminal, long run", true, 1500,
       "a.pdfの処理開始\n\r\x1b[Ka.pdf 読み込み 40%\r\x1b[Ka.pdfの読み込み完了\nb.pdfの処理開始\n"},
      {"terminal, short so far", true, 900, "a.pdfの処理開始\na.pdfの読み込み完了\nb.pdfの処理開始\n"},
      {"log file", false, 1500, "a.pdfの処理開始\na.pdfの読み込み完了\nb.pdfの処理開始\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    std::ostringstream out;
    StatusLines lines(2, out, c.terminal, [&] { return now; });
    lines.Line(0, "a.pdfの処理開始");
    lines.Line(1, "b.pdfの処理開始");  // held until a.pdf is done
    now = start + milliseconds(c.afterMs);
    lines.Progress(0, "a.pdf 読み込み 40%");
    lines.Progress(1, "b.pdf 読み込み 90%");  // not the file written through
    lines.Line(0, "a.pdfの読み込み完了");
    lines.Done(0);
    EXPECT_EQ(out.str(), c.expected);
  }
}

// A file that ends with its progress on the line clears it, so that the
// next file's lines start at the left.
TEST(StatusLines, DoneClearsTheProgressLine) {
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  std::ostringstream out;
  StatusLines lines(2, out, true, [&] { return now; });
  now += milliseconds(2000);
  lines.Progress(0, "a.pdf 書き込み 99%");
  lines.Done(0);
  lines.Line(1, "b.pdfの処理開始");
  EXPECT_EQ(out.str(), "\r\x1b[Ka.pdf 書き込み 99%\r\x1b[Kb.pdfの処理開始\n");
}

}  // namespace
}  // namespace sarvane::cli
