// Row, column and cell attributes, rates, and the merged blocks in the grid's coordinates.
#include "sheet/SSheet.h"

#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"

#include <algorithm>

// ---- rows ----

std::int32_t TSpreadSheet::GetRowId(int row) const {
  // For a row that is not stored the getters answer with a neutral value: -1 for the ids, rtEmpty
  // for the type and 0 for flags and factor.
  const TssRow* r = GetRow(row);
  return r ? r->RecordId : -1;
}

std::uint8_t TSpreadSheet::GetRowType(int row) const {
  const TssRow* r = GetRow(row);
  return r ? r->RowType : static_cast<std::uint8_t>(rtEmpty);
}

std::uint8_t TSpreadSheet::GetRowFlags(int row) const {
  const TssRow* r = GetRow(row);
  return r ? r->RowFlags : 0;
}

int TSpreadSheet::GetRowLinkId(int row) const {
  const TssRow* r = GetRow(row);
  return r ? r->LinkId : -1;
}

long double TSpreadSheet::GetRowFactor(int row) const {
  const TssRow* r = GetRow(row);
  return r ? r->Factor : 0;
}

// The setters write through the reference ForceRow returns, so they have no missing-row case as
// the getters do. Type and flags keep just their low eight bits.
void TSpreadSheet::SetRowId(int row, int id) { ForceRow(row).RecordId = id; }
void TSpreadSheet::SetRowType(int row, int type) { ForceRow(row).RowType = static_cast<std::uint8_t>(type); }
void TSpreadSheet::SetRowFlags(int row, int flags) { ForceRow(row).RowFlags = static_cast<std::uint8_t>(flags); }
void TSpreadSheet::SetRowLinkId(int row, int id) { ForceRow(row).LinkId = id; }
void TSpreadSheet::SetRowFactor(int row, long double factor) { ForceRow(row).Factor = factor; }

void TSpreadSheet::SetRowChanged(int row, int bits) {
  // The bits replace the old ones and are not added to them. A row that is not stored is skipped,
  // not created.
  if (TssRow* r = GetRow(row)) r->Changed = static_cast<std::uint8_t>(bits);
}

// ---- columns ----

int TSpreadSheet::GetColumnKind(int col) { return SheetCtrl() ? SheetCtrl()->GetColKind(col) : 1; }

std::string TSpreadSheet::GetColumnTitle(int col) const {
  return SheetCtrl() ? SheetCtrl()->GetColTitle(col) : std::string();
}

std::string TSpreadSheet::GetColumnFormula(int col) {
  return SheetCtrl() ? SheetCtrl()->GetColFormula(col) : std::string();
}

bool TSpreadSheet::HasColumnFormula(int col) {
  // Without a sheet control GetColumnFormula gives an empty text, so the answer is then no.
  return SheetCtrl() ? SheetCtrl()->HasColFormula(col) : !GetColumnFormula(col).empty();
}

int TSpreadSheet::GetColumnRoundCode(int col) {
  // A column's rounding applies from level 1 on; otherwise the code is 0.
  return SheetCtrl() && SheetLevel() > 0 ? SheetCtrl()->GetColLevelRound(col, SheetLevel()) : 0;
}

int TSpreadSheet::GetColumnStyle(int col) { return LayoutCtrl() ? LayoutCtrl()->GetFieldAttrib(col) : 0; }

int TSpreadSheet::GetColumnOptions(int col) const { return LayoutCtrl() ? LayoutCtrl()->GetFieldOptions(col) : 0; }

int TSpreadSheet::GetColumnSourceIndex(int col) const {
  const TssColumn* c = GetColumn(col);
  return c ? c->SourceIndex : -1;
}

void TSpreadSheet::SetColumnSourceIndex(int col, int index) { ForceColumn(col).SourceIndex = index; }

long double TSpreadSheet::GetColumnTotal(int col) const {
  const TssColumn* c = GetColumn(col);
  return c ? c->Total : 0;
}

void TSpreadSheet::SetColumnTotal(int col, long double x) { ForceColumn(col).Total = x; }

int TSpreadSheet::FindColumnRateId(int col, const std::string& name) {
  // Names are looked up just for columns of kind 3; elsewhere -1 says that there is no rate.
  return GridCtrl() && GetColumnKind(col) == 3 ? GridCtrl()->FindRateId(name) : -1;
}

long double TSpreadSheet::GetColumnRateValue(int col, int id) {
  return GridCtrl() && GetColumnKind(col) == 3 ? GridCtrl()->GetRateValue(id) : 0;
}

// Unlike GetColumnRateValue this reads the rate whatever the kind of the column.
long double TSpreadSheet::GetRateValue(int id) { return GridCtrl() ? GridCtrl()->GetRateValue(id) : 0; }

void TSpreadSheet::GetInplaceFontInfo(int row, int col, TInplaceFontInfo& info) const {
  // The view supplies an empty cell when none is stored, so it is read without a test.
  const TssCellView cell = GetCell(row, col);
  info.FontName = cell->GetFontName();
  info.Size = cell->GetFontSize();
  info.Color = static_cast<std::int32_t>(cell->GetTextColor());
  info.Style = cell->GetFontStyle();
  // Just the upper four bits are handed on: 0x25 becomes 0x20.
  info.Alignment = static_cast<std::uint8_t>(cell->GetJustification() & 0xF0);
}

// ---- merged blocks ----

void TSpreadSheet::MergedCellRect(int row, int col, TGridRect& rect, bool& visible) const {
  // A column or row of zero size counts as not shown.
  const TMergeShown shown{[this](int c) { return GetColMmmWidth(c) > 0; },
                          [this](int r) { return GetRowMmmHeight(r) > 0; }};
  const TCellMergeItem m = MergedCellRectOf(fMerges, row, col, ColCount() - 1, RowCount() - 1, shown, visible);
  rect = {m.Left, m.Top, m.Right, m.Bottom};
}

void TSpreadSheet::DataCellRect(int ARealCol, int AMajorRow, TGridRect& ARect) const {
  // Outside Plain() the base class answers. The grid passes the column first, while MergedCellRect
  // takes the row first, so the arguments swap below.
  if (!Plain()) return TExtGrid::DataCellRect(ARealCol, AMajorRow, ARect);
  bool visible = false;
  MergedCellRect(AMajorRow, ARealCol, ARect, visible);
}

void TSpreadSheet::CoveringCellRect(int ALayCol, int AMinorRow, TGridRect& ARect) const {
  if (!Plain()) return TExtGrid::CoveringCellRect(ALayCol, AMinorRow, ARect);
  bool visible = false;
  MergedCellRect(AMinorRow, ALayCol, ARect, visible);
}

void TSpreadSheet::GridCellInfo(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const {
  if (!Plain()) return TExtGrid::GridCellInfo(ALayCol, AMinorRow, AInfo);
  const TCellMergeItem* m = fMerges.FindMerge(AMinorRow, ALayCol);
  // Each cell of a block reports the block's top left cell as its data cell; a cell outside a
  // block reports itself.
  AInfo.RealCol = m ? m->Left : ALayCol;
  AInfo.MajorRow = m ? m->Top : AMinorRow;
  AInfo.BandRow = 0;
  // One cell to begin with, replaced below when a block covers it.
  AInfo.Rect = {ALayCol, AMinorRow, ALayCol, AMinorRow};
  if (m) {
    bool visible = false;
    MergedCellRect(AMinorRow, ALayCol, AInfo.Rect, visible);
  }
}

void TSpreadSheet::GridToData(int ALayCol, int AMinorRow, int& ARealCol, int& AMajorRow) const {
  if (!Plain()) return TExtGrid::GridToData(ALayCol, AMinorRow, ARealCol, AMajorRow);
  const TCellMergeItem* m = fMerges.FindMerge(AMinorRow, ALayCol);
  // A place beyond the last column or row is pulled back to the last one: with 10 columns, 12
  // gives 9.
  ARealCol = std::min(m ? m->Left : ALayCol, ColCount() - 1);
  AMajorRow = std::min(m ? m->Top : AMinorRow, RowCount() - 1);
}
