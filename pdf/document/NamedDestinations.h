#pragma once
// NamedDestinations: the explicit destination of every name a document
// gives one, from the catalog's /Dests dictionary and the /Dests name tree
// of its /Names dictionary, found by name. Links, outline items and actions
// that name a destination get the explicit one while the document loads, so
// that a copy keeps them pointing at the right page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/objects/Object.h"
#include "pdf/objects/ObjectStore.h"

namespace sarvane::pdf::doc {

class NamedDestinations {
 public:
  // Deepest name tree a file may have.
  static constexpr int kMaxTreeDepth = 256;
  // The plain name (the bytes of a string, a name without its slash) and
  // the explicit destination.
  using Entry = std::pair<std::string, ObjectPtr>;

  // Each reads what its dictionary names into the table, the values
  // resolved through store, whose objects are those of documentNumber; a
  // damaged dictionary or tree raises an Error.
  void ReadDestinationDictionary(const ObjectStore& store, int32_t documentNumber, Object* dests);
  void ReadNameDictionary(const ObjectStore& store, int32_t documentNumber, Object* names);

  // The plain name a destination is named by: the bytes of a string, a
  // name without its slash; nothing for any other object.
  static std::optional<std::string> PlainName(const Object* name);

  // The destination of a plain name, or nullptr. Of two equal names the
  // first read wins.
  const Object* Find(std::string_view name) const;
  // Every entry, sorted by name.
  const std::vector<Entry>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  void ReadTreeNode(const ObjectStore& store, int32_t documentNumber, Object* node, int depth,
                    std::unordered_set<int32_t>& path, std::unordered_set<int32_t>& seen);
  void Add(int32_t documentNumber, std::string name, const Object* value);
  void Sort();

  std::vector<Entry> entries_;
};

}  // namespace sarvane::pdf::doc
