/*
 * Implements message formatting, printable rendering of token bytes and strict decimal parsing.
 */
#include "platform/Exception.h"

#include <charconv>

namespace sarvane {

namespace detail {
// Each "%s" or "%d" takes the next argument's text whatever its type; "%" before any other
// character, or at the end, is copied. Example: "%s and %d" with "a" and -7 gives "a and -7".
std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(fmt.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c == '%' && i + 1 < fmt.size()) {
      char k = fmt[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((k == 's' || k == 'd') && next < args.size()) {
        out += args[next++].text;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
}  // namespace detail

namespace {
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {  // from_chars takes no plus sign
    ++first;
    // A sign after the plus is refused, since from_chars would accept "-5" from "+-5".
    if (first != last && *first == '-') return false;
  }
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value, 10);
  // Trailing text such as "abc" in "12abc" leaves ptr short of last.
  return ec == std::errc() && ptr == last;
}
}  // namespace

std::string PrintableToken(std::string_view bytes) {
  constexpr size_t kShown = 40;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      text += "0x";
      // The high and low nibbles give two uppercase digits, so byte 10 shows as 0x0A.
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
  }
  if (bytes.size() > kShown) text += "...";
  return text;
}

bool ParseInteger(std::string_view text, int32_t& value) { return ParseWhole(text, value); }
bool ParseInteger(std::string_view text, int64_t& value) { return ParseWhole(text, value); }

}  // namespace sarvane
