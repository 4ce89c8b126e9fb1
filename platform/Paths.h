#pragma once
// Where the program lives and keeps its files, and the desktop's shell open.
#include <string>

namespace sarvane {

// Full path of the running executable (/proc/self/exe).
std::string ExecutablePath();
// Its folder, with a trailing "/".
std::string ExecutableDir();
// The settings file's name. One beside the executable makes a portable copy.
inline constexpr char kSettingsFileName[] = "sarvane.ini";
// The folder a portable copy keeps everything in (settings, work files and,
// by default, its locked copies), with a trailing "/": SARVANE_HOME when set
// (created when missing; tests use it), else the executable's folder when a
// settings file sits there and the folder is writable. Empty for an
// installed copy, whatever its folder's permissions: root may write into
// /usr/bin, which is no place for a user's files.
std::string PortableHome();
// The folder of the settings file and the work folder, with a trailing "/":
// PortableHome() when there is one, else $XDG_CONFIG_HOME/sarvane
// (~/.config/sarvane). Created when missing.
std::string ApplicationHome();

// Opens a file, folder, web or mail address in the desktop's associated
// program (xdg-open), without waiting for it. False when it could not start.
bool ShellOpen(const std::string& target);

// Paths as the settings file and the user wrote them, split on the last "/"
// (no normalising: a folder the user typed comes back as typed).
// The folder as a prefix for names: a "/" appended unless it ends in one
// (an empty path stays empty, the current folder).
std::string WithTrailingSlash(const std::string& path);
// What follows the last "/": the whole path when there is none.
std::string FileNameOf(const std::string& path);
// What precedes the last "/", without it ("/" for a file in the root);
// empty for a bare name.
std::string FolderOf(const std::string& path);
// The file name's last "." and what follows it, or empty.
std::string ExtensionOf(const std::string& path);
// The path with its extension replaced by ext (which brings its "."), or
// with ext appended when the name has none.
std::string WithExtension(const std::string& path, const std::string& ext);
// Whether the path names a regular file, or a folder, after links.
bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace sarvane
