/*
 * Tests for field creation. Each test builds a small document from raw page dictionaries, loads
 * it, and adds fields with AddFormField or PageCovers. It then checks the new objects, either as
 * exact text with the random font resource names made uniform or through dictionary lookups. Most
 * tests then save and reload, so that the document's own field list has to read the new fields
 * back.
 */
#include "pdf/forms/FieldCreation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "pdf/document/Messages.h"
#include "pdf/objects/Error.h"
#include "testing/DocumentTestSupport.h"
#include "pdf/forms/FieldList.h"
#include "testing/FormsTestSupport.h"
#include "tests/InteropSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::forms {
namespace {

using sarvane::pdf::doc::testutil::PdfBuilder;

// A document of the given page dictionaries (entries), catalog entries extra.
std::string Pages(const std::vector<std::string>& pages, const std::string& catalogExtra = "",
                  const std::map<int, std::string>& objects = {}) {
  // Page objects take numbers 10, 11 and so on, and the Pages node lists them in order, so page n
  // is object 9 + n.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(10 + i) + " 0 R ";
  b.AddObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i)
    b.AddObject(static_cast<int32_t>(10 + i), "<< /Type /Page /Parent 2 0 R " + pages[i] + " >>");
  // Extra objects are numbered by the caller and must avoid 1, 2 and the page numbers; the
  // trailer's /Size of 60 leaves room for numbers up to 59.
  for (const auto& [n, body] : objects) b.AddObject(n, body);
  b.FinishTable("/Size 60 /Root 1 0 R");
  return b.Data();
}

// A4 in points: 210 mm / 25.4 * 72 = 595.2756 and 297 mm gives 841.8898.
const std::string kA4 = "/MediaBox [0 0 595.2756 841.8898]";

class FieldCreation : public testutil::DocumentTest {
 protected:
  FieldCreation() : DocumentTest("create") {}
  // The object is looked up with generation 0 and dereferenced without a check, so the number must
  // exist.
  IndirectObject& Object(int32_t number) {
    return *doc_.Objects().Find(doc_.DocumentNumber(), number, 0);
  }
  // Text goes through AppendText, the same form the golden strings below are written in.
  std::string ObjectText(int32_t number) {
    std::string text;
    Object(number).Value()->AppendText(text);
    // Resource names are random.
    return std::regex_replace(text, std::regex("/ZmvFnt[0-9]+"), "/ZmvFntN");
  }
  DictObject* AcroForm() { return doc_.Objects().ResolveDictionary(doc_.Catalog().AcroForm.get()); }
};

TEST_F(FieldCreation, OverlayCheckBoxOnA4MatchesItsGoldenObjects) {
  Load(Pages({kA4}));
  // The objects then follow in a fixed order: descriptor, font and stream for each of the three
  // appearances at first+1+3*kind, then the widget at first+10.
  const int32_t first = doc_.Objects().NewObjectNumber() + 1;  // the AcroForm takes the next number
  // In millimetres the Rect 0,0,210,297 covers the whole A4 page.
  doc_.SetMeasurementUnit(sarvane::pdf::doc::muMM);
  CheckBoxField box;
  box.FieldName = "ViewLimit0";
  // 0x00BBGGRR: red FF and green FF give 1.0000, and blue DA = 218 / 255 gives 0.8549.
  box.BackgroundColor = 0xDAFFFF;
  box.Rect = {0, 0, 210, 297};
  AddFormField(doc_, box, 1);

  // AcroForm, then per stream descriptor, font, stream, then the widget.
  const std::string descriptor =
      "<<\r\n/Type /FontDescriptor\r\n/FontName /ZapfDingbats\r\n/Flags 4\r\n/FontBBox [ -250 -144 1296 864 ]\r\n"
      "/Ascent 864\r\n/Descent -144\r\n/CapHeight 864\r\n/AvgWidth 864\r\n/MaxWidth 1296\r\n/StemH 0\r\n/StemV 0\r\n>>";
  // The background fill is inset 0.6 with width and height less 2 (595.2744 - 2 = 593.2744). The
  // black border is stroked at 0.5 with width less 1.
  const std::string bg = "1.0000 1.0000 0.8549 rg 0 w 0.6 0.6 593.2744 839.88808 re f 0.0000 0.0000 0.0000 RG "
                         "1 w 0.5 0.5 594.2744 840.88808 re s";
  // The checked appearance adds a clip inside the one-point border and draws glyph "4" at size 8.
  const std::string on = bg + " q 1 1 593.2744 839.88808 re W n BT /ZmvFntN 8 Tf 0.0000 0.0000 0.0000 rg  "
                              "1 0 0 1 0.77 1.405 Tm (4) Tj ET Q";
  // Indexed by kind: the /Yes stream, the /Off stream, then the down stream, which has no content.
  const std::string contents[] = {on, bg, ""};
  for (int kind = 0; kind < 3; ++kind) {
    const int32_t d = first + 1 + 3 * kind;
    SCOPED_TRACE(kind);
    EXPECT_EQ(ObjectText(d), descriptor);
    const std::string font = ObjectText(d + 1);
    EXPECT_EQ(font.substr(0, font.find("/Widths")),
              "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Name /ZmvFntN\r\n/BaseFont /ZapfDingbats\r\n"
              "/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n");
    EXPECT_NE(font.find("/Widths  [ 1000 1030 1144 "), std::string::npos);
    EXPECT_NE(font.find("785 892 892 1034 ]\r\n/FontDescriptor " + std::to_string(d) + " 0 R\r\n>>"), std::string::npos);
    const auto& stream = Object(d + 2).Value()->Cast<StreamObject>();
    // /Length must equal the actual stream bytes, since it is written for a freshly built stream.
    EXPECT_EQ(stream.Dict().LookupAs<IntegerObject>("/Length")->Value(),
              static_cast<int32_t>(stream.DataBytes().size()));
    EXPECT_EQ(std::regex_replace(ObjectText(d + 2), std::regex("/Length [0-9]+"), "/Length L"),
              "<<\r\n/Subtype /Form\r\n/BBox [ 0 0 595.2744 841.88808]\r\n/Resources <</ProcSet [ /PDF /Text ]\r\n"
              "/Font << /ZmvFntN " + std::to_string(d + 1) + " 0 R\r\n >> >> \r\n/Length L\r\n>>\r\nstream\r\n" + contents[kind] + "\r\nendstream");
  }
  const int32_t widget = first + 10;
  // The converted height, 841.88808, is slightly less than the media box, so the flipped bottom is
  // 841.8898 - 841.88808 = 0.00172. /F 4 is the default print flag, and the field starts at /Off.
  EXPECT_EQ(ObjectText(widget),
            "<<\r\n/Type /Annot\r\n/Subtype /Widget\r\n/Rect [ 0 841.8898 595.2744 0.0017200000000912 ]\r\n"
            "/Q 0\r\n/H /N\r\n/FT /Btn\r\n/T (ViewLimit0)\r\n/F 4\r\n/TU ()\r\n/Ff 0\r\n/V /Off\r\n/AS /Off\r\n"
            "/DV /Off\r\n/AP <<\r\n/N <<\r\n/Yes " + std::to_string(first + 3) + " 0 R\r\n/Off " +
                std::to_string(first + 6) + " 0 R\r\n>>\r\n/D " + std::to_string(first + 9) +
                " 0 R\r\n>>\r\n/MK <<\r\n/BG [ 1.0000 1.0000 0.8549 ]\r\n/BC [ 0.0000 0.0000 0.0000 ]\r\n/CA (4)\r\n>>\r\n"
                "/DA (/ZmvFntN 6 Tf 0.0000 0.0000 0.0000 rg)\r\n>>");
  // The AcroForm made for it: /Fields, and /DR with the last stream's font.
  EXPECT_EQ(ObjectText(first), "<<\r\n/Fields [ " + std::to_string(widget) + " 0 R ]\r\n/DR <<\r\n/Font <<\r\n/ZmvFntN " +
                                   std::to_string(first + 8) + " 0 R\r\n>>\r\n>>\r\n>>");
  // The appearances are complete, so no /NeedAppearances is set; the border and transparent rows
  // below show when it is.
  EXPECT_EQ(AcroForm()->Lookup("/NeedAppearances"), nullptr);

  // Reading back proves the objects form a field that the field list recognises as a check box.
  SaveAndReload();
  ASSERT_TRUE(FormFieldsOf(doc_));
  ASSERT_EQ(FormFieldsOf(doc_)->Count(), 1);
  EXPECT_EQ((*FormFieldsOf(doc_))[0].FullName, "ViewLimit0");
  EXPECT_EQ(FieldKindName((*FormFieldsOf(doc_))[0]), "checkbox");
}

TEST_F(FieldCreation, CheckBoxVariantsAndPageCheck) {
  struct Row {
    const char* name;
    std::function<void(CheckBoxField&)> set;
    std::vector<std::string> expected;  // texts the widget holds
    bool needAppearances;
  } rows[] = {
      {"checked", [](auto& b) { b.Checked = true; }, {"/V /Yes", "/AS /Yes", "/DV /Yes"}, false},
      {"border", [](auto& b) { b.BorderStyle = BorderStyle{bsDashed, 2}; }, {"/BS << /W 2 /S /D>>"}, true},
      {"transparent", [](auto& b) { b.TransparentBackground = true; }, {"/BG []"}, true},
      {"flags",
       [](auto& b) {
         // Hidden is bit value 2, and NoPrint drops the default 4, so /F is 2.
         b.AnnotFlags = FlagBit(afHidden) | FlagBit(afNoPrint);
         b.FieldFlags = FlagBit(ffRequired);
       },
       {"/F 2", "/Ff 2"}, false},
      {"style and size", [](auto& b) {
         b.CheckStyle = 5;
         // 16 pixels times 0.75 gives 12 points.
         b.Font->Size = 0;  // becomes 16: 12 points in /DA
       }, {"/CA (H)", " 12 Tf "}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh document per row restarts the object numbers and the AcroForm.
    Load(Pages({kA4, kA4}));
    CheckBoxField box;
    box.FieldName = "b";
    box.Rect = {10, 10, 30, 30};
    row.set(box);
    AddFormField(doc_, box, 2);
    // The widget is the last object made, one below the next free number.
    const int32_t widget = doc_.Objects().NewObjectNumber() - 1;
    const std::string text = ObjectText(widget);
    for (const auto& e : row.expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
    // Only the border and transparent rows set /NeedAppearances, so only their appearances are
    // left to the viewer.
    EXPECT_EQ(AcroForm()->Lookup("/NeedAppearances") != nullptr, row.needAppearances);
    SaveAndReload();
  }
  Load(Pages({kA4, kA4}));
  // Pages 0 and 3 both fall outside 1..2 for a two-page document.
  for (int page : {0, 3}) {
    CheckBoxField box;
    try {
      AddFormField(doc_, box, page);
      ADD_FAILURE() << page;
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Page);
      EXPECT_EQ(std::string(e.what()), "Invalid page number (" + std::to_string(page) + ")");
    }
  }
  FormField base;
  // A plain FormField is no concrete kind, so it is refused.
  EXPECT_PDF_ERROR(AddFormField(doc_, base, 1), ErrorCode::WrongKind);
  // No AcroForm was made by any failed call above, so page and kind errors leave the document
  // unchanged.
  EXPECT_EQ(doc_.Catalog().AcroForm, nullptr);  // nothing changed
}

TEST(FieldCreationText, SizesColoursAndFlags) {
  // Pixel sizes to points, ties to even.
  for (auto [pixels, points] : std::vector<std::pair<int, int>>{{8, 6}, {9, 7}, {10, 8}, {14, 10}, {16, 12}, {0, 0}})
    EXPECT_EQ(DefaultAppearanceSize(pixels), points) << pixels;
  EXPECT_EQ(ColourText(0xDAFFFF), "1.0000 1.0000 0.8549");
  // The low byte is red, so 0x0000FF is pure red.
  EXPECT_EQ(ColourText(0x0000FF), "1.0000 0.0000 0.0000");
  CheckBoxField box;
  EXPECT_EQ(AnnotationFlagsValue(box), 4);
  box.AnnotFlags = FlagBit(afInvisible) | FlagBit(afReadOnly);
  box.AnnotFlagsEx = FlagBit(afToggleNoView);
  // Invisible 1, ReadOnly 64 and ToggleNoView 256, taken from both flag sets, keep the default
  // print bit 4.
  EXPECT_EQ(AnnotationFlagsValue(box), 4 | 1 | 64 | 256);
  // Style 9 is no known style and falls back to "4".
  EXPECT_EQ(CheckGlyph(9), '4');
}

TEST_F(FieldCreation, EveryFieldKindReadsBackFromTheSavedFile) {
  Load(Pages({kA4, kA4}));
  // In points the Rect values are used as they are, only flipped.
  doc_.SetMeasurementUnit(sarvane::pdf::doc::muPoints);
  TextField text;
  text.FieldName = "t";
  text.Value = "a (b)";
  text.Multiline = true;
  text.MaxLength = 20;
  text.Rect = {10, 10, 200, 60};
  AddFormField(doc_, text, 1);
  ComboBoxField combo;
  combo.FieldName = "c";
  combo.Items = {"x", "y"};
  combo.Value = "x";
  combo.Rect = {10, 100, 200, 120};
  AddFormField(doc_, combo, 1);
  ListBoxField list;
  list.FieldName = "l";
  list.Items = {"p", "q"};
  list.Rect = {10, 150, 200, 200};
  AddFormField(doc_, list, 2);
  PushButtonField button;
  button.FieldName = "p";
  button.Caption = "Go";
  button.ButtonAction = 3;
  button.JavaScript = "app.alert(1);";
  button.Rect = {10, 250, 100, 280};
  AddFormField(doc_, button, 2);
  RadioButtonField radio;
  radio.FieldName = "r";
  radio.SelectedIndex = 1;
  for (const char* name : {"A", "B"}) {
    auto entry = std::make_unique<FormField>();
    entry->Value = name;
    entry->Rect = {300, 300, 320, 320};
    radio.Buttons.push_back(std::move(entry));
  }
  AddFormField(doc_, radio, 2);
  // Hung from the top edge: 841.8898 - 300.
  EXPECT_NEAR(radio.Buttons[0]->Rect.Top, 541.8898, 1e-9);
  EXPECT_NEAR(text.Rect.Bottom, 781.8898, 1e-9);

  SaveAndReload();
  ASSERT_TRUE(FormFieldsOf(doc_));
  std::map<std::string, std::string> kinds;
  // Keyed by full name, so the check does not depend on the order in which the fields are read
  // back.
  for (const auto& f : FormFieldsOf(doc_)->Items) kinds[f->FullName] = FieldKindName(*f);
  EXPECT_EQ(kinds, (std::map<std::string, std::string>{
                       {"t", "text"}, {"c", "combo"}, {"l", "list"}, {"p", "button"}, {"r", "radio"}}));
  for (const auto& f : FormFieldsOf(doc_)->Items) {
    if (f->FullName == "t") {
      // The parentheses in the value must come through the string escaping unchanged.
      EXPECT_EQ(f->Value, "a (b)");
    }
  }
}

TEST_F(FieldCreation, SharedAnnotsArrayGetsAPerPageCopy) {
  // Both pages point at the same /Annots array, object 30.
  Load(Pages({kA4 + " /Annots 30 0 R", kA4 + " /Annots 30 0 R"}, "",
             {{30, "[31 0 R]"}, {31, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"}}));
  CheckBoxField box;
  box.FieldName = "only1";
  AddFormField(doc_, box, 1);
  SaveAndReload();
  auto count = [&](int page) {
    auto& dict = doc_.Pages()[static_cast<size_t>(page - 1)]->Value()->Cast<DictObject>();
    return doc_.Objects().ResolveArray(dict.Lookup("/Annots"))->Count();
  };
  // Page 1 gained the widget while page 2 kept the shared array's single entry, so the array was
  // copied rather than extended in place.
  EXPECT_EQ(count(1), 2);
  EXPECT_EQ(count(2), 1);
}

TEST_F(FieldCreation, IndirectDefaultResourcesAreKeptAndExtended) {
  // /Fields and /DR /Font are indirect, so the new entries must go into the objects they refer to,
  // not into replacements.
  Load(Pages({kA4}, "/AcroForm 40 0 R",
             {{40, "<< /Fields 41 0 R /DR << /Font 42 0 R >> >>"},
              {41, "[]"},
              {42, "<< /Helv 43 0 R >>"},
              {43, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}}));
  for (int i = 0; i < 3; ++i) {
    CheckBoxField box;
    box.FieldName = "f" + std::to_string(i);
    AddFormField(doc_, box, 1);
  }
  SaveAndReload();
  auto* fonts = doc_.Objects().ResolveDictionary(
      doc_.Objects().ResolveDictionary(AcroForm()->Lookup("/DR"))->Lookup("/Font"));
  ASSERT_NE(fonts, nullptr);
  // Each check box adds the font of its last appearance stream to /DR.
  EXPECT_EQ(fonts->Count(), 4);  // /Helv and one per check box
  EXPECT_EQ(FormFieldsOf(doc_)->Count(), 3);
}

// Page covers: one widget per page; the appearance shared by the pages of
// one size and by the normal and the down state, the /MK and /AA
// dictionaries and the action by all; the counts of uses match the
// references, so the save keeps exactly these.
TEST_F(FieldCreation, PageCoversShareAppearancesPerPageSizeAndOneAction) {
  // The letter page gives a second page size, and so a second shared appearance.
  const std::string letter = "/MediaBox [0 0 612 792]";
  Load(Pages({kA4, letter, kA4}));
  const int32_t before = doc_.Objects().HighestNumber();
  PageCovers covers(doc_, 0xDAFFFF, "Clicked();");
  for (int page = 1; page <= 3; ++page) covers.Add("ViewLimit" + std::to_string(page - 1), page);
  // The failing Add comes before the count, so the count of 11 also shows that it made no objects.
  EXPECT_PDF_ERROR(covers.Add("x", 4), ErrorCode::Page);
  // The AcroForm, the action, /AA, /MK, two streams with their /AP, three widgets.
  EXPECT_EQ(doc_.Objects().HighestNumber() - before, 11);

  // The counts of references found below are compared with each shared object's use count.
  std::map<int32_t, int> uses;  // shared object -> references to it
  std::vector<int32_t> appearanceOfPage;
  auto refTo = [&](const DictObject& dict, const char* key) {
    const auto* ref = dict.LookupAs<Reference>(key);
    EXPECT_TRUE(ref) << key;
    if (!ref) return 0;
    uses[ref->ObjectNumber()] += 1;
    return ref->ObjectNumber();
  };
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const auto& pageDict = doc_.Pages()[static_cast<size_t>(page - 1)]->Value()->Cast<DictObject>();
    const auto* annots = pageDict.LookupAs<ArrayObject>("/Annots");
    ASSERT_TRUE(annots);
    ASSERT_EQ(annots->Count(), 1);
    const auto* widgetRef = ObjectAs<Reference>(annots->ItemAt(0));
    ASSERT_TRUE(widgetRef);
    // Each widget is referenced only by its page's /Annots and by the AcroForm's /Fields.
    EXPECT_EQ(Object(widgetRef->ObjectNumber()).UseCount(), 2);  // /Annots and /Fields
    const auto& w = Object(widgetRef->ObjectNumber()).Value()->Cast<DictObject>();
    // 65536 is the push-button bit and 1 is read-only.
    EXPECT_EQ(w.LookupAs<IntegerObject>("/Ff")->Value(), 65537);  // push button, read-only
    EXPECT_EQ(w.LookupAs<IntegerObject>("/F")->Value(), 4);
    EXPECT_EQ(w.Lookup("/DA"), nullptr);  // no caption, no font
    refTo(w, "/MK");
    const int32_t ap = refTo(w, "/AP");
    appearanceOfPage.push_back(ap);
    const int32_t aa = refTo(w, "/AA");
    if (page == 1) {
      const auto& apDict = Object(ap).Value()->Cast<DictObject>();
      // Both lookups go through refTo, so the stream is counted once for /N and once for /D.
      EXPECT_EQ(refTo(apDict, "/N"), refTo(apDict, "/D"));
      const int32_t action = refTo(Object(aa).Value()->Cast<DictObject>(), "/U");
      EXPECT_EQ(Object(action).Value()->Cast<DictObject>().LookupAs<StringObject>("/JS")->Bytes(), "Clicked();");
    }
    if (page == 2) {
      const auto& apDict = Object(ap).Value()->Cast<DictObject>();
      const int32_t stream = refTo(apDict, "/N");
      EXPECT_EQ(refTo(apDict, "/D"), stream);
      // For letter size 612 - 2 = 610 and 792 - 2 = 790. Unlike the check box streams, there is no
      // /Resources, because nothing is drawn with a font.
      EXPECT_EQ(ObjectText(stream),
                "<<\r\n/Type /XObject\r\n/Subtype /Form\r\n/BBox [ 0 0 612 792 ]\r\n/Length 97\r\n>>\r\n"
                "stream\r\n1.0000 1.0000 0.8549 rg 0 w 0.6 0.6 610 790 re f 0.0000 0.0000 0.0000 RG 1 w 0.5 0.5 "
                "611 791 re s\r\nendstream");
    }
  }
  // Pages 1 and 3 are both A4, so they share one /AP dictionary.
  EXPECT_EQ(appearanceOfPage[0], appearanceOfPage[2]);
  EXPECT_NE(appearanceOfPage[0], appearanceOfPage[1]);
  ASSERT_EQ(uses.size(), 7u);  // /MK, /AA, the action, two /AP and their streams
  for (const auto& [number, count] : uses) EXPECT_EQ(Object(number).UseCount(), count) << number;
  // Covers use no font, so no default resources are made.
  EXPECT_EQ(AcroForm()->Lookup("/DR"), nullptr);

  SaveAndReload();
  ASSERT_TRUE(FormFieldsOf(doc_));
  ASSERT_EQ(FormFieldsOf(doc_)->Count(), 3);
  // The fields read back in page order and are recognised as buttons.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*FormFieldsOf(doc_))[i].FullName, "ViewLimit" + std::to_string(i));
    EXPECT_EQ(FieldKindName((*FormFieldsOf(doc_))[i]), "button");
  }
}

}  // namespace
}  // namespace sarvane::pdf::forms
