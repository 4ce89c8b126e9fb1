#pragma once
// /ASCII85Decode: five characters "!".."u" per four bytes, "z" for four zeros,
// "~>" at the end.
#include "pdf/filters/Filter.h"

namespace sarvane::pdf {

std::string Ascii85Encode(std::string_view source);
// The data must end in "~>"; no "<~" prefix is accepted. A group whose value
// does not fit in four bytes raises ErrorCode::Filter.
std::string Ascii85Decode(std::string_view source);

}  // namespace sarvane::pdf
