// Row types and row flags set over a run of records as one undoable step.
#include "sheet/SSheet.h"

#include "foundation/FileHelpers.h"
#include "platform/Sjis.h"

#include <algorithm>

namespace {


// 0 nothing, 1 recalculate, 2 also recompute the total ranges.
void Raise(int& level, int to) { level = std::max(level, to); }

}  // namespace

// ANewType 0 takes the set type away and derives it from the cells again; any other value is
// assigned. level collects the strongest follow-up over all rows, so the ranges and the
// recalculation run at most once after the loop.
void TSpreadSheet::ApplyRowType(int ARow, int ACount, int ANewType, long double AFactor, bool AAskLowerData,
                                bool AAdded) {
  if (ACount <= 0 || ARow < FixedRows() || ARow + ACount > RowCount()) return;
  const int last = ARow + ACount - 1;
  int lostFirst = 0, lostCount = 0;
  if (AAskLowerData && HasLowerData(ARow, last, true)) {
    static const std::string ask = vela::SjisFromUtf8("下位データが削除されます。実行しますか？");
    if (ShowMessageDialog(ask, vela::mtWarning, vela::mbOK | vela::mbCancel) != vela::mrOk) return;
    lostFirst = ARow;
    lostCount = ACount;
  }
  const TGridRect rect{0, ARow, RealColCount() - 1, last};
  BeginAction(saRowTypes, rect, lostFirst, lostCount);
  BeginSnapshotUndo(lostCount > 0 ? ukStructureLast : ukStructure, rect, {});
  const auto summed = [&](int c) { return GetColumnKind(c) == 6; };
  const auto emptySummed = [&](int r) {
    for (int c = FixedCols(); c < RealColCount(); ++c)
      if (summed(c)) ClearCell(r, c, false, false);
  };
  int level = 0;
  for (int r = ARow; r <= last; ++r) {
    if (lostCount > 0 && GetRow(r)) {
      for (int c = FixedCols(); c < RealColCount(); ++c)
        if (summed(c) && fStore.FindCell(r, c)) SetCellSecondValue(r, c, false, 0);
      Raise(level, 1);
    }
    if (ANewType != 0) {
      TssRow& row = ForceRow(r);
      const int old = row.RowType;
      const long double factor = IsRateRowType(ANewType) ? AFactor : 0;
      const bool noSum = (row.RowFlags & raNoSum) != 0;
      const bool same = ANewType == old && factor == row.Factor;
      // An unchanged row is skipped, except a total row whose flag is the opposite of what AAdded
      // asks: AAdded true wants raNoSum clear, so noSum equal to AAdded means there is work.
      if (same && !(IsTotalRowType(ANewType) && noSum == AAdded)) continue;
      if (IsTotalRowType(ANewType)) {
        const bool fromTotal = IsTotalRowType(old);
        if (!fromTotal)
          for (int c = FixedCols(); c < RealColCount(); ++c)
            if (summed(c)) ClearCellFormula(r, c);
        // The row is looked up again because clearing cells can let the store drop them and pack
        // away blank rows at the end, which would leave row dangling.
        TssRow& target = ForceRow(r);
        target.RowType = static_cast<std::uint8_t>(ANewType);
        target.Factor = factor;
        target.RowFlags = static_cast<std::uint8_t>(AAdded ? target.RowFlags & ~raNoSum : target.RowFlags | raNoSum);
        target.LinkId = -1;
        // Only a row that was not a total yet gets the formulas; one total type changed to another
        // keeps those it has.
        if (!fromTotal) {
          for (int c = FixedCols(); c < RealColCount(); ++c) {
            if (summed(c)) {
              SetCellFormula(r, c, false, std::nullopt, "=ttl(a0)");
            } else if (GetCellInputText(r, c) == ".") {
              ClearCell(r, c, false, false);
            }
          }
        }
        Raise(level, 2);
      } else {
        if (IsTotalRowType(old)) {
          // Leaving a total type clears raNoSum and empties the summed columns, whose total
          // formulas would otherwise stay.
          row.RowFlags = static_cast<std::uint8_t>(row.RowFlags & ~raNoSum);
          emptySummed(r);
          Raise(level, 2);
        }
        TssRow& target = ForceRow(r);
        target.RowType = static_cast<std::uint8_t>(ANewType);
        target.Factor = 0;
        target.LinkId = -1;
        Raise(level, 1);
      }
    } else if (TssRow* row = GetRow(r)) {
      if (IsTotalRowType(row->RowType)) {
        emptySummed(r);
        Raise(level, 2);
      } else if (row->RowFlags & raBreak) {
        // The break flag is wiped below, so the total ranges need a fresh pass.
        Raise(level, 2);
      }
      // emptySummed may have let the store free the row, so it is fetched anew and may be gone.
      if (TssRow* kept = GetRow(r)) {
        kept->LinkId = -1;
        kept->Factor = 0;
        kept->RowFlags = 0;
        kept->RowType = kept->DerivedType();
      }
    }
  }
  // Ranges come first, since the totals are calculated over them.
  if (level == 2) RecomputeTotalRanges();
  if (level > 0) RecalcAll();
  EndUndo(true);
  EndAction(saRowTypes, rect);
  const TGridRect& cur = CurrentCell();
  SelectChange(cur.Left, cur.Top);
  InvalidateRecords(ARow, last);
}

// AFlags 0 clears every flag; otherwise the bits are added and none is removed, so 1 on a row that
// has 2 gives 3. Missing records are created only when AForce is set and there are flags to store.
void TSpreadSheet::SetRowFlags(int ARow, int ACount, int AFlags, bool AForce) {
  if (ACount < 1 || ARow < FixedRows() || ARow + ACount > RowCount()) return;
  const int last = ARow + ACount - 1;
  const TGridRect rect{1, ARow, RealColCount() - 1, last};
  BeginAction(saRowTypes, rect, 0, 0);
  BeginSnapshotUndo(ukStructure, rect, {});
  int level = 0;
  for (int r = ARow; r <= last; ++r) {
    TssRow* row = GetRow(r);
    if (!row && (AFlags == 0 || !AForce)) continue;
    if (!row) row = &ForceRow(r);
    const int old = row->RowFlags;
    const int flags = AFlags != 0 ? (AFlags | old) : 0;
    if (flags == old) continue;
    if ((old & raNoSum) != (AFlags & raNoSum)) Raise(level, 1);
    if ((old & raBreak) != (AFlags & raBreak)) Raise(level, 2);
    row->RowFlags = static_cast<std::uint8_t>(flags);
  }
  if (level == 2) RecomputeTotalRanges();
  if (level > 0) RecalcAll();
  EndUndo(level == 2);
  EndAction(saRowTypes, rect);
  InvalidateRecords(ARow, last);
}
