#pragma once
// CrossReferenceReader: where a file's objects are and what its trailers say.
// It reads the chain of cross-reference sections that startxref leads to
// (tables, streams and hybrids of both, older sections first so that newer
// entries win) and gathers the trailer entries on the way; when that chain
// cannot be used it rebuilds both by scanning the file for object headers
// (CrossReferenceRepair.cpp), as every widely used reader does.
//
// It knows the file's bytes and the cross-reference, nothing of the
// document's objects: the few things it needs from the object layer (an
// object read at an offset, a reference followed) come through Services.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "pdf/filters/FilterChain.h"
#include "pdf/objects/Error.h"
#include "pdf/objects/Object.h"
#include "pdf/objects/Parser.h"
#include "pdf/objects/XRefTable.h"

namespace sarvane::pdf::doc {

class CrossReferenceReader {
 public:
  // PDF's own limit on the number of indirect objects of a file.
  static constexpr int32_t kMaxObjectNumber = 8388607;

  // Each may be left empty: no warnings or status then, and no
  // cross-reference stream can be read without ObjectAt.
  struct Services {
    // The indirect object whose header is at offset, stream data included
    // (a cross-reference stream); nullptr when there is none.
    std::function<std::unique_ptr<IndirectObject>(int64_t offset)> ObjectAt;
    // Follows a reference; a direct object stands for itself.
    ObjectResolver Resolve;
    // A defect that reading tolerated.
    WarningSink Warn;
    // What is being read, for a status line.
    std::function<void(std::string_view)> Status;
    // An information dictionary written into a trailer itself.
    std::function<void(ObjectPtr info)> DirectInformation;
  };

  // Fills entries and trailer, which the caller owns and which the object
  // reads of Services may consult while a section is being read.
  CrossReferenceReader(Parser& file, XRefTable& entries, TrailerInfo& trailer, Services services);

  // Reads the chain from startxref and checks that the catalog is where it
  // says. A fault that a rebuilt cross-reference may cure raises
  // ErrorCode::CrossReference.
  void Read();
  // Clears what Read gathered and rebuilds it by scanning the file; cause is
  // what made reading fail, reported with the repair. Raises
  // ErrorCode::Damaged when the scan finds no catalog.
  void Rebuild(const Error& cause);

  // The trailer's /ID as written (an array or a reference to one); the
  // caller resolves a reference once the entries are complete.
  ObjectPtr TakeIdentifier() { return std::move(identifier_); }
  // The largest /Size any trailer gave.
  int32_t LargestSize() const { return largestSize_; }

 private:
  enum class SectionKind { None, Table, Stream };
  std::pair<SectionKind, int64_t> SectionAt(int64_t offset) const;
  void CheckCatalogPlacement() const;
  void CheckObjectNumber(int64_t objectNumber) const;
  void ReadChain(int64_t start, SectionKind kind);
  void ApplyTrailerEntries(const DictObject& dict);
  void StoreTableSection(int64_t offset);
  void StoreStreamSection(int64_t offset);
  const Object* Resolved(const Object* object) const;
  void Warn(ErrorCode code, std::string message, int32_t objectNumber, int64_t offset) const;
  void Status(std::string_view text) const;
  std::unique_ptr<IndirectObject> ObjectAt(int64_t offset) const;
  // Offset of the first object header at or after position, or -1.
  int64_t FirstObjectHeaderAfter(int64_t position) const;

  Parser& file_;
  XRefTable& entries_;
  TrailerInfo& trailer_;
  Services services_;
  int64_t fileSize_;
  ObjectPtr identifier_;
  int32_t largestSize_ = 0;
  bool directInformation_ = false;  // a trailer held the information dictionary itself
};

}  // namespace sarvane::pdf::doc
