// Showing a level: the switch between levels, loading a level's records into the sheet and the
// current row following the table and back.
#include "data/DBSheet.h"
#include "data/DBSheetLoaded.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/Table.h"

Q_DECLARE_LOGGING_CATEGORY(lcDBSheet)

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The columns changed while the level was read (by the layout its first records chose).
struct TScannedFieldsChanged : std::runtime_error {
  TScannedFieldsChanged() : std::runtime_error("the level's columns changed while it was read") {}
};

}  // namespace

// What one load decides from the settings record and carries to the rows.
struct TCustumDBSheet::TLoadState {
  bool settingsSeen = false;
  bool rowSeen = false;
  bool layoutAssigned = false;
  bool layoutRevised = false;
  bool attributesDropped = false;
  bool totalEntered = false;
  vela::TTable* t = nullptr;
  vela::TField* id = nullptr;
  vela::TField* parent = nullptr;
  vela::TField* line = nullptr;
  vela::TField* idlink = nullptr;
  vela::TField* undo = nullptr;
  vela::TField* attr = nullptr;
  vela::TField* count = nullptr;
  vela::TField* percent = nullptr;
  vela::TField* extent = nullptr;
  // What the load reads of the row's record.
  TLoadedRecords::TRecord* record = nullptr;
  // A cell read that the load does not keep, and the bytes of a value that is not text.
  TBlobCellRecord cell;
  std::string spare;
  // Where each row's record stands, by row: the cursor goes there after the load.
  std::vector<vela::TBookmark> places;
  void NotePlace(int row, vela::TBookmark place) {
    if (row >= static_cast<int>(places.size())) places.resize(static_cast<std::size_t>(row) + 1);
    places[static_cast<std::size_t>(row)] = place;
  }
  vela::TBookmark PlaceOf(int row) const {
    return row >= 0 && row < static_cast<int>(places.size()) ? places[static_cast<std::size_t>(row)] : vela::TBookmark{};
  }
  // The data fields by number, found once; null where the table has none.
  std::vector<vela::TField*> fields;
  void FindFields() {
    fields.assign(kLevelDataFields, nullptr);
    for (int f = 0; f < kLevelDataFields; ++f) fields[static_cast<std::size_t>(f)] = t->FindField(std::to_string(f));
  }
  // HasTableField of an open table.
  bool HasField(int field) const {
    return field >= 0 && field < kLevelDataFields && fields[static_cast<std::size_t>(field)] != nullptr;
  }
  vela::TField& Field(int f) { return *fields.at(static_cast<std::size_t>(f)); }
  // What the scan reads: the fields a row of dataFields data fields needs (by TField::Index),
  // and where each stands in the scan's row.
  std::vector<int> scanned;
  std::vector<int> place;
  int dataFields = 0;
  void ChooseFields(int wanted) {
    dataFields = std::clamp(wanted, 0, kLevelDataFields);
    scanned.clear();
    for (const vela::TField* f : {id, line, undo, idlink, attr, count, percent, extent}) scanned.push_back(f->Index());
    for (int f = 0; f < dataFields; ++f)
      if (HasField(f)) scanned.push_back(Field(f).Index());
    place.assign(t->FieldCount(), -1);
    for (std::size_t i = 0; i < scanned.size(); ++i) place[static_cast<std::size_t>(scanned[i])] = static_cast<int>(i);
  }
  int At(const vela::TField* f) const {
    const int at = place[static_cast<std::size_t>(f->Index())];
    if (at < 0) throw std::logic_error("a level field read that the scan does not read");
    return at;
  }
  // The records read so far, and those of them an earlier scan read already.
  int records = 0;
  int skip = 0;
  bool anyRead = false;
  // The record read: the row of the level's scan, else the cursor's.
  const vela::TScanRow* row = nullptr;
  int Int(const vela::TField* f) const { return row ? row->AsInteger(At(f)) : f->AsInteger(); }
  double Float(const vela::TField* f) const { return row ? row->AsFloat(At(f)) : f->AsFloat(); }
  vela::TBookmark Place() const { return row ? row->Bookmark() : t->GetBookmark(); }
  // A String or Blob field's bytes in place; other values as their text, kept in spare.
  std::string_view Bytes(const vela::TField* f, std::string& spare) const {
    std::string_view bytes;
    if (row ? row->BytesView(At(f), bytes) : f->BytesView(bytes)) return bytes;
    if (row)
      row->ReadString(At(f), spare);
    else
      spare = f->AsString();
    return spare;
  }
};

bool TCustumDBSheet::HasTableField(int col) const {
  const int field = col - FixedCols();
  if (field < 0 || field >= kLevelDataFields) return false;
  vela::TTable* t = Table();
  return !t || !t->Active() || t->FindField(std::to_string(field)) != nullptr;
}

bool TCustumDBSheet::AreaHasColumns() const {
  if (TSheetCtrl* sc = SheetCtrl()) {
    for (int f = 0; f < kLevelDataFields; ++f)
      if (sc->IsFieldDefined(f)) return true;
    return false;
  }
  return RealColCount() > FixedCols();
}

int TCustumDBSheet::LayoutRevision() const { return LayoutCtrl() ? LayoutCtrl()->Revision() : 0; }
int TCustumDBSheet::LayoutFlags() const { return LayoutCtrl() ? LayoutCtrl()->RevisionFlags() : 0; }

int TCustumDBSheet::LayoutBaseStyle(int col) const {
  return LayoutCtrl() ? LayoutCtrl()->GetFieldBaseAttrib(col) : -1;
}

void TCustumDBSheet::ApplyColumnDefaults() {
  const int last = std::min(RealColCount(), FixedCols() + kLevelDataFields);
  for (int c = FixedCols(); c < last; ++c) {
    if (!HasTableField(c)) continue;
    TssColumn& column = ForceColumn(c);
    column.RoundCode = static_cast<std::int8_t>(GetColumnRoundCode(c));
    column.StyleIndex = GetColumnStyle(c);
  }
}

void TCustumDBSheet::SetControlsDisabled(bool disable) {
  vela::TTable* t = Table();
  if (disable) {
    if (fDisableCount++ == 0 && t) t->DisableControls();
  } else if (fDisableCount > 0) {
    if (--fDisableCount == 0 && t) t->EnableControls();
  }
}

bool TCustumDBSheet::ShowLevel(int ownerId) {
  if (ownerId == fOwnerId) return true;
  if (LevelShown()) {
    // A level that could not be written back stays shown, so that nothing typed is lost.
    if (!WriteLevel(true)) return false;
    ClearSheet();
    ResetView(true);
    fLoaded->Clear();
  }
  fOwnerId = ownerId;
  if (TClipboardCtrl* cc = ClipboardCtrl())
    if (cc->SourceControl() == this && cc->SourceKey() != ownerId) cc->EndCutMode(nullptr, false);
  // A step of the level left behind cannot be undone here.
  ResetUndo(this);
  if (ownerId != -1) {
    SetTracking(false);
    LoadLevelRows();
    SetTracking(true);
  }
  InvalidateGrid();
  return true;
}

bool TCustumDBSheet::ReloadLevel() {
  if (!LevelShown()) return true;
  const int owner = fOwnerId;
  const TGridRect current = CurrentCell();
  const TGridCoord topLeft = TopLeft();
  if (!ShowLevel(-1)) return false;
  (void)ShowLevel(owner);  // nothing is shown now, so nothing can fail to be written back
  ScrollTo(topLeft.X, topLeft.Y);
  SetCurrentCell(current.Left, current.Top, false, true);
  return WriteLevel(false);
}

bool TCustumDBSheet::HoldsLinkRows(int rowType) const {
  for (int row = FixedRows(); row <= LastRecord(); ++row)
    if (GetRowType(row) == rowType && GetRowLinkId(row) != -1) return true;
  return false;
}

void TCustumDBSheet::DiscardLevel() {
  if (!LevelShown()) return;
  if (vela::TTable* t = Table(); t && t->Active() && t->State() != vela::TDataSetState::Browse) t->Cancel();
  if (EditorMode()) TSpreadSheet::CloseEditor(false);
  fCurrentRecordRow = -1;
  fChangedRange = TGridRect{0, 0, 0, 0};
  ClearSheet();
  ResetView(true);
  fOwnerId = -1;
  fLoaded->Clear();
  fHeld = false;
  fHeldRemovals.clear();
  ResetUndo(this);
  SetModified(false);
  InvalidateGrid();
}

void TCustumDBSheet::SelectDefaultLayout(TLoadState& st) {
  if (OnGetLayoutID) {
    SelectLayout(OnGetLayoutID(this));
    if (LayoutId() >= 0) st.layoutAssigned = true;
  }
  ApplyColumnDefaults();
}

void TCustumDBSheet::LoadLevelRows() {
  fLoaded->Clear();
  if (!LevelShown() || !AreaHasColumns() || !fDataLink.Active()) return;
  TLoadState st;
  vela::TTable& t = *Table();
  st.t = &t;
  fLoaded->Mark = vela::ChangeMark(t);
  fBusy = true;
  // Formulas are evaluated once, by the recalculation below, not as each is entered.
  BeginLoad();
  fChangedRange = TGridRect{0, 0, 0, 0};
  SetControlsDisabled(true);
  try {
    st.id = &t.FieldByName("ID");
    st.parent = &t.FieldByName("PARENT");
    st.line = &t.FieldByName("LINE");
    st.idlink = &t.FieldByName("IDLINK");
    st.undo = &t.FieldByName("UNDO");
    st.attr = &t.FieldByName("ATTR");
    st.count = &t.FieldByName("COUNT");
    st.percent = &t.FieldByName("PERCENT");
    st.extent = &t.FieldByName("EXTENT");
    st.FindFields();
    ReadLevelRecords(st);
  } catch (const std::exception& e) {
    qCWarning(lcDBSheet) << "loading level" << fOwnerId << "ended early:" << e.what();
    ReportWriteError(e.what());
  }
  if (!st.settingsSeen && !st.rowSeen) SelectDefaultLayout(st);
  // A loaded level shows its totals at once, not after the next change.
  if (st.totalEntered) RecomputeTotalRanges();
  RecalcAll();
  EndLoad();
  fCurrentRecordRow = CurrentRecord();
  PositionAfterLoad(st);
  SetControlsDisabled(false);
  fBusy = false;
  // A replayed column operation shows every column of the area, whatever the layout.
  if (Replaying()) ReloadLayoutView(false);
  ApplyFixedColWidths();
  ApplyFixedRowHeights();
  SnapCurrentCell();
  InvalidateGrid();
  SetModified(st.layoutAssigned || st.layoutRevised);
}

void TCustumDBSheet::LoadLevelRecord(TLoadState& st) {
  if (st.Int(st.undo) != 0) return;
  const int line = st.Int(st.line);
  if (line == kSettingsLine) {
    LoadSettingsRecord(st);
  } else if (line >= 1 && line <= 1000) {
    const int row = FixedRows() + line - 1;
    if (row >= RowCount()) return;
    if (!st.settingsSeen && !st.rowSeen) SelectDefaultLayout(st);
    st.rowSeen = true;
    CheckScannedFields(st);
    LoadDataRow(st, row);
  }
}

void TCustumDBSheet::ReadLevelRecords(TLoadState& st) {
  vela::TTable& t = *st.t;
  // An open record of another sheet on the table is completed first, as a move of the cursor would.
  if (t.State() == vela::TDataSetState::Edit || t.State() == vela::TDataSetState::Insert) {
    if (t.Modified())
      t.Post();
    else
      t.Cancel();
  }
  bool any = false;
  struct TRowScope {
    TLoadState& st;
    ~TRowScope() { st.row = nullptr; }
  } scope{st};
  // Only the fields the sheet's columns need are read.
  const auto scan = [&] {
    st.ChooseFields(RealColCount() - FixedCols());
    st.records = 0;
    t.ScanKey({fOwnerId}, st.scanned, [&](const vela::TScanRow& row) {
      any = true;
      if (st.records >= st.skip) {
        st.row = &row;
        LoadLevelRecord(st);
      }
      ++st.records;
    });
  };
  try {
    scan();
  } catch (const TScannedFieldsChanged&) {
    // The layout chosen by the settings record changed the columns: read again, on from there.
    st.skip = st.records;
    scan();
  }
  st.row = nullptr;
  st.anyRead = any;
}

void TCustumDBSheet::PositionAfterLoad(TLoadState& st) {
  try {
    // The current row's record by where the scan found it, without reading a record first.
    if (const vela::TBookmark place = st.PlaceOf(fCurrentRecordRow); place.Valid() && LevelShown()) {
      if (st.t->GetBookmark().RecordId == place.RecordId || st.t->GotoBookmark(place)) return;
    }
    // Without a record at the current cell the table would stay on the last record read, and
    // the sheet would follow it there at the table's next change; the settings record pulls nothing.
    if (PositionTableOnRow(fCurrentRecordRow) || LocateRecord(GetRowId(FixedRows() - 1))) return;
  } catch (const std::exception& e) {
    qCWarning(lcDBSheet) << "positioning after load:" << e.what();
  }
  if (!st.anyRead) return;
  // Else the cursor ends where a walk over the level's records ends: on the first record after them.
  try {
    if (fOwnerId < std::numeric_limits<int>::max())
      st.t->FindNearest({fOwnerId + 1});
    else
      st.t->Last();
  } catch (const std::exception& e) {
    qCWarning(lcDBSheet) << "loading level" << fOwnerId << "ended early:" << e.what();
    ReportWriteError(e.what());
  }
}

void TCustumDBSheet::CheckScannedFields(const TLoadState& st) const {
  if (std::clamp(RealColCount() - FixedCols(), 0, kLevelDataFields) != st.dataFields) throw TScannedFieldsChanged();
}

void TCustumDBSheet::LoadSettingsRecord(TLoadState& st) {
  st.settingsSeen = true;
  const int layoutId = st.Int(st.idlink);
  if (layoutId < 0) {
    if (layoutId == -3) st.attributesDropped = true;
    if (layoutId == -3 || layoutId == -2) st.layoutAssigned = true;
    if (OnGetLayoutID) {
      SelectLayout(OnGetLayoutID(this));
      if (LayoutId() >= 0) st.layoutAssigned = true;
    }
  } else {
    SelectLayout(layoutId);
    if (LayoutId() < 0 && OnGetLayoutID) {
      SelectLayout(OnGetLayoutID(this));
      if (LayoutId() >= 0) st.layoutAssigned = true;
    }
  }
  ApplyColumnDefaults();
  CheckScannedFields(st);
  if (st.Int(st.attr) != LayoutRevision()) st.layoutRevised = true;
  const int totalsRow = FixedRows() - 1;
  ForceRow(totalsRow).RecordId = st.Int(st.id);
  if (!st.layoutAssigned && !(st.layoutRevised && (LayoutFlags() & 2))) {
    TExtentsList widths;
    std::string spare;
    ReadExtentsBlob(st.Bytes(st.extent, spare), &widths, ColCount());
    for (int c = FixedCols(); c < widths.GetCount() && c < ColCount(); ++c)
      if (widths.GetItem(c) && widths.GetItem(c)->Value) StoreColMmmWidth(c, widths.GetItem(c)->Value, false);
  }
  const int last = std::min(RealColCount(), FixedCols() + kLevelDataFields);
  for (int c = FixedCols(); c < last; ++c) {
    if (!HasTableField(c)) continue;
    TBlobColumnRecord rec;
    std::string spare;
    ReadColumnBlob(st.Bytes(&st.Field(c - FixedCols()), spare), rec);
    if (rec.Kind >= 1) ForceColumn(c).RoundCode = static_cast<std::int8_t>(rec.RoundCode);
    if (rec.Kind >= 2 && GridCtrl()) {
      TssColumn& column = ForceColumn(c);
      column.StyleIndex = MergedStyle(st, c, column.StyleIndex, rec.StyleIndex);
    }
  }
}

// The style a stored style becomes against the current (layout) one.
int TCustumDBSheet::MergedStyle(const TLoadState& st, int col, int current, int stored) const {
  TGridCtrl* gc = GridCtrl();
  if (!gc) return stored;
  if (st.layoutAssigned) return st.attributesDropped ? current : gc->MergeAttrib(current, stored, current, 1);
  if (st.layoutRevised && (GetColumnOptions(col) & 0x80)) {
    const int base = LayoutBaseStyle(col);
    return base < 0 ? current : gc->MergeAttrib(current, stored, base, 0);
  }
  return stored;
}

void TCustumDBSheet::LoadDataRow(TLoadState& st, int row) {
  TssRow& r = ForceRow(row);
  r.RecordId = st.Int(st.id);
  TLoadedRecords::TRecord record;
  record.Place = st.Place();
  st.NotePlace(row, record.Place);
  record.Count = st.Int(st.count);
  const int attr = st.Int(st.attr);
  r.RowType = static_cast<std::uint8_t>(attr & 255);
  r.RowFlags = static_cast<std::uint8_t>((attr >> 8) & 255);
  if (r.RowType == rtLinkTan || r.RowType == rtLinkSyn) r.LinkId = st.Int(st.idlink);
  if (IsRateRowType(r.RowType))
    r.Factor = st.Float(st.percent);
  int lastLoad = st.Int(st.count);
  const int realCols = RealColCount();
  // The row's cells go in column by column: room for them at once.
  r.Reserve(realCols);
  int link = 0;  // 1 live, -1 not checkable, 0 dropped
  if (r.RowType == rtLinkTan || r.RowType == rtLinkSyn) {
    // A link row without target counts as unchecked and becomes a normal row.
    bool checked = false;
    if (r.LinkId == -1) {
    } else if (r.RowType == rtLinkTan && DataBaseType() == 0 && HasLinkColumns(rtLinkTan, true)) {
      link = CheckTanLink(r.LinkId);
      checked = true;
    } else if (r.RowType == rtLinkSyn && (DataBaseType() == 0 || DataBaseType() == 1) &&
               HasLinkColumns(rtLinkSyn, true)) {
      link = CheckSynLink(r.LinkId);
      checked = true;
    }
    if (!checked) link = 0;
    if (link == 1) lastLoad = realCols - 1;
    if (link == 0) {
      const int oldType = r.RowType;
      r.RowType = rtNormal;
      r.LinkId = -1;
      r.Changed |= rcWriteBack;
      RowTypeChanged(row, oldType);
    }
  }
  if (!st.layoutAssigned && !(st.layoutRevised && (LayoutFlags() & 4))) {
    std::string spare;
    const int height = ReadRowExtent(st.Bytes(st.extent, spare));
    if (height != 0) StoreRowMmmHeight(row, height, false);
  }
  if (lastLoad < 0 || lastLoad >= realCols) lastLoad = realCols - 1;
  // Every cell up to lastLoad is read below; kept only where a recalculation compares them.
  const bool keep = GridCtrl() && GridCtrl()->Recalculating();
  if (keep) record.Cells.resize(static_cast<std::size_t>(std::max(0, lastLoad - FixedCols() + 1)));
  st.record = keep ? &record : nullptr;
  TBlobCellRecord linkRec;  // filled afresh for each linked cell
  // Only a total row has total cells, and entering cells keeps a total row's type.
  const bool totalRow = IsTotalRowType(r.RowType);
  for (int c = FixedCols(); c < realCols; ++c) {
    const bool total = totalRow && IsTotalCell(row, c);
    const bool linked = !total && link == 1 && LinkCellRecord(c, r.RowType, linkRec);
    if (!total && !linked && c > lastLoad) continue;
    if (!st.HasField(c - FixedCols())) continue;
    LoadCell(st, row, c, total, linked, linkRec);
    if (total && c > lastLoad) {
      ForceCell(row, c).MarkChanged(1);
      r.Changed |= rcWriteBack;
    }
  }
  st.record = nullptr;
  if (!keep) return;
  record.LastCol = lastLoad;
  // A record ID met twice is compared by reading, as before.
  auto [it, added] = fLoaded->ById.try_emplace(r.RecordId, std::move(record));
  if (!added) it->second.LastCol = -1;
}

void TCustumDBSheet::LoadCell(TLoadState& st, int row, int col, bool total, bool linked,
                              const TBlobCellRecord& linkRec) {
  // Read into what the load keeps of the record, when the cell is one it keeps; else into the
  // load's own record, whose texts keep their room from cell to cell.
  const auto slot = static_cast<std::size_t>(col - FixedCols());
  TBlobCellRecord& rec = st.record && slot < st.record->Cells.size() ? st.record->Cells[slot] : st.cell;
  ReadCellBlob(st.Bytes(&st.Field(col - FixedCols()), st.spare), rec);
  TssRow& r = *GetRow(row);
  const int defRound = GetDefaultRoundCode(row, col);
  const int defStyle = GetDefaultStyle(row, col);
  const int round = rec.Kind >= 4 ? rec.RoundCode : defRound;
  const int stored = rec.Kind >= 5 ? rec.StyleIndex : defStyle;
  if (round != defRound) ForceCell(row, col).SetRoundCode(row, col, round);
  int style = stored;
  if (GridCtrl()) {
    if (st.layoutAssigned)
      style = st.attributesDropped ? defStyle : GridCtrl()->MergeAttrib(defStyle, stored, defStyle, 1);
    else if (st.layoutRevised && (GetColumnOptions(col) & 0x80))
      style = LayoutBaseStyle(col) < 0 ? defStyle : GridCtrl()->MergeAttrib(defStyle, stored, LayoutBaseStyle(col), 0);
  }
  if (style != defStyle) SetCellStyle(row, col, true, style);
  if (style != stored) {
    ForceCell(row, col).MarkChanged(4);
    r.Changed |= rcWriteBack;
  }
  if (total) {
    SetCellFormula(row, col, false, std::nullopt, "=ttl(a0)");
    st.totalEntered = true;
    return;
  }
  if (linked) {
    std::string text = linkRec.Kind >= 2 ? linkRec.ValueText : std::string();
    if (GetColumnKind(col) == 3 && ParseRateReference(col, text) < 0) text.clear();
    if (text.empty() && linkRec.Kind >= 1 && !StartsWithNoCase(linkRec.InputText, "=")) text = linkRec.InputText;
    std::string name;
    const int rate = ParseRateReference(col, text, &name);
    if (rate >= 0)
      SetCellText(row, col, false, std::nullopt, name, rate);
    else
      EnterCellText(row, col, text, false);
    SetInputError(0);
    if (col > st.Int(st.count) || text != rec.InputText) {
      if (TssCell* c = Cells().FindCell(row, col)) c->MarkChanged(1);
      r.Changed |= rcWriteBack;
      DisplayTextChanged(row, col);
    }
    return;
  }
  if (rec.Kind < 1 || rec.InputText.empty()) return;
  std::string name;
  const bool formula = rec.InputText[0] == '=';
  const int rate = !formula && rec.Kind >= 2 ? ParseRateReference(col, rec.ValueText, &name) : -1;
  if (rate >= 0) {
    SetCellText(row, col, false, rec.InputText, name, rate);
  } else if (!StartsWithNoCase(rec.InputText, "=TTL")) {
    const int valueKind = rec.ValueKind & 0x0F;
    // An error text kept as an error: a lower level's total in error, as its owning row took it,
    // stays an error, not a text that a sum counts as 0.
    if (valueKind == cvRef || (valueKind == cvError && IsFormulaErrorText(rec.InputText))) {
      SetCellError(row, col, valueKind, rec.InputText);
    } else if (!EnterCellText(row, col, rec.InputText, false)) {
      SetCellError(row, col, 14, rec.InputText);
    }
  } else {
    // A total formula outside a total cell is dropped by the next write.
    if (TssCell* c = Cells().FindCell(row, col)) c->MarkChanged(1);
    r.Changed |= rcWriteBack;
  }
  SetInputError(0);
  if (rec.Kind >= 3 && rec.SecondValue != 0 && IsLowerTotalCell(row, col))
    SetCellSecondValue(row, col, false, rec.SecondValue);
}

int TCustumDBSheet::CheckLink(vela::TTable* table, int id) {
  if (!table || !table->Active()) return -1;
  if (!table->Locate("ID", {id})) return 0;
  return table->FieldByName("UNDO").AsInteger() == 0 ? 1 : 0;
}

int TCustumDBSheet::CheckTanLink(int id) { return CheckLink(fLinkTanTable, id); }
int TCustumDBSheet::CheckSynLink(int id) { return CheckLink(fLinkSynTable, id); }

bool TCustumDBSheet::HasLinkColumns(int rowType, bool dataLinkOnly) const {
  TSheetCtrl* sc = SheetCtrl();
  if (!sc) return false;
  if (rowType == rtLinkTan) return dataLinkOnly ? sc->HasRefDataLink() != 0 : sc->HasRefLink() != 0;
  if (rowType == rtLinkSyn) return dataLinkOnly ? sc->HasExtDataLink() != 0 : sc->HasExtLink() != 0;
  return false;
}

bool TCustumDBSheet::LinkCellRecord(int col, int rowType, TBlobCellRecord& record) {
  TSheetCtrl* sc = SheetCtrl();
  if (!sc) return false;
  int field = -1;
  vela::TTable* table = nullptr;
  if (rowType == rtLinkTan) {
    field = sc->GetRefLinkField(col, true);
    table = fLinkTanTable;
  } else if (rowType == rtLinkSyn) {
    field = sc->GetExtLinkField(col, true);
    table = fLinkSynTable;
  }
  if (field < 0) return false;
  ClearBlobCellRecord(record);
  if (table && table->Active())
    if (vela::TField* f = table->FindField(std::to_string(field))) ReadCellBlob(*f, record);
  return true;
}

int TCustumDBSheet::ParseRateReference(int col, const std::string& text, std::string* name) {
  if (GetColumnKind(col) != 3 || !GridCtrl()) return -1;
  if (text.size() < 4 || !StartsWithNoCase(text, "%ID")) return -1;
  int id = 0;
  for (std::size_t i = 3; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || id > 100000000) return -1;
    id = id * 10 + (text[i] - '0');
  }
  std::string rateName = GridCtrl()->GetRateName(id);
  if (rateName.empty()) return -1;
  if (name) *name = std::move(rateName);
  return id;
}

void TCustumDBSheet::DataSetChanged() {
  // The sheet's own writes move the table's cursor (a refused one cancels back to another
  // record): the user's row stays where it is.
  if (fBusy || fDisableCount > 0 || fInPass) return;
  FollowTableRecord();
}

void TCustumDBSheet::FollowTableRecord() {
  if (hasFocus() || !fDataLink.Active()) return;
  const int row = CurrentTableRow();
  if (row >= FixedRows() && row < RowCount() && row != CurrentRecord())
    MoveCurrentCell(CurrentCell().Left, RecordBandToRow(row, BandRowOf(CurrentCell().Top)), mcShow | mcMoveAnchor);
}

int TCustumDBSheet::CurrentTableRow() const {
  vela::TTable* t = Table();
  if (!LevelShown() || !t || !t->Active() || (t->Eof() && t->Bof())) return -1;
  if (t->FieldByName("PARENT").AsInteger() != fOwnerId) return -1;
  const int line = t->FieldByName("LINE").AsInteger();
  if (line <= 0) return -1;
  const int row = FixedRows() + line - 1;
  return GetRowId(row) == t->FieldByName("ID").AsInteger() ? row : -1;
}

bool TCustumDBSheet::LocateRecord(int id) {
  vela::TTable* t = Table();
  if (id == -1 || !LevelShown() || !t || !t->Active()) return false;
  if (!(t->Eof() && t->Bof()) && t->FieldByName("ID").AsInteger() == id) return true;
  t->DisableControls();
  bool found = false;
  try {
    found = t->Locate("ID", {id});
  } catch (...) {
    t->EnableControls();
    throw;
  }
  t->EnableControls();
  return found;
}

bool TCustumDBSheet::PositionTableOnRow(int row) {
  vela::TTable* t = Table();
  if (!LevelShown() || !t || !t->Active()) return false;
  const int id = GetRowId(row);
  if (id == -1) return false;
  if (!(t->Eof() && t->Bof()) && t->FieldByName("LINE").AsInteger() == DataLine(row) &&
      t->FieldByName("ID").AsInteger() == id)
    return true;
  return LocateRecord(id);
}

void TCustumDBSheet::GoToRecord(int ownerId, int recordId, int line) {
  if (hasFocus() || ownerId != fOwnerId || recordId == -1) return;
  int row = FixedRows() + line - 1;
  if (line <= 0 || GetRowId(row) != recordId) {
    row = FindRowById(recordId);
    if (line > 0 && fTree) fTree->RequestRebuild();
  }
  if (row >= FixedRows() && row < RowCount() && row != CurrentRecord())
    MoveCurrentCell(CurrentCell().Left, RecordBandToRow(row, BandRowOf(CurrentCell().Top)), mcShow | mcMoveAnchor);
}

void TCustumDBSheet::SelectChange(int ALayCol, int AMinorRow) {
  TSpreadSheet::SelectChange(ALayCol, AMinorRow);
  const int r = RecordOfRow(AMinorRow);
  if (r == fCurrentRecordRow || EditorMode()) return;
  if (fBusy) {
    fCurrentRecordRow = r;
    return;
  }
  (void)PostPendingRecord();  // reported through OnWriteError; the row stays changed
  fCurrentRecordRow = r;
  bool positioned = false;
  try {
    positioned = PositionTableOnRow(r);
  } catch (const std::exception& e) {
    ReportWriteError(e.what());
  }
  if (positioned) SyncTreeSelection(r);
}
