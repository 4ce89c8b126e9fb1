/*
 * Helpers for tests that drive other programs through the shell. RunCommand uses popen to capture
 * stdout, with stderr merged into it or discarded, and HaveQpdf and QpdfPermissions are built on
 * it. Quote makes the pieces of those command strings single shell words. Field and
 * QpdfPermissions pick values out of qpdf's text output, and TempFolder owns a mkdtemp folder that
 * it removes recursively when destroyed.
 */
#include "tests/InteropSupport.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sarvane::interop {

CommandRun RunCommand(const std::string& command, CapturedStderr stderrTo) {
  CommandRun r;
  // The redirect goes at the very end of the string, so it binds to the last simple command or to
  // a braced group; that is why callers wrap compound commands in braces.
  const char* redirect = stderrTo == CapturedStderr::Merge ? " 2>&1" : " 2>/dev/null";
  std::FILE* p = popen((command + redirect).c_str(), "r");
  // When popen fails, status stays -1 and out stays empty.
  if (!p) return r;
  char buf[4096];
  // Reads in 4 KiB blocks until end of file; append with a length keeps NUL bytes intact.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  // A command killed by a signal reports -1, not an exit code.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Quote(const std::string& text) {
  std::string q = "'";
  // Ends the quote, adds an escaped quote, and reopens it: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool HaveQpdf() { return RunCommand("qpdf --version").status == 0; }

std::string Field(const std::string& text, const std::string& key) {
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string::npos) {
    // Only matches at the start of a line. For the text "R = 4\nP = -3904\n", the key P is found
    // at offset 6, the " = " is skipped, and the result is "-3904".
    if (pos == 0 || text[pos - 1] == '\n') {
      const size_t start = text.find_first_not_of(" :=", pos + key.size());
      const size_t end = text.find('\n', pos);
      // A key followed only by separators up to the line end yields "". On a last line with no
      // newline, end is npos and substr takes the rest of the text.
      if (start == std::string::npos || start > end) return "";
      return text.substr(start, end - start);
    }
    pos += key.size();
  }
  return "<missing " + key + ">";
}

std::map<sarvane::pdf::Permission, bool> QpdfPermissions(const std::string& file, const std::string& password) {
  const CommandRun r = RunCommand("qpdf --show-encryption --password=" + Quote(password) + " " + Quote(file));
  static const std::pair<const char*, sarvane::pdf::Permission> kLines[] = {
      {"print low resolution: ", sarvane::pdf::AllowPrint},
      {"print high resolution: ", sarvane::pdf::AllowHighResPrint},
      {"extract for any purpose: ", sarvane::pdf::AllowCopy},
      {"extract for accessibility: ", sarvane::pdf::AllowAccessibility},
      {"modify document assembly: ", sarvane::pdf::AllowDocAssembly},
      {"modify forms: ", sarvane::pdf::AllowFormFill},
      {"modify annotations: ", sarvane::pdf::AllowAnnotation},
      {"modify other: ", sarvane::pdf::AllowModify},
  };
  std::map<sarvane::pdf::Permission, bool> result;
  for (const auto& [line, permission] : kLines) {
    const size_t at = r.out.find(line);
    if (at == std::string::npos) continue;
    // Checks the 7 characters after the label, so "not allowed" fails. A label qpdf never prints
    // is left out of the map entirely.
    result[permission] = r.out.compare(at + std::strlen(line), 7, "allowed") == 0;
  }
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string CliPath() { return SARVANE_CLI_PATH; }

std::string FixturePath(const std::string& name) { return std::string(SARVANE_SOURCE_ROOT "/tests/fixtures/") + name; }
std::string SourcePath(const std::string& relative) { return std::string(SARVANE_SOURCE_ROOT "/") + relative; }

TempFolder::TempFolder(const std::string& prefix) {
  // mkdtemp replaces the XXXXXX in place, which works on the string's own writable buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
  dir_ = tmpl + "/";
}

TempFolder::~TempFolder() {
  // Uses the error_code overload so that a failed removal cannot throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace sarvane::interop
