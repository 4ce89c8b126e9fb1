/*
 * Adds AcroForm fields and page-covering push buttons to a document. AddFormField checks the page
 * and the field kind, turns the field rectangle from document units into points hung from the
 * page's media box top, and finds or makes the form dictionary. An AppearanceBuilder then makes
 * fonts, appearance streams and the widget as new indirect objects; for a radio button it makes a
 * parent with one widget per button. The result goes on the page's own /Annots and the form's
 * /Fields, the last font made goes under /DR /Font, and use counts are raised by hand for each
 * reference placed.
 */
#include "pdf/forms/FieldCreation.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

#include "pdf/document/Messages.h"
#include "pdf/document/PageOperations.h"
#include "pdf/forms/Messages.h"
#include "pdf/objects/Error.h"
#include "pdf/document/UseCounts.h"
#include "pdf/objects/ByteStream.h"
#include "pdf/objects/Text.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace sarvane::pdf::forms {

using namespace sarvane::pdf;
using sarvane::pdf::doc::Document;

namespace {

// Written verbatim as the /Widths array of every ZapfDingbats font that MakeZapfFont makes, which
// declares /FirstChar 32 and /LastChar 255 beside it.
constexpr std::string_view kZapfWidths =
    " [ 1000 1030 1144 1301 1343 893 1216 458 1084 892 1132 1132 1171 1171 1441 1443 1096 1343 698 698 892 554 "
    "602 1072 947 1078 939 891 892 892 891 910 910 587 793 674 674 942 942 549 549 892 843 843 843 1111 660 849 "
    "1088 888 880 650 813 746 746 722 693 794 885 892 896 891 1156 1054 964 1090 940 933 946 1024 928 1096 1065 "
    "779 1049 1270 746 952 746 891 891 891 891 458 746 986 891 578 1060 1060 891 892 892 530 530 500 892 892 892 "
    "892 892 892 892 892 892 892 892 892 892 892 892 892 892 892 892 892 892 892 1000 1000 1000 1000 1000 1000 "
    "1000 1000 313 458 313 891 891 891 891 891 952 458 891 891 891 891 891 891 891 891 891 891 891 891 891 891 891 "
    "891 891 891 891 891 891 891 891 891 891 891 891 891 891 891 891 1048 1048 1048 1048 1000 1000 1000 1000 1000 "
    "1000 1000 1000 1000 1000 1252 1252 794 794 891 891 891 891 891 891 980 980 891 891 776 776 776 776 1067 1067 "
    "891 891 872 872 872 872 891 891 810 810 1060 810 782 782 782 782 482 386 635 785 892 892 1034 ]";

// Indexed by the field's ActionTrigger in AddAdditionalAction; a trigger of 10 or more uses the
// first key, /E.
constexpr const char* kTriggerKeys[] = {"/E", "/X", "/D", "/U", "/Fo", "/Bl", "/K", "/F", "/V", "/C"};

std::string Num(double value) { return FormatNumber(value); }

// Ready-made PDF text, such as an array or the inside of a dictionary, is carried as one
// NameObject value instead of being built from objects.
std::unique_ptr<NameObject> Prepared(std::string text) {
  return std::make_unique<NameObject>(std::move(text));
}

std::unique_ptr<StringObject> Text(std::string_view text) { return StringObject::Literal(text); }

// The order is Left, Top, Right, Bottom, taken after AddFormField's conversion, so Top and Bottom
// are already page y values.
std::string RectText(const FieldRect& r) {
  return "[ " + Num(r.Left) + " " + Num(r.Top) + " " + Num(r.Right) + " " + Num(r.Bottom) + " ]";
}

// The field dictionary's own flag bits (read-only, required, no export).
int32_t OwnFieldFlags(const FormField& field) { return field.FieldFlags & 7; }

// A new indirect object holding value, used once (by the reference the
// caller puts somewhere); the references inside value are to objects made
// here, whose single use is that reference.
class AppearanceBuilder {
 public:
  // W and H are the rectangle's width and height whatever the order of its edges; BuildRadioButton
  // resets them for each button.
  AppearanceBuilder(Document& doc, FormField& field, DictObject& acroForm, double pageTop)
      : doc_(doc), store_(doc.Objects()), field_(field), acroForm_(acroForm), pageTop_(pageTop) {
    W = std::fabs(field.Rect.Left - field.Rect.Right);
    H = std::fabs(field.Rect.Top - field.Rect.Bottom);
  }

  // W and H size every box the content builders draw. LastFontName and LastFontNumber are set by
  // the last MakeZapfFont or MakeTextFont, and they are read by MakeStream, DefaultAppearance and
  // AddFormField's /DR entry, so a font must be made before the streams that use it.
  double W = 0, H = 0;
  std::string LastFontName;
  int32_t LastFontNumber = 0;

  // A generation-0 reference into this document.
  std::unique_ptr<Reference> Ref(int32_t number) const {
    return std::make_unique<Reference>(doc_.DocumentNumber(), 0, number);
  }

  // Takes a fresh object number and stores value under it; PageCovers::Shared does the same but
  // passes false as the last IndirectObject argument.
  int32_t NewObject(ObjectPtr value) {
    const int32_t number = store_.NewObjectNumber();
    store_.Store(std::make_unique<IndirectObject>(doc_.DocumentNumber(), std::move(value), 0, number, true));
    return number;
  }

  void SetNeedAppearances() { acroForm_.SetBoolean("/NeedAppearances", true); }

  // /BS as prepared text; a style outside the five writes nothing.
  void AddBorderStyle(DictObject& widget) {
    if (!field_.BorderStyle) return;
    // The key "/BS <<" opens the dictionary, so each entry here closes it after the style name;
    // style 1, for example, ends the text with "/S /D>>".
    static constexpr const char* kClosing[] = {"/S>>", "/D>>", "/B>>", "/I>>", "/U>>"};
    const auto style = static_cast<size_t>(field_.BorderStyle->Style);
    if (style >= std::size(kClosing)) return;
    widget.AddValue("/BS <<", Prepared("/W " + Num(field_.BorderStyle->Width) + " /S " + kClosing[style]));
    // Any border style that is written also sets /NeedAppearances on the form.
    SetNeedAppearances();
  }

  void AddAlignment(DictObject& widget) {
    // /Q is written only for alignments of 2 or less.
    if (field_.Alignment <= 2) widget.AddInteger("/Q", field_.Alignment);
  }

  void AddAdditionalAction(DictObject& widget, int32_t actionNumber) {
    if (!actionNumber) return;
    auto aa = std::make_unique<DictObject>();
    // One entry under the trigger's key. An actionNumber of 0, which MakeAction returns when there
    // is no action, writes no /AA.
    aa->AddValue(kTriggerKeys[field_.ActionTrigger < 10 ? field_.ActionTrigger : 0], Ref(actionNumber));
    widget.AddValue("/AA", std::move(aa));
  }

  // /Type, /Subtype, /Rect, /BS, /Q and /AA: how the check box and the
  // choice fields begin.
  std::unique_ptr<DictObject> WidgetStart(int32_t action) {
    auto w = std::make_unique<DictObject>();
    w->AddName("/Type", "/Annot");
    w->AddName("/Subtype", "/Widget");
    w->AddValue("/Rect", Prepared(RectText(field_.Rect)));
    AddBorderStyle(*w);
    AddAlignment(*w);
    AddAdditionalAction(*w, action);
    return w;
  }

  int32_t MakeAction() {
    // Returns 0 when the field has no action, otherwise the number of the object that
    // MakeActionObject made.
    if (!field_.Action) return 0;
    return MakeActionObject(doc_, field_.Action)->ObjectNumber();
  }

  std::string BackgroundText() {
    // A transparent background is written as an empty colour array and also sets /NeedAppearances.
    if (field_.TransparentBackground) {
      SetNeedAppearances();
      return "[]";
    }
    return "[ " + ColourText(field_.BackgroundColor) + " ]";
  }

  std::unique_ptr<DictObject> MakeMK() {
    auto mk = std::make_unique<DictObject>();
    mk->AddValue("/BG", Prepared(BackgroundText()));
    mk->AddValue("/BC", Prepared("[ " + ColourText(field_.BorderColor) + " ]"));
    return mk;
  }

  // Uses LastFontName, so a font must have been made first; colour 0 gives "0.0000 0.0000 0.0000
  // rg".
  std::string DefaultAppearance() const {
    return LastFontName + " " + std::to_string(DefaultAppearanceSize(field_.Font->Size)) + " Tf " +
           ColourText(0) + " rg";
  }

  // A ZapfDingbats font with its descriptor, under a new resource name.
  void MakeZapfFont() {
    // Each call takes a new resource name and adds two objects, the descriptor and then the font,
    // so a caller that makes a font per stream gets a distinct font each time.
    LastFontName = NewFontResourceName();
    auto descriptor = std::make_unique<DictObject>();
    descriptor->AddName("/Type", "/FontDescriptor");
    descriptor->AddName("/FontName", "/ZapfDingbats");
    descriptor->AddInteger("/Flags", 4);
    descriptor->AddValue("/FontBBox", Prepared("[ -250 -144 1296 864 ]"));
    descriptor->AddInteger("/Ascent", 864);
    descriptor->AddInteger("/Descent", -144);
    descriptor->AddInteger("/CapHeight", 864);
    descriptor->AddInteger("/AvgWidth", 864);
    descriptor->AddInteger("/MaxWidth", 1296);
    descriptor->AddInteger("/StemH", 0);
    descriptor->AddInteger("/StemV", 0);
    const int32_t descriptorNumber = NewObject(std::move(descriptor));
    auto font = std::make_unique<DictObject>();
    font->AddName("/Type", "/Font");
    font->AddName("/Subtype", "/Type1");
    if (!LastFontName.empty()) font->AddName("/Name", LastFontName);
    font->AddName("/BaseFont", "/ZapfDingbats");
    font->AddName("/Encoding", "/WinAnsiEncoding");
    font->AddInteger("/FirstChar", 32);
    font->AddInteger("/LastChar", 255);
    font->AddValue("/Widths", Prepared(std::string(kZapfWidths)));
    font->AddValue("/FontDescriptor", Ref(descriptorNumber));
    LastFontNumber = NewObject(std::move(font));
  }

  // One of the standard 14 text fonts for the field's font (the content
  // that the text, choice and button appearances show).
  void MakeTextFont() {
    LastFontName = NewFontResourceName();
    // An empty font name is filled in as "Arial" on the caller's field, while the base font is
    // chosen from Bold and Italic alone among the four Helvetica faces.
    if (field_.Font->Name.empty()) field_.Font->Name = "Arial";
    const bool bold = field_.Font->Bold, italic = field_.Font->Italic;
    const char* base = bold && italic ? "/Helvetica-BoldOblique"
                       : bold         ? "/Helvetica-Bold"
                       : italic       ? "/Helvetica-Oblique"
                                      : "/Helvetica";
    auto font = std::make_unique<DictObject>();
    font->AddName("/Type", "/Font");
    font->AddName("/Subtype", "/Type1");
    font->AddName("/Name", LastFontName);
    font->AddName("/BaseFont", base);
    font->AddName("/Encoding", "/WinAnsiEncoding");
    LastFontNumber = NewObject(std::move(font));
  }

  // A form XObject using the last font; its /Resources value is spread over
  // three entries that the writer puts on three lines.
  int32_t MakeStream(std::string content) {
    auto dict = std::make_unique<DictObject>();
    dict->AddName("/Subtype", "/Form");
    dict->AddValue("/BBox", Prepared("[ 0 0 " + Num(W) + " " + Num(H) + "]"));
    dict->AddValue("/Resources", Prepared("<</ProcSet [ /PDF /Text ]"));
    // The three entries write "/Resources <</ProcSet [ /PDF /Text ]", then "/Font << name" with
    // the font's reference, then an empty key whose ">> >> " closes both dictionaries. The font
    // referred to is always the one made last.
    dict->AddValue("/Font << " + LastFontName, Ref(LastFontNumber));
    // An empty key: AddValue would give it a "/".
    dict->Add(std::make_unique<NameObject>(std::string()), Prepared(">> >> "));
    // /Length is the content's byte count.
    dict->AddInteger("/Length", static_cast<int32_t>(content.size()));
    return NewObject(
        std::make_unique<StreamObject>(std::move(dict), std::make_unique<MemoryStream>(std::move(content))));
  }

  // The check box's (and radio button's) boxes: kind 0 on, 1 off, 2 down.
  std::string CheckContent(int kind, char glyph, const FormField& colours) const {
    // The down state draws nothing. The other two draw a fill from 0.6,0.6 and a 1-point border
    // from 0.5,0.5; for W=H=20 the fill is 18 by 18 and the border 19 by 19.
    if (kind == 2) return std::string();
    std::string c = ColourText(colours.BackgroundColor) + " rg 0 w 0.6 0.6 " + Num(W - 2) + " " + Num(H - 2) +
                    " re f " + ColourText(colours.BorderColor) + " RG 1 w 0.5 0.5 " + Num(W - 1) + " " +
                    Num(H - 1) + " re s";
    if (kind == 0) {
      // Only the on state adds the glyph, clipped one point inside the edges and set at the raw
      // font size rather than DefaultAppearanceSize.
      c += " q 1 1 " + Num(W - 2) + " " + Num(H - 2) + " re W n BT " + LastFontName + " " +
           std::to_string(field_.Font->Size) + " Tf " + ColourText(0) + " rg " + " 1 0 0 1 0.77 1.405 Tm (" +
           glyph + ") Tj ET Q";
    }
    return c;
  }

  int32_t BuildCheckBox(CheckBoxField& box) {
    const int32_t action = MakeAction();
    int32_t streams[3];
    for (int kind = 0; kind < 3; ++kind) {
      // A font size of 0 becomes 16 on the caller's field. Each of the three streams gets its own
      // ZapfDingbats font, so the third one made is the font that /DA and /DR name.
      if (field_.Font->Size == 0) field_.Font->Size = 16;
      MakeZapfFont();
      streams[kind] = MakeStream(CheckContent(kind, CheckGlyph(box.CheckStyle), box));
    }
    auto w = WidgetStart(action);
    w->AddName("/H", "/N");
    w->AddName("/FT", "/Btn");
    w->AddValue("/T", Text(field_.FieldName));
    w->AddInteger("/F", AnnotationFlagsValue(field_));
    w->AddValue("/TU", Text(field_.ToolTip));
    w->AddInteger("/Ff", OwnFieldFlags(field_));
    // One state name serves /V, /AS and /DV; /AP /N holds both the /Yes and /Off streams, so
    // either state can be shown.
    const char* state = box.Checked ? "/Yes" : "/Off";
    w->AddName("/V", state);
    w->AddName("/AS", state);
    w->AddName("/DV", state);
    auto ap = std::make_unique<DictObject>();
    auto normal = std::make_unique<DictObject>();
    normal->AddValue("/Yes", Ref(streams[0]));
    normal->AddValue("/Off", Ref(streams[1]));
    ap->AddValue("/N", std::move(normal));
    ap->AddValue("/D", Ref(streams[2]));
    w->AddValue("/AP", std::move(ap));
    auto mk = MakeMK();
    mk->AddValue("/CA", Text(std::string(1, CheckGlyph(box.CheckStyle))));
    w->AddValue("/MK", std::move(mk));
    w->AddValue("/DA", Text(DefaultAppearance()));
    return NewObject(std::move(w));
  }

  // Text field content: the box, then the value on one line or from the top.
  std::string TextContent(const TextField& text) const {
    // s is the raw font size, while the Tf size goes through DefaultAppearanceSize. A single line
    // is raised by (H - |s|)/2 + 3s/20, so H=20 and s=10 give 5 + 1.5 = 6.5; a multiline field
    // starts at H - s - 2 = 8.
    const double s = field_.Font->Size;
    std::string c = ColourText(field_.BackgroundColor) + " rg 0 0 " + Num(W) + " " + Num(H) + " re f " +
                    ColourText(field_.BorderColor) + " RG 0.5 0.5 " + Num(W - 1) + " " + Num(H - 1) +
                    " re S /Tx BMC q 1 1 " + Num(W - 2) + " " + Num(H - 2) + " re W n BT " + LastFontName + " " +
                    std::to_string(DefaultAppearanceSize(field_.Font->Size)) + " Tf " + ColourText(0) + " rg ";
    if (text.Multiline)
      c += " 2 " + Num(H - s - 2);
    else
      c += "2 " + Num((H - std::fabs(s)) / 2 + 3 * s / 20);
    c += " Td (" + EscapeLiteral(field_.Value) + ") Tj ET Q EMC";
    return c;
  }

  int32_t BuildTextField(TextField& text) {
    const int32_t action = MakeAction();
    MakeTextFont();
    const int32_t stream = MakeStream(TextContent(text));
    // The form's /DA is replaced by this field's, so it follows the last text field added.
    acroForm_.SetValue("/DA", Text(DefaultAppearance()));
    auto w = std::make_unique<DictObject>();
    w->AddName("/Type", "/Annot");
    w->AddName("/Subtype", "/Widget");
    AddBorderStyle(*w);
    AddAlignment(*w);
    AddAdditionalAction(*w, action);
    w->AddValue("/MK", MakeMK());
    w->AddValue("/Rect", Prepared(RectText(field_.Rect)));
    w->AddValue("/DA", Text(DefaultAppearance()));
    w->AddName("/FT", "/Tx");
    w->AddValue("/V", Text(field_.Value));
    w->AddValue("/DV", Text(field_.DefaultValue));
    auto ap = std::make_unique<DictObject>();
    ap->AddValue("/N", Ref(stream));
    w->AddValue("/AP", std::move(ap));
    w->AddValue("/T", Text(field_.FieldName));
    // /MaxLen is written only for positive limits.
    if (text.MaxLength > 0) w->AddValue("/MaxLen", Prepared(std::to_string(text.MaxLength)));
    w->AddInteger("/F", 4);
    w->SetInteger("/F", AnnotationFlagsValue(field_));
    w->AddValue("/TU", Text(field_.ToolTip));
    // The field's own three bits, plus one bit for each text option that is set.
    int32_t ff = OwnFieldFlags(field_);
    if (text.Multiline) ff |= 4096;
    if (text.Password) ff |= 8192;
    if (text.FileSelect) ff |= 1048576;
    if (text.DoNotSpellCheck) ff |= 4194304;
    if (text.DoNotScroll) ff |= 8388608;
    w->AddInteger("/Ff", ff);
    return NewObject(std::move(w));
  }

  // The bevelled box of choice fields and buttons, with text inside.
  std::string BevelContent(const std::string& shown) const {
    // Draws a filled box with a 1-point border, a 0.502 grey bevel along the left and top edges
    // and a 0.7529 one along the right and bottom. The text is then clipped two points inside the
    // edges and placed at 4, 4.59.
    return ColourText(field_.BackgroundColor) + " rg 0 0 " + Num(W) + " " + Num(H) + " re f " +
           ColourText(field_.BorderColor) + " RG 1 w 0.5 0.5 " + Num(W - 1) + " " + Num(H - 1) +
           " re s 0.502 g 1 1 m 1 " + Num(H - 1) + " l " + Num(W - 1) + " " + Num(H - 1) + " l " + Num(W - 2) +
           " " + Num(H - 2) + " l 2 " + Num(H - 2) + " l 2 2 l f 0.7529 g " + Num(W - 1) + " " + Num(H - 1) +
           " m " + Num(W - 1) + " 1 l 1 1 l 2 2 l " + Num(W - 2) + " 2 l " + Num(W - 2) + " " + Num(H - 2) +
           " l f /Tx BMC q 2 2 " + Num(W - 4) + " " + Num(H - 4) + " re W n BT " + LastFontName + " " +
           std::to_string(DefaultAppearanceSize(field_.Font->Size)) + " Tf " + ColourText(0) + " rg " +
           " 1 0 0 1 4 4.59 Tm (" + EscapeLiteral(shown) + ") Tj ET Q EMC";
  }

  // Each item is escaped into a literal string of /Opt, the stream shows the field's current
  // Value, and ff carries AddFormField's per-kind bits.
  int32_t BuildChoice(const std::vector<std::string>& items, int32_t ff) {
    const int32_t action = MakeAction();
    MakeTextFont();
    const int32_t stream = MakeStream(BevelContent(field_.Value));
    auto w = WidgetStart(action);
    std::string options = "[";
    for (const std::string& item : items) options += " (" + EscapeLiteral(item) + ")";
    options += "]";
    w->AddValue("/Opt", Prepared(options));
    w->AddName("/FT", "/Ch");
    w->AddValue("/MK", MakeMK());
    auto ap = std::make_unique<DictObject>();
    ap->AddValue("/N", Ref(stream));
    w->AddValue("/AP", std::move(ap));
    w->AddValue("/DA", Text(DefaultAppearance()));
    w->AddValue("/T", Text(field_.FieldName));
    w->AddValue("/V", Text(field_.Value));
    w->AddValue("/DV", Text(field_.DefaultValue));
    w->AddInteger("/F", AnnotationFlagsValue(field_));
    w->AddValue("/TU", Text(field_.ToolTip));
    w->AddInteger("/Ff", ff);
    return NewObject(std::move(w));
  }

  std::unique_ptr<DictObject> ButtonAction(const PushButtonField& button) const {
    auto a = std::make_unique<DictObject>();
    // ButtonAction 3 runs a script, 2 resets the form and 1 submits it; any other value leaves /A
    // as an empty dictionary.
    if (button.ButtonAction == 3) {
      a->AddName("/S", "/JavaScript");
      a->AddValue("/JS", Text(button.JavaScript));
    } else if (button.ButtonAction == 2) {
      a->AddName("/S", "/ResetForm");
      a->AddInteger("/Flags", 1);
      a->AddValue("/Fields", std::make_unique<ArrayObject>());
    } else if (button.ButtonAction == 1) {
      a->AddName("/S", "/SubmitForm");
      // The UTF-16 URL is converted to the system code page before it becomes a text string.
      a->AddValue("/F", MakeTextString(Utf16ToSystemCodePage(button.SubmitURL)));
      a->AddInteger("/Flags", 4);
    }
    return a;
  }

  int32_t BuildPushButton(PushButtonField& button) {
    MakeTextFont();
    // An empty down or rollover caption shows the main caption in its stream, while /MK /AC and
    // /RC below keep the empty text.
    const std::string& down = button.DownCaption.empty() ? button.Caption : button.DownCaption;
    const std::string& rollover = button.RolloverCaption.empty() ? button.Caption : button.RolloverCaption;
    const int32_t normal = MakeStream(BevelContent(button.Caption));
    const int32_t pressed = MakeStream(BevelContent(down));
    const int32_t over = MakeStream(BevelContent(rollover));
    auto w = std::make_unique<DictObject>();
    w->AddInteger("/F", 4);
    w->AddName("/Type", "/Annot");
    w->AddName("/Subtype", "/Widget");
    w->AddValue("/Rect", Prepared(RectText(field_.Rect)));
    AddBorderStyle(*w);
    AddAlignment(*w);
    w->AddName("/FT", "/Btn");
    w->AddValue("/A", ButtonAction(button));
    w->AddValue("/TU", Text(field_.ToolTip));
    // Bit 65536 is set on every push button. A submit button with SubmitFormat 2 also gains bit
    // 32; with any other format it loses 32 and gains 4.
    int32_t ff = OwnFieldFlags(field_) | 65536;
    if (button.ButtonAction == 1) ff = button.SubmitFormat == 2 ? (ff | 32) : ((ff & ~32) | 4);
    w->AddInteger("/Ff", ff);
    w->SetInteger("/F", AnnotationFlagsValue(field_));
    auto mk = MakeMK();
    mk->AddValue("/AC", Text(button.DownCaption));
    mk->AddValue("/RC", Text(button.RolloverCaption));
    mk->AddValue("/CA", Text(button.Caption));
    w->AddValue("/MK", std::move(mk));
    w->AddName("/H", "/P");
    auto ap = std::make_unique<DictObject>();
    ap->AddValue("/N", Ref(normal));
    ap->AddValue("/D", Ref(pressed));
    ap->AddValue("/R", Ref(over));
    w->AddValue("/AP", std::move(ap));
    w->AddValue("/T", Text(field_.FieldName));
    w->AddValue("/DA", Text(DefaultAppearance()));
    return NewObject(std::move(w));
  }

  // The radio button's parent first, then one widget per entry of Buttons,
  // each filed on its own page's /Annots here.
  int32_t BuildRadioButton(RadioButtonField& radio, int page);

 private:
  Document& doc_;
  ObjectStore& store_;
  FormField& field_;
  DictObject& acroForm_;
  double pageTop_;
};

// Gives the same glyphs as CheckGlyph for styles 0 to 5; from style 6 on it falls back to 'l',
// where CheckGlyph gives '4'.
char RadioGlyph(uint8_t style) {
  switch (style) {
    case 0: return '4';
    case 2: return '8';
    case 3: return 'u';
    case 4: return 'n';
    case 5: return 'H';
    default: return 'l';
  }
}

// The page's own /Annots array: an indirect one (perhaps shared by several
// pages) is replaced by a copy, so a widget added here shows on this page only.
ArrayObject& OwnAnnots(Document& doc, DictObject& pageDict) {
  // A direct array is used as it is. Otherwise a clone of the stored array, or a new empty one,
  // has its references counted before it replaces the old value, which is then released.
  ObjectStore& store = doc.Objects();
  Object* value = pageDict.Lookup("/Annots");
  if (auto* array = ObjectAs<ArrayObject>(value)) return *array;
  ObjectPtr copy;
  if (value) {
    if (const auto* stored = ObjectAs<ArrayObject>(store.Resolve(value))) copy = stored->Clone();
  }
  if (!copy) copy = std::make_unique<ArrayObject>();
  sarvane::pdf::doc::CountReferences(store, copy.get());
  const int32_t index = pageDict.IndexOfKey("/Annots");
  if (index >= 0) {
    ObjectPtr old = pageDict.PutValueAt(index, std::move(copy));
    sarvane::pdf::doc::ReleaseDropped(store, {old.get()}, {});
  } else {
    pageDict.AddValue("/Annots", std::move(copy));
  }
  return *pageDict.LookupAs<ArrayObject>("/Annots");
}

// The upper y of the page's media box, which field rectangles hang from.
double PageTop(Document& doc, int page) {
  ObjectStore& store = doc.Objects();
  // A media box read straight from the page gives its fourth number when it is readable; otherwise
  // PageBox supplies the box in points.
  if (auto box = store.ResolveArray(PageDictionary(doc, page).Lookup("/MediaBox")); box && !box.IsWrapped()) {
    try {
      return ReadRect(*box)[3];
    } catch (const std::exception&) {
      // An unreadable box: the one the page is shown with.
    }
  }
  double rect[4];
  PageBox(doc, page, sarvane::pdf::doc::muPoints, rect);
  return rect[3];
}

// The parent gets /Kids but no /Rect or appearance. Widgets go into /Kids and onto their page
// here, while AddFormField puts only the parent in /Fields. Without DefaultSelected the parent's
// /Ff is 49152.
int32_t AppearanceBuilder::BuildRadioButton(RadioButtonField& radio, int page) {
  auto parent = std::make_unique<DictObject>();
  // Value is written as given, as prepared text.
  if (!field_.Value.empty()) parent->AddValue("/V", Prepared(field_.Value));
  // /DV names the selected button's Value only when DefaultSelected is set and SelectedIndex is a
  // valid index into Buttons.
  if (radio.DefaultSelected && radio.SelectedIndex >= 0 &&
      radio.SelectedIndex < static_cast<int32_t>(radio.Buttons.size()))
    parent->AddName("/DV", "/" + radio.Buttons[static_cast<size_t>(radio.SelectedIndex)]->Value);
  parent->AddValue("/T", Text(field_.FieldName));
  parent->AddName("/FT", "/Btn");
  parent->AddValue("/Kids", std::make_unique<ArrayObject>());
  parent->AddInteger("/F", 4);
  parent->AddValue("/TU", Text(field_.ToolTip));
  if (!radio.DefaultSelected) parent->AddInteger("/Ff", 49152);
  const int32_t parentNumber = NewObject(std::move(parent));
  // Taken from the stored parent, so each Add below lands in the stored /Kids.
  auto* kids = store_.Find(doc_.DocumentNumber(), parentNumber, 0)
                   ->Value()
                   ->Cast<DictObject>()
                   .LookupAs<ArrayObject>("/Kids");
  const char glyph = RadioGlyph(radio.RadioStyle);
  // One action, which AddAdditionalAction attaches to the first widget only.
  const int32_t action = MakeAction();
  for (size_t i = 0; i < radio.Buttons.size(); ++i) {
    FormField& entry = *radio.Buttons[i];
    entry.PageNumber = page;
    // Hung from the top edge like every other field's rectangle.
    const auto unit = doc_.MeasurementUnit();
    // AddFormField converted only the parent's rectangle, so each button's rectangle is converted
    // here in the same way, from this page's top.
    entry.Rect = {ToPoints(unit, entry.Rect.Left),
                  pageTop_ - ToPoints(unit, entry.Rect.Top),
                  ToPoints(unit, entry.Rect.Right),
                  pageTop_ - ToPoints(unit, entry.Rect.Bottom)};
    W = std::fabs(entry.Rect.Left - entry.Rect.Right);
    H = std::fabs(entry.Rect.Top - entry.Rect.Bottom);
    const std::string exportName = "/" + entry.Value;
    int32_t on[2], off[2];
    // Pass 0 makes the normal look and pass 1 the pressed one. Each pass makes a font plus an on
    // stream and an off stream, so one button costs two fonts and four streams.
    for (int down = 0; down < 2; ++down) {
      if (field_.Font->Size == 0) field_.Font->Size = 16;
      MakeZapfFont();
      std::string content = CheckContent(0, glyph, entry);
      // The pressed look: a darker inner square under the glyph.
      if (down) content = "0.502 g 1 1 " + Num(W - 2) + " " + Num(H - 2) + " re f " + content;
      on[down] = MakeStream(std::move(content));
      // The off stream is the box without the glyph, and the pressed pass repeats the same
      // content.
      off[down] = MakeStream(CheckContent(1, glyph, entry));
    }
    auto w = std::make_unique<DictObject>();
    w->AddName("/Type", "/Annot");
    w->AddName("/Subtype", "/Widget");
    w->AddValue("/Rect", Prepared(RectText(entry.Rect)));
    w->AddInteger("/F", AnnotationFlagsValue(field_));
    AddBorderStyle(*w);
    w->AddInteger("/Ff", OwnFieldFlags(field_));
    w->AddValue("/Parent", Ref(parentNumber));
    auto mk = std::make_unique<DictObject>();
    // With a transparent background every button gets the empty array; otherwise each button uses
    // its own colours.
    mk->AddValue("/BG", Prepared(field_.TransparentBackground ? BackgroundText()
                                                              : "[ " + ColourText(entry.BackgroundColor) + " ]"));
    mk->AddValue("/BC", Prepared("[ " + ColourText(entry.BorderColor) + " ]"));
    mk->AddValue("/CA", Text(std::string(1, glyph)));
    w->AddValue("/MK", std::move(mk));
    AddAdditionalAction(*w, i == 0 ? action : 0);
    // A widget shows as on only at SelectedIndex, under the button's export name.
    w->AddName("/AS", static_cast<int32_t>(i) == radio.SelectedIndex ? exportName : std::string("/Off"));
    w->AddName("/H", "/P");
    auto ap = std::make_unique<DictObject>();
    for (int down = 0; down < 2; ++down) {
      auto states = std::make_unique<DictObject>();
      states->AddValue(exportName, Ref(on[down]));
      states->AddValue("/Off", Ref(off[down]));
      ap->AddValue(down ? "/D" : "/N", std::move(states));
    }
    w->AddValue("/AP", std::move(ap));
    w->AddValue("/DA", Text(DefaultAppearance()));
    const int32_t widget = NewObject(std::move(w));
    kids->Add(Ref(widget));
    // Each widget goes on its page's own /Annots, so its use count covers both /Kids and /Annots.
    OwnAnnots(doc_, PageDictionary(doc_, page)).Add(Ref(widget));
    store_.Find(doc_.DocumentNumber(), widget, 0)->IncUseCount();  // /Kids and /Annots
    store_.Find(doc_.DocumentNumber(), parentNumber, 0)->IncUseCount();  // /Parent and /Fields
  }
  return parentNumber;
}

// The document's AcroForm dictionary, made when it has none.
DictObject& FormDictionary(Document& doc) {
  // A catalog entry that resolves to a dictionary is returned as it is. Otherwise a new dictionary
  // with an empty /Fields is stored, any old entry is released, and the catalog is pointed at the
  // new object.
  ObjectStore& store = doc.Objects();
  auto& catalog = doc.Catalog();
  if (DictObject* acroForm = store.ResolveDictionary(catalog.AcroForm.get())) return *acroForm;
  auto fresh = std::make_unique<DictObject>();
  fresh->AddValue("/Fields", std::make_unique<ArrayObject>());
  const int32_t number = store.NewObjectNumber();
  auto& acroForm =
      store.Store(std::make_unique<IndirectObject>(doc.DocumentNumber(), std::move(fresh), 0, number, true))
          ->Value()
          ->Cast<DictObject>();
  if (catalog.AcroForm) sarvane::pdf::doc::ReleaseDropped(store, {catalog.AcroForm.get()}, {});
  catalog.AcroForm = std::make_unique<Reference>(doc.DocumentNumber(), 0, number);
  return acroForm;
}

void AddToFields(Document& doc, DictObject& acroForm, int32_t number) {
  auto reference = std::make_unique<Reference>(doc.DocumentNumber(), 0, number);
  // A directly usable /Fields array is appended to; anything else is replaced by a new array
  // holding only this field.
  if (auto fields = doc.Objects().ResolveArray(acroForm.Lookup("/Fields")); fields && !fields.IsWrapped()) {
    fields->Add(std::move(reference));
  } else {
    auto fresh = std::make_unique<ArrayObject>();
    fresh->Add(std::move(reference));
    acroForm.SetValue("/Fields", std::move(fresh));
  }
}

}  // namespace

std::string ColourText(Color colour) {
  std::string out;
  // Reads three bytes from the lowest up, each divided by 255 and given four decimals: 0x0000FF
  // gives "1.0000 0.0000 0.0000" and 0x008000 gives "0.0000 0.5020 0.0000".
  for (int shift = 0; shift < 24; shift += 8) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, ((colour >> shift) & 0xFF) / 255.0, std::chars_format::fixed, 4);
    if (shift) out += ' ';
    out.append(buf, r.ptr);
  }
  return out;
}

char CheckGlyph(uint8_t style) {
  static constexpr char kGlyphs[] = {'4', 'l', '8', 'u', 'n', 'H'};
  // Styles past the end of the table give '4'.
  return style < sizeof kGlyphs ? kGlyphs[style] : '4';
}

int32_t AnnotationFlagsValue(const FormField& field) {
  // Starts at 4, so afPrint changes nothing and the XOR for afNoPrint clears bit 4; afHidden with
  // afNoPrint gives 6 ^ 4 = 2. afLocked and afToggleNoView are read from AnnotFlagsEx.
  int32_t f = 4;
  auto has = [&](AnnotationFlag flag) { return (field.AnnotFlags & FlagBit(flag)) != 0; };
  if (has(afInvisible)) f |= 1;
  if (has(afHidden)) f |= 2;
  if (has(afPrint)) f |= 4;
  if (has(afNoPrint)) f ^= 4;
  if (has(afNoZoom)) f |= 8;
  if (has(afNoRotate)) f |= 16;
  if (has(afNoView)) f |= 32;
  if (has(afReadOnly)) f |= 64;
  if (field.AnnotFlagsEx & FlagBit(afLocked)) f |= 128;
  if (field.AnnotFlagsEx & FlagBit(afToggleNoView)) f |= 256;
  return f;
}

// Converts pixels to points. If PixelsPerInch() were 96, size 12 would give 12 * 72 / 96 = 9, and
// size 14 would give 10.5, a tie that rounds to 10.
int32_t DefaultAppearanceSize(int size) {
  // std::nearbyint rounds ties to even in the default rounding mode.
  return static_cast<int32_t>(std::nearbyint(size * 72.0 / PixelsPerInch()));
}

void AddFormField(Document& doc, FormField& field, int page) {
  // Both checks run before the rectangle is changed or any object is made.
  if (page < 1 || page > doc.PageCount())
    throw Error(ErrorCode::Page, Format(sarvane::pdf::doc::res::kInvalidPageNumber, page));
  // The base class alone is no field kind; refused before anything changes.
  if (!dynamic_cast<PushButtonField*>(&field) && !dynamic_cast<CheckBoxField*>(&field) &&
      !dynamic_cast<RadioButtonField*>(&field) && !dynamic_cast<TextField*>(&field) &&
      !dynamic_cast<ComboBoxField*>(&field) && !dynamic_cast<ListBoxField*>(&field))
    throw Error(ErrorCode::WrongKind, std::string(res::kNoFieldKind));
  const auto unit = doc.MeasurementUnit();
  const double top = PageTop(doc, page);
  FieldRect& r = field.Rect;
  // Rectangles are measured from the page's top: with a top of 792 and a Top of 100 points, the
  // new Top is 692.
  r = {ToPoints(unit, r.Left), top - ToPoints(unit, r.Top),
       ToPoints(unit, r.Right), top - ToPoints(unit, r.Bottom)};

  ObjectStore& store = doc.Objects();
  // Made now if absent, so the builders can set /NeedAppearances and /DA on it.
  DictObject* acroForm = &FormDictionary(doc);

  AppearanceBuilder builder(doc, field, *acroForm, top);
  int32_t number = 0;
  // Combo boxes add bit 131072, plus 262144 when editable. Sorted combo and list boxes add 524288,
  // and multi-select lists add 2097152.
  if (auto* button = dynamic_cast<PushButtonField*>(&field))
    number = builder.BuildPushButton(*button);
  else if (auto* box = dynamic_cast<CheckBoxField*>(&field))
    number = builder.BuildCheckBox(*box);
  else if (auto* radio = dynamic_cast<RadioButtonField*>(&field))
    number = builder.BuildRadioButton(*radio, page);
  else if (auto* text = dynamic_cast<TextField*>(&field))
    number = builder.BuildTextField(*text);
  else if (auto* combo = dynamic_cast<ComboBoxField*>(&field))
    number = builder.BuildChoice(
        combo->Items, OwnFieldFlags(field) | 131072 | (combo->Editable ? 262144 : 0) | (combo->Sorted ? 524288 : 0));
  else if (auto* list = dynamic_cast<ListBoxField*>(&field))
    number = builder.BuildChoice(
        list->Items, OwnFieldFlags(field) | (list->Sorted ? 524288 : 0) | (list->MultiSelect ? 2097152 : 0));
  else
    throw Error(ErrorCode::WrongKind, std::string(res::kNoFieldKind));
  IndirectObject* object = store.Find(doc.DocumentNumber(), number, 0);
  auto reference = [&] { return std::make_unique<Reference>(doc.DocumentNumber(), 0, number); };

  // The radio parent is not an annotation; BuildRadioButton already filed its widgets on the page.
  if (!dynamic_cast<RadioButtonField*>(&field)) {
    OwnAnnots(doc, PageDictionary(doc, page)).Add(reference());
    object->IncUseCount();  // /Annots and /Fields
  }
  AddToFields(doc, *acroForm, number);

  // Default resources: the font dictionary is changed where it lies (a
  // stored one is first made the form's own), so each field costs the same
  // however many came before.
  if (builder.LastFontName.empty()) return;
  // A /DR that does not resolve to a dictionary is replaced by an empty one.
  DictObject* dr = store.ResolveDictionary(acroForm->Lookup("/DR"));
  if (!dr) {
    acroForm->SetValue("/DR", std::make_unique<DictObject>());
    dr = acroForm->LookupAs<DictObject>("/DR");
  }
  Object* fontValue = dr->Lookup("/Font");
  auto* fonts = ObjectAs<DictObject>(fontValue);
  // A /Font that is not a direct dictionary becomes a direct copy of the stored one, or a new
  // empty one, before entries are added to it.
  if (!fonts) {
    ObjectPtr copy;
    if (const auto* stored = store.ResolveDictionary(fontValue)) copy = stored->Clone();
    if (!copy) copy = std::make_unique<DictObject>();
    sarvane::pdf::doc::CountReferences(store, copy.get());
    const int32_t index = dr->IndexOfKey("/Font");
    if (index >= 0) {
      ObjectPtr old = dr->PutValueAt(index, std::move(copy));
      sarvane::pdf::doc::ReleaseDropped(store, {old.get()}, {});
    } else {
      dr->AddValue("/Font", std::move(copy));
    }
    fonts = dr->LookupAs<DictObject>("/Font");
  }
  auto fontRef = std::make_unique<Reference>(doc.DocumentNumber(), 0, builder.LastFontNumber);
  // The /DR entry is one more use of the font. An entry with the same name is replaced and its old
  // value released.
  store.Find(fontRef.get())->IncUseCount();
  if (const int32_t index = fonts->IndexOfKey(builder.LastFontName); index >= 0) {
    ObjectPtr old = fonts->PutValueAt(index, std::move(fontRef));
    sarvane::pdf::doc::ReleaseDropped(store, {old.get()}, {});
  } else {
    fonts->AddValue(builder.LastFontName, std::move(fontRef));
  }
}

PageCovers::PageCovers(Document& doc, Color colour, std::string clickScript)
    : doc_(doc), colour_(colour), clickScript_(std::move(clickScript)) {}

// Stores value under a fresh number like AppearanceBuilder::NewObject, but with false as the last
// IndirectObject argument; the callers set the use counts.
int32_t PageCovers::Shared(ObjectPtr value) {
  ObjectStore& store = doc_.Objects();
  const int32_t number = store.NewObjectNumber();
  store.Store(std::make_unique<IndirectObject>(doc_.DocumentNumber(), std::move(value), 0, number, false));
  return number;
}

int32_t PageCovers::Appearance(double width, double height) {
  // One appearance per (width, height): the first request for a size builds it, and later requests
  // return the same /AP object's number.
  auto [at, made] = appearances_.try_emplace({width, height}, 0);
  if (!made) return at->second;
  // The look of an unchecked box of the page's size: the fill inside a
  // one-point border.
  std::string content = ColourText(colour_) + " rg 0 w 0.6 0.6 " + FormatNumber(width - 2) + " " +
                        FormatNumber(height - 2) + " re f " + ColourText(0) + " RG 1 w 0.5 0.5 " +
                        FormatNumber(width - 1) + " " + FormatNumber(height - 1) + " re s";
  auto dict = std::make_unique<DictObject>();
  dict->AddName("/Type", "/XObject");
  dict->AddName("/Subtype", "/Form");
  dict->AddValue("/BBox", Prepared("[ 0 0 " + FormatNumber(width) + " " + FormatNumber(height) + " ]"));
  dict->AddInteger("/Length", static_cast<int32_t>(content.size()));
  const int32_t stream = Shared(
      std::make_unique<StreamObject>(std::move(dict), std::make_unique<MemoryStream>(std::move(content))));
  doc_.Objects().Find(doc_.DocumentNumber(), stream, 0)->SetUseCount(2);  // /N and /D
  auto ap = std::make_unique<DictObject>();
  ap->AddValue("/N", std::make_unique<Reference>(doc_.DocumentNumber(), 0, stream));
  ap->AddValue("/D", std::make_unique<Reference>(doc_.DocumentNumber(), 0, stream));
  // The /AP dictionary's own uses are counted by Add's use(), once per widget.
  at->second = Shared(std::move(ap));
  return at->second;
}

void PageCovers::Add(const std::string& name, int page) {
  if (page < 1 || page > doc_.PageCount())
    throw Error(ErrorCode::Page, Format(sarvane::pdf::doc::res::kInvalidPageNumber, page));
  ObjectStore& store = doc_.Objects();
  const int32_t docNumber = doc_.DocumentNumber();
  // Each widget refers to the shared objects once.
  auto use = [&](int32_t number) {
    store.Find(docNumber, number, 0)->IncUseCount();
    return std::make_unique<Reference>(docNumber, 0, number);
  };
  DictObject& acroForm = FormDictionary(doc_);
  // The action, /AA and /MK objects are made on the first call, while actions_ is unset, and every
  // later widget shares them.
  if (!actions_) {
    auto action = std::make_unique<DictObject>();
    action->AddName("/S", "/JavaScript");
    // An empty script is written as a single space.
    action->AddValue("/JS", Text(clickScript_.empty() ? " " : clickScript_));
    const int32_t actionNumber = Shared(std::move(action));
    // Its single use is the /U reference below.
    store.Find(docNumber, actionNumber, 0)->SetUseCount(1);
    auto aa = std::make_unique<DictObject>();
    aa->AddValue("/U", std::make_unique<Reference>(docNumber, 0, actionNumber));
    actions_ = Shared(std::move(aa));
    auto mk = std::make_unique<DictObject>();
    mk->AddValue("/BG", Prepared("[ " + ColourText(colour_) + " ]"));
    look_ = Shared(std::move(mk));
  }

  double width = 0, height = 0;
  // The widget covers the whole page down from its top: width 612, height 792 and top 792 give a
  // rectangle from 0,0 to 612,792.
  PageSize(doc_, page, sarvane::pdf::doc::muPoints, width, height);
  const double top = PageTop(doc_, page);
  auto w = std::make_unique<DictObject>();
  w->Reserve(10);  // what follows, and no more: one for each page
  w->AddName("/Type", "/Annot");
  w->AddName("/Subtype", "/Widget");
  w->AddValue("/Rect", Prepared("[ 0 " + FormatNumber(top - height) + " " + FormatNumber(width) + " " +
                                FormatNumber(top) + " ]"));
  w->AddName("/FT", "/Btn");
  w->AddValue("/T", Text(name));
  w->AddInteger("/F", 4);  // printed
  w->AddInteger("/Ff", 65536 | 1);  // push button, read-only
  w->AddValue("/MK", use(look_));
  w->AddValue("/AP", use(Appearance(width, height)));
  w->AddValue("/AA", use(actions_));
  const int32_t widget = store.NewObjectNumber();
  store.Store(std::make_unique<IndirectObject>(docNumber, std::move(w), 0, widget, true))->IncUseCount();
  OwnAnnots(doc_, PageDictionary(doc_, page))
      .Add(std::make_unique<Reference>(docNumber, 0, widget));  // and /Fields
  AddToFields(doc_, acroForm, widget);
}

}  // namespace sarvane::pdf::forms
