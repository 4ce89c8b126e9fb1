/*
 * Holds an INI file as a list of lines, each with its own line end, so Text rebuilds the file byte
 * for byte. Lookups parse lines on every call: FindSection bounds a section, then FindKey searches
 * inside that range. WriteString edits the list, saves the whole text, and restores a copy of the
 * old list when saving fails, so memory and disk agree after every call.
 */
#include "app/IniFile.h"

#include <sys/stat.h>

#include <charconv>
#include <cstddef>
#include <cstdio>

#include "platform/FileData.h"
#include "platform/ReplacingFile.h"

namespace sarvane::app {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only A to Z are folded; code page bytes beyond ASCII are compared as they are, so no locale
// changes a match.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// "[Name]" (blanks allowed around the brackets and the name); a header whose
// "]" is missing names the rest of the line, as the Windows functions read it.
bool ParseSectionLine(std::string_view text, std::string_view& name) {
  std::string_view t = Trim(text);
  if (t.empty() || t.front() != '[') return false;
  t.remove_prefix(1);
  size_t close = t.find(']');
  // With no "]", "[Pos" names "Pos"; text after a "]", as in "[P] x", is ignored.
  name = Trim(close == std::string_view::npos ? t : t.substr(0, close));
  return true;
}

// "Key=Value": the key is trimmed, the value is everything after the first "=".
bool ParseKeyLine(std::string_view text, std::string_view& key, std::string_view& value) {
  std::string_view t = Trim(text);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  // The "=" is sought in the untrimmed text, so the value keeps the blanks after it: "K= a " gives
  // " a ".
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(text.substr(0, eq));
  if (key.empty()) return false;
  value = text.substr(eq + 1);
  return true;
}

// The explicit length keeps the NUL in the set; a plain literal would end at it.
bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool ValidSectionName(std::string_view s) {
  // A name must read back as written: end blanks would be trimmed away by ParseSectionLine, and a
  // "]" would end the name early.
  return !s.empty() && Trim(s).size() == s.size() && !HasLineBreakOrNul(s) && s.find(']') == std::string_view::npos;
}

bool ValidKeyName(std::string_view s) {
  // An "=" would split the key, and a leading ";" or "[" would turn the line into a comment or a
  // header.
  return !s.empty() && Trim(s).size() == s.size() && !HasLineBreakOrNul(s) &&
         s.find('=') == std::string_view::npos && s.front() != ';' && s.front() != '[';
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::string data;
  if (!ReadWholeFile(fileName_, data)) return;
  size_t pos = 0;
  // A final line end adds no empty last line; only a last line without one gets an empty eol.
  // Example: "a\r\nb" gives {"a","\r\n"} and {"b",""}.
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) {
      lines_.push_back({data.substr(pos), std::string()});
      break;
    }
    const bool crlf = nl > pos && data[nl - 1] == '\r';
    const size_t end = crlf ? nl - 1 : nl;
    lines_.push_back({data.substr(pos, end - pos), crlf ? std::string("\r\n") : std::string("\n")});
    pos = nl + 1;
  }
}

// The range ends at the next header of any name, so a later section of the same name neither
// extends nor replaces the first.
bool IniFile::FindSection(std::string_view section, SectionRange& range) const {
  bool found = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view text = lines_[i].text;
    // A byte order mark left by an editor must not hide the first section.
    if (i == 0 && text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    std::string_view name;
    if (!ParseSectionLine(text, name)) continue;
    if (found) {
      range.end = i;
      return true;
    }
    if (SameNameAscii(name, section)) {
      found = true;
      range.header = i;
    }
  }
  if (found) range.end = lines_.size();
  return found;
}

bool IniFile::FindKey(const SectionRange& range, std::string_view key, size_t& line) const {
  for (size_t i = range.header + 1; i < range.end; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(lines_[i].text, k, v) && SameNameAscii(k, key)) {
      line = i;
      return true;
    }
  }
  return false;
}

bool IniFile::SectionExists(std::string_view section) const {
  SectionRange range{};
  return FindSection(section, range);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  SectionRange range{};
  size_t line = 0;
  return FindSection(section, range) && FindKey(range, key, line);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  SectionRange range{};
  size_t line = 0;
  if (!FindSection(section, range) || !FindKey(range, key, line)) return std::string(def);
  std::string_view k, v;
  ParseKeyLine(lines_[line].text, k, v);
  return std::string(v);
}

bool IniFile::TryParseInteger(std::string_view text, int32_t& value) {
  std::string_view t = Trim(text);
  // The size check sends a bare "0x" to the decimal parse, which fails on the "x"; "-0x10" also
  // goes there and fails.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    // Hexadecimal is a 32-bit pattern: 0xFFFFFFFF is -1.
    uint32_t u = 0;
    // from_chars on an unsigned type takes no sign, and a value past 32 bits, such as 0x100000000,
    // sets an error.
    auto [ptr, ec] = std::from_chars(t.data() + 2, t.data() + t.size(), u, 16);
    if (ec != std::errc() || ptr != t.data() + t.size()) return false;
    value = static_cast<int32_t>(u);
    return true;
  }
  // from_chars accepts a leading "-" but not "+", so one "+" is stripped here; "++1" and "+-1" are
  // rejected explicitly.
  bool plus = !t.empty() && t.front() == '+';
  if (plus) t.remove_prefix(1);
  if (t.empty() || t.front() == '+' || (plus && t.front() == '-')) return false;
  int32_t v = 0;
  // Out of range input such as 2147483648 sets ec; trailing text such as "12abc" or "1 2" leaves
  // ptr short of the end.
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
  if (ec != std::errc() || ptr != t.data() + t.size()) return false;
  value = v;
  return true;
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  int32_t v = 0;
  // The empty default makes a missing key fail the parse, so def covers both a missing key and a
  // non-number.
  return TryParseInteger(ReadString(section, key, std::string_view()), v) ? v : def;
}

std::string IniFile::NewLineEnd() const {
  for (const Line& l : lines_)
    if (!l.eol.empty()) return l.eol;
  return "\n";
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!ValidSectionName(section) || !ValidKeyName(key) || HasLineBreakOrNul(value)) return false;
  std::vector<Line> before = lines_;
  std::string keyLine = std::string(key) + "=" + std::string(value);
  std::string eol = NewLineEnd();
  SectionRange range{};
  size_t line = 0;
  if (FindSection(section, range)) {
    if (FindKey(range, key, line)) {
      // The whole line is rewritten, so the key takes the case passed in: "k=old" becomes "K=new".
      lines_[line].text = std::move(keyLine);
    } else {
      // After the section's last key, so that blank lines and comments
      // between sections stay where they are.
      size_t at = range.header + 1;
      // at ends one past the last key line, or just after the header. Example: in
      // "[P]\nA=1\n\n[Q]", at becomes 2, ahead of the blank line.
      for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string_view k, v;
        if (ParseKeyLine(lines_[i].text, k, v)) at = i + 1;
      }
      // The line before the insertion point may be a last line without a line end; without one the
      // new key would join it.
      if (lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(keyLine), eol});
    }
  } else {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
    std::string header(1, '[');
    header.append(section).push_back(']');
    lines_.push_back({std::move(header), eol});
    lines_.push_back({std::move(keyLine), eol});
  }
  if (Save()) return true;
  lines_ = std::move(before);
  return false;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

bool IniFile::Save() const {
  const std::string data = Text();
  ReplacingFile file(fileName_);
  // The file holds passwords: readable by its owner only.
  return file.SetMode(S_IRUSR | S_IWUSR) && file.Write(data.data(), data.size()) && file.Commit(true);
}

}  // namespace sarvane::app
