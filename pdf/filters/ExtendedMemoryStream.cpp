/*
 * Extends a memory stream with fixed-size big-endian reads and writes, a clamped relative move and
 * zero padding to a multiple of four. Each fixed read goes through ReadExact, which checks the
 * bytes left before reading. A short read therefore raises an error and leaves the position
 * unchanged.
 */
#include "pdf/filters/ExtendedMemoryStream.h"
#include "pdf/objects/Error.h"

#include "pdf/filters/Messages.h"
#include "platform/Exception.h"

namespace sarvane::pdf {

void ExtendedMemoryStream::ReadExact(void* buffer, int64_t count) {
  // The check comes before Read so that nothing is consumed on failure. Reading four bytes from
  // position 1 of three bytes fails, and the position stays 1.
  if (Size() - Position() < count) throw Error(ErrorCode::Filter, res::SStreamReadError);
  Read(buffer, count);
}

uint8_t ExtendedMemoryStream::ReadByte() {
  uint8_t b;
  ReadExact(&b, 1);
  return b;
}

uint16_t ExtendedMemoryStream::ReadUInt16() {
  uint8_t b[2];
  ReadExact(b, 2);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t ExtendedMemoryStream::ReadUInt32() {
  uint8_t b[4];
  ReadExact(b, 4);
  // Each byte is widened to uint32_t before shifting, which keeps b[0] << 24 out of signed int.
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

void ExtendedMemoryStream::WriteByte(uint8_t value) { Write(&value, 1); }

void ExtendedMemoryStream::WriteUInt16(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  Write(b, 2);
}

void ExtendedMemoryStream::WriteUInt32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  Write(b, 4);
}

void ExtendedMemoryStream::MoveBy(int64_t delta) {
  const int64_t pos = Position();
  int64_t target;
  // Clamps instead of seeking out of range: from position 5 in ten bytes, -10 gives 0 and +10
  // gives 10.
  if (delta < 0)
    target = -delta > pos ? 0 : pos + delta;
  else
    target = delta > Size() - pos ? Size() : pos + delta;
  Seek(target, soBeginning);
}

void ExtendedMemoryStream::PadTo4() {
  // The outer % 4 turns a remainder of zero into no padding: size 5 gives 3, and size 8 gives (4 -
  // 0) % 4 = 0.
  padCount_ = (4 - Size() % 4) % 4;
  // Writing goes on after the padding, so the position ends there.
  Seek(0, soEnd);
  static constexpr char kZeros[4] = {};
  if (padCount_ > 0) Write(kZeros, padCount_);
}

}  // namespace sarvane::pdf
