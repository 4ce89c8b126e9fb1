/*
 * Orders status lines from several files under one mutex. The file at next_ writes straight
 * through, and the others buffer in held_. Done advances next_ past every finished file, printing
 * each newly current file's buffer.
 */
#include "cli/StatusLines.h"

namespace sarvane::cli {

namespace {
// Back to the start of the line and blank it.
constexpr char kClearLine[] = "\r\x1b[K";
// A run shorter than this shows no progress: it would only flicker.
constexpr std::chrono::seconds kQuietStart(1);
}  // namespace

StatusLines::StatusLines(size_t files, std::ostream& out, bool terminal, Clock clock)
    : out_(out), held_(files), done_(files, false), terminal_(terminal), clock_(std::move(clock)), start_(clock_()) {}

void StatusLines::Line(size_t file, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file == next_) {
    ClearProgress();
    out_ << text << '\n';
    out_.flush();
  } else {
    held_[file] += text;
    held_[file] += '\n';
  }
}

void StatusLines::Progress(size_t file, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Timed from construction, so progress shows only on a terminal, only for the current file, and
  // only after a second.
  if (!terminal_ || file != next_ || clock_() - start_ < kQuietStart) return;
  out_ << kClearLine << text;
  out_.flush();
  progressShown_ = true;
}

void StatusLines::Done(size_t file) {
  std::lock_guard<std::mutex> lock(mutex_);
  done_[file] = true;
  if (file == next_) ClearProgress();
  // With three files, finishing file 0 while files 1 and 2 are already done moves next_ to 3,
  // printing held_[1] and held_[2] on the way.
  while (next_ < done_.size() && done_[next_]) {
    if (++next_ < held_.size()) {
      out_ << held_[next_];
      // Swapping with an empty string releases the buffer's memory, not just its contents.
      std::string().swap(held_[next_]);
    }
  }
  out_.flush();
}

void StatusLines::ClearProgress() {
  if (!progressShown_) return;
  out_ << kClearLine;
  progressShown_ = false;
}

}  // namespace sarvane::cli
