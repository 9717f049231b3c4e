// The dependency index and the formula-cell list.
#include "sheet/SSheetRecalc.h"

#include <algorithm>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// TssDependentsList

TssDependentsList::TssDependentsList()
    : buckets_(static_cast<std::size_t>((kTrackedLastCol + 1) * kBlocks)) {}

bool TssDependentsList::MarkMatches(std::uint8_t itemMark, std::uint8_t requested) {
  if (requested == rmTab || requested == rmSecond) return itemMark == requested;
  return IsFollowedMark(itemMark);
}

void TssDependentsList::Link(TssDependentItem& item) {
  const TssRefItem& r = item.Range;
  byRange_[CellKey(r.Top, r.Left)].push_back(&item);
  const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, kTrackedLastRow);
  const int left = std::max(r.Left, 0), right = std::min(r.Right, kTrackedLastCol);
  if (top > bottom || left > right) return;
  for (int c = left; c <= right; ++c)
    for (int b = top / kBlockRows; b <= bottom / kBlockRows; ++b) BucketAt(b, c).push_back(&item);
}

void TssDependentsList::Unlink(TssDependentItem& item) {
  const TssRefItem& r = item.Range;
  auto drop = [&item](std::vector<TssDependentItem*>& v) {
    auto it = std::find(v.begin(), v.end(), &item);
    if (it != v.end()) v.erase(it);
  };
  auto found = byRange_.find(CellKey(r.Top, r.Left));
  if (found != byRange_.end()) {
    drop(found->second);
    if (found->second.empty()) byRange_.erase(found);
  }
  const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, kTrackedLastRow);
  const int left = std::max(r.Left, 0), right = std::min(r.Right, kTrackedLastCol);
  if (top > bottom || left > right) return;
  for (int c = left; c <= right; ++c)
    for (int b = top / kBlockRows; b <= bottom / kBlockRows; ++b) drop(BucketAt(b, c));
}

TssDependentItem* TssDependentsList::FindItem(const TssRefItem& range) {
  auto found = byRange_.find(CellKey(range.Top, range.Left));
  if (found == byRange_.end()) return nullptr;
  // The one nearest the front of the list: the newest of equal items.
  TssDependentItem* best = nullptr;
  for (TssDependentItem* item : found->second) {
    const TssRefItem& r = item->Range;
    if (r.Bottom == range.Bottom && r.Right == range.Right && r.Mark == range.Mark) best = item;
  }
  return best;
}

// The cell's own item list tells whether it reads an item already, so the item's dependents
// (all the formulas reading that range) are never searched.
void TssDependentsList::AddDependent(int row, int col, const TssRefList& refs) {
  auto& mine = byDependent_[CellKey(row, col)];
  for (const TssRefItem& ref : refs.Items()) {
    TssDependentItem* item = FindItem(ref);
    if (!item) {
      items_.push_front({ref, {}});
      item = &items_.front();
      where_[item] = items_.begin();
      Link(*item);
    } else if (std::find(mine.begin(), mine.end(), item) != mine.end()) {
      continue;
    }
    item->Dependents.Append({row, col, row, col, rmAny});
    mine.push_back(item);
  }
  if (mine.empty()) byDependent_.erase(CellKey(row, col));
}

void TssDependentsList::RemoveDependent(int row, int col) {
  auto found = byDependent_.find(CellKey(row, col));
  if (found == byDependent_.end()) return;
  std::vector<TssDependentItem*> items = std::move(found->second);
  byDependent_.erase(found);
  for (TssDependentItem* item : items) {
    item->Dependents.Remove(row, col, row, col, rmAny);
    if (item->Dependents.Count() > 0) continue;
    Unlink(*item);
    auto at = where_.find(item);
    items_.erase(at->second);
    where_.erase(at);
  }
}

TssRefList TssDependentsList::GetDependents(int row, int col, std::uint8_t mark) const {
  TssRefList out;
  ForEachDependent(row, col, mark, [&out](int r, int c) { out.Add(r, c, r, c, rmAny); });
  return out;
}

bool TssDependentsList::HasDependents(int row, int col, std::uint8_t mark) const {
  if (!IsTrackedCell(row, col)) return false;
  for (const TssDependentItem* item : BucketAt(row / kBlockRows, col))
    if (item->Range.Contains(row, col) && MarkMatches(item->Range.Mark, mark) &&
        item->Dependents.Count() > 0)
      return true;
  return false;
}

void TssDependentsList::Clear() {
  items_.clear();
  where_.clear();
  for (Bucket& b : buckets_) b.clear();
  byRange_.clear();
  byDependent_.clear();
}

void TssDependentsList::Reindex() {
  for (Bucket& b : buckets_) b.clear();
  byRange_.clear();
  byDependent_.clear();
  where_.clear();
  for (auto it = items_.begin(); it != items_.end(); ++it) where_[&*it] = it;
  // Linked from the back, so that equal ranges keep the front item as the one found.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    Link(*it);
    for (const TssRefItem& d : it->Dependents.Items()) byDependent_[CellKey(d.Top, d.Left)].push_back(&*it);
  }
}

// ---------------------------------------------------------------------------------------------
// TssFormulaCellList

std::size_t TssFormulaCellList::Home(int row, int col) const {
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(col);
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
}

long TssFormulaCellList::FindSlot(int row, int col) const {
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = Home(row, col);; s = (s + 1) & mask) {
    const std::uint32_t v = slots_[s];
    if (v == 0) return -1;
    const TCell& c = cells_[v - 1];
    if (c.Row == row && c.Col == col) return static_cast<long>(s);
  }
}

void TssFormulaCellList::Insert(std::uint32_t index) {
  const std::size_t mask = slots_.size() - 1;
  const TCell& c = cells_[index];
  std::size_t s = Home(c.Row, c.Col);
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = index + 1;
}

// Backward-shift deletion: later members of the probe run move up, so lookups need no marks.
void TssFormulaCellList::EraseSlot(std::size_t slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t s = (slot + 1) & mask; slots_[s] != 0; s = (s + 1) & mask) {
    const TCell& c = cells_[slots_[s] - 1];
    const std::size_t home = Home(c.Row, c.Col);
    // The entry may fill the hole unless its home lies cyclically in (hole, s].
    const bool stays = hole <= s ? (hole < home && home <= s) : (hole < home || home <= s);
    if (stays) continue;
    slots_[hole] = slots_[s];
    hole = s;
  }
  slots_[hole] = 0;
}

void TssFormulaCellList::Rehash(std::size_t slots) {
  slots_.assign(slots, 0);
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].Row != kHole) Insert(static_cast<std::uint32_t>(i));
}

void TssFormulaCellList::Compact() {
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(), [](const TCell& c) { return c.Row == kHole; }), cells_.end());
}

bool TssFormulaCellList::Add(int top, int left, int bottom, int right, std::uint8_t) {
  if (bottom != top || right != left) throw std::invalid_argument("formula-cell list entries are single cells");
  if (Contains(top, left)) return false;
  // At most half the slots taken, so probe runs stay short.
  const std::size_t wanted = 2 * (static_cast<std::size_t>(live_) + 1);
  if (wanted > slots_.size()) {
    std::size_t n = 16;
    while (n < 2 * wanted) n *= 2;
    Compact();
    Rehash(n);
  }
  cells_.push_back({top, left});
  Insert(static_cast<std::uint32_t>(cells_.size() - 1));
  ++live_;
  return true;
}

bool TssFormulaCellList::Remove(int top, int left, int, int, std::uint8_t) {
  const long slot = FindSlot(top, left);
  if (slot < 0) return false;
  cells_[slots_[static_cast<std::size_t>(slot)] - 1].Row = kHole;
  EraseSlot(static_cast<std::size_t>(slot));
  --live_;
  if (live_ == 0) {
    Clear();
  } else if (cells_.size() > 2 * static_cast<std::size_t>(live_) + 64) {
    Compact();
    Rehash(slots_.size());
  }
  return true;
}

void TssFormulaCellList::Clear() {
  cells_.clear();
  slots_.clear();
  live_ = 0;
}

std::vector<TssRefItem> TssFormulaCellList::Items() const {
  std::vector<TssRefItem> out;
  out.reserve(static_cast<std::size_t>(live_));
  ForEach([&out](int row, int col) { out.push_back({row, col, row, col, rmAny}); });
  return out;
}
