// The sheet's virtual operations and their base behaviour, and the frame of every structure
// or range action. Painting, printing, files, clipboard data and undo records build on these
// hooks; the base answers that a plain sheet has nothing of its own there.
#include "sheet/SSheet.h"

#include "foundation/AttribList.h"
#include "foundation/GridCtrl.h"

// ---- clipboard and undo data of the sheet kind ----

bool TSpreadSheet::ReadClipboardExtra(int, vela::TStream&, bool) { return false; }
void TSpreadSheet::WriteClipboardBands(vela::TStream&, bool) {}
void TSpreadSheet::WriteClipboardTotals(vela::TStream&, bool) {}
void TSpreadSheet::WriteUndoBands(vela::TStream&) {}
void TSpreadSheet::WriteUndoTotals(vela::TStream&) {}
bool TSpreadSheet::ReadUndoExtra(int, vela::TStream&) { return false; }
bool TSpreadSheet::CanUndoStructure() { return true; }

void TSpreadSheet::EngineBeforeTabAdjust(int row, int col) {
  if (Tracking()) RecordTabReferenceUndo(row, col);
}

// ---- cells ----

void TSpreadSheet::GetCellColors(int row, int col, TColor&, TColor& backColor) {
  if (!OnBackedColor) return;
  TColor color = backColor;
  if (OnBackedColor(this, row, col, color)) backColor = color;
}

void TSpreadSheet::GetDisplayText(int row, int col, int&, int&, int&, std::string& text) {
  text = OnDisplayText ? OnDisplayText(this, row, col, text) : std::string();
}

bool TSpreadSheet::ShowInCell(int, int, int bitInfo) { return fDisplayInCell || (bitInfo & 4) != 0; }

bool TSpreadSheet::CanEditCell(int row, int col) {
  if (row < FixedRows() || col < FixedCols()) return false;
  if (OnCanEditCell && !OnCanEditCell(this, row, col)) return false;
  // Cells the lower level feeds, totals and locked styles are computed or protected.
  const int type = GetRowType(row);
  if (IsOwnerRowType(type) && GetLowerSourceColumn(col) >= FixedCols()) return false;
  if (IsTotalCell(row, col)) return false;
  return GetCell(row, col)->IsEditable();
}

bool TSpreadSheet::CanFormatCell(int, int) { return true; }

std::uint8_t TSpreadSheet::CanPasteCell(int row, int col, bool editTest, const std::string&) {
  return editTest && !CanEditCell(row, col) ? 0 : 2;
}

bool TSpreadSheet::CanSizeRow(int) { return true; }

int TSpreadSheet::GetRowImageIndex(int row) {
  const int type = GetRowType(row);
  return fImages && type < fImages->Count() ? type : 0;
}

TLineRecord TSpreadSheet::GetCellLines(int ALayCol, int AMinorRow) {
  TLineRecord lines;
  GetCellLines(AMinorRow, ALayCol, -1, -1, lines);
  return lines;
}

bool TSpreadSheet::HasLowerData(int, int, bool) { return false; }
void TSpreadSheet::RowRemoved(int, int) {}
int TSpreadSheet::GetUpperColumn(int) { return -1; }
int TSpreadSheet::GetLowerSourceColumn(int) { return -1; }

// ---- actions ----

int TSpreadSheet::GetNewUndo(bool countUp) { return OnGetNewUndo ? OnGetNewUndo(this, countUp) : -1; }

void TSpreadSheet::BeginAction(int, const TGridRect&, int, int) { GetNewUndo(true); }

void TSpreadSheet::EndAction(int, const TGridRect&) {
  if (!Tracking()) return;
  // Whichever sheet was copied from: after a change the marked range no longer holds.
  EndSheetCutMode(nullptr, true);
  SetModified(true);
  SheetUpdated();
}

void TSpreadSheet::ColRowSized(bool side, const TGridRect&) {
  if (Tracking()) SetModified(true);
  if (OnColRowSized) OnColRowSized(this, side);
}

// ---- files and printing ----

