/*
 * Supplies the identity table's hash, growth and reset; Add and Find in the header probe the slot
 * layout kept here.
 */
#include "pdf/objects/IdentityTable.h"

namespace sarvane::pdf {

uint32_t IdentityTable::Hash(const ObjectIdentity& identity) {
  uint64_t h = static_cast<uint32_t>(identity.DocumentNumber);
  // Each field is folded in by a multiply and an xor, so identities that differ in a single field
  // still spread apart.
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(identity.ObjectNumber);
  h = h * 0x9E3779B97F4A7C15ull ^ identity.Generation;
  h *= 0x9E3779B97F4A7C15ull;
  // Folding the high half down matters because the mask keeps only the low bits.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void IdentityTable::MakeRoom() {
  if (static_cast<size_t>(count_ + 1) * 2 <= slots_.size()) return;
  std::vector<Slot> old;
  old.swap(slots_);
  // Every new slot starts free (Index -1), and the size starts at 64 and then doubles, so it stays
  // a power of two and the mask works.
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, -1});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.Index < 0) continue;
    size_t i = slot.Hash & mask;
    while (slots_[i].Index >= 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void IdentityTable::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  count_ = 0;
}

}  // namespace sarvane::pdf
