// The dependency index and the formula-cell list.
#include "sheet/SSheetRecalc.h"

#include <algorithm>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// TssDependentItems

std::uint32_t TssDependentItems::NextLive(std::uint32_t slot) const {
  while (slot < Slots() && !live_[slot]) ++slot;
  // With no live slot left this is Slots(), one past the last.
  return slot;
}

// Freed slots are used again first, the latest freed before the others. An item keeps its slot
// number for life, because buckets and edges refer to it by that number, and growing adds a chunk
// without moving the items already there.
std::uint32_t TssDependentItems::Emplace(const TssRefItem& range) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
    (*this)[slot].Range = range;
    live_[slot] = 1;
  } else {
    slot = slots_++;
    // After a Clear that kept the chunks the one needed is already there, and nothing is
    // allocated.
    if (slot >> kChunkBits >= chunks_.size()) chunks_.push_back(std::make_unique<TssDependentItem[]>(kChunk));
    (*this)[slot].Range = range;
    // live_ has one entry for each slot handed out, so it grows together with slots_.
    live_.push_back(1);
  }
  ++count_;
  return slot;
}

// The dependents are emptied here because Emplace sets only the range of a slot it reuses. Buckets
// and edges are not touched: the caller has to take the slot out of them first.
void TssDependentItems::Free(std::uint32_t slot) {
  (*this)[slot].Dependents.Clear();
  live_[slot] = 0;
  free_.push_back(slot);
  --count_;
}

// Only the item goes. Buckets and edges that name its slot stay as they are until they are
// rebuilt, as Reindex does.
TssDependentItems::iterator TssDependentItems::erase(iterator it) {
  Free(it.slot_);
  return {this, NextLive(it.slot_ + 1)};
}

// A level sheet is cleared and filled again with as many items: the chunks stay, emptied.
void TssDependentItems::Clear() {
  // Swapping with empty vectors gives the memory back, which clear() alone would not do.
  if (slots_ > kKeptSlots) {
    chunks_.clear();
    std::vector<std::uint8_t>().swap(live_);
    std::vector<std::uint32_t>().swap(free_);
  } else {
    for (std::uint32_t slot = 0; slot < slots_; ++slot) (*this)[slot].Dependents.Clear();
    live_.clear();
    free_.clear();
  }
  slots_ = 0;
  count_ = 0;
}

// ---------------------------------------------------------------------------------------------
// TssDependentsList

TssDependentsList::TssDependentsList()
    : buckets_(static_cast<std::size_t>((kTrackedLastCol + 1) * kBlocks)), singleRows_(buckets_.size()) {}

// Asking for rmTab or rmSecond finds only items with that very mark. Any other request finds all
// items whose mark is followed, whatever the requested value is.
bool TssDependentsList::MarkMatches(std::uint8_t itemMark, std::uint8_t requested) {
  if (requested == rmTab || requested == rmSecond) return itemMark == requested;
  return IsFollowedMark(itemMark);
}

namespace {
struct TClamped {
  int Top, Left, Bottom, Right;
  bool Empty() const { return Top > Bottom || Left > Right; }
};
// A range wholly outside the tracked area comes out with its edges crossed, which is what Empty
// tests.
TClamped Clamp(const TssRefItem& r) {
  return {std::max(r.Top, 0), std::max(r.Left, 0), std::min(r.Bottom, kTrackedLastRow), std::min(r.Right, kTrackedLastCol)};
}
}  // namespace

// The slot goes into one bucket for each column and block of rows the range touches, so a range
// over three columns and two blocks is in six buckets. That lets a cell look into its own bucket
// alone. Ranges outside the tracked area go to one separate list.
void TssDependentsList::Link(std::uint32_t slot) {
  const TClamped c = Clamp(items_[slot].Range);
  if (c.Empty()) {
    untracked_.push_back(slot);
    return;
  }
  for (int col = c.Left; col <= c.Right; ++col)
    for (int b = c.Top / kBlockRows; b <= c.Bottom / kBlockRows; ++b) LinkInto(b, col, slot, items_[slot].Range);
}

void TssDependentsList::LinkInto(int block, int col, std::uint32_t slot, const TssRefItem& range) {
  const std::size_t at = BucketIndex(block, col);
  Bucket& bucket = buckets_[at];
  // A bucket of single cells fills up to its block's rows: room for them at once.
  if (bucket.capacity() == 0) bucket.reserve(kBlockRows);
  bucket.push_back(slot);
  if (range.Top == range.Bottom && range.Left == range.Right)
    singleRows_[at] |= static_cast<std::uint16_t>(1u << (range.Top % kBlockRows));
}

// Needs the range the item was linked with, since the buckets are worked out from it again. The
// row bit in singleRows_ stays set: a bit left over costs AddDependent only a needless search,
// while a bit missing for an existing item would let a second equal one be made.
void TssDependentsList::Unlink(std::uint32_t slot) {
  const auto drop = [slot](Bucket& v) {
    // Erasing in place keeps the order of linking, on which FindItem relies to return the last
    // linked.
    auto it = std::find(v.begin(), v.end(), slot);
    if (it != v.end()) v.erase(it);
  };
  const TClamped c = Clamp(items_[slot].Range);
  if (c.Empty()) return drop(untracked_);
  for (int col = c.Left; col <= c.Right; ++col)
    for (int b = c.Top / kBlockRows; b <= c.Bottom / kBlockRows; ++b) drop(BucketAt(b, col));
}

// The last linked of equal items, should a structure change have made two alike.
long TssDependentsList::FindItem(const Bucket& candidates, const TssRefItem& range) const {
  // The mark is part of an item's identity: the same cells read with another mark are another
  // item.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const TssRefItem& r = items_[*it].Range;
    if (r.Top == range.Top && r.Left == range.Left && r.Bottom == range.Bottom && r.Right == range.Right &&
        r.Mark == range.Mark)
      return *it;
  }
  return -1;
}

// A negative slot accepts any edge of the cell. The hash covers only the cell, so one search
// serves both questions.
long TssDependentsList::FindEdge(int row, int col, long slot) const {
  return edges_.Find(CellHash(row, col), [&](const TEdge& e) {
    return e.Row == row && e.Col == col && (slot < 0 || e.SlotPlusOne == static_cast<std::uint32_t>(slot) + 1);
  });
}

void TssDependentsList::AddEdge(int row, int col, std::uint32_t slot) {
  // At most three quarters of the slots taken.
  if (4 * (edgeCount_ + 1) > 3 * edges_.Size()) {
    TProbeTable<TEdge> grown;
    // A table of 16 takes 12 edges; the 13th makes 4 * 13 = 52 exceed 48 and doubles it. An empty
    // table starts at 16.
    grown.Reset(std::max<std::size_t>(16, 2 * edges_.Size()));
    for (std::size_t i = 0; i < edges_.Size(); ++i)
      if (edges_[i].Used()) grown.Place(edges_[i], CellHash(edges_[i].Row, edges_[i].Col));
    edges_ = std::move(grown);
  }
  edges_.Place({row, col, slot + 1}, CellHash(row, col));
  ++edgeCount_;
}

// The cell's edges tell whether it reads an item already, so the item's dependents (all the
// formulas reading that range) are never searched.
void TssDependentsList::AddDependent(int row, int col, const TssRefList& refs) {
  ++changes_;
  for (const TssRefItem& ref : refs.Items()) {
    // The bucket of the range's top left cell is enough to look for an equal item, as Link puts an
    // item there among its other buckets.
    const TClamped c = Clamp(ref);
    Bucket& home = c.Empty() ? untracked_ : BucketAt(c.Top / kBlockRows, c.Left);
    // A single cell whose row bit is clear has no item yet: nothing to search.
    const bool single = !c.Empty() && ref.Top == ref.Bottom && ref.Left == ref.Right;
    const bool unseen = single && !(singleRows_[BucketIndex(c.Top / kBlockRows, c.Left)] & (1u << (ref.Top % kBlockRows)));
    long slot = unseen ? -1 : FindItem(home, ref);
    // A new item has no edge from any cell yet, so only a found one is checked for an edge.
    if (slot < 0) {
      slot = items_.Emplace(ref);
      // Within one column and block of rows the home bucket is the only one Link would fill.
      if (c.Empty()) {
        untracked_.push_back(static_cast<std::uint32_t>(slot));
      } else if (c.Left == c.Right && c.Top / kBlockRows == c.Bottom / kBlockRows) {
        LinkInto(c.Top / kBlockRows, c.Left, static_cast<std::uint32_t>(slot), ref);
      } else {
        Link(static_cast<std::uint32_t>(slot));
      }
    } else if (FindEdge(row, col, slot) >= 0) {
      // The formula names the same range more than once; one entry is enough.
      continue;
    }
    // The dependent and its edge are added as a pair. RemoveDependent finds the items of a cell
    // through the edges alone, so a dependent without an edge would never be removed.
    items_[static_cast<std::uint32_t>(slot)].Dependents.Append({row, col, row, col, rmAny});
    AddEdge(row, col, static_cast<std::uint32_t>(slot));
  }
}

void TssDependentsList::RemoveDependent(int row, int col) {
  ++changes_;
  const auto home = [](const TEdge& e) { return CellHash(e.Row, e.Col); };
  // The edge is searched anew on each turn, as an erase may move other entries of the table and a
  // position found earlier would no longer hold.
  for (long at = FindEdge(row, col, -1); at >= 0; at = FindEdge(row, col, -1)) {
    const std::uint32_t slot = edges_[static_cast<std::size_t>(at)].SlotPlusOne - 1;
    edges_.Erase(static_cast<std::size_t>(at), home);
    --edgeCount_;
    TssRefList& deps = items_[slot].Dependents;
    deps.Remove(row, col, row, col, rmAny);
    // An item lives only as long as some formula reads its range. With the last dependent gone it
    // is unlinked before it is freed, so that no bucket names a slot that Emplace may hand out
    // again.
    if (deps.Count() > 0) continue;
    Unlink(slot);
    items_.Free(slot);
  }
}

TssRefList TssDependentsList::GetDependents(int row, int col, std::uint8_t mark) const {
  TssRefList out;
  ForEachDependent(row, col, mark, [&out](int r, int c) { out.Add(r, c, r, c, rmAny); });
  return out;
}

// One bucket holds every linked item that can cover the cell, but also items for other rows of the
// block, hence the test of the range. A cell outside the tracked area has no bucket and answers
// false.
bool TssDependentsList::HasDependents(int row, int col, std::uint8_t mark) const {
  if (!IsTrackedCell(row, col)) return false;
  for (const std::uint32_t slot : BucketAt(row / kBlockRows, col)) {
    const TssDependentItem& item = items_[slot];
    if (item.Range.Contains(row, col) && MarkMatches(item.Range.Mark, mark) && item.Dependents.Count() > 0)
      return true;
  }
  return false;
}

// The next fill of the sheet is mostly as large: a modest index keeps its room (bucket
// capacities, the edge table's size), so filling it again neither allocates nor rehashes.
void TssDependentsList::Clear() {
  ++changes_;
  // Decided before the items are cleared, because that sets their slot count to 0. Both sizes have
  // to be modest, or everything is released.
  const bool keep = items_.Slots() <= kKeptItems && edges_.Size() <= kKeptEdgeSlots;
  items_.Clear();
  for (Bucket& b : buckets_) keep ? b.clear() : Bucket().swap(b);
  std::fill(singleRows_.begin(), singleRows_.end(), 0);
  Bucket().swap(untracked_);
  if (keep && edges_.Size() > 0) {
    edges_.Reset(edges_.Size());
  } else {
    edges_.Clear();
  }
  edgeCount_ = 0;
}

// Buckets, row bits and edges are all derived from the live items and their dependents, and are
// built anew from them here. This also drops the row bits that Unlink left set.
void TssDependentsList::Reindex() {
  ++changes_;
  for (Bucket& b : buckets_) b.clear();
  std::fill(singleRows_.begin(), singleRows_.end(), 0);
  untracked_.clear();
  // The edges are counted first so that the table gets its size in one go instead of growing while
  // it is filled.
  std::size_t edges = 0;
  for (std::uint32_t slot = 0; slot < items_.Slots(); ++slot)
    if (items_.Live(slot)) edges += static_cast<std::size_t>(items_[slot].Dependents.Count());
  edges_.Reset(TProbeTable<TEdge>::SizeFor(edges));
  edgeCount_ = 0;
  for (std::uint32_t slot = 0; slot < items_.Slots(); ++slot) {
    if (!items_.Live(slot)) continue;
    Link(slot);
    // Dependents are stored as single cells, so top and left name the formula cell.
    for (const TssRefItem& d : items_[slot].Dependents.Items()) AddEdge(d.Top, d.Left, slot);
  }
}

// ---------------------------------------------------------------------------------------------
// TssFormulaCellList

std::size_t TssFormulaCellList::HomeOf(const TSlot& s) const {
  const TCell& c = cells_[s.IndexPlusOne - 1];
  return CellHash(c.Row, c.Col);
}

// The table holds positions in cells_ plus one, not the cells themselves, so each candidate is
// compared through cells_.
long TssFormulaCellList::FindSlot(int row, int col) const {
  return slots_.Find(CellHash(row, col), [&](const TSlot& s) {
    const TCell& c = cells_[s.IndexPlusOne - 1];
    return c.Row == row && c.Col == col;
  });
}

// Holes get no slot, so a search never meets one.
void TssFormulaCellList::Rehash(std::size_t slotCount) {
  slots_.Reset(slotCount);
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].Row != kHole) slots_.Place({static_cast<std::uint32_t>(i + 1)}, CellHash(cells_[i].Row, cells_[i].Col));
}

// The remaining cells keep their order but move to new positions, which makes every slot wrong
// until Rehash has run.
void TssFormulaCellList::Compact() {
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(), [](const TCell& c) { return c.Row == kHole; }), cells_.end());
}

bool TssFormulaCellList::Add(int top, int left, int bottom, int right, std::uint8_t) {
  ++changes_;
  if (bottom != top || right != left) throw std::invalid_argument("formula-cell list entries are single cells");
  // A cell already listed is not added twice, and false tells the caller so.
  if (Contains(top, left)) return false;
  // At most three quarters of the slots taken, so probe runs stay short.
  if (4 * (static_cast<std::size_t>(live_) + 1) > 3 * slots_.Size()) {
    Compact();
    // The table at least doubles here, and the count includes the cell about to be added, which
    // gets its slot only below.
    Rehash(std::max(TProbeTable<TSlot>::SizeFor(static_cast<std::size_t>(live_) + 1), 2 * slots_.Size()));
  }
  cells_.push_back({top, left});
  // The size after the push is the new cell's index plus one, just what a slot holds.
  slots_.Place({static_cast<std::uint32_t>(cells_.size())}, CellHash(top, left));
  ++live_;
  return true;
}

// The cell becomes a hole instead of being erased, so that the positions held by the other slots
// stay right. Only top and left count.
bool TssFormulaCellList::Remove(int top, int left, int, int, std::uint8_t) {
  ++changes_;
  const long slot = FindSlot(top, left);
  if (slot < 0) return false;
  cells_[slots_[static_cast<std::size_t>(slot)].IndexPlusOne - 1].Row = kHole;
  slots_.Erase(static_cast<std::size_t>(slot), [this](const TSlot& s) { return HomeOf(s); });
  --live_;
  if (live_ == 0) {
    Clear();
  } else if (cells_.size() > 2 * static_cast<std::size_t>(live_) + 64) {
    // Holes are tolerated until they outnumber the live cells by more than 64: with 100 live cells
    // this runs once the vector passes 264. The cost is so spread over many removals.
    Compact();
    Rehash(slots_.Size());
  }
  return true;
}

void TssFormulaCellList::Clear() {
  ++changes_;
  // As the dependency index: a modest list keeps its room for the next fill.
  if (slots_.Size() > 0 && slots_.Size() <= kKeptSlots) {
    cells_.clear();
    slots_.Reset(slots_.Size());
  } else {
    std::vector<TCell>().swap(cells_);
    slots_.Clear();
  }
  live_ = 0;
}

// The result is a copy, so the list may change while a caller walks through it.
std::vector<TssRefItem> TssFormulaCellList::Items() const {
  std::vector<TssRefItem> out;
  out.reserve(static_cast<std::size_t>(live_));
  ForEach([&out](int row, int col) { out.push_back({row, col, row, col, rmAny}); });
  return out;
}
