// Level sheet: rows dragged onto a level sheet of another area are transferred through the
// columns the area definitions link, and may be linked back; rows copied inside a sheet arrive
// as new records without lower levels.
#include <algorithm>

#include "data/DBSheet.h"
#include "foundation/FileHelpers.h"
#include "foundation/SheetCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

using vela::SjisFromUtf8;

namespace {
// The column of the higher area that a column of the lower one takes its value from.
int LinkedCol(const TSheetCtrl* lower, int higherType, int col, bool linkOnly) {
  // Without a controller the answer is -1, which callers skip as a column that has no link.
  if (!lower) return -1;
  return higherType == 1 ? lower->GetRefLinkCol(col, linkOnly) : lower->GetExtLinkCol(col, linkOnly);
}
int LinkRowType(int higherType) { return higherType == 1 ? rtLinkTan : rtLinkSyn; }
}  // namespace

// Accepts a drag only from another level sheet of a different area type in the same owner window,
// and only while that sheet is the registered drag source with shared state 2. Drag-over and drop
// both ask here, so they agree on what may be transferred.
TCustumDBSheet* TCustumDBSheet::TransferSource(QObject* source) const {
  auto* s = dynamic_cast<TCustumDBSheet*>(source);
  if (!s || s == this || s->DataBaseType() == DataBaseType() || s->OwnerWindow() != OwnerWindow()) return nullptr;
  if (GetDragSource() != s || GetSharedState() != 2) return nullptr;
  return s;
}

// The current cell follows the pointer during the drag. That is more than feedback: CheckTransfer
// and TransferDrop take CurrentRecord() as the drop row, so the row set here decides where the
// data goes. Objects that are not another level sheet go to the base class.
bool TCustumDBSheet::DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) {
  TCustumDBSheet* source = dynamic_cast<TCustumDBSheet*>(ASource);
  if (!source || source == this) return TSpreadSheet::DropSiteDragOver(ASource, APos, AState);
  if (AState == vela::TDragState::dsDragLeave || !TransferSource(ASource)) return false;
  const QPoint p = viewport()->mapFrom(this, APos);
  const TGridRect cell = CellAtPoint(p.x(), p.y());
  if (cell.Top <= 0) return false;
  const int row = RecordOfRow(cell.Top);
  // The column stays where the user had it, moved right only if it lies in the fixed columns.
  const int col = std::max(CurrentCell().Left, FixedCols());
  if (row >= FixedRows()) {
    // On becoming the drop target, a pointer above or below the viewport is accepted without
    // moving the current row.
    if (GetDropTarget() != this) {
      if (p.y() < 0 || p.y() >= viewport()->height()) return true;
      SetDropTarget(this);
    }
    if (row != CurrentRecord()) SetCurrentCell(col, RecordToRow(row, false), true, true);
  } else if (GetDropTarget() == this && CurrentRecord() > FixedRows()) {
    // Over the fixed rows each event steps one record up, stopping at the first record, so rows
    // above the current one can still be reached.
    SetCurrentCell(col, RecordToRow(CurrentRecord() - 1, false), true, true);
  }
  return true;
}

// A standard exception from the transfer is reported here instead of leaving the drop handler, and
// the base class finishes the drop in that case too.
void TCustumDBSheet::DropSiteDragDrop(QObject* ASource, const QPoint& APos) {
  if (TCustumDBSheet* source = TransferSource(ASource)) {
    try {
      TransferDrop(source);
    } catch (const std::exception& e) {
      ReportWriteError(e.what());
    }
  }
  TSpreadSheet::DropSiteDragDrop(ASource, APos);
}

// Returns 0 when the transfer can go ahead, -1 when the sheets do not fit together, 1 without link
// columns, 2 without source data and 3 without a valid target. On 0, rect is the source selection
// trimmed to the first and last row holding a linked value: with rows 5 to 9 selected and values
// only in 6 and 8, it becomes 6 to 8. Empty rows in between stay, so offsets match on both sides.
int TCustumDBSheet::CheckTransfer(TCustumDBSheet* source, TGridRect& rect) {
  if (!source || !SheetCtrl() || !source->SheetCtrl() || source->DataBaseType() == DataBaseType()) return -1;
  rect = source->GetRecordSelection();
  // Links are defined on the sheet with the lower area type, whichever way the data moves. Pulling
  // means that this sheet is the lower one: it fills its column c from column l of the source;
  // otherwise c of the source goes into l here.
  const bool pulling = DataBaseType() < source->DataBaseType();
  const int higher = pulling ? source->DataBaseType() : DataBaseType();
  const TCustumDBSheet* lower = pulling ? this : source;
  if (!lower->HasLinkColumns(LinkRowType(higher), false)) return 1;
  if (rect.Left != 0 || rect.Top < source->FixedRows()) return 2;
  rect.Bottom = std::min(rect.Bottom, source->LastRecord());
  auto holdsValue = [&](int row) {
    for (int c = FixedCols(); c < ColCount(); ++c) {
      const int l = LinkedCol(lower->SheetCtrl(), higher, c, false);
      if (l <= 0) continue;
      const int from = pulling ? l : c;
      if (!(*source->GetCell(row, from)).GetValueText().empty()) return true;
    }
    return false;
  };
  int first = -1, last = -1;
  for (int r = rect.Top; r <= rect.Bottom; ++r)
    if (holdsValue(r)) {
      if (first < 0) first = r;
      last = r;
    }
  if (first < 0) return 2;
  rect.Top = first;
  rect.Bottom = last;
  const int target = CurrentRecord();
  // The block must fit in the present row count, even though rows will be inserted: 3 rows dropped
  // on row 10 need a RowCount() of at least 13.
  if (target < FixedRows() || RowCount() < target + (last - first + 1)) return 3;
  return 0;
}

void TCustumDBSheet::TransferDrop(TCustumDBSheet* source) {
  TGridRect rect;
  switch (CheckTransfer(source, rect)) {
    case -1: return;
    case 1: ShowMessageDialog(SjisFromUtf8("リンク情報が設定されていません。"), vela::mtWarning, vela::mbOK); return;
    case 2: ShowMessageDialog(SjisFromUtf8("転送元に有効なデータがありません。"), vela::mtWarning, vela::mbOK); return;
    case 3: ShowMessageDialog(SjisFromUtf8("転送先が有効でありません。"), vela::mtWarning, vela::mbOK); return;
    default: break;
  }
  if (ShowMessageDialog(SjisFromUtf8("データを転送します。よろしいですか？"), vela::mtConfirmation,
                        vela::mbOK | vela::mbCancel) != vela::mrOk)
    return;
  const int target = CurrentRecord();
  const int count = rect.Bottom - rect.Top + 1;
  // The whole drop is one undo step: the rows from the drop row down as they were, the
  // inserted and filled rows sharing the generation drawn here.
  bool moved = false;
  RunTransferStep({0, target, RealColCount() - 1, RowCount() - 1}, [&] {
    if (!InsertRows(target, count, true, false)) return false;
    // The result is kept apart from the return value: the rows are already inserted, so the step
    // must remain undoable even if no value arrived.
    moved = TransferRows(source, rect, target);
    return true;
  });
  // The user's work continues where the rows arrived; the undo command is offered there.
  if (moved && isVisible()) setFocus();
  if (moved && NeedsLinkBack(source, rect, target) &&
      ShowMessageDialog(SjisFromUtf8("転送元のデータにリンク情報を設定しますか？"), vela::mtConfirmation,
                        vela::mbYes | vela::mbNo) == vela::mrYes) {
    (void)source->PostPendingRecord();  // reported; the row stays changed for the action's write
    LinkSourceRows(source, rect, target);
    source->viewport()->update();
    // One undo command puts back both sides of the drop.
    if (TUndoRedoCtrl* ctrl = UndoRedoCtrl(); ctrl && ctrl->Sheet() == static_cast<TUndoSheetLink*>(this))
      if (TUndoRedoObject* shared = ctrl->UndoRedoObject()) shared->SetControl(this);
  }
}

// Runs the body as one undo step with tree and controls locked. The body returns false only if it
// changed nothing, because the undo step is then discarded.
bool TCustumDBSheet::RunTransferStep(const TGridRect& step, const std::function<bool()>& body) {
  (void)PostPendingRecord();  // reported; the row stays changed for the level's write
  ResetUndo(nullptr);
  GetNewUndo(true);
  fTransfer = true;
  // While this is set, CellChanged does not write each entered cell through to the table.
  fBusy = true;
  if (fTree) fTree->LockSync(true);
  SetControlsDisabled(true);
  BeginSnapshotUndo(ukStructureLast, step, spFormulaTexts | spRowHeights);
  bool changed = false;
  try {
    changed = body();
  } catch (...) {
    // The state is put back before rethrowing; otherwise the sheet would stay busy and the tree
    // and controls locked.
    EndUndo(true);
    ResetUndo(nullptr);
    EndTransferStep();
    throw;
  }
  EndUndo(true);
  // A refused insertion changed nothing: no step to undo.
  if (!changed) ResetUndo(nullptr);
  EndTransferStep();
  return changed;
}

void TCustumDBSheet::EndTransferStep() {
  SetControlsDisabled(false);
  if (fTree) fTree->LockSync(false);
  fBusy = false;
  fTransfer = false;
  // Last, because a tree rebuild needs the locks released first.
  CatchUpTree();
}

// Fills the inserted rows from the source rows at the same offset and returns whether at least one
// row received a value.
bool TCustumDBSheet::TransferRows(TCustumDBSheet* source, const TGridRect& rect, int targetRow) {
  if (!source || rect.Left != 0 || targetRow < FixedRows() || source->DataBaseType() == DataBaseType()) return false;
  const bool pulling = DataBaseType() < source->DataBaseType();
  const int higher = pulling ? source->DataBaseType() : DataBaseType();
  const TSheetCtrl* lower = pulling ? SheetCtrl() : source->SheetCtrl();
  const TGridRect action{0, targetRow, ColCount() - 1, std::min(targetRow + rect.Bottom - rect.Top, RowCount() - 1)};
  BeginAction(saRowsTransferred, action, 0, 0);
  bool any = false;
  for (int i = 0; i <= rect.Bottom - rect.Top; ++i) {
    const int from = rect.Top + i, to = targetRow + i;
    // Only rows without a record are filled, so existing records are not overwritten.
    if (to >= RowCount() || GetRowId(to) != -1) continue;
    bool received = false;
    for (int c = FixedCols(); c < (pulling ? ColCount() : source->ColCount()); ++c) {
      const int l = LinkedCol(lower, higher, c, false);
      if (l <= 0) continue;
      // The value text is taken, not the entry, so a source formula arrives as its result.
      const std::string text = (*source->GetCell(from, pulling ? l : c)).GetValueText();
      if (text.empty()) continue;
      const int into = pulling ? c : l;
      if (!received) {
        // Column formulas go in once per row, at its first value and before it is entered, so
        // transferred values replace them and not the reverse. Rows that receive nothing stay
        // empty.
        if (pulling)
          FillColumnFormulas(to, c, source->DataBaseType());
        else
          ApplyRowColumnFormulas(to, l);
      }
      EnterCellText(to, into, text, false);
      SetInputError(0);
      received = true;
    }
    if (!received) continue;
    any = true;
    // A pulled row can point to its source row only if that row already has a record ID.
    if (pulling && HasLinkColumns(LinkRowType(higher), true) && source->GetRowId(from) != -1) {
      SetRowType(to, LinkRowType(higher));
      SetRowLinkId(to, source->GetRowId(from));
    }
    ForceRow(to).Changed |= rcWriteBack;
  }
  // Totals and formulas are brought up to date before EndAction, where the rows get their records.
  RecomputeTotalRanges();
  RecalcAll();
  // The new rows get their records (and IDs) here, so that the source can link to them.
  EndAction(saRowsTransferred, action);
  return any;
}

void TCustumDBSheet::FillColumnFormulas(int row, int exceptCol, int sourceType) {
  for (int c = FixedCols(); c < ColCount(); ++c) {
    if (c == exceptCol || !HasColumnFormula(c)) continue;
    // Columns supplied by the link do not take the column formula.
    if (LinkedCol(SheetCtrl(), sourceType, c, true) >= 0) continue;
    // A refused entry must not leave an old value in the column.
    if (!EnterCellText(row, c, ".", false)) ClearCell(row, c, false, false);
    SetInputError(0);
  }
}

// Tells whether at least one source row can be linked to its new row. It also resets dead links on
// the way, which is why the loop runs through all rows instead of stopping at the first hit.
bool TCustumDBSheet::NeedsLinkBack(TCustumDBSheet* source, const TGridRect& rect, int targetRow) {
  if (!source || source->DataBaseType() >= DataBaseType() || DataBaseType() < 1) return false;
  if (!source->HasLinkColumns(LinkRowType(DataBaseType()), true)) return false;
  bool result = false;
  for (int i = 0; i <= rect.Bottom - rect.Top; ++i) {
    const int from = rect.Top + i;
    if (GetRowId(targetRow + i) == -1) continue;
    const int type = source->GetRowType(from);
    if (type == rtNormal) {
      result = true;
      continue;
    }
    if (type != rtLinkTan && type != rtLinkSyn) continue;
    // Stays 0 if the link type does not belong to the source's area, so such a link is reset like
    // one whose row is gone.
    int state = 0;
    if (type == rtLinkTan && source->DataBaseType() == 0)
      state = source->CheckTanLink(source->GetRowLinkId(from));
    else if (type == rtLinkSyn && source->DataBaseType() != 2)
      state = source->CheckSynLink(source->GetRowLinkId(from));
    if (state == 0) {
      // A link to a removed row: the row is linked anew.
      source->SetRowType(from, rtNormal);
      source->SetRowLinkId(from, -1);
      source->ForceRow(from).Changed |= rcWriteBack;
      result = true;
    }
  }
  return result;
}

// Points each source row to the record of the row at the same offset: with rect.Top 6 and
// targetRow 10, source row 8 gets the ID of row 12.
void TCustumDBSheet::LinkSourceRows(TCustumDBSheet* source, const TGridRect& rect, int targetRow) {
  if (!source || source->DataBaseType() >= DataBaseType() || DataBaseType() < 1) return;
  const int higher = DataBaseType();
  const TGridRect action{0, rect.Top, source->RealColCount() - 1, rect.Bottom};
  source->BeginAction(saTransferLinks, action, 0, 0);
  source->BeginSnapshotUndo(ukStructure, action, {});
  for (int i = 0; i <= rect.Bottom - rect.Top; ++i) {
    const int from = rect.Top + i, to = targetRow + i;
    const int id = GetRowId(to);
    // Rows that still carry a valid link keep it; NeedsLinkBack has already turned dead ones back
    // to rtNormal.
    if (id == -1 || source->GetRowType(from) != rtNormal) continue;
    source->SetRowType(from, LinkRowType(higher));
    source->SetRowLinkId(from, id);
    source->ForceRow(from).Changed |= rcWriteBack;
    for (int c = source->FixedCols(); c < source->ColCount(); ++c) {
      const int l = LinkedCol(source->SheetCtrl(), higher, c, true);
      if (l <= 0) continue;
      // The link-only columns take the values of the row now linked to, so both sides agree.
      source->EnterCellText(from, c, (*GetCell(to, l)).GetValueText(), false);
      source->SetInputError(0);
    }
  }
  source->RecomputeTotalRanges();
  source->RecalcAll();
  source->EndUndo(true);
  source->EndAction(saTransferLinks, action);
}

void TCustumDBSheet::RecordsCopied(int AFrom, int ATo, int ACount) {
  // A target inside the block itself is ignored: for 3 rows from row 5, targets 5 to 7 do nothing,
  // while 8 is valid.
  if (AFrom == ATo || ACount < 1 || (AFrom < ATo && ATo <= AFrom + ACount - 1)) return;
  if (AFrom < 0 || AFrom + ACount - 1 >= RowCount() || ATo < 0 || ATo >= RowCount()) return;
  // Where the copied block stands once the empty rows are in.
  const int top = ATo > AFrom ? AFrom : AFrom + ACount;
  // Everything from the first row that moves or changes is the undo step's.
  RunTransferStep({0, std::min(ATo, top), RealColCount() - 1, RowCount() - 1}, [&] {
    // Inserting above the block pushes it down: 3 rows copied from 5 to 2 are read at 8 to 10,
    // whereas for a target of 9 they stay at 5 to 7.
    if (!InsertRows(ATo, ACount, true, false)) return false;
    // Refused only for a block outside the sheet, which the checks above rule out.
    (void)CopyRowsInto(TGridRect{0, top, ColCount() - 1, top + ACount - 1}, ATo);
    return true;
  });
}

void TCustumDBSheet::CatchUpTree() {
  if (!fTree) return;
  // The request is only noted here; during a replay it stays pending.
  if (fTree->TooManyNodes()) fTree->RequestRebuild();
  // A column operation being replayed rewrites every level; the tree is rebuilt after it.
  if (!Replaying()) fTree->RebuildIfRequested();
}

// Copies by re-entering each cell's text, so formulas are entered anew in the target row. The
// target rows must already exist.
bool TCustumDBSheet::CopyRowsInto(const TGridRect& block, int targetRow) {
  const int count = block.Bottom - block.Top + 1;
  if (count < 1 || targetRow < FixedRows() || targetRow + count > RowCount()) return false;
  const TGridRect action{0, targetRow, ColCount() - 1, targetRow + count - 1};
  BeginAction(saRowsCopied, action, 0, 0);
  for (int n = 0; n < count; ++n) {
    const int from = block.Top + n, to = targetRow + n;
    // Comes before the row check, since a row may have a height but no row data.
    if (const int h = RowExtents().GetItem(from) ? RowExtents().GetItem(from)->Value : 0) StoreRowMmmHeight(to, h, false);
    const TssRow* src = GetRow(from);
    if (!src) continue;
    // The copy has no lower level, so a type that tells of one falls back to normal.
    const int type = src->RowType == rtLowerEmpty || src->RowType == rtLowerData ? static_cast<int>(rtNormal) : src->RowType;
    TssRow& dst = ForceRow(to);
    dst.RowType = static_cast<std::uint8_t>(type);
    dst.RowFlags = src->RowFlags;
    dst.LinkId = src->LinkId;
    dst.Factor = src->Factor;
    // Without an ID the row is written as a new record instead of overwriting the original's.
    dst.RecordId = -1;
    dst.Changed |= rcWriteBack;
    for (int c = FixedCols(); c < ColCount(); ++c) {
      const TssCell* cell = Cells().FindCell(from, c);
      if (!cell) continue;
      const std::string entry = cell->GetEntryText();
      const int kind = cell->Kind;
      if (!entry.empty()) {
        // Kind 15 is stored directly with its text; an entry that is refused is kept as kind 14,
        // so the text is not lost.
        if (kind == 15)
          SetCellError(to, c, 15, entry);
        else if (!EnterCellText(to, c, entry, false))
          SetCellError(to, c, 14, entry);
        SetInputError(0);
      }
      // Rounding and style follow the entry because that is what creates the cell.
      if (TssCell* made = Cells().FindCell(to, c)) {
        made->SetRoundCode(to, c, cell->RoundCode);
        made->SetStyle(cell->StyleIndex);
      }
    }
    // Special row types, such as links, keep the copied type; the others are determined from the
    // new content.
    if (type <= rtNormal) UpdateRowType(to);
  }
  RecomputeTotalRanges();
  RecalcAll();
  EndAction(saRowsCopied, action);
  RowExtentsChanged();
  viewport()->update();
  return true;
}
