// The dependency index against a plain model of what each formula reads: after any mix of
// registrations, re-registrations and removals (slots freed and taken again, the edge table
// grown and shrunk), every cell answers the dependents the model gives.
#include "sheet/SSheetRecalc.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TCell = std::pair<int, int>;

std::set<TCell> Expected(const std::map<TCell, TssRefList>& model, int row, int col, std::uint8_t mark) {
  std::set<TCell> out;
  if (!IsTrackedCell(row, col)) return out;
  for (const auto& [cell, refs] : model)
    for (const TssRefItem& r : refs.Items()) {
      const bool matches = (mark == rmTab || mark == rmSecond) ? r.Mark == mark : IsFollowedMark(r.Mark);
      if (matches && r.Contains(row, col)) out.insert(cell);
    }
  return out;
}

std::set<TCell> Actual(const TssDependentsList& index, int row, int col, std::uint8_t mark) {
  std::set<TCell> out;
  const TssRefList got = index.GetDependents(row, col, mark);
  for (const TssRefItem& d : got.Items()) out.insert({d.Top, d.Left});
  EXPECT_EQ(static_cast<std::size_t>(got.Count()), out.size()) << "duplicates at " << row << "," << col;
  return out;
}

TEST(DependencyIndex, AgreesWithAPlainModelThroughAnyMixOfChanges) {
  std::mt19937 random(20240611);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TssDependentsList index;
  std::map<TCell, TssRefList> model;
  constexpr std::uint8_t kMarks[] = {rmOwn, rmOwn, rmOwn, rmTab, rmSecond, rmTotal};
  for (int step = 0; step < 3000; ++step) {
    const TCell cell{pick(40), pick(12)};
    if (pick(4) == 0) {
      index.RemoveDependent(cell.first, cell.second);
      model.erase(cell);
      continue;
    }
    TssRefList refs;
    for (int k = pick(4); k >= 0; --k) {
      const int top = pick(45) - 2, left = pick(14) - 1;  // some ranges start before the sheet
      const int bottom = top + (pick(3) == 0 ? pick(30) : 0), right = left + (pick(4) == 0 ? pick(5) : 0);
      refs.Add(top, left, bottom, right, kMarks[pick(6)]);
    }
    if (pick(10) == 0) refs.Add(1100, 3, 1200, 3, rmOwn);  // beyond the tracking limits
    index.RemoveDependent(cell.first, cell.second);
    index.AddDependent(cell.first, cell.second, refs);
    model[cell] = refs;
  }
  for (int row = -1; row < 48; ++row)
    for (int col = -1; col < 15; ++col)
      for (const std::uint8_t mark : {rmOwn, rmTab, rmSecond}) {
        ASSERT_EQ(Actual(index, row, col, mark), Expected(model, row, col, mark)) << row << "," << col << " mark " << int(mark);
        EXPECT_EQ(index.HasDependents(row, col, mark), !Expected(model, row, col, mark).empty());
      }

  // One item per distinct (range, mark) read.
  std::set<std::tuple<int, int, int, int, int>> ranges;
  for (const auto& [cell, refs] : model)
    for (const TssRefItem& r : refs.Items()) ranges.insert({r.Top, r.Left, r.Bottom, r.Right, r.Mark});
  EXPECT_EQ(index.Count(), static_cast<int>(ranges.size()));

  // Rebuilt from its items, it answers the same; emptied, nothing.
  index.Reindex();
  for (int row = 0; row < 48; row += 3)
    for (int col = 0; col < 15; ++col) EXPECT_EQ(Actual(index, row, col, rmOwn), Expected(model, row, col, rmOwn));
  for (const auto& [cell, refs] : model) index.RemoveDependent(cell.first, cell.second);
  EXPECT_EQ(index.Count(), 0);
  EXPECT_TRUE(index.GetDependents(5, 5, rmOwn).Count() == 0);
}

// Adding the same dependent again through AddDependent keeps one entry per item.
TEST(DependencyIndex, AddingADependentTwiceListsItOnce) {
  TssDependentsList index;
  TssRefList refs;
  refs.Add(2, 2, 5, 2, rmOwn);
  index.AddDependent(9, 9, refs);
  index.AddDependent(9, 9, refs);
  EXPECT_EQ(index.GetDependents(3, 2, rmOwn).Count(), 1);
  EXPECT_EQ(index.Items().begin()->Dependents.Count(), 1);
  index.RemoveDependent(9, 9);
  EXPECT_EQ(index.Count(), 0);
}

}  // namespace

// A single cell read again (by another formula, after its readers left, after a rebuild, after
// the index was emptied, after a structure change moved it) is still one item.
TEST(DependencyIndex, ASingleCellReadAgainStaysOneItem) {
  TssDependentsList index;
  auto readers = [&index](int row, int col) { return Actual(index, row, col, rmOwn); };
  TssRefList a;
  a.Add(5, 2, 5, 2, rmOwn);
  index.AddDependent(10, 4, a);
  index.AddDependent(11, 4, a);
  EXPECT_EQ(index.Count(), 1);
  index.RemoveDependent(10, 4);
  index.RemoveDependent(11, 4);
  EXPECT_EQ(index.Count(), 0);
  index.AddDependent(12, 4, a);
  index.Reindex();
  index.AddDependent(13, 4, a);
  EXPECT_EQ(index.Count(), 1);
  EXPECT_EQ(readers(5, 2), (std::set<TCell>{{12, 4}, {13, 4}}));
  index.Clear();
  index.AddDependent(14, 4, a);
  index.AddDependent(15, 4, a);
  for (TssDependentItem& item : index.Items()) item.Range = {6, 2, 6, 2, rmOwn};
  index.Reindex();
  TssRefList moved;
  moved.Add(6, 2, 6, 2, rmOwn);
  index.AddDependent(16, 4, moved);
  EXPECT_EQ(index.Count(), 1);
  EXPECT_EQ(readers(6, 2), (std::set<TCell>{{14, 4}, {15, 4}, {16, 4}}));
  EXPECT_TRUE(readers(5, 2).empty());
}
