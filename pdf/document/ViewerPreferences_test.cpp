/*
 * Checks both directions of the mode and layout name tables, and the viewer preferences record:
 * flags read only from boolean true, setters replace or remove entries, and the text form filters
 * and orders keys.
 */
#include "pdf/document/ViewerPreferences.h"

#include <gtest/gtest.h>

namespace sarvane::pdf::doc {
namespace {

TEST(PageModeLayoutNames, LookupIsExactAndCaseSensitive) {
  struct Case {
    std::string_view name;
    std::optional<PageModeSetting> mode;
    std::optional<PageLayoutSetting> layout;
  };
  // Each valid name belongs to only one table (/UseNone against /None). The last four cases must
  // fail in both: wrong case, a missing slash, and two names found in neither table.
  const Case cases[] = {
      {"/UseNone", pmNone, std::nullopt},
      {"/UseOutlines", pmUseOutlines, std::nullopt},
      {"/UseThumbs", pmUseThumbs, std::nullopt},
      {"/FullScreen", pmFullScreen, std::nullopt},
      {"/UseAttachments", pmUseAttachments, std::nullopt},
      {"/None", std::nullopt, plNone},
      {"/SinglePage", std::nullopt, plSinglePage},
      {"/OneColumn", std::nullopt, plOneColumn},
      {"/TwoColumnLeft", std::nullopt, plTwoColumnLeft},
      {"/TwoColumnRight", std::nullopt, plTwoColumnRight},
      {"/singlepage", std::nullopt, std::nullopt},
      {"SinglePage", std::nullopt, std::nullopt},
      {"/UseOC", std::nullopt, std::nullopt},
      {"/TwoPageLeft", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(PageModeFromName(c.name), c.mode);
    EXPECT_EQ(PageLayoutFromName(c.name), c.layout);
    // The round trip is checked only for names that map, showing that each enum value gives back
    // exactly its table name.
    if (c.mode) {
      EXPECT_EQ(PageModeName(*c.mode), c.name);
    }
    if (c.layout) {
      EXPECT_EQ(PageLayoutName(*c.layout), c.name);
    }
  }
}

TEST(ViewerPreferencesRecord, FlagsAreTrueOnlyForBooleanTrue) {
  ViewerPreferencesRecord prefs;
  // A name entry spelled /true must not count as a boolean true.
  prefs.Dictionary().AddValue("/HideToolbar", std::make_unique<NameObject>("/true"));
  prefs.Dictionary().SetBoolean("/HideMenubar", false);
  prefs.Dictionary().SetBoolean("/FitWindow", true);
  EXPECT_FALSE(prefs.HideToolbar());
  EXPECT_FALSE(prefs.HideMenubar());
  EXPECT_TRUE(prefs.FitWindow());
  EXPECT_FALSE(prefs.CenterWindow());

  // A setter replaces a wrong-kind entry in place; false removes the key.
  prefs.SetHideToolbar(true);
  EXPECT_TRUE(prefs.HideToolbar());
  // Setting the flag replaces the wrong-kind entry at its old position, index 0, where it was
  // added first.
  EXPECT_EQ(prefs.Dictionary().IndexOfKey("/HideToolbar"), 0);
  prefs.SetFitWindow(false);
  // Setting false removes the key instead of storing a false value.
  EXPECT_EQ(prefs.Dictionary().Lookup("/FitWindow"), nullptr);
}

TEST(ViewerPreferencesRecord, TextTakesListedKeysInFixedOrder) {
  struct Case {
    const char* name;
    std::function<void(DictObject&)> fill;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", [](DictObject&) {}, ""},
      {"only false and unlisted",
       [](DictObject& d) {
         d.SetBoolean("/HideToolbar", false);
         // An unlisted key is ignored even when it is true.
         d.SetBoolean("/PickTrayByPDFSize", true);
       },
       ""},
      {"order of the list, names and booleans",
       [](DictObject& d) {
         d.AddName("/Direction", "/R2L");
         d.SetBoolean("/DisplayDocTitle", true);
         // A listed key with an integer value is skipped. The expected text follows the writer's
         // key order, not the order in which keys were inserted here.
         d.AddInteger("/ViewArea", 3);
         d.SetBoolean("/HideToolbar", true);
       },
       "<<\r\n/HideToolbar true\r\n/DisplayDocTitle true\r\n/Direction /R2L\r\n>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerPreferencesRecord prefs;
    c.fill(prefs.Dictionary());
    EXPECT_EQ(prefs.ViewerPreferencesText(), c.expected);
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc
