// The sheet's side of the in-place editor: which cells may be edited, the text the editor starts
// with, the acceptance of typed text with its warnings, and formula pointing.
#include "foundation/FileHelpers.h"
#include "foundation/NumberText.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

const std::string& CircularMessage() {
  static const std::string s = vela::SjisFromUtf8("循環参照しています。");
  return s;
}

const std::string& InputMessage() {
  static const std::string s = vela::SjisFromUtf8("入力値に誤りがあります。");
  return s;
}

// A formula the user may go on with by pointing at a cell.
bool EndsInOperator(const std::string& text) {
  return text.size() > 1 && text[0] == '=' && std::strchr("(,&*+-/^<=>", text.back()) != nullptr;
}

// The warning of a refused input, with the grid's message flag set while it shows.
void ShowInputWarning(TSpreadSheet& sheet) {
  sheet.SetInputErrorShowing(true);
  ShowMessageDialog(sheet.InputError() == ieCircular ? CircularMessage() : InputMessage(), vela::mtWarning, vela::mbOK);
  sheet.SetInputErrorShowing(false);
}

}  // namespace

bool TSpreadSheet::CanEditGridCell(int ALayCol, int AMinorRow) {
  int col = -1, row = -1;
  GridToData(ALayCol, AMinorRow, col, row);
  if (col < FixedCols() || row < FixedRows()) return false;
  return CanEditCell(row, col);
}

bool TSpreadSheet::CanEditShow() {
  return TExtGrid::CanEditShow() && CanEditGridCell(fCurrent.Left, fCurrent.Top);
}

std::string TSpreadSheet::GetEditText(int ARealCol, int AMajorRow) {
  if (PointingMode() == 1 || fInputError != 0) return fEditBuffer;
  // The editor takes the cell: its one-cell undo step opens (not again when the editor comes
  // back after a refused input, which would give up the step parked before it).
  const TGridCoord edit = EditCell();
  if (fUndoRedoCtrl && TExtGrid::EditorMode() && edit.X == ARealCol && edit.Y == AMajorRow)
    fUndoRedoCtrl->BeginCellEdit(this);
  return GetCellInputText(AMajorRow, ARealCol);
}

bool TSpreadSheet::SetEditText(int ARealCol, int AMajorRow, bool AInteractive, const std::string& Value) {
  const int row = AMajorRow, col = ARealCol;
  if (TExtGrid::EditorMode()) {  // typing: nothing is stored yet
    if (OnInputChange) OnInputChange(this, row, col, 13, Value);
    return true;
  }
  if (!InputErrorShowing() && InputCellText(row, col, Value, true)) {
    InvalidateRecords(row, row);
    SetSkipNextEnterMove(false);
    fInputError = 0;
    return true;  // InputCellText kept or gave up the one-cell undo step
  }
  if (AInteractive && !InputErrorShowing()) {
    fEditBuffer = Value;
    SetSkipNextEnterMove(true);  // the closing Enter must not move off the refused cell
    ShowInputWarning(*this);
    // The editor is closing around this call; it comes back on the same cell once the closing
    // is done, showing EditBuffer through GetEditText.
    QPointer<TSpreadSheet> self(this);
    QTimer::singleShot(0, this, [self, row, col]() {
      if (!self || self->TExtGrid::EditorMode()) return;
      int c = -1, r = -1;
      self->GridToData(self->fCurrent.Left, self->fCurrent.Top, c, r);
      if (c != col || r != row) return;
      self->setFocus();
      if (self->OpenEditor() && self->InplaceEditor()) {
        self->InplaceEditor()->CaretToEnd();
        if (!self->InplaceEditor()->hasFocus()) self->InplaceEditor()->setFocus();
      }
    });
    return false;
  }
  SetInputErrorShowing(false);
  if (!AInteractive) {
    SetSkipNextEnterMove(false);
    fInputError = 0;
  }
  return false;
}

std::string TSpreadSheet::SelectionReference(int mark) {
  const TGridRect sel = GetSelection();
  if (sel.Left >= FixedCols() && sel.Top >= FixedRows()) {
    // A cell that gives no data cell for the pointed range is not referred to.
    TGridRect cover;
    TPoint dataCell;
    GetReferenceCell(sel.Top, sel.Left, sel, cover, dataCell);
    if (dataCell.x == -1 && dataCell.y == -1) return {};
  }
  int count = 0;
  TGridRect range;
  // A merged or layout cell counts once; cells that do not fill a rectangle are named by the
  // rectangle around them.
  if (!GetRealRange(sel, count, range)) {
    BoundDataCells(sel, count, range);
    if (range.Right < range.Left || range.Bottom < range.Top) {
      GridToData(sel.Left, sel.Top, range.Left, range.Top);
      range.Right = range.Left;
      range.Bottom = range.Top;
    }
  }
  std::string text = CellReferenceText(range.Top, range.Left, 0, mark);
  if (range.Right != range.Left || range.Bottom != range.Top)
    text += ":" + CellReferenceText(range.Bottom, range.Right, 0, mark);
  return text;
}

void TSpreadSheet::WritePointedReference(int row, int col) {
  TInplaceEdit* editor = InplaceEditor();
  if (!editor) return;
  editor->SetSjisText(fEditBuffer + SelectionReference(0));
  editor->CaretToEnd();
  if (OnInputChange) OnInputChange(this, row, col, 9, editor->SjisText());
}

void TSpreadSheet::WritePartnerReference() {
  TSpreadSheet* tab = fTabSheet;
  if (SheetReference() != 3 || !tab || tab == this || !tab->TExtGrid::EditorMode()) return;
  TInplaceEdit* editor = tab->InplaceEditor();
  const TGridCoord edit = tab->EditCell();
  if (!editor || edit.X < 0) return;
  editor->SetSjisText(tab->fEditBuffer + SelectionReference(1));
  editor->CaretToEnd();
  if (tab->OnInputChange) tab->OnInputChange(tab, edit.Y, edit.X, 9, editor->SjisText());
}

void TSpreadSheet::PointingModeChanged() {
  TExtGrid::PointingModeChanged();
  if (SheetReference() != 2 || !fTabSheet || fTabSheet == this) return;
  if (PointingMode() == 1) {
    if (GetSharedState() == 0) SetSharedState(1);
    fTabSheet->SetPointingMode(2);
  } else {
    if (GetSharedState() == 1) SetSharedState(0);
    fTabSheet->SetPointingMode(0);
  }
}

bool TSpreadSheet::CanGridAcceptKey(int AKey, Qt::KeyboardModifiers AShift) {
  SetSkipNextEnterMove(false);
  fReferenceDue = false;
  if (!TExtGrid::CanGridAcceptKey(AKey, AShift)) return false;
  if (AKey == Qt::Key_Delete) DeleteKeyPressed();
  TInplaceEdit* editor = InplaceEditor();
  const TGridCoord edit = EditCell();
  if (!TExtGrid::EditorMode() || !editor || edit.X < 0) {
    if (AKey == Qt::Key_Escape && !TExtGrid::EditorMode() && fClipboardCtrl) fClipboardCtrl->EndCutMode(this, true);
    return true;
  }
  const int row = edit.Y, col = edit.X;
  switch (AKey) {
    case Qt::Key_Escape: {
      // The cell is entered again with its own content.
      fInputError = 0;
      const std::string own = GetCellInputText(row, col);
      editor->SetSjisText(own);
      if (OnInputChange) OnInputChange(this, row, col, 27, own);
      LeaveEditorMode();
      return false;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (PointingMode() == 1) {
        fReferenceDue = true;
        return true;
      }
      const std::string text = editor->SjisText();
      if (InputCellText(row, col, text, true)) {
        InvalidateRecords(row, row);
        return true;  // the grid moves as usual
      }
      fEditBuffer = text;
      if (SheetReference() != 0 && fInputError == ieIncomplete) {
        SetPointingMode(1);
        fReferenceDue = true;
        return true;
      }
      ShowInputWarning(*this);
      setFocus();
      if (OpenEditor() && InplaceEditor()) InplaceEditor()->setFocus();
      return false;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const std::string text = editor->SjisText();
      if (SheetReference() != 0 && PointingMode() == 0 && EndsInOperator(text)) {
        fEditBuffer = text;
        SetPointingMode(1);
      }
      if (PointingMode() != 1) return false;  // the key stays in the editor
      fReferenceDue = true;
      return true;
    }
    default: return true;
  }
}

void TSpreadSheet::mousePressEvent(QMouseEvent* event) {
  SetSkipNextEnterMove(false);
  TInplaceEdit* editor = InplaceEditor();
  const TGridCoord edit = EditCell();
  const int row = edit.Y, col = edit.X;
  if (TExtGrid::EditorMode() && editor && col >= 0 && event->button() == Qt::LeftButton) {
    bool accept = PointingMode() == 0;
    if (OnFocusHandler && OnFocusHandler(this, true)) {
      EndPointing();
      accept = true;
    }
    if (accept) {
      const std::string text = editor->SjisText();
      if (InputCellText(row, col, text, true)) {
        InvalidateRecords(row, row);
        fInputError = 0;
        // Stored: the grid's press must not store it a second time.
        fEditorMode = Options().Contains(goAlwaysShowEditor);
        HideEditor(false, true);
      } else {
        fEditBuffer = text;
        if (SheetReference() != 0 && fInputError == ieIncomplete) {
          SetPointingMode(1);
          fRefocusEditor = true;  // typing goes on in the editor after the pointing press
        } else {
          ShowInputWarning(*this);
          setFocus();
          if (OpenEditor() && InplaceEditor() && !InplaceEditor()->hasFocus()) InplaceEditor()->setFocus();
          event->accept();
          return;  // the press is dropped
        }
      }
    }
  }
  TExtGrid::mousePressEvent(event);
  if (TExtGrid::EditorMode() && PointingMode() == 1 && col >= 0) WritePointedReference(row, col);
}

void TSpreadSheet::mouseMoveEvent(QMouseEvent* event) {
  TExtGrid::mouseMoveEvent(event);
  if (!(event->buttons() & Qt::LeftButton) || !TExtGrid::EditorMode() || PointingMode() != 1) return;
  if (OnFocusHandler && OnFocusHandler(this, false)) return;
  const TGridCoord edit = EditCell();
  if (edit.X >= 0) WritePointedReference(edit.Y, edit.X);
}

// ---- error cells and text search ----

void TSpreadSheet::FindErrorCell(bool checkDisplay, int& found, TGridRect& rect) {
  rect = {-1, -1, -1, -1};
  found = 0;
  // The kind of fault of a cell: 1 an error kind, 2 a number not shown as its value, 0 none.
  const auto faultOf = [&](const TssCell& cell) {
    if (cell.Kind == cvFormulaError || cell.Kind == cvError || cell.Kind == cvRef) return 1;
    if (checkDisplay && (cell.Kind == cvNumber || cell.Kind == cvFormulaNumber)) {
      const std::string& shown = cell.GetDisplayText();
      if (!shown.empty() && (cell.GetBitInfo() & 0x21) == 0 && !TextShowsValue(shown, cell.Value)) return 2;
    }
    return 0;
  };
  const auto inView = [&](const TGridRect& r) {
    return AnyColVisible(r.Left, r.Right) && AnyLineVisible(r.Top, r.Bottom);
  };
  for (int row = FixedRows(); row <= LastRecord(); ++row) {
    const TssRow* cells = GetRow(row);
    if (!cells) continue;
    for (int col = FixedCols(); col <= cells->Count(); ++col) {
      const TssCell* cell = cells->GetCell(col - 1);
      const int fault = cell ? faultOf(*cell) : 0;
      if (fault == 0) continue;
      found = fault;
      if (col >= FixedCols()) {
        DataCellRect(col, row, rect);
        if (inView(rect)) return;
      }
      break;  // the next row
    }
  }
  if (checkDisplay && GridDrawMode() == 1 && FixedRows() >= 1) {
    if (const TssRow* totals = GetRow(FixedRows() - 1)) {
      for (int col = FixedCols(); col <= totals->Count(); ++col) {
        const TssCell* cell = totals->GetCell(col - 1);
        const int fault = cell ? faultOf(*cell) : 0;
        if (fault == 0) continue;
        TGridRect r;
        DataCellRect(col, FixedRows(), r);
        if (AnyColVisible(r.Left, r.Right)) {
          found = fault == 2 ? 3 : fault;
          rect = r;
          return;
        }
      }
    }
  }
  rect = {-1, -1, -1, -1};
  found = 0;
}

bool TSpreadSheet::SearchText(const TSearchInfo& info, int mode, TPoint& position, const std::vector<int>* columns) {
  if (position.x <= 0 || position.y <= 0 || position.x >= RealColCount() || position.y >= RowCount()) return false;
  const Qt::CaseSensitivity cs = info.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const QString wanted = vela::SjisToQString(info.Text);
  const QString replacement = vela::SjisToQString(info.Replacement);
  int row = std::max(position.y, FixedRows());
  int col = std::max(position.x, FixedCols());
  const bool inData = position.x >= FixedCols() && position.y >= FixedRows();
  const auto listed = [&](int c) {
    return info.ListedColumns != 1 || !columns || std::find(columns->begin(), columns->end(), c) != columns->end();
  };
  const auto matches = [&](int r, int c, QString& text) {
    const TssRow* cells = GetRow(r);
    const TssCell* cell = cells ? cells->GetCell(c - 1) : nullptr;
    if (!cell || (info.EditableOnly && !CanEditCell(r, c))) return false;
    text = vela::SjisToQString(info.ValueTexts ? cell->GetSearchText() : cell->GetInputText());
    return info.WholeCell ? text.compare(wanted, cs) == 0 : text.contains(wanted, cs);
  };
  const auto replace = [&](int r, int c, QString text) {
    if (info.WholeCell)
      text = replacement;
    else
      text.replace(wanted, replacement, cs);
    // Text the code page cannot hold is left as it was.
    const std::optional<std::string> sjis = vela::QStringToSjisChecked(text);
    if (!sjis) return;
    // A text too long for a cell is refused here too: the cell keeps what it had, and the
    // refusal must not reach the next editor (GetEditText).
    if (!EnterCellText(r, c, *sjis, true) && !SetCellError(r, c, cvRef, *sjis)) fInputError = 0;
    InvalidateRecords(r, r);
  };
  if (inData && mode == 1 && info.RowsOnly == 0 && listed(col)) {
    QString text;  // the match the user saw is replaced, not reported again
    if (matches(row, col, text)) replace(row, col, text);
  }
  if (inData && mode != 2) {
    if (info.RowsOnly != 0) {
      ++row;
      col = FixedCols();
    } else {
      ++col;
    }
  }
  bool reported = false;
  for (; row <= LastRecord(); ++row, col = FixedCols()) {
    const TssRow* cells = GetRow(row);
    if (!cells || info.RowsOnly != 0) continue;
    for (; col <= cells->Count(); ++col) {
      if (!listed(col)) continue;
      QString text;
      if (!matches(row, col, text)) continue;
      if (mode == 2) {
        replace(row, col, text);
        reported = true;
        continue;
      }
      position = TPoint{col, row};
      return true;
    }
  }
  position = TPoint{0, 0};
  return reported;
}
