#pragma once
// Numbers of a file's structure (cross-reference sections, object stream
// headers), read the way repair depends on: a bad one raises
// ErrorCode::CrossReference, the code that makes reading rebuild the file's
// cross-reference rather than give up.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "pdf/objects/Error.h"
#include "pdf/objects/Messages.h"
#include "pdf/objects/Object.h"
#include "platform/Exception.h"

namespace sarvane::pdf::doc {

template <typename Integer>
Integer StructureInteger(std::string_view text) {
  Integer value = 0;
  if (!ParseInteger(text, value)) {
    throw Error(ErrorCode::CrossReference, Format(sarvane::pdf::res::kNotAnInteger, PrintableToken(text)));
  }
  return value;
}

// Types and object numbers are small; past int32 they mean nothing a reader
// could use, and so they read as the largest one.
inline int32_t Clamped32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The value of an integer object of either width, or nothing.
inline bool IntegerValue(const Object* object, int64_t& value) {
  const std::optional<int64_t> integer = sarvane::pdf::IntegerOf(object);
  if (integer) value = *integer;
  return integer.has_value();
}

}  // namespace sarvane::pdf::doc
