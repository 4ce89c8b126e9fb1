#include "cli/DeclaredPermissions.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvane::cli {
namespace {

std::string Names(sarvane::pdf::PermissionSet set) {
  std::string names;
  for (const PermissionName& n : kPermissionNames) {
    if (!set.Contains(n.Permission)) continue;
    if (!names.empty()) names += ' ';
    names += n.Name;
  }
  return names;
}

// The rows with a qpdf file behind them give what qpdf --show-encryption
// reports for that /P and revision.
TEST(DeclaredPermissions, AsReadersHonourThem) {
  const struct {
    int32_t p;
    int revision;
    std::string names;
  } cases[] = {
      // qpdf --encrypt u o 40 --print=n --modify=n
      {-16, 2, "AllowCopy AllowAnnotation AllowFormFill AllowAccessibility"},
      // Revision 2's print and copy take their finer operations along.
      {-44, 2, "AllowCopy AllowPrint AllowAccessibility AllowHighResPrint"},
      {-64, 2, ""},
      // qpdf --encrypt u o 128 --print=low --extract=n --assemble=n
      {-3092, 3, "AllowModify AllowPrint AllowAnnotation AllowFormFill AllowAccessibility"},
      {-3904, 3, ""},
      {-4, 6, "AllowCopy AllowModify AllowPrint AllowAnnotation AllowFormFill AllowAccessibility "
              "AllowDocAssembly AllowHighResPrint"},
      // The high-resolution bit alone grants no printing at all.
      {-3904 | 2048, 4, ""},
      // From revision 3 on the finer bits stand on their own.
      {-3904 | 256 | 512 | 1024, 3, "AllowFormFill AllowAccessibility AllowDocAssembly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p) + " R" + std::to_string(c.revision));
    EXPECT_EQ(Names(DeclaredPermissions(static_cast<uint32_t>(c.p), c.revision)), c.names);
  }
}

}  // namespace
}  // namespace sarvane::cli
