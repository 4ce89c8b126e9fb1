// The command line as a user meets it: a wrong command line is answered in
// one line that names the help, the help names both ciphers, and `info`
// shows the permissions a locked file holds as qpdf reads them, whichever
// password opened it, so that a lock can be confirmed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/DeclaredPermissions.h"
#include "tests/InteropSupport.h"

namespace sarvane::interop {
namespace {

class CliInterop : public ::testing::Test {
 protected:
  // Runs sarvane-cli with args in the scratch folder; stderr is kept apart.
  struct Run {
    int status;
    std::string out, err;
  };
  Run Cli(const std::string& args) {
    const std::string errFile = dir_.Dir() + "stderr.txt";
    // In braces, so that the redirection of stderr inside is the one that holds.
    const CommandRun r = RunCommand("{ cd " + Quote(dir_.Dir()) + " && SARVANE_HOME=" + Quote(dir_.Dir() + "home") +
                                        " " + Quote(CliPath()) + " " + args + " 2>" + Quote(errFile) + "; }",
                                    CapturedStderr::Discard);
    return {r.status, r.out, ReadFile(errFile)};
  }

  TempFolder dir_{"sarvane-cli"};
};

TEST_F(CliInterop, UsageErrorsAreOneLineThatNamesTheHelp) {
  const struct {
    std::string args;
    std::string line;
  } cases[] = {
      {"", "sarvane-cli: a command is needed: lock, info or rewrite (see sarvane-cli --help)"},
      {"--frobnicate", "sarvane-cli: unknown option '--frobnicate' (see sarvane-cli --help)"},
      {"unlock x.pdf", "sarvane-cli: unknown command 'unlock' (see sarvane-cli --help)"},
      {"lock --foo x.pdf", "sarvane-cli lock: unknown option '--foo' (see sarvane-cli lock --help)"},
      {"lock --owner o", "sarvane-cli lock: no input file (see sarvane-cli lock --help)"},
      {"lock --owner o --level 56 x.pdf",
       "sarvane-cli lock: --level must be 40, 128 or aes256 (see sarvane-cli lock --help)"},
      {"lock --user u x.pdf",
       "sarvane-cli lock: --owner is needed: without an owner password any reader opens the copy with full "
       "rights (--no-security writes it unencrypted) (see sarvane-cli lock --help)"},
      {"info", "sarvane-cli info: FILE missing (see sarvane-cli info --help)"},
      {"info a.pdf b.pdf", "sarvane-cli info: one FILE only (see sarvane-cli info --help)"},
      {"info --password", "sarvane-cli info: option '--password' needs a value (see sarvane-cli info --help)"},
      {"rewrite --encrypt 64 a.pdf b.pdf",
       "sarvane-cli rewrite: --encrypt takes 40, 128 or aes256, not '64' (see sarvane-cli rewrite --help)"},
      {"rewrite a.pdf", "sarvane-cli rewrite: give one input and one output file (see sarvane-cli rewrite --help)"},
      {"rewrite --encrypt 128 --user u a.pdf b.pdf",
       "sarvane-cli rewrite: --encrypt needs --owner: without an owner password any reader opens OUT with full rights "
       "(see sarvane-cli rewrite --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Run run = Cli(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line + "\n");
  }
}

TEST_F(CliInterop, HelpNamesAES256BesideRC4) {
  for (const char* args : {"--help", "lock --help", "info --help", "rewrite --help"}) {
    SCOPED_TRACE(args);
    const Run run = Cli(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("RC4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("AES-256"), std::string::npos) << run.out;
  }
}

// The text of a JSON member of info's one-line output, up to the next
// member (arrays of strings only hold no ',' of their own here).
std::string Member(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "<missing " + name + ">";
  const size_t start = at + key.size();
  const size_t end = json[start] == '[' ? json.find(']', start) + 1 : json.find(',', start);
  return json.substr(start, end - start);
}

// qpdf's permissions as info lists them.
std::string QpdfPermissionList(const std::string& file, const std::string& password) {
  const auto reported = QpdfPermissions(file, password);
  EXPECT_EQ(reported.size(), 8u) << file;
  std::string list;
  for (const auto& [permission, name] : sarvane::cli::kPermissionNames) {
    const auto it = reported.find(permission);
    if (it == reported.end() || !it->second) continue;
    list += (list.empty() ? "\"" : ",\"") + std::string(name) + "\"";
  }
  return "[" + list + "]";
}

TEST_F(CliInterop, InfoShowsThePermissionsWrittenInTheFileWhicheverPasswordOpenedIt) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  const std::string source = FixturePath("lock_three_pages.pdf");
  // Each file withholds something, so that a list of every permission
  // (what the owner password grants) cannot pass for it.
  const struct {
    const char* name;
    std::string make;  // the qpdf or sarvane-cli arguments, without input and output
    bool ours;         // made by sarvane-cli lock
    std::string user;  // the user password ("" for an owner-only lock)
  } cases[] = {
      {"qpdf RC4-40", "--encrypt usr own 40 --print=n --modify=n --", false, "usr"},
      {"qpdf RC4-40 owner only", "--encrypt '' own 40 --extract=n --annotate=n --", false, ""},
      {"qpdf RC4-128", "--encrypt usr own 128 --use-aes=n --print=low --extract=n --assemble=n --", false, "usr"},
      {"qpdf AES-128", "--encrypt usr own 128 --use-aes=y --form=n --accessibility=n --", false, "usr"},
      {"qpdf AES-256", "--encrypt usr own 256 --print=none --modify-other=n --", false, "usr"},
      {"qpdf AES-256 owner only", "--encrypt '' own 256 --extract=n --assemble=n --", false, ""},
      {"lock RC4-40", "--level 40 --owner own --user usr --deny print,copy", true, "usr"},
      {"lock RC4-128 owner only", "--level 128 --owner own --deny modify,annotate,fill", true, ""},
      {"lock AES-256", "--level aes256 --owner own --user usr --deny print,assemble,accessibility", true, "usr"},
      {"lock AES-256 owner only", "--level aes256 --owner own --deny copy", true, ""},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_.Dir() + "f" + std::to_string(index++) + "/";
    ASSERT_EQ(RunCommand("mkdir " + Quote(folder)).status, 0);
    const std::string file = folder + "lock_three_pages.pdf";
    const CommandRun made =
        c.ours ? RunCommand("SARVANE_HOME=" + Quote(dir_.Dir() + "home") + " " + Quote(CliPath()) + " lock " +
                            c.make + " --out " + Quote(folder) + " " + Quote(source))
               : RunCommand("qpdf --allow-weak-crypto " + c.make + " " + Quote(source) + " " + Quote(file));
    ASSERT_TRUE(made.status == 0 || (!c.ours && made.status == 3)) << made.out;

    const std::string permissions = QpdfPermissionList(file, "own");
    EXPECT_EQ(QpdfPermissionList(file, c.user), permissions);
    for (const std::string& password : {std::string("own"), c.user}) {
      SCOPED_TRACE("password '" + password + "'");
      const Run info = Cli("info --password " + Quote(password) + " " + Quote(file));
      ASSERT_EQ(info.status, 0) << info.err;
      const CommandRun shown = RunCommand("qpdf --show-encryption --password=" + Quote(password) + " " + Quote(file));
      EXPECT_EQ(Member(info.out, "permissions"), permissions);
      EXPECT_EQ(Member(info.out, "p"), Field(shown.out, "P"));
      EXPECT_EQ(Member(info.out, "revision"), Field(shown.out, "R"));
      const bool owner = shown.out.find("Supplied password is owner password") != std::string::npos;
      EXPECT_EQ(owner, password == "own") << shown.out;
      EXPECT_EQ(Member(info.out, "owner"), owner ? "true" : "false");
    }
  }
}

}  // namespace
}  // namespace sarvane::interop
