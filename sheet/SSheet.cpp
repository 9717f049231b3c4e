// The spreadsheet control: the store's notifications and the formula host.
#include "sheet/SSheet.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <cstddef>
#include <cstring>

void TSpreadSheet::ClearSheet() {
  fStore.Clear();
  fMerges.Clear();
  fPrintMargins = {500, 500, 500, 500};
  fPrintArea = {};
  fPaperSize = 9;
  fPaperOrientation = 0;
}

std::string TSpreadSheet::GetCellInputText(int row, int col) const {
  std::string text = fStore.GetCellInputText(row, col);
  if (OnInputEntry) return OnInputEntry(const_cast<TSpreadSheet*>(this), row, col, text);
  return text;
}

bool TSpreadSheet::CanDropCell(TssCell& cell, int row, int col) { return fStore.BaseCanDropCell(cell, row, col); }
void TSpreadSheet::CellChanged(int row, int col) { fStore.BaseCellChanged(row, col); }
void TSpreadSheet::DisplayTextChanged(int, int) {}
void TSpreadSheet::RowTypeChanged(int, int) {}

void TSpreadSheet::SheetUpdated() {
  if (OnSheetUpdated) OnSheetUpdated(this);
}

// ---- formula host ----

void TSpreadSheet::ReadCell(int row, int col, TFormulaCell& cell) {
  const TssCell* c = fStore.FindCell(row, col);
  if (!c) {
    cell = TFormulaCell{};
    return;
  }
  cell.Kind = c->Kind;
  cell.Value = c->Value;
  cell.SecondValue = c->SecondValue;
  cell.RateId = c->RateId;
  cell.DisplayText = c->GetDisplayText();
}

void TSpreadSheet::ReadRowNumbers(int row, int left, int right, bool second, std::uint8_t* kinds, long double* values) {
  const TssRow* r = fStore.GetRow(row);
  // The values are copied as bytes: a long double through the FPU costs more than its load.
  const std::size_t field = second ? offsetof(TssCell, SecondValue) : offsetof(TssCell, Value);
  for (int c = left; c <= right; ++c, ++kinds, ++values) {
    const TssCell* cell = r ? r->GetCell(c - 1) : nullptr;
    if (!cell) {
      *kinds = cvEmpty;
      *values = 0;
      continue;
    }
    *kinds = cell->Kind;
    std::memcpy(values, reinterpret_cast<const char*>(cell) + field, sizeof(long double));
  }
}

void TSpreadSheet::ReadColumnNumbers(int top, int bottom, int col, bool second, std::uint8_t* kinds,
                                     long double* values, std::uint8_t* rowFlags) {
  const std::size_t field = second ? offsetof(TssCell, SecondValue) : offsetof(TssCell, Value);
  // A walk down a column meets a new row each cell: the rows, their slots and their cells are
  // asked for ahead, as a range style walk does.
  constexpr int kAhead = 4;
  for (int r = top; r <= bottom; ++r, ++kinds, ++values, ++rowFlags) {
    fStore.PrefetchRow(r + 3 * kAhead);
    fStore.PrefetchSlot(r + 2 * kAhead, col);
    fStore.PrefetchCell(r + kAhead, col);
    const TssRow* row = fStore.GetRow(r);
    const TssCell* cell = row ? row->GetCell(col - 1) : nullptr;
    *rowFlags = row ? row->RowFlags : 0;
    if (!cell) {
      *kinds = cvEmpty;
      *values = 0;
      continue;
    }
    *kinds = cell->Kind;
    std::memcpy(values, reinterpret_cast<const char*>(cell) + field, sizeof(long double));
  }
}

TSpreadSheet* TSpreadSheet::RefSheet(int row, int col, int mark) {
  if (mark == rmSecond) return this;
  if (mark == rmTab && SheetReference() == 2 && fTabSheet) return fTabSheet;
  if (OnTabReferSheet) {
    TSpreadSheet* s = OnTabReferSheet(this, row, col);
    return s ? s : this;
  }
  return this;
}

TFormulaHost* TSpreadSheet::GetRefSheet(int row, int col, int mark) {
  TSpreadSheet* s = RefSheet(row, col, mark);
  return s == this ? nullptr : s;
}

long double TSpreadSheet::GetSumValue(int row, int col) const {
  if (GetRowFlags(row) & raNoSum) return 0;
  const TssCell* c = fStore.FindCell(row, col);
  return c ? c->Value : 0;
}

int TSpreadSheet::FormulaRange(int row, int col, const TssRangeRecord& range) {
  if (!OnFormulaRange) return 0;
  TssRangeRecord r = range;
  return OnFormulaRange(this, row, col, r);
}

// ---- input method ----

void TSpreadSheet::EditorShown(bool AShown) {
  if (AShown) {
    const int col = EditCell().X;
    if (col > 0 && (GetColumnOptions(col) & 1) != 0) {
      SwitchInputMethod(true);
      fImeOpened = true;
    }
  } else if (fImeOpened) {
    // Closed only when this sheet opened it.
    SwitchInputMethod(false);
    fImeOpened = false;
  }
  TExtGrid::EditorShown(AShown);
}

void TSpreadSheet::SwitchInputMethod(bool open) {
  if (QInputMethod* im = QGuiApplication::inputMethod()) {
    if (open)
      im->show();
    else
      im->hide();
  }
}
