// The grid's questions to its layout controller.
#include "grid/ExtGrid.h"

#include "foundation/LayoutCtrl.h"

// Answers the grid's layout questions by passing them to fLayoutCtrl. Where there is no
// controller, most methods fall back to the grid's own counts and default sizes or to a fixed
// value, so callers need not ask which kind of grid they have. Rectangles from the controller are
// copied edge by edge into the grid's own type.
static TGridRect ToGridRect(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

int TExtGrid::LcLayoutId() const { return fLayoutCtrl ? fLayoutCtrl->LayoutId() : -1; }
int TExtGrid::LcRowsPerRecord() const { return fLayoutCtrl ? fLayoutCtrl->RowsPerRecord() : 1; }
int TExtGrid::LcColCount() const { return fLayoutCtrl ? fLayoutCtrl->ColCount() : fColCount; }
int TExtGrid::LcPlainColCount() const { return fLayoutCtrl ? fLayoutCtrl->PlainColCount() : fColCount; }
int TExtGrid::LcColExtent(int ACol) const { return fLayoutCtrl ? fLayoutCtrl->GetColExtent(ACol) : fDefaultMmmWidth; }
int TExtGrid::LcBandRowExtent(int ABand) const { return fLayoutCtrl ? fLayoutCtrl->GetBandRowExtent(ABand) : 0; }
int TExtGrid::LcRecordHeight() const { return fLayoutCtrl ? fLayoutCtrl->RecordHeight() : fDefaultMmmHeight; }

// Only the layout view asks these, and it has a controller.
int TExtGrid::LcRecordOfRow(int AMinorRow, int* ABandRow) const { return fLayoutCtrl->RecordOfRow(AMinorRow, ABandRow); }
int TExtGrid::LcRecordToRow(int ARecord, bool ALast) const { return fLayoutCtrl->RecordToRow(ARecord, ALast); }
int TExtGrid::LcRecordBandToRow(int ARecord, int ABandRow) const {
  return fLayoutCtrl->RecordBandToRow(ARecord, ABandRow);
}

void TExtGrid::LcSelectLayout(int AId) {
  // Without a controller there is no layout to choose, so the call does nothing.
  if (fLayoutCtrl) fLayoutCtrl->SelectLayout(AId);
}

void TExtGrid::LcFindLayoutCell(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const {
  if (!fLayoutCtrl) {
    // Without a controller each row is its own record with the single band row 0: column 4, row 7
    // gives record 7 and the one-cell rectangle 4, 7, 4, 7.
    AInfo = {ALayCol, AMinorRow, 0, {ALayCol, AMinorRow, ALayCol, AMinorRow}};
    return;
  }
  const TLayoutCellInfo cell = fLayoutCtrl->FindLayoutCell(ALayCol, AMinorRow);
  AInfo = {cell.Column, cell.Record, cell.BandRow, ToGridRect(cell.Rect)};
}

TGridRect TExtGrid::LcFieldCellRect(int ARealCol, int AMajorRow) const {
  // Minus one says there is no such cell; zeros would name the real cell at column 0, row 0.
  if (!fLayoutCtrl) return {-1, -1, -1, -1};
  return ToGridRect(fLayoutCtrl->GetFieldCellRect(ARealCol, AMajorRow));
}

TPoint TExtGrid::LcNextInputCell(int ARealCol, int AMajorRow) const {
  if (!fLayoutCtrl) return MakePoint(-1, -1);
  return fLayoutCtrl->GetNextInputCell(ARealCol, AMajorRow);
}
