#pragma once
// What the cross-unit tests share: running other programs (qpdf, poppler,
// our command line) through the shell, a scratch folder, and whole-file reads.
#include <map>
#include <string>
#include <vector>

#include "pdf/crypt/SecurityHandler.h"

namespace sarvane::interop {

struct CommandRun {
  int status = -1;  // the exit code; -1 when the command did not exit normally
  std::string out;
};

// Where the command's stderr goes: into out beside stdout, or away (for output
// that is compared byte for byte, such as pdftotext's).
enum class CapturedStderr { Merge, Discard };

// Runs a shell command and captures what it prints.
CommandRun RunCommand(const std::string& command, CapturedStderr stderrTo = CapturedStderr::Merge);

// One shell word, whatever the text holds.
std::string Quote(const std::string& text);

bool HaveQpdf();

// The value of a "Key: value" or "Key = value" line of qpdf's or pdfinfo's
// output; "<missing KEY>" when no line starts with the key.
std::string Field(const std::string& text, const std::string& key);

// The permissions qpdf --show-encryption reports for a file opened with a
// password, in our names: allowed or not.
std::map<sarvane::pdf::Permission, bool> QpdfPermissions(const std::string& file, const std::string& password);

std::string ReadFile(const std::string& path);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The sarvane-cli executable of this build.
std::string CliPath();

// A file of tests/fixtures in the source tree this build was made from.
std::string FixturePath(const std::string& name);
// A path inside the source tree ("fuzz/corpus/open_document/").
std::string SourcePath(const std::string& relative);

// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // With a trailing "/".
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace sarvane::interop
