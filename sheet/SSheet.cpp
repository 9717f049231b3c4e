// The spreadsheet control: the store's notifications and the formula host.
#include "sheet/SSheet.h"

#include <QGuiApplication>
#include <QInputMethod>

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

namespace {

// A cell's kind and number (or second value) for a range read; an absent cell is empty. The value
// is copied as bytes: a long double through the FPU costs more than its load.
inline void TakeRangeNumber(const TssCell* cell, bool second, std::uint8_t* kind, long double* value) {
  if (!cell) {
    *kind = cvEmpty;
    *value = 0;
    return;
  }
  *kind = cell->Kind;
  std::memcpy(value, second ? &cell->SecondValue : &cell->Value, sizeof(long double));
}

}  // namespace

void TSpreadSheet::ReadRowNumbers(int row, int left, int right, bool second, std::uint8_t* kinds, long double* values) {
  const TssRow* r = fStore.GetRow(row);
  for (int c = left; c <= right; ++c, ++kinds, ++values) TakeRangeNumber(r ? r->GetCell(c - 1) : nullptr, second, kinds, values);
}

long double TSpreadSheet::ReadNumber(int row, int col, std::uint8_t& kind) {
  const TssRow* r = fStore.GetRow(row);
  const TssCell* cell = r ? r->GetCell(col - 1) : nullptr;
  if (!cell) {
    kind = cvEmpty;
    return 0;
  }
  kind = cell->Kind;
  return cell->Value;
}

void TSpreadSheet::ReadColumnNumbers(int top, int bottom, int col, bool second, std::uint8_t* kinds,
                                     long double* values, std::uint8_t* rowFlags) {
  // A walk down a column meets a new row, and a new page, each cell: the cell kAhead rows down
  // is found (its row and slot asked for further ahead) and its lines asked for, while this
  // one is read, so that the misses overlap.
  constexpr int kAhead = 16;
  const TssCell* ahead[kAhead];
  auto find = [&](int r) -> const TssCell* {
    fStore.PrefetchRow(r + 2 * kAhead);
    fStore.PrefetchSlot(r + kAhead, col);
    const TssCell* c = fStore.FindCell(r, col);
    if (c) {
      __builtin_prefetch(&c->Kind);
      __builtin_prefetch(reinterpret_cast<const char*>(second ? &c->SecondValue : &c->Value) + sizeof(long double) - 1);
    }
    return c;
  };
  for (int i = 0; i < kAhead && top + i <= bottom; ++i) ahead[i] = find(top + i);
  for (int r = top, i = 0; r <= bottom; ++r, ++kinds, ++values, ++rowFlags, i = (i + 1) % kAhead) {
    const TssCell* cell = ahead[i];
    if (r + kAhead <= bottom) ahead[i] = find(r + kAhead);
    const TssRow* row = fStore.GetRow(r);
    *rowFlags = row ? row->RowFlags : 0;
    TakeRangeNumber(cell, second, kinds, values);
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
