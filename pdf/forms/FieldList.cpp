// Reading the form field list from /AcroForm, and removing fields.
#include "pdf/forms/FieldList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "pdf/document/Information.h"
#include "pdf/document/UseCounts.h"
#include "pdf/filters/FilterChain.h"
#include "pdf/forms/Messages.h"
#include "pdf/objects/Text.h"
#include "platform/CodePage.h"

namespace sarvane::pdf::forms {

using namespace sarvane::pdf;
using sarvane::pdf::doc::StoredTarget;
using sarvane::pdf::doc::IsPageObject;

namespace {

// Deepest field tree whose names are listed: a name holds every ancestor's.
constexpr int kMaxFieldDepth = 256;

// Bits of the /Ff field flags word that the reading and naming code tests. A field's flags come
// from its own /Ff or are inherited from its ancestors.
constexpr int32_t kFlagReadOnly = 1;
constexpr int32_t kFlagMultiline = 1 << 12;
constexpr int32_t kFlagNoToggleToOff = 1 << 14;
constexpr int32_t kFlagRadio = 1 << 15;
constexpr int32_t kFlagPushButton = 1 << 16;
constexpr int32_t kFlagCombo = 1 << 17;

// Follows a reference through the store and casts the result. It gives nullptr when the object is
// absent or of another kind.
template <typename T>
const T* Resolved(const ObjectStore& store, Object* object) {
  return ObjectAs<T>(store.Resolve(object));
}

// Reads an integer or 64-bit integer, following references. On failure value is left untouched,
// which callers rely on to keep an inherited or default value (see /Ff and /MaxLen below).
bool IntegerOf(const ObjectStore& store, Object* object, int32_t& value) {
  const Object* resolved = store.Resolve(object);
  if (const auto* i = ObjectAs<IntegerObject>(resolved)) {
    value = i->Value();
    return true;
  }
  if (const auto* i = ObjectAs<Int64Object>(resolved)) {
    value = static_cast<int32_t>(i->Value());
    return true;
  }
  return false;
}

// A string's bytes (a hexadecimal one's too).
std::string StringBytes(const StringObject& s) { return s.IsHex() ? HexToBytes(s.Content()) : s.Content(); }

// Document text in the system code page: bytes that begin with FE FF are
// UTF-16BE, anything else is single-byte text as it stands.
std::string DocumentText(const StringObject& s) {
  std::string bytes = StringBytes(s);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    return Utf16ToSystemCodePage(sarvane::pdf::doc::DecodePDFText(bytes));
  }
  return bytes;
}

// A field value as text. A name gives its bare name, a string its document text and a stream its
// decoded data. Anything else, or a missing value, gives an empty string.
std::string ValueText(const ObjectStore& store, Object* value) {
  const Object* resolved = store.Resolve(value);
  if (const auto* n = ObjectAs<NameObject>(resolved)) return n->BareName();
  if (const auto* s = ObjectAs<StringObject>(resolved)) return DocumentText(*s);
  if (const auto* stream = ObjectAs<StreamObject>(resolved)) {
    const ObjectResolver resolve = [&](const Object* o) -> const Object* {
      return store.Resolve(const_cast<Object*>(o));
    };
    return DecodedStreamData(*stream, resolve);
  }
  return std::string();
}

// Maps /FT and the flags to a type code. /Btn becomes a push button when that bit is set, else a
// radio button when the radio bit is set, else a check box; flags 1 << 16 give ftPushButton. Any
// type other than /Btn, /Tx and /Sig, /Ch included, becomes ftChoice.
uint8_t FieldTypeOf(const std::string& type, int32_t flags) {
  if (type == "/Btn") {
    // A flags word of -1 yields a check box before any bit is tested.
    if (flags == -1) return ftCheckBox;
    if (flags & kFlagPushButton) return ftPushButton;
    if (flags & kFlagRadio) return ftRadioButton;
    return ftCheckBox;
  }
  if (type == "/Tx") return ftText;
  if (type == "/Sig") return ftSignature;
  return ftChoice;
}

// Appends only when no equal item is present, by a linear search, so states read from several
// widgets of one field appear once.
void AddItem(FieldRecord& field, std::string item) {
  if (std::find(field.Items.begin(), field.Items.end(), item) == field.Items.end())
    field.Items.push_back(std::move(item));
}

// The appearance state names of a button's node: the keys of /AP /N.
void AddAppearanceStates(const ObjectStore& store, FieldRecord& field, const DictObject& node) {
  // Only check boxes and radio buttons gather states; push buttons, text and choice fields are
  // left alone.
  if (field.FieldType != ftRadioButton && field.FieldType != ftCheckBox) return;
  const auto* ap = Resolved<DictObject>(store, node.Lookup("/AP"));
  const auto* normal = ap ? Resolved<DictObject>(store, ap->Lookup("/N")) : nullptr;
  if (!normal) return;
  // A radio group whose flags forbid toggling to off does not offer "Off" as an item.
  const bool skipOff = field.FieldType == ftRadioButton && (field.FieldFlags & kFlagNoToggleToOff);
  for (int32_t i = 0; i < normal->Count(); ++i) {
    std::string state = BareNameOf(normal->KeyName(i));
    if (skipOff && state == "Off") continue;
    AddItem(field, std::move(state));
  }
}

// Replaces Items with the /Opt entries in order, so a missing or non-array /Opt leaves Items
// empty. Duplicates are kept here, unlike with AddItem.
void ReadOptions(const ObjectStore& store, FieldRecord& field, const DictObject& node) {
  field.Items.clear();
  const auto* options = Resolved<ArrayObject>(store, node.Lookup("/Opt"));
  if (!options) return;
  for (int32_t i = 0; i < options->Count(); ++i) {
    const Object* option = store.Resolve(options->ItemAt(i));
    if (const auto* s = ObjectAs<StringObject>(option)) {
      field.Items.push_back(DocumentText(*s));
    } else if (const auto* pair = ObjectAs<ArrayObject>(option)) {
      // [export display]: the export values.
      for (int32_t k = 0; k < pair->Count(); k += 2) {
        // Takes members 0, 2, 4 ..., so each pair gives only its first string, and members that
        // are not strings are skipped.
        if (const auto* e = Resolved<StringObject>(store, pair->ItemAt(k))) field.Items.push_back(DocumentText(*e));
      }
    }
  }
}

// The font entries of a /DR dictionary, references followed.
const DictObject* ResourceFonts(const ObjectStore& store, Object* resources) {
  const auto* dr = Resolved<DictObject>(store, resources);
  return dr ? Resolved<DictObject>(store, dr->Lookup("/Font")) : nullptr;
}

// The raw bytes of a /DA string, or empty when it is absent or not a string.
std::string AppearanceText(const ObjectStore& store, Object* da) {
  const auto* s = Resolved<StringObject>(store, da);
  return s ? StringBytes(*s) : std::string();
}

// One pending node of the field tree walk, with everything it inherits from the node that listed
// it.
struct FieldFrame {
  IndirectObject* Node;
  int32_t Parent;  // index of the parent's record, -1 for none
  std::string ParentName;
  // Shared between siblings; a node replaces it only when it has its own /DA.
  std::shared_ptr<const std::string> Appearance;
  // The inherited /DR fonts. A node with its own /DR gets a merged copy and never edits this one.
  std::shared_ptr<const DictObject> Fonts;
  std::string InheritedType;
  // /Ff from the nearest ancestor that gave one, 0 at the top.
  int32_t InheritedFlags;
  // Levels below /Fields; top-level fields are at 0.
  int Depth;
};

}  // namespace

// ------------------------------------------------------------ appearance

std::unique_ptr<FieldFont> ParseDefaultAppearance(const std::string& text, const DictObject* fonts,
                                                  const ObjectStore& store) {
  // This is the only nullptr return. Later failures still return a record, possibly with only a
  // colour or nothing set.
  if (text.empty() || !fonts) return nullptr;
  // Words are split on spaces, CR and LF only, so a tab stays inside a word.
  std::vector<std::string_view> words;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\r' && text[i] != '\n') ++i;
    if (i > start) words.push_back(std::string_view(text).substr(start, i - start));
  }
  // A word counts as a number only when from_chars consumes all of it, so "12pt" is not one.
  auto isNumber = [](std::string_view word) {
    double value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
  };
  // Position of the first word op, when the count words before it are
  // operands (numbers; for Tf a name and a number); -1 otherwise.
  auto firstOperator = [&](std::string_view op, size_t count) -> std::ptrdiff_t {
    // Only the first occurrence of op is checked. If its operands do not fit, -1 is returned even
    // when a later occurrence would fit.
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i] != op) continue;
      // There are too few words before op to hold its operands.
      if (i < count) return -1;
      for (size_t k = i - count; k < i; ++k) {
        // For Tf the first of the two operands must start with '/', and the second must be a
        // number.
        const bool fontName = op == "Tf" && k == i - count;
        if (fontName ? words[k].front() != '/' : !isNumber(words[k])) return -1;
      }
      return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };

  auto info = std::make_unique<FieldFont>();
  // rg is preferred over g. For "/Helv 12 Tf 0 g" there is no rg, g is at 4 with operand "0", so
  // ColorText becomes "0 g". For "0 0 1 rg" the three operands are joined into "0 0 1 rg".
  if (std::ptrdiff_t rg = firstOperator("rg", 3); rg >= 0) {
    for (std::ptrdiff_t k = rg - 3; k < rg; ++k) info->ColorText.append(words[k]).append(" ");
    info->ColorText += "rg";
  } else if (std::ptrdiff_t g = firstOperator("g", 1); g >= 0) {
    info->ColorText.append(words[g - 1]).append(" g");
  }

  // In the same example Tf is at 2, so the name is words[0], "/Helv", and the size is words[1],
  // "12".
  const std::ptrdiff_t tf = firstOperator("Tf", 2);
  if (tf < 0) return info;
  const std::string name(words[tf - 2]);
  Object* entry = fonts->Lookup(name);
  // A font name missing from the fonts keeps the colour but leaves every font field unset.
  if (!entry) return info;
  double size = 0;
  const std::string_view sizeWord = words[tf - 1];
  std::from_chars(sizeWord.data(), sizeWord.data() + sizeWord.size(), size);
  // An infinite size, or one above a million in magnitude, becomes 0, so lround below stays in
  // range.
  if (!std::isfinite(size) || std::fabs(size) > 1e6) size = 0;
  info->ResourceName = name;
  info->FontReference = entry->Clone();
  // Rounded to nearest: 9.5 gives 10 and 0 stays 0.
  info->Font.Size = static_cast<int>(std::lround(size));
  if (const auto* font = Resolved<DictObject>(store, entry)) {
    if (const auto* base = Resolved<NameObject>(store, font->Lookup("/BaseFont"))) {
      const std::string baseName = base->BareName();
      // The face name ends at the first ',' or '-': "Arial,BoldItalic" gives "Arial", with Bold
      // and Italic both true.
      info->Font.Name = baseName.substr(0, baseName.find_first_of(",-"));
      info->Font.Bold = baseName.find("Bold") != std::string::npos;
      info->Font.Italic = baseName.find("Italic") != std::string::npos;
    }
  }
  return info;
}

// ------------------------------------------------------------ reading

void ReadAcroForm(Document& doc, Object* acroForm) {
  // Cleared first, so a missing form or /Fields leaves the document with no list rather than a
  // stale one.
  doc.SetFormFields(nullptr);
  const ObjectStore& store = doc.Objects();
  const auto* form = Resolved<DictObject>(store, acroForm);
  if (!form) return;
  const auto* fieldArray = Resolved<ArrayObject>(store, form->Lookup("/Fields"));
  if (!fieldArray) return;

  // The form-level /DR fonts are copied once and shared by every frame that inherits them
  // unchanged.
  std::shared_ptr<const DictObject> formFonts;
  if (const auto* fonts = ResourceFonts(store, form->Lookup("/DR")))
    formFonts.reset(static_cast<DictObject*>(fonts->Clone().release()));
  auto formAppearance = std::make_shared<const std::string>(AppearanceText(store, form->Lookup("/DA")));

  auto list = std::make_shared<FieldList>();
  // Every node is read at most once, and pushKids also skips nodes already read.
  std::unordered_set<const IndirectObject*> seen;
  std::vector<FieldFrame> stack;
  auto pushKids = [&](const ArrayObject& kids, const FieldFrame& frame) {
    // Pushed in reverse so the stack pops them in array order. Records therefore come out depth
    // first, in document order.
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
      IndirectObject* kid = StoredTarget(store, kids.ItemAt(i));
      // Entries that do not resolve to a stored indirect object are dropped.
      if (!kid || seen.count(kid)) continue;
      FieldFrame next = frame;
      next.Node = kid;
      stack.push_back(std::move(next));
    }
  };
  // Top-level frames have no parent record, no name prefix, no type, flags 0 and depth 0.
  pushKids(*fieldArray, FieldFrame{nullptr, -1, std::string(), formAppearance, formFonts, std::string(), 0, 0});

  while (!stack.empty()) {
    FieldFrame frame = std::move(stack.back());
    stack.pop_back();
    // A node met again (a /Kids cycle, or one node listed twice) is read once.
    if (!seen.insert(frame.Node).second) continue;
    // A node whose value is not a dictionary is skipped along with its kids.
    const auto* node = frame.Node->Value()->As<DictObject>();
    if (!node) continue;
    // Parent is an index into the list, -1 when the node that listed this one made no record. Kids
    // of an unrecorded node therefore fill in no parent.
    FieldRecord* parent = frame.Parent >= 0 ? &(*list)[frame.Parent] : nullptr;

    const bool named = Resolved<StringObject>(store, node->Lookup("/T")) != nullptr;
    if (parent) {
      // A parent without a value of its own takes the /V of the first kid in walk order that has
      // one.
      if (parent->Value.empty() && node->Lookup("/V")) parent->Value = ValueText(store, node->Lookup("/V"));
      AddAppearanceStates(store, *parent, *node);
      // An unnamed kid is counted as a widget of its parent field.
      if (!named) parent->Widgets.push_back(frame.Node->ObjectNumber());
    }
    int32_t annotFlags = 0;
    const bool hasAnnotFlags = IntegerOf(store, node->Lookup("/F"), annotFlags);
    // Each kid's /F overwrites the parent's, so the last kid read wins.
    if (hasAnnotFlags && parent) parent->AnnotFlags = annotFlags;

    std::string defaultValue;
    // Only a string or name /DV is kept; any other kind leaves it empty.
    if (Object* dv = node->Lookup("/DV")) {
      const Object* resolved = store.Resolve(dv);
      if (resolved && (resolved->IsString() || resolved->IsName())) defaultValue = ValueText(store, dv);
    }

    std::shared_ptr<const std::string> appearance = frame.Appearance;
    if (node->Lookup("/DA")) appearance = std::make_shared<const std::string>(AppearanceText(store, node->Lookup("/DA")));
    std::shared_ptr<const DictObject> fonts = frame.Fonts;
    if (node->Lookup("/DR")) {
      // A copy of the inherited fonts with this node's /DR fonts merged in, so sibling frames
      // still share the unchanged dictionary.
      auto merged = frame.Fonts ? std::unique_ptr<DictObject>(static_cast<DictObject*>(frame.Fonts->Clone().release()))
                                : std::make_unique<DictObject>();
      merged->MergeFrom(ResourceFonts(store, node->Lookup("/DR")));
      fonts = std::move(merged);
    }
    std::unique_ptr<FieldFont> font = ParseDefaultAppearance(*appearance, fonts.get(), store);
    // A parent takes the font of each kid in turn, and the last one read remains.
    if (parent && font) parent->FontInfo = std::make_unique<FieldFont>(*font);

    // /FT and /Ff pass from a field to the kids that do not give their own.
    int32_t flags = frame.InheritedFlags;
    // Left unchanged when /Ff is absent, so the inherited flags stay.
    IntegerOf(store, node->Lookup("/Ff"), flags);
    std::string type = frame.InheritedType;
    if (const auto* ft = Resolved<NameObject>(store, node->Lookup("/FT"))) type = ft->Text();

    std::string fullName;
    int32_t record = -1;
    if (const auto* t = Resolved<StringObject>(store, node->Lookup("/T"))) {
      const std::string own = DocumentText(*t);
      // Parent "address" and own "city" give "address.city"; a top-level node keeps its own name.
      fullName = frame.ParentName.empty() ? own : frame.ParentName + "." + own;
      // A named node with no type, its own or inherited, makes no record, but its kids are still
      // walked.
      if (!type.empty()) {
        auto field = std::make_unique<FieldRecord>(&doc.Objects(), frame.Node);
        field->FullName = fullName;
        field->FieldType = FieldTypeOf(type, flags);
        field->FieldFlags = flags;
        field->DefaultValue = defaultValue;
        if (hasAnnotFlags) field->AnnotFlags = annotFlags;
        field->ReadOnly = flags != -1 && (flags & kFlagReadOnly);
        field->Multiline = flags != -1 && (flags & kFlagMultiline);
        IntegerOf(store, node->Lookup("/MaxLen"), field->MaxLen);
        int32_t quadding = 0;
        if (IntegerOf(store, node->Lookup("/Q"), quadding)) field->Quadding = static_cast<uint8_t>(quadding);
        field->Value = ValueText(store, node->Lookup("/V"));
        // "Off" goes in first, so it leads the states, and AddItem skips it if /AP /N names it
        // too.
        if (field->FieldType == ftCheckBox) field->Items.push_back("Off");
        if (field->FieldType == ftChoice) ReadOptions(store, *field, *node);
        AddAppearanceStates(store, *field, *node);
        if (font) field->FontInfo = std::make_unique<FieldFont>(*font);
        // A field without /Kids is its own widget. Otherwise its widgets are added as its unnamed
        // kids are read.
        if (!node->Lookup("/Kids")) field->Widgets.push_back(frame.Node->ObjectNumber());
        if (parent) parent->Terminal = false;
        // The new record's index, which the kids receive as their Parent.
        record = list->Count();
        list->Items.push_back(std::move(field));
      }
    }

    const auto* kids = Resolved<ArrayObject>(store, node->Lookup("/Kids"));
    if (!kids) continue;
    // A node at the depth limit keeps its record, but its kids are not walked. The warning is sent
    // only when a handler is set.
    if (frame.Depth >= kMaxFieldDepth) {
      if (doc.OnWarning)
        doc.OnWarning(Warning{ErrorCode::Damaged,
                              Format(res::kFieldTreeTooDeep, frame.Node->ObjectNumber(), kMaxFieldDepth),
                              frame.Node->ObjectNumber()});
      continue;
    }
    // Kids inherit this node's name, appearance, fonts, type and flags, one level deeper.
    pushKids(*kids, FieldFrame{nullptr, record, fullName, appearance, fonts, type, flags, frame.Depth + 1});
  }
  doc.SetFormFields(std::move(list));
}

// ------------------------------------------------------------ finding

const std::shared_ptr<FieldList>& FormFieldsOf(Document& doc) {
  // The list is read only on first use; later calls return the cached pointer, which may be null.
  if (!doc.FormFieldsRead()) {
    try {
      ReadAcroForm(doc, doc.Catalog().AcroForm.get());
    } catch (...) {
      doc.ForgetFormFields();
      throw;
    }
  }
  return doc.CachedFormFields();
}

int32_t IndexOfField(Document& doc, const std::string& name) {
  const auto& list = FormFieldsOf(doc);
  if (!list) throw Error(ErrorCode::FieldNotFound, std::string(res::kFieldValueError));
  // Exact byte comparison where the first match wins, so of two equal names the earlier record is
  // found.
  for (int32_t i = 0; i < list->Count(); ++i) {
    if ((*list)[i].FullName == name) return i;
  }
  return -1;
}

void DeleteFormField(Document& doc, const std::string& name) {
  const int32_t index = IndexOfField(doc, name);
  if (index < 0) throw Error(ErrorCode::FieldNotFound, Format(res::kFieldDoesNotExist, name));
  DeleteFormFieldAt(doc, index);
}

std::string FieldKindName(const FieldRecord& field) {
  switch (field.FieldType) {
    case ftPushButton:
      return "button";
    case ftRadioButton:
      return "radio";
    case ftCheckBox:
      return "checkbox";
    case ftText:
      return "text";
    case ftSignature:
      return "signature";
    default:
      // ftChoice, like any code not listed above, is a combo when the combo bit is set and a list
      // otherwise.
      return field.FieldFlags != -1 && (field.FieldFlags & kFlagCombo) ? "combo" : "list";
  }
}

std::unordered_map<int32_t, std::vector<int>> AnnotationPages(Document& doc) {
  std::unordered_map<int32_t, std::vector<int>> pages;
  const ObjectStore& store = doc.Objects();
  for (int page = 1; page <= doc.PageCount(); ++page) {
    const auto& dict = doc.Pages()[static_cast<size_t>(page - 1)]->Value()->Cast<DictObject>();
    const auto* annots = Resolved<ArrayObject>(store, dict.Lookup("/Annots"));
    if (!annots) continue;
    for (int32_t i = 0; i < annots->Count(); ++i) {
      // Only direct references are counted, because an inline annotation dictionary has no object
      // number to key on.
      const auto* ref = ObjectAs<Reference>(annots->ItemAt(i));
      if (!ref) continue;
      std::vector<int>& list = pages[ref->ObjectNumber()];
      // Pages are visited in order, so checking the last entry is enough to list a page once. An
      // annotation referenced twice on page 1 and once on page 3 gives [1, 3].
      if (list.empty() || list.back() != page) list.push_back(page);
    }
  }
  return pages;
}

// ------------------------------------------------------------ removing

namespace {

// Where a node is listed: a /Kids array of its /Parent, or the form's /Fields.
struct Holder {
  ArrayObject* Array = nullptr;
  DictObject* Owner = nullptr;        // the dictionary with the array
  IndirectObject* OwnerObject = nullptr;  // the parent field; nullptr for the form
  // Position of the node's reference in Array. It stays -1, with Array null, when the node is
  // listed nowhere.
  int32_t Index = -1;
};

int32_t IndexOfReference(const ObjectStore& store, const ArrayObject& array,
                         const IndirectObject* object) {
  for (int32_t i = 0; i < array.Count(); ++i) {
    const auto* ref = ObjectAs<Reference>(array.ItemAt(i));
    // The number first: a long /Fields array is searched once per deletion.
    if (ref && ref->ObjectNumber() == object->ObjectNumber() && StoredTarget(store, ref) == object) return i;
  }
  return -1;
}

// Looks first in the /Kids of the node's /Parent. If /Parent is missing or does not list the node,
// it falls back to the form's /Fields, and it returns an empty holder when neither lists the node.
Holder HolderOf(const ObjectStore& store, IndirectObject* node, DictObject* form) {
  Holder holder;
  const auto* dict = node->Value()->As<DictObject>();
  // A top-level field has no /Parent: it is listed in /Fields.
  if (IndirectObject* parent = dict ? StoredTarget(store, dict->Lookup("/Parent")) : nullptr) {
    auto* parentDict = parent->Value()->As<DictObject>();
    auto* kids = parentDict ? ObjectAs<ArrayObject>(store.Resolve(parentDict->Lookup("/Kids"))) : nullptr;
    const int32_t index = kids ? IndexOfReference(store, *kids, node) : -1;
    if (index >= 0) return Holder{kids, parentDict, parent, index};
  }
  auto* fields = form ? ObjectAs<ArrayObject>(store.Resolve(form->Lookup("/Fields"))) : nullptr;
  const int32_t index = fields ? IndexOfReference(store, *fields, node) : -1;
  if (index >= 0) return Holder{fields, form, nullptr, index};
  return holder;
}

// The node and every node below it through /Kids, each once.
std::vector<IndirectObject*> FieldTree(const ObjectStore& store, IndirectObject* top) {
  // Depth first from top, and the result begins with top itself.
  std::vector<IndirectObject*> tree;
  std::unordered_set<const IndirectObject*> seen{top};
  std::vector<IndirectObject*> work{top};
  while (!work.empty()) {
    IndirectObject* node = work.back();
    work.pop_back();
    tree.push_back(node);
    const auto* dict = node->Value()->As<DictObject>();
    const auto* kids = dict ? ObjectAs<ArrayObject>(store.Resolve(dict->Lookup("/Kids"))) : nullptr;
    if (!kids) continue;
    for (int32_t i = kids->Count() - 1; i >= 0; --i) {
      IndirectObject* kid = StoredTarget(store, kids->ItemAt(i));
      // Page objects are never followed into, and seen keeps a node reached twice from being
      // listed again.
      if (kid && !IsPageObject(store, kid) && seen.insert(kid).second) work.push_back(kid);
    }
  }
  return tree;
}

}  // namespace

// PageObjects is the page list the table was built for. Listing maps an annotation's object number
// to the pages that reference it.
struct FieldList::PageIndexTable {
  std::vector<IndirectObject*> PageObjects;
  std::unordered_map<int32_t, std::vector<int>> Listing;  // object number to 1-based pages
};

namespace {

FieldList::PageIndexTable& PageIndexOf(Document& doc, FieldList& list) {
  // Rebuilt when missing, or when the document's page list no longer equals, element by element,
  // the one it was built for.
  if (!list.PageIndex || list.PageIndex->PageObjects != doc.Pages()) {
    auto index = std::make_shared<FieldList::PageIndexTable>();
    index->PageObjects = doc.Pages();
    index->Listing = AnnotationPages(doc);
    list.PageIndex = std::move(index);
  }
  return *list.PageIndex;
}

}  // namespace

void DeleteFormFieldAt(Document& doc, int32_t index) {
  // A copy of the shared pointer, which keeps the list alive after doc.SetFormFields(nullptr)
  // below drops the document's hold on it.
  std::shared_ptr<FieldList> list = FormFieldsOf(doc);
  if (!list) throw Error(ErrorCode::NoFormFields, std::string(res::kNoFormFields));
  if (index < 0 || index >= list->Count()) throw Error(ErrorCode::FieldNotFound, Format(res::kFieldIndexDoesNotExist, index));

  ObjectStore& store = doc.Objects();
  // Built before any change, so it reflects the page annotations as they stood.
  FieldList::PageIndexTable& pageIndex = PageIndexOf(doc, *list);
  auto* form = doc.Catalog().AcroForm ? ObjectAs<DictObject>(store.Resolve(doc.Catalog().AcroForm.get())) : nullptr;
  // True when some record belongs to object. Such a node is a field in its own right and is never
  // unlinked as a mere container.
  auto recorded = [&](const IndirectObject* object) {
    return std::any_of(list->Items.begin(), list->Items.end(),
                       [&](const std::unique_ptr<FieldRecord>& record) { return record->FieldObject == object; });
  };

  // The node to unlink: the field itself, or the nearest unlisted parent
  // that would be left without kids (its /Kids would be empty).
  IndirectObject* top = (*list)[index].FieldObject;
  Holder holder = HolderOf(store, top, form);
  std::unordered_set<const IndirectObject*> climbed{top};
  // Climbs while the node's field parent lists only it in /Kids, has no record, is not a page and
  // was not met before. For a field A whose unnamed parent P lists only A, top becomes P, and P is
  // unlinked from its own holder.
  while (holder.OwnerObject && holder.Array->Count() == 1 && !recorded(holder.OwnerObject) &&
         !IsPageObject(store, holder.OwnerObject) && climbed.insert(holder.OwnerObject).second) {
    top = holder.OwnerObject;
    holder = HolderOf(store, top, form);
  }
  // Everything from top down goes: its fields, widgets and containers.
  const std::vector<IndirectObject*> tree = FieldTree(store, top);
  const std::unordered_set<const IndirectObject*> inTree(tree.begin(), tree.end());

  std::vector<ObjectPtr> dropped;
  if (holder.Array) {
    // Extracted rather than destroyed, so it is released with the other dropped values below. A
    // node listed nowhere leaves Array null, and nothing is unlinked here.
    dropped.push_back(holder.Array->Extract(holder.Index));
    // An emptied /Kids of a field parent is removed. An emptied /Fields stays until the end, where
    // it decides whether the form goes.
    if (holder.Array->Count() == 0 && holder.OwnerObject) holder.Owner->Remove("/Kids");
  }

  // Widgets leave every page that lists them. A page whose /Annots is an
  // object of its own (perhaps shared with other pages) gets a copy first.
  std::vector<int> listing;
  // Each tree node's pages are taken out of the index, which keeps it correct for later deletions.
  for (const IndirectObject* node : tree) {
    auto it = pageIndex.Listing.find(node->ObjectNumber());
    if (it == pageIndex.Listing.end()) continue;
    listing.insert(listing.end(), it->second.begin(), it->second.end());
    pageIndex.Listing.erase(it);
  }
  // Sorted and deduplicated so that each page is edited once.
  std::sort(listing.begin(), listing.end());
  listing.erase(std::unique(listing.begin(), listing.end()), listing.end());
  for (int pageNumber : listing) {
    auto& dict = doc.Pages()[static_cast<size_t>(pageNumber - 1)]->Value()->Cast<DictObject>();
    const int32_t at = dict.IndexOfKey("/Annots");
    if (at < 0) continue;
    const auto* annots = ObjectAs<ArrayObject>(store.Resolve(dict.ValueAt(at)));
    if (!annots) continue;
    bool lists = false;
    for (int32_t i = 0; i < annots->Count() && !lists; ++i) lists = inTree.count(StoredTarget(store, annots->ItemAt(i)));
    if (!lists) continue;
    // When /Annots is held by reference, a counted clone replaces it in this page and the old
    // array is released, so other pages sharing it keep their entries.
    if (!dict.ValueAt(at)->IsArray()) {
      ObjectPtr copy = annots->Clone();
      sarvane::pdf::doc::CountReferences(store, copy.get());
      const ObjectPtr shared = dict.PutValueAt(at, std::move(copy));
      sarvane::pdf::doc::ReleaseDropped(store, {shared.get()}, {});
    }
    auto& own = dict.ValueAt(at)->Cast<ArrayObject>();
    // Back to front, so extracting an entry does not shift the indices still to be visited.
    for (int32_t i = own.Count() - 1; i >= 0; --i) {
      if (inTree.count(StoredTarget(store, own.ItemAt(i)))) dropped.push_back(own.Extract(i));
    }
  }

  std::vector<const Object*> droppedValues;
  for (const auto& value : dropped) droppedValues.push_back(value.get());
  // The extracted entries and the tree nodes are released together.
  sarvane::pdf::doc::ReleaseDropped(store, droppedValues, tree);

  // The records of every field that went.
  std::erase_if(list->Items, [&](const std::unique_ptr<FieldRecord>& record) {
    return inTree.count(record->FieldObject) > 0;
  });
  // The document drops an emptied list, but the local copy stays valid for the rest of this call.
  if (list->Count() == 0) doc.SetFormFields(nullptr);

  // The form goes with its last field, and only then: nodes that make no
  // record of their own may still be listed.
  const auto* fields = form ? ObjectAs<ArrayObject>(store.Resolve(form->Lookup("/Fields"))) : nullptr;
  // Tested on /Fields itself rather than on the records, because nodes that made no record may
  // still be listed there.
  if (form && (!fields || fields->Count() == 0)) {
    std::vector<ObjectPtr> formValues;
    for (std::string_view key : {"/Fields", "/XFA"}) {
      const int32_t at = form->IndexOfKey(key);
      if (at < 0) continue;
      // The old value is taken out before the key is deleted, so it can be released with the rest.
      formValues.push_back(form->PutValueAt(at, nullptr));
      form->DeleteAt(at);
    }
    // The catalog's /AcroForm is moved out, which leaves that entry empty, and is released with
    // the form's values.
    formValues.push_back(std::move(doc.Catalog().AcroForm));
    std::vector<const Object*> values;
    for (const auto& value : formValues) values.push_back(value.get());
    sarvane::pdf::doc::ReleaseDropped(store, values, {});
    doc.SetFormFields(nullptr);
  }
}

}  // namespace sarvane::pdf::forms
