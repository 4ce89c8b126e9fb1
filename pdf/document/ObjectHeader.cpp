/*
 * Reads an "N G obj" header at p by matching two bounded digit runs separated by white space, as
 * Parser::IsWhitespace defines it. It returns both numbers and the position just past "obj", or
 * nothing if anything fails to match.
 */
#include "pdf/document/ObjectHeader.h"

#include "pdf/objects/Parser.h"

namespace sarvane::pdf::doc {

std::optional<ObjectHeader> ObjectHeaderAt(std::string_view data, size_t p) {
  constexpr size_t kMaxDigits = 10;
  auto skipSpace = [&] {
    while (p < data.size() && Parser::IsWhitespace(data[p])) ++p;
  };
  auto number = [&](int64_t& value) {
    const size_t from = p;
    value = 0;
    while (p < data.size() && p - from < kMaxDigits && data[p] >= '0' && data[p] <= '9') {
      value = value * 10 + (data[p++] - '0');
    }
    // The run must have at least one digit and must not be followed by another digit. An
    // eleven-digit run fails because its eleventh character is still a digit.
    return p > from && (p == data.size() || data[p] < '0' || data[p] > '9');
  };
  ObjectHeader header;
  skipSpace();
  if (!number(header.Number)) return std::nullopt;
  skipSpace();
  if (!number(header.Generation)) return std::nullopt;
  skipSpace();
  if (data.substr(p, 3) != "obj") return std::nullopt;
  header.End = p + 3;
  return header;
}

}  // namespace sarvane::pdf::doc
