#pragma once
// /FlateDecode through zlib, with the zlib wrapper (header and Adler-32).
#include "pdf/filters/Filter.h"

namespace sarvane::pdf {

// zlib's level for a level index 0..3 (0, 1, -1, 9); ErrorCode::Filter otherwise.
int FlateZlibLevel(int levelIndex);

std::string FlateEncode(std::string_view source, int levelIndex = kDefaultLevelIndex);
// Inflates until the zlib stream ends or the input runs out. Bytes after the
// stream end, a missing checksum and a wrong checksum are tolerated: many writers
// produce them and the inflated data is sound. Corrupt deflate data raises
// ErrorCode::Filter; output beyond DecodeLimit() raises ErrorCode::DecodeLimit.
std::string FlateDecode(std::string_view source);

}  // namespace sarvane::pdf
