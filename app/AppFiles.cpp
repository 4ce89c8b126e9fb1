#include "app/AppFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

namespace sarvane::app {

std::string SettingsFileName() { return ApplicationHome() + kSettingsFileName; }

std::string WorkFolder() { return ApplicationHome() + "temp/"; }

std::string TemplatesFolder() { return TemplatesFolderFor(ExecutableDir()); }

std::string TemplatesFolderFor(const std::string& executableDir) {
  // An installed copy keeps read-only data under share/, as the file-system
  // standard asks; bin/ is no place for folders, and /usr/bin/date is already
  // a program's name.
  const std::string installed =
      std::filesystem::path(executableDir + "../share/sarvane/templates/").lexically_normal().string();
  return IsFolder(installed) ? installed : executableDir;
}

std::string DefaultOutputFolder() {
  // A portable copy keeps its copies beside it; an installed one in the
  // user's home, where a file manager shows them.
  if (std::string portable = PortableHome(); !portable.empty()) return portable;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/Sarvane/";
}

std::string CreateOutputFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return WithTrailingSlash(dir);
}

bool IsWritableFolder(const std::string& dir) {
  return !dir.empty() && IsFolder(dir) && access(dir.c_str(), W_OK | X_OK) == 0;
}

bool CreateWorkFolder() {
  std::string dir = WorkFolder();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // lstat without the trailing "/": a symbolic link planted in place of the
  // folder is not followed.
  std::string noSlash = dir.substr(0, dir.size() - 1);
  struct stat st{};
  if (lstat(noSlash.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 07777) != S_IRWXU && chmod(dir.c_str(), S_IRWXU) != 0) return false;
  return true;
}

bool RestrictToOwner(const std::string& fileName) {
  return IsRegularFile(fileName) && chmod(fileName.c_str(), S_IRUSR | S_IWUSR) == 0;
}

}  // namespace sarvane::app
