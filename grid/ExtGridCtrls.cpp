// The grid's questions to its layout controller and sheet controller.
#include "grid/ExtGrid.h"

int TExtGrid::LcLayoutId() const { return -1; }
int TExtGrid::LcRowsPerRecord() const { return 1; }
int TExtGrid::LcColCount() const { return 63; }
int TExtGrid::LcPlainColCount() const { return 63; }
int TExtGrid::LcColExtent(int) const { return 2000; }
int TExtGrid::LcBandRowExtent(int) const { return 600; }
int TExtGrid::LcRecordHeight() const { return 600; }
void TExtGrid::LcSelectLayout(int) {}
void TExtGrid::LcFindLayoutCell(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const {
  AInfo = {ALayCol, AMinorRow, 0, {ALayCol, AMinorRow, ALayCol, AMinorRow}};
}
TGridRect TExtGrid::LcFieldCellRect(int ARealCol, int AMajorRow) const { return {ARealCol, AMajorRow, ARealCol, AMajorRow}; }
int TExtGrid::ScColExtent(int) const { return 2000; }
void TExtGrid::ScSetColExtent(int, int) {}
int TExtGrid::ScRowHeight() const { return 600; }
void TExtGrid::ScSetRowHeight(int) {}
