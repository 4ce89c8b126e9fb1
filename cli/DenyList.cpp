/*
 * Maps the --deny vocabulary onto permissions. ParseDenyList sets one DeniedOperations flag per
 * known name through member pointers. PermissionsWithout then starts from every permission and
 * strikes out each flagged one.
 */
#include "cli/DenyList.h"

#include <sstream>

namespace sarvane::cli {

bool ParseDenyList(const std::string& list, DeniedOperations& denied, std::string& error) {
  struct Name {
    const char* text;
    bool DeniedOperations::*flag;
  };
  static constexpr Name kNames[] = {
      {"print", &DeniedOperations::Print},       {"modify", &DeniedOperations::Modify},
      {"copy", &DeniedOperations::Copy},         {"annotate", &DeniedOperations::Annotate},
      {"assemble", &DeniedOperations::Assemble}, {"fill", &DeniedOperations::Fill},
      {"accessibility", &DeniedOperations::Accessibility}, {"highres", &DeniedOperations::HighRes},
  };
  // Cleared first, so no flag from an earlier call survives into this one.
  denied = {};
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    // Empty items come from doubled, leading or trailing commas, as in "copy,,modify". Matching is
    // exact and case-sensitive, so "Print" fails.
    if (item.empty()) continue;
    const Name* found = nullptr;
    for (const Name& n : kNames) {
      if (item == n.text) found = &n;
    }
    if (!found) {
      error = "unknown operation '" + item + "' in --deny (known: " + kDenyNames + ")";
      return false;
    }
    denied.*(found->flag) = true;
  }
  return true;
}

sarvane::pdf::PermissionSet PermissionsWithout(const DeniedOperations& denied) {
  using namespace sarvane::pdf;
  PermissionSet permissions = PermissionSet::All();
  if (denied.Print) permissions.Exclude(AllowPrint);
  // Denying print also strikes high-resolution printing, while denying highres alone leaves plain
  // printing granted.
  if (denied.Print || denied.HighRes) permissions.Exclude(AllowHighResPrint);
  if (denied.Modify) permissions.Exclude(AllowModify);
  if (denied.Copy) permissions.Exclude(AllowCopy);
  if (denied.Annotate) permissions.Exclude(AllowAnnotation);
  if (denied.Assemble) permissions.Exclude(AllowDocAssembly);
  if (denied.Fill) permissions.Exclude(AllowFormFill);
  if (denied.Accessibility) permissions.Exclude(AllowAccessibility);
  return permissions;
}

}  // namespace sarvane::cli
