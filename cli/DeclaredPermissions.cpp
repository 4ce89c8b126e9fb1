/*
 * Turns a /P value and revision into the permissions readers honour: decoded with the finer bits
 * only from revision 3 on, then each finer operation is dropped whenever the coarse one governing
 * it is absent.
 */
#include "cli/DeclaredPermissions.h"

namespace sarvane::cli {

using sarvane::pdf::PermissionSet;

PermissionSet DeclaredPermissions(uint32_t p, int revision) {
  const bool finerBits = revision >= 3;
  PermissionSet declared = sarvane::pdf::SecurityHandler::PermissionsFromP(p, finerBits);
  auto follow = [&declared](sarvane::pdf::Permission finer, sarvane::pdf::Permission coarse) {
    if (!declared.Contains(coarse)) declared.Exclude(finer);
  };
  if (!finerBits) {
    follow(sarvane::pdf::AllowDocAssembly, sarvane::pdf::AllowModify);
    follow(sarvane::pdf::AllowAccessibility, sarvane::pdf::AllowCopy);
    follow(sarvane::pdf::AllowFormFill, sarvane::pdf::AllowAnnotation);
  }
  // This applies at every revision: at revision 4, P of -3904|2048 sets the high-resolution bit
  // without print, so nothing is left.
  follow(sarvane::pdf::AllowHighResPrint, sarvane::pdf::AllowPrint);
  return declared;
}

}  // namespace sarvane::cli
