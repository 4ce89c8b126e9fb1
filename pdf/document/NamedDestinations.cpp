/*
 * Builds a table that maps names to explicit destinations, from either the catalog's /Dests
 * dictionary or the /Dests name tree of /Names. Every value is resolved through an ObjectStore.
 * Each destination array is cloned, and its page reference gets the document number. Both read
 * routines end with Sort, because Find's binary search needs the table sorted. The table is never
 * cleared by a read, so reading both sources merges them. Damaged input throws Error with
 * WrongKind, Damaged or Internal.
 */
#include "pdf/document/NamedDestinations.h"

#include <algorithm>

#include "pdf/document/Messages.h"
#include "platform/Exception.h"

namespace sarvane::pdf::doc {

// (a) and /a both give "a", so a string key and a name key reach the same entry.
std::optional<std::string> NamedDestinations::PlainName(const Object* name) {
  if (const auto* s = ObjectAs<StringObject>(name)) return s->Bytes();
  if (const auto* n = ObjectAs<NameObject>(name)) return n->BareName();
  return std::nullopt;
}

// Only arrays are kept; anything else adds nothing and raises no error.
void NamedDestinations::Add(int32_t documentNumber, std::string name, const Object* value) {
  // A name without a usable destination is left to the viewer, which still
  // finds it in the written /Dests or /Names: replacing it by null would
  // break the link.
  if (!value || !value->IsArray()) return;
  // The document number is set on the clone, because value is const.
  ObjectPtr destination = value->Clone();
  // Item 0 of a destination is its page. Only a Reference there gets documentNumber; a page given
  // as an integer stays as it is.
  if (auto* page = ObjectAs<Reference>(static_cast<ArrayObject*>(destination.get())->ItemAt(0))) {
    page->SetDocumentNumber(documentNumber);
  }
  entries_.emplace_back(std::move(name), std::move(destination));
}

// Entries from an earlier read sort before later ones of the same name.
void NamedDestinations::Sort() {
  // Stable: of two equal names the first in the file wins, as it would in a scan.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
}

// lower_bound gives the first entry not less than name. The equality check then returns the
// earliest of equal names, which Sort kept in reading order.
const Object* NamedDestinations::Find(std::string_view name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry& e, std::string_view t) { return e.first < t; });
  return it != entries_.end() && it->first == name ? it->second.get() : nullptr;
}

void NamedDestinations::ReadDestinationDictionary(const ObjectStore& store, int32_t documentNumber, Object* dests) {
  Object* resolved = store.Resolve(dests);
  // A missing or null /Dests reads nothing and raises no error.
  if (!resolved || resolved->IsNull()) return;
  const auto* dict = resolved->As<DictObject>();
  if (!dict) throw Error(ErrorCode::WrongKind, std::string(res::kDestsNotDictionary));
  for (int32_t i = 0; i < dict->Count(); ++i) {
    Object* value = store.Resolve(dict->ValueAt(i));
    if (!value || value->IsNull()) continue;  // a reference to nothing names nothing
    // A dictionary value is a destination dictionary; its /D holds the array.
    if (const auto* d = value->As<DictObject>()) value = store.Resolve(d->Lookup("/D"));
    // Unlike the tree, a value here that is no array, or a dictionary without a usable /D, throws
    // instead of being skipped.
    if (!value || !value->IsArray()) {
      throw Error(ErrorCode::Internal, Format(res::kDestinationNotArray, PrintableToken(BareNameOf(dict->KeyName(i)))));
    }
    Add(documentNumber, BareNameOf(dict->KeyName(i)), value);
  }
  Sort();
}

void NamedDestinations::ReadNameDictionary(const ObjectStore& store, int32_t documentNumber, Object* names) {
  Object* resolved = store.Resolve(names);
  if (!resolved || resolved->IsNull()) return;
  const auto* dict = resolved->As<DictObject>();
  if (!dict) throw Error(ErrorCode::WrongKind, std::string(res::kNamesNotDictionary));
  // A null is what the writer makes of a reference to nothing, and it reads
  // as one: no tree, where a reference to nothing gives none either.
  Object* dests = dict->Lookup("/Dests");
  if (!dests || dests->IsNull()) return;
  // The unresolved value is checked first. A reference that resolves to a non-dictionary is caught
  // later, in ReadTreeNode.
  if (!dests->IsIndirectReference() && !dests->IsDictionary()) {
    throw Error(ErrorCode::WrongKind, std::string(res::kNameTreeNodeNotDictionary));
  }
  Object* tree = store.Resolve(dests);
  if (!tree) return;
  std::unordered_set<int32_t> path;
  std::unordered_set<int32_t> seen;
  // The root's number goes into both sets, so a kid leading back to the root counts as a cycle. A
  // direct dictionary root has no number to record.
  if (const auto* root = dests->As<Reference>()) {
    path.insert(root->ObjectNumber());
    seen.insert(root->ObjectNumber());
  }
  ReadTreeNode(store, documentNumber, tree, 0, path, seen);
  Sort();
}

void NamedDestinations::ReadTreeNode(const ObjectStore& store, int32_t documentNumber, Object* node, int depth,
                                     std::unordered_set<int32_t>& path, std::unordered_set<int32_t>& seen) {
  // The root is depth 0, so nodes down to depth 256 are read and depth 257 throws.
  if (depth > kMaxTreeDepth) throw Error(ErrorCode::Damaged, Format(res::kNameTreeTooDeep, kMaxTreeDepth));
  const auto* dict = ObjectAs<DictObject>(node);
  if (!dict) throw Error(ErrorCode::WrongKind, std::string(res::kNameTreeNodeNotDictionary));

  if (const auto* kids = ObjectAs<ArrayObject>(store.Resolve(dict->Lookup("/Kids")))) {
    for (int32_t i = 0; i < kids->Count(); ++i) {
      if (kids->ItemAt(i)->IsNull()) continue;  // a kid written from a reference to nothing
      const auto* kid = ObjectAs<Reference>(kids->ItemAt(i));
      if (!kid) throw Error(ErrorCode::WrongKind, std::string(res::kNameTreeKidNotReference));
      const int32_t number = kid->ObjectNumber();
      // path holds only the ancestors of this node, so meeting one of them is a cycle. seen holds
      // every node read so far, so a kid listed twice, or shared by two branches, is read once.
      if (path.count(number)) throw Error(ErrorCode::Damaged, Format(res::kNameTreeCycle, number));
      if (!seen.insert(number).second) continue;
      // Resolve takes a non-const pointer; kid is only read through it.
      Object* target = store.Resolve(const_cast<Reference*>(kid));
      if (!target) continue;
      path.insert(number);
      ReadTreeNode(store, documentNumber, target, depth + 1, path, seen);
      // The number is removed after the subtree, so a later sibling that shares the subtree is not
      // taken for a cycle.
      path.erase(number);
    }
  }

  // Kids are read before /Names, so in a node that has both, the kids' names come first in reading
  // order.
  if (const auto* pairs = ObjectAs<ArrayObject>(store.Resolve(dict->Lookup("/Names")))) {
    // k + 1 < Count drops a trailing key without a value. For 5 items, the pairs read are 0-1 and
    // 2-3, and item 4 is ignored.
    for (int32_t k = 0; k + 1 < pairs->Count(); k += 2) {
      std::optional<std::string> key = PlainName(store.Resolve(pairs->ItemAt(k)));
      if (!key) continue;
      Object* value = store.Resolve(pairs->ItemAt(k + 1));
      if (!value || value->IsNull()) continue;
      if (const auto* d = value->As<DictObject>()) {
        value = store.Resolve(d->Lookup("/D"));
        // A destination dictionary without a usable /D is skipped, not refused.
        if (!value || value->IsNull()) continue;
      }
      if (!value->IsArray()) throw Error(ErrorCode::Internal, std::string(res::kUnexpectedObject));
      Add(documentNumber, std::move(*key), value);
    }
  }
}

}  // namespace sarvane::pdf::doc
