// The level sheet's answers to the engine: editable cells, reference texts, total columns,
// rows owning lower levels; and re-rounding a shown level.
#include "data/DBSheet.h"

#include <algorithm>

#include <QKeyEvent>

#include "foundation/SheetCtrl.h"
#include "platform/Sjis.h"

// Answers the grid engine's questions about columns and links from the sheet control, giving 0,
// false, -1 or an empty text when there is none. The editor, focus, key and window overrides run
// the base handling first and then post the pending record. Text and type changes reach the tree
// through FollowingTree, which decides whether the tree is followed at all, and LeaveToWritePass,
// which can put a row off to a write pass. Both rely on fBusy and fChangedRange, shared with the
// loading and writing of a level.
int TCustumDBSheet::DefineCount() const {
  TSheetCtrl* sc = SheetCtrl();
  if (!sc) return 0;
  int n = 0;
  for (int f = 0; f < kLevelDataFields; ++f)
    if (sc->IsFieldDefined(f)) ++n;
  return n;
}

bool TCustumDBSheet::IsColDefined(int col) const { return SheetCtrl() && SheetCtrl()->IsColDefined(col); }

std::string TCustumDBSheet::ColFieldName(int col) const {
  return SheetCtrl() ? SheetCtrl()->ColFieldName(col) : std::string();
}

int TCustumDBSheet::TreeTextColumn() const { return SheetCtrl() ? SheetCtrl()->TreeCol() : -1; }

bool TCustumDBSheet::IsLinkedCell(int row, int col) const {
  TSheetCtrl* sc = SheetCtrl();
  if (!sc) return false;
  const int type = GetRowType(row);
  if (type == rtLinkTan) return sc->GetRefLinkField(col, true) >= 0;
  if (type == rtLinkSyn) return sc->GetExtLinkField(col, true) >= 0;
  return false;
}

bool TCustumDBSheet::CanEditCell(int row, int col) {
  // A live linked cell is filled from the linked record at each load, so a text typed there would
  // be replaced; it is refused before the base class is asked.
  if (!IsColDefined(col) || IsLinkedCell(row, col)) return false;
  return TSpreadSheet::CanEditCell(row, col);
}

bool TCustumDBSheet::CanSizeOrMove() { return DefineCount() > 0 && TSpreadSheet::CanSizeOrMove(); }

void TCustumDBSheet::CloseEditor(bool AStore) {
  // The base class goes first, so that what the editor stores is in the row before the record is
  // posted.
  TSpreadSheet::CloseEditor(AStore);
  (void)PostPendingRecord();  // reported through OnWriteError; the row stays changed
}

void TCustumDBSheet::focusOutEvent(QFocusEvent* event) {
  TSpreadSheet::focusOutEvent(event);
  (void)PostPendingRecord();  // reported through OnWriteError; the row stays changed
}

void TCustumDBSheet::keyPressEvent(QKeyEvent* event) {
  // Read before the base handling, which may close the editor: an Escape that ends editing must
  // not count as one pressed outside it.
  const bool escape = event->key() == Qt::Key_Escape && !EditorMode();
  TSpreadSheet::keyPressEvent(event);
  if (escape) (void)PostPendingRecord();  // reported through OnWriteError; the row stays changed
}

void TCustumDBSheet::changeEvent(QEvent* event) {
  TSpreadSheet::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow())
    (void)PostPendingRecord();  // reported through OnWriteError; the row stays changed
}

std::string TCustumDBSheet::CellReferenceText(int row, int col, int ownRow, int mark) {
  std::string text = mark == rmTab || mark == rmSecond ? "!" : "";
  text += GetColumnLetters(col);
  // The own row and a second value read as line 0; the line is written only where it shows.
  if (mark == rmSecond || (mark != rmTab && row <= 1002 && (OnlyColRefer() || row == ownRow)) || row < FixedRows())
    text += '0';
  else
    text += std::to_string(DataLine(row));
  return text;
}

int TCustumDBSheet::GetUpperColumn(int col) { return SheetCtrl() ? SheetCtrl()->GetColUpperTotal(col) : -1; }

int TCustumDBSheet::GetLowerSourceColumn(int col) {
  TSheetCtrl* sc = SheetCtrl();
  if (!sc) return -1;
  for (int f = 0; f < kLevelDataFields; ++f) {
    if (!sc->IsFieldDefined(f)) continue;
    const int upper = sc->GetFieldUpperTotal(f);
    // Upper totals are field numbers while col counts the fixed columns: with two of these, a
    // field 5 totalling into field 3 answers column 5 with 7. The first match wins. The test for
    // upper >= 0 keeps a field without a total from matching the column just before the data.
    if (upper >= 0 && upper == col - FixedCols()) return f + FixedCols();
  }
  return -1;
}

bool TCustumDBSheet::HasLowerData(int firstRow, int lastRow, bool anyOwner) {
  for (int r = firstRow; r <= lastRow; ++r) {
    const int type = GetRowType(r);
    if (type == rtLowerData || (anyOwner && type == rtLowerEmpty)) return true;
  }
  return false;
}

std::string TCustumDBSheet::GetRowCaption(int row, bool forTree) const {
  const int col = TreeTextColumn();
  std::string text = col >= 0 ? GetCellDisplayText(row, col) : std::string();
  if (!forTree) return text;
  // The limit is in bytes, and a plain cut could split a two-byte Shift-JIS character. An empty
  // caption becomes the line number, such as "(5)", so that the node still has a label.
  if (text.size() >= 256) text = vela::SjisTruncate(text, 255);
  if (text.empty()) text = "(" + std::to_string(DataLine(row)) + ")";
  return text;
}

void TCustumDBSheet::ApplyColumnRounding(int firstCol, int count) {
  if (count <= 0) return;
  const TGridRect rect{firstCol, 0, firstCol + count - 1, std::max(LastRecord(), FixedRows())};
  BeginAction(saRoundingApplied, rect, 0, 0);
  for (int c = firstCol; c < firstCol + count; ++c) {
    const int code = GetColumnRoundCode(c);
    ForceColumn(c).RoundCode = static_cast<std::int8_t>(code);
    // Starts one row above the data, at the totals row. Only existing cells are visited, and a row
    // is marked for writing only where SetRoundCode reports true.
    for (int r = FixedRows() - 1; r <= LastRecord(); ++r) {
      TssCell* cell = Cells().FindCell(r, c);
      if (cell && cell->SetRoundCode(r, c, code)) ForceRow(r).Changed |= rcWriteBack;
    }
  }
  // A replay over every level leaves the recalculation to its end.
  if (!Replaying()) RecalcAll();
  EndAction(saRoundingApplied, rect);
}

void TCustumDBSheet::RepaintSideCell(int row) {
  if (ColSideDrawing() == 2 && (DataBaseType() == 1 || DataBaseType() == 2)) InvalidateRecordRange({2, row, 2, row});
}

// ---- keeping the tree in step ----

TLevelTreeLink* TCustumDBSheet::FollowingTree() const {
  // ShowLevel switches tracking off while it loads, so the RowTypeChanged calls made by
  // LoadDataRow stop here.
  return fTree && !Replaying() && Tracking() && LevelShown() ? fTree : nullptr;
}

// Without the full item view only rows owning a lower level have nodes. Reads fTree unchecked, so
// callers get a tree from FollowingTree first.
bool TCustumDBSheet::NodeRow(int rowType) const {
  return fTree->FullItemView() || rowType == rtLowerEmpty || rowType == rtLowerData;
}

// True tells the caller to leave the node alone. While busy, the row is marked rcTreeItem even
// when the answer is false and the caller updates the node at once.
bool TCustumDBSheet::LeaveToWritePass(int row) {
  if (fBusy) {
    if (TssRow* r = GetRow(row)) r->Changed |= rcTreeItem;
    const TGridRect& c = fChangedRange;
    // An all-zero rectangle means that nothing has changed, as the load sets it; without this test
    // it would take in row 0.
    const bool inRange = row >= c.Top && row <= c.Bottom && !(c.Left == 0 && c.Top == 0 && c.Right == 0 && c.Bottom == 0);
    return fTree->IsRebuildRequested() || inRange;
  }
  // The sheet's own write passes lock the tree; they bring the node up to date.
  return fTree->SyncLocked();
}

void TCustumDBSheet::DisplayTextChanged(int row, int col) {
  TLevelTreeLink* tree = FollowingTree();
  if (!tree || row < FixedRows() || col != TreeTextColumn()) return;
  const int id = GetRowId(row);
  // LeaveToWritePass comes last because it can mark the row; rows without a record or a node must
  // not be marked.
  if (id == -1 || !NodeRow(GetRowType(row)) || LeaveToWritePass(row)) return;
  if (!tree->FullItemView() && !tree->HasRowNode(fOwnerId, id))
    tree->ShowRowNode(fOwnerId, id, DataLine(row), GetRowCaption(row, true), GetRowType(row));
  else
    tree->SetRowNodeCaption(fOwnerId, id, DataLine(row), GetCellDisplayText(row, col));
}

void TCustumDBSheet::RowTypeChanged(int row, int oldType) {
  TLevelTreeLink* tree = FollowingTree();
  if (!tree || row < FixedRows()) return;
  const int id = GetRowId(row);
  const int type = GetRowType(row);
  // The old type counts too: a row that stops owning a lower level may still have a node, whose
  // image must change. Such a row never gets a new node in the reduced view.
  if (id == -1 || (!NodeRow(type) && !NodeRow(oldType)) || LeaveToWritePass(row)) return;
  if (NodeRow(type) && !tree->FullItemView() && !tree->HasRowNode(fOwnerId, id))
    tree->ShowRowNode(fOwnerId, id, DataLine(row), GetRowCaption(row, true), type);
  else
    tree->SetRowNodeImage(fOwnerId, id, type);
}

void TCustumDBSheet::RefreshRowNode(int row) {
  TLevelTreeLink* tree = FollowingTree();
  // LeaveToWritePass is not asked here, so the node is updated even while the sheet is busy or the
  // tree is locked.
  if (!tree || tree->IsRebuildRequested()) return;
  const int id = GetRowId(row);
  const int type = GetRowType(row);
  if (id == -1 || !NodeRow(type)) return;
  if (!tree->FullItemView() && !tree->HasRowNode(fOwnerId, id))
    tree->ShowRowNode(fOwnerId, id, DataLine(row), GetRowCaption(row, true), type);
  else
    tree->SetRowNodeImage(fOwnerId, id, type);
}

// Moves the tree only while the sheet has the focus, whereas GoToRecord moves the sheet only while
// it has not, so the two do not answer each other in a loop.
void TCustumDBSheet::SyncTreeSelection(int row) {
  // Not while the user points at a reference or drags rows, nor while the sheet itself moves.
  if (!fTree || !hasFocus() || fBusy || Replaying() || GetSharedState() != 0) return;
  if (const int id = GetRowId(row); id != -1) fTree->SelectRecord(id);
}
