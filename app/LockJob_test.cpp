#include "app/LockJob.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppFiles.h"
#include "testing/AppTestSupport.h"
#include "pdf/objects/ObjectPool.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

namespace sarvane::app {
namespace {

using namespace sarvane::app::testing;
using sarvane::pdf::PermissionSet;
namespace fs = std::filesystem;

// Everything the job shows, in order.
class RecordingHost : public LockJobHost {
 public:
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowErrorMessage(const std::string& text) override { messages.push_back(text); }
  void ProcessMessages() override { ++repaints; }
  void RefreshOutputList() override { ++refreshes; }
  void ReportException(const std::exception& e) override { exceptions.push_back(e.what()); }
  void ShowProgress(const std::string& name, JobStage stage, int percent) override {
    progress.push_back({stage, percent});
    EXPECT_EQ(name, FileNameOf(name)) << "the name goes without its folder";
    if (onProgress) onProgress(stage, percent);
  }
  bool CanAskPassword() const override { return static_cast<bool>(answer); }
  std::optional<std::string> AskPassword(const PasswordRequest& request) override {
    asked.push_back(request.Why);
    return answer(request);
  }

  std::vector<std::string> statuses, messages, exceptions;
  int repaints = 0, refreshes = 0;
  std::vector<std::pair<JobStage, int>> progress;
  std::function<void(JobStage, int)> onProgress;
  // Set: the host asks a person, who answers this (nothing: declined).
  std::function<std::optional<std::string>(const PasswordRequest&)> answer;
  std::vector<PasswordRequest::Reason> asked;
};

std::string FixturePath() { return std::string(SARVANE_TEST_SOURCE_DIR) + "/tests/fixtures/lock_three_pages.pdf"; }

TEST(LockJobPermissions, EachCheckedBoxRemovesItsPermissions) {
  using namespace sarvane::pdf;
  struct Case {
    const char* name;
    bool AppSettings::*box;  // nullptr: no box checked
    uint8_t expected;
  };
  const Case cases[] = {
      {"none", nullptr, 0xFF},
      // print takes high-resolution print with it: bits 2 and 7.
      {"PR", &AppSettings::DenyPrinting, 0x7B},
      {"MD", &AppSettings::DenyChanging, 0xFD},
      {"CP", &AppSettings::DenyCopying, 0xFE},
      {"AN", &AppSettings::DenyAnnotating, 0xF7},
      {"DA", &AppSettings::DenyAssembly, 0xBF},
      {"FF", &AppSettings::DenyFormFilling, 0xEF},
      {"AC", &AppSettings::DenyAccessibility, 0xDF},
  };
  for (const Case& c : cases) {
    AppSettings s;
    if (c.box) s.*(c.box) = true;
    EXPECT_EQ(PermissionsFromSettings(s).Byte(), c.expected) << c.name;
  }
  AppSettings all;
  all.DenyPrinting = all.DenyChanging = all.DenyCopying = all.DenyAnnotating = all.DenyAssembly = all.DenyFormFilling = all.DenyAccessibility = true;
  EXPECT_TRUE(PermissionsFromSettings(all).Empty());
  // Print alone lacks exactly the two print permissions.
  AppSettings print;
  print.DenyPrinting = true;
  EXPECT_EQ(PermissionsFromSettings(print), PermissionSet::All() - AllowPrint - AllowHighResPrint);
}

TEST(LockJobHeaderVersion, VersionTexts) {
  using namespace sarvane::pdf::doc;
  EXPECT_EQ(VersionText(pvPDF10), "1.0");
  EXPECT_EQ(VersionText(pvPDF13), "1.3");
  EXPECT_EQ(VersionText(pvPDF17), "1.7");
}

class LockJobRun : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    settings.UseSecurity = true;
    settings.Owner = "owner";
    out = home.Dir() + "out";
    fs::create_directories(out);
    settings.OutPath = out + "/";
    in = home.Dir() + "in/";
    fs::create_directories(in);
    input = in + "doc.pdf";
    fs::copy_file(FixturePath(), input);
  }

  // A copy of the input locked with owner password "owner" and user
  // password "user", made by a first job.
  std::string MakeEncryptedInput() {
    AppSettings s = settings;
    s.UseUserPassword = true;
    s.User = "user";
    RecordingHost h;
    LockJob maker(h, s);
    EXPECT_TRUE(maker.LoadInputFile(input));
    EXPECT_TRUE(maker.CreatePress());
    const std::string encrypted = in + "secret.pdf";
    fs::rename(out + "/doc.pdf", encrypted);
    return encrypted;
  }

  TempHome home;
  RecordingHost host;
  AppSettings settings;
  std::string out, in, input;
};

// An encrypted input the unlock password does not open (or opens with user
// rights only) is asked for, again after a wrong answer, until it opens or
// the person declines; a declined question keeps nothing and shows no
// error. Where nobody can be asked (the command line), the old messages.
TEST_F(LockJobRun, AnEncryptedInputAsksForItsPasswordUntilItOpens) {
  const std::string encrypted = MakeEncryptedInput();
  using R = PasswordRequest::Reason;
  struct Case {
    const char* what;
    std::string unlock;
    bool canAsk;
    std::vector<std::optional<std::string>> answers;  // given in turn
    std::vector<R> asked;
    bool opens;
    std::string status;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"right unlock password: nobody asked", "owner", true, {}, {}, true, "secret.pdfの読み込み完了", {}},
      {"no unlock password, then the right one", "", true, {"owner"}, {R::Needed}, true, "secret.pdfの読み込み完了", {}},
      {"wrong, wrong again, then right", "nope", true, {"still", "owner"}, {R::Wrong, R::Wrong}, true,
       "secret.pdfの読み込み完了", {}},
      {"declined", "", true, {std::nullopt}, {R::Needed}, false, "secret.pdfの読み込み中止", {}},
      // The user password opens it without the rights to change its lock.
      {"user password, then the owner's", "user", true, {"owner"}, {R::OwnerNeeded}, true,
       "secret.pdfの読み込み完了", {}},
      {"user password, owner's declined", "user", true, {std::nullopt}, {R::OwnerNeeded}, false,
       "secret.pdfの読み込み中止", {}},
      {"user password, wrong owner's, declined", "user", true, {"nope", std::nullopt}, {R::OwnerNeeded, R::Wrong}, false,
       "secret.pdfの読み込み中止", {}},
      {"nobody to ask, wrong password", "nope", false, {}, {}, false, "secret.pdfの読み込みエラー", {kSWrongPassword}},
      {"nobody to ask, user password", "user", false, {}, {}, false, "secret.pdfの読み込みエラー", {kSUserRightsOnly}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost h;
    size_t next = 0;
    if (c.canAsk) {
      h.answer = [&](const PasswordRequest& request) -> std::optional<std::string> {
        EXPECT_EQ(request.FileName, "secret.pdf");
        if (next >= c.answers.size()) {
          ADD_FAILURE() << "asked once too often";
          return std::nullopt;
        }
        return c.answers[next++];
      };
    }
    AppSettings s = settings;
    s.Open = c.unlock;
    LockJob job(h, s);
    EXPECT_EQ(job.LoadInputFile(encrypted), c.opens);
    EXPECT_EQ(h.asked, c.asked);
    EXPECT_EQ(h.statuses.back(), c.status);
    EXPECT_EQ(h.messages, c.messages);
    EXPECT_TRUE(h.exceptions.empty());
    EXPECT_EQ(job.HoldsInput(), c.opens);
    if (c.opens) {
      // What opened is the owner's: the lock runs.
      EXPECT_TRUE(job.CreatePress(encrypted));
      EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"secret.pdf"});
      fs::remove(out + "/secret.pdf");
    }
  }
}

// Each stage reports how far it has come, rising and ending at 100; the
// reader's own points (10, 75, 30, ...) are shown only as they rise.
TEST_F(LockJobRun, ProgressRisesThroughTheStages) {
  settings.LockDateOn = true;
  settings.LimitDate = "2099/12/31";
  LockJob job(host, settings);
  ASSERT_TRUE(job.LoadInputFile(input));
  ASSERT_TRUE(job.CreatePress(input));
  std::vector<JobStage> stages;
  int last = -1;
  for (const auto& [stage, percent] : host.progress) {
    if (stages.empty() || stages.back() != stage) {
      EXPECT_TRUE(stages.empty() || last == 100) << "a stage ended at " << last;
      stages.push_back(stage);
      EXPECT_EQ(percent, 0);
    } else {
      EXPECT_GT(percent, last);
    }
    last = percent;
  }
  EXPECT_EQ(last, 100);
  EXPECT_EQ(stages, (std::vector<JobStage>{JobStage::Reading, JobStage::Limiting, JobStage::Writing}));
}

// A step stopped by the user ends at its next progress point: a selection
// keeps nothing, a lock leaves neither a copy nor a temporary file, and an
// earlier copy in the output folder stays as it was.
TEST_F(LockJobRun, ACancelledStepLeavesNothingBehind) {
  settings.LockDateOn = true;
  settings.LimitDate = "2099/12/31";
  struct Case {
    JobStage stage;
    int atPercent;  // -1: asked before the step starts
    std::string status;
  };
  const Case cases[] = {
      // A click on cancel just as the step starts still stops it.
      {JobStage::Reading, -1, "doc.pdfの読み込み中止"},
      {JobStage::Reading, 10, "doc.pdfの読み込み中止"},
      {JobStage::Limiting, 0, "doc.pdfの処理中止"},
      {JobStage::Writing, 50, "doc.pdfの処理中止"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stage));
    WriteFileBytes(out + "/doc.pdf", "an older copy");
    RecordingHost h;
    LockJob job(h, settings);
    h.onProgress = [&](JobStage stage, int percent) {
      if (stage == c.stage && percent >= c.atPercent) job.RequestCancel();
    };
    if (c.atPercent < 0) job.RequestCancel();
    const bool selected = job.LoadInputFile(input);
    EXPECT_EQ(selected, c.stage != JobStage::Reading);
    if (selected) {
      EXPECT_FALSE(job.CreatePress(input));
    }
    EXPECT_EQ(job.FailureFlag(), fCancelled);
    EXPECT_EQ(h.statuses.back(), c.status);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_TRUE(h.exceptions.empty());
    EXPECT_FALSE(job.HoldsInput());
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"doc.pdf"});
    EXPECT_EQ(ReadFileBytes(out + "/doc.pdf"), "an older copy");
    EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
    // The next step runs as if nothing had been asked.
    h.onProgress = nullptr;
    ASSERT_TRUE(job.LoadInputFile(input));
    EXPECT_TRUE(job.CreatePress(input));
  }
}

// The selection loads the input and keeps it in memory: nothing of it, and
// above all no decrypted copy, is written anywhere.
TEST_F(LockJobRun, SelectionKeepsTheInputInMemoryOnly) {
  LockJob job(host, settings);
  EXPECT_TRUE(job.LoadInputFile(input));
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"doc.pdfの処理開始", "doc.pdfの読み込み完了"}));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(job.FailureFlag(), fNone);
  EXPECT_EQ(job.RecordedVersion(), sarvane::pdf::doc::pvPDF14);
  EXPECT_EQ(job.CurrentInput(), input);
  EXPECT_EQ(job.InputPageCount(), 3);
  EXPECT_TRUE(job.HoldsInput());
  EXPECT_EQ(ModeOf(home.Dir() + "temp"), 0700u);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
  EXPECT_TRUE(FolderEntries(out).empty());
}

TEST_F(LockJobRun, SuccessfulJobWritesTheCopyAndKeepsNothing) {
  // The output folder comes without its trailing delimiter.
  settings.OutPath = out;
  WriteFileBytes(out + "/doc.pdf", "an older copy");
  LockJob job(host, settings);
  ASSERT_TRUE(job.LoadInputFile(input));
  EXPECT_TRUE(job.CreatePress());
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"doc.pdfの処理開始", "doc.pdfの読み込み完了",
                                                     "doc.pdfの書き込み開始", "doc.pdfの処理完了",
                                                     "doc.pdfの処理完了"}));
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(host.refreshes, 1);
  EXPECT_EQ(ReadFileBytes(out + "/doc.pdf").substr(0, 8), "%PDF-1.4");
  // The job used the loaded document up and wrote nothing but the copy.
  EXPECT_FALSE(job.HoldsInput());
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"doc.pdf"});
  EXPECT_TRUE(job.CurrentInput().empty());
  EXPECT_FALSE(job.PasswordOffered());
  // The document was used up: pressing again on the same input is refused.
  host.statuses.clear();
  EXPECT_FALSE(job.CreatePress(input));
  EXPECT_EQ(host.statuses, std::vector<std::string>{"doc.pdfの処理異常"});
}

// PDF objects live in the object model's own pool, out of the leak
// checker's sight: a whole job, with encryption and information texts, must
// give every object back once the job and its document are gone.
TEST_F(LockJobRun, AJobGivesEveryObjectBack) {
  const size_t before = sarvane::pdf::LiveObjectSlots();
  {
    settings.UseUserPassword = true;
    settings.User = "user";
    LockJob job(host, settings);
    ASSERT_TRUE(job.LoadInputFile(input));
    ASSERT_TRUE(job.CreatePress());
  }
  EXPECT_EQ(sarvane::pdf::LiveObjectSlots(), before);
}

TEST_F(LockJobRun, RefusedJobsWriteNothing) {
  const std::string original = ReadFileBytes(input);
  struct Case {
    const char* name;
    // Prepares the job and returns the input to press create on.
    std::function<std::string(LockJob&)> prepare;
    std::string outFolder;
    std::string reason;  // a part of the reason shown after the status
  };
  const std::string garbage = in + "garbage.pdf";
  WriteFileBytes(garbage, "this is no PDF file at all");
  const Case cases[] = {
      {"no selection", [&](LockJob&) { return input; }, out + "/", "doc.pdf は読み込めていないため"},
      {"failed selection after a good one",
       [&](LockJob& job) {
         EXPECT_TRUE(job.LoadInputFile(input));
         EXPECT_FALSE(job.LoadInputFile(garbage));
         EXPECT_FALSE(job.HoldsInput());
         EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
         return garbage;
       },
       out + "/", "garbage.pdf は読み込めていないため"},
      {"selection of another input",
       [&](LockJob& job) {
         EXPECT_TRUE(job.LoadInputFile(input));
         return garbage;
       },
       out + "/", "garbage.pdf は読み込めていないため"},
      {"output folder is the input's folder",
       [&](LockJob& job) {
         EXPECT_TRUE(job.LoadInputFile(input));
         return input;
       },
       in, "は入力ファイルそのものです"},
      {"output folder is the input's folder by another path",
       [&](LockJob& job) {
         EXPECT_TRUE(job.LoadInputFile(input));
         return input;
       },
       out + "/../in", "は入力ファイルそのものです"},
      {"output folder is the work folder",
       [&](LockJob& job) {
         const std::string named = in + "input.pdf";
         fs::copy_file(input, named, fs::copy_options::overwrite_existing);
         EXPECT_TRUE(job.LoadInputFile(named));
         return named;
       },
       WorkFolder(), "は作業フォルダの中にあります"},
  };
  for (const Case& c : cases) {
    RecordingHost h;
    AppSettings s = settings;
    s.OutPath = c.outFolder;
    LockJob job(h, s);
    std::string pressed = c.prepare(job);
    h.statuses.clear();
    h.messages.clear();
    EXPECT_FALSE(job.CreatePress(pressed)) << c.name;
    EXPECT_EQ(job.FailureFlag(), fFailed) << c.name;
    EXPECT_EQ(h.statuses, std::vector<std::string>{FileNameOf(pressed) + "の処理異常"}) << c.name;
    // Every refusal says why.
    ASSERT_EQ(h.messages.size(), 1u) << c.name;
    EXPECT_NE(h.messages[0].find(c.reason), std::string::npos) << c.name << ": " << h.messages[0];
    EXPECT_EQ(job.FailureReason(), h.messages[0]) << c.name;
    EXPECT_TRUE(FolderEntries(out).empty()) << c.name;
    EXPECT_EQ(ReadFileBytes(input), original) << c.name;
    EXPECT_EQ(h.refreshes, 0) << c.name;
  }
}

// A name of the longest length a file name may have locks like any other:
// nothing the job writes lengthens it.
TEST_F(LockJobRun, ALongestFileNameLocks) {
  const std::string name = std::string(251, 'n') + ".pdf";
  fs::copy_file(input, in + name);
  LockJob job(host, settings);
  ASSERT_TRUE(job.LoadInputFile(in + name));
  EXPECT_TRUE(job.CreatePress()) << (host.messages.empty() ? "" : host.messages[0]);
  EXPECT_TRUE(IsRegularFile(out + "/" + name));
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{name});
}

// An encrypted input is held decrypted only in memory: no failed job leaves
// anything of it behind, however it failed, and a failure raised as an
// exception still ends with the failure status.
TEST_F(LockJobRun, FailedJobsLeaveNothingOfTheInput) {
  const std::string encrypted = MakeEncryptedInput();
  settings.Open = "owner";
  struct Case {
    const char* name;
    std::string outFolder;
    std::function<void(const std::string& copy)> onCopied;
    std::string message;    // a part of the message box or exception shown
    bool raised = false;
  };
  const Case cases[] = {
      {"output folder missing", home.Dir() + "no-such-folder/", nullptr, "no-such-folder/secret.pdf に書き込めません (No such file or directory)"},
      {"copy refused by the check", out + "/", [](const std::string& copy) { fs::resize_file(copy, 100); },
       "が書き込んだものと違います"},
      {"exception in the last step", out + "/",
       [](const std::string&) { throw Exception("disk on fire"); }, "disk on fire", true},
      {"memory exhausted", out + "/", [](const std::string&) { throw std::bad_alloc(); },
       "secret.pdf の処理でメモリが足りなくなりました", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost h;
    AppSettings s = settings;
    s.OutPath = c.outFolder;
    LockJob job(h, s);
    job.OnOutputCopied = c.onCopied;
    ASSERT_TRUE(job.LoadInputFile(encrypted));
    ASSERT_TRUE(FolderEntries(WorkFolder()).empty());
    EXPECT_FALSE(job.CreatePress(encrypted));
    EXPECT_EQ(job.LastPressRaised(), c.raised);
    EXPECT_EQ(h.statuses.back(), "secret.pdfの処理異常");
    const std::vector<std::string>& shown = c.raised ? h.exceptions : h.messages;
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find(c.message), std::string::npos) << shown.back();
    // Gone while the job object (the window's) lives on.
    EXPECT_FALSE(job.HoldsInput());
    EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
    EXPECT_TRUE(FolderEntries(out).empty());
  }
}

// Settings that would write a copy that is not locked, or not the lock
// asked for, are refused before anything is written.
TEST_F(LockJobRun, SettingsThatWouldNotLockAreRefused) {
  struct Case {
    const char* name;
    std::function<void(AppSettings&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"no owner password", [](AppSettings& s) { s.Owner.clear(); }, kSNoOwnerPassword},
      {"no owner password but a user password",
       [](AppSettings& s) {
         s.Owner.clear();
         s.UseUserPassword = true;
         s.User = "user";
       },
       kSNoOwnerPassword},
      {"level past the items", [](AppSettings& s) { s.EncryptionChoice = 7; }, Format(kSSettingOutOfRange, "BT", 7, kSLevelRange)},
      {"no level", [](AppSettings& s) { s.EncryptionChoice = -1; }, Format(kSSettingOutOfRange, "BT", -1, kSLevelRange)},
      {"Japanese owner password at 128 bits", [](AppSettings& s) { s.Owner = "\xE3\x83\x91\xE3\x82\xB9"; },
       Format(kSPasswordNotLatin, kSOwnerPasswordName)},
      // The copy would have no address limit at all.
      {"address limit without an address", [](AppSettings& s) { s.LockURLOn = true; s.LockURL.clear(); },
       kSNoLimitURL},
      {"address the scripts cannot hold", [](AppSettings& s) { s.LockURLOn = true; s.LockURL = "https://a b/"; },
       Format(kSUnsafeLimitURL, "https://a b/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost h;
    AppSettings s = settings;
    c.change(s);
    LockJob job(h, s);
    EXPECT_EQ(job.RefusalBeforeLoading(input), c.message);
    ASSERT_TRUE(job.LoadInputFile(input));
    EXPECT_FALSE(job.CreatePress(input));
    EXPECT_EQ(h.statuses.back(), "doc.pdfの処理異常");
    EXPECT_EQ(h.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(FolderEntries(out).empty());
    EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
  }
  // Without security no password is needed; AES-256 takes any text.
  AppSettings plain = settings;
  plain.UseSecurity = false;
  plain.Owner.clear();
  EXPECT_EQ(LockJob(host, plain).RefusalBeforeLoading(input), "");
  AppSettings aes = settings;
  aes.EncryptionChoice = 2;
  aes.Owner = "\xE3\x83\x91\xE3\x82\xB9";
  EXPECT_EQ(LockJob(host, aes).RefusalBeforeLoading(input), "");
}

// What is no regular file, or no PDF at all, is said to be so, not reported
// as a missing PDF or with the reader's "Invalid PDF Header".
TEST_F(LockJobRun, AnInputThatIsNoPdfFileIsNamedSo) {
  const std::string fifo = in + "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(in + "folder.pdf");
  WriteFileBytes(in + "letter.pdf", "Dear reader,\nthis is a text file.\n");
  WriteFileBytes(in + "empty.pdf", "");
  // The marker after some leading bytes is still a PDF to the readers.
  WriteFileBytes(in + "late.pdf", std::string(1019, ' ') + "%PDF-1.4 and nothing else");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {in + "folder.pdf", Format(kSInputIsFolder, in + "folder.pdf")},
      {in + "folder", Format(kSInputIsFolder, in + "folder")},
      {fifo, Format(kSInputNotFile, fifo)},
      {in + "letter.pdf", Format(kSInputNotPdf, "letter.pdf")},
      {in + "empty.pdf", Format(kSInputNotPdf, "empty.pdf")},
  };
  fs::create_directories(in + "folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingHost h;
    LockJob job(h, settings);
    EXPECT_FALSE(job.LoadInputFile(c.path));
    EXPECT_EQ(h.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(h.exceptions.empty());
    EXPECT_EQ(h.statuses.back(), FileNameOf(c.path) + "の読み込みエラー");
  }
  // Past the marker check, the reader has its say (in an exception).
  RecordingHost h;
  LockJob job(h, settings);
  EXPECT_FALSE(job.LoadInputFile(in + "late.pdf"));
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.exceptions.size(), 1u);
}

// A copy in the output folder that is not what the job wrote is refused
// before it takes the output's name: the earlier file stays, the reason is
// shown, and the job's document is gone. Each fault keeps the size unless
// size is the point, so that the check meant is the one that catches it.
TEST_F(LockJobRun, AWrongCopyIsRefusedAndTheEarlierFileStays) {
  auto flipAfter = [](std::string& bytes, const std::string& mark, size_t skip) {
    size_t at = bytes.rfind(mark);
    ASSERT_NE(at, std::string::npos) << mark;
    char& c = bytes[at + mark.size() + skip];
    c = c == '0' ? '1' : '0';
  };
  struct Case {
    const char* name;
    std::function<void(std::string& bytes)> damage;
    std::function<std::string(const WrittenOutput& written)> reason;
  };
  const Case cases[] = {
      {"truncated", [](std::string& b) { b.resize(b.size() / 2); },
       [](const WrittenOutput& w) { return Format(kSCheckSize, w.Size / 2, w.Size); }},
      {"emptied", [](std::string& b) { b.clear(); },
       [](const WrittenOutput& w) { return Format(kSCheckSize, 0, w.Size); }},
      // The trailer no longer names the encryption dictionary.
      {"unencrypted", [](std::string& b) { b.replace(b.rfind("/Encrypt"), 8, "/Encrypx"); },
       [](const WrittenOutput&) { return Format(kSCheckNotEncrypted); }},
      {"wrong page count",
       [](std::string& b) {
         size_t at = b.find("/Count 3");
         ASSERT_NE(at, std::string::npos);
         ASSERT_EQ(b.find("/Count 3", at + 1), std::string::npos);
         b[at + 7] = '2';
       },
       [](const WrittenOutput&) { return Format(kSCheckPageCount, 2, 3); }},
      // Another file identifier: not the file this job wrote.
      {"other identifier", [&](std::string& b) { flipAfter(b, "/ID", 2); },
       [](const WrittenOutput&) { return Format(kSCheckTrailer); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(out + "/doc.pdf", "an older copy");
    RecordingHost h;
    LockJob job(h, settings);
    job.OnOutputCopied = [&](const std::string& copy) {
      std::string bytes = ReadFileBytes(copy);
      c.damage(bytes);
      WriteFileBytes(copy, bytes);
    };
    ASSERT_TRUE(job.LoadInputFile(input));
    EXPECT_FALSE(job.CreatePress());
    EXPECT_EQ(h.statuses.back(), "doc.pdfの処理異常");
    EXPECT_EQ(h.messages, std::vector<std::string>{Format(kSOutputCheckFailed, job.OutputFileName(input),
                                                          c.reason(job.Written()))});
    EXPECT_EQ(ReadFileBytes(out + "/doc.pdf"), "an older copy");
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"doc.pdf"});
    EXPECT_FALSE(job.HoldsInput());
    EXPECT_EQ(h.refreshes, 0);
  }
  // Undamaged, the same job lands and the check finds nothing.
  RecordingHost h;
  LockJob job(h, settings);
  int checked = 0;
  job.OnOutputCopied = [&](const std::string&) { ++checked; };
  ASSERT_TRUE(job.LoadInputFile(input));
  EXPECT_TRUE(job.CreatePress());
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(h.messages.empty());
  EXPECT_NE(ReadFileBytes(out + "/doc.pdf"), "an older copy");
}

// The copy carries the input's header version, whatever the writer's own.
TEST_F(LockJobRun, TheCopyKeepsTheInputsVersion) {
  const std::string original = ReadFileBytes(input);
  ASSERT_EQ(original.substr(0, 8), "%PDF-1.4");
  for (const char* version : {"1.3", "1.7"}) {
    SCOPED_TRACE(version);
    std::string bytes = original;
    bytes.replace(5, 3, version);
    const std::string named = in + "v" + std::string(version) + ".pdf";
    WriteFileBytes(named, bytes);
    RecordingHost h;
    LockJob job(h, settings);
    ASSERT_TRUE(job.LoadInputFile(named));
    ASSERT_TRUE(job.CreatePress());
    EXPECT_EQ(ReadFileBytes(out + "/" + FileNameOf(named)).substr(0, 8), "%PDF-" + std::string(version));
  }
}

// What the selection loaded is what is locked: an input that changes on
// disk before the create press fails the job rather than giving a copy of
// neither version; one replaced under its name (as an editor's save does)
// is locked as it was selected.
TEST_F(LockJobRun, AnInputChangedAfterTheSelectionFailsTheJob) {
  const std::string original = ReadFileBytes(input);
  struct Case {
    const char* name;
    std::function<void()> change;
    bool locks;
  };
  const Case cases[] = {
      {"written to in place", [&] { std::ofstream(input, std::ios::binary | std::ios::app) << "% more\n"; }, false},
      {"shortened", [&] { fs::resize_file(input, original.size() / 2); }, false},
      {"replaced under its name",
       [&] {
         WriteFileBytes(in + "new.pdf", "%PDF-1.4 not the selected file");
         fs::rename(in + "new.pdf", input);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(input, original);
    WriteFileBytes(out + "/doc.pdf", "an older copy");
    RecordingHost h;
    LockJob job(h, settings);
    ASSERT_TRUE(job.LoadInputFile(input));
    c.change();
    EXPECT_EQ(job.CreatePress(input), c.locks);
    EXPECT_FALSE(job.HoldsInput());
    if (c.locks) {
      EXPECT_EQ(h.statuses.back(), "doc.pdfの処理完了");
      EXPECT_NE(ReadFileBytes(out + "/doc.pdf").find("/Encrypt"), std::string::npos);
    } else {
      EXPECT_EQ(h.statuses.back(), "doc.pdfの処理異常");
      EXPECT_TRUE(h.exceptions.empty());
      EXPECT_EQ(h.messages, std::vector<std::string>{Format(kSInputChanged, input)});
      EXPECT_EQ(ReadFileBytes(out + "/doc.pdf"), "an older copy");
    }
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"doc.pdf"});
  }
}

// A copy that cannot be written whole (here the file size limit stops it
// half way) leaves the earlier file as it was and says why.
TEST_F(LockJobRun, ACopyThatCannotBeFinishedLeavesTheEarlierFile) {
  WriteFileBytes(out + "/doc.pdf", "an older copy");
  LockJob job(host, settings);
  ASSERT_TRUE(job.LoadInputFile(input));
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool locked = job.CreatePress(input);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(locked);
  EXPECT_EQ(host.statuses.back(), "doc.pdfの処理異常");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], Format(kSCannotWriteFileBecause, job.OutputFileName(input), std::strerror(EFBIG)));
  EXPECT_EQ(ReadFileBytes(out + "/doc.pdf"), "an older copy");
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"doc.pdf"});
}

TEST_F(LockJobRun, MissingInputIsReportedAndNothingRuns) {
  LockJob job(host, settings);
  const std::string missing = in + "missing.pdf";
  EXPECT_FALSE(job.LoadInputFile(missing));
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"missing.pdfの処理開始", "missing.pdfの読み込みエラー"}));
  EXPECT_EQ(host.exceptions.size(), 1u);
  // The create press on a file that does not exist does nothing at all.
  host.statuses.clear();
  EXPECT_FALSE(job.CreatePress());
  EXPECT_TRUE(host.statuses.empty());
  EXPECT_FALSE(job.LastPressRaised());
}

}  // namespace
}  // namespace sarvane::app
