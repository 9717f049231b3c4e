// Records inserted, deleted, cleared, moved, sized, hidden and shown, and the steps that every
// structure operation shares: questions, reference adjustment, recalculation, the tab sheet.
#include "sheet/SSheet.h"

#include "foundation/FileHelpers.h"
#include "platform/Sjis.h"
#include "sheet/SSheetFileRecords.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kUndoRowHeight = PlaneTag(skRowHeight, TTagPlane::Undo);

const std::string& LowerDataMessage() {
  static const std::string text = vela::SjisFromUtf8("下位データが削除されます。実行しますか？");
  return text;
}

}  // namespace

bool TSpreadSheet::AskPartLost() {
  static const std::string text = vela::SjisFromUtf8("一部のデータが失われます。よろしいですか？");
  return ShowMessageDialog(text, vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes;
}

// Asks before records firstRow to lastRow are lost. lostFirst and lostCount are written only when
// lower data exists and the user agrees, so callers set them to 0 first and read a count of 0 as
// no lower data lost. With firstRow 97 and lastRow 99 the count is 3.
bool TSpreadSheet::AskLostData(int firstRow, int lastRow, int& lostFirst, int& lostCount) {
  if (HasLowerData(firstRow, lastRow, true)) {
    if (ShowMessageDialog(LowerDataMessage(), vela::mtWarning, vela::mbOK | vela::mbCancel) != vela::mrOk) return false;
    lostFirst = firstRow;
    lostCount = lastRow - firstRow + 1;
    return true;
  }
  return AskPartLost();
}

// The record operations in this file call this while fStore.Rows still has its old order, since
// index, count and destination are given in positions from before the change.
void TSpreadSheet::AdjustStructure(int scope, int index, int kind, int count, int destination) {
  AdjustFormulaTexts(scope, index, kind, count, destination);
  AdjustReferenceLists(scope, index, kind, count, destination);
  AdjustMergedCells(scope, index, kind, count);
}

void TSpreadSheet::FinishStructure(bool rows, bool withTabUndo, int index, int kind, int count, int destination) {
  if (!Replaying()) {
    if (rows) RecomputeTotalRanges();
    RecalcAll();
    const TGridRect& cur = CurrentCell();
    SelectChange(cur.Left, cur.Top);
  }
  if (SheetReference() == 3 && fTabSheet) {
    if (withTabUndo) BeginTabSheetUndo();
    fTabSheet->AdjustFormulaTexts(1, index, kind, count, destination);
    fTabSheet->AdjustReferenceLists(1, index, kind, count, destination);
    if (withTabUndo) EndTabSheetUndo();
    if (fTabSheet->Tracking()) fTabSheet->SetModified(true);
  }
}

// Takes a formula out of a block about to move when the move changes its text, and notes the new
// place and text for UnparkCells. The cell must lie inside the moved block, because the mapped
// position is taken as present.
void TSpreadSheet::ParkMovedCell(int row, int col, int kind, int count, int destination, int from,
                                 std::vector<TParkedCell>& parked) {
  std::string text;
  bool changed = false;
  if (!MovedFormulaText(row, col, text, changed, kind, count, destination, from, 0) || !changed) return;
  // The formula leaves the lists, so the adjustment that follows leaves it alone; it is
  // entered again at its new place with the text written for that place.
  const auto p = MapPosition(kind, from, count, destination, kind == ckMoveRows ? RowCount() : RealColCount(),
                             kind == ckMoveRows ? row : col);
  ClearCellFormula(row, col);
  parked.push_back({kind == ckMoveRows ? *p : row, kind == ckMoveRows ? col : *p, std::move(text)});
}

// Must run after the records have moved, because Row and Col name the destination. A text that
// cannot be entered goes into the cell as a cvRef error, or to EngineFormulaTooLong when it
// exceeds kMaxFormulaText or SetCellError refuses it.
void TSpreadSheet::UnparkCells(const std::vector<TParkedCell>& parked) {
  for (const TParkedCell& cell : parked) {
    if (EnterCellText(cell.Row, cell.Col, cell.Text, false)) continue;
    // Kept as a broken reference, cut to what a sheet file keeps, so nothing is lost.
    if (cell.Text.size() > kMaxFormulaText) {
      EngineFormulaTooLong(cell.Row, cell.Col, cell.Text);
    } else if (!SetCellError(cell.Row, cell.Col, cvRef, cell.Text)) {
      EngineFormulaTooLong(cell.Row, cell.Col, cell.Text);
    }
  }
}

// Decides whether a move may start. A replay passes unasked; otherwise the OnUpdateCells handler
// can refuse through status before any message appears, and it gets -1 for row and column because
// no single cell is meant.
bool TSpreadSheet::AskMove(bool records) {
  if (Replaying()) return true;
  if (OnUpdateCells) {
    bool status = true;
    (void)OnUpdateCells(this, -1, -1, std::string(), records ? ucMoveRecords : ucMoveCols, status);
    if (!status) return false;
  }
  if (!fMovedMessage || (records && OnMovingAction)) return true;
  static const std::string cols = vela::SjisFromUtf8("列を移動します。よろしいですか？");
  static const std::string recs = vela::SjisFromUtf8("行を移動します。よろしいですか？");
  return ShowMessageDialog(records ? recs : cols, vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes;
}

// ---------------------------------------------------------------------------------------------

bool TSpreadSheet::InsertRows(int ARow, int ACount, bool ADoAction, bool AWithUndo) {
  if (ACount <= 0 || ARow < FixedRows() || ARow >= RowCount()) return false;
  // Slot i of fStore.Rows holds row i + 1, and edge is the first row that the insertion pushes
  // past the end. With RowCount() 100 and ACount 3, edge is 97, so records in rows 97 to 99 have
  // to go.
  const int edge = RowCount() - ACount;
  int lostFirst = 0, lostCount = 0;
  bool losing = false;
  if (fStore.Rows.Count() >= edge) {
    losing = true;
    if (!Replaying() && !AskLostData(edge, fStore.Rows.Count(), lostFirst, lostCount)) return false;
  }
  const TGridRect rect{0, ARow, RealColCount() - 1, RowCount() - 1};
  if (ADoAction) BeginAction(saRowsInserted, rect, lostFirst, lostCount);
  if (AWithUndo) BeginSnapshotUndo(losing ? ukStructureLast : ukStructure, rect, spFormulaTexts | spRowHeights);
  AdjustStructure(0, ARow, ckInsertRows, ACount, 0);
  // Each pass deletes row edge, since the next record slides into its slot. In the example above,
  // 99 stored rows shrink to 96 after three passes; a shorter list, or one that Trim cuts back,
  // ends the loop early.
  for (int i = 0; i < ACount && fStore.Rows.Count() >= edge; ++i) {
    if (const TssRow* row = GetRow(edge)) RowRemoved(row->RecordId, edge);
    fStore.Rows.Delete(edge - 1);
    fStore.Rows.Trim();
  }
  // Null slots stand for rows without a record. When the list ends above ARow there is nothing to
  // push down, and no slots are needed.
  if (fStore.Rows.Count() >= ARow)
    for (int i = 0; i < ACount; ++i) fStore.Rows.Insert(ARow - 1, nullptr);
  InsertRowExtents(ARow, ACount);
  FinishStructure(true, AWithUndo, ARow, ckInsertRows, ACount, 0);
  if (OnAcceptTabAction) OnAcceptTabAction(this, ARow, 0, ACount, acROWADD);
  if (AWithUndo) EndUndo(true);
  if (ADoAction) EndAction(saRowsInserted, rect);
  if (OnStrokeStore) OnStrokeStore(this, saRowsInserted, ARow, 0, ACount);
  return true;
}

void TSpreadSheet::DeleteRows(int ARow, int ACount) {
  if (ACount <= 0 || ARow < FixedRows() || ARow >= RowCount()) return;
  ACount = std::min(ACount, RowCount() - ARow);
  // Deletes slot ARow - 1 over and over while later records slide up, so ARow + i gives RowRemoved
  // the row's number from before the deletion. For ARow 5 and ACount 3 it reports 5, 6 and 7 if
  // those rows have records.
  const auto removeRows = [&](bool report) {
    for (int i = 0; i < ACount && fStore.Rows.Count() >= ARow; ++i) {
      if (const TssRow* row = GetRow(ARow); row && report) RowRemoved(row->RecordId, ARow + i);
      fStore.Rows.Delete(ARow - 1);
      fStore.Rows.Trim();
    }
  };
  // Without tracking the rows go with no question, action, undo step, recalculation or event.
  if (!Tracking()) {
    AdjustStructure(0, ARow, ckDeleteRows, ACount, 0);
    removeRows(false);
    InsertRowExtents(ARow, -ACount);
    return;
  }
  int lostFirst = 0, lostCount = 0;
  if (!Replaying() && HasLowerData(ARow, ARow + ACount - 1, true)) {
    if (ShowMessageDialog(LowerDataMessage(), vela::mtWarning, vela::mbOK | vela::mbCancel) != vela::mrOk) return;
    lostFirst = ARow;
    lostCount = ACount;
  }
  const TGridRect rect{0, ARow, RealColCount() - 1, RowCount() - 1};
  BeginAction(saRowsDeleted, rect, lostFirst, lostCount);
  BeginSnapshotUndo(lostCount > 0 ? ukStructureLast : ukRowsDeleted, rect, spFormulaTexts | spRowHeights);
  AdjustStructure(0, ARow, ckDeleteRows, ACount, 0);
  removeRows(true);
  InsertRowExtents(ARow, -ACount);
  FinishStructure(true, true, ARow, ckDeleteRows, ACount, 0);
  if (OnAcceptTabAction) OnAcceptTabAction(this, ARow, 0, ACount, acROWDEL);
  EndUndo(true);
  EndAction(saRowsDeleted, rect);
  if (OnStrokeStore) OnStrokeStore(this, saRowsDeleted, ARow, 0, ACount);
}

void TSpreadSheet::ClearRows(int ARow, int ACount, bool AWithUndo) {
  if (ACount <= 0 || ARow < FixedRows() || ARow + ACount > RowCount()) return;
  const bool tracking = Tracking();
  const TGridRect rect{0, ARow, RealColCount() - 1, ARow + ACount - 1};
  if (tracking) {
    int lostFirst = 0, lostCount = 0;
    if (!Replaying() && HasLowerData(ARow, ARow + ACount - 1, true)) {
      if (ShowMessageDialog(LowerDataMessage(), vela::mtWarning, vela::mbOK | vela::mbCancel) != vela::mrOk) return;
      lostFirst = ARow;
      lostCount = ACount;
    }
    BeginAction(saRowsCleared, rect, lostFirst, lostCount);
    if (AWithUndo) BeginSnapshotUndo(ukStructure, rect, {});
  }
  AdjustStructure(0, ARow, ckClearRows, ACount, 0);
  // Records are replaced by null slots, so the rows below keep their numbers. Trim waits until
  // after the loop and removes only the holes at the end of the list.
  for (int r = ARow; r < ARow + ACount && r <= fStore.Rows.Count(); ++r) {
    const TssRow* row = GetRow(r);
    if (!row) continue;
    if (tracking) RowRemoved(row->RecordId, r);
    fStore.Rows.Put(r - 1, nullptr);
  }
  fStore.Rows.Trim();
  if (!tracking) return;
  if (!Replaying()) {
    RecomputeTotalRanges();
    RecalcAll();
    const TGridRect& cur = CurrentCell();
    SelectChange(cur.Left, cur.Top);
  }
  if (AWithUndo) EndUndo(true);
  EndAction(saRowsCleared, rect);
  if (OnStrokeStore) OnStrokeStore(this, saRowsCleared, ARow, 0, ACount);
}

void TSpreadSheet::RecordsMoved(int AFrom, int ATo, int ACount) {
  const int last = RowCount() - 1;
  // ATo is where the block's last row ends up when it moves down, and where its first row ends up
  // when it moves up. Rows 3 and 4 with ATo 4 are refused because the block already ends there;
  // ATo 5 moves them by one.
  if (AFrom == ATo || ACount <= 0 || (AFrom < ATo && AFrom + ACount - 1 >= ATo) || AFrom < FixedRows() ||
      AFrom + ACount - 1 > last || ATo < FixedRows() || ATo > last)
    return;
  if (!AskMove(true)) return;
  const TGridRect rect{1, std::min(AFrom, ATo), RealColCount() - 1, RowCount() - 1};
  BeginAction(saRowsMoved, rect, 0, 0);
  BeginSnapshotUndo(ukStructureLast, rect, spFormulaTexts | spRowHeights);
  std::vector<TParkedCell> parked;
  for (int r = AFrom; r < AFrom + ACount; ++r)
    if (const TssRow* row = GetRow(r))
      for (int c = FixedCols(); c <= row->Count(); ++c)
        if (row->GetCell(c - 1)) ParkMovedCell(r, c, ckMoveRows, ACount, ATo, AFrom, parked);
  AdjustStructure(0, AFrom, ckMoveRows, ACount, ATo);
  TssRowsList& rows = fStore.Rows;
  if (AFrom < ATo && rows.Count() >= AFrom) {
    // Moving down takes the block's first slot each time and inserts it at ATo. Rows 3 and 4 with
    // ATo 6 give the old order 4, 5, 6, 3 after one pass and 5, 6, 3, 4 after two. Grow makes the
    // target slot exist, as Insert would otherwise clamp to a shorter end.
    rows.Grow(ATo);
    for (int i = 0; i < ACount; ++i) rows.Insert(ATo - 1, rows.Take(AFrom - 1));
  } else if (AFrom > ATo && rows.Count() >= ATo) {
    // Moving up takes the block's last slot each time. Rows 5 and 6 with ATo 3 give 6, 3, 4, 5 and
    // then 5, 6, 3, 4 in rows 3 to 6, so the block keeps its order.
    rows.Grow(AFrom + ACount - 1);
    for (int i = 0; i < ACount; ++i) rows.Insert(ATo - 1, rows.Take(AFrom + ACount - 2));
  }
  rows.Trim();
  TExtGrid::RecordsMoved(AFrom, ATo, ACount);
  UnparkCells(parked);
  FinishStructure(true, true, AFrom, ckMoveRows, ACount, ATo);
  if (OnAcceptTabAction) OnAcceptTabAction(this, AFrom, ATo, ACount, acROWMOVE);
  EndUndo(true);
  EndAction(saRowsMoved, rect);
  if (OnStrokeStore) OnStrokeStore(this, saRowsMoved, AFrom, ATo, ACount);
}

// ---------------------------------------------------------------------------------------------
// Record heights

void TSpreadSheet::SetRowsHeight(const TGridRect& ARect, int AHeight) {
  if (AHeight <= 0 || ARect.Left != 0 || ARect.Top < FixedRows()) return;
  TGridRect rect = ARect;
  rect.Bottom = std::min(rect.Bottom, RowCount() - 1);
  BeginAction(saRowsSized, rect, 0, 0);
  BeginRangeUndo(rect, false);
  bool changed = false;
  for (int r = rect.Top; r <= rect.Bottom; ++r) {
    // A hidden row keeps its stored height, and a row that already has AHeight writes no undo
    // record.
    if (!RecordVisible(r) || GetRowMmmHeight(r) == AHeight) continue;
    // The undo record is written while the old height is still in place.
    WriteUndoRecord(kUndoRowHeight, r, 0);
    StoreRowMmmHeight(r, AHeight, false);
    changed = true;
  }
  if (EndExtentStep(changed, true, saRowsSized, rect)) ColRowSized(true, rect);
}

// Closes the undo step that the caller opened and returns false when nothing changed, which tells
// the caller to stop. For columns no action is ended here.
bool TSpreadSheet::EndExtentStep(bool changed, bool rows, int action, const TGridRect& rect) {
  EndUndo(false);
  if (!changed) {
    // Record sizes end their action with an empty rectangle; the empty step goes.
    if (rows) EndAction(saRowsSized, {});
    ResetUndo(nullptr);
    return false;
  }
  if (rows) EndAction(action, rect);
  RepaintGrid();
  if (rows) {
    RowExtentsChanged();
  } else {
    ColExtentsChanged();
  }
  return true;
}

// Hides by storing the negated size, so the old size survives for ShowExtents: 120 becomes -120.
// target receives a row or column that is still visible after the change.
bool TSpreadSheet::HideExtents(bool rows, int first, int last, int& target) {
  const auto size = [&](int i) { return rows ? GetRowMmmHeight(i) : GetColMmmWidth(i); };
  const auto store = [&](int i, int v) {
    WriteUndoRecord(PlaneTag(rows ? skRowHeight : skColWidth, TTagPlane::Undo), rows ? i : 0, rows ? 0 : i);
    if (rows) {
      StoreRowMmmHeight(i, v, false);
    } else {
      StoreColMmmWidth(i, v, false);
    }
  };
  bool changed = false;
  for (int i = first; i <= last; ++i) {
    // Sizes already zero or negative are passed over; negating -120 again would show the row.
    if (size(i) <= 0) continue;
    store(i, -size(i));
    changed = true;
  }
  const int count = rows ? RowCount() : ColCount();
  const auto next = [&](int start, bool forward) {
    const int found = rows ? NextVisibleRecord(start, -1, false, forward) : NextVisibleCol(start, -1, false, forward);
    return found != start && size(found) > 0 ? found : -1;
  };
  target = next(last, true);
  if (target < 0) target = next(first, false);
  if (target < 0) {
    // One data column or record stays visible.
    target = count - 1;
    store(target, std::abs(size(target)));
    changed = true;
  }
  return changed;
}

void TSpreadSheet::HideRows(const TGridRect& ARect) {
  if (ARect.Left != 0 || ARect.Top < FixedRows()) return;
  TGridRect rect = ARect;
  rect.Bottom = std::min(rect.Bottom, RowCount() - 1);
  const auto valued = [&](int r) {
    const TssRow* row = GetRow(r);
    if (!row || row->RecordId == -1 || (row->RowFlags & raNoSum) || !RecordVisible(r)) return false;
    for (int c = FixedCols(); c <= row->Count(); ++c)
      if (const TssCell* cell = row->GetCell(c - 1); cell && !cell->GetText().empty()) return true;
    return false;
  };
  int action = saRowsSized;
  if (GridDrawMode() == 1) {
    for (int r = rect.Top; r <= rect.Bottom; ++r)
      if (valued(r)) action = saRowsHiddenUnsummed;
    static const std::string ask = vela::SjisFromUtf8("未加算行に設定します。よろしいですか？");
    if (action == saRowsHiddenUnsummed && !Replaying() &&
        ShowMessageDialog(ask, vela::mtConfirmation, vela::mbOK | vela::mbCancel) != vela::mrOk)
      return;
  }
  BeginAction(action, rect, 0, 0);
  BeginRangeUndo(rect, true);
  // This loop has to run before HideExtents, because valued() is false for a row that is no longer
  // visible.
  if (action == saRowsHiddenUnsummed)
    for (int r = rect.Top; r <= rect.Bottom; ++r)
      if (valued(r)) ForceRow(r).RowFlags |= raNoSum;
  int target = -1;
  const bool changed = HideExtents(true, rect.Top, rect.Bottom, target);
  if (changed && action == saRowsHiddenUnsummed) RecalcAll();
  if (!EndExtentStep(changed, true, action, rect)) return;
  TGridRect cell;
  DataCellRect(FixedCols(), target, cell);
  SetCurrentCell(CurrentCell().Left, cell.Top, true, true);
  ColRowSized(true, rect);
}

// Widens the range through first and last when no row or column outside it is visible on that
// side, so hidden ones at the border can be reached. With FixedRows() 1 and rows 1 to 3 hidden,
// showing rows 4 to 6 also shows 1 to 3.
bool TSpreadSheet::ShowExtents(bool rows, int& first, int& last) {
  const int fixed = rows ? FixedRows() : FixedCols();
  const int count = rows ? RowCount() : ColCount();
  const auto visible = [&](int i) { return rows ? RecordVisible(i) : ColVisible(i); };
  bool before = false, after = false;
  for (int i = fixed; i < first && !before; ++i) before = visible(i);
  for (int i = last + 1; i < count && !after; ++i) after = visible(i);
  if (!before) first = fixed;
  if (!after) last = count - 1;
  bool changed = false;
  for (int i = first; i <= last; ++i) {
    const int v = rows ? GetRowMmmHeight(i) : GetColMmmWidth(i);
    if (v >= 0) continue;
    WriteUndoRecord(PlaneTag(rows ? skRowHeight : skColWidth, TTagPlane::Undo), rows ? i : 0, rows ? 0 : i);
    if (rows) {
      StoreRowMmmHeight(i, -v, false);
    } else {
      StoreColMmmWidth(i, -v, false);
    }
    changed = true;
  }
  return changed;
}

void TSpreadSheet::ShowRows(const TGridRect& ARect) {
  if (ARect.Left != 0 || ARect.Top < FixedRows()) return;
  TGridRect rect = ARect;
  rect.Bottom = std::min(rect.Bottom, RowCount() - 1);
  BeginAction(saRowsSized, rect, 0, 0);
  BeginRangeUndo(rect, false);
  // ShowExtents changes rect.Top and rect.Bottom in place, so EndExtentStep and ColRowSized see
  // the widened range.
  if (EndExtentStep(ShowExtents(true, rect.Top, rect.Bottom), true, saRowsSized, rect)) ColRowSized(true, rect);
}
