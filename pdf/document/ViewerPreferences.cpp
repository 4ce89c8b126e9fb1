/*
 * Maps page mode and layout to their catalog names by position in the name tables, and back by
 * linear search. Viewer preferences live in a dictionary that is never null. A flag reads true
 * only for a boolean true entry, and is set by storing true or removing the key. The text form
 * writes only a fixed list of keys.
 */
#include "pdf/document/ViewerPreferences.h"

namespace sarvane::pdf::doc {

using sarvane::pdf::Object;

std::string_view PageModeName(PageModeSetting mode) {
  // A value past the table, such as 7, gives the None entry instead of reading out of bounds.
  return mode < kPageModeNames.size() ? kPageModeNames[mode] : kPageModeNames[pmNone];
}

std::string_view PageLayoutName(PageLayoutSetting layout) {
  return layout < kPageLayoutNames.size() ? kPageLayoutNames[layout] : kPageLayoutNames[plNone];
}

std::optional<PageModeSetting> PageModeFromName(std::string_view name) {
  for (size_t i = 0; i < kPageModeNames.size(); ++i) {
    // Exact, case-sensitive comparison; the first match wins.
    if (kPageModeNames[i] == name) return static_cast<PageModeSetting>(i);
  }
  return std::nullopt;
}

std::optional<PageLayoutSetting> PageLayoutFromName(std::string_view name) {
  for (size_t i = 0; i < kPageLayoutNames.size(); ++i) {
    if (kPageLayoutNames[i] == name) return static_cast<PageLayoutSetting>(i);
  }
  return std::nullopt;
}

ViewerPreferencesRecord::ViewerPreferencesRecord() : dict_(std::make_unique<DictObject>()) {}

void ViewerPreferencesRecord::SetDictionary(std::unique_ptr<DictObject> dict) {
  // Keeps dict_ non-null, so Flag, SetFlag and the text form need no null check.
  dict_ = dict ? std::move(dict) : std::make_unique<DictObject>();
}

bool ViewerPreferencesRecord::Flag(std::string_view key) const {
  // A name such as /true or an integer is not a BooleanObject, so it reads as false.
  const auto* value = dict_->LookupAs<sarvane::pdf::BooleanObject>(key);
  return value && value->Value();
}

void ViewerPreferencesRecord::SetFlag(std::string_view key, bool value) {
  if (value) {
    dict_->SetBoolean(key, true);
  } else {
    // Clearing removes the key rather than storing false, so a cleared flag and an absent one look
    // the same.
    dict_->Remove(key);
  }
}

std::string ViewerPreferencesRecord::ViewerPreferencesText() const {
  static constexpr std::string_view kKeys[] = {
      "/HideToolbar",  "/HideMenubar",           "/HideWindowUI", "/FitWindow", "/CenterWindow",
      "/DisplayDocTitle", "/NonFullScreenPageMode", "/Direction", "/ViewArea",  "/ViewClip",
      "/PrintArea",    "/PrintClip"};
  std::string lines;
  // Output follows the order of kKeys, not the dictionary's order.
  for (std::string_view key : kKeys) {
    const Object* value = dict_->Lookup(key);
    if (!value) continue;
    if (const auto* b = value->As<sarvane::pdf::BooleanObject>()) {
      // A false boolean is left out, and entries of other kinds (integers, arrays) match neither
      // branch and are skipped.
      if (!b->Value()) continue;
      lines.append(key).append(" true\r\n");
    } else if (const auto* n = value->As<sarvane::pdf::NameObject>()) {
      lines.append(key).append(" ").append(n->Text()).append("\r\n");
    }
  }
  // Empty when nothing qualifies, so the catalog writer leaves /ViewerPreferences out.
  if (lines.empty()) return {};
  return "<<\r\n" + lines + ">>";
}

}  // namespace sarvane::pdf::doc
