/*
 * Reads and edits the document-level JavaScript name tree under the catalog's /Names dictionary.
 * SetDocumentScript gets or makes the name dictionary and strips every pair with the name from the
 * whole tree. It then files a new action object in one of three ways: as a sorted pair in a flat
 * tree, as a fresh root, or as a new leaf under /Kids. DocumentScript walks the same tree depth
 * first and returns the first match's /JS string. Both walks stop past kMaxDepth levels, and
 * dropped values go through ReleaseDropped so use counts stay right.
 */
#include "pdf/document/DocumentScripts.h"

#include <memory>

#include "pdf/document/UseCounts.h"
#include "pdf/objects/ByteStream.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// A tree deeper than this is taken as a reference loop.
constexpr int kMaxDepth = 32;

// A key that does not resolve to a string reads as empty, so it matches only an empty name.
std::string KeyBytes(const ObjectStore& store, Object* key) {
  const auto* text = ObjectAs<StringObject>(store.Resolve(key));
  return text ? text->Bytes() : std::string();
}

// Removes the pairs of name from the node's /Names and from every node below.
void RemoveNamed(ObjectStore& store, DictObject& node, const std::string& name, int depth) {
  if (depth > kMaxDepth) return;
  if (auto pairs = store.ResolveArray(node.Lookup("/Names")); pairs && !pairs.IsWrapped()) {
    // Walks back from the last whole pair, so a deletion never shifts pairs not yet seen; a
    // trailing odd item is skipped. With 5 items, i takes 2 then 0.
    for (int32_t i = (pairs->Count() & ~1) - 2; i >= 0; i -= 2) {
      if (KeyBytes(store, pairs->ItemAt(i)) != name) continue;
      // The value is taken out before the key is deleted, since after that delete it would sit at
      // index i.
      ObjectPtr value = pairs->Extract(i + 1);
      pairs->Delete(i);
      ReleaseDropped(store, {value.get()}, {});
    }
  }
  if (auto kids = store.ResolveArray(node.Lookup("/Kids")); kids && !kids.IsWrapped()) {
    for (int32_t i = 0; i < kids->Count(); ++i)
      if (DictObject* kid = store.ResolveDictionary(kids->ItemAt(i))) RemoveNamed(store, *kid, name, depth + 1);
  }
}

// The node's own pairs are searched before its kids, so the first match in depth-first order wins;
// the value comes back unresolved.
Object* FindNamed(const ObjectStore& store, DictObject& node, const std::string& name, int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (auto pairs = store.ResolveArray(node.Lookup("/Names")); pairs && !pairs.IsWrapped()) {
    for (int32_t i = 0; i + 1 < pairs->Count(); i += 2)
      if (KeyBytes(store, pairs->ItemAt(i)) == name) return pairs->ItemAt(i + 1);
  }
  if (auto kids = store.ResolveArray(node.Lookup("/Kids")); kids && !kids.IsWrapped()) {
    for (int32_t i = 0; i < kids->Count(); ++i)
      if (DictObject* kid = store.ResolveDictionary(kids->ItemAt(i)))
        if (Object* found = FindNamed(store, *kid, name, depth + 1)) return found;
  }
  return nullptr;
}

// The catalog's /Names dictionary, made (as a direct value) when absent or
// not a dictionary.
DictObject& NameDictionary(Document& doc) {
  ObjectStore& store = doc.Objects();
  CatalogRecord& catalog = doc.Catalog();
  DictObject* names = nullptr;
  // A /Names entry that is not a dictionary throws here; it is then released and replaced by an
  // empty direct dictionary.
  try {
    names = store.ResolveDictionary(catalog.Names.get());
  } catch (const std::exception&) {
    // Not a dictionary: replaced below.
  }
  if (names) return *names;
  if (catalog.Names) ReleaseDropped(store, {catalog.Names.get()}, {});
  catalog.Names = std::make_unique<DictObject>();
  return catalog.Names->Cast<DictObject>();
}

int32_t NewObject(Document& doc, ObjectPtr value) {
  ObjectStore& store = doc.Objects();
  const int32_t number = store.NewObjectNumber();
  store.Store(std::make_unique<IndirectObject>(doc.DocumentNumber(), std::move(value), 0, number, true));
  return number;
}

}  // namespace

void SetDocumentScript(Document& doc, const std::string& name, const std::string& script) {
  ObjectStore& store = doc.Objects();
  // Removing from a document without a name dictionary adds none.
  if (script.empty() && !doc.Catalog().Names) return;
  DictObject& names = NameDictionary(doc);
  DictObject* root = nullptr;
  try {
    root = store.ResolveDictionary(names.Lookup("/JavaScript"));
  } catch (const std::exception&) {
    // Not a dictionary: replaced below.
  }
  // Every old pair of the name goes first, leaves included, so the name is never filed twice.
  if (root) RemoveNamed(store, *root, name, 0);
  if (script.empty()) return;

  auto action = std::make_unique<DictObject>();
  action->AddName("/S", "/JavaScript");
  action->AddValue("/JS", StringObject::Literal(script));
  const int32_t actionNumber = NewObject(doc, std::move(action));
  // Each place the key goes needs its own object, so every call makes a new one.
  auto key = [&] { return StringObject::Literal(name); };
  auto actionRef = std::make_unique<Reference>(doc.DocumentNumber(), 0, actionNumber);

  // No usable tree: any old value is released, and a one-pair root is stored as a new indirect
  // object.
  if (!root) {
    if (Object* old = names.Lookup("/JavaScript")) ReleaseDropped(store, {old}, {});
    auto fresh = std::make_unique<DictObject>();
    auto pairs = std::make_unique<ArrayObject>();
    pairs->Add(key());
    pairs->Add(std::move(actionRef));
    fresh->AddValue("/Names", std::move(pairs));
    names.SetValue("/JavaScript",
                   std::make_unique<Reference>(doc.DocumentNumber(), 0, NewObject(doc, std::move(fresh))));
    return;
  }
  auto pairs = store.ResolveArray(root->Lookup("/Names"));
  if (pairs && !pairs.IsWrapped()) {
    // Keys of a name tree are in byte order.
    int32_t at = 0;
    while (at + 1 < pairs->Count() && KeyBytes(store, pairs->ItemAt(at)) < name) at += 2;
    // Inserting the value and then the key at the same index leaves the key first. With [a,A,c,C]
    // and name b, at stops at 2, giving [a,A,b,B,c,C].
    pairs->Insert(at, std::move(actionRef));
    pairs->Insert(at, key());
    return;
  }
  // A root without a usable /Names array gets a one-pair leaf whose /Limits hold the name at both
  // ends; the leaf is appended to /Kids, not placed by key.
  auto leaf = std::make_unique<DictObject>();
  auto leafPairs = std::make_unique<ArrayObject>();
  leafPairs->Add(key());
  leafPairs->Add(std::move(actionRef));
  leaf->AddValue("/Names", std::move(leafPairs));
  auto limits = std::make_unique<ArrayObject>();
  limits->Add(key());
  limits->Add(key());
  leaf->AddValue("/Limits", std::move(limits));
  const int32_t leafNumber = NewObject(doc, std::move(leaf));
  auto kids = store.ResolveArray(root->Lookup("/Kids"));
  if (kids && !kids.IsWrapped()) {
    kids->Add(std::make_unique<Reference>(doc.DocumentNumber(), 0, leafNumber));
  } else {
    auto fresh = std::make_unique<ArrayObject>();
    fresh->Add(std::make_unique<Reference>(doc.DocumentNumber(), 0, leafNumber));
    if (Object* old = root->Lookup("/Kids")) ReleaseDropped(store, {old}, {});
    root->SetValue("/Kids", std::move(fresh));
  }
}

std::string DocumentScript(Document& doc, const std::string& name) {
  ObjectStore& store = doc.Objects();
  // Anything thrown while resolving a malformed tree is caught below and yields empty.
  try {
    DictObject* names = store.ResolveDictionary(doc.Catalog().Names.get());
    DictObject* root = names ? store.ResolveDictionary(names->Lookup("/JavaScript")) : nullptr;
    Object* value = root ? FindNamed(store, *root, name, 0) : nullptr;
    DictObject* action = value ? store.ResolveDictionary(value) : nullptr;
    if (!action) return std::string();
    // Only a string /JS is read; any other form gives empty.
    if (const auto* text = ObjectAs<StringObject>(store.Resolve(action->Lookup("/JS")))) return text->Bytes();
  } catch (const std::exception&) {
    // A malformed tree holds no script we can read.
  }
  return std::string();
}

}  // namespace sarvane::pdf::doc
