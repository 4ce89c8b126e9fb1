#pragma once
// CatalogRecord: what the document keeps of the input's catalog between
// loading and writing. The writer builds /Type, /Pages, /PageMode and
// /PageLayout itself; everything else comes from here.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/ViewerPreferences.h"
#include "pdf/objects/Object.h"

namespace sarvane::pdf::doc {

struct CatalogRecord {
  // Created with the catalog, replaced from the input at load.
  std::unique_ptr<ViewerPreferencesRecord> ViewerPreferences = std::make_unique<ViewerPreferencesRecord>();
  // Values kept from the input's catalog (a reference or a direct value,
  // absent when the input has none). Every object they refer to is in the
  // object store with a use count.
  sarvane::pdf::ObjectPtr Names;       // /Names
  sarvane::pdf::ObjectPtr Outlines;    // /Outlines (a reference)
  sarvane::pdf::ObjectPtr OpenAction;  // /OpenAction
  sarvane::pdf::ObjectPtr AcroForm;    // /AcroForm (a reference once loaded)
  sarvane::pdf::ObjectPtr Metadata;    // /Metadata
  sarvane::pdf::ObjectPtr AA;          // /AA
  // Every other entry of the input's catalog (/PageLabels, /StructTreeRoot,
  // /MarkInfo, /Lang, /OCProperties, /OutputIntents, /Dests, ...), in input
  // order, keys with their slash, for the writer to carry through.
  std::vector<std::pair<std::string, sarvane::pdf::ObjectPtr>> OtherEntries;

  void Clear() {
    ViewerPreferences = std::make_unique<ViewerPreferencesRecord>();
    Names.reset();
    Outlines.reset();
    OpenAction.reset();
    AcroForm.reset();
    Metadata.reset();
    AA.reset();
    OtherEntries.clear();
  }
};

}  // namespace sarvane::pdf::doc
