#include "pdf/filters/Filter.h"
#include "pdf/objects/Error.h"

#include <atomic>

#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

namespace {
// Read by every decode, on whatever thread a job runs.
std::atomic<std::size_t> gDecodeLimit{kDefaultDecodeLimit};
}

std::size_t DecodeLimit() { return gDecodeLimit; }
void SetDecodeLimit(std::size_t limit) { gDecodeLimit = limit; }

void CheckDecodeLimit(std::size_t size) {
  const std::size_t limit = gDecodeLimit;
  if (size > limit) throw Error(ErrorCode::DecodeLimit, Format(sarvane::pdf::res::SDecodeLimit, limit));
}

std::string StreamBytes(ByteStream& source) {
  // The library's streams are nearly always in memory: no copy through Read.
  if (const auto* memory = dynamic_cast<const MemoryStream*>(&source)) return std::string(memory->Bytes());
  const int64_t saved = source.Position();
  source.Seek(0, soBeginning);
  std::string bytes = source.ReadBytes(source.Size());
  source.Seek(saved, soBeginning);
  return bytes;
}

}  // namespace sarvane::pdf
