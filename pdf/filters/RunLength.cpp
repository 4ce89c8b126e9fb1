/*
 * Encodes and decodes the run-length filter. The encoder tracks the current byte p and its repeat
 * count n. Runs of three or more go out as runs, and single bytes gather in the writer's literal
 * buffer, which is flushed before any run so output keeps input order. A pair becomes a run or
 * literals depending on its neighbours. The decoder requires the 128 marker as the last byte, then
 * reads length bytes up to it under DecodeLimit().
 */
#include "pdf/filters/RunLength.h"
#include "pdf/objects/Error.h"

#include <algorithm>
#include <cstdint>

#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

namespace {

constexpr unsigned char kEndOfData = 128;

class RunLengthWriter {
 public:
  // Room for input that is all literals: one length byte per 128 bytes, plus one for a partial
  // block and one for the marker.
  explicit RunLengthWriter(std::size_t sizeHint) { out_.reserve(sizeHint + sizeHint / 128 + 2); }

  // n copies of p: pairs of (129, p) for each full 128, then (257 - n, p). A
  // remainder of one comes out as byte 0, a one-byte literal, which reads the same.
  void Run(std::size_t n, char p) {
    // For example, 130 copies give (129, p) for 128 of them, then 257 - 2 = 255 for the last two.
    while (n > 128) {
      out_.push_back(static_cast<char>(129));
      out_.push_back(p);
      n -= 128;
    }
    out_.push_back(static_cast<char>(257 - n));
    out_.push_back(p);
  }

  void Literal(char c) { literals_.push_back(c); }
  bool HasLiterals() const { return !literals_.empty(); }

  void FlushLiterals() {
    std::string_view rest(literals_);
    // Full blocks of 128 take length byte 127; a 44-byte rest takes 43.
    while (rest.size() > 128) {
      out_.push_back(127);
      out_.append(rest.substr(0, 128));
      rest.remove_prefix(128);
    }
    if (!rest.empty()) {
      out_.push_back(static_cast<char>(rest.size() - 1));
      out_.append(rest);
    }
    literals_.clear();
  }

  std::string Finish() {
    out_.push_back(static_cast<char>(kEndOfData));
    return std::move(out_);
  }

 private:
  std::string out_;
  std::string literals_;
};

}  // namespace

std::string RunLengthEncode(std::string_view source) {
  RunLengthWriter w(source.size());
  if (source.empty()) return w.Finish();
  char p = source[0];
  std::size_t n = 1;
  bool noLiterals = true;
  const std::size_t size = source.size();
  for (std::size_t i = 1; i < size; ++i) {
    const char b = source[i];
    if (b == p) {
      ++n;
      // A third equal byte commits to a run, so pending literals are flushed ahead of it.
      if (n > 2 && !noLiterals) {
        w.FlushLiterals();
        noLiterals = true;
      }
    } else if (n >= 3) {
      w.Run(n, p);
      p = b;
      n = 1;
    } else if (n == 2) {
      // With no literals pending, a pair becomes the run (255, p). Between literals it joins them
      // when the next byte differs or input ends, where a run would cost an extra length byte.
      // When a second pair follows, as in BAACC, it ends the literals and goes out as a run.
      if (noLiterals) {
        w.Run(2, p);
      } else if (i + 1 == size || b != source[i + 1]) {
        // A pair between literals is cheaper kept as literal bytes.
        w.Literal(p);
        w.Literal(p);
        noLiterals = false;
      } else {
        w.FlushLiterals();
        w.Run(2, p);
        noLiterals = true;
      }
      p = b;
      n = 1;
    } else {
      w.Literal(p);
      noLiterals = false;
      p = b;
    }
  }
  // p is the last group: a single byte joins the literals, which are flushed before any final run.
  if (n == 1) w.Literal(p);
  if (w.HasLiterals()) w.FlushLiterals();
  if (n > 1) w.Run(n, p);
  return w.Finish();
}

std::string RunLengthDecode(std::string_view source) {
  if (source.empty() || static_cast<unsigned char>(source.back()) != kEndOfData)
    throw Error(ErrorCode::Filter, res::SRLEEndOfDataMarker);
  const std::size_t end = source.size() - 1;  // the final marker
  const std::size_t limit = DecodeLimit();
  std::string out;
  out.reserve(std::min(end * 2, limit));
  std::size_t i = 0;
  while (i < end) {
    const unsigned char len = static_cast<unsigned char>(source[i++]);
    if (len < 128) {
      const std::size_t count = std::size_t{len} + 1;
      // len + 1 bytes must remain before the marker, or the literal is cut short.
      if (end - i < count) throw Error(ErrorCode::Filter, res::SRLEUnexpectedEndOfFile);
      if (out.size() + count > limit) throw Error(ErrorCode::DecodeLimit, Format(sarvane::pdf::res::SDecodeLimit, limit));
      out.append(source.substr(i, count));
      i += count;
    } else if (len > 128) {
      if (i >= end) throw Error(ErrorCode::Filter, res::SRLEUnexpectedEndOfFile);
      const std::size_t count = 257 - std::size_t{len};
      if (out.size() + count > limit) throw Error(ErrorCode::DecodeLimit, Format(sarvane::pdf::res::SDecodeLimit, limit));
      out.append(count, source[i++]);
    } else {
      // A 128 anywhere before the last byte is a premature marker.
      throw Error(ErrorCode::Filter, res::SRLEPrematureEndOfData);
    }
  }
  return out;
}

}  // namespace sarvane::pdf
