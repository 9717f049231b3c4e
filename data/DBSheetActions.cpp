// Structure and range actions of a level sheet: the pending record is posted when an action
// starts, removed rows keep their records stamped with the action's undo generation, and the
// rows the action touched are rewritten in one pass when it ends.
#include <algorithm>

#include "data/DBSheet.h"
#include "platform/Table.h"

namespace {

bool IsEmptyRect(const TGridRect& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

// Inserts shift rows down: writing from the bottom up never meets a LINE still held below.
bool BottomUp(int action) { return action == 1 || action == 24; }

// Column actions on an edited record rewrite every column, so moved cells and the emptied
// column are both stored.
bool AllColumns(int action) { return action == 2 || action == 4 || action == 6 || action == 8; }

}  // namespace

void TCustumDBSheet::BeginAction(int action, const TGridRect& rect, int firstLostRecord, int lostRecordCount) {
  if (!Tracking()) return;
  if (!fTransfer) {
    PostPendingRecord();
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
  try {
    if (!LocateRecord(recordId)) return;
    t.Edit();
    t.FieldByName("UNDO").SetAsInteger(GetNewUndo(false));
    t.Post();
  } catch (const std::exception& e) {
    if (t.State() != vela::TDataSetState::Browse) t.Cancel();
    ReportWriteError(e.what());
    return;
  }
  if (fTree) fTree->RemoveRowNode(recordId);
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
      if (fTree && range.Top <= range.Bottom && (action == 5 || action == 25 || fTree->TooManyNodes()))
        fTree->RequestRebuild();
      const bool up = BottomUp(action);
      for (int i = range.Top; i <= range.Bottom; ++i) {
        const int row = up ? range.Bottom - (i - range.Top) : i;
        if (GetRow(row)) {
          const TPassRow w = WritePassRow(row, 2, AllColumns(action));
          if (!w.ok) passOk = false;
          if (!fTree || !w.written || w.gone || GetRowId(row) == -1) continue;
          if (action == 5 || action == 18 || action == 25) continue;
          if ((action == 0 || action == 19) && !(w.inserted || w.nodeUpdate))
            fTree->RefreshRowNode(GetRowId(row));
          else
            fTree->UpdateRowNode(GetRowId(row), DataLine(row), w.inserted);
        } else if (const TExtentsItem* h = RowExtents().GetItem(row); h && h->Value != 0) {
          Table()->Insert();
          if (!WriteRow(row, 3)) passOk = false;
          if (fTree && GetRowId(row) != -1) fTree->UpdateRowNode(GetRowId(row), DataLine(row), true);
        }
      }
      return passOk;
    });
    PositionOnCurrentCell();
    CloseIDBatch();
  }
  release();
  if (!fTransfer && fTree && (fTree->IsRebuildRequested() || fTree->TooManyNodes())) fTree->RebuildTree();
  if (!fTransfer) fBusy = false;
  TSpreadSheet::EndAction(action, rect);
  // What did not reach the table keeps the sheet modified; the next pass writes it again.
  if (!ok) SetModified(true);
}
