// Writing rows back: write-through of typed cells, posting the pending record, writing a whole
// level, record IDs. A failed write keeps the row in the sheet, marked changed, and reports.
#include "data/DBSheet.h"
#include "data/DBSheetLoaded.h"

#include <QLoggingCategory>

#include "foundation/GridCtrl.h"
#include "platform/Log.h"
#include "platform/Table.h"
#include "platform/TableChanges.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

Q_DECLARE_LOGGING_CATEGORY(lcDBSheet)

namespace {

bool Open(const vela::TTable& t) {
  return t.State() == vela::TDataSetState::Edit || t.State() == vela::TDataSetState::Insert;
}

void CancelOpen(vela::TTable& t) {
  if (Open(t)) t.Cancel();
}

// Typed texts fit by the input limit; a formula's text result may not. Its value is computed
// again when the level is shown, so it is left out, not cut.
bool StorableValueText(const std::string& text) { return text.size() <= kBlobTextLimit; }

}  // namespace

void TCustumDBSheet::ReportWriteError(const std::string& reason) {
  qCWarning(lcDBSheet) << "level" << fOwnerId << "not written:" << reason.c_str();
  fHeld = true;  // the next write that reaches the table writes what waits
  ++fErrorsReported;
  if (OnWriteError) OnWriteError(this, reason);
}

// ---- IDs ----

int TCustumDBSheet::NewRecordID() {
  if (fBatchOpen && fBatchId <= 0) {
    // The batch is drawn at the pass's first insert: a pass that inserts nothing asks for none.
    fBatchId = OnGetNewID ? OnGetNewID(this) : -1;
    fBatchOpen = fBatchId > 0;
    if (!fBatchOpen) return fBatchId;
  }
  if (fBatchOpen) {
    // The highest ID closes the batch: the next insert asks again, and is told there is none.
    if (fBatchId == std::numeric_limits<int>::max()) fBatchOpen = false;
    return fBatchOpen ? fBatchId++ : fBatchId;
  }
  return OnGetNewID ? OnGetNewID(this) : -1;
}

void TCustumDBSheet::OpenIDBatch() {
  fBatchId = -1;
  fBatchOpen = true;
}

void TCustumDBSheet::CloseIDBatch() {
  fBatchId = -1;
  fBatchOpen = false;
}

// ---- rows ----

bool TCustumDBSheet::IsEmptyRow(int row) const {
  const TExtentsItem* h = RowExtents().GetItem(row);
  if (h && h->Value != 0) return false;
  TssRow* r = GetRow(row);
  if (!r) return true;
  if (r->RowType > rtNormal || r->RowFlags != 0 || r->LinkId != -1) return false;
  for (int i = 0; i < r->Count(); ++i)
    if (TssCell* c = r->GetCell(i); c && c->Kind != cvEmpty) return false;
  return true;
}

void TCustumDBSheet::NoteWritten(int row, bool newId) {
  if (newId) RepaintSideCell(row);
  if (!fInPass) return;
  fPassRows.push_back(row);
  if (newId) fPassNewIds.push_back(row);
}

// A failed pass was rolled back: what it wrote is to be written again.
void TCustumDBSheet::ForgetPass(bool failed) {
  if (failed) {
    for (int row : fPassNewIds)
      if (TssRow* r = GetRow(row)) r->RecordId = -1;
    for (int row : fPassRows) ForceRow(row).Changed |= rcWriteBack;
    for (const auto& [row, id] : fPassRemoved) {
      TssRow& r = ForceRow(row);
      if (r.RecordId == -1) r.RecordId = id;
      r.Changed |= rcWriteBack;
    }
  }
  fPassRemoved.clear();
  fPassRows.clear();
  fPassNewIds.clear();
}

// Opens the row's record when the table is browsing; false when nothing is to be written.
bool TCustumDBSheet::OpenRowRecord(int row, bool compareLine, bool always) {
  vela::TTable& t = *Table();
  const int id = GetRowId(row);
  if (id == -1) {
    if (!always) return false;
    t.Insert();
    t.FieldByName("PARENT").SetAsInteger(fOwnerId);
    t.FieldByName("LINE").SetAsInteger(DataLine(row));
    return true;
  }
  if (!LocateRecord(id)) return false;
  if (t.FieldByName("PARENT").AsInteger() != fOwnerId) return false;
  if (compareLine && t.FieldByName("LINE").AsInteger() != DataLine(row)) return false;
  t.Edit();
  return true;
}

void TCustumDBSheet::WriteCell(int row, int col) {
  if (row < FixedRows() || !HasTableField(col) || !fDataLink.Active()) return;
  vela::TTable& t = *Table();
  TssCell* cell = Cells().FindCell(row, col);
  // The open record must be this row's: a record left open for another row is completed first.
  if (Open(t) && (t.FieldByName("PARENT").AsInteger() != fOwnerId ||
                  t.FieldByName("LINE").AsInteger() != DataLine(row))) {
    if (!PostPendingRecord()) return;
  }
  if (!Open(t) && !OpenRowRecord(row, true, cell != nullptr)) return;
  TBlobCellRecord rec;
  if (cell) {
    // The change marks stay until the record is posted, so a cancelled post writes it again.
    rec.Kind = 9;
    rec.ValueKind = cell->GetBlobKind(row);
    rec.RoundCode = cell->RoundCode;
    rec.StyleIndex = cell->StyleIndex;
    rec.InputText = cell->GetEntryText();
    rec.ValueText = cell->GetStoreValueText();
    rec.SecondValue = cell->SecondValue;
    if (!StorableValueText(rec.ValueText)) {
      ReportWriteError("the value of cell " + std::to_string(row) + "," + std::to_string(col) +
                       " is too long to be stored and is computed again when the level is shown");
      rec.ValueText.clear();
    }
  }
  WriteCellBlob(t.FieldByName(std::to_string(col - FixedCols())), rec);
}

void TCustumDBSheet::ClearTableCell(int row, int col) {
  if (row < FixedRows() || !HasTableField(col) || !fDataLink.Active()) return;
  vela::TTable& t = *Table();
  if (!Open(t) && !OpenRowRecord(row, false, true)) return;
  WriteCellBlob(t.FieldByName(std::to_string(col - FixedCols())), TBlobCellRecord{});
}

bool TCustumDBSheet::WriteRow(int row, int kind) {
  if (row < FixedRows() || !fDataLink.Active()) return true;
  bool gone = false;
  bool ok = true;
  try {
    ok = WriteRowInto(row, kind, gone);
  } catch (...) {
    CancelOpen(*Table());
    if (TssRow* r = GetRow(row)) r->Changed |= rcWriteBack;
    throw;
  }
  CancelOpen(*Table());
  return ok;
}

bool TCustumDBSheet::WriteRowInto(int row, int kind, bool& gone) {
  vela::TTable& t = *Table();
  const bool inserting = t.State() == vela::TDataSetState::Insert;
  TssRow* r = GetRow(row);
  const TExtentsItem* ownHeight = RowExtents().GetItem(row);
  const int height = ownHeight ? ownHeight->Value : 0;
  if (!r) {
    if (!inserting || height == 0) return true;
    const int id = NewRecordID();
    if (id == -1) {
      ForceRow(row).Changed |= rcWriteBack;
      ReportWriteError("no record ID for a new row");
      return false;
    }
    t.FieldByName("ID").SetAsInteger(id);
    t.FieldByName("PARENT").SetAsInteger(fOwnerId);
    t.FieldByName("LINE").SetAsInteger(DataLine(row));
    t.FieldByName("IDLINK").SetAsInteger(-1);
    t.FieldByName("IDCODE").Clear();
    t.FieldByName("UNDO").SetAsInteger(0);
    t.FieldByName("ATTR").SetAsInteger(0);
    t.FieldByName("COUNT").SetAsInteger(0);
    t.FieldByName("PERCENT").SetAsFloat(0);
    WriteRowExtent(t.FieldByName("EXTENT"), height);
    CheckLevelRecord(fOwnerId, DataLine(row));
    t.Post();
    ForceRow(row).RecordId = id;
    NoteWritten(row, true);
    return true;
  }
  int newId = -1;
  if (inserting) {
    if (IsEmptyRow(row)) {
      t.Cancel();
      FreeRow(row);
      gone = true;
      return true;
    }
    newId = NewRecordID();
    if (newId == -1) {
      // The row stays as typed; the next write asks again.
      t.Cancel();
      r->Changed |= rcWriteBack;
      ReportWriteError("no record ID for a new row");
      return false;
    }
    t.FieldByName("ID").SetAsInteger(newId);
  }
  t.FieldByName("PARENT").SetAsInteger(fOwnerId);
  t.FieldByName("LINE").SetAsInteger(DataLine(row));
  int lastCol = kind == 3 ? RealColCount() - 1 : (inserting ? 0 : t.FieldByName("COUNT").AsInteger());
  if (kind != 3) lastCol = std::max(lastCol, GetRowCellCount(row));
  lastCol = std::min(lastCol, FixedCols() + kLevelDataFields - 1);
  for (int c = FixedCols(); c <= lastCol; ++c) {
    if (Cells().FindCell(row, c)) {
      WriteCell(row, c);
      DropCellIfEmpty(row, c);
    } else {
      ClearTableCell(row, c);
    }
  }
  const int recordId = newId != -1 ? newId : t.FieldByName("ID").AsInteger();
  r = GetRow(row);
  if (!r || IsEmptyRow(row)) {
    t.FieldByName("UNDO").SetAsInteger(kind == 2 ? GetNewUndo(false) : -1);
    CheckLevelRecord(fOwnerId, DataLine(row));
    t.Post();
    if (r) FreeRow(row);
    gone = true;
    // A rolled-back pass gives the row its ID back, so that the record is removed again.
    if (fInPass && newId == -1) fPassRemoved.emplace_back(row, recordId);
    return true;
  }
  WriteRowFields(row, kind);
  CheckLevelRecord(fOwnerId, DataLine(row));
  t.Post();
  if (newId != -1) r->RecordId = newId;
  r->Changed = 0;
  for (int i = 0; i < r->Count(); ++i)
    if (TssCell* c = r->GetCell(i)) c->MarkChanged(0);
  NoteWritten(row, newId != -1);
  return true;
}

void TCustumDBSheet::WriteRowFields(int row, int /*kind*/) {
  vela::TTable& t = *Table();
  TssRow& r = *GetRow(row);
  const int type = r.RowType <= rtNormal ? r.GetEffectiveType() : r.RowType;
  const int attr = r.RowFlags * 256 + type;
  CheckRowAttr(attr, type);
  t.FieldByName("IDLINK").SetAsInteger(r.LinkId);
  t.FieldByName("IDCODE").Clear();
  t.FieldByName("UNDO").SetAsInteger(0);
  t.FieldByName("ATTR").SetAsInteger(attr);
  t.FieldByName("COUNT").SetAsInteger(GetRowCellCount(row));
  t.FieldByName("PERCENT").SetAsFloat(static_cast<double>(r.Factor));
  const TExtentsItem* h = RowExtents().GetItem(row);
  WriteRowExtent(t.FieldByName("EXTENT"), h ? h->Value : 0);
}

bool TCustumDBSheet::PostPendingRecord() {
  if (!LevelShown() || !fDataLink.Active()) return true;
  vela::TTable& t = *Table();
  if (!Open(t) || t.FieldByName("PARENT").AsInteger() != fOwnerId) return true;
  const vela::TChangeMark mark = vela::ChangeMark(t);
  if (fTree) fTree->LockSync(true);
  SetControlsDisabled(true);
  bool ok = true;
  const bool inserting = t.State() == vela::TDataSetState::Insert;
  const int row = t.FieldByName("LINE").AsInteger() + FixedRows() - 1;
  try {
    if (row < FixedRows() || (!inserting && GetRowId(row) != t.FieldByName("ID").AsInteger())) {
      t.Cancel();
    } else {
      const int id = GetRowId(row);
      const bool nodeUpdate = GetRow(row) && ((GetRow(row)->Changed & rcTreeItem) != 0 ||
                                              StoredTypeDiffers(row, t.FieldByName("ATTR").AsInteger()));
      ok = WriteRow(row, 1);
      if (TLevelTreeLink* tree = NodeTree()) {
        if (!GetRow(row))
          tree->RemoveRowNode(id);
        else if ((inserting || nodeUpdate) && GetRowId(row) != -1)
          tree->UpdateRowNode(GetRowId(row), DataLine(row), inserting);
      }
    }
  } catch (const std::exception& e) {
    ok = false;
    ReportWriteError(e.what());
    ReportTableWrite(false);
  }
  CancelOpen(t);
  if (ok && !fInPass && vela::FileChangedSince(t, mark)) ReportTableWrite(true);
  if (TLevelTreeLink* tree = NodeTree()) tree->UpdateOwnerImage(fOwnerId);
  SetControlsDisabled(false);
  if (fTree) fTree->LockSync(false);
  return ok;
}

bool TCustumDBSheet::WriteSettingsRecord() {
  vela::TTable& t = *Table();
  const int totalsRow = FixedRows() - 1;
  const int id = GetRowId(totalsRow);
  if (id == -1) {
    t.Insert();
  } else if (LocateRecord(id)) {
    t.Edit();
  } else {
    return true;
  }
  int newId = -1;
  if (t.State() == vela::TDataSetState::Insert) {
    newId = NewRecordID();
    if (newId == -1) {
      t.Cancel();
      ReportWriteError("no record ID for the level settings");
      return false;
    }
    t.FieldByName("ID").SetAsInteger(newId);
  }
  t.FieldByName("PARENT").SetAsInteger(fOwnerId);
  t.FieldByName("LINE").SetAsInteger(kSettingsLine);
  t.FieldByName("IDLINK").SetAsInteger(LayoutId() >= 0 ? LayoutId() : -1);
  t.FieldByName("IDCODE").Clear();
  t.FieldByName("UNDO").SetAsInteger(0);
  t.FieldByName("ATTR").SetAsInteger(LayoutRevision());
  t.FieldByName("COUNT").SetAsInteger(LayoutFlags());
  t.FieldByName("PERCENT").SetAsFloat(0);
  WriteExtentsBlob(t.FieldByName("EXTENT"), &ColExtents());
  const int last = std::min(RealColCount(), FixedCols() + kLevelDataFields);
  for (int c = FixedCols(); c < last; ++c) {
    if (!HasTableField(c)) continue;
    TBlobColumnRecord rec;
    rec.Kind = 9;
    if (TssColumn* column = GetColumn(c)) {
      rec.RoundCode = column->RoundCode;
      rec.StyleIndex = column->StyleIndex;
    } else {
      rec.RoundCode = static_cast<std::int16_t>(GetColumnRoundCode(c));
      rec.StyleIndex = GetColumnStyle(c);
    }
    if (TssCell* cell = Cells().FindCell(totalsRow, c)) rec.Number = cell->Value;
    WriteColumnBlob(t.FieldByName(std::to_string(c - FixedCols())), rec);
  }
  CheckLevelRecord(fOwnerId, kSettingsLine);
  t.Post();
  TssRow& r = ForceRow(totalsRow);
  if (newId != -1) {
    r.RecordId = newId;
    if (fInPass) fPassNewIds.push_back(totalsRow);
  }
  r.Changed = 0;
  for (int i = 0; i < r.Count(); ++i)
    if (TssCell* c = r.GetCell(i)) c->MarkChanged(0);
  return true;
}

bool TCustumDBSheet::RunWritePass(const std::function<bool()>& body) {
  vela::TTable& t = *Table();
  OpenIDBatch();
  fInPass = true;
  fComparedFields.clear();
  const vela::TChangeMark mark = vela::ChangeMark(t);
  bool ok = true;
  bool toldInBody = false;
  std::vector<int> written;
  try {
    vela::TTableTransaction tx(t);
    StampHeldRemovals();
    const int told = fErrorsReported;
    ok = body();
    // A refusal inside that SQLite answered by ending the transaction is told with its cause
    // already; the commit's refusal that follows from it is not told again.
    toldInBody = !ok && fErrorsReported != told && tx.Lost();
    tx.Commit();
    if (OnRowsWritten) written = PassRecordIds();
    fHeldRemovals.clear();
    ForgetPass(false);
  } catch (const std::exception& e) {
    CancelOpen(t);
    ForgetPass(true);
    ok = false;
    if (toldInBody)
      qCInfo(lcDBSheet) << "level" << fOwnerId << "pass rolled back:" << e.what();
    else
      ReportWriteError(e.what());
    ReportTableWrite(false);
  }
  if (ok && vela::FileChangedSince(t, mark)) ReportTableWrite(true);
  fInPass = false;
  fComparedFields.clear();
  if (TLevelTreeLink* tree = NodeTree()) tree->UpdateOwnerImage(fOwnerId);
  if (!written.empty()) OnRowsWritten(this, written);
  return ok;
}

void TCustumDBSheet::StampHeldRemovals() {
  vela::TTable& t = *Table();
  for (const auto& [id, undo] : fHeldRemovals) {
    // A row that carries the record again (an undo brought it back) is written live by its pass.
    if (FindRowById(id) >= FixedRows() || !LocateRecord(id) || t.FieldByName("UNDO").AsInteger() != 0) continue;
    t.Edit();
    t.FieldByName("UNDO").SetAsInteger(undo);
    t.Post();
  }
}

bool TCustumDBSheet::WriteHeldRows() {
  if (!HoldsUnwritten()) return true;
  if (fInPass || fBusy || !LevelShown() || !fDataLink.Active() || Open(*Table())) return false;
  fBusy = true;
  if (fTree) fTree->LockSync(true);
  SetControlsDisabled(true);
  const bool ok = WriteChangedRowsPass();
  PositionOnCurrentCell();
  SetControlsDisabled(false);
  if (fTree) fTree->LockSync(false);
  fBusy = false;
  return ok;
}

bool TCustumDBSheet::WriteChangedRowsPass() {
  if (!LevelShown() || !fDataLink.Active()) return false;
  fHeld = false;
  const bool ok = RunWritePass([&] {
    bool passOk = true;
    for (int row = FixedRows(); row <= LastRecord(); ++row) {
      TssRow* r = GetRow(row);
      if (r && r->IsChanged() && !WriteChangedRow(row)) passOk = false;
    }
    return passOk;
  });
  CloseIDBatch();
  if (!ok) fHeld = true;
  return ok && !HoldsUnwritten();
}

// The records the committed pass wrote or removed, each once.
std::vector<int> TCustumDBSheet::PassRecordIds() const {
  std::vector<int> ids;
  for (int row : fPassRows)
    if (const int id = GetRowId(row); id != -1) ids.push_back(id);
  for (const auto& [row, id] : fPassRemoved) ids.push_back(id);
  for (const auto& [id, undo] : fHeldRemovals) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

TCustumDBSheet::TPassRow TCustumDBSheet::WritePassRow(int row, int kind, bool allColumnsWhenEditing) {
  TPassRow out;
  TssRow* r = GetRow(row);
  vela::TTable& t = *Table();
  out.nodeUpdate = r && (r->Changed & rcTreeItem) != 0;
  out.id = r ? r->RecordId : -1;
  if (!r || out.id == -1) {
    if (!r || IsEmptyRow(row)) {
      if (r) FreeRow(row);
      return out;
    }
    t.Insert();
    out.inserted = true;
  } else if (LocateRecord(out.id)) {
    t.Edit();
    out.nodeUpdate = out.nodeUpdate || StoredTypeDiffers(row, t.FieldByName("ATTR").AsInteger());
  } else {
    return out;
  }
  out.written = true;
  if (allColumnsWhenEditing && !out.inserted) kind = 3;
  out.ok = WriteRow(row, kind);
  out.gone = GetRow(row) == nullptr;
  if (TLevelTreeLink* tree = NodeTree(); out.gone && tree && out.id != -1) tree->RemoveRowNode(out.id);
  return out;
}

bool TCustumDBSheet::WriteChangedRow(int row) {
  const TPassRow w = WritePassRow(row, 1);
  if (NodeTree() && w.written && !w.gone && (w.inserted || w.nodeUpdate) && GetRowId(row) != -1)
    NodeTree()->UpdateRowNode(GetRowId(row), DataLine(row), w.inserted);
  return w.ok;
}

void TCustumDBSheet::PositionOnCurrentCell() {
  fCurrentRecordRow = CurrentRecord();
  try {
    PositionTableOnRow(fCurrentRecordRow);
  } catch (const std::exception& e) {
    qCWarning(lcDBSheet) << "positioning after write:" << e.what();
  }
}

bool TCustumDBSheet::WriteLevel(bool keepPosition) {
  if (!LevelShown() || !AreaHasColumns()) return true;
  bool ok = true;
  if (fDataLink.Active()) {
    CloseEditor(true);
    ok = PostPendingRecord();
    fBusy = true;
    fChangedRange = TGridRect{0, 0, 0, 0};
    if (fTree) fTree->LockSync(true);
    SetControlsDisabled(true);
    // A level loaded while the document is recalculated computes its formulas with tracking
    // off: what they give differently from the record is written without a change mark.
    const bool recalculated = !Replaying() && GridCtrl() && GridCtrl()->Recalculating();
    bool differed = false;
    bool scanned = false;
    ok = RunWritePass([&] {
           fLoaded->Unplaced = -1;
           bool passOk = WriteSettingsRecord();
           scanned = recalculated && ReadComparedRecords();
           for (int row = FixedRows(); row <= LastRecord(); ++row) {
             TssRow* r = GetRow(row);
             if (!r) continue;
             if (!r->IsChanged()) {
               if (!recalculated || !RowDiffersFromRecord(row)) continue;
               differed = true;
             }
             FlushRecordPlace();
             if (!WriteChangedRow(row)) passOk = false;
           }
           FlushRecordPlace();
           return passOk;
         }) && ok;
    // What the select read is for this pass alone.
    if (scanned) fLoaded->Clear();
    if (!keepPosition) PositionOnCurrentCell();
    CloseIDBatch();
    SetControlsDisabled(false);
    if (fTree) fTree->LockSync(false);
    fBusy = false;
    // Values the document stores changed: that is an edit of the document.
    if (differed) SheetUpdated();
  }
  // What did not reach the table keeps the sheet modified, so that it is written again.
  SetModified(!ok);
  if (ok) fHeld = false;
  return ok;
}

int TCustumDBSheet::LastComparedColumn(int row, int storedCount) const {
  return std::min(std::max(storedCount, GetRowCellCount(row)), FixedCols() + kLevelDataFields - 1);
}

bool TCustumDBSheet::CellDiffersFromRecord(int row, int col, const TBlobCellRecord& rec) {
  TssCellView view = GetCell(row, col);
  const TssCell& cell = *view;
  const int round = rec.Kind >= 4 ? rec.RoundCode : GetDefaultRoundCode(row, col);
  const int style = rec.Kind >= 5 ? rec.StyleIndex : GetDefaultStyle(row, col);
  std::string value = cell.GetStoreValueText();
  if (!StorableValueText(value)) value.clear();
  return rec.InputText != cell.GetEntryText() || rec.ValueText != value || rec.ValueKind != cell.GetBlobKind(row) ||
         rec.SecondValue != cell.SecondValue || round != cell.RoundCode || style != cell.StyleIndex;
}

void TCustumDBSheet::FlushRecordPlace() {
  const int id = fLoaded->Unplaced;
  fLoaded->Unplaced = -1;
  if (id != -1) LocateRecord(id);
}

bool TCustumDBSheet::ReadComparedRecords() {
  if (!fLoaded->ById.empty()) return false;
  std::unordered_map<int, int> rowOf;  // record ID -> row
  std::size_t rows = 0;
  // The cells selected: up to the last the rows hold; a record that stores more is read.
  int lastCol = FixedCols() - 1;
  for (int row = FixedRows(); row <= LastRecord(); ++row) {
    const TssRow* r = GetRow(row);
    if (!r) continue;
    ++rows;
    if (r->IsChanged() || r->RecordId == -1) continue;
    rowOf.emplace(r->RecordId, row);
    lastCol = std::max(lastCol, LastComparedColumn(row, 0));
  }
  // A select of the whole level pays only where many of its rows are compared.
  if (rowOf.empty() || rowOf.size() * 3 < rows) return false;
  vela::TTable& t = *Table();
  std::vector<int> fields{t.FieldByName("ID").Index(), t.FieldByName("UNDO").Index(), t.FieldByName("COUNT").Index()};
  std::vector<int> placeOf(kLevelDataFields, -1);  // data field -> its place in the select
  for (int f = 0; f <= lastCol - FixedCols(); ++f)
    if (HasTableField(FixedCols() + f)) {
      placeOf[static_cast<std::size_t>(f)] = static_cast<int>(fields.size());
      fields.push_back(t.FieldByName(std::to_string(f)).Index());
    }
  fLoaded->Mark = vela::ChangeMark(t);
  try {
    std::string spare;
    t.ScanKey({fOwnerId}, fields, [&](const vela::TScanRow& scan) {
      const int id = scan.AsInteger(0);
      auto it = rowOf.find(id);
      if (it == rowOf.end() || scan.AsInteger(1) != 0) return;  // such a row is compared by a read
      TLoadedRecords::TRecord record;
      record.Place = scan.Bookmark();
      record.Count = scan.AsInteger(2);
      record.LastCol = LastComparedColumn(it->second, record.Count);
      if (record.LastCol > lastCol) return;
      record.Cells.resize(static_cast<std::size_t>(std::max(0, record.LastCol - FixedCols() + 1)));
      for (int f = 0; f <= record.LastCol - FixedCols(); ++f) {
        const int place = placeOf[static_cast<std::size_t>(f)];
        if (place < 0) continue;
        std::string_view bytes;
        if (!scan.BytesView(place, bytes)) {
          scan.ReadString(place, spare);
          bytes = spare;
        }
        ReadCellBlob(bytes, record.Cells[static_cast<std::size_t>(f)]);
      }
      auto [slot, added] = fLoaded->ById.try_emplace(id, std::move(record));
      if (!added) slot->second.LastCol = -1;
    });
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDBSheet(), std::string("level rows compared by reading each: ") + e.what());
    fLoaded->Clear();
    return false;
  }
  return true;
}

vela::TField* TCustumDBSheet::ComparedField(int field) {
  // Outside a pass the fields may change before the next comparison: found each time.
  if (!fInPass) return Table()->FindField(std::to_string(field));
  if (fComparedFields.empty())
    for (int f = 0; f < kLevelDataFields; ++f) fComparedFields.push_back(Table()->FindField(std::to_string(f)));
  return fComparedFields[static_cast<std::size_t>(field)];
}

bool TCustumDBSheet::RowDiffersFromRecord(int row) {
  TssRow* r = GetRow(row);
  if (row < FixedRows() || !r || r->RecordId == -1 || !LevelShown() || !fDataLink.Active()) return false;
  vela::TTable& t = *Table();
  if (const TLoadedRecords::TRecord* loaded = fLoaded->Unchanged(t, r->RecordId)) {
    const int last = LastComparedColumn(row, loaded->Count);
    if (last <= loaded->LastCol) {
      // A read would have left the cursor on the record (its UNDO is 0: the load skips others).
      fLoaded->Unplaced = r->RecordId;
      for (int c = FixedCols(); c <= last; ++c)
        if (ComparedField(c - FixedCols()) &&
            CellDiffersFromRecord(row, c, loaded->Cells[static_cast<std::size_t>(c - FixedCols())]))
          return true;
      return false;
    }
  }
  FlushRecordPlace();
  if (!LocateRecord(r->RecordId)) return false;
  if (t.FieldByName("UNDO").AsInteger() != 0) return true;
  const int last = LastComparedColumn(row, t.FieldByName("COUNT").AsInteger());
  for (int c = FixedCols(); c <= last; ++c) {
    vela::TField* f = ComparedField(c - FixedCols());
    if (!f) continue;
    TBlobCellRecord rec;
    ReadCellBlob(*f, rec);
    if (CellDiffersFromRecord(row, c, rec)) return true;
  }
  return false;
}

// A re-typed row changes its node's image, or whether it is a node at all.
bool TCustumDBSheet::StoredTypeDiffers(int row, int storedAttr) const {
  return (storedAttr & 0xFF) != GetRowType(row);
}

void TCustumDBSheet::CellChanged(int row, int col) {
  // The tree's caption of the row comes from this cell.
  if (Tracking() && col == TreeTextColumn() && row >= FixedRows())
    if (TssRow* r = GetRow(row)) r->Changed |= rcTreeItem;
  if (!fBusy && !fWriteSuspended && Tracking() && fDataLink.Active() && row == fCurrentRecordRow)
    WriteThrough(row, col);
  TSpreadSheet::CellChanged(row, col);
}

// The cell goes into its row's record and the record is posted and committed at once: a
// finished edit is in the table file before the next key, so an abnormal end loses none.
void TCustumDBSheet::WriteThrough(int row, int col) {
  if (fInPass) {
    WriteCell(row, col);  // the running pass posts and commits it
    return;
  }
  const bool ok = RunWritePass([&] {
    WriteCell(row, col);
    return PostPendingRecord();
  });
  CloseIDBatch();
  // The cell keeps its change mark; the row is written again by the next write.
  if (!ok) {
    if (TssRow* r = GetRow(row)) r->Changed |= rcWriteBack;
    return;
  }
  // The table takes writes again: what an earlier write left waiting goes in now.
  if (HoldsUnwritten()) (void)WriteHeldRows();
}
