#pragma once
// Destination records and the destination writer: a page, a kind of view
// and coordinates in the document's measurement unit become an explicit PDF
// destination array. Vertical positions are given from the top of the page,
// as a user measures them; PDF measures them from the bottom.
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/Object.h"

namespace sarvane::pdf::doc {

class Document;

// The kinds of Destination::DestinationKind beyond the eight views of
// Actions.h (dkXYZ .. dkFitBV): the page index alone, and a page of
// another file (whose view is the remote part's DestinationKind).
enum : uint8_t { dkPageIndex = 8, dkRemote = 9 };

struct RemoteDestination {
  std::string FileName;  // the other PDF file
  bool NewWindow = false;
  int32_t PageNumber = 1;
  uint8_t DestinationKind = 0;
};

struct Destination {
  std::string Name;
  std::unique_ptr<RemoteDestination> Remote = std::make_unique<RemoteDestination>();
  int32_t PageNumber = 1;
  uint8_t DestinationKind = 0;
  double Left = 0, Bottom = 0, Right = 0, Top = 0, Zoom = 0;
};

// The destination array for destination in document. A page outside the
// document raises ErrorCode::Page; a remote file that cannot be loaded
// lets the loader's exception through.
sarvane::pdf::ObjectPtr MakeDestination(Document& document, const Destination& destination);

}  // namespace sarvane::pdf::doc
