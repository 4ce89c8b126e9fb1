#pragma once
// The reader permissions an encrypted file declares in its /P, as readers
// honour them. They are the same whichever password opened the file: the
// owner password grants every operation, but a user confirming a lock wants
// to see what the file withholds from everyone else.
#include <cstdint>

#include "pdf/crypt/SecurityHandler.h"

namespace sarvane::cli {

// The permissions of /P (reduced modulo 2^32) for the security handler's
// revision. Revision 2 has no bits for the four finer operations: its
// coarser ones govern them (print covers high-resolution printing, modify
// document assembly, copy extraction for accessibility, annotate form
// filling). High-resolution printing is never declared without printing.
sarvane::pdf::PermissionSet DeclaredPermissions(uint32_t p, int revision);

struct PermissionName {
  sarvane::pdf::Permission Permission;
  const char* Name;
};

// The names `info` prints, in its order.
inline constexpr PermissionName kPermissionNames[] = {
    {sarvane::pdf::AllowCopy, "AllowCopy"},
    {sarvane::pdf::AllowModify, "AllowModify"},
    {sarvane::pdf::AllowPrint, "AllowPrint"},
    {sarvane::pdf::AllowAnnotation, "AllowAnnotation"},
    {sarvane::pdf::AllowFormFill, "AllowFormFill"},
    {sarvane::pdf::AllowAccessibility, "AllowAccessibility"},
    {sarvane::pdf::AllowDocAssembly, "AllowDocAssembly"},
    {sarvane::pdf::AllowHighResPrint, "AllowHighResPrint"},
};

}  // namespace sarvane::cli
