// Structure and range actions of a level sheet: the pending record is posted when an action
// starts, removed rows keep their records stamped with the action's undo generation, and the
// rows the action touched are rewritten in one pass when it ends.
#include <algorithm>

#include "data/DBSheet.h"
#include "foundation/GridCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "platform/Table.h"

namespace {

bool IsEmptyRect(const TGridRect& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

// Inserts shift rows down: writing from the bottom up never meets a LINE still held below.
bool BottomUp(int action) { return action == saRowsInserted || action == saUndoRowsDeleted; }

// Column actions on an edited record rewrite every column, so moved cells and the emptied
// column are both stored.
bool AllColumns(int action) {
  return action == saColsInserted || action == saColsDeleted || action == saColsMoved || action == saColsCleared;
}

}  // namespace

void TCustumDBSheet::BeginAction(int action, const TGridRect& rect, int firstLostRecord, int lostRecordCount) {
  if (!Tracking()) return;
  if (!fTransfer) {
    (void)PostPendingRecord();  // reported; the row stays changed for the action's write
    TSpreadSheet::BeginAction(action, rect, firstLostRecord, lostRecordCount);
    fBusy = true;
  }
  fChangedRange = rect;
  if (fTree) {
    if (!fTransfer) fTree->LockSync(true);
    if (firstLostRecord >= FixedRows() && lostRecordCount > 0) {
      if (OnChildClose) OnChildClose(this);
      for (int r = firstLostRecord; r < firstLostRecord + lostRecordCount && r < RowCount(); ++r)
        if (const int id = GetRowId(r); id != -1) fTree->DeleteLowerLevel(id);
    }
  }
  if (!fTransfer) SetControlsDisabled(true);
}

void TCustumDBSheet::RowRemoved(int recordId, int /*row*/) {
  if (!Tracking() || recordId == -1 || !fDataLink.Active()) return;
  vela::TTable& t = *Table();
  const int undo = GetNewUndo(false);
  try {
    if (!LocateRecord(recordId)) return;
    t.Edit();
    t.FieldByName("UNDO").SetAsInteger(undo);
    t.Post();
  } catch (const std::exception& e) {
    if (t.State() != vela::TDataSetState::Browse) t.Cancel();
    // The record would stay live on the line the rows below take: it is stamped by the next
    // write that reaches the table.
    fHeldRemovals.emplace_back(recordId, undo);
    ReportWriteError(e.what());
  }
  if (TLevelTreeLink* tree = NodeTree()) tree->RemoveRowNode(recordId);
}

void TCustumDBSheet::EndAction(int action, const TGridRect& rect) {
  if (!Tracking()) return;
  auto release = [this] {
    if (fTransfer) return;
    SetControlsDisabled(false);
    if (fTree) fTree->LockSync(false);
  };
  if (IsEmptyRect(rect)) {
    release();
    if (!fTransfer) fBusy = false;
    return;
  }
  bool ok = true;
  if (fDataLink.Active() && LevelShown()) {
    TGridRect range = rect;
    ok = RunWritePass([&] {
      bool passOk = true;
      if (range.Top < FixedRows()) {
        passOk = WriteSettingsRecord();
        range.Top = FixedRows();
      }
      const int bottom = std::max(LastRecord(), static_cast<int>(RowExtents().GetCount()) - 1);
      range.Bottom = std::min({range.Bottom, bottom, RowCount() - 1});
      fChangedRange = range;
      if (fTree && range.Top <= range.Bottom &&
          (action == saRowsMoved || action == saUndoLowerLevels || fTree->TooManyNodes()))
        fTree->RequestRebuild();
      const bool up = BottomUp(action);
      for (int i = range.Top; i <= range.Bottom; ++i) {
        const int row = up ? range.Bottom - (i - range.Top) : i;
        if (GetRow(row)) {
          const TPassRow w = WritePassRow(row, 2, AllColumns(action));
          if (!w.ok) passOk = false;
          if (!NodeTree() || !w.written || w.gone || GetRowId(row) == -1) continue;
          if (action == saRowsMoved || action == saUnusedMove18 || action == saUndoLowerLevels) continue;
          if ((action == saRangeChange || action == saRowsSized) && !(w.inserted || w.nodeUpdate))
            RefreshRowNode(row);
          else
            NodeTree()->UpdateRowNode(GetRowId(row), DataLine(row), w.inserted);
        } else if (const TExtentsItem* h = RowExtents().GetItem(row); h && h->Value != 0) {
          Table()->Insert();
          if (!WriteRow(row, 3)) passOk = false;
          if (NodeTree() && GetRowId(row) != -1) NodeTree()->UpdateRowNode(GetRowId(row), DataLine(row), true);
        }
      }
      return passOk;
    });
    CloseIDBatch();
    // A failed pass stopped at the row the table refused: every row it was given waits, also
    // those it did not reach, which moved without a change of their own.
    if (!ok)
      for (int row = std::max(range.Top, FixedRows()); row <= range.Bottom; ++row)
        if (TssRow* r = GetRow(row)) r->Changed |= rcWriteBack;
    // Rows outside the range that an earlier write left waiting go in now.
    if (ok && HoldsUnwritten()) (void)WriteChangedRowsPass();
    PositionOnCurrentCell();
  }
  release();
  if (!fTransfer) CatchUpTree();
  if (!fTransfer) fBusy = false;
  TSpreadSheet::EndAction(action, rect);
  // What did not reach the table keeps the sheet modified; the next pass writes it again.
  if (!ok) SetModified(true);
}

bool TCustumDBSheet::CanUndoStructure() {
  TUndoRedoCtrl* ctrl = UndoRedoCtrl();
  if (Replaying() || !Tracking() || !ctrl || !fDataLink.Active()) return false;
  const int generation = ctrl->UndoGeneration();
  const int current = GetNewUndo(false);
  // The undo drew a generation of its own; any other between means another step came first.
  if (generation == 0 || generation != current + 1) return false;
  if (ctrl->Kind() != ukStructureLast) return true;  // 5: a row move or copy
  if (!OnDataBaseRestore || !OnDataBaseRestore(this, generation)) return false;
  const TRect& r = ctrl->StepRect();
  vela::TTable& t = *Table();
  for (int row = r.Top; row <= std::min(r.Bottom, LastRecord()); ++row) {
    const int id = GetRowId(row);
    if (id == -1 || !LocateRecord(id)) continue;
    t.Edit();
    t.FieldByName("UNDO").SetAsInteger(current);
    t.Post();
  }
  return true;
}

// ---- layouts ----

void TCustumDBSheet::ApplyLayoutStyles(const std::vector<int>& oldBase, bool merge) {
  TGridCtrl* pool = GridCtrl();
  for (int c = FixedCols(); c < RealColCount(); ++c) {
    const int layoutStyle = GetColumnStyle(c);
    const int base = c < static_cast<int>(oldBase.size()) ? oldBase[static_cast<std::size_t>(c)] : 0;
    auto restyle = [&](int current) {
      return merge && pool ? pool->MergeAttrib(layoutStyle, current, base, 1) : layoutStyle;
    };
    if (c < Cells().Columns.Count())
      if (TssColumn* col = Cells().Columns.Get(c)) col->StyleIndex = restyle(col->StyleIndex);
    for (int r = FixedRows() - 1; r <= LastRecord(); ++r) {
      TssCell* cell = Cells().FindCell(r, c);
      if (!cell) continue;
      const int style = restyle(cell->StyleIndex);
      if (style == cell->StyleIndex) continue;
      cell->StyleIndex = style;
      ForceRow(r).Changed |= rcWriteBack;
    }
  }
  // A row with a height of its own keeps it in its record.
  for (int r = FixedRows(); r <= LastRecord(); ++r)
    if (const TExtentsItem* h = RowExtents().GetItem(r); h && h->Value != 0) ForceRow(r).Changed |= rcWriteBack;
}

void TCustumDBSheet::ChangeLayout(int layoutId, bool dropAttributes) {
  if (layoutId == LayoutId()) return;
  const TGridRect rect{FixedCols(), FixedRows(), RealColCount() - 1, std::max(LastRecord(), FixedRows())};
  std::vector<int> oldBase(static_cast<std::size_t>(std::max(RealColCount(), 0)));
  for (int c = FixedCols(); c < RealColCount(); ++c) oldBase[static_cast<std::size_t>(c)] = GetColumnStyle(c);
  BeginAction(saLayoutChanged, rect, 0, 0);
  SelectLayout(layoutId);
  ApplyLayoutStyles(oldBase, !dropAttributes);
  InvalidateGrid();
  EndAction(saLayoutChanged, rect);
}

void TCustumDBSheet::RestoreLayoutAttributes() {
  const TGridRect rect{FixedCols(), FixedRows(), RealColCount() - 1, std::max(LastRecord(), FixedRows())};
  BeginAction(saLayoutChanged, rect, 0, 0);
  // Rows with heights of their own are marked here, so the emptied heights are written.
  ApplyLayoutStyles({}, false);
  ResetView(true);
  EndAction(saLayoutChanged, rect);
}
