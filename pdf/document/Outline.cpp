// Outlines: the bookmark tree read at load into Outline items and
// written again with fresh links at save.
#include "pdf/document/Outline.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/document/Document.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameIs;

using namespace sarvane::pdf;

// ------------------------------------------------------------------ items

Outline::Outline(doc::Document* document, int32_t documentNumber, ObjectPtr dict,
                 uint16_t generation, int32_t objectNumber)
    : IndirectObject(documentNumber, std::move(dict), generation, objectNumber), document_(document) {}

// The subtree and the rest of the sibling list go with the item; they are
// taken apart here one item at a time, so that no destructor recurses.
Outline::~Outline() {
  std::vector<std::unique_ptr<Outline>> pending;
  if (firstChild_) pending.push_back(std::move(firstChild_));
  if (next_) pending.push_back(std::move(next_));
  while (!pending.empty()) {
    std::unique_ptr<Outline> item = std::move(pending.back());
    pending.pop_back();
    if (item->firstChild_) pending.push_back(std::move(item->firstChild_));
    if (item->next_) pending.push_back(std::move(item->next_));
  }
}

void Outline::operator delete(Outline* item, std::destroying_delete_t) noexcept {
  item->~Outline();
  Object::operator delete(static_cast<void*>(item), sizeof(Outline));
}

DictObject* Outline::Dict() const { return ObjectAs<DictObject>(Value()); }

Outline* Outline::SetFirstChild(std::unique_ptr<Outline> item) {
  item->parent_ = this;
  item->prev_ = nullptr;
  firstChild_ = std::move(item);
  return firstChild_.get();
}

Outline* Outline::SetNextSibling(std::unique_ptr<Outline> item) {
  item->parent_ = parent_;
  item->prev_ = this;
  next_ = std::move(item);
  return next_.get();
}

Outline* Outline::AddChild(std::unique_ptr<Outline> item) {
  if (!firstChild_) return SetFirstChild(std::move(item));
  Outline* last = firstChild_.get();
  while (last->next_) last = last->next_.get();
  return last->SetNextSibling(std::move(item));
}

std::string Outline::TitleBytes() const {
  const DictObject* dict = Dict();
  const auto* title = dict ? dict->LookupAs<StringObject>("/Title") : nullptr;
  return title ? title->Bytes() : std::string();
}

std::u16string Outline::Title() const {
  // PDFDocEncoding where it differs from Latin-1: 0x18..0x1F and 0x80..0xA0.
  static constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static constexpr char16_t kHigh[33] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
  const std::string bytes = TitleBytes();
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                    static_cast<unsigned char>(bytes[i + 1]));
    return text;
  }
  for (unsigned char c : bytes) {
    if (c >= 0x18 && c <= 0x1F)
      text += kLow[c - 0x18];
    else if (c >= 0x80 && c <= 0xA0)
      text += kHigh[c - 0x80];
    else
      text += static_cast<char16_t>(c);
  }
  return text;
}

// ---------------------------------------------------------------- reading

namespace {

// Entries that link items to each other; the writer makes them anew.
constexpr std::string_view kLinkKeys[] = {"/Parent", "/Prev", "/Count", "/Last", "/First", "/Next"};

}  // namespace

std::unique_ptr<Outline> Document::ReadOutlineNode(const Reference& reference, std::unique_ptr<Reference>& first,
                                                   std::unique_ptr<Reference>& next) {
  FetchedObject fetched = FetchObject(reference, true);
  if (!fetched.Object) return nullptr;
  auto* source = fetched.Object->Value()->As<DictObject>();
  if (!source) return nullptr;
  auto item = std::make_unique<Outline>(this, fetched.Object->DocumentNumber(), nullptr, fetched.Object->Generation(),
                                        fetched.Object->ObjectNumber());
  if (const std::optional<int64_t> count = IntegerOf(store_->Resolve(source->Lookup("/Count"))); count && *count < 0)
    item->SetClosed(true);
  auto link = [&](std::string_view key) -> std::unique_ptr<Reference> {
    const auto* ref = ObjectAs<Reference>(source->Lookup(key));
    if (!ref) return nullptr;
    return std::make_unique<Reference>(ref->DocumentNumber(), ref->Generation(), ref->ObjectNumber());
  };
  first = link("/First");
  next = link("/Next");

  // The item keeps the entries that are not links, in exactly the room they
  // need (a long outline has as many items as the document has pages);
  // values are taken over from an object read only for this.
  auto copy = std::make_unique<DictObject>();
  auto& dict = *copy;
  auto isLink = [](std::string_view key) {
    return std::find(std::begin(kLinkKeys), std::end(kLinkKeys), key) != std::end(kLinkKeys);
  };
  int32_t kept = 0;
  for (int32_t i = 0; i < source->Count(); ++i) kept += isLink(source->KeyName(i)) ? 0 : 1;
  dict.Reserve(kept);
  for (int32_t i = 0; i < source->Count(); ++i) {
    if (isLink(source->KeyName(i))) continue;
    dict.AddValue(source->KeyName(i), fetched.Owned ? source->PutValueAt(i, nullptr) : source->ValueAt(i)->Clone());
  }
  // Values kept on the item are made direct: the objects they came from are
  // not written unless something else uses them.
  for (std::string_view key : {"/Title", "/C", "/F"}) {
    const int32_t i = dict.IndexOfKey(key);
    if (i >= 0 && dict.ValueAt(i)->IsIndirectReference()) dict.PutValueAt(i, DetachedCopy(dict.ValueAt(i)));
  }

  if (const int32_t d = dict.IndexOfKey("/Dest"); d >= 0 && !dict.ValueAt(d)->IsArray()) {
    ObjectPtr value = dict.ValueAt(d)->Clone();
    if (const auto* ref = value->As<Reference>()) {
      // One step only: the page reference inside the array must stay one.
      FetchedObject target = FetchObject(*ref, true);
      value = target.Object ? target.Object->Value()->Clone() : std::make_unique<NullObject>();
    }
    // A destination held in a dictionary (/D) is read the same way.
    if (const auto* wrapped = value->As<DictObject>()) {
      if (const Object* inner = wrapped->Lookup("/D")) value = inner->Clone();
    }
    const Object* found = nullptr;
    if (const std::optional<std::string> name = NamedDestinations::PlainName(value.get())) {
      found = destinations_.Find(*name);
    } else if (!value->IsArray() && !value->IsNull()) {
      throw Error(ErrorCode::Internal, std::string(res::kUnexpectedError));
    }
    dict.PutValueAt(d, found ? found->Clone() : std::move(value));
  }

  if (const int32_t a = dict.IndexOfKey("/A"); a >= 0) {
    ObjectPtr action;
    if (const auto* ref = dict.ValueAt(a)->As<Reference>()) {
      FetchedObject target = FetchObject(*ref, true);
      if (target.Object) action = target.Object->Value()->Clone();
    } else {
      action = dict.PutValueAt(a, nullptr);
    }
    if (!action) {
      // A damaged file that lost the action keeps the bookmark.
      Warn(ErrorCode::Damaged, Format(res::kOutlineActionMissing, reference.ObjectNumber()), reference.ObjectNumber());
      dict.DeleteAt(a);
    } else if (auto* actionDict = action->As<DictObject>()) {
      PrepareReadAction(*this, *actionDict);
      dict.PutValueAt(a, std::move(action));
    } else {
      throw Error(ErrorCode::Internal, std::string(res::kUnexpectedError));
    }
  }

  if (dict.Count() > 0) item->SetValue(std::move(copy));
  return item;
}

std::unique_ptr<Outline> Document::ReadOutlineItem(const Reference& root) {
  // Every item is read once: a /First or /Next that leads back to an item
  // already read ends its list there.
  std::unordered_set<int64_t> seen;
  auto firstVisit = [&](const Reference& ref) {
    const int64_t key = (int64_t{ref.ObjectNumber()} << 16) ^ ref.Generation();
    if (seen.insert(key).second) return true;
    Warn(ErrorCode::Damaged, Format(res::kOutlineCycle, ref.ObjectNumber()), ref.ObjectNumber());
    return false;
  };
  std::unique_ptr<Reference> first, next;
  if (!firstVisit(root)) return nullptr;
  std::unique_ptr<Outline> rootItem = ReadOutlineNode(root, first, next);
  if (!rootItem) return nullptr;

  // Lists still to read: the reference of their first item and the parent.
  struct PendingList {
    std::unique_ptr<Reference> First;
    Outline* Parent;
  };
  std::vector<PendingList> pending;
  if (first) pending.push_back({std::move(first), rootItem.get()});
  while (!pending.empty()) {
    PendingList list = std::move(pending.back());
    pending.pop_back();
    Outline* previous = nullptr;
    std::unique_ptr<Reference> current = std::move(list.First);
    while (current && firstVisit(*current)) {
      std::unique_ptr<Outline> item = ReadOutlineNode(*current, first, next);
      if (!item) break;
      previous = previous ? previous->SetNextSibling(std::move(item)) : list.Parent->SetFirstChild(std::move(item));
      if (first) pending.push_back({std::move(first), previous});
      current = std::move(next);
    }
  }
  return rootItem;
}

void Document::ReadOutlines(Object* outlines) {
  outlineRoot_.reset();
  catalog_->Outlines.reset();
  const auto* reference = ObjectAs<Reference>(outlines);
  if (!reference) return;
  outlineRoot_ = ReadOutlineItem(*reference);
  if (outlineRoot_) catalog_->Outlines = reference->Clone();
}

// ---------------------------------------------------------------- writing

namespace {

ObjectPtr ReferenceTo(const Outline& item) {
  return std::make_unique<Reference>(item.DocumentNumber(), item.Generation(), item.ObjectNumber());
}

}  // namespace

// Whether the item's destination is a page that has been taken out of the
// document; warns about a destination that does not start with a page.
bool Document::OutlineTargetRemoved(const Outline& item) {
  const DictObject* dict = item.Dict();
  const auto* dest = dict ? dict->LookupAs<ArrayObject>("/Dest") : nullptr;
  if (!dest || dest->Count() == 0) return false;
  const Object* target = dest->ItemAt(0);
  if (const auto* ref = target->As<Reference>()) {
    const IndirectObject* page = store_->Find(ref);
    if (!page || page->UseCount() > 0) return false;
    const auto* pageDict = ObjectAs<DictObject>(page->Value());
    return pageDict && NameIs(pageDict->Lookup("/Type"), "/Page");
  }
  if (!target->IsNull()) Warn(ErrorCode::WrongKind, std::string(res::kOutlinePageExpected));
  return false;
}

// Puts a built outline dictionary where references to its identity find it:
// the save-time store, or the object of the document's store that holds the
// same identity (something else refers to it and is written with it).
void Document::PlaceOutlineObject(ObjectStore& built, const Outline& item, ObjectPtr dict) {
  Reference reference(item.DocumentNumber(), item.Generation(), item.ObjectNumber());
  if (IndirectObject* stored = store_->Find(&reference)) {
    stored->SetValue(std::move(dict));
    if (stored->UseCount() <= 0) stored->SetUseCount(1);
    return;
  }
  built.Store(std::make_unique<IndirectObject>(item.DocumentNumber(), std::move(dict), item.Generation(),
                                              item.ObjectNumber(), true));
}

namespace {
// The entries an item keeps and the writer copies; the others are links.
constexpr std::string_view kItemValueKeys[] = {"/Dest", "/Title", "/C", "/F", "/A"};
}  // namespace

void Document::ReturnOutlineValues() {
  for (auto& [item, written] : lentOutlineValues_) {
    DictObject* own = item->Dict();
    for (std::string_view key : kItemValueKeys) {
      const int32_t from = written->IndexOfKey(key);
      const int32_t to = own ? own->IndexOfKey(key) : -1;
      if (from >= 0 && to >= 0) own->PutValueAt(to, written->PutValueAt(from, nullptr));
    }
  }
  lentOutlineValues_.clear();
}

void Document::WriteOutlines(ObjectStore& built) {
  if (!outlineRoot_) return;
  try {
    BuildOutlineObjects(built);
  } catch (...) {
    // The built dictionaries still hold what they borrowed.
    ReturnOutlineValues();
    throw;
  }
}

void Document::BuildOutlineObjects(ObjectStore& built) {
  // A level is written as a whole: the items kept, each numbered, then their
  // dictionaries linked to their neighbours; the entries that depend on the
  // children (/First, /Last, /Count) follow when the level below is written.
  struct PendingLevel {
    Outline* Parent;
    DictObject* ParentDict;
  };
  std::vector<std::pair<Outline*, ObjectPtr>> builtItems;
  auto rootDict = std::make_unique<DictObject>();
  std::vector<PendingLevel> pending{{outlineRoot_.get(), rootDict.get()}};
  std::vector<Outline*> kept;
  while (!pending.empty()) {
    const PendingLevel level = pending.back();
    pending.pop_back();
    kept.clear();
    for (Outline* item = level.Parent->FirstChild(); item; item = item->NextSibling()) {
      if (OutlineTargetRemoved(*item)) continue;
      if (item->ObjectNumber() <= 0) {
        item->SetDocumentNumber(documentNumber_);
        item->SetObjectNumber(store_->NewObjectNumber());
        item->SetGeneration(0);
      }
      kept.push_back(item);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
      Outline& item = *kept[i];
      auto dict = std::make_unique<DictObject>();
      DictObject* own = item.Dict();
      // Exactly the room needed: a long outline has as many dictionaries as
      // the document has pages.
      dict->Reserve((own ? own->Count() : 0) + 3 + (item.FirstChild() ? 3 : 0));
      // An item placed into the document's own store (something else refers
      // to its identity) stays there after the save, so it gets copies.
      const bool lend = own && !store_->Find(item.DocumentNumber(), item.ObjectNumber(), item.Generation());
      if (lend) lentOutlineValues_.emplace_back(&item, dict.get());
      for (std::string_view key : kItemValueKeys) {
        const int32_t at = own ? own->IndexOfKey(key) : -1;
        if (at >= 0) dict->AddValue(key, lend ? own->PutValueAt(at, nullptr) : own->ValueAt(at)->Clone());
      }
      dict->AddValue("/Parent", ReferenceTo(*level.Parent));
      if (i > 0) dict->AddValue("/Prev", ReferenceTo(*kept[i - 1]));
      if (i + 1 < kept.size()) dict->AddValue("/Next", ReferenceTo(*kept[i + 1]));
      if (item.FirstChild()) pending.push_back({&item, dict.get()});
      builtItems.emplace_back(&item, std::move(dict));
    }
    if (kept.empty()) continue;
    level.ParentDict->AddValue("/First", ReferenceTo(*kept.front()));
    level.ParentDict->AddValue("/Last", ReferenceTo(*kept.back()));
    const auto count = static_cast<int32_t>(kept.size());
    const bool closed = level.Parent != outlineRoot_.get() && level.Parent->Closed();
    level.ParentDict->AddInteger("/Count", closed ? -count : count);
  }
  if (rootDict->IndexOfKey("/Count") < 0) rootDict->AddInteger("/Count", 0);
  PlaceOutlineObject(built, *outlineRoot_, std::move(rootDict));
  for (auto& [item, dict] : builtItems) PlaceOutlineObject(built, *item, std::move(dict));
  catalog_->Outlines = ReferenceTo(*outlineRoot_);
}

}  // namespace sarvane::pdf::doc
