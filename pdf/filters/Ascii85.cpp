/*
 * Converts between bytes and ASCII base-85 text. The encoder turns each four bytes into five
 * digits from "!" to "u", writes "z" for a full group of zeros and ends with "~>". The decoder
 * checks and strips that marker, skips white space and rebuilds the bytes group by group. Both
 * sides follow one rule for a short final group: n bytes become n+1 digits, and on decoding the
 * missing digits are read as "u" so the truncated bytes come out right.
 */
#include "pdf/filters/Ascii85.h"
#include "pdf/objects/Error.h"

#include <cstdint>

#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

namespace {

// Writes the top `bytes` bytes of v, most significant first, so a short final group keeps only its
// leading bytes.
void PutGroup(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (24 - 8 * i)));
}

// Five digits, or a final group padded with "u" digits.
uint32_t GroupValue(const uint8_t* digits, int count) {
  uint64_t v = 0;
  // Missing digits count as 84 ("u"), which rounds the value up so its leading bytes survive
  // truncation: "!!" gives 84*85*85 + 84*85 + 84 = 614124, whose top byte is 0.
  for (int i = 0; i < 5; ++i) v = v * 85 + (i < count ? digits[i] : 84);
  // Five digits can reach 85^5 - 1 = 4437053124, which is above 2^32 - 1. "s8W-!" is exactly
  // 0xFFFFFFFF, so "s8W-\"" fails here.
  if (v > UINT32_MAX) throw Error(ErrorCode::Filter, res::SAscii85GroupTooLarge);
  return static_cast<uint32_t>(v);
}

}  // namespace

std::string Ascii85Encode(std::string_view source) {
  std::string out;
  out.reserve(source.size() / 4 * 5 + 7);
  const auto* p = reinterpret_cast<const uint8_t*>(source.data());
  std::size_t left = source.size();
  char chars[5];
  while (left > 0) {
    int n = left >= 4 ? 4 : static_cast<int>(left);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | (i < n ? p[i] : 0);
    p += n;
    left -= n;
    // Only a full group of zeros becomes "z". A short zero group, such as a single zero byte,
    // becomes "!!", because "z" always decodes to four bytes.
    if (n == 4 && v == 0) {
      out.push_back('z');
      continue;
    }
    for (int i = 4; i >= 0; --i) {
      chars[i] = static_cast<char>(v % 85 + 33);
      v /= 85;
    }
    out.append(chars, n + 1);
  }
  out += "~>";
  return out;
}

std::string Ascii85Decode(std::string_view source) {
  if (source.size() < 2 || source.substr(source.size() - 2) != "~>")
    throw Error(ErrorCode::Filter, res::SEndOfDataMarker);
  source.remove_suffix(2);
  std::string out;
  out.reserve(source.size() / 5 * 4 + 4);
  uint8_t digits[5];
  int count = 0;
  for (unsigned char c : source) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c >= '!' && c <= 'u') {
      digits[count++] = static_cast<uint8_t>(c - 33);
      if (count == 5) {
        PutGroup(out, GroupValue(digits, 5), 4);
        count = 0;
      }
    } else if (c == 'z') {
      if (count != 0) throw Error(ErrorCode::Filter, res::SMisplacedZ);
      out.append(4, '\0');
    } else {
      throw Error(ErrorCode::Filter, res::SIllegalCharacter);
    }
  }
  // One digit carries too few bits to make even one byte.
  if (count == 1) throw Error(ErrorCode::Filter, res::SSingleFinalCharacter);
  if (count > 1) PutGroup(out, GroupValue(digits, count), count - 1);
  return out;
}

}  // namespace sarvane::pdf
