#pragma once
// Field creation: turns one creation-side field object into the objects of a
// loaded document - the widget annotation that is also the field, its
// appearance streams with their fonts, the page's /Annots entry, the
// AcroForm's /Fields entry and the default resources' font entry.
//
// The appearance streams are built so that a viewer shows the field as drawn
// here without regenerating it; the view-limit overlay depends on that, as
// it must cover the page even where no script runs.
#include <map>
#include <string>
#include <utility>

#include "pdf/document/Document.h"
#include "pdf/forms/FormField.h"

namespace sarvane::pdf::forms {

// Adds field to page (1-based) of the loaded document. The field's Rect is
// read in the document's measurement unit, distances from the top edge, and
// is left converted to points and flipped to PDF coordinates; a font size of
// 0 becomes 16. ErrorCode::Page "Invalid page number (%d)" for a page
// outside 1..PageCount, with nothing changed. The new objects are written by
// the next save; the field list of loaded fields is not changed.
void AddFormField(sarvane::pdf::doc::Document& doc, FormField& field, int page);

// Fields that cover whole pages in one colour: read-only push buttons,
// drawn as written (visible and printed), whose normal and down appearances
// are the same filled page-sized box. Everything the fields have in common
// is written once per document (the /MK and /AA dictionaries, the action)
// or once per page size (the /AP dictionary and its stream), so a cover
// costs a widget and its references in the file and in memory, and adding
// one takes the same time however many came before. Push buttons because a
// viewer paints no editable-field highlight over them and a click changes
// nothing. Every cover has the JavaScript mouse-up action clickScript, even
// a blank one: a viewer may apply a script's display change only to a field
// that has an action of its own.
class PageCovers {
 public:
  PageCovers(sarvane::pdf::doc::Document& doc, Color colour, std::string clickScript);
  // Adds the field name over the whole media box of page (1-based);
  // ErrorCode::Page as AddFormField.
  void Add(const std::string& name, int page);

 private:
  // A new indirect object, its use count still 0.
  int32_t Shared(sarvane::pdf::ObjectPtr value);
  // The /AP dictionary of the page size.
  int32_t Appearance(double width, double height);

  sarvane::pdf::doc::Document& doc_;
  Color colour_;
  std::string clickScript_;
  int32_t actions_ = 0;  // the /AA dictionary
  int32_t look_ = 0;     // the /MK dictionary
  std::map<std::pair<double, double>, int32_t> appearances_;
};

// "r g b" of a colour 0x00BBGGRR, each byte / 255 with four decimals.
std::string ColourText(Color colour);
// The ZapfDingbats character of a check box style; any other style is "4".
char CheckGlyph(uint8_t style);
// The /F value of a field's annotation flags (4 when none is set).
int32_t AnnotationFlagsValue(const FormField& field);
// A font size taken as screen pixels, in whole points, ties to even.
int32_t DefaultAppearanceSize(int size);

}  // namespace sarvane::pdf::forms
