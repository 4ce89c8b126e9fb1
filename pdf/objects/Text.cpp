/*
 * Converts between numbers, bytes and the text forms of PDF syntax: two number layouts (ten fixed
 * decimals and a short form with up to 15 digits), escaping of literal-string bodies, hex encoding
 * both ways, and FEFF-marked UTF-16 hex through the system code page. It also reads four-number
 * rectangles, makes random resource names, looks up text in a table and picks the words before a
 * position. The functions are free and keep no state. AppendReal hands large magnitudes to
 * AppendNumber, the Format helpers wrap the Append ones, and the random names are built with
 * AppendInteger.
 */
#include "pdf/objects/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "pdf/objects/Object.h"
#include "platform/CodePage.h"
#include "platform/Random.h"

namespace sarvane::pdf {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Compares four bytes at pos against "FEFF" ignoring case, and is false when fewer than four bytes
// remain.
bool IsFeffMarker(std::string_view text, size_t pos) {
  if (pos + 4 > text.size()) return false;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  return up(text[pos]) == 'F' && up(text[pos + 1]) == 'E' && up(text[pos + 2]) == 'F' &&
         up(text[pos + 3]) == 'F';
}
}  // namespace

void AppendInteger(std::string& out, int64_t value) {
  // 24 bytes hold any int64_t in decimal, sign included.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void AppendReal(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  // Round to 10 significant digits first, then lay the rounded value out
  // with 10 decimals.
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 9);
  // Reading the 10-significant-digit scientific text back gives the rounded value, e.g.
  // 612.00000000004 becomes 612, which is then laid out as "612.0000000000".
  double rounded = value;
  std::from_chars(buf, sci.ptr, rounded, std::chars_format::scientific);
  if (std::fabs(rounded) >= 1e10) {
    // An exponent is no PDF syntax: readers take "1.2e+10" for a bare word.
    AppendNumber(out, rounded);
    return;
  }
  auto fixed = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 10);
  std::string_view text(buf, static_cast<size_t>(fixed.ptr - buf));
  // A tiny negative value rounds to "-0.0000000000"; only '-', '0' and '.' remain, so the sign is
  // dropped.
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
    text.remove_prefix(1);  // no "-0.0000000000"
  }
  out += text;
}

void AppendNumber(std::string& out, double value) {
  // Residues of unit conversions (792 - 792 / 2.83464 * 2.83464) are zero.
  if (!std::isfinite(value) || std::fabs(value) < 1e-9) {
    out += '0';
    return;
  }
  // Large enough for the fixed form of the largest double, which has over 300 digits.
  char buf[400];
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  double rounded = value;
  // 15 significant digits remove binary noise, so 595.27440000001 is read back as 595.2744 before
  // the shortest fixed form is taken.
  std::from_chars(buf, sci.ptr, rounded, std::chars_format::scientific);
  // The shortest fixed form that reads back as the rounded value has at
  // most 15 significant digits and never an exponent.
  auto fixed = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  out.append(buf, fixed.ptr);
}

std::string FormatNumber(double value) {
  std::string out;
  AppendNumber(out, value);
  return out;
}

std::string FormatReal(double value) {
  std::string out;
  AppendReal(out, value);
  return out;
}

std::string EscapeLiteral(std::string_view bytes) {
  std::string out;
  // Room for one escaped byte in eight plus two, so most inputs need no reallocation.
  out.reserve(bytes.size() + bytes.size() / 8 + 2);
  for (char c : bytes) {
    switch (c) {
      case 8: out += "\\b"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeLiteral(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    char c = raw[i];
    // A lone backslash as the last byte is copied unchanged.
    if (c != '\\' || i + 1 >= raw.size()) {
      out += c;
      ++i;
      continue;
    }
    char n = raw[i + 1];
    switch (n) {
      case '(': case ')': case '\\': out += n; i += 2; continue;
      case 'b': out += '\b'; i += 2; continue;
      case 'f': out += '\f'; i += 2; continue;
      case 'n': out += '\n'; i += 2; continue;
      case 'r': out += '\r'; i += 2; continue;
      case 't': out += '\t'; i += 2; continue;
      default: break;
    }
    if (n >= '0' && n <= '7') {
      int value = 0;
      size_t j = i + 1;
      // Up to three octal digits are taken. "\0618" reads "061" as 49 and leaves '8' as a plain
      // byte; values above 255, such as "\777", keep only their low eight bits.
      for (int k = 0; k < 3 && j < raw.size() && raw[j] >= '0' && raw[j] <= '7'; ++k, ++j) {
        value = value * 8 + (raw[j] - '0');
      }
      out += static_cast<char>(value & 0xFF);
      i = j;
      continue;
    }
    // Unknown escape: the backslash stays and the next byte is read normally.
    out += '\\';
    ++i;
  }
  return out;
}

std::string BytesToHex(std::string_view bytes) {
  std::string out;
  // Exactly two digits per byte, so the output is sized once and filled by index.
  out.resize(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kHexDigits[b >> 4];
    out[2 * i + 1] = kHexDigits[b & 15];
  }
  return out;
}

std::string HexToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2 + 1);
  // Holds the first digit of a pending pair, or -1 when none is pending.
  int high = -1;
  for (char c : text) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>((high << 4) | v);
      high = -1;
    }
  }
  // An unpaired last digit becomes the high half: "4142 3" gives bytes 0x41, 0x42, 0x30.
  if (high >= 0) out += static_cast<char>(high << 4);
  return out;
}

std::string AnsiToUtf16Hex(std::string_view text) {
  const std::u16string wide = AnsiToUtf16(text);
  std::string out;
  out.reserve(wide.size() * 4);
  for (char16_t u : wide) {
    out += kHexDigits[(u >> 12) & 15];
    out += kHexDigits[(u >> 8) & 15];
    out += kHexDigits[(u >> 4) & 15];
    out += kHexDigits[u & 15];
  }
  return out;
}

std::string EncodeTextHex(std::string_view text) {
  std::string out = "FEFF";
  out += AnsiToUtf16Hex(text);
  return out;
}

std::u16string DecodeTextHex(std::string_view hex) {
  // White space may stand between the digits of a hexadecimal string.
  std::string text;
  text.reserve(hex.size());
  for (char c : hex) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\0') text += c;
  }
  // Without a leading marker, the digits are taken as bytes in the system code page, not as
  // UTF-16.
  if (!IsFeffMarker(text, 0)) return AnsiToUtf16(HexToBytes(text));

  std::u16string out;
  out.reserve(text.size() / 4);
  size_t pos = 4;
  const size_t size = text.size();
  // A single digit left at the end is dropped, while two or three are padded: "FEFF004" gives the
  // unit 0x0040.
  while (pos + 1 < size) {
    if (text[pos] == '.') {
      out += u'.';
      ++pos;
    }
    if (IsFeffMarker(text, pos)) pos += 4;
    if (pos >= size) break;
    // Four digits make one unit; missing digits at the end count as 0.
    unsigned unit = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int v = pos + k < size ? HexValue(text[pos + k]) : 0;
      // A non-hex character inside a unit counts as digit 0.
      unit = (unit << 4) | static_cast<unsigned>(v < 0 ? 0 : v);
    }
    out += static_cast<char16_t>(unit);
    pos += 4;
  }
  return out;
}

std::unique_ptr<StringObject> MakeTextString(std::string_view text) {
  if (SystemCodePage() == kCodePageWestern) return StringObject::Literal(text);
  std::string hex;
  // Four hex digits per byte plus the "FEFF" marker and the two brackets, which are stored in the
  // text.
  hex.reserve(text.size() * 4 + 6);
  hex += '<';
  hex += EncodeTextHex(text);
  hex += '>';
  return std::make_unique<StringObject>(std::move(hex), true);
}

std::array<double, 4> ReadRect(const ArrayObject& array) {
  std::array<double, 4> rect{};
  // Each of the first four items must be an integer or a real; anything else ends the read with
  // ErrorCode::WrongKind.
  for (int32_t i = 0; i < 4; ++i) {
    const Object* item = array.ItemAt(i);
    if (const auto* n = ObjectAs<IntegerObject>(item)) {
      rect[static_cast<size_t>(i)] = n->Value();
    } else if (const auto* r = ObjectAs<RealObject>(item)) {
      rect[static_cast<size_t>(i)] = r->Value();
    } else {
      throw Error(ErrorCode::WrongKind, std::string(sarvane::pdf::res::kUnexpectedObject));
    }
  }
  return rect;
}

namespace {
std::string RandomName(std::string_view prefix) {
  std::string out(prefix);
  AppendInteger(out, RandomBelow(2147483647));
  return out;
}
}  // namespace

std::string NewFontResourceName() { return RandomName("/ZmvFnt"); }
std::string NewImageResourceName() { return RandomName("/ZmvImg"); }
std::string NewGraphicsStateName() { return RandomName("/GS"); }

int32_t IndexOfText(std::span<const std::string_view> table, int32_t lastIndex, std::string_view text) {
  // Capped at the table's last index. A negative lastIndex or an empty table leaves last below 0,
  // so the loop is skipped and -1 returned.
  const int32_t last = std::min<int32_t>(lastIndex, static_cast<int32_t>(table.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) {
    if (table[static_cast<size_t>(i)] == text) return i;
  }
  return -1;
}

namespace {
// Tab is not a gap, so it stays part of a word.
bool IsWordGap(char c) { return c == ' ' || c == '\r' || c == '\n'; }
}  // namespace

// Backs over gaps to end, then over word bytes to start. For "ab  cd \n" and position 8, end stops
// at 6 and start at 4, giving "cd" and wordStart 4.
std::string LastWordBefore(std::string_view text, size_t position, size_t& wordStart) {
  size_t end = std::min(position, text.size());
  while (end > 0 && IsWordGap(text[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsWordGap(text[start - 1])) --start;
  wordStart = start == end ? std::min(position, text.size()) : start;
  return std::string(text.substr(start, end - start));
}

// Each found word is put in front, and the scan goes on from its start. For "ab  cd \n", position
// 8 and n 2, the result is " ab cd". An empty word ends the loop early.
std::string LastWordsBefore(std::string_view text, size_t position, int32_t n) {
  std::string out;
  size_t pos = std::min(position, text.size());
  for (int32_t i = 0; i < n; ++i) {
    size_t start = 0;
    std::string word = LastWordBefore(text, pos, start);
    if (word.empty()) break;
    out.insert(0, " " + word);
    pos = start;
  }
  return out;
}

}  // namespace sarvane::pdf
