/*
 * Holds cross-reference entries from tables and from streams in two parallel stores, each a vector
 * indexed by object number plus a hash map for numbers far above the count of entries present.
 * Every store call stamps the entry with the ordinal of the section opened by the last
 * BeginSection, and ObjectOffset and IsCompressedIn compare those ordinals so that the newer of
 * the two lists decides. The present counts govern both where a new number goes and how much room
 * Reserve takes.
 */
#include "pdf/objects/XRefTable.h"

#include <algorithm>

namespace sarvane::pdf {

template <typename Item>
Item& XRefTable::Slot(std::vector<Item>& dense, std::unordered_map<int32_t, Item>& sparse, size_t present,
                      int32_t objectNumber) {
  const auto n = static_cast<size_t>(objectNumber);
  if (n < dense.size()) return dense[n];
  if (auto it = sparse.find(objectNumber); it != sparse.end()) return it->second;
  // A new number goes densely only when it is at most present * 4 + 65536: with 10 entries
  // present, 100 is stored densely, but 70000 goes to the map.
  if (!HeldDensely(n, present)) return sparse[objectNumber];
  // Resizing fills the gap with default items, which read as empty slots.
  dense.resize(n + 1);
  return dense[n];
}

template <typename Item>
void XRefTable::Reserve(std::vector<Item>& dense, size_t present, int32_t first, int32_t count) {
  if (first < 0 || count <= 0) return;
  // Summed in size_t, so first + count cannot overflow int32.
  const size_t end = static_cast<size_t>(first) + static_cast<size_t>(count);
  // Only what Slot would hold densely; many small sections still grow the
  // list by doubling, never by one exact step each.
  if (end <= dense.capacity() || !HeldDensely(end - 1, present + static_cast<size_t>(count))) return;
  // Example: capacity 1000 and 10 entries from 995 give end 1005, so room for max(1005, 2000) =
  // 2000 is taken.
  dense.reserve(std::max(end, dense.capacity() * 2));
}

void XRefTable::ReserveTableEntries(int32_t first, int32_t count) {
  Reserve(table_, tableEntryCount_, first, count);
}

void XRefTable::ReserveStreamEntries(int32_t first, int32_t count) {
  Reserve(stream_, static_cast<size_t>(streamEntryCount_), first, count);
}

void XRefTable::StoreTableEntry(const XRefEntry& item) {
  if (item.Type == 'f' || item.Type == 0 || item.ObjectNumber < 0) return;
  XRefEntry& slot = Slot(table_, sparseTable_, tableEntryCount_, item.ObjectNumber);
  // Only a slot filled for the first time is counted, so a newer section replacing an entry leaves
  // the count unchanged.
  if (slot.Type == 0) ++tableEntryCount_;
  slot = item;
  slot.Section = section_;
  if (item.ObjectNumber > highest_) highest_ = item.ObjectNumber;
}

void XRefTable::StoreStreamEntry(int32_t objectNumber, int32_t type, int64_t field2, int32_t field3) {
  if (objectNumber < 0) return;
  XRefStreamEntry& slot =
      Slot(stream_, sparseStream_, static_cast<size_t>(streamEntryCount_), objectNumber);
  if (!slot.Present) ++streamEntryCount_;
  // Unlike free table entries, type 0 stream entries are stored; the lookups skip them instead.
  slot = XRefStreamEntry{type, field2, field3, section_, true};
  if (objectNumber > highest_) highest_ = objectNumber;
}

const XRefEntry* XRefTable::TableEntry(int32_t objectNumber) const {
  if (objectNumber < 0) return nullptr;
  const XRefEntry* item = nullptr;
  if (static_cast<size_t>(objectNumber) < table_.size()) {
    item = &table_[static_cast<size_t>(objectNumber)];
  } else if (auto it = sparseTable_.find(objectNumber); it != sparseTable_.end()) {
    item = &it->second;
  }
  return item && item->Type != 0 ? item : nullptr;
}

const XRefStreamEntry* XRefTable::StreamEntry(int32_t objectNumber) const {
  if (objectNumber < 0) return nullptr;
  const XRefStreamEntry* item = nullptr;
  if (static_cast<size_t>(objectNumber) < stream_.size()) {
    item = &stream_[static_cast<size_t>(objectNumber)];
  } else if (auto it = sparseStream_.find(objectNumber); it != sparseStream_.end()) {
    item = &it->second;
  }
  return item && item->Present ? item : nullptr;
}

std::vector<int32_t> XRefTable::StreamEntryNumbers() const {
  std::vector<int32_t> numbers;
  numbers.reserve(static_cast<size_t>(streamEntryCount_));
  for (size_t n = 0; n < stream_.size(); ++n) {
    if (stream_[n].Present) numbers.push_back(static_cast<int32_t>(n));
  }
  const size_t dense = numbers.size();
  for (const auto& [n, item] : sparseStream_) {
    if (item.Present) numbers.push_back(n);
  }
  // Vector indices already come out ascending; only the numbers taken from the unordered map need
  // sorting.
  std::sort(numbers.begin() + static_cast<std::ptrdiff_t>(dense), numbers.end());
  return numbers;
}

int64_t XRefTable::ObjectOffset(int32_t objectNumber) const {
  const XRefEntry* table = TableEntry(objectNumber);
  if (table && table->Offset == 0) table = nullptr;
  const XRefStreamEntry* stream = StreamEntry(objectNumber);
  if (stream && stream->Type != 1 && stream->Type != 2) stream = nullptr;
  // The table entry wins ties between entries of the same section; otherwise a newer type 2 entry
  // gives 0, as a table offset 500 from section 1 against a type 2 entry from section 2 does.
  if (table && (!stream || table->Section >= stream->Section)) return table->Offset;
  if (stream && stream->Type == 1) return stream->Field2;
  return 0;
}

bool XRefTable::IsCompressedIn(int32_t objectNumber, int32_t objectStream) const {
  const XRefStreamEntry* stream = StreamEntry(objectNumber);
  if (!stream || stream->Type != 2 || stream->Field2 != objectStream) return false;
  const XRefEntry* table = TableEntry(objectNumber);
  // The same tie rule as ObjectOffset: a table entry of the same section keeps the object out of
  // the stream.
  return !table || table->Offset == 0 || table->Section < stream->Section;
}

void XRefTable::Clear() {
  table_.clear();
  // shrink_to_fit gives back the vectors' memory, not only their contents.
  table_.shrink_to_fit();
  stream_.clear();
  stream_.shrink_to_fit();
  sparseTable_.clear();
  sparseStream_.clear();
  tableEntryCount_ = 0;
  section_ = 0;
  highest_ = -1;
  streamEntryCount_ = 0;
}

}  // namespace sarvane::pdf
