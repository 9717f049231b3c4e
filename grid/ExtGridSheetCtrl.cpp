// The grid's questions to its sheet controller.
#include "grid/ExtGrid.h"

#include "foundation/SheetCtrl.h"

// Callers reach these only with a sheet controller attached.
int TExtGrid::ScColExtent(int ACol) const { return fSheetCtrl->GetColExtent(ACol); }
void TExtGrid::ScSetColExtent(int ACol, int AValue) { fSheetCtrl->SetColExtent(ACol, AValue); }
int TExtGrid::ScRowHeight() const { return fSheetCtrl->DefaultRowHeight(); }
void TExtGrid::ScSetRowHeight(int AValue) { fSheetCtrl->SetDefaultRowHeight(AValue); }
