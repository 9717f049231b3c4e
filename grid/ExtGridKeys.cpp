// Keys on the grid (pages, hidden and covered cells, row wrap, Enter store-and-move, typed
// characters) and the life cycle of the in-place editor: open, place, store, hide, park.
#include "grid/ExtGrid.h"

#include "grid/InplaceEdit.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

// ---- stepping over hidden and covered cells ----

// The first visible cell from AStart in a direction within lo .. hi; AStart when there is none.
template <class Visible>
static int NextVisibleCell(int AStart, int AFallback, bool ACheckStart, bool AForward, int lo, int hi, Visible visible) {
  if (ACheckStart) {
    // Callers may pass a start computed by a page jump, which can lie outside the range; AFallback
    // answers for that case.
    if (AStart < lo || AStart > hi) return AFallback;
    if (visible(AStart)) return AStart;
  }
  const int step = AForward ? 1 : -1;
  // The search begins one step past the start, so a result equal to AStart tells the caller that
  // there was nowhere to go.
  for (int i = AStart + step; i >= lo && i <= hi; i += step)
    if (visible(i)) return i;
  return AStart;
}

int TExtGrid::NextVisibleCol(int AStart, int AFallback, bool ACheckStart, bool AForward) const {
  return NextVisibleCell(AStart, AFallback, ACheckStart, AForward, std::max(fFixedCols, fFrozenStartCol), fColCount - 1,
                         [this](int c) { return ColVisible(c); });
}

// Works on records, not grid rows; callers convert the result with RecordToRow or RecordBandToRow.
int TExtGrid::NextVisibleRecord(int AStart, int AFallback, bool ACheckStart, bool AForward) const {
  return NextVisibleCell(AStart, AFallback, ACheckStart, AForward, std::max(fFixedRows, fFrozenStartRecord),
                         fRowCount - 1, [this](int r) { return RecordVisible(r); });
}

// Moves from covering cell to covering cell, so a cell over columns 3 to 5 is left in one step:
// going right from it tries column 6. ACol comes back when there is no further cell.
int TExtGrid::NextCellCol(int ACol, int ARow, bool AToEdge, bool AForward) const {
  const int lo = std::max(fFixedCols, fFrozenStartCol);
  TGridRect cur;
  CoveringCellRect(ACol, ARow, cur);
  for (;;) {
    const int c = AForward ? cur.Right + 1 : cur.Left - 1;
    if (c < lo || c >= fColCount) return ACol;
    TGridRect next;
    CoveringCellRect(c, ARow, next);
    if (next.Right < lo || next.Left >= fColCount) return ACol;
    // The lookup gave the same rectangle again, so stepping by rectangles would loop forever; the
    // search goes on by single visible columns from its edge.
    if (next == cur) return NextVisibleCol(AForward ? cur.Right : cur.Left, ACol, false, AForward);
    // One visible column is enough to enter a covering cell. A cell hidden in all its columns
    // becomes the new starting point and is stepped over.
    for (int i = next.Left; i <= next.Right; ++i)
      if (ColVisible(i)) return AToEdge ? next.Right : next.Left;
    cur = next;
  }
}

// The same walk as NextCellCol in grid rows. The limits are converted from records, so that band
// rows of the layout view are counted.
int TExtGrid::NextCellRow(int ACol, int ARow, bool AToEdge, bool AForward) const {
  const int lo = RecordToRow(std::max(fFixedRows, fFrozenStartRecord), false);
  const int hi = GridRowCount() - 1;
  TGridRect cur;
  CoveringCellRect(ACol, ARow, cur);
  for (;;) {
    const int r = AForward ? cur.Bottom + 1 : cur.Top - 1;
    if (r < lo || r > hi) return ARow;
    TGridRect next;
    CoveringCellRect(ACol, r, next);
    if (next.Bottom < lo || next.Top > hi) return ARow;
    if (next == cur) {
      // When the rectangle does not advance, the walk continues by records from the edge of the
      // covering cell.
      const int edge = RecordOfRow(AForward ? cur.Bottom : cur.Top);
      const int rec = NextVisibleRecord(edge, edge, false, AForward);
      if (rec == edge) return ARow;
      // Moving up asks for the record's last grid row, moving down for its first, so the cell is
      // entered from the near side.
      return RecordToRow(rec, !AForward);
    }
    if (AnyLineVisible(next.Top, next.Bottom)) return AToEdge ? next.Bottom : next.Top;
    cur = next;
  }
}

// Finds where a wrapped move may land in the new row. A cover with a visible column gives its left
// column, even if that column itself is hidden; otherwise the next cell in the given direction is
// taken.
int TExtGrid::FirstEnterableCol(int ACol, int ARow, bool AForward, int AFallback) const {
  TGridRect cover;
  CoveringCellRect(ACol, ARow, cover);
  if (cover.Right < fFixedCols || cover.Right < fFrozenStartCol || cover.Left >= fColCount) return AFallback;
  for (int c = cover.Left; c <= cover.Right; ++c)
    if (ColVisible(c)) return cover.Left;
  const int next = NextCellCol(cover.Left, ARow, false, AForward);
  // NextCellCol returns its start when it finds nothing, and that start is hidden here, so it is
  // replaced by AFallback.
  return next == cover.Left ? AFallback : next;
}

// ---- key down ----

void TExtGrid::GridKeyDown(int& AKey, Qt::KeyboardModifiers AShift) {
  // The handler runs first and can set the key to 0 to consume it. The key is a reference, and
  // keyPressEvent reads 0 as done and accepts the event.
  if (OnKeyDown) OnKeyDown(this, AKey, AShift);
  if (AKey != 0 && !CanGridAcceptKey(AKey, AShift)) AKey = 0;
  if (AKey == 0) return;
  // The key is left set, so keyPressEvent still goes through its Escape branch.
  if (AKey == Qt::Key_Escape && fMouseState == 7) {
    vela::TDragManager::Instance().EndDrag();  // a cancelled drag leaves the state at 2
    return;
  }
  if (TabKeyDown(AKey, AShift)) {
    AKey = 0;
    return;
  }
  const bool ctrl = AShift.testFlag(Qt::ControlModifier);
  const bool shift = AShift.testFlag(Qt::ShiftModifier);
  // While pointing, the keys move on from the anchor of the pointed range, because fCurrent stays
  // on the cell being edited.
  TGridCoord p = fPointingMode == 1 ? fAnchor : TGridCoord{fCurrent.Left, fCurrent.Top};
  TGridCoord tl = TopLeft();
  TGridViewInfo info;
  CalcViewInfo(info);
  // With column 3 at the left and 10 the last full one, a page is 7 columns, so column 10 becomes
  // the leftmost one. The minimum of 1 keeps paging moving when a single column fills the view.
  const int pageW = std::max(1, info.Horz.LastFullVisibleCell - fTopLeftCol);
  const int pageH = std::max(1, info.Vert.LastFullVisibleCell - fTopLeftRecord);
  const int firstCol = fFrozenStartCol > 0 ? fFrozenStartCol : fFixedCols;
  const int firstRec = fFrozenStartRecord > 0 ? fFrozenStartRecord : fFixedRows;
  int rec = 0, band = 0;
  SplitRow(p.Y, rec, band);
  // Jumps by record keep the band row, so in the layout view the cursor stays on the same line
  // within the record.
  const auto rowOf = [&](int r) { return RecordBandToRow(r, band); };
  const int firstShownCol = NextVisibleCol(firstCol, firstCol, true, true);
  const int lastShownCol = NextVisibleCol(fColCount - 1, fColCount - 1, true, false);
  bool moveAnchor = true;
  bool handled = true;
  const int key = AKey;
  if (ctrl) {
    switch (key) {
      case Qt::Key_PageUp: p.Y = rowOf(NextVisibleRecord(fTopLeftRecord, fTopLeftRecord, true, false)); break;
      case Qt::Key_PageDown: {
        const int last = info.Vert.LastFullVisibleCell;
        p.Y = rowOf(NextVisibleRecord(last, last, true, true));
        break;
      }
      case Qt::Key_End:
        p.X = lastShownCol;
        p.Y = rowOf(NextVisibleRecord(LastRecord(), LastRecord(), true, false));
        break;
      case Qt::Key_Home:
        p.X = firstShownCol;
        p.Y = rowOf(NextVisibleRecord(firstRec, firstRec, true, true));
        break;
      case Qt::Key_Left: {
        // From column 5 with a page of 20 the start is -15, outside the range, and the fallback is
        // the first visible column.
        const int n = NextVisibleCol(p.X - pageW, firstShownCol, true, false);
        if (n != p.X) {
          p.X = n;
          // The view moves by the same page as the cell, which keeps the cell in about the same
          // place; the limits are applied further down.
          tl.X -= pageW;
        }
        break;
      }
      case Qt::Key_Right: {
        const int n = NextVisibleCol(p.X + pageW, lastShownCol, true, true);
        if (n != p.X) {
          p.X = n;
          tl.X += pageW;
        }
        break;
      }
      // Scrolls the view by one record and leaves p alone, so without pointing the current cell
      // stays where it is.
      case Qt::Key_Up: --tl.Y; break;
      case Qt::Key_Down: ++tl.Y; break;
      default: handled = false; break;
    }
  } else {
    const bool horz = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool vert = key == Qt::Key_Up || key == Qt::Key_Down;
    // With a header selection anchored in the fixed rows, Shift and an arrow move its far corner
    // to the next visible column and leave the current cell alone.
    if (shift && horz && fHeaderSelect == 4 && RecordOfRow(fAnchor.Y) < fFixedRows) {
      const int n = NextVisibleCol(fMovingCorner.X, fMovingCorner.X, false, key == Qt::Key_Right);
      if (n != fMovingCorner.X) {
        // The value is changed for the SelectHeader call and set back to 4 afterwards; without
        // that the next Shift and arrow would not enter this branch.
        fHeaderSelect = 2;
        SelectHeader(n, fMovingCorner.Y, false);
        fHeaderSelect = 4;
      }
      return;
    }
    if (shift && vert && fHeaderSelect == 3 && fAnchor.X < fFixedCols && RecordOfRow(fMovingCorner.Y) >= fFixedRows) {
      const int r = RecordOfRow(fMovingCorner.Y);
      // The row version searches by record and hands SelectHeader the record's first grid row.
      const int n = NextVisibleRecord(r, r, false, key == Qt::Key_Down);
      if (n != r) {
        fHeaderSelect = 1;
        SelectHeader(fMovingCorner.X, RecordToRow(n, false), false);
        fHeaderSelect = 3;
      }
      return;
    }
    // Shift leaves the anchor in place when GoToCell runs, so the selection stretches from it.
    if (shift) moveAnchor = false;
    switch (key) {
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        const bool down = key == Qt::Key_PageDown;
        // From record 10 with a page of 8 the target is 18; if that is hidden, the search goes on
        // in the paging direction.
        const int t = NextVisibleRecord(down ? rec + pageH : rec - pageH, rec, true, down);
        if (t != rec && t >= fFixedRows && t < fRowCount) {
          p.Y = rowOf(t);
          tl.Y += down ? pageH : -pageH;
        }
        break;
      }
      case Qt::Key_End: p.X = lastShownCol; break;
      case Qt::Key_Home: p.X = firstShownCol; break;
      case Qt::Key_Left: {
        const int n = NextCellCol(p.X, p.Y, false, false);
        // No cell further left: with fIsCellOnCycle the move wraps to the end of the previous row
        // that can be entered. Shift does not wrap, as it is extending a selection.
        if (n == p.X && fIsCellOnCycle && !shift) {
          const int r = NextCellRow(p.X, p.Y, false, false);
          if (r != p.Y) {
            p.X = FirstEnterableCol(fColCount - 1, r, false, p.X);
            p.Y = r;
          }
        } else {
          p.X = n;
        }
        break;
      }
      case Qt::Key_Right: {
        const int n = NextCellCol(p.X, p.Y, false, true);
        if (n == p.X && fIsCellOnCycle && !shift) {
          const int r = NextCellRow(p.X, p.Y, false, true);
          if (r != p.Y) {
            // If the new row has no column to enter, the column stays as it was and just the row
            // changes.
            p.X = FirstEnterableCol(firstCol, r, true, p.X);
            p.Y = r;
          }
        } else {
          p.X = n;
        }
        break;
      }
      case Qt::Key_Up: p.Y = NextCellRow(p.X, p.Y, false, false); break;
      case Qt::Key_Down: p.Y = NextCellRow(p.X, p.Y, false, true); break;
      // Returns at once: opening the editor needs neither scrolling nor a cell move.
      case Qt::Key_F2: SetEditorMode(true); return;
      default: handled = false; break;
    }
  }
  // The key stays set for keyPressEvent, which may still use it as text.
  if (!handled) return;
  TGridViewInfo scrollInfo;
  CalcScrollViewInfo(scrollInfo);
  const TGridCoord maxTL = MaxTopLeft(scrollInfo);
  // std::clamp needs its lower limit not above the upper one. With the frozen end at 4 and a
  // largest top left of 2, the inner max makes both limits 4.
  tl.X = std::clamp(tl.X, FrozenEndCol(), std::max(FrozenEndCol(), maxTL.X));
  tl.Y = std::clamp(tl.Y, FrozenEndRecord(), std::max(FrozenEndRecord(), maxTL.Y));
  if (tl != TopLeft()) ScrollTo(tl.X, tl.Y);
  p.X = std::clamp(p.X, firstCol, fColCount - 1);
  p.Y = std::clamp(p.Y, RecordToRow(firstRec, false), GridRowCount() - 1);
  // While pointing, the call is made even if the target equals the current cell, because p started
  // from the anchor.
  if (p.X != fCurrent.Left || p.Y != fCurrent.Top || fPointingMode == 1) GoToCell(p.X, p.Y, moveAnchor);
}

// With goTabs, Tab and Shift+Tab end the edit, storing it, and move one cell right or left, as
// in every spreadsheet: the focus stays in the grid. A refused entry keeps its cell.
bool TExtGrid::TabKeyDown(int AKey, Qt::KeyboardModifiers AShift) {
  // Qt reports Shift+Tab as Key_Backtab, so both keys are tested.
  if (AKey != Qt::Key_Tab && AKey != Qt::Key_Backtab) return false;
  if (!fOptions.Contains(goTabs) || fOptions.Contains(goRowSelect)) return false;
  if (AShift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  EndPointing();
  // LeaveEditorMode returns false when the entry was refused. True is still returned here, so the
  // Tab counts as used and the cell does not change.
  if (fEditorMode && !fOptions.Contains(goAlwaysShowEditor) && !LeaveEditorMode()) {
    fSkipEnterMove = false;  // no closing Enter follows
    return true;
  }
  // The move is made by an arrow key sent through GridKeyDown, so merged cells, hidden columns and
  // row wrap work as for arrows. Shift is dropped, otherwise it would extend the selection.
  int key = AKey == Qt::Key_Backtab || AShift.testFlag(Qt::ShiftModifier) ? Qt::Key_Left : Qt::Key_Right;
  GridKeyDown(key, Qt::NoModifier);
  return true;
}

// ---- key press ----

void TExtGrid::GridKeyPress(char16_t& AKey) {
  if (OnKeyPress) OnKeyPress(this, AKey);
  if (AKey == 0) return;
  // Enter, Escape and printable characters end pointing; other control characters leave it
  // running.
  if (fPointingMode == 1 && (AKey == u'\r' || AKey == 27 || AKey >= 32)) EndPointing();
  if (fOptions.Contains(goAlwaysShowEditor) || AKey != u'\r') return;
  if (fEditorMode) {
    // The cell is remembered first, because HideEditor resets fEditCol and fEditRow to -1.
    const int col = fEditCol, rec = fEditRow;
    if (LeaveEditorMode()) {
      // The flag holds back one move and is cleared by it, so the next Enter moves again.
      if (fSkipEnterMove) {
        fSkipEnterMove = false;
      } else {
        bool moved = false;
        if (IsLayoutView() && col >= 0) {
          const TPoint n = LcNextInputCell(col, rec);
          const int nrec = n.y >= 0 ? RecordOfRow(n.y) : -1;
          // The layout's answer is used if it lies inside the data area and is visible; otherwise
          // the ordinary arrow move below takes over.
          if (n.x >= fFixedCols && n.x < fColCount && n.y >= 1 && nrec >= fFixedRows && nrec < fRowCount &&
              ColVisible(n.x) && LineVisible(n.y)) {
            SetCurrentCell(n.x, n.y, true, true);
            moved = true;
          }
        }
        if (!moved) {
          // Moved now, not by a posted key: a key typed right after Enter is for the next cell.
          int k = fEnterKeyDown ? Qt::Key_Down : Qt::Key_Right;
          GridKeyDown(k, Qt::NoModifier);
        }
      }
    }
  } else {
    OpenEditor();
  }
  // Zero tells keyPressEvent that Enter was used, also when the store was refused or the editor
  // could not open.
  AKey = 0;
}

void TExtGrid::GridCharInput(const QString& AText) {
  if (AText.isEmpty()) return;
  const char16_t first = AText.at(0).unicode();
  if (fOptions.Contains(goEditing) && !fOptions.Contains(goRowSelect) && (first == 8 || !vela::IsControlChar(first))) {
    // CanEditShow tests fEditorMode, so it has to be on before ShowEditor and is taken back if the
    // editor cannot be shown.
    fEditorMode = true;
    if (!ShowEditor(false)) {
      fEditorMode = false;
      return;
    }
    // Sent at once, not posted: the keys after it already go to the editor and must land after it.
    if (IsActiveControl()) fEditor->setFocus();
    if (first == 8) {
      QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
      QCoreApplication::sendEvent(fEditor, &backspace);
    } else {
      QInputMethodEvent commit;
      // The text goes in as one commit. PlaceEditor has selected the old contents of a newly
      // placed editor, so the typed text replaces them.
      commit.setCommitString(AText);
      QCoreApplication::sendEvent(fEditor, &commit);
    }
    return;
  }
  // Without editing, the characters go one by one to GridKeyPress, where OnKeyPress sees them.
  for (QChar c : AText) {
    char16_t k = c.unicode();
    GridKeyPress(k);
  }
}

void TExtGrid::EndPointing() {
  if (fPointingMode != 1) return;
  SetCurrentCell(fCurrent.Left, fCurrent.Top, true, true);  // the selection goes back to the edited cell
  SetPointingMode(0);
}

// ---- editor life cycle ----

TInplaceEdit* TExtGrid::MakeEditor() { return new TInplaceEdit(this); }

bool TExtGrid::CanEditShow() {
  if (!(fSheetReference == 2 || GetSharedState() == 0)) return false;
  if (fOptions.Contains(goRowSelect) || !fEditorMode || !fOptions.Contains(goEditing)) return false;
  // In these two cases the editor may show without the focus; otherwise the grid has to be the
  // active control.
  if (fOptions.Contains(goAlwaysShowEditor) || fAlwaysActive) return true;
  return IsActiveControl();
}

bool TExtGrid::OpenEditor() {
  fEditorMode = true;
  if (!ShowEditor(true)) {
    fEditorMode = false;
    return false;
  }
  return true;
}

void TExtGrid::SetEditorMode(bool AOn) {
  if (AOn) {
    // PlaceEditor selects the whole text; moving the caret to the end lets the user go on typing
    // after it.
    if (OpenEditor()) fEditor->CaretToEnd();
  } else {
    LeaveEditorMode();
  }
}

bool TExtGrid::ShowEditor(bool ANotify) {
  if (!CanEditShow()) return false;
  int col = 0, rec = 0;
  // The editor's cell is kept as data column and record, so the current grid cell is converted
  // before the two are compared.
  GridToData(fCurrent.Left, fCurrent.Top, col, rec);
  if (col < 0 || col >= RealColCount() || rec < 0 || rec >= fRowCount) return false;
  if (!fEditor) {
    fEditor = MakeEditor();
    if (!fEditor) return false;
    fEditor->SetGrid(this);
    if (fEditor->parentWidget() != viewport()) fEditor->setParent(viewport());
    fEditor->setFont(font());
    PlaceEditor(col, rec, ANotify);
  } else if (fEditCol != col || fEditRow != rec) {
    // Stores the old cell's text before PlaceEditor loads the new one. An editor hidden earlier
    // also comes this way: its fEditCol is -1, so nothing is stored.
    HideEditor(true, true);
    PlaceEditor(col, rec, ANotify);
  } else {
    RepositionEditor();
  }
  return true;
}

void TExtGrid::PlaceEditor(int ARealCol, int AMajorRow, bool ANotify) {
  fEditCol = ARealCol;
  fEditRow = AMajorRow;
  // The rectangle is kept apart from fCurrent so that RepositionEditor finds the edited cell after
  // the current cell has changed.
  fEditRect = fCurrent;
  fEditor->UpdateContents();
  fCanEditModify = fEditor->EditLimit() != -1;
  const TPixelRect px = GridRectToPixels(fCurrent, false);
  // The size is one pixel short both ways: a cell from 10 to 90 gives an editor 79 wide, leaving
  // its last pixel column free.
  if (!px.IsEmpty()) fEditor->SetBounds(px.Left, px.Top, px.Right - px.Left - 1, px.Bottom - px.Top - 1);
  fEditor->selectAll();
  fEditor->show();
  fEditor->raise();
  // The focus moves to the editor if the grid had it, so showing an editor does not take it from
  // another control.
  if (hasFocus()) fEditor->setFocus();
  if (ANotify) EditorShown(true);
}

void TExtGrid::RepositionEditor() {
  if (!fEditor || !fEditorMode || fEditCol < 0) return;
  const TPixelRect px = GridRectToPixels(fEditRect, false);
  if (px.IsEmpty())
    fEditor->SetBounds(-76, -23, 76, 23);  // parked off the grid: it keeps its text and the focus
  else
    fEditor->SetBounds(px.Left, px.Top, px.Right - px.Left - 1, px.Bottom - px.Top - 1);
}

void TExtGrid::TopLeftChanged() { RepositionEditor(); }

// Returns false just when SetEditText refused the text. The editor is hidden in that case too, so
// a caller that must stay on the cell has to check the result.
bool TExtGrid::HideEditor(bool AStore, bool AInteractive) {
  if (!fEditor) return true;
  bool result = true;
  // Shared by the normal and the failing path, so an exception while storing does not leave the
  // editor open with its cell still set.
  const auto finish = [&]() {
    fEditCol = fEditRow = -1;
    fEditRect = {};
    if (fEditor->hasFocus()) {
      // setFocus makes focusInEvent run at once; the flag stops it from showing the editor that is
      // just being hidden.
      fHidingEditor = true;
      setFocus();
      fHidingEditor = false;
    }
    if (fEditor->isVisible()) {
      viewport()->update(fEditor->geometry());
      fEditor->hide();
    }
    EditorShown(false);
    // A refused interactive store keeps pointing on, so the user can correct the formula;
    // otherwise pointing ends with the editor.
    if (fPointingMode == 1 && (result || !AInteractive)) {
      SetCurrentCell(fCurrent.Left, fCurrent.Top, false, true);
      SetPointingMode(0);
    }
  };
  try {
    if (AStore && fEditCol >= 0) result = SetEditText(fEditCol, fEditRow, AInteractive, fEditor->SjisText());
  } catch (...) {
    result = true;  // the failure is not a refused store: pointing ends as well
    finish();
    throw;
  }
  finish();
  return result;
}

bool TExtGrid::LeaveEditorMode() {
  // Cleared before hiding, so a ShowEditor call made during the store does nothing. HideEditor
  // alone leaves the mode on, which lets the editor return with the focus.
  fEditorMode = false;
  return HideEditor(true, true);
}

void TExtGrid::CloseEditor(bool AStore) {
  if (!fEditorMode && fEditCol < 0) return;
  fEditorMode = false;
  // Not interactive, and the result is dropped: the close goes ahead whether or not the text was
  // taken.
  HideEditor(AStore, false);
}

// ---- Qt events ----

void TExtGrid::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  GridKeyDown(key, mods);
  if (key == 0) {
    event->accept();
    return;
  }
  switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_F2:
      // GridKeyDown has already carried these out; accepting them keeps the scroll area from
      // scrolling on the same key.
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      char16_t c = u'\r';
      GridKeyPress(c);
      // In a grid without editing, an Enter that was not used goes on to the parent, for example
      // to a dialog's default button.
      event->setAccepted(c == 0 || fOptions.Contains(goEditing));
      return;
    }
    case Qt::Key_Escape: {
      char16_t c = 27;
      GridKeyPress(c);
      event->ignore();  // a dialog may still close on it
      return;
    }
    // Sent as character 8, the one control character GridCharInput lets open the editor.
    case Qt::Key_Backspace: GridCharInput(QString(QChar(8))); event->accept(); return;
    case Qt::Key_Delete:
      if (fOptions.Contains(goEditing)) {
        event->accept();  // it cleared the selection and types nothing (its text is DEL)
        return;
      }
      break;
    default: break;
  }
  const QString text = event->text();
  // Control characters and keys with Ctrl, Alt or Meta are not text for a cell and go to the base
  // class.
  if (!text.isEmpty() && !vela::IsControlChar(text.at(0).unicode()) &&
      !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    GridCharInput(text);
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TExtGrid::inputMethodEvent(QInputMethodEvent* event) {
  // Text composed through an input method opens the editor like a typed character.
  const bool editing = fOptions.Contains(goEditing) && !fOptions.Contains(goRowSelect);
  // Preedit text counts as well, because a composition starts with it before anything is
  // committed.
  if (editing && (!event->commitString().isEmpty() || !event->preeditString().isEmpty())) {
    fEditorMode = true;
    if (!ShowEditor(false)) {
      fEditorMode = false;
    } else {
      fEditor->setFocus();
      QCoreApplication::sendEvent(fEditor, event);  // before what the input method sends next
    }
  } else {
    // Without editing, just the committed text is passed on; text still being composed is ignored.
    for (QChar c : event->commitString()) {
      char16_t k = c.unicode();
      GridKeyPress(k);
    }
  }
  event->accept();
}

QVariant TExtGrid::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return fOptions.Contains(goEditing);
    case Qt::ImCursorRectangle: {
      const TPixelRect px = GridRectToPixels(fCurrent, false);
      // Gives input method windows the place of the current cell. The cell is in viewport
      // coordinates, while Qt expects those of this widget.
      return QRect(viewport()->mapTo(this, QPoint(px.Left, px.Top)), QSize(px.Right - px.Left, px.Bottom - px.Top));
    }
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TExtGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  InvalidateGridRect(GetSelection());
  EraseSelectionFrame(true);
  if (!fHidingEditor) ShowEditor(true);  // an editor whose mode stayed on comes back
}

void TExtGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  QWidget* next = QApplication::focusWidget();
  // Going to the grid's own editor is not leaving the grid, so nothing is stored or hidden.
  if (fEditor && next == fEditor) return;
  if (event->reason() == Qt::PopupFocusReason) return;
  InvalidateGridRect(GetSelection());
  EraseSelectionFrame(true);
  // fEditorMode stays on here, so focusInEvent can show the editor again when the user comes back.
  HideEditor(true, true);
  // Leaving for another control of the window ends the editor mode.
  if (next && next->window() == window() && !FocusInGrid(next) && !KeepsEditorModeOnExit()) LeaveEditorMode();
}

// A sheet whose formula points into its tab sheet keeps its editor while the focus is there; a
// warning about the input is showing; an editor that always shows.
bool TExtGrid::KeepsEditorModeOnExit() const {
  const bool pointing = fSheetReference == 2 && (fPointingMode == 1 || GetSharedState() == 1);
  return pointing || fInputError || fOptions.Contains(goAlwaysShowEditor);
}

bool TExtGrid::focusNextPrevChild(bool next) {
  // False makes Qt deliver Tab to keyPressEvent, from where it reaches TabKeyDown; the two option
  // tests must match those there.
  if (fOptions.Contains(goTabs) && !fOptions.Contains(goRowSelect)) return false;  // Tab stays here
  return QAbstractScrollArea::focusNextPrevChild(next);
}
