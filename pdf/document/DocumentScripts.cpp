#include "pdf/document/DocumentScripts.h"

#include <memory>

#include "pdf/document/zkPDFUseCounts.h"
#include "pdf/objects/zkClasses.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// A tree deeper than this is taken as a reference loop.
constexpr int kMaxDepth = 32;

std::string KeyBytes(const TzkPDFObjectStore& store, TzkPDFObject* key) {
  const auto* text = ObjectAs<TzkPDFStringObject>(store.Resolve(key));
  return text ? text->Bytes() : std::string();
}

// Removes the pairs of name from the node's /Names and from every node below.
void RemoveNamed(TzkPDFObjectStore& store, TzkPDFDictObject& node, const std::string& name, int depth) {
  if (depth > kMaxDepth) return;
  if (auto pairs = store.ResolveArray(node.Lookup("/Names")); pairs && !pairs.IsWrapped()) {
    for (int32_t i = (pairs->Count() & ~1) - 2; i >= 0; i -= 2) {
      if (KeyBytes(store, pairs->ItemAt(i)) != name) continue;
      TzkPDFObjectPtr value = pairs->Extract(i + 1);
      pairs->Delete(i);
      ReleaseDropped(store, {value.get()}, {});
    }
  }
  if (auto kids = store.ResolveArray(node.Lookup("/Kids")); kids && !kids.IsWrapped()) {
    for (int32_t i = 0; i < kids->Count(); ++i)
      if (TzkPDFDictObject* kid = store.ResolveDictionary(kids->ItemAt(i))) RemoveNamed(store, *kid, name, depth + 1);
  }
}

TzkPDFObject* FindNamed(const TzkPDFObjectStore& store, TzkPDFDictObject& node, const std::string& name, int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (auto pairs = store.ResolveArray(node.Lookup("/Names")); pairs && !pairs.IsWrapped()) {
    for (int32_t i = 0; i + 1 < pairs->Count(); i += 2)
      if (KeyBytes(store, pairs->ItemAt(i)) == name) return pairs->ItemAt(i + 1);
  }
  if (auto kids = store.ResolveArray(node.Lookup("/Kids")); kids && !kids.IsWrapped()) {
    for (int32_t i = 0; i < kids->Count(); ++i)
      if (TzkPDFDictObject* kid = store.ResolveDictionary(kids->ItemAt(i)))
        if (TzkPDFObject* found = FindNamed(store, *kid, name, depth + 1)) return found;
  }
  return nullptr;
}

// The catalog's /Names dictionary, made (as a direct value) when absent or
// not a dictionary.
TzkPDFDictObject& NameDictionary(TzkCustomPDFDocument& doc) {
  TzkPDFObjectStore& store = doc.ObjectStore();
  TzkPDFCatalog& catalog = doc.Catalog();
  TzkPDFDictObject* names = nullptr;
  try {
    names = store.ResolveDictionary(catalog.Names.get());
  } catch (const std::exception&) {
    // Not a dictionary: replaced below.
  }
  if (names) return *names;
  if (catalog.Names) ReleaseDropped(store, {catalog.Names.get()}, {});
  catalog.Names = std::make_unique<TzkPDFDictObject>();
  return catalog.Names->Cast<TzkPDFDictObject>();
}

int32_t NewObject(TzkCustomPDFDocument& doc, TzkPDFObjectPtr value) {
  TzkPDFObjectStore& store = doc.ObjectStore();
  const int32_t number = store.NewObjectNumber();
  store.Store(std::make_unique<TzkPDFIndirectObject>(doc.DocumentNumber(), std::move(value), 0, number, true));
  return number;
}

}  // namespace

void SetDocumentScript(TzkCustomPDFDocument& doc, const std::string& name, const std::string& script) {
  TzkPDFObjectStore& store = doc.ObjectStore();
  // Removing from a document without a name dictionary adds none.
  if (script.empty() && !doc.Catalog().Names) return;
  TzkPDFDictObject& names = NameDictionary(doc);
  TzkPDFDictObject* root = nullptr;
  try {
    root = store.ResolveDictionary(names.Lookup("/JavaScript"));
  } catch (const std::exception&) {
    // Not a dictionary: replaced below.
  }
  if (root) RemoveNamed(store, *root, name, 0);
  if (script.empty()) return;

  auto action = std::make_unique<TzkPDFDictObject>();
  action->AddName("/S", "/JavaScript");
  action->AddValue("/JS", TzkPDFStringObject::Literal(script));
  const int32_t actionNumber = NewObject(doc, std::move(action));
  auto key = [&] { return TzkPDFStringObject::Literal(name); };
  auto actionRef = std::make_unique<TzkPDFIndirectReference>(doc.DocumentNumber(), 0, actionNumber);

  if (!root) {
    if (TzkPDFObject* old = names.Lookup("/JavaScript")) ReleaseDropped(store, {old}, {});
    auto fresh = std::make_unique<TzkPDFDictObject>();
    auto pairs = std::make_unique<TzkPDFArrayObject>();
    pairs->Add(key());
    pairs->Add(std::move(actionRef));
    fresh->AddValue("/Names", std::move(pairs));
    names.SetValue("/JavaScript",
                   std::make_unique<TzkPDFIndirectReference>(doc.DocumentNumber(), 0, NewObject(doc, std::move(fresh))));
    return;
  }
  auto pairs = store.ResolveArray(root->Lookup("/Names"));
  if (pairs && !pairs.IsWrapped()) {
    // Keys of a name tree are in byte order.
    int32_t at = 0;
    while (at + 1 < pairs->Count() && KeyBytes(store, pairs->ItemAt(at)) < name) at += 2;
    pairs->Insert(at, std::move(actionRef));
    pairs->Insert(at, key());
    return;
  }
  auto leaf = std::make_unique<TzkPDFDictObject>();
  auto leafPairs = std::make_unique<TzkPDFArrayObject>();
  leafPairs->Add(key());
  leafPairs->Add(std::move(actionRef));
  leaf->AddValue("/Names", std::move(leafPairs));
  auto limits = std::make_unique<TzkPDFArrayObject>();
  limits->Add(key());
  limits->Add(key());
  leaf->AddValue("/Limits", std::move(limits));
  const int32_t leafNumber = NewObject(doc, std::move(leaf));
  auto kids = store.ResolveArray(root->Lookup("/Kids"));
  if (kids && !kids.IsWrapped()) {
    kids->Add(std::make_unique<TzkPDFIndirectReference>(doc.DocumentNumber(), 0, leafNumber));
  } else {
    auto fresh = std::make_unique<TzkPDFArrayObject>();
    fresh->Add(std::make_unique<TzkPDFIndirectReference>(doc.DocumentNumber(), 0, leafNumber));
    if (TzkPDFObject* old = root->Lookup("/Kids")) ReleaseDropped(store, {old}, {});
    root->SetValue("/Kids", std::move(fresh));
  }
}

std::string DocumentScript(TzkCustomPDFDocument& doc, const std::string& name) {
  TzkPDFObjectStore& store = doc.ObjectStore();
  try {
    TzkPDFDictObject* names = store.ResolveDictionary(doc.Catalog().Names.get());
    TzkPDFDictObject* root = names ? store.ResolveDictionary(names->Lookup("/JavaScript")) : nullptr;
    TzkPDFObject* value = root ? FindNamed(store, *root, name, 0) : nullptr;
    TzkPDFDictObject* action = value ? store.ResolveDictionary(value) : nullptr;
    if (!action) return std::string();
    if (const auto* text = ObjectAs<TzkPDFStringObject>(store.Resolve(action->Lookup("/JS")))) return text->Bytes();
  } catch (const std::exception&) {
    // A malformed tree holds no script we can read.
  }
  return std::string();
}

}  // namespace sarvane::pdf::doc
