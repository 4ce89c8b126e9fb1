#pragma once
#include <cstdint>
#include <string>

#include "pdf/objects/Error.h"

namespace sarvane::pdf::doc {

// The error of a file damaged for a reason: "File is corrupted (reason)",
// the reason kept apart (Error::Detail) and the place when known.
Error CorruptedFileError(ErrorCode code, std::string reason, int32_t objectNumber = -1, int64_t offset = -1);

}  // namespace sarvane::pdf::doc
