#pragma once
// The form field list of a loaded document: one record per named, typed
// field of the catalog's /AcroForm, in document order, and the removal of
// a field with its widgets on the pages.
//
// The list is read when first asked for (FormFieldsOf), not while the
// document loads: a program that never asks pays nothing for it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/document/Document.h"
#include "pdf/objects/Object.h"
#include "pdf/objects/ObjectStore.h"
#include "platform/Font.h"

namespace sarvane::pdf::forms {

using sarvane::pdf::doc::Document;

// Field type codes.
enum : uint8_t { ftPushButton, ftRadioButton, ftCheckBox, ftText, ftChoice, ftSignature };

// The font of a field's default appearance (/DA with /DR /Font).
struct FieldFont {
  std::string ResourceName;                      // e.g. "/Helv"
  sarvane::pdf::ObjectPtr FontReference;   // a copy of the /DR /Font entry
  FontStyle Font;                                    // face, styles and rounded size
  std::string ColorText;                         // e.g. "0 0 1 rg" or "0 g"

  FieldFont() = default;
  FieldFont(const FieldFont& other)
      : ResourceName(other.ResourceName),
        FontReference(other.FontReference ? other.FontReference->Clone() : nullptr),
        Font(other.Font),
        ColorText(other.ColorText) {}
  FieldFont& operator=(const FieldFont&) = delete;
};

class FieldRecord {
 public:
  FieldRecord(sarvane::pdf::ObjectStore* store, sarvane::pdf::IndirectObject* fieldObject)
      : Store(store), FieldObject(fieldObject) {}

  sarvane::pdf::ObjectStore* Store;            // the document's; not owned
  sarvane::pdf::IndirectObject* FieldObject;   // owned by the store
  std::string FullName;
  std::string Value;
  std::string DefaultValue;
  uint8_t FieldType = ftCheckBox;
  std::unique_ptr<FieldFont> FontInfo;
  bool ReadOnly = false;
  int32_t AnnotFlags = 0;
  bool Multiline = false;
  int32_t MaxLen = 0;
  std::vector<std::string> Items;
  int32_t FieldFlags = 0;
  uint8_t Quadding = 0;

  // Object numbers of the widget annotations that show this field (the
  // field's own when it is its widget), in /Kids order.
  std::vector<int32_t> Widgets;
  // False when other records were read below this one.
  bool Terminal = true;
};

class FieldList {
 public:
  std::vector<std::unique_ptr<FieldRecord>> Items;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  FieldRecord& operator[](int32_t index) const { return *Items[static_cast<size_t>(index)]; }

  // Which pages list which annotations, made by the first deletion and kept
  // up to date by the later ones while the page list stays the same: a
  // series of deletions then costs no scan of every page each.
  struct PageIndexTable;
  std::shared_ptr<PageIndexTable> PageIndex;
};

// The font record of a default appearance text, or nullptr when the text is
// empty or there are no fonts. Operands are blank-separated words; the first
// "rg" or "g" colour and "Tf" font operators are found as whole words.
std::unique_ptr<FieldFont> ParseDefaultAppearance(const std::string& text, const sarvane::pdf::DictObject* fonts,
                                                  const sarvane::pdf::ObjectStore& store);

// The document's field list: read from its form dictionary on first use and
// kept with the document until it is loaded again; nullptr without fields.
const std::shared_ptr<FieldList>& FormFieldsOf(Document& doc);
// Builds the document's field list from its form dictionary (a reference or
// the dictionary), replacing any it had.
void ReadAcroForm(Document& doc, sarvane::pdf::Object* acroForm);

// Position of the first field whose full name is name (exact bytes), -1
// when none is. ErrorCode::FieldNotFound when the document has no field list.
int32_t IndexOfField(Document& doc, const std::string& name);
// Removes the named field with its widgets; ErrorCode::FieldNotFound when absent.
void DeleteFormField(Document& doc, const std::string& name);
// ErrorCode::NoFormFields without a field list, ErrorCode::FieldNotFound for an index outside it.
void DeleteFormFieldAt(Document& doc, int32_t index);

// "text", "checkbox", "radio", "combo", "list", "button" or "signature".
std::string FieldKindName(const FieldRecord& field);

// Which pages show which annotation: object number to 1-based page numbers.
std::unordered_map<int32_t, std::vector<int>> AnnotationPages(Document& doc);

}  // namespace sarvane::pdf::forms
