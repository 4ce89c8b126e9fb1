#pragma once
// What every stream filter shares: the guard against decompression bombs,
// the Flate level index, and the bytes of a stream.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/ByteStream.h"
#include "platform/Exception.h"

#include "pdf/objects/Error.h"
#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

// The most bytes one decoding step may produce. Real streams stay far below the
// default (1 GiB); hostile ones that inflate without end are stopped here.
std::size_t DecodeLimit();
void SetDecodeLimit(std::size_t limit);
inline constexpr std::size_t kDefaultDecodeLimit = std::size_t{1} << 30;

// Raises ErrorCode::DecodeLimit when size is above DecodeLimit().
void CheckDecodeLimit(std::size_t size);

// Flate level index: 0 none, 1 fastest, 2 zlib's default, 3 maximum.
inline constexpr int kDefaultLevelIndex = 2;

// All bytes of a stream from position 0; its position is left where it was.
std::string StreamBytes(ByteStream& source);

}  // namespace sarvane::pdf
