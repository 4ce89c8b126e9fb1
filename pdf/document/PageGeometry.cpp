/*
 * Gives a page's visible box in points and converts lengths between points and the caller's unit.
 * VisibleBox checks the page number, then reads /CropBox and, failing that, /MediaBox from the
 * page dictionary, resolving the array and each of its numbers through the object store. PageSize
 * and PageBox both start from that box and pass each value through FromPoints. ToPoints and
 * FromPoints multiply or divide by PointsPerUnit, with points passed through unchanged.
 */
#include "pdf/document/PageGeometry.h"

#include "pdf/document/Document.h"
#include "platform/Clock.h"

namespace sarvane::pdf::doc {

namespace {
// Points in one unit, at 72 points to the inch; pixels depend on PixelsPerInch, and an unknown
// unit counts as points.
double PointsPerUnit(LengthUnit unit) {
  switch (unit) {
    case muPixels:
      return 72.0 / PixelsPerInch();
    case muInches:
      return 72.0;
    case muMM:
      return 2.83464;
    case muTwips:
      return 0.05;
    case muPoints:
    default:
      return 1.0;
  }
}
}  // namespace

// The visible box: /CropBox, else /MediaBox, numbers resolved where they
// are objects of their own. A page without a usable box is shown by readers
// as US Letter, and so it is taken here.
std::array<double, 4> VisibleBox(Document& doc, int page) {
  if (page < 1 || page > doc.PageCount()) throw Error(ErrorCode::Page, Format(res::kInvalidPage, page));
  const ObjectStore& store = doc.Objects();
  auto* dict = doc.Pages()[static_cast<size_t>(page - 1)]->Value()->As<DictObject>();
  for (std::string_view key : {"/CropBox", "/MediaBox"}) {
    const auto* box = ObjectAs<ArrayObject>(dict ? store.Resolve(dict->Lookup(key)) : nullptr);
    // A box with fewer than four items is passed over; with more, only the first four are read.
    if (!box || box->Count() < 4) continue;
    std::array<double, 4> rect{};
    bool numbers = true;
    // The loop stops at the first entry that is neither integer nor real, and the next key is
    // tried: /CropBox [0 0 (x) 10] falls back to /MediaBox.
    for (int32_t i = 0; i < 4 && numbers; ++i) {
      const Object* item = store.Resolve(box->ItemAt(i));
      if (const std::optional<int64_t> integer = sarvane::pdf::IntegerOf(item)) {
        rect[static_cast<size_t>(i)] = static_cast<double>(*integer);
      } else if (const auto* real = ObjectAs<sarvane::pdf::RealObject>(item)) {
        rect[static_cast<size_t>(i)] = real->Value();
      } else {
        numbers = false;
      }
    }
    if (numbers) return rect;
  }
  if (doc.OnWarning) doc.OnWarning(Warning{ErrorCode::Damaged, Format(res::kPageWithoutBox, page)});
  // 612 x 792 points is 8.5 x 11 inches at 72 points per inch.
  return {0, 0, 612, 792};
}

void PageSize(Document& doc, int page, LengthUnit unit, double& width, double& height) {
  const std::array<double, 4> rect = VisibleBox(doc, page);
  // Width and height are x2 - x1 and y2 - y1 as stored: [0 0 600 800] in muInches gives 600 / 72 =
  // 8.333 by 800 / 72 = 11.111.
  width = FromPoints(unit, rect[2] - rect[0]);
  height = FromPoints(unit, rect[3] - rect[1]);
}

void PageBox(Document& doc, int page, LengthUnit unit, double box[4]) {
  const std::array<double, 4> rect = VisibleBox(doc, page);
  for (int i = 0; i < 4; ++i) box[i] = FromPoints(unit, rect[static_cast<size_t>(i)]);
}

double ToPoints(LengthUnit unit, double value) {
  // 10 mm gives 10 * 2.83464 = 28.3464 points.
  return unit == muPoints ? value : value * PointsPerUnit(unit);
}

double FromPoints(LengthUnit unit, double value) {
  return unit == muPoints ? value : value / PointsPerUnit(unit);
}

}  // namespace sarvane::pdf::doc
