/*
 * Finds where the program and its settings live, splits paths the user wrote on their last "/"
 * without normalising them, and hands targets to the desktop through a shell. PortableHome settles
 * the question first: SARVANE_HOME when set, else the executable's folder, but only when a
 * settings file sits there and the folder is writable. ApplicationHome uses that folder when there
 * is one and otherwise falls back to XDG_CONFIG_HOME, then HOME/.config, then /tmp. Every folder
 * these return ends in "/".
 */
#include "platform/Paths.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace sarvane {

namespace fs = std::filesystem;

std::string ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read this is empty, and so is ExecutableDir, because FolderOf("") and
  // WithTrailingSlash("") both stay empty; PortableHome checks for that.
  return ec ? std::string() : p.string();
}

std::string ExecutableDir() { return WithTrailingSlash(FolderOf(ExecutablePath())); }

namespace {
bool EnsureDirectory(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Success is judged by whether a folder is there afterwards, so a folder that already existed
  // counts, and a regular file under that name does not.
  return IsFolder(dir);
}
}  // namespace

std::string PortableHome() {
  // An empty SARVANE_HOME is treated as unset.
  if (const char* home = std::getenv("SARVANE_HOME"); home && *home) {
    EnsureDirectory(home);
    return WithTrailingSlash(home);
  }
  const std::string exeDir = ExecutableDir();
  if (exeDir.empty() || !IsRegularFile(exeDir + kSettingsFileName)) return {};
  // exeDir already ends in "/", so it is returned as it is.
  return access(exeDir.c_str(), W_OK | X_OK) == 0 ? exeDir : std::string();
}

std::string ApplicationHome() {
  if (std::string portable = PortableHome(); !portable.empty()) return portable;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else base = "/tmp";
  std::string dir = base + "/sarvane";
  EnsureDirectory(dir);
  return WithTrailingSlash(dir);
}

bool ShellOpen(const std::string& target) {
  // xdg-open may run the opened program in the foreground when no desktop
  // answers; a shell puts it in the background so the caller never waits.
  const char* argv[] = {"sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "sh", target.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  // This waits only for the shell, which exits once xdg-open is in the background, so the status
  // is the shell's and not the opened program's.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string WithTrailingSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string WithExtension(const std::string& path, const std::string& ext) {
  std::string name = FileNameOf(path);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return path + ext;
  // For "/a/x.pdf" the name is "x.pdf" with the dot at 1, so the last 4 bytes, ".pdf", are cut
  // before ext is appended.
  return path.substr(0, path.size() - (name.size() - dot)) + ext;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace sarvane
