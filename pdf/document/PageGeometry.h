#pragma once
// Where a page is and how large, in the units a caller measures in.
#include <array>
#include <cstdint>

namespace sarvane::pdf::doc {

class Document;

enum LengthUnit : uint8_t { muPixels, muPoints, muInches, muMM, muTwips };

// The page's visible box (/CropBox, else /MediaBox) in points, x1 y1 x2 y2;
// ErrorCode::Page outside 1..PageCount. A page without a usable box is
// taken as US Letter, with a warning.
std::array<double, 4> VisibleBox(Document& doc, int page);
// The visible box's size (width, height), and the box itself, in unit.
void PageSize(Document& doc, int page, LengthUnit unit, double& width, double& height);
void PageBox(Document& doc, int page, LengthUnit unit, double box[4]);
double ToPoints(LengthUnit unit, double value);
double FromPoints(LengthUnit unit, double value);

}  // namespace sarvane::pdf::doc
