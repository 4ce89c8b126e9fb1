// sarvane-cli lock: for each file, what the window does when the file is
// chosen and the create button is pressed. Files are locked in parallel,
// each as a job of its own with its own document and work folder.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <sstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/JobFolder.h"
#include "app/LockJob.h"
#include "app/SettingsFile.h"
#include "app/ViewLimit.h"
#include "cli/DenyList.h"
#include "cli/OptionParser.h"
#include "cli/StatusLines.h"
#include "pdf/crypt/Passwords.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

namespace {

using sarvane::app::LockJobHost;
using sarvane::app::LockJob;
using sarvane::app::AppSettings;
using sarvane::cli::StatusLines;

const char kLockUsage[] =
    "usage: sarvane-cli lock [OPTIONS] FILE...\n"
    "\n"
    "Writes a locked copy of each FILE into the output folder, under the same\n"
    "file name (an existing file of that name is replaced). Each file is opened\n"
    "(unlocked with the unlock password when it is encrypted) and written\n"
    "encrypted with RC4 (40 or 128 bits) or AES-256 (--level), with the header\n"
    "version of the input.\n"
    "\n"
    "options (each sets one value of the settings file):\n"
    "  --settings INI   start from the values of this settings file\n"
    "                   (without it: the first-run defaults)\n"
    "  --unlock P       unlock password for encrypted inputs   [Pass] Open\n"
    "  --no-security    write the copy unencrypted             [Secu] EN=0\n"
    "                   (without it the copy is always encrypted, EN=1;\n"
    "                   not with --owner, --user, --deny or --level)\n"
    "  --owner O        owner password of the copy (needed,    [Pass] Owner\n"
    "                   unless the settings file holds one)\n"
    "  --user U         user (open) password of the copy;      [Pass] User\n"
    "                   turns the user password on             [Secu] PW=1\n"
    "  --level 40|128|aes256  RC4 key length, or AES-256       [Secu] BT\n"
    "                   (RC4 passwords: Latin characters only)\n"
    "  --deny LIST      comma-separated operations to disable: print, modify,\n"
    "                   copy, annotate, assemble, fill, accessibility\n"
    "                   (the listed ones are disabled, the others allowed;\n"
    "                   an empty LIST allows all; highres only with print,\n"
    "                   which takes it along)        [Secu] PR MD CP AN DA FF AC\n"
    "  --out DIR        output folder                          [PDF] OutPath\n"
    "                   (without it: the current folder; with --settings, the\n"
    "                   folder the window would use with that file)\n"
    "  --expire DATE    view limit: the pages show only up to and including\n"
    "                   DATE (yyyy/MM/dd), judged by the viewer's JavaScript\n"
    "                                                          [PDF] LockDateOn=1\n"
    "  --url URL        view limit: the pages show only when the document is\n"
    "                   opened from an address that begins with URL\n"
    "                                                  [PDF] LockURLOn=1 LockURL\n"
    "  --jobs N         lock up to N files at once (default: the number of\n"
    "                   processors)\n"
    "  --help           show this text\n"
    "\n"
    "Progress and error messages go to standard error, one per line. The lines\n"
    "of one file stay together and the files keep the order they were given in.\n"
    "A copy is checked before it replaces a file in the output folder; the path\n"
    "of each copy written follows its lines.\n"
    "Exit status: 0 when every file was locked, 1 otherwise.\n";

// One job's surroundings on a terminal: status lines and message boxes as
// lines on standard error.
class TerminalHost : public LockJobHost {
 public:
  TerminalHost(StatusLines& lines, size_t file) : lines_(lines), file_(file) {}
  void ShowStatus(const std::string& text) override {
    // The status line shows the same text twice at the end of a job; a
    // terminal needs it once.
    if (text == last_) return;
    last_ = text;
    lines_.Line(file_, text);
  }
  void ShowErrorMessage(const std::string& text) override {
    last_.clear();
    lines_.Line(file_, text);
  }
  void ProcessMessages() override {}
  void RefreshOutputList() override {}
  void ReportException(const std::exception& e) override {
    last_.clear();
    lines_.Line(file_, std::string("sarvane-cli: ") + e.what());
  }
  void ShowWarning(const sarvane::pdf::Warning& warning) override {
    last_.clear();
    lines_.Line(file_, "sarvane-cli lock: warning: " + warning.Message);
  }
  void ShowProgress(const std::string& fileName, sarvane::app::JobStage stage, int percent) override {
    lines_.Progress(file_, fileName + " " + sarvane::app::StageName(stage) + " " + std::to_string(percent) + "%");
  }

 private:
  StatusLines& lines_;
  size_t file_;
  std::string last_;
};

// Selects and locks one file, as a job of its own. True when it was locked.
bool LockOne(const AppSettings& settings, const std::string& file, TerminalHost& host) {
  try {
    LockJob job(host, settings);
    // Asked before the input is read, so that a refused input is never
    // decrypted into a work file.
    if (const std::string refusal = job.RefusalBeforeLoading(file); !refusal.empty()) {
      host.ShowStatus(sarvane::FileNameOf(file) + sarvane::app::kSJobFailed);
      host.ShowErrorMessage(refusal);
      return false;
    }
    // A file that did not load has said why; its job ends there.
    if (!job.LoadInputFile(file)) {
      host.ShowStatus(sarvane::FileNameOf(file) + sarvane::app::kSJobFailed);
      return false;
    }
    const bool locked = job.CreatePress();
    if (locked) {
      std::error_code ec;
      const std::filesystem::path written = std::filesystem::absolute(job.OutputFileName(file), ec);
      host.ShowErrorMessage("sarvane-cli: written to " + (ec ? job.OutputFileName(file) : written.string()));
    }
    return locked;
  } catch (const std::bad_alloc&) {
    host.ReportException(std::runtime_error(file + ": out of memory"));
    return false;
  } catch (const std::exception& e) {
    host.ReportException(e);
    return false;
  }
}

// Locks the files on up to jobs threads. True when every file was locked.
bool LockAll(const AppSettings& settings, const std::vector<std::string>& files, int jobs) {
  StatusLines lines(files.size(), std::cerr, isatty(STDERR_FILENO) == 1);
  std::atomic<size_t> next{0};
  std::atomic<bool> allOk{true};
  // Outputs are named after their inputs: a later input of the same file
  // name would overwrite an earlier one's copy, so it is refused.
  std::vector<bool> repeated(files.size(), false);
  std::set<std::string> names;
  for (size_t i = 0; i < files.size(); ++i) repeated[i] = !names.insert(sarvane::FileNameOf(files[i])).second;
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) {
      TerminalHost host(lines, i);
      if (repeated[i]) {
        host.ShowErrorMessage("sarvane-cli: " + files[i] +
                              ": refused, an earlier input of this run has the same file name");
        allOk = false;
      } else if (!LockOne(settings, files[i], host)) {
        allOk = false;
      }
      lines.Done(i);
    }
  };
  const size_t threads = std::min(files.size(), static_cast<size_t>(jobs));
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) {
    // Fewer threads than asked for still lock every file.
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& w : workers) w.join();
  return allOk;
}

int DefaultJobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : static_cast<int>(processors);
}

// A typed text becomes code-page text, as the window's edit boxes give it.
std::string FromTerminal(const std::string& text) {
  if (sarvane::SystemCodePage() == sarvane::kCodePageUtf8) return text;
  return sarvane::Utf16ToSystemCodePage(sarvane::Utf8ToUtf16(text));
}

// The lock job's settings hold one box per operation; printing in high
// resolution only goes with printing.
bool ApplyDenyList(const std::string& list, AppSettings& s, std::string& error) {
  sarvane::cli::DeniedOperations denied;
  if (!sarvane::cli::ParseDenyList(list, denied, error)) return false;
  if (denied.HighRes && !denied.Print) {
    error = "--deny highres: lock withholds high-resolution printing only together with print";
    return false;
  }
  s.DenyPrinting = denied.Print;
  s.DenyChanging = denied.Modify;
  s.DenyCopying = denied.Copy;
  s.DenyAnnotating = denied.Annotate;
  s.DenyAssembly = denied.Assemble;
  s.DenyFormFilling = denied.Fill;
  s.DenyAccessibility = denied.Accessibility;
  return true;
}

// A real calendar day written yyyy/MM/dd, as the window's calendar gives it.
bool IsLimitDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '/' || text[7] != '/') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)),
            day = std::stoi(text.substr(8, 2));
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

int UsageError(const std::string& message) { return sarvane::cli::UsageError("lock", message); }

// A settings file that cannot be used as it stands.
int SettingsError(const std::string& file, const std::string& message) {
  std::cerr << "sarvane-cli lock: settings file '" << file << "': " << message << "\n";
  return 1;
}

// Why the encryption settings would write a copy that is not locked, or
// that other readers cannot open with its passwords; empty when they hold.
std::string EncryptionError(const AppSettings& s) {
  if (s.Owner.empty())
    return "--owner is needed: without an owner password any reader opens the copy with full rights "
           "(--no-security writes it unencrypted)";
  if (sarvane::app::EncryptionLevelOf(s.EncryptionChoice) == sarvane::pdf::el256bitAES) return {};
  auto latin = [](const std::string& password) { return sarvane::pdf::RC4PasswordForWriting(password).has_value(); };
  if (!latin(s.Owner) || (s.UseUserPassword && !latin(s.User)))
    return "passwords of --level 40 and 128 may hold only Latin characters (PDFDocEncoding); use --level aes256";
  return {};
}

}  // namespace

int CmdLock(int argc, char** argv) {
  constexpr sarvane::cli::OptionSpec kLockOptions[] = {
      {"--settings", true}, {"--unlock", true}, {"--owner", true}, {"--user", true},
      {"--level", true},    {"--deny", true},   {"--out", true},   {"--expire", true},
      {"--url", true},      {"--jobs", true},   {"--no-security", false},
  };
  sarvane::cli::ParsedOptions parsed;
  std::string error;
  if (!sarvane::cli::ParseOptions(argc, argv, kLockOptions, parsed, error)) return UsageError(error);
  if (parsed.Help) {
    std::cout << kLockUsage;
    return 0;
  }
  auto has = [&](std::string_view name) { return parsed.Has(name); };
  auto value = [&](std::string_view name) -> const std::string& { return parsed.Value(name); };
  const std::vector<std::string>& files = parsed.Operands;

  if (files.empty()) return UsageError("no input file");
  int jobs = DefaultJobs();
  // More threads than this only cost memory: each holds a whole document.
  constexpr int kMaxJobs = 256;
  if (has("--jobs") && (!sarvane::ParseInteger(value("--jobs"), jobs) || jobs < 1 || jobs > kMaxJobs))
    return UsageError("--jobs must be a number from 1 to " + std::to_string(kMaxJobs));

  if (has("--no-security") && (has("--owner") || has("--user") || has("--deny") || has("--level")))
    return UsageError("--owner, --user, --deny and --level belong to encryption, not to --no-security");

  AppSettings settings;
  const std::string& settingsFile = value("--settings");
  std::string unusableOutPath;
  if (!settingsFile.empty()) {
    if (!sarvane::IsRegularFile(settingsFile)) return UsageError("settings file '" + settingsFile + "' not found");
    settings = sarvane::app::ReadSettings(settingsFile, unusableOutPath);
    // Out of range it used to mean the weakest level, RC4 40-bit.
    if (!has("--level") && !has("--no-security") && (settings.EncryptionChoice < 0 || settings.EncryptionChoice > 2))
      return SettingsError(settingsFile, "[Secu] BT=" + std::to_string(settings.EncryptionChoice) +
                                             " is out of range (0 RC4 128-bit, 1 RC4 40-bit, 2 AES-256)");
    if (!has("--out") && !unusableOutPath.empty())
      return SettingsError(settingsFile, "[PDF] OutPath '" + unusableOutPath +
                                             "' is no writable folder; fix it or give --out");
  } else {
    // The first-run values, less the window's output folder: asking for
    // that one would make ~/Sarvane for a copy that goes elsewhere.
    settings = AppSettings();
  }
  settings.UseSecurity = !has("--no-security");
  if (has("--unlock")) settings.Open = FromTerminal(value("--unlock"));
  if (has("--owner")) settings.Owner = FromTerminal(value("--owner"));
  if (has("--user")) {
    settings.User = FromTerminal(value("--user"));
    settings.UseUserPassword = true;
  }
  if (has("--level")) {
    if (value("--level") == "128") settings.EncryptionChoice = 0;
    else if (value("--level") == "40") settings.EncryptionChoice = 1;
    else if (value("--level") == "aes256") settings.EncryptionChoice = 2;
    else return UsageError("--level must be 40, 128 or aes256");
  }
  if (has("--deny")) {
    if (!ApplyDenyList(value("--deny"), settings, error)) return UsageError(error);
  }
  if (has("--out")) {
    if (value("--out").empty()) return UsageError("--out needs a folder");
    settings.OutPath = sarvane::WithTrailingSlash(value("--out"));
  } else if (settingsFile.empty()) {
    // As command-line tools do: into the folder the command runs in.
    settings.OutPath = "./";
  }

  if (has("--expire")) {
    if (!IsLimitDate(value("--expire"))) return UsageError("--expire needs a date yyyy/MM/dd");
    settings.LockDateOn = true;
    settings.LimitDate = value("--expire");
  }
  if (has("--url")) {
    if (value("--url").empty()) return UsageError("--url needs an address");
    if (!sarvane::app::IsSafeLimitURL(value("--url")))
      return UsageError("--url must not hold quotes, backslashes, parentheses, blanks, control or non-ASCII characters");
    settings.LockURLOn = true;
    settings.LockURL = value("--url");
  }

  if (settings.UseSecurity) {
    if (const std::string why = EncryptionError(settings); !why.empty()) return UsageError(why);
  }

  // Folders that jobs of ended runs left behind; running jobs, also those
  // of other processes, keep theirs.
  sarvane::app::CleanStaleJobFolders();
  return LockAll(settings, files, jobs) ? 0 : 1;
}
