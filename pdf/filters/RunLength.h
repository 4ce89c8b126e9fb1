#pragma once
// /RunLengthDecode: length bytes below 128 introduce literals, above 128 runs,
// 128 ends the data.
#include "pdf/filters/Filter.h"

namespace sarvane::pdf {

// Empty input encodes to the end marker alone.
std::string RunLengthEncode(std::string_view source);
// The data must end in 128; output beyond DecodeLimit() raises ErrorCode::DecodeLimit.
std::string RunLengthDecode(std::string_view source);

}  // namespace sarvane::pdf
