// A level's totals passed up into its owning row.
#include "document/LevelTotals.h"

#include "data/DBSheet.h"
#include "foundation/SheetCtrl.h"
#include "sheet/SSheetCells.h"

#include <optional>
#include <string>

namespace {

// The write-through of single cells stays held off for the scope, and comes back as it was.
class TWriteHold {
 public:
  explicit TWriteHold(TCustumDBSheet& sheet) : sheet_(sheet), was_(sheet.WriteSuspended()) {
    sheet_.SetWriteSuspended(true);
  }
  ~TWriteHold() { sheet_.SetWriteSuspended(was_); }
  TWriteHold(const TWriteHold&) = delete;
  TWriteHold& operator=(const TWriteHold&) = delete;

 private:
  TCustumDBSheet& sheet_;
  bool was_;
};

// The error text of a column total that holds an error; none for a number.
std::optional<std::string> TotalError(const TDBSheet& sheet, int row, int col) {
  const TssCellView cell = sheet.GetCell(row, col);
  if (!cell->HoldsError()) return std::nullopt;
  return cell->GetDisplayText();
}

}  // namespace

void PassLevelTotals(TDBSheet& lower, TDBSheet& upper, bool withTotals) {
  if (!lower.LevelShown()) return;
  const int r = upper.FindRowById(lower.OwnerId());
  if (r <= 2) return;
  TWriteHold hold(upper);
  const int type = lower.LastRecord() < 3 ? rtLowerEmpty : rtLowerData;
  if (upper.GetRowType(r) != type) {
    upper.SetRowType(r, type);
    upper.SetRowChanged(r, rcWriteBack);
    upper.InvalidateRows(r, r);
  }
  if (!withTotals) return;
  const int totalsRow = lower.FixedRows() - 1;
  bool formulasGiven = false;
  // A total that arrives unchanged is not stored again: storing marks the document modified.
  for (int e = lower.FixedCols(); e < lower.RealColCount(); ++e) {
    // A total in error is not known: it reaches the owning row as an error, never as a number.
    const std::optional<std::string> error = TotalError(lower, totalsRow, e);
    const long double total = error ? 0 : lower.GetSumValue(totalsRow, e);
    if (lower.GetColumnKind(e) == ckSumNumber && upper.GetCell(r, e)->SecondValue != total)
      upper.SetCellSecondValue(r, e, true, total);
    const int g = lower.GetUpperColumn(e);
    if (g <= 2 || g >= upper.RealColCount()) continue;
    if (!formulasGiven) {
      formulasGiven = true;
      if (upper.IsRowBlank(r, rtLowerData)) upper.ApplyRowColumnFormulas(r, g);
    }
    const TssCellView held = upper.GetCell(r, g);
    if (error) {
      if (held->Kind == cvError && held->GetText() == *error) continue;
      // As an entry that could not be taken: its dependents read it as an error.
      upper.SetCellError(r, g, cvError, *error);
      upper.RecalcEntered(r, g);
    } else {
      if (held->Kind == cvNumber && held->Value == total) continue;
      upper.SetCellValue(r, g, total);
    }
    upper.InvalidateCell(g, r);
  }
}
