// The destination writer.
#include "pdf/document/Destination.h"

#include <iterator>

#include "pdf/document/Document.h"
#include "pdf/document/Actions.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// Indexed by the view kind: entry i is the name written for view i, and a kind past the end writes
// /Fit.
constexpr std::string_view kViewNames[] = {"/XYZ", "/Fit", "/FitH", "/FitV", "/FitR", "/FitB", "/FitBH", "/FitBV"};

// Height of the page's /MediaBox in points, 0 when it has none.
double MediaBoxHeight(const ObjectStore& store, Object* page) {
  const auto* dict = ObjectAs<DictObject>(store.Resolve(page));
  const auto* box = dict ? ObjectAs<ArrayObject>(store.Resolve(dict->Lookup("/MediaBox"))) : nullptr;
  // Fewer than four entries gives 0; otherwise the height is entry 3 minus entry 1, so [0 0 612
  // 792] gives 792.
  if (!box || box->Count() < 4) return 0;
  auto number = [&](int32_t i) {
    const Object* v = store.Resolve(box->ItemAt(i));
    // Integers and reals count; any other entry counts as 0.
    if (const std::optional<int64_t> n = IntegerOf(v)) return static_cast<double>(*n);
    if (const auto* r = ObjectAs<RealObject>(v)) return r->Value();
    return 0.0;
  };
  return number(3) - number(1);
}

}  // namespace

ObjectPtr MakeDestination(Document& document, const Destination& destination) {
  const uint8_t kind = destination.DestinationKind;
  const RemoteDestination& remote = *destination.Remote;
  auto array = std::make_unique<ArrayObject>();
  // The page-index kind writes only the zero-based index, with no view name: page 3 becomes [2].
  if (kind == dkPageIndex) {
    array->AddInteger(remote.PageNumber - 1);
    return array;
  }

  double height = 0;
  if (kind == dkRemote) {
    // The other file is read for its page height only.
    Document other;
    other.LoadDocument(remote.FileName);
    if (remote.PageNumber < 1 || remote.PageNumber > other.PageCount())
      throw Error(ErrorCode::Page, Format(res::kInvalidPageNumber, remote.PageNumber));
    height = MediaBoxHeight(other.Objects(), other.Pages()[static_cast<size_t>(remote.PageNumber - 1)]);
    array->AddInteger(remote.PageNumber - 1);
  } else {
    if (destination.PageNumber < 1 || destination.PageNumber > document.PageCount())
      throw Error(ErrorCode::Page, Format(res::kInvalidPageNumber, destination.PageNumber));
    IndirectObject* page = document.Pages()[static_cast<size_t>(destination.PageNumber - 1)];
    // The array refers to the page, so its use count rises.
    page->IncUseCount();
    height = MediaBoxHeight(document.Objects(), page);
    array->Add(
        std::make_unique<Reference>(page->DocumentNumber(), page->Generation(), page->ObjectNumber()));
  }

  // A remote destination takes its view from the remote record; every other kind is its own view.
  const uint8_t view = kind == dkRemote ? remote.DestinationKind : kind;
  const LengthUnit unit = document.MeasurementUnit();
  auto add = [&](double value) {
    // -1 stands for an unspecified value and is written as null.
    if (value == -1)
      array->Add(std::make_unique<NullObject>());
    else
      array->AddReal(value);
  };
  auto x = [&](double v) { add(Document::ToPoints(unit, v)); };
  // Measured from the top: on a 792-point page, a Top of 72 points becomes 720; without a media
  // box height the value passes unchanged.
  auto y = [&](double v) {
    const double points = Document::ToPoints(unit, v);
    add(height != 0 ? height - points : points);
  };
  array->Add(std::make_unique<NameObject>(std::string(view < std::size(kViewNames) ? kViewNames[view] : "/Fit")));
  switch (view) {
    case dkXYZ:
      x(destination.Left);
      y(destination.Top);
      add(destination.Zoom);
      break;
    case dkFitH:
    case dkFitBH:
      y(destination.Top);
      break;
    case dkFitV:
    case dkFitBV:
      x(destination.Left);
      break;
    // The rectangle goes left, bottom, right, top, each converted like the other coordinates.
    case dkFitR:
      x(destination.Left);
      y(destination.Bottom);
      x(destination.Right);
      y(destination.Top);
      break;
    default:
      break;
  }
  return array;
}

}  // namespace sarvane::pdf::doc
