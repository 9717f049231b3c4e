// Lists that own their items, with holes.
#include "foundation/OwningLists.h"

#include <algorithm>

// Reuses the item already in the slot and makes a new one only for a hole or a position past the
// end. A value of 40000 is stored as 32767.
void TExtentsList::SetExtent(int index, int value) {
  if (index < 0) return;
  const auto v = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
  if (TExtentsItem* item = GetItem(index)) {
    item->Value = v;
  } else {
    PutItem(index, std::make_unique<TExtentsItem>(TExtentsItem{v}));
  }
}

// A negative count empties the list; a count above the present size lengthens it with holes, which
// is why InsertBlank compares first.
void TExtentsList::Truncate(int count) {
  if (count < 0) count = 0;
  items_.resize(static_cast<std::size_t>(count));
}

// The holes all go in at the same index, so the items from there on move up by count. An index at
// or past the end inserts nothing, but the limit still applies.
void TExtentsList::InsertBlank(int index, int count, int limit) {
  if (index >= 0 && index < GetCount() && count > 0)
    for (int i = 0; i < count; ++i) items_.insert(items_.begin() + index, nullptr);
  if (limit < GetCount()) Truncate(limit);
}

void TExtentsList::DeleteRange(int index, int count) {
  if (index < 0 || index >= GetCount() || count <= 0) return;
  // With 5 slots, index 3 and count 4 erase slots 3 and 4 only.
  int last = std::min(GetCount(), index + count);
  items_.erase(items_.begin() + index, items_.begin() + last);
}

void TExtentsList::MoveBlock(int from, int to, int count) {
  if (from == to || count <= 0) return;
  // Towards the end, to is where the block's last item lands: A B C D E with from 1, to 4, count 2
  // becomes A D E B C. Each erase pulls the next item into from, so from stays fixed.
  if (from < to) {
    // A target inside the block itself leaves the list as it is.
    if (from + count - 1 >= to) return;
    if (from < 0 || from >= GetCount()) return;
    if (to >= GetCount()) items_.resize(static_cast<std::size_t>(to) + 1);
    for (int i = 0; i < count; ++i) {
      auto item = std::move(items_[static_cast<std::size_t>(from)]);
      items_.erase(items_.begin() + from);
      items_.insert(items_.begin() + to, std::move(item));
    }
  } else {
    if (to < 0 || to >= GetCount()) return;
    if (GetCount() < from + count) items_.resize(static_cast<std::size_t>(from + count));
    for (int i = 0; i < count; ++i) {
      // Towards the start, to is where the first item lands, so the block is taken last item first
      // to keep its order. Each insert at to pushes the next one into the same source slot.
      auto item = std::move(items_[static_cast<std::size_t>(from + count - 1)]);
      items_.erase(items_.begin() + (from + count - 1));
      items_.insert(items_.begin() + to, std::move(item));
    }
  }
}

static std::unique_ptr<TStrokeItem> MakeStroke(int action, int src, int des, int count) {
  return std::make_unique<TStrokeItem>(TStrokeItem{static_cast<std::uint8_t>(action), src, des, count});
}

void TStrokeList::Add(int action, int srcIndex, int desIndex, int acCount) {
  TOwningList::Add(MakeStroke(action, srcIndex, desIndex, acCount));
}

void TStrokeList::SetItem(int index, int action, int srcIndex, int desIndex, int acCount) {
  PutItem(index, MakeStroke(action, srcIndex, desIndex, acCount));
}

std::pair<bool, int> TStrokeList::FindSrcIndex(int value) const {
  for (int i = 0; i < GetCount(); ++i)
    if (const TStrokeItem* s = GetItem(i); s && s->SrcIndex == value) return {true, i};
  return {false, -1};
}

void TCommonStrList::Add(int key, std::string first, std::string second) {
  TOwningList::Add(std::make_unique<TCommonStrItem>(TCommonStrItem{key, std::move(first), std::move(second)}));
}

void TCommonStrList::Clear() {
  TOwningList::Clear();
  sorted_ = false;
}

void TCommonStrList::SetSorted(bool flag) {
  // Entries added while the flag is on are not sorted by setting it again; it has to go off and
  // on.
  if (flag == sorted_) return;
  sorted_ = flag;
  if (flag) {
    std::sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
      // Holes sort as key 0. The sort is not stable, so entries with equal keys may change places.
      int ka = a ? a->Key : 0, kb = b ? b->Key : 0;
      return ka < kb;
    });
  }
}

void TCommonIntList::Add(int key, int value) {
  TOwningList::Add(std::make_unique<TCommonIntItem>(TCommonIntItem{key, value}));
}

std::pair<bool, int> TCommonIntList::FindKey(int key) const {
  for (int i = 0; i < GetCount(); ++i)
    if (const TCommonIntItem* it = GetItem(i); it && it->Key == key) return {true, i};
  return {false, -1};
}
