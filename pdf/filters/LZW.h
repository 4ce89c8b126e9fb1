#pragma once
// /LZWDecode (decoding only): 9- to 12-bit codes, most significant bit first,
// 256 clears the table, 257 ends the data.
#include <cstdint>

#include "pdf/filters/Filter.h"

namespace sarvane::pdf {

// The table grows to 4096 entries and then stays full until a clear code.
// A code that is not in the table (other than the one entry being defined) raises
// ErrorCode::Filter; output beyond DecodeLimit() raises ErrorCode::DecodeLimit.
std::string LZWDecode(std::string_view source, bool earlyChange = true);

}  // namespace sarvane::pdf
