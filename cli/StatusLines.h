#pragma once
// The status lines of files locked at once, on standard error. Each file's
// lines stay together and in their order, and the files follow each other as
// given: the first unfinished file writes through, the lines of the files
// after it wait until it is done.
//
// On a terminal, a run that has lasted a second shows the progress of the
// file that writes through on a line of its own, rewritten in place and
// cleared before the next status line. A short run, or output to a file or
// pipe, gets the status lines alone: a log holds no carriage returns.
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace sarvane::cli {

class StatusLines {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // terminal: whether out shows on a terminal. clock: the time, for tests.
  StatusLines(size_t files, std::ostream& out, bool terminal, Clock clock = std::chrono::steady_clock::now);

  // A status line of file (no line end).
  void Line(size_t file, const std::string& text);
  // How far file has come, in a few words (no line end).
  void Progress(size_t file, const std::string& text);
  // File has no more lines.
  void Done(size_t file);

 private:
  void ClearProgress();

  std::mutex mutex_;
  std::ostream& out_;
  std::vector<std::string> held_;
  std::vector<bool> done_;
  size_t next_ = 0;
  const bool terminal_;
  const Clock clock_;
  const std::chrono::steady_clock::time_point start_;
  bool progressShown_ = false;
};

}  // namespace sarvane::cli
