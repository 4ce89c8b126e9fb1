// Loading a document: the file, the catalog, the page tree, named
// destinations and the document information; page boxes and units.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/objects/Error.h"
#include "pdf/document/Document.h"
#include "pdf/objects/Text.h"
#include "platform/Clock.h"
#include "platform/FileBytes.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameIs;

using sarvane::pdf::NameObject;
using sarvane::pdf::StringObject;

// One inherited page attribute: the key and a copy of the nearest ancestor's value.
struct Document::InheritedEntry {
  std::string Key;
  ObjectPtr Value;
};

namespace {

// Attributes a page takes from its ancestors, in the order they are added.
constexpr std::string_view kInheritedKeys[] = {"/Rotate", "/MediaBox", "/Resources", "/CropBox"};

// Catalog entries read into fields of their own; every other entry is kept
// for the writer as it stands.
constexpr std::string_view kCatalogOwnKeys[] = {"/Type",     "/Pages",    "/PageMode",   "/PageLayout",
                                                "/ViewerPreferences",     "/Metadata",   "/AcroForm",
                                                "/OpenAction", "/AA",     "/Names",      "/Outlines"};

bool IsOwnCatalogKey(std::string_view key) {
  return std::find(std::begin(kCatalogOwnKeys), std::end(kCatalogOwnKeys), key) != std::end(kCatalogOwnKeys);
}

void RemoveAll(DictObject& dict, std::string_view key) {
  while (dict.IndexOfKey(key) >= 0) dict.Remove(key);
}

std::shared_ptr<const FileBytes> ReadWholeFile(const std::string& fileName) {
  std::shared_ptr<const FileBytes> data = FileBytes::Read(fileName);
  if (!data) throw Error(ErrorCode::Read, Format(res::kCannotReadFile, fileName, std::strerror(errno)));
  return data;
}

}  // namespace

// ------------------------------------------------------------ state

void Document::InitLoadingState() {
  workFileName_.clear();
  openAttempted_ = false;
  pageMode_ = pmNone;
  pageLayout_ = plNone;
  pages_.clear();
  outlineRoot_.reset();
  destinations_.Clear();
  info_ = std::make_unique<Information>();
  info_->TextEncryptor = [this](std::string& bytes) { return EncryptInfoText(bytes); };
  pendingInfo_.reset();
  catalog_ = std::make_unique<CatalogRecord>();
  encryption_ = std::make_unique<sarvane::pdf::EncryptionSettings>();
  encryption_->SetLevel(sarvane::pdf::el40bit);
  decryptor_.reset();
  NamedDestinationLookup = [this](std::string_view name) { return destinations_.Find(name); };
  InformationHandler = [this](ObjectPtr info) { pendingInfo_ = std::move(info); };
}

void Document::ClearLoadingState() {
  outlineRoot_.reset();
  pages_.clear();
  destinations_.Clear();
  pendingInfo_.reset();
  decryptor_.reset();
  openAttempted_ = false;
}

void Document::CloseDocument() {
  ClearDocument();
  InitDocument();
}

void Document::SetFilename(const std::string& fileName) {
  filename_ = fileName;
  if (!fileName.empty()) LoadDocument(fileName);
}

bool Document::IsOwner() const { return !decryptor_ || decryptor_->IsOwner(); }

void Document::IOProgress(int percentage) {
  if (OnIOProgress) OnIOProgress(percentage);
}

// ------------------------------------------------------------ loading

bool Document::LoadDocument(const std::string& fileName) {
  // A failed earlier attempt leaves objects under this document number in
  // the store: they must not be mistaken for objects of the next file.
  if (isLoaded_ || openAttempted_) CloseDocument();
  workFileName_ = fileName;
  // A folder is there but cannot be read as a file; saying it is not found
  // would send the user looking for it.
  if (IsFolder(fileName)) throw Error(ErrorCode::Read, Format(res::kCannotReadFile, fileName, std::strerror(EISDIR)));
  if (!IsRegularFile(fileName)) throw Error(ErrorCode::FileNotFound, Format(sarvane::pdf::doc::res::kFileNotFound, fileName));
  if (filename_.empty()) filename_ = fileName;

  std::shared_ptr<const FileBytes> data = ReadWholeFile(fileName);
  const std::string_view bytes = data->View();
  const bool loaded = LoadDocumentData(SharedBytes{data, bytes});
  // Reading went over the whole file; a save comes back only to the stream
  // data, which a mapped file reads again from the page cache.
  MappedFile::ReleasePagesAround(bytes);
  source_ = std::move(data);
  return loaded;
}

bool Document::LoadDocumentData(std::shared_ptr<const std::string> data) {
  return LoadDocumentData(SharedBytes::Of(std::move(data)));
}

bool Document::LoadDocumentData(SharedBytes data) {
  if (isLoaded_ || openAttempted_) {
    const std::string work = workFileName_;
    CloseDocument();
    workFileName_ = work;
  }
  try {
    OpenAndRead(data);
  } catch (const Error& e) {
    // A file whose structure fails somewhere past its cross-reference gets
    // one more try with the entries rebuilt by scanning; when that fails as
    // well, the first failure is the one to report. A limit reached (a copy
    // that would grow without end, data past the decode limit) is no fault
    // of the structure: no repair changes it.
    if (repaired_ || !repairPossible_ || !TriggersRepair(e.Code())) throw;
    const std::exception_ptr first = std::current_exception();
    const Error cause = e;
    const std::string work = workFileName_;
    CloseDocument();
    workFileName_ = work;
    repairRequested_ = true;
    repairCause_ = cause;
    try {
      OpenAndRead(data);
    } catch (const Exception&) {
      repairRequested_ = false;
      repairCause_.reset();
      std::rethrow_exception(first);
    }
    repairRequested_ = false;
    repairCause_.reset();
  }
  return isLoaded_;
}

void Document::OpenAndRead(const SharedBytes& data) {
  openAttempted_ = true;
  repairPossible_ = false;
  struct ReaderRelease {
    Document* document;
    ~ReaderRelease() { document->ReleaseReader(); }
  } release{this};

  OpenDocumentFile(data);
  // Only a file with a readable header and cross-reference is worth a
  // second reading.
  repairPossible_ = true;
  if (isEncrypted_) {
    RunPasswordLoop();
  } else {
    ReadDocument();
  }
}

void Document::ReadDocument() {
  ReadCatalog();
  isLoaded_ = true;
  StatusMessage(Format(res::kDocumentReadComplete, PageCount()));
}

void Document::ReadInformation() {
  ObjectPtr pending = std::move(pendingInfo_);
  if ((!trailer_.Information && !pending) || !info_->IsEmpty()) return;
  ObjectPtr value = pending ? DetachedCopy(pending.get()) : DetachedCopy(trailer_.Information.get());
  if (!value || !value->IsDictionary()) return;
  // Adopted whether or not it names a producer: a title without a producer
  // is still the document's title.
  info_->SetDictionary(std::unique_ptr<DictObject>(static_cast<DictObject*>(value.release())));
}

void Document::ReadCatalog() {
  ReadInformation();

  const int32_t root = trailer_.RootNumber;
  FetchedObject fetched = FetchObject(Reference(documentNumber_, 0, root), true);
  IndirectObject* held = fetched.Owned ? nullptr : fetched.Object;
  IndirectObject* catalogObject = fetched.Object;
  if (!catalogObject) throw CorruptedFileError(ErrorCode::Damaged, Format(res::kCatalogMissing, root), root);
  auto* catalog = catalogObject->Value()->As<DictObject>();
  if (!catalog) throw Error(ErrorCode::WrongKind, Format(res::kCatalogNotDictionary, root));

  // Page mode and layout; a name outside the tables reads as none.
  if (ObjectPtr mode = DetachedCopy(catalog->Lookup("/PageMode"))) {
    const auto* name = mode->As<NameObject>();
    pageMode_ = name ? PageModeFromName(name->Text()).value_or(pmNone) : pmNone;
  }
  if (ObjectPtr layout = DetachedCopy(catalog->Lookup("/PageLayout"))) {
    const auto* name = layout->As<NameObject>();
    pageLayout_ = name ? PageLayoutFromName(name->Text()).value_or(plNone) : plNone;
  }
  if (ObjectPtr prefs = DetachedCopy(catalog->Lookup("/ViewerPreferences"))) {
    if (prefs->IsDictionary()) {
      catalog_->ViewerPreferences->SetDictionary(
          std::unique_ptr<DictObject>(static_cast<DictObject*>(prefs.release())));
    }
  }
  if (Object* metadata = catalog->Lookup("/Metadata")) {
    Collect(metadata);
    catalog_->Metadata = metadata->Clone();
  }

  IOProgress(10);
  StatusMessage(res::kTraversingPages);
  const auto* pagesRef = ObjectAs<Reference>(catalog->Lookup("/Pages"));
  if (!pagesRef) throw Error(ErrorCode::WrongKind, Format(res::kCatalogWithoutPages, root));
  {
    std::unordered_set<int32_t> path;
    PageNodesSeen seen;
    WalkPageNode(*pagesRef, nullptr, 0, path, seen);
  }
  IOProgress(75);

  if (Object* dests = catalog->Lookup("/Dests")) {
    StatusMessage(res::kProcessingDestinations);
    Collect(dests);
    destinations_.ReadDestinationDictionary(*store_, documentNumber_, dests);
  }

  IOProgress(30);
  StatusMessage(res::kProcessingAnnotations);
  for (IndirectObject* page : pages_) {
    if (Object* annots = page->Value()->Cast<DictObject>().Lookup("/Annots")) Collect(annots);
  }

  IOProgress(90);
  if (Object* acroForm = catalog->Lookup("/AcroForm")) {
    if (auto* ref = acroForm->As<Reference>()) {
      CollectReference(ref);
      catalog_->AcroForm = ref->Clone();
    } else if (acroForm->IsDictionary()) {
      // A direct form dictionary becomes an object of its own, so that the
      // form code can refer to it like any other.
      const int32_t number = store_->NewObjectNumber();
      IndirectObject* stored = store_->Store(
          std::make_unique<IndirectObject>(documentNumber_, acroForm->Clone(), 0, number, true));
      Collect(stored->Value());
      catalog_->AcroForm = std::make_unique<Reference>(documentNumber_, 0, number);
    } else if (!acroForm->IsNull()) {
      throw Error(ErrorCode::WrongKind, std::string(res::kAcroFormNotDictionary));
    }
    StatusMessage(res::kAcroFormsProcessed);
  }

  if (Object* openAction = catalog->Lookup("/OpenAction")) {
    Collect(openAction);
    catalog_->OpenAction = openAction->Clone();
  }
  if (Object* aa = catalog->Lookup("/AA")) {
    Collect(aa);
    catalog_->AA = aa->Clone();
  }

  if (Object* names = catalog->Lookup("/Names")) {
    StatusMessage(res::kProcessingNameTree);
    Collect(names);
    catalog_->Names = names->Clone();
    destinations_.ReadNameDictionary(*store_, documentNumber_, names);
  }

  IOProgress(60);
  StatusMessage(res::kReadingOutlines);
  // The outline is held as items of its own; the writer builds its objects.
  ReadOutlines(catalog->Lookup("/Outlines"));

  // Everything else the input's catalog holds, for the writer to carry. Of a
  // key given more than once only the first pair is carried: it is the one
  // this reading used, and a later one left in the copy could be read there
  // instead (the writer leaves out a first value that comes out as null).
  std::unordered_set<std::string_view> carried;
  for (int32_t i = 0; i < catalog->Count(); ++i) {
    const std::string& key = catalog->KeyName(i);
    if (IsOwnCatalogKey(key) || !carried.insert(key).second) continue;
    Object* value = catalog->ValueAt(i);
    if (key != "/Dests") Collect(value);
    catalog_->OtherEntries.emplace_back(key, value->Clone());
  }
  IOProgress(100);

  // The writer builds the catalog anew: a stored copy of the input's is not
  // written, unless a damaged page tree made it a page, which must stay.
  if (held && std::find(pages_.begin(), pages_.end(), held) == pages_.end()) held->SetUseCount(0);
}

// ------------------------------------------------------------ page tree

void Document::WalkPageNode(const Reference& nodeRef, const std::vector<InheritedEntry>* inherited, int depth,
                            std::unordered_set<int32_t>& path, PageNodesSeen& seen) {
  if (depth > kMaxTreeDepth) throw Error(ErrorCode::Damaged, Format(res::kPageTreeTooDeep, kMaxTreeDepth));
  const int32_t number = nodeRef.ObjectNumber();
  if (path.count(number)) throw Error(ErrorCode::Damaged, Format(res::kPageTreeCycle, number));
  if (auto it = seen.find(number); it != seen.end()) {
    // A page listed again is a page again, as every reader counts it; an
    // intermediate node listed again would repeat a whole subtree.
    if (it->second) {
      AddRepeatedPage(*it->second);
    } else {
      Warn(ErrorCode::Damaged, Format(res::kPageNodeRepeated, number), number);
    }
    return;
  }

  FetchedObject fetched = FetchObject(nodeRef, true);
  IndirectObject* node = fetched.Object;
  if (!node) {
    // A repaired file without one of its pages was cut short.
    if (repaired_) throw Error(ErrorCode::Incomplete, Format(sarvane::pdf::doc::res::kFileIncomplete, number), number);
    throw Error(ErrorCode::Damaged, Format(res::kPageNodeMissing, number));
  }

  auto* dict = node->Value()->As<DictObject>();
  if (!dict) throw Error(ErrorCode::WrongKind, Format(res::kPageNodeNotDictionary, number));

  if (!IsPagesNode(*dict)) {
    node->IncUseCount();
    IndirectObject* page = fetched.Owned ? StoreRead(std::move(fetched.Owned), fetched.LengthRepaired) : node;
    seen.emplace(number, page);
    // The writer gives every page its new parent; article beads refer to
    // threads that are not carried over.
    RemoveAll(*dict, "/Parent");
    RemoveAll(*dict, "/B");
    if (inherited) {
      for (const InheritedEntry& entry : *inherited) {
        if (dict->IndexOfKey(entry.Key) < 0) dict->AddValue(entry.Key, entry.Value->Clone());
      }
    }
    CollectPageEntries(*dict);
    pages_.push_back(page);
    return;
  }
  seen.emplace(number, nullptr);
  IndirectObject* held = fetched.Owned ? nullptr : node;

  Object* kidsValue = dict->Lookup("/Kids");
  ObjectPtr kidsCopy;
  const auto* kids = ObjectAs<ArrayObject>(kidsValue);
  if (!kids) {
    if (!ObjectAs<Reference>(kidsValue)) throw Error(ErrorCode::WrongKind, Format(res::kKidsNotArray, number));
    kidsCopy = DetachedCopy(kidsValue);
    kids = ObjectAs<ArrayObject>(kidsCopy.get());
    if (!kids) throw Error(ErrorCode::WrongKind, Format(res::kKidsNotArray, number));
  }

  std::vector<InheritedEntry> level;
  if (inherited) {
    level.reserve(inherited->size() + 1);
    for (const InheritedEntry& entry : *inherited) level.push_back({entry.Key, entry.Value->Clone()});
  }
  for (std::string_view key : kInheritedKeys) {
    const Object* value = dict->Lookup(key);
    if (!value) continue;
    auto it = std::find_if(level.begin(), level.end(), [&](const InheritedEntry& e) { return e.Key == key; });
    if (it != level.end()) {
      it->Value = value->Clone();
    } else {
      level.push_back({std::string(key), value->Clone()});
    }
  }

  path.insert(number);
  for (int32_t i = 0; i < kids->Count(); ++i) {
    Object* item = kids->ItemAt(i);
    if (const auto* kid = ObjectAs<Reference>(item)) {
      WalkPageNode(*kid, &level, depth + 1, path, seen);
    } else if (ObjectAs<DictObject>(item)) {
      // A node written directly into /Kids becomes an object of its own.
      const Reference own = StoreDirectPageNode(*item);
      WalkPageNode(own, &level, depth + 1, path, seen);
    } else {
      throw Error(ErrorCode::WrongKind, Format(res::kPageKidInvalid, i, number));
    }
  }
  path.erase(number);
  // Intermediate nodes are not written: the writer builds a new page tree.
  if (held) held->SetUseCount(0);
}

bool Document::IsPagesNode(const DictObject& dict) const {
  // Writers that leave out /Type still give an intermediate node its /Kids.
  const Object* type = store_->Resolve(const_cast<DictObject&>(dict).Lookup("/Type"));
  if (NameIs(type, "/Pages")) return true;
  if (NameIs(type, "/Page")) return false;
  return dict.Lookup("/Kids") != nullptr;
}

void Document::CollectPageEntries(DictObject& page) {
  // Annotations are collected once every page is known.
  for (int32_t i = 0; i < page.Count(); ++i) {
    if (page.KeyName(i) == "/Annots") continue;
    Collect(page.ValueAt(i));
  }
}

void Document::AddRepeatedPage(const IndirectObject& page) {
  // A page has one /Parent, so the repeat is written as a page object of
  // its own with the same contents and resources.
  ObjectPtr copy = page.Value()->Clone();
  SpendExpansionBudget(page.ObjectNumber(), CountDirectNodes(*copy));
  auto object = std::make_unique<IndirectObject>(documentNumber_, std::move(copy), 0, store_->NewObjectNumber(), true);
  IndirectObject* stored = store_->Store(std::move(object));
  CollectPageEntries(stored->Value()->Cast<DictObject>());
  pages_.push_back(stored);
}

Reference Document::StoreDirectPageNode(const Object& node) {
  const int32_t number = store_->NewObjectNumber();
  store_->Store(std::make_unique<IndirectObject>(documentNumber_, node.Clone(), 0, number));
  return Reference(documentNumber_, 0, number);
}

}  // namespace sarvane::pdf::doc
