// sarvane-cli: the locking tool's work from a terminal.
#include <cstring>
#include <iostream>
#include <string>

#include "cli/OptionParser.h"

// Each command handler gets only the words after the command name and returns the process exit
// status.
int CmdLock(int argc, char** argv);
int CmdInfo(int argc, char** argv);
int CmdRewrite(int argc, char** argv);

namespace {

// The text printed for --help or -h; it lists the exit statuses that the commands return.
const char kUsage[] =
    "usage: sarvane-cli [--help] [--version] COMMAND [ARGS]\n"
    "\n"
    "Locks PDF files: RC4 (40 or 128 bits) or AES-256 encryption, owner and user\n"
    "passwords, reader permissions.\n"
    "\n"
    "options:\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "commands:\n"
    "  lock [OPTIONS] FILE...   write a locked copy of each file (lock --help)\n"
    "  info [--password P] FILE print what the file holds as JSON (info --help)\n"
    "  rewrite [OPTIONS] IN OUT write IN anew as OUT (rewrite --help)\n"
    "\n"
    "exit status:\n"
    "  0  success (lock: every file was locked)\n"
    "  1  failure, or a wrong command line\n"
    "  2  the password was refused (info, rewrite)\n";

}  // namespace

int main(int argc, char** argv) {
  // With no word after the program name there is no command to run, so this reports a usage error.
  if (argc < 2) return sarvane::cli::UsageError("", "a command is needed: lock, info or rewrite");
  // Only the first word is checked for the global options; an option that follows the command is
  // left to that command.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::cout << kUsage;
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::cout << "sarvane-cli " << SARVANE_VERSION << "\n";
    return 0;
  }
  // Dropping two words removes the program name and the command. For example, "sarvane-cli lock
  // a.pdf" reaches CmdLock with argc 1 and argv[0] "a.pdf".
  if (std::strcmp(argv[1], "lock") == 0) return CmdLock(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "info") == 0) return CmdInfo(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "rewrite") == 0) return CmdRewrite(argc - 2, argv + 2);
  const std::string word = argv[1];
  // A word that starts with '-' is reported as an unknown option, and any other word as an unknown
  // command.
  return sarvane::cli::UsageError("", (word.starts_with('-') ? "unknown option '" : "unknown command '") + word + "'");
}
