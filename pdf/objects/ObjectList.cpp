/*
 * Keeps the store's (key, indirect object) entries in a vector whose capacity Grow sets by hand,
 * plus a map from key to first index that is built lazily. Append keeps the map up to date while
 * it is valid. A middle insertion or Clear marks it stale, and the next IndexOfStoreKey rebuilds
 * it from the entries.
 */
#include "pdf/objects/ObjectList.h"

#include <limits>

#include "pdf/objects/Error.h"
#include "pdf/objects/Messages.h"
#include "pdf/objects/Messages.h"

namespace sarvane::pdf {

void ObjectList::Grow() {
  // The steps run 0→4→8→12, then add 16 up to 76, then a quarter, so 76 becomes 95.
  int32_t delta = 4;
  if (capacity_ > 64) {
    delta = capacity_ / 4;
  } else if (capacity_ > 8) {
    delta = 16;
  }
  // Raises the out-of-bounds message with the current capacity when one more step would pass the
  // int32 maximum.
  if (capacity_ > std::numeric_limits<int32_t>::max() - delta) {
    throw Error(ErrorCode::Index, Format(res::kListIndexOutOfBounds, capacity_));
  }
  capacity_ += delta;
  entries_.reserve(static_cast<size_t>(capacity_));
}

void ObjectList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) throw Error(ErrorCode::Index, Format(res::kListIndexOutOfBounds, index));
}

int32_t ObjectList::Append(int32_t key, IndirectObject* object) {
  if (key < 0) throw Error(ErrorCode::Internal, Format(sarvane::pdf::res::kInvalidID, key));
  if (Count() == capacity_) Grow();
  const int32_t index = Count();
  entries_.push_back({key, object});
  // try_emplace keeps the earlier index for a duplicate key. While stale, the map is skipped and
  // the rebuild covers this entry.
  if (!indexStale_) firstIndex_.try_emplace(key, index);
  return index;
}

void ObjectList::InsertAt(int32_t index, int32_t key, IndirectObject* object) {
  if (key < 0) throw Error(ErrorCode::Internal, Format(sarvane::pdf::res::kInvalidID, key));
  if (index < 0 || index > Count()) throw Error(ErrorCode::Index, Format(res::kListIndexOutOfBounds, index));
  if (index == Count()) {
    Append(key, object);
    return;
  }
  if (Count() == capacity_) Grow();
  entries_.insert(entries_.begin() + index, Entry{key, object});
  // Every later index has shifted by one, so the map can no longer be patched in place.
  indexStale_ = true;
}

void ObjectList::RebuildIndex() const {
  firstIndex_.clear();
  firstIndex_.reserve(entries_.size());
  for (int32_t i = 0; i < Count(); ++i) firstIndex_.try_emplace(entries_[static_cast<size_t>(i)].Key, i);
  indexStale_ = false;
}

int32_t ObjectList::IndexOfStoreKey(int32_t key) const {
  if (indexStale_) RebuildIndex();
  auto it = firstIndex_.find(key);
  return it == firstIndex_.end() ? -1 : it->second;
}

IndirectObject* ObjectList::EntryObject(int32_t index) const {
  CheckIndex(index);
  return entries_[static_cast<size_t>(index)].Object;
}

int32_t ObjectList::EntryKey(int32_t index) const {
  CheckIndex(index);
  return entries_[static_cast<size_t>(index)].Key;
}

void ObjectList::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  capacity_ = 0;
  firstIndex_.clear();
  // Appends after Clear skip the map until a lookup rebuilds it.
  indexStale_ = true;
}

}  // namespace sarvane::pdf
