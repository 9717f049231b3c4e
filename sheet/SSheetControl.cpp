// The spreadsheet control: life cycle, published settings and the grid operations that the
// settings components and the controllers take part in.
#include "sheet/SSheet.h"

#include "foundation/SystemCtrl.h"

TSpreadSheet::TSpreadSheet(QWidget* parent) : TExtGrid(parent) {
  // The grid's own defaults are the sheet's; the cell store, formula engine and merge list
  // are members, the shared empty cell the store's.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetDefaultDrawing(true);
}

TSpreadSheet::~TSpreadSheet() {
  if (fClipboardCtrl) fClipboardCtrl->ReleaseSheet(this, false);
  if (fUndoRedoCtrl) fUndoRedoCtrl->Clear(this);
}

void TSpreadSheet::SetImages(TRowImageList* list) {
  if (list == fImages.Get()) return;
  fImages = list;
  InvalidateGrid();
}

void TSpreadSheet::SetLinesDrawing(int value) {
  if (value < 0 || value >= 3 || value == fLinesDrawing) return;
  fLinesDrawing = static_cast<std::uint8_t>(value);
  InvalidateGrid();
}

std::int32_t TSpreadSheet::GetSheetKey() const { return -1; }

TPoint TSpreadSheet::GetEditCell() const {
  if (fUndoCell) return *fUndoCell;
  if (!TExtGrid::EditorMode()) return {-1, -1};
  const TGridCoord cell = EditCell();
  return {cell.X, cell.Y};
}

// ---- layout ----

namespace {
struct TLayoutState {
  int Id;
  bool View;
  bool operator==(const TLayoutState&) const = default;
};
}  // namespace

void TSpreadSheet::SelectLayout(int AId) {
  const TLayoutState before{LayoutId(), IsLayoutView()};
  TExtGrid::SelectLayout(AId);
  if (TLayoutState{LayoutId(), IsLayoutView()} != before) LayoutChanged();
}

void TSpreadSheet::SwitchLayoutView(bool AOn, bool AReset) {
  const TLayoutState before{LayoutId(), IsLayoutView()};
  TExtGrid::SwitchLayoutView(AOn, AReset);
  if (TLayoutState{LayoutId(), IsLayoutView()} != before) LayoutChanged();
}

void TSpreadSheet::LayoutChanged() {
  if (!Replaying()) {
    const TGridRect sel = GetSelection();
    SelectChange(sel.Left, sel.Top);
  }
  // The marked range and the undo step name grid cells of the old layout.
  if (fClipboardCtrl) fClipboardCtrl->EndCutMode(this, true);
  if (fUndoRedoCtrl) fUndoRedoCtrl->Clear(this);
}

bool TSpreadSheet::CanSizeExtents(bool ARows) {
  if (!fSystemCtrl || !IsLayoutView()) return true;
  return (ARows ? fSystemCtrl->RowHeightChange() : fSystemCtrl->ColWidthChange()) == 1;
}

void TSpreadSheet::SelectChange(int ALayCol, int AMinorRow) {
  TExtGrid::SelectChange(ALayCol, AMinorRow);
  InvalidateSelectionHeaders();
  if (fReferenceDue && PointingMode() == 1 && TExtGrid::EditorMode()) {
    fReferenceDue = false;
    WritePointedReference(EditCell().Y, EditCell().X);
  }
  WritePartnerReference();
  if (OnSelectChange) OnSelectChange(this, ALayCol, AMinorRow);
}
