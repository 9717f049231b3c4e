// The grid's questions to its layout controller and sheet controller.
#include "grid/ExtGrid.h"

#include "foundation/SheetCtrl.h"

// Answers the layout questions with constants and hands the sheet questions to fSheetCtrl; the
// layout id of -1 makes LayoutChosen false, so the extents code then works with one row per
// record.
int TExtGrid::LcLayoutId() const { return -1; }
int TExtGrid::LcRowsPerRecord() const { return 1; }
int TExtGrid::LcColCount() const { return 63; }
int TExtGrid::LcPlainColCount() const { return 63; }
int TExtGrid::LcColExtent(int) const { return 2000; }
int TExtGrid::LcBandRowExtent(int) const { return 600; }
int TExtGrid::LcRecordHeight() const { return 600; }
void TExtGrid::LcSelectLayout(int) {}
// The cell is reported as covering just itself: column 3, row 5 gives the rectangle 3, 5, 3, 5.
void TExtGrid::LcFindLayoutCell(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const {
  AInfo = {ALayCol, AMinorRow, 0, {ALayCol, AMinorRow, ALayCol, AMinorRow}};
}
TGridRect TExtGrid::LcFieldCellRect(int ARealCol, int AMajorRow) const { return {ARealCol, AMajorRow, ARealCol, AMajorRow}; }
// Callers reach these only with a sheet controller attached.
int TExtGrid::ScColExtent(int ACol) const { return fSheetCtrl->GetColExtent(ACol); }
void TExtGrid::ScSetColExtent(int ACol, int AValue) { fSheetCtrl->SetColExtent(ACol, AValue); }
int TExtGrid::ScRowHeight() const { return fSheetCtrl->DefaultRowHeight(); }
void TExtGrid::ScSetRowHeight(int AValue) { fSheetCtrl->SetDefaultRowHeight(AValue); }
