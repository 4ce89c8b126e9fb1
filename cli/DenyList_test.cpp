/*
 * Checks ParseDenyList and PermissionsWithout together. Each case gives a list, whether it parses,
 * and the permissions it withholds. Every permission not listed must stay granted, and a failing
 * list must report an unknown operation.
 */
#include "cli/DenyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sarvane::cli {
namespace {

TEST(DenyList, OneVocabularyForEveryCommand) {
  using namespace sarvane::pdf;
  struct Case {
    std::string list;
    bool ok;
    std::vector<Permission> withheld;
  } const cases[] = {
      {"", true, {}},
      {"print", true, {AllowPrint, AllowHighResPrint}},
      {"highres", true, {AllowHighResPrint}},
      {"copy,,modify", true, {AllowCopy, AllowModify}},
      {"annotate,assemble,fill,accessibility", true, {AllowAnnotation, AllowDocAssembly, AllowFormFill, AllowAccessibility}},
      {"print,scan", false, {}},
      {"Print", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    DeniedOperations denied;
    std::string error;
    ASSERT_EQ(ParseDenyList(c.list, denied, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find("unknown operation"), std::string::npos);
      continue;
    }
    const PermissionSet permissions = PermissionsWithout(denied);
    for (Permission p : {AllowPrint, AllowModify, AllowCopy, AllowAnnotation, AllowFormFill, AllowAccessibility,
                         AllowDocAssembly, AllowHighResPrint}) {
      // A permission is expected to be present exactly when the case does not list it. So an extra
      // exclusion fails the test just as a missing one does.
      const bool withheld = std::find(c.withheld.begin(), c.withheld.end(), p) != c.withheld.end();
      EXPECT_EQ(permissions.Contains(p), !withheld) << int(p);
    }
  }
}

}  // namespace
}  // namespace sarvane::cli
