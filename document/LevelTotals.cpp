#include "document/LevelTotals.h"

#include "data/DBSheet.h"
#include "foundation/SheetCtrl.h"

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
    const long double total = lower.GetSumValue(totalsRow, e);
    if (lower.GetColumnKind(e) == ckSumNumber && upper.GetCell(r, e)->SecondValue != total)
      upper.SetCellSecondValue(r, e, true, total);
    const int g = lower.GetUpperColumn(e);
    if (g <= 2 || g >= upper.RealColCount()) continue;
    if (!formulasGiven) {
      formulasGiven = true;
      if (upper.IsRowBlank(r, rtLowerData)) upper.ApplyRowColumnFormulas(r, g);
    }
    const TssCellView held = upper.GetCell(r, g);
    if (held->Kind == cvNumber && held->Value == total) continue;
    upper.SetCellValue(r, g, total);
    upper.InvalidateCell(g, r);
  }
}
