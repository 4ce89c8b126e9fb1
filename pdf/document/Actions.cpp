// Actions: action dictionaries, the page's open and close actions, and the
// preparation of actions read from the file.
#include "pdf/document/Actions.h"

#include <vector>

#include "pdf/document/Document.h"
#include "pdf/document/PageOperations.h"
#include "pdf/document/UseCounts.h"
#include "pdf/objects/Text.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::NameIs;

using namespace sarvane::pdf;

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A URI is ASCII whatever the system's code page: other characters are
// written as %-escapes of their UTF-8 bytes, as in an IRI turned into a URI.
std::string AsciiUri(const std::string& text) {
  const std::string utf8 = Utf16ToUtf8(AnsiToUtf16(text));
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

constexpr std::string_view kDestinationNames[] = {"/XYZ", "/Fit", "/FitH", "/FitV",
                                                  "/FitR", "/FitB", "/FitBH", "/FitBV"};

}  // namespace

// ------------------------------------------------------------ dictionaries

namespace {

ObjectPtr MakeDestination(Document& doc, int32_t pageNumber, uint8_t kind, bool remote) {
  if (pageNumber < 1 || (!remote && pageNumber > doc.PageCount()))
    throw Error(ErrorCode::Page, Format(res::kInvalidPageNumber, pageNumber));
  auto destination = std::make_unique<ArrayObject>();
  if (kind >= std::size(kDestinationNames)) kind = dkXYZ;
  // Coordinates are zero from the page's top left corner. The other file's
  // pages are not known here, so a remote target leaves the position to the
  // viewer (null) where the format allows it.
  double left = 0, top = 0;
  if (remote) {
    destination->AddInteger(pageNumber - 1);
  } else {
    const IndirectObject* page = doc.Pages()[static_cast<size_t>(pageNumber - 1)];
    destination->Add(
        std::make_unique<Reference>(page->DocumentNumber(), page->Generation(), page->ObjectNumber()));
    double box[4];
    PageBox(doc, pageNumber, muPoints, box);
    left = box[0];
    top = box[3];
  }
  destination->Add(std::make_unique<NameObject>(std::string(kDestinationNames[kind])));
  auto coordinate = [&](double value) {
    if (remote)
      destination->Add(std::make_unique<NullObject>());
    else
      destination->AddReal(value);
  };
  switch (kind) {
    case dkXYZ:
      coordinate(left);
      coordinate(top);
      coordinate(0);
      break;
    case dkFitH:
    case dkFitBH:
      coordinate(top);
      break;
    case dkFitV:
    case dkFitBV:
      coordinate(left);
      break;
    case dkFitR:
      for (double v : {left, top, left, top}) destination->AddReal(v);
      break;
    default:
      break;
  }
  return destination;
}

}  // namespace

ObjectPtr MakeActionDictionary(Document& doc, Action* action) {
  if (!action) return nullptr;
  auto dict = std::make_unique<DictObject>();
  if (auto* uri = dynamic_cast<URIAction*>(action)) {
    dict->AddName("/S", "/URI");
    dict->AddValue("/URI", StringObject::Literal(AsciiUri(uri->URI)));
  } else if (auto* launch = dynamic_cast<LaunchAction*>(action)) {
    dict->AddName("/S", "/Launch");
    auto win = std::make_unique<DictObject>();
    win->AddValue("/F", MakeTextString(launch->FileName));
    win->AddValue("/P", MakeTextString(launch->Parameters));
    win->AddValue("/O", StringObject::Literal(launch->Operation == 1 ? "print" : "open"));
    dict->AddValue("/Win", std::move(win));
    dict->AddValue("/NewWindow", std::make_unique<BooleanObject>(launch->NewWindow));
  } else if (auto* remote = dynamic_cast<GoToRemoteAction*>(action)) {
    dict->AddName("/S", "/GoToR");
    if (LowerAscii(ExtensionOf(remote->FileName)) != ".pdf") remote->FileName += ".pdf";
    dict->AddValue("/F", MakeTextString(remote->FileName));
    dict->AddValue("/D", MakeDestination(doc, remote->PageNumber, remote->DestinationKind, true));
    dict->AddValue("/NewWindow", std::make_unique<BooleanObject>(remote->NewWindow));
  } else if (auto* go = dynamic_cast<GoToAction*>(action)) {
    dict->AddName("/S", "/GoTo");
    dict->AddValue("/D", MakeDestination(doc, go->PageNumber, go->DestinationKind, false));
  } else if (auto* script = dynamic_cast<JavaScriptAction*>(action)) {
    dict->AddName("/S", "/JavaScript");
    // The string holds the script's bytes as they are; the writer escapes
    // them once, so parentheses and backslashes come back unchanged.
    dict->AddValue("/JS", StringObject::Literal(script->Script));
  }
  return dict;
}

std::unique_ptr<Reference> MakeActionObject(Document& doc, Action* action) {
  ObjectPtr dict = MakeActionDictionary(doc, action);
  if (!dict) dict = std::make_unique<DictObject>();
  CountReferences(doc.Objects(), dict.get());
  const int32_t number = doc.Objects().NewObjectNumber();
  doc.Objects().Store(std::make_unique<IndirectObject>(doc.DocumentNumber(), std::move(dict), 0, number, true));
  return std::make_unique<Reference>(doc.DocumentNumber(), 0, number);
}

// ------------------------------------------------------------ page actions

namespace {

// The page's /AA as a dictionary of the page's own, nullptr when it has none.
// One held in an object of its own may be shared with other pages: the page
// gets a copy, and the shared object keeps its other users.
DictObject* OwnAdditionalActions(Document& doc, DictObject& page) {
  Object* value = page.Lookup("/AA");
  if (!value) return nullptr;
  if (auto* dict = value->As<DictObject>()) return dict;
  ObjectPtr copy;
  if (const auto* resolved = ObjectAs<DictObject>(doc.Objects().Resolve(value))) copy = resolved->Clone();
  CountReferences(doc.Objects(), copy.get());
  ObjectPtr old = page.PutValueAt(page.IndexOfKey("/AA"), nullptr);
  if (copy)
    page.SetValue("/AA", std::move(copy));
  else
    page.Remove("/AA");
  ReleaseDropped(doc.Objects(), {old.get()}, {});
  return page.LookupAs<DictObject>("/AA");
}

}  // namespace

void SetPageAction(Document& doc, const PageAction& pageAction, int page) {
  DictObject& pageDict = PageDictionary(doc, page);
  const std::string_view key = pageAction.Trigger == 1 ? "/C" : "/O";
  if (!pageAction.Action) return;

  DictObject* aa = OwnAdditionalActions(doc, pageDict);
  if (!aa) {
    auto fresh = std::make_unique<DictObject>();
    ObjectPtr action = MakeActionDictionary(doc, pageAction.Action);
    CountReferences(doc.Objects(), action.get());
    fresh->AddValue(key, std::move(action));
    pageDict.SetValue("/AA", std::move(fresh));
    return;
  }
  const int32_t index = aa->IndexOfKey(key);
  Object* existing = index >= 0 ? aa->ValueAt(index) : nullptr;
  auto* first = ObjectAs<DictObject>(existing);
  if (!first) {
    // The page gets its own copy of a stored first action: adding /Next to
    // the stored one would also run the new action wherever else it is used.
    ObjectPtr copy;
    if (const auto* stored = ObjectAs<DictObject>(doc.Objects().Resolve(existing))) copy = stored->Clone();
    const bool chain = copy != nullptr;
    if (!copy) copy = MakeActionDictionary(doc, pageAction.Action);
    CountReferences(doc.Objects(), copy.get());
    if (index >= 0) {
      ObjectPtr old = aa->PutValueAt(index, std::move(copy));
      ReleaseDropped(doc.Objects(), {old.get()}, {});
    } else {
      aa->SetValue(key, std::move(copy));
    }
    if (!chain) return;
    first = aa->LookupAs<DictObject>(key);
  }
  // The new action runs after the existing ones: /Next becomes an array of
  // what was there and the new action, which keeps any chain (also a
  // looping one) untouched.
  std::unique_ptr<Reference> next = MakeActionObject(doc, pageAction.Action);
  const int32_t nextIndex = first->IndexOfKey("/Next");
  if (nextIndex < 0) {
    first->AddValue("/Next", std::move(next));
  } else if (auto* list = first->ValueAt(nextIndex)->As<ArrayObject>()) {
    list->Add(std::move(next));
  } else {
    auto list2 = std::make_unique<ArrayObject>();
    list2->Add(first->PutValueAt(nextIndex, nullptr));
    list2->Add(std::move(next));
    first->PutValueAt(nextIndex, std::move(list2));
  }
}

// The stored actions that a removed action leads to through /Next (single
// actions and arrays of them), each once; a loop ends where it closes.
static std::vector<IndirectObject*> ActionChain(const ObjectStore& store, const Object* start) {
  std::vector<IndirectObject*> chain;
  std::unordered_set<const IndirectObject*> seen;
  std::vector<const Object*> work{start};
  while (!work.empty()) {
    const Object* value = work.back();
    work.pop_back();
    if (!value) continue;
    if (value->IsIndirectReference()) {
      IndirectObject* target = StoredTarget(store, value);
      if (!target || IsPageObject(store, target) || !seen.insert(target).second) continue;
      chain.push_back(target);
      work.push_back(target->Value());
    } else if (const auto* list = value->As<ArrayObject>()) {
      for (int32_t i = list->Count() - 1; i >= 0; --i) work.push_back(list->ItemAt(i));
    } else if (const auto* action = value->As<DictObject>()) {
      work.push_back(action->Lookup("/Next"));
    }
  }
  return chain;
}

void RemovePageAction(Document& doc, int page, uint8_t trigger) {
  DictObject& pageDict = PageDictionary(doc, page);
  const std::string_view key = trigger == 1 ? "/C" : "/O";
  DictObject* aa = OwnAdditionalActions(doc, pageDict);
  if (!aa) return;
  const int32_t index = aa->IndexOfKey(key);
  if (index >= 0) {
    // Only the page's own entry goes: a stored action that a link, an
    // outline item or another page also uses stays as it is.
    ObjectPtr removed = aa->PutValueAt(index, nullptr);
    aa->DeleteAt(index);
    ReleaseDropped(doc.Objects(), {removed.get()}, ActionChain(doc.Objects(), removed.get()));
  }
  if (aa->Count() == 0) pageDict.Remove("/AA");
}

bool HasPageAction(Document& doc, int page, uint8_t trigger) {
  DictObject& pageDict = PageDictionary(doc, page);
  const auto* aa = ObjectAs<DictObject>(doc.Objects().Resolve(pageDict.Lookup("/AA")));
  if (!aa) return false;
  const Object* action = doc.Objects().Resolve(aa->Lookup(trigger == 1 ? "/C" : "/O"));
  return action && action->IsDictionary();
}

bool PageActionChainHolds(Document& doc, int page, uint8_t trigger, std::string_view kind) {
  ObjectStore& store = doc.Objects();
  const auto* aa = ObjectAs<DictObject>(store.Resolve(PageDictionary(doc, page).Lookup("/AA")));
  std::vector<Object*> pending;
  if (aa) pending.push_back(aa->Lookup(trigger == 1 ? "/C" : "/O"));
  // A chain read from a file may loop; the walk is bounded.
  for (int visits = 0; !pending.empty() && visits < 1024; ++visits) {
    Object* next = store.Resolve(pending.back());
    pending.pop_back();
    if (const auto* list = ObjectAs<ArrayObject>(next)) {
      for (int32_t i = 0; i < list->Count(); ++i) pending.push_back(list->ItemAt(i));
      continue;
    }
    const auto* action = ObjectAs<DictObject>(next);
    if (!action) continue;
    if (NameIs(store.Resolve(action->Lookup("/S")), kind)) return true;
    pending.push_back(action->Lookup("/Next"));
  }
  return false;
}

// ------------------------------------------------------------ reading

void ReadAction(Document& doc, DictObject& action) {
  const Object* type = doc.Objects().Resolve(action.Lookup("/S"));
  // A remote, embedded or launch target names a destination elsewhere.
  const bool remote = NameIs(type, "/GoToR") || NameIs(type, "/GoToE") || NameIs(type, "/Launch");
  const int32_t d = action.IndexOfKey("/D");
  if (d >= 0 && !remote && !action.ValueAt(d)->IsArray()) {
    Object* value = action.ValueAt(d);
    if (value->IsIndirectReference()) {
      Object* resolved = doc.Objects().Resolve(value);
      if (!resolved) {
        doc.Collect(value);
        resolved = doc.Objects().Resolve(value);
      }
      value = resolved;
    }
    const std::optional<std::string> name = NamedDestinations::PlainName(value);
    if (!name && value && !value->IsArray() && !value->IsNull()) {
      throw Error(ErrorCode::Internal, std::string(res::kUnexpectedError));
    }
    if (value && value->IsArray()) {
      action.PutValueAt(d, value->Clone());
    } else if (const Object* destination = doc.Destinations().Find(name.value_or(""))) {
      action.PutValueAt(d, destination->Clone());
    }
  }
  // The targets' objects are kept with their uses counted.
  std::vector<std::string_view> keys = {"/JS", "/URI"};
  if (NameIs(type, "/GoToR")) keys.insert(keys.end(), {"/F", "/D"});
  if (NameIs(type, "/Launch")) keys.push_back("/F");
  if (NameIs(type, "/GoTo")) keys.push_back("/D");
  for (std::string_view k : keys) {
    if (Object* value = action.Lookup(k)) doc.Collect(value);
  }
}

void PrepareReadAction(Document& doc, DictObject& action) {
  ReadAction(doc, action);
  // What the action chains to (/Next) is kept too.
  if (Object* next = action.Lookup("/Next")) doc.Collect(next);
}

}  // namespace sarvane::pdf::doc
