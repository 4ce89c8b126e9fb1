/*
 * Decodes LZW codes read most significant bit first from a bit accumulator, widening from 9 to 12
 * bits as the table fills. Each string is rebuilt by following prefix links backward into the
 * output. The table lives on the heap because its four 4096-entry arrays are large for the stack.
 * earlyChange makes each widening happen one code sooner. Every output growth is checked against
 * DecodeLimit() before the string is resized.
 */
#include "pdf/filters/LZW.h"
#include "pdf/objects/Error.h"

#include <algorithm>
#include <memory>

#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEndOfData = 257;
constexpr unsigned kFirstFree = 257;  // 257 gets a placeholder so later codes line up
constexpr unsigned kMaxEntries = 4096;
// Marks entries that have no prefix. The value is above 4095, so it can never collide with a real
// code.
constexpr unsigned kNoPrefix = 0xFFFF;

// Each entry is its prefix code plus one byte, so strings are never copied into
// the table; length and first byte make output and the next entry O(1) to find.
struct LZWTable {
  uint16_t prefix[kMaxEntries];
  uint16_t length[kMaxEntries];
  uint8_t suffix[kMaxEntries];
  uint8_t first[kMaxEntries];
  // Next code to be defined, which also bounds which codes count as known.
  unsigned count = 0;

  LZWTable() {
    for (unsigned i = 0; i < 256; ++i) {
      prefix[i] = kNoPrefix;
      length[i] = 1;
      suffix[i] = first[i] = static_cast<uint8_t>(i);
    }
    // The clear code gets an empty entry; it is handled before any table lookup.
    prefix[kClear] = kNoPrefix;
    length[kClear] = 0;
    suffix[kClear] = first[kClear] = 0;
    count = kFirstFree;
  }
};

}  // namespace

std::string LZWDecode(std::string_view source, bool earlyChange) {
  auto table = std::make_unique<LZWTable>();
  LZWTable& t = *table;
  const unsigned early = earlyChange ? 1 : 0;
  const std::size_t limit = DecodeLimit();

  std::string out;
  // Reserves room for about 3:1 expansion, never beyond the limit.
  out.reserve(std::min(source.size() * 3, limit));

  const auto* data = reinterpret_cast<const uint8_t*>(source.data());
  const std::size_t size = source.size();
  std::size_t pos = 0;
  uint32_t bits = 0;  // pending input bits, right-aligned
  unsigned bitCount = 0;
  unsigned width = 9;
  unsigned prev = kNoPrefix;

  for (;;) {
    // Bytes are shifted in until a whole code is pending: at most 11 leftover bits plus 8, so 19
    // bits fit easily. Higher stale bits are removed by the mask below.
    while (bitCount < width && pos < size) {
      bits = (bits << 8) | data[pos++];
      bitCount += 8;
    }
    // Fewer bits than a code remain, so they are dropped and the output so far is returned.
    if (bitCount < width) break;  // the data ended without an end code
    const unsigned code = (bits >> (bitCount - width)) & ((1u << width) - 1);
    bitCount -= width;

    // Old entries need no erasing: only codes below count are read, and each slot is rewritten
    // before count passes it.
    if (code == kClear) {
      t.count = kFirstFree;
      width = 9;
      prev = kNoPrefix;
      continue;
    }
    if (code == kEndOfData) break;

    unsigned firstByte;
    std::size_t start = out.size();
    // Known code: length gives the end position, and the prefix chain is walked from the last byte
    // back to the first.
    if (code < t.count) {
      const std::size_t len = t.length[code];
      // out never exceeds limit, so limit - start cannot underflow.
      if (len > limit - start) throw Error(ErrorCode::DecodeLimit, Format(sarvane::pdf::res::SDecodeLimit, limit));
      out.resize(start + len);
      unsigned c = code;
      for (std::size_t k = len; k-- > 0;) {
        out[start + k] = static_cast<char>(t.suffix[c]);
        c = t.prefix[c];
      }
      firstByte = t.first[code];
    } else if (code == t.count && prev != kNoPrefix) {
      // The code being defined right now: previous string plus its own first byte.
      const std::size_t len = std::size_t{t.length[prev]} + 1;
      if (len > limit - start) throw Error(ErrorCode::DecodeLimit, Format(sarvane::pdf::res::SDecodeLimit, limit));
      out.resize(start + len);
      firstByte = t.first[prev];
      out[start + len - 1] = static_cast<char>(firstByte);
      unsigned c = prev;
      for (std::size_t k = len - 1; k-- > 0;) {
        out[start + k] = static_cast<char>(t.suffix[c]);
        c = t.prefix[c];
      }
    } else {
      throw Error(ErrorCode::Filter, Format(res::SLZWInvalidCode, code));
    }

    // Once 4096 entries exist, nothing more is added and codes stay 12 bits until a clear.
    if (t.count < kMaxEntries) {
      const unsigned n = t.count++;
      t.suffix[n] = static_cast<uint8_t>(firstByte);
      // After the start or a clear, this fills slot 257 with a one-byte placeholder. That slot is
      // never read, because 257 is caught as the end code first, and the next real entry lands on
      // 258.
      if (prev == kNoPrefix) {
        t.prefix[n] = kNoPrefix;
        t.length[n] = 1;
        t.first[n] = static_cast<uint8_t>(firstByte);
      } else {
        t.prefix[n] = static_cast<uint16_t>(prev);
        t.length[n] = static_cast<uint16_t>(t.length[prev] + 1);
        t.first[n] = t.first[prev];
      }
      // With earlyChange the width grows when count reaches 511, 1023 or 2047; without it, at 512,
      // 1024 or 2048.
      if (width < 12 && t.count + early == (1u << width)) ++width;
    }
    prev = code;
  }
  return out;
}

}  // namespace sarvane::pdf
