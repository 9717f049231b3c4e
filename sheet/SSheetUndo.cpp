// The sheet's side of the one-step undo: the one-cell step kept in memory and its restore.
// Range and structure steps replay the records of the undo file.
#include "sheet/SSheet.h"

void TSpreadSheet::BeginCellUndo(int row, int col) {
  if (!fUndoRedoCtrl) return;
  // The controller reads the edit cell through the sheet; without the in-place editor the
  // typed cell stands in for it while the step is taken.
  fUndoCell = TPoint{col, row};
  fUndoRedoCtrl->BeginCellEdit(this);
  fUndoCell.reset();
}

void TSpreadSheet::KeepCellUndo(int row, int col) {
  if (!fUndoRedoCtrl || fUndoRedoCtrl->Kind() != ukCellEdit) return;
  if (fUndoRedoCtrl->Sheet() == static_cast<TUndoSheetLink*>(this) && fUndoRedoCtrl->EditRow() == row &&
      fUndoRedoCtrl->EditCol() == col && fUndoRedoCtrl->EditText() != GetCellInputText(row, col))
    return;
  fUndoRedoCtrl->CancelCellEdit(this);
}

bool TSpreadSheet::Undo() {
  TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  if (TExtGrid::EditorMode() || !ctrl || !ctrl->Sheet()) return true;
  // A step of another sheet of the controller, or of the level this sheet showed before, is
  // not replayed here; it is cleared all the same.
  const bool own = ctrl->Sheet() == static_cast<TUndoSheetLink*>(this);
  bool ok = true;
  switch (own ? ctrl->Kind() : static_cast<std::uint8_t>(ukNone)) {
    case ukCellEdit:
      if (ctrl->StepFits(this)) {
        const int row = ctrl->EditRow(), col = ctrl->EditCol();
        if (GridDrawMode() == 1 && ctrl->RecordId() != -1 && GetRowId(row) != ctrl->RecordId())
          SetRowId(row, ctrl->RecordId());
        const std::string text = ctrl->EditText();
        const int kind = ctrl->EditKind();
        if (kind == cvError || kind == cvRef) {
          SetCellError(row, col, kind, text);
        } else if (!EnterCellText(row, col, text, true)) {
          SetCellError(row, col, cvError, text);
        }
        TGridRect r;
        DataCellRect(col, row, r);
        if (r.Left >= FixedCols() && r.Top >= FixedRows()) SetCurrentCell(r.Left, r.Top, true, true);
        InvalidateRecords(row, row);
      }
      break;
    case ukRange:
      ok = UndoRange();
      break;
    case ukNone:
      break;
    default:
      ok = UndoStructure();
      if (SheetReference() == 3 && fTabSheet && ctrl->TabSheetToo()) fTabSheet->Undo();
      break;
  }
  ctrl->Clear(this);
  const TGridRect& cur = CurrentCell();
  SelectChange(cur.Left, cur.Top);
  return ok;
}

namespace {
// An operation cannot be undone before it has closed its step: an open step is closed
// instead. True when the step may be replayed.
bool ClosedStep(TUndoRedoCtrl* ctrl, bool replaying) {
  if (replaying || !ctrl) return false;
  if (ctrl->UndoStream()) {
    (void)ctrl->EndRangeStep();  // a failure is reported through OnWriteError
    return false;
  }
  return true;
}
}  // namespace

bool TSpreadSheet::UndoRange() {
  if (!ClosedStep(fUndoRedoCtrl, Replaying())) return true;
  if (fUndoRedoCtrl->Kind() != ukRange || !fUndoRedoCtrl->StepFits(this)) return true;
  return ReplayUndoFile(false);
}

bool TSpreadSheet::UndoStructure() {
  if (!ClosedStep(fUndoRedoCtrl, Replaying())) return true;
  const int kind = fUndoRedoCtrl->Kind();
  if (kind < ukStructure || kind > ukStructureLast || !fUndoRedoCtrl->StepFits(this)) return true;
  return ReplayUndoFile(true);
}
