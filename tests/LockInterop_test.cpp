// The lock job end to end, judged by PDF software we did not write: inputs
// are made by qpdf from a small three-page fixture, outputs are read back with
// qpdf --show-encryption, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/AppFiles.h"
#include "app/AppResStrings.h"
#include "testing/AppTestSupport.h"
#include "app/LockJob.h"
#include "app/SettingsFile.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "tests/InteropSupport.h"

namespace sarvane::app {
namespace {

using namespace sarvane::app::testing;
using namespace sarvane::interop;
namespace fs = std::filesystem;

// qpdf takes "--password=P", poppler "-upw P".
std::string PasswordOption(const std::string& flag, const std::string& password) {
  // An empty password adds no option at all, so the tool is run with no password.
  if (password.empty()) return std::string();
  // A flag ending in "=" is joined to the quoted password; any other flag is followed by a space.
  // So ("--password=", "own") gives " --password=" plus the quoted "own".
  return flag.back() == '=' ? " " + flag + Quote(password) : " " + flag + " " + Quote(password);
}

// Every output must report this title in pdfinfo, so its non-ASCII text is checked for each
// output, encrypted or not.
const char kTitle[] = "鍵のかかった文書 Lock test";

// The inputs, made once for the whole suite.
class LockInterop : public ::testing::Test {
 protected:
  // The suite's state is held through pointers to heap objects: they are created here once for all
  // tests and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    folder_ = new TempFolder("sarvane-interop");
    // dir_ points into folder_'s own string, so it is valid only while folder_ is alive.
    dir_ = &folder_->Dir();
    inputs_ = new std::map<std::string, std::string>;
    // enc128.pdf, which allows no printing, has user password user0 and owner password owner0.
    // enc40.pdf has an empty user password and owner password owner40. The tests below rely on
    // these passwords.
    const std::string fixture = FixturePath("lock_three_pages.pdf");
    struct Make {
      const char* name;
      std::string args;
    };
    // Object streams make a 1.5 file; the encrypted ones are 1.4 (R3) and 1.3 (R2).
    const Make makes[] = {
        {"plain15.pdf", "--object-streams=generate"},
        {"v13.pdf", "--force-version=1.3"},
        {"enc128.pdf", "--allow-weak-crypto --encrypt user0 owner0 128 --print=none --"},
        {"enc40.pdf", "--allow-weak-crypto --encrypt '' owner40 40 --"},
    };
    for (const Make& m : makes) {
      std::string path = *dir_ + m.name;
      CommandRun r = RunCommand("qpdf " + m.args + " " + Quote(fixture) + " " + Quote(path));
      // An ASSERT in SetUpTestSuite only returns from this function, so a failed make leaves
      // inputs_ without that name, and Input() then throws std::out_of_range.
      ASSERT_EQ(r.status, 0) << m.name << ": " << r.out;
      (*inputs_)[m.name] = path;
    }
    // The fixture's own text is the reference that each output's text must equal.
    CommandRun text = RunCommand("pdftotext " + Quote(fixture) + " -", CapturedStderr::Discard);
    ASSERT_EQ(text.status, 0);
    text_ = new std::string(text.out);
    // The words checked here are the ones that later tests look for in decrypted copies.
    ASSERT_NE(text_->find("golf hotel india"), std::string::npos);
  }
  static void TearDownTestSuite() {
    // dir_ is cleared before folder_ is deleted, because it points into folder_.
    dir_ = nullptr;
    delete folder_;
    folder_ = nullptr;
    delete inputs_;
    delete text_;
  }

  static std::string Input(const std::string& name) { return inputs_->at(name); }

  static TempFolder* folder_;
  static const std::string* dir_;  // the folder's, with a trailing "/"
  static std::map<std::string, std::string>* inputs_;
  static std::string* text_;
};

TempFolder* LockInterop::folder_ = nullptr;
const std::string* LockInterop::dir_ = nullptr;
std::map<std::string, std::string>* LockInterop::inputs_ = nullptr;
std::string* LockInterop::text_ = nullptr;

// Records what the job reports instead of showing it, so tests can compare the exact statuses and
// messages. ProcessMessages and RefreshOutputList do nothing.
class QuietHost : public LockJobHost {
 public:
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowErrorMessage(const std::string& text) override { messages.push_back(text); }
  void ProcessMessages() override {}
  void RefreshOutputList() override {}
  void ReportException(const std::exception& e) override { exceptions.push_back(e.what()); }
  std::vector<std::string> statuses, messages, exceptions;
};

// Sets the seven boxes from letters: P print, M modify, C copy, A annotate,
// D assembly, F fill, X accessibility.
void Deny(AppSettings& s, const std::string& boxes) {
  // Letters outside the seven are ignored. Fields are only ever set, never cleared, so Deny adds
  // to what DefaultSettings denies.
  for (char c : boxes) {
    switch (c) {
      case 'P': s.DenyPrinting = true; break;
      case 'M': s.DenyChanging = true; break;
      case 'C': s.DenyCopying = true; break;
      case 'A': s.DenyAnnotating = true; break;
      case 'D': s.DenyAssembly = true; break;
      case 'F': s.DenyFormFilling = true; break;
      case 'X': s.DenyAccessibility = true; break;
    }
  }
}

TEST_F(LockInterop, OutputsAreReadByOtherSoftware) {
  struct Case {
    const char* name;
    const char* input;
    const char* unlock;
    bool security;
    int bits;  // 128 or 40
    const char* owner;
    const char* user;  // nullptr: user password off
    const char* deny;
    // Expected.
    const char* version;
    int r;  // 0: not encrypted
    int p;
    const char* ownerOpens;  // the password qpdf takes as the owner password
    const char* flags;       // pdfinfo's permission summary
    bool checkText;
  };
  // Expected P values start from -4, where every permission is granted, and subtract each denied
  // bit. Print is 4, modify 8, copy 16, annotate 32, fill 256, accessibility 512, assembly 1024
  // and high-resolution printing 2048. So denying print gives -4 - 4 - 2048 = -2056, and denying
  // all gives -3904.
  const Case cases[] = {
      {"128 bit, user password, all denied", "plain15.pdf", "", true, 128, "own", "usr", "PMCADFX",
       "1.5", 3, -3904, "own", "print:no copy:no change:no addNotes:no", true},
      {"40 bit, no user password", "plain15.pdf", "", true, 40, "own", nullptr, "", "1.5", 2, -4, "own",
       "print:yes copy:yes change:yes addNotes:yes", true},
      {"40 bit, user password, print and copy denied", "plain15.pdf", "", true, 40, "own", "u40", "PC",
       "1.5", 2, -24, "own", "print:no copy:no change:yes addNotes:yes", true},
      // Each box alone: printing also drops the high-resolution bit.
      {"print denied", "plain15.pdf", "", true, 128, "own", nullptr, "P", "1.5", 3, -2056, "own",
       "print:no copy:yes change:yes addNotes:yes", false},
      {"modify denied", "plain15.pdf", "", true, 128, "own", nullptr, "M", "1.5", 3, -12, "own",
       "print:yes copy:yes change:no addNotes:yes", false},
      {"copy denied", "plain15.pdf", "", true, 128, "own", nullptr, "C", "1.5", 3, -20, "own",
       "print:yes copy:no change:yes addNotes:yes", false},
      {"annotate denied", "plain15.pdf", "", true, 128, "own", nullptr, "A", "1.5", 3, -36, "own",
       "print:yes copy:yes change:yes addNotes:no", false},
      {"assembly denied", "plain15.pdf", "", true, 128, "own", nullptr, "D", "1.5", 3, -1028, "own",
       "print:yes copy:yes change:yes addNotes:yes", false},
      {"form fill denied", "plain15.pdf", "", true, 128, "own", nullptr, "F", "1.5", 3, -260, "own",
       "print:yes copy:yes change:yes addNotes:yes", false},
      {"accessibility denied", "plain15.pdf", "", true, 128, "own", nullptr, "X", "1.5", 3, -516, "own",
       "print:yes copy:yes change:yes addNotes:yes", false},
      // An empty owner password: the user password is the owner password too.
      {"security off", "plain15.pdf", "", false, 128, "own", "usr", "PMCADFX", "1.5", 0, 0, "", "", true},
      {"1.3 input keeps its version", "v13.pdf", "", true, 128, "own", nullptr, "", "1.3", 3, -4, "own",
       "print:yes copy:yes change:yes addNotes:yes", true},
      // Encrypted inputs opened with their owner password take the new settings.
      {"128-bit input opened as owner", "enc128.pdf", "owner0", true, 40, "new", nullptr, "M", "1.4", 2,
       -12, "new", "print:yes copy:yes change:no addNotes:yes", true},
      {"40-bit input opened as owner", "enc40.pdf", "owner40", true, 128, "o2", "u2", "", "1.4", 3, -4,
       "o2", "print:yes copy:yes change:yes addNotes:yes", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    // Each case has its own home and output folder, so no output from an earlier case can be
    // mistaken for this one.
    const std::string out = home.Dir() + "out/";
    fs::create_directories(out);
    AppSettings s = DefaultSettings();
    s.OutPath = out;
    // An empty unlock password is given for the inputs that are not encrypted.
    s.Open = c.unlock;
    s.UseSecurity = c.security;
    // EncryptionChoice 1 selects 40-bit and 0 selects 128-bit.
    s.EncryptionChoice = c.bits == 40 ? 1 : 0;
    s.Owner = c.owner;
    s.UseUserPassword = c.user != nullptr;
    s.User = c.user ? c.user : "ignored-while-off";
    Deny(s, c.deny);
    QuietHost host;
    LockJob job(host, s);
    ASSERT_TRUE(job.LoadInputFile(Input(c.input)));
    // The input, decrypted, is held in memory only.
    EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
    // On failure, the first exception the host received is printed.
    ASSERT_TRUE(job.CreatePress()) << (host.exceptions.empty() ? "" : host.exceptions[0]);
    EXPECT_TRUE(host.messages.empty());
    // Once written, the job no longer holds the input.
    EXPECT_FALSE(job.HoldsInput());
    EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
    // The output keeps the input's file name in OutPath.
    const std::string output = out + c.input;
    ASSERT_TRUE(IsRegularFile(output));
    EXPECT_EQ(ReadFileBytes(output).substr(0, 8), std::string("%PDF-") + c.version);

    // A user password is expected only when one is turned on and security is on.
    const std::string user = c.user && c.security ? c.user : "";
    CommandRun enc =
        RunCommand("qpdf --show-encryption" + PasswordOption("--password=", c.ownerOpens) + " " + Quote(output));
    if (c.r == 0) {
      EXPECT_NE(enc.out.find("File is not encrypted"), std::string::npos) << enc.out;
    } else {
      EXPECT_EQ(Field(enc.out, "R"), std::to_string(c.r)) << enc.out;
      EXPECT_EQ(Field(enc.out, "P"), std::to_string(c.p)) << enc.out;
      EXPECT_NE(enc.out.find("Supplied password is owner password"), std::string::npos) << enc.out;
      // Opened as owner, qpdf shows the user password, which must be empty when none was set.
      EXPECT_EQ(Field(enc.out, "User password"), user) << enc.out;
    }
    if (!user.empty()) {
      // qpdf exits 0 when the file cannot be opened without a password.
      EXPECT_EQ(RunCommand("qpdf --requires-password " + Quote(output)).status, 0);
    }

    // Poppler opens it with the user password alone.
    CommandRun info = RunCommand("pdfinfo" + PasswordOption("-upw", user) + " " + Quote(output));
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_EQ(Field(info.out, "Pages"), "3") << info.out;
    EXPECT_EQ(Field(info.out, "Title"), kTitle) << info.out;
    EXPECT_EQ(Field(info.out, "Author"), "Sarvane tests") << info.out;
    if (c.r == 0) {
      EXPECT_EQ(Field(info.out, "Encrypted"), "no") << info.out;
    } else {
      // The algorithm is RC4 at both levels; the flags are pdfinfo's four-permission summary.
      EXPECT_EQ(Field(info.out, "Encrypted"), std::string("yes (") + c.flags + " algorithm:RC4)") << info.out;
    }
    if (c.checkText) {
      CommandRun text =
          RunCommand("pdftotext" + PasswordOption("-upw", user) + " " + Quote(output) + " -", CapturedStderr::Discard);
      EXPECT_EQ(text.status, 0);
      EXPECT_EQ(text.out, *text_);
    }
  }
}

TEST_F(LockInterop, InputsThatDoNotOpenAsOwnerAreRefused) {
  struct Case {
    const char* name;
    const char* input;
    const char* unlock;
    const char* message;
    int flag;
  };
  const Case cases[] = {
      {"user password of a 128-bit file", "enc128.pdf", "user0", kSUserRightsOnly, fUserRights},
      {"wrong password", "enc128.pdf", "nope", kSWrongPassword, fFailed},
      // Its user password is empty: an empty unlock password opens it as user only.
      {"empty unlock password, empty user password", "enc40.pdf", "", kSUserRightsOnly, fUserRights},
      {"wrong password of a 40-bit file", "enc40.pdf", "owner0", kSWrongPassword, fFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string out = home.Dir() + "out/";
    fs::create_directories(out);
    AppSettings s = DefaultSettings();
    s.OutPath = out;
    s.UseSecurity = true;
    s.Open = c.unlock;
    QuietHost host;
    LockJob job(host, s);
    EXPECT_FALSE(job.LoadInputFile(Input(c.input)));
    // fUserRights means the file opened, but not as owner; fFailed means no password opened it.
    EXPECT_EQ(job.FailureFlag(), c.flag);
    EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    const std::string name = c.input;
    // A refused load reports exactly two statuses, start and read error, with the message shown
    // separately.
    EXPECT_EQ(host.statuses, (std::vector<std::string>{name + kSProcessStart, name + kSReadError}));
    EXPECT_FALSE(job.HoldsInput());
    EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
    // With no input held, CreatePress fails and adds a job-failed status, and nothing is written
    // to the output folder.
    EXPECT_FALSE(job.CreatePress());
    EXPECT_EQ(host.statuses.back(), name + kSJobFailed);
    EXPECT_TRUE(FolderEntries(out).empty());
    EXPECT_TRUE(host.exceptions.empty());
  }
}

TEST_F(LockInterop, EncryptedInputsSelectedOneAfterTheOtherBothLoad) {
  TempHome home;
  // s.UseSecurity is left as DefaultSettings gives it, since only loading is tested here.
  AppSettings s = DefaultSettings();
  s.Open = "owner0";
  QuietHost host;
  LockJob job(host, s);
  // The unlock password is offered afresh for each load.
  EXPECT_TRUE(job.LoadInputFile(Input("enc128.pdf")));
  // Loading the same encrypted file a second time, with the job still holding the first, must open
  // it again.
  EXPECT_TRUE(job.LoadInputFile(Input("enc128.pdf")));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.statuses.back(), "enc128.pdf" + std::string(kSReadDone));
}

// RC4 keys are made from the passwords and the first file identifier. Two
// different documents alike in their information (the same creation date,
// here none) and two locks of one document, all with the same passwords,
// must get four different identifiers and keys: with a shared key the XOR
// of two copies' ciphertexts is the XOR of their texts. Each copy still
// decrypts, with qpdf, to its input's text.
TEST_F(LockInterop, EveryCopyHasAKeyOfItsOwn) {
  const std::string cli = CliPath();
  TempHome home;
  const std::string reversed = home.Dir() + "reversed.pdf";
  // --pages with 3-1 writes the three pages in reverse order, so the second document has the same
  // information but different content.
  const CommandRun made = RunCommand("qpdf " + Quote(Input("v13.pdf")) + " --pages " + Quote(Input("v13.pdf")) +
                                      " 3-1 -- " + Quote(reversed));
  ASSERT_EQ(made.status, 0) << made.out;
  for (const char* level : {"40", "128"}) {
    SCOPED_TRACE(level);
    std::vector<std::string> copies, inputs;
    // Two runs of the same command, each locking both documents, give four copies per level.
    for (const char* folder : {"first", "second"}) {
      const std::string out = home.Dir() + level + "-" + folder;
      fs::create_directories(out);
      const CommandRun run = RunCommand(Quote(cli) + " lock --level " + level + " --owner o --user u --out " +
                                         Quote(out) + " " + Quote(Input("v13.pdf")) + " " + Quote(reversed));
      ASSERT_EQ(run.status, 0) << run.out;
      copies.push_back(out + "/v13.pdf");
      copies.push_back(out + "/reversed.pdf");
      inputs.push_back(Input("v13.pdf"));
      inputs.push_back(reversed);
    }
    std::set<std::string> identifiers, keys;
    for (size_t i = 0; i < copies.size(); ++i) {
      std::smatch m;
      const std::string bytes = ReadFileBytes(copies[i]);
      // The regex takes the first identifier of /ID, which the keys are built from; it requires
      // upper-case hex in the form the lock writes.
      ASSERT_TRUE(std::regex_search(bytes, m, std::regex("/ID \\[ <([0-9A-F]{32})> <[0-9A-F]{32}> \\]")));
      identifiers.insert(m[1]);
      const CommandRun shown =
          RunCommand("qpdf --show-encryption --show-encryption-key --password=u " + Quote(copies[i]));
      EXPECT_EQ(shown.status, 0) << shown.out;
      // qpdf's --show-encryption-key reports the key derived from the user password u.
      keys.insert(Field(shown.out, "Encryption key"));
      const std::string plain = copies[i] + ".plain";
      const CommandRun decrypted =
          RunCommand("qpdf --decrypt --password=u " + Quote(copies[i]) + " " + Quote(plain));
      EXPECT_EQ(decrypted.status, 0) << decrypted.out;
      // Each decrypted copy must give the same text as the input it was made from.
      EXPECT_EQ(RunCommand("pdftotext " + Quote(plain) + " -", CapturedStderr::Discard).out,
                RunCommand("pdftotext " + Quote(inputs[i]) + " -", CapturedStderr::Discard).out)
          << copies[i];
    }
    // A set of four means no two of the four copies share an identifier or a key.
    EXPECT_EQ(identifiers.size(), copies.size());
    EXPECT_EQ(keys.size(), copies.size());
  }
}

TEST_F(LockInterop, CommandLineLocksEachFileInTurn) {
  const std::string cli = CliPath();
  ASSERT_TRUE(IsRegularFile(cli)) << cli;
  // The child process inherits SARVANE_HOME.
  TempHome home;  // the child inherits SARVANE_HOME
  const std::string out = home.Dir() + "out";
  fs::create_directories(out);

  CommandRun help = RunCommand(Quote(cli) + " lock --help", CapturedStderr::Discard);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--deny LIST"), std::string::npos);
  // Level 56 and the deny word "scan" are refused with status 1 before any input named on the
  // command line is read.
  EXPECT_EQ(RunCommand(Quote(cli) + " lock --level 56 x.pdf").status, 1);
  EXPECT_EQ(RunCommand(Quote(cli) + " lock --deny print,scan x.pdf").status, 1);
  // One vocabulary with rewrite; the lock job withholds highres only with print.
  CommandRun highres = RunCommand(Quote(cli) + " lock --deny highres x.pdf");
  EXPECT_EQ(highres.status, 1);
  EXPECT_NE(highres.out.find("only together with print"), std::string::npos) << highres.out;
  // With no input file given, lock exits with 1.
  EXPECT_EQ(RunCommand(Quote(cli) + " lock").status, 1);

  // A good file and one whose unlock password is wrong: both run, exit 1.
  CommandRun both =
      RunCommand(Quote(cli) + " lock --level 40 --deny print,copy --owner o --user u --unlock nope --out " +
                 Quote(out) + " " + Quote(Input("v13.pdf")) + " " + Quote(Input("enc128.pdf")));
  // The exit status is 1 because one input failed, even though the other was locked and written.
  EXPECT_EQ(both.status, 1) << both.out;
  const std::string output = out + "/v13.pdf";
  EXPECT_EQ(Lines(both.out),
            (std::vector<std::string>{"v13.pdfの処理開始", "v13.pdfの読み込み完了", "v13.pdfの書き込み開始",
                                      "v13.pdfの処理完了", "sarvane-cli: written to " + output,
                                      "enc128.pdfの処理開始", "enc128.pdfの読み込みエラー", "パスワードが違います",
                                      "enc128.pdfの処理異常"}));
  EXPECT_EQ(ReadFileBytes(output).substr(0, 8), "%PDF-1.3");
  CommandRun enc = RunCommand("qpdf --show-encryption --password=o " + Quote(output));
  // R 2 is the 40-bit handler, and P -24 is -4 - 4 - 16 for print and copy denied.
  EXPECT_EQ(Field(enc.out, "R"), "2") << enc.out;
  EXPECT_EQ(Field(enc.out, "P"), "-24") << enc.out;
  EXPECT_EQ(Field(enc.out, "User password"), "u") << enc.out;
  // Nothing is written for the input whose unlock password was wrong.
  EXPECT_FALSE(IsRegularFile(out + "/enc128.pdf"));

  // Settings from a file; the existing output is replaced, unencrypted now.
  AppSettings file = DefaultSettings();
  file.OutPath = out + "/";
  // The settings file supplies the right unlock password, so enc128.pdf now opens, and
  // --no-security writes both copies without encryption.
  file.Open = "owner0";
  const std::string ini = home.Dir() + "job.ini";
  WriteSettings(ini, file);
  CommandRun again = RunCommand(Quote(cli) + " lock --no-security --settings " + Quote(ini) + " " +
                                 Quote(Input("v13.pdf")) + " " + Quote(Input("enc128.pdf")));
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(ReadFileBytes(output).find("/Encrypt"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(out + "/enc128.pdf").find("/Encrypt"), std::string::npos);
  // The copy keeps its input's version, 1.4, as qpdf wrote the R3 file.
  EXPECT_EQ(ReadFileBytes(out + "/enc128.pdf").substr(0, 8), "%PDF-1.4");

  // Without --out (and --settings) the copy goes to the current folder.
  const std::string here = home.Dir() + "here";
  fs::create_directories(here);
  CommandRun inPlace =
      RunCommand("cd " + Quote(here) + " && " + Quote(cli) + " lock --owner o " + Quote(Input("v13.pdf")));
  EXPECT_EQ(inPlace.status, 0) << inPlace.out;
  EXPECT_NE(ReadFileBytes(here + "/v13.pdf").find("/Encrypt"), std::string::npos);

  // Two inputs of one name would write one output: the later is refused.
  const std::string twin = home.Dir() + "twin";
  fs::create_directories(twin);
  fs::copy_file(Input("v13.pdf"), twin + "/v13.pdf");
  // The earlier output is removed, so the file found below can only be the copy of the first of
  // the two same-named inputs.
  fs::remove(out + "/v13.pdf");
  CommandRun twins = RunCommand(Quote(cli) + " lock --owner o --out " + Quote(out) + " " + Quote(Input("v13.pdf")) +
                                 " " + Quote(twin + "/v13.pdf"));
  EXPECT_EQ(twins.status, 1) << twins.out;
  // Only the later input of the two is refused.
  EXPECT_EQ(Lines(twins.out).back(),
            "sarvane-cli: " + twin + "/v13.pdf: refused, an earlier input of this run has the same file name");
  EXPECT_TRUE(IsRegularFile(out + "/v13.pdf"));

  // A missing output folder is refused, before the input is read.
  const std::string missing = home.Dir() + "missing";
  CommandRun failed =
      RunCommand(Quote(cli) + " lock --owner o --out " + Quote(missing) + " " + Quote(Input("v13.pdf")));
  EXPECT_EQ(failed.status, 1) << failed.out;
  // Exactly two lines: the failure status and the write error. There is no start or read status,
  // so the input was not read.
  EXPECT_EQ(Lines(failed.out), (std::vector<std::string>{"v13.pdfの処理異常", missing + "/v13.pdf に書き込めません "
                                                                                   "(No such file or directory)"}));
}

// Command lines that would write a copy that is not locked, or not as
// asked, are refused with exit status 1 and write nothing.
TEST_F(LockInterop, CommandLineRefusesLocksThatDoNotLock) {
  const std::string cli = CliPath();
  TempHome home;
  const std::string out = home.Dir() + "out";
  fs::create_directories(out);
  // Writes a settings file with an owner password and the output folder, applies one change, and
  // returns the file's quoted path.
  auto ini = [&](const std::string& name, const std::function<void(AppSettings&)>& change) {
    AppSettings s = DefaultSettings();
    s.OutPath = out + "/";
    s.Owner = "owner";
    change(s);
    WriteSettings(home.Dir() + name, s);
    return Quote(home.Dir() + name);
  };
  // BT=7 in the message is EncryptionChoice 7 as written to the file.
  const std::string bt7 = ini("bt7.ini", [](AppSettings& s) { s.EncryptionChoice = 7; });
  const std::string gone = ini("gone.ini", [&](AppSettings& s) { s.OutPath = home.Dir() + "gone/"; });
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--out " + Quote(out), "--owner is needed"},
      {"--user u --out " + Quote(out), "--owner is needed"},
      {"--no-security --owner o --out " + Quote(out), "belong to encryption, not to --no-security"},
      {"--no-security --user u --out " + Quote(out), "belong to encryption, not to --no-security"},
      {"--no-security --deny print --out " + Quote(out), "belong to encryption, not to --no-security"},
      {"--no-security --level 128 --out " + Quote(out), "belong to encryption, not to --no-security"},
      {"--settings " + bt7, "[Secu] BT=7 is out of range"},
      {"--settings " + gone, "[PDF] OutPath '" + home.Dir() + "gone/' is no writable folder"},
      {"--level 128 --owner o --user '\xE3\x83\x91\xE3\x82\xB9' --out " + Quote(out), "only Latin characters"},
  };
  // Each refusal must leave the output folder empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun run = RunCommand(Quote(cli) + " lock " + c.args + " " + Quote(Input("v13.pdf")));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_TRUE(FolderEntries(out).empty());
  }
  // The same settings files lock once the option they lack is given.
  EXPECT_EQ(RunCommand(Quote(cli) + " lock --level 40 --settings " + bt7 + " " + Quote(Input("v13.pdf"))).status, 0);
  EXPECT_EQ(RunCommand(Quote(cli) + " lock --out " + Quote(out) + " --settings " + gone + " " +
                       Quote(Input("v13.pdf"))).status, 0);
}

// A refusal that needs no document comes before the encrypted input is
// decrypted into a work file, and a directory is named as one.
TEST_F(LockInterop, CommandLineRefusesBeforeDecrypting) {
  const std::string cli = CliPath();
  TempHome home;
  // Using the input's own folder as output would make the copy replace the input.
  const std::string here = FolderOf(Input("enc128.pdf"));
  const CommandRun same = RunCommand(Quote(cli) + " lock --unlock owner0 --owner o --out " + Quote(here) + " " +
                                      Quote(Input("enc128.pdf")));
  EXPECT_EQ(same.status, 1) << same.out;
  EXPECT_EQ(Lines(same.out), (std::vector<std::string>{"enc128.pdfの処理異常",
                                                       Format(kSOutputIsInput, here + "/enc128.pdf")}));
  // An empty work folder shows the refusal came before the input was decrypted.
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());

  const std::string folder = home.Dir() + "folder";
  fs::create_directories(folder);
  fs::create_directories(home.Dir() + "out");
  const CommandRun dir =
      RunCommand(Quote(cli) + " lock --owner o --out " + Quote(home.Dir() + "out") + " " + Quote(folder));
  EXPECT_EQ(dir.status, 1) << dir.out;
  EXPECT_NE(dir.out.find(Format(kSInputIsFolder, folder)), std::string::npos) << dir.out;
}

// RC4 passwords beyond ASCII: the copy opens in mutool and qpdf with the
// password as typed, and an input qpdf locked with one is unlocked.
TEST_F(LockInterop, NonAsciiRC4PasswordsInteroperate) {
  // The test skips when mutool cannot be run.
  if (RunCommand("mutool -v", CapturedStderr::Discard).status != 0) GTEST_SKIP() << "mutool is not installed";
  const std::string cli = CliPath();
  TempHome home;
  // Both passwords contain non-ASCII Latin letters, written in UTF-8.
  const std::string user = "p\xC3\xA4ssw\xC3\xB6rd", owner = "\xC3\xB3wn\xC3\xA9r";
  for (const char* level : {"40", "128"}) {
    SCOPED_TRACE(level);
    const std::string out = home.Dir() + "out" + level;
    fs::create_directories(out);
    const CommandRun run = RunCommand(Quote(cli) + " lock --level " + level + " --owner " + Quote(owner) +
                                       " --user " + Quote(user) + " --out " + Quote(out) + " " + Quote(Input("v13.pdf")));
    ASSERT_EQ(run.status, 0) << run.out;
    for (const std::string& password : {user, owner}) {
      const CommandRun mu = RunCommand("mutool draw -q -F txt -o - -p " + Quote(password) + " " +
                                        Quote(out + "/v13.pdf"), CapturedStderr::Discard);
      EXPECT_EQ(mu.status, 0);
      EXPECT_NE(mu.out.find("golf hotel india"), std::string::npos) << mu.out;
      // --password-mode=unicode has qpdf take the UTF-8 password as typed and convert it for the
      // RC4 handler itself.
      EXPECT_EQ(RunCommand("qpdf --password-mode=unicode --password=" + Quote(password) + " --check " +
                           Quote(out + "/v13.pdf")).status, 0);
    }
    // qpdf's copy with the same passwords, unlocked here with each.
    const std::string theirs = home.Dir() + "theirs" + level + ".pdf";
    // The 128-bit copy is told --use-aes=n so that qpdf writes RC4, as in the copies locked above.
    ASSERT_EQ(RunCommand("qpdf --allow-weak-crypto --encrypt " + Quote(user) + " " + Quote(owner) + " " + level +
                         (std::string(level) == "128" ? " --use-aes=n" : "") + " -- " +
                         Quote(FixturePath("lock_three_pages.pdf")) + " " + Quote(theirs)).status, 0);
    const std::string again = home.Dir() + "again" + level;
    fs::create_directories(again);
    // The owner password unlocks qpdf's copy, and the copy is locked again at aes256.
    const CommandRun unlock = RunCommand(Quote(cli) + " lock --level aes256 --unlock " + Quote(owner) +
                                          " --owner o --out " + Quote(again) + " " + Quote(theirs));
    EXPECT_EQ(unlock.status, 0) << unlock.out;
  }
}

}  // namespace
}  // namespace sarvane::app
