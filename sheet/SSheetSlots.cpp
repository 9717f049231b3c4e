// Slots of a row and of the column-settings list inserted, removed and moved as a block, for
// the column operations.
#include "sheet/SSheetCells.h"

#include <algorithm>
#include <iterator>

namespace {

template <class V>
void TrimHoles(V& v) {
  while (!v.empty() && !v.back()) v.pop_back();
}

template <class V>
void InsertHoles(V& v, int i, int count) {
  if (i < 0 || count <= 0 || static_cast<int>(v.size()) <= i) return;
  V holes(static_cast<std::size_t>(count));
  v.insert(v.begin() + i, std::make_move_iterator(holes.begin()), std::make_move_iterator(holes.end()));
}

template <class V>
void RemoveRange(V& v, int i, int count) {
  if (i < 0 || count <= 0 || static_cast<int>(v.size()) <= i) return;
  v.erase(v.begin() + i, v.begin() + std::min(i + count, static_cast<int>(v.size())));
  TrimHoles(v);
}

// The block of count slots at from ends at to (from < to) or begins at to (from > to).
template <class V>
void MoveRange(V& v, int from, int to, int count) {
  if (from == to || count <= 0 || from < 0 || to < 0) return;
  const int size = static_cast<int>(v.size());
  if (from < to) {
    if (size <= from) return;
    v.resize(static_cast<std::size_t>(std::max(size, to + 1)));
    std::rotate(v.begin() + from, v.begin() + from + count, v.begin() + to + 1);
  } else {
    if (size <= to) return;
    v.resize(static_cast<std::size_t>(std::max(size, from + count)));
    std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + count);
  }
  TrimHoles(v);
}

}  // namespace

void TssRow::InsertSlots(int i, int count) { InsertHoles(cells_, i, count); }
void TssRow::RemoveSlots(int i, int count) { RemoveRange(cells_, i, count); }
void TssRow::MoveSlots(int from, int to, int count) { MoveRange(cells_, from, to, count); }
void TssCol::InsertSlots(int i, int count) { InsertHoles(cols_, i, count); }
void TssCol::RemoveSlots(int i, int count) { RemoveRange(cols_, i, count); }
void TssCol::MoveSlots(int from, int to, int count) { MoveRange(cols_, from, to, count); }
