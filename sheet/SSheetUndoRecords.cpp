// Range and structure steps: the before-image that an operation writes into the undo file of
// the sheet's controller, and its replay.
#include "sheet/SSheet.h"

#include "platform/Log.h"
#include "platform/Sjis.h"
#include "sheet/SSheetFileRecords.h"

#include <algorithm>

namespace {

// Shifts a record kind into the undo plane, which by the values noted below adds 1024: 545 becomes
// 1569 and 591 becomes 1615. It has to stay constexpr, because the results are enumerators that
// serve as case labels here and in the replay.
constexpr std::uint16_t U(std::uint16_t kind) { return PlaneTag(kind, TTagPlane::Undo); }

enum : std::uint16_t {
  utRowAttrib = U(545),        // 1569
  utExtentCount = U(551),      // 1575
  utColWidth = U(skColWidth),  // 1578
  utRowHeight = U(skRowHeight),
  utColStyle = U(skColStyle),
  utColRound = U(skColRound),
  utRowFull = U(skRowAttribLink),  // 1599
  utCellStyle = U(skCellStyle),    // 1601
  utCellRound = U(skCellRound),
  utCellEntry = U(skCellEntry),  // 1604
  utCellOptions = U(skCellOptions),
  utCellSecond = U(skCellSecond),  // 1608
  utMerge = U(skMerge),            // 1610
  utCell = U(591),                 // 1615
  utMargins = U(skMargins),
  utPaper = U(skPaper),
};

// Selects the cells outside a snapshot's block whose entry is recorded too. cvFormulaError needs
// its own test because it is not part of the run from cvFormulaNumber to cvFormulaDate.
bool IsFormulaKind(int kind) { return (kind >= cvFormulaNumber && kind <= cvFormulaDate) || kind == cvFormulaError; }

// What the file keeps of a cell's entry: a text that reading would drop is kept as a broken
// reference cut to the limit, the same as an adjustment that makes a formula too long.
void UndoEntry(const TssCell& cell, std::uint8_t& kind, std::string& text) {
  kind = cell.Kind;
  text = cell.GetEntryText();
  // A text of exactly kSheetTextLimit bytes still goes into the file unchanged.
  if (text.size() <= kSheetTextLimit) return;
  kind = cvRef;
  // The leading apostrophe takes one byte of the limit, so the text itself is cut to one less and
  // the sum stays within kSheetTextLimit.
  text = "'" + vela::SjisTruncate(text, kSheetTextLimit - 1);
}

// Writes the full before-image of a cell: format, entry and flags. The field order is a contract
// with the utCell case of ReplayUndoRecords, and the text length must stay the last fixed field
// because ReadUndoRecords looks for it there.
void WriteCellRecord(vela::TStream& s, int row, int col, const TssCell& cell) {
  std::uint8_t kind = 0;
  std::string text;
  UndoEntry(cell, kind, text);
  // The fixed part is 2 + 2 + 4 + 2 + 1 + 1 + 1 + 2 = 15 bytes, the same number MinPayload gives
  // for utCell. A text of 10 bytes makes a payload of 25.
  TRecordBytes(utCell, static_cast<std::uint16_t>(15 + text.size()))
      .U16(static_cast<std::uint16_t>(row))
      .U16(static_cast<std::uint16_t>(col))
      .I32(cell.StyleIndex)
      .I16(cell.RoundCode)
      .U8(kind)
      .U8(cell.Options)
      .U8(cell.Changed)
      .U16(static_cast<std::uint16_t>(text.size()))
      .WriteTo(s, text);
}

// Like WriteCellRecord but without style and round code, so the replay leaves the cell's format as
// it finds it.
void WriteEntryRecord(vela::TStream& s, int row, int col, const TssCell& cell) {
  std::uint8_t kind = 0;
  std::string text;
  UndoEntry(cell, kind, text);
  // The fixed part is 2 + 2 + 1 + 1 + 1 + 2 = 9 bytes and must agree with MinPayload.
  TRecordBytes(utCellEntry, static_cast<std::uint16_t>(9 + text.size()))
      .U16(static_cast<std::uint16_t>(row))
      .U16(static_cast<std::uint16_t>(col))
      .U8(kind)
      .U8(cell.Options)
      .U8(cell.Changed)
      .U16(static_cast<std::uint16_t>(text.size()))
      .WriteTo(s, text);
}

// Shortest payload of each record the base replay reads; 0 for tags it does not know.
std::size_t MinPayload(std::uint16_t tag) {
  // These sizes have to change together with the writers. An extended value counts 10 bytes:
  // utRowFull is 2 + 4 + 1 + 1 + 10 + 4 = 22 and utCellSecond is 2 + 2 + 10 = 14. For utCell and
  // utCellEntry the last two bytes of the minimum must be the text length.
  switch (tag) {
    case utRowAttrib: return 8;
    case utExtentCount: return 2;
    case utColWidth: case utRowHeight: case utColStyle: return 6;
    case utColRound: return 4;
    case utRowFull: return 22;
    case utCellStyle: return 10;
    case utCellRound: return 8;
    case utCellEntry: return 9;
    case utCellOptions: return 6;
    case utCellSecond: return 14;
    case utMerge: case utMargins: return 8;
    case utCell: return 15;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

namespace {
// The common gate of the writing methods. Those that pass it go on to use fUndoRedoCtrl without
// another null test, and a sheet that is replaying records nothing.
bool Recording(const TSpreadSheet& s) { return !s.Replaying() && s.Tracking() && s.UndoRedoCtrl(); }
}  // namespace

// Opens a range step that at first holds at most the attributes of its rows. The cells follow one
// at a time through WriteUndoRecord or RangeUndoStream, each before it is changed, and EndUndo
// closes the step.
void TSpreadSheet::BeginRangeUndo(const TGridRect& rect, bool withRows) {
  if (!Recording(*this)) return;
  TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  ctrl->BeginRangeStep(this, ukRange, {rect.Left, rect.Top, rect.Right, rect.Bottom});
  vela::TStream* s = ctrl->UndoStream();
  if (!s || !withRows || GridDrawMode() != 1) return;
  try {
    // The rect may reach into the fixed rows or past the last record; only the record rows between
    // the two are written.
    for (int r = std::max(rect.Top, FixedRows()); r <= std::min(rect.Bottom, LastRecord()); ++r) {
      const TssRow* row = GetRow(r);
      if (!row) continue;
      TRecordBytes(utRowAttrib, 8)
          .U16(static_cast<std::uint16_t>(r))
          .I32(row->RecordId)
          .U8(row->RowType)
          .U8(row->RowFlags)
          .WriteTo(*s);
    }
  } catch (const std::exception&) {
    vela::LogCaught(lcSheet(), "range undo step not written");
    (void)ctrl->EndRangeStep();  // the step is dropped either way
    // A step that was written only in part must not be left for a replay. The exception ends here,
    // so the caller's operation still runs, just without an undo.
    ctrl->Clear(nullptr);
  }
}

// Opens a structure step and writes its whole before-image at once, so it must run before the
// operation moves anything. The replay takes the records in file order: the extent count comes
// before the heights, and a row's attributes before its cells. Kinds outside ukStructure to
// ukStructureLast are ignored.
void TSpreadSheet::BeginSnapshotUndo(int kind, const TGridRect& rect, TSnapshotParts parts) {
  const bool formulaTexts = parts.Has(spFormulaTexts), colWidths = parts.Has(spColWidths),
             rowHeights = parts.Has(spRowHeights);
  if (!Recording(*this) || kind < ukStructure || kind > ukStructureLast) return;
  TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  // The clipped bounds choose which rows and merges are written. The step itself keeps the rect as
  // given, and the tests for 0 below need that one, since a clipped edge no longer shows that the
  // rect began at row or column 0.
  const int left = std::max(rect.Left, FixedCols()), right = std::min(rect.Right, ColCount() - 1);
  const int top = std::max(rect.Top, FixedRows()), bottom = std::min(rect.Bottom, RowCount() - 1);
  ctrl->BeginRangeStep(this, kind, {rect.Left, rect.Top, rect.Right, rect.Bottom});
  ctrl->SetUndoGeneration(GetNewUndo(false));
  vela::TStream* s = ctrl->UndoStream();
  if (!s) return;
  try {
    WriteUndoBands(*s);
    // A rect that begins at row 0 concerns whole columns. All columns after the fixed ones are
    // written, not just those from left to right.
    if (colWidths && rect.Top == 0)
      for (int c = FixedCols(); c < ColCount(); ++c) WriteIndexI32(*s, utColWidth, c, GetColMmmWidth(c));
    // A block of records moved names its rows from column 1: their heights moved too.
    if (rowHeights && rect.Left <= 1) {
      const bool ownHeights = LayoutCtrl() ? IsLayoutView() : !SheetExtentsUsed();
      // Without heights of its own per row, the sheet writes the height of a single row, the first
      // of the block.
      int last = top;
      if (ownHeights) {
        last = bottom;
        if (rect.Top == 0 && GridDrawMode() != 3 && fRowExtents.GetCount() > FixedRows()) {
          WriteRecordHeader(*s, utExtentCount, 2);
          // The count goes ahead of the heights because the replay first truncates the row extents
          // to it and then stores the heights.
          s->WriteU16(static_cast<std::uint16_t>(fRowExtents.GetCount()));
          // From here the heights run to the end of the extents and not just to the bottom of the
          // block. With a count of 12 the last row written is 11.
          last = fRowExtents.GetCount() - 1;
        }
      }
      for (int r = top; r <= last; ++r)
        if (CanSizeRow(r)) WriteIndexI32(*s, utRowHeight, r, GetRowMmmHeight(r));
    }
    // Every column gets both records, even one with a new column's settings: the structure replay
    // clears all column objects at the first such record and builds them again from the rest.
    if (fColAttribUsed && rect.Top == 0) {
      for (int c = FixedCols(); c < RealColCount(); ++c) {
        WriteIndexI32(*s, utColStyle, c, GetDefaultStyle(FixedRows(), c));
        WriteIndexI16(*s, utColRound, c, GetDefaultRoundCode(FixedRows(), c));
      }
    }
    // Unmerged cells need no mark here, because the structure replay deletes the merges that
    // overlap the block before it reads any record.
    if (Plain() && fMerges.Count() > 0) WriteUndoMergeRecords({left, top, right, bottom}, false);
    const bool records = GridDrawMode() == 1;
    // The loop covers all stored rows and not just the block, since formulas elsewhere may refer
    // to cells that move. Without spFormulaTexts the rows outside are passed over.
    for (int r = FixedRows(); r <= fStore.Rows.Count(); ++r) {
      const TssRow* row = GetRow(r);
      if (!row) continue;
      const bool inside = r >= top && r <= bottom;
      if (!inside && !formulaTexts) continue;
      // A row that has only default attributes gets no record. The replay empties the block's rows
      // first, so there is nothing to set back for it.
      if (inside && records && (row->RecordId != -1 || row->RowType != 0 || row->RowFlags != 0 || row->Factor != 0)) {
        TRecordBytes(utRowFull, 22)
            .U16(static_cast<std::uint16_t>(r))
            .I32(row->RecordId)
            .U8(row->RowType)
            .U8(row->RowFlags)
            .Ext(row->Factor)
            .I32(row->LinkId)
            .WriteTo(*s);
      }
      for (int c = 1; c <= row->Count(); ++c) {
        const TssCell* cell = row->GetCell(c - 1);
        if (!cell) continue;
        if (inside) {
          WriteCellRecord(*s, r, c, *cell);
          // The second value travels in a record of its own, and only when it is not zero. It
          // follows the cell's record, so the entry is back before the value is set.
          if (cell->SecondValue != 0) {
            TRecordBytes(utCellSecond, 14)
                .U16(static_cast<std::uint16_t>(r))
                .U16(static_cast<std::uint16_t>(c))
                .Ext(cell->SecondValue)
                .WriteTo(*s);
          }
        } else if (IsFormulaKind(cell->Kind) && !cell->GetEntryText().empty() && cell->GetEntryText()[0] == '=') {
          // Outside the block the entry alone is kept. Style and rounding of these cells are left
          // to stand as they are.
          WriteEntryRecord(*s, r, c, *cell);
        }
      }
    }
    // Margins and paper belong to the sheet as a whole, so they are recorded only for a rect that
    // starts at its corner.
    if (rect.Left == 0 && rect.Top == 0) {
      if (!MarginsAreDefault(fPrintMargins)) WriteI16x4(*s, utMargins, fPrintMargins);
      if (fPaperOrientation != 0)
        WritePaperRecord(*s, TTagPlane::Undo, {fPaperSize, static_cast<std::uint8_t>(fPaperOrientation)});
    }
    WriteUndoTotals(*s);
  } catch (const std::exception&) {
    // The operation goes on without a step.
    vela::LogCaught(lcSheet(), "structure undo step not written");
    (void)ctrl->EndRangeStep();  // the step is dropped either way
    ctrl->Clear(nullptr);
  }
}

// Adds the present state of one cell, row or column to the open step, so it has to be called
// before the change. Nothing is written when the controller's current step belongs to another
// sheet.
void TSpreadSheet::WriteUndoRecord(int tag, int row, int col) {
  if (!Recording(*this) || row < 0 || col < 0) return;
  TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  vela::TMemoryStream* s = ctrl->UndoStream();
  if (!s || ctrl->Sheet() != static_cast<TUndoSheetLink*>(this)) return;
  // A structure step's snapshot holds its rows already.
  if (ctrl->Kind() >= ukStructure && row >= ctrl->StepRect().Top && row <= ctrl->StepRect().Bottom) return;
  const TssCellView view = GetCell(row, col);
  const TssCell& cell = *view;
  switch (tag) {
    case utColWidth: WriteIndexI32(*s, utColWidth, col, GetColMmmWidth(col)); break;
    case utRowHeight: WriteIndexI32(*s, utRowHeight, row, GetRowMmmHeight(row)); break;
    case utColStyle:
      // Column settings are recorded only while the sheet uses them; the replay passes over such
      // records under the same condition.
      if (fColAttribUsed) WriteIndexI32(*s, utColStyle, col, GetDefaultStyle(FixedRows(), col));
      break;
    case utColRound:
      if (fColAttribUsed) WriteIndexI16(*s, utColRound, col, GetDefaultRoundCode(FixedRows(), col));
      break;
    case utCellStyle: case utCellRound: WriteCellValueUndo(*s, tag, row, col, cell); break;
    case utCellEntry: WriteEntryRecord(*s, row, col, cell); break;
    case utCellOptions:
      // The replay applies this record in draw mode 3 only, so it is not written in the others.
      if (GridDrawMode() != 3) break;
      TRecordBytes(utCellOptions, 6)
          .U16(static_cast<std::uint16_t>(row))
          .U16(static_cast<std::uint16_t>(col))
          .U8(cell.Options)
          .U8(cell.Changed)
          .WriteTo(*s);
      break;
    case utCell: WriteCellRecord(*s, row, col, cell); break;
    default: break;
  }
}

// Gives the stream to code that appends its own records to a range step. It is null during a
// structure step, whose snapshot is already complete, and while the controller holds another
// sheet's step, so the caller must test it.
vela::TMemoryStream* TSpreadSheet::RangeUndoStream() const {
  if (!Recording(*this)) return nullptr;
  const TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  if (ctrl->Kind() >= ukStructure || ctrl->Sheet() != static_cast<const TUndoSheetLink*>(this)) return nullptr;
  return ctrl->UndoStream();
}

void TSpreadSheet::WriteCellValueUndo(vela::TMemoryStream& s, int tag, int row, int col, const TssCell& cell) {
  // Both kinds carry the options and the change mark besides the value. The replay reads the value
  // as 32 bits for a style and as 16 bits for a round code.
  CellValueUndoRecord(tag, row, col, tag == utCellStyle ? cell.StyleIndex : cell.RoundCode, cell.Options, cell.Changed)
      .AppendTo(s);
}

// Records the merges in the rect before they change. With singleCells each unmerged cell leaves a
// mark one cell in size, which tells the replay to remove a merge made there since.
void TSpreadSheet::WriteUndoMergeRecords(const TGridRect& rect, bool singleCells) {
  if (!Recording(*this) || !Plain()) return;
  vela::TStream* s = fUndoRedoCtrl->UndoStream();
  if (!s || fUndoRedoCtrl->Sheet() != static_cast<TUndoSheetLink*>(this)) return;
  const int left = std::max(rect.Left, FixedCols()), right = std::min(rect.Right, ColCount() - 1);
  const int top = std::max(rect.Top, FixedRows()), bottom = std::min(rect.Bottom, RowCount() - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      if (const TCellMergeItem* m = fMerges.FindMerge(r, c)) {
        WriteU16x4(*s, utMerge, {m->Left, m->Top, m->Right, m->Bottom});
      } else if (singleCells) {
        // The order is left, top, right, bottom, so the column comes first: the cell in row 4,
        // column 2 is written as 2, 4, 2, 4.
        WriteU16x4(*s, utMerge, {c, r, c, r});
      }
    }
}

// Closes a step opened by BeginRangeUndo or BeginSnapshotUndo. The flag stays with the controller
// until ReplayUndoFile reads it to decide whether the total ranges are computed again.
void TSpreadSheet::EndUndo(bool recomputeTotals) {
  if (!Recording(*this)) return;
  fUndoRedoCtrl->SetRecomputeTotals(recomputeTotals);
  (void)fUndoRedoCtrl->EndRangeStep();  // a failure is reported through OnWriteError
}

// Opens a second step in the tab sheet's own controller for the entries an operation here rewrites
// there. RecordTabReferenceUndo fills it.
void TSpreadSheet::BeginTabSheetUndo() {
  if (Replaying() || !Tracking() || SheetReference() != 3 || !fTabSheet) return;
  TUndoRedoCtrl* tabCtrl = fTabSheet->UndoRedoCtrl();
  // With a shared controller the open step is already this sheet's own, and beginning another
  // would disturb it.
  if (!tabCtrl || tabCtrl == fUndoRedoCtrl) return;
  const int c = fTabSheet->FixedCols(), r = fTabSheet->FixedRows();
  // The rect is just the first cell after the fixed ones, since the cells that will be rewritten
  // are not known yet. Each record names its own row and column.
  fTabSheet->BeginRangeUndo({c, r, c, r}, false);
}

// Must be paired with BeginTabSheetUndo and therefore repeats its conditions. It also notes in
// this sheet's controller that the tab sheet has a step that belongs to this one.
void TSpreadSheet::EndTabSheetUndo() {
  if (Replaying() || !Tracking() || SheetReference() != 3 || !fTabSheet) return;
  TUndoRedoCtrl* tabCtrl = fTabSheet->UndoRedoCtrl();
  if (!tabCtrl || tabCtrl == fUndoRedoCtrl) return;
  if (fUndoRedoCtrl) fUndoRedoCtrl->SetTabSheetToo(true);
  fTabSheet->EndUndo(false);
}

void TSpreadSheet::RecordTabReferenceUndo(int row, int col) {
  // Only the tab sheet of a partner records what the partner's operation rewrites here.
  if (SheetReference() == 2 && fTabSheet) WriteUndoRecord(utCellEntry, row, col);
}

void TSpreadSheet::ResetUndo(TUndoSheetLink* control) {
  if (fUndoRedoCtrl) fUndoRedoCtrl->Clear(control);
}

int TSpreadSheet::GetUndoKind() const { return fUndoRedoCtrl ? fUndoRedoCtrl->Kind() : int{ukNone}; }

// ---------------------------------------------------------------------------------------------
// Replay

namespace {

// Reads the whole step before anything changes, so a cut or damaged file leaves the sheet
// alone. False with the reason logged when the step cannot be read.
bool ReadUndoRecords(const std::filesystem::path& file, std::vector<TUndoRecordData>& records) {
  try {
    vela::TFileStream in(file, vela::TFileStream::Mode::Read);
    (void)ReadFramedPayloads(in, [&](std::uint16_t tag, TMemoryStream& payload) {  // never stopped by the handler
      const std::string& d = payload.Data();
      // An unknown tag has a minimum of 0 and passes, so it can still reach ReadUndoExtra in the
      // replay.
      const std::size_t fixed = MinPayload(tag);
      bool fits = d.size() >= fixed;
      // The text of an entry record ends the payload: its length must fit too.
      if (fits && (tag == utCellEntry || tag == utCell)) {
        // The length is stored low byte first: bytes 5 and 1 give 5 + 256 = 261, and a utCell
        // payload then needs at least 15 + 261 = 276 bytes. The casts keep bytes above 127 from
        // turning negative.
        const std::size_t n = static_cast<unsigned char>(d[fixed - 2]) | static_cast<unsigned char>(d[fixed - 1]) << 8;
        fits = d.size() >= fixed + n;
      }
      if (!fits) throw EReadError("undo record " + std::to_string(tag) + " too short");
      // This has to come after all checks, because d refers to the payload's data, which is given
      // away here.
      records.push_back({tag, payload.TakeData()});
      return true;
    });
    return true;
  } catch (const std::exception&) {
    vela::LogCaught(lcSheet(), "undo step not read");
    return false;
  }
}

// The action that frames the replay of a structure step of the kind.
int UndoAction(int kind) {
  switch (kind) {
    case ukRowsDeleted: return saUndoRowsDeleted;
    case ukStructureLast: return saUndoLowerLevels;
    default: return saUndoStructure;
  }
}

bool RangeFits(const TCellMergeItem& m, int colCount, int rowCount) {
  // Row 0 and column 0 cannot be part of a merge, and the counts are exclusive: with 10 columns
  // the right edge may be 9 at most.
  return m.Left > 0 && m.Top > 0 && m.Right < colCount && m.Bottom < rowCount;
}

// A row's record of a range or structure step; `tell`: a changed type is told as the
// sheet's own changes are.
void RestoreRow(TSpreadSheet& s, const TUndoRecordData& rec, bool tell) {
  // Works on a stream of its own, so the same record can be applied twice, as a range step does.
  TMemoryStream p(rec.Payload);
  const int r = p.ReadU16();
  const std::int32_t id = p.ReadI32();
  const std::uint8_t type = p.ReadU8(), flags = p.ReadU8();
  if (s.GridDrawMode() != 1 || r <= 0 || r >= s.RowCount()) return;
  TssRow& row = s.ForceRow(r);
  const int old = row.RowType;
  // An id of -1 stands for a row without one and leaves the present id alone.
  if (id != -1) row.RecordId = id;
  row.RowType = type;
  row.RowFlags = flags;
  // Both row records begin with the same eight bytes; only the longer one goes on with these two
  // fields.
  if (rec.Tag == utRowFull) {
    row.Factor = p.ReadExt();
    row.LinkId = p.ReadI32();
  }
  if (tell && old != type) s.RowTypeChanged(r, old);
}

}  // namespace

void TSpreadSheet::ReplayUndoRecords(const std::vector<TUndoRecordData>& records, TReplayState& st) {
  const auto inRows = [&](int r) { return r > 0 && r < RowCount(); };
  const auto inCols = [&](int c) { return c > 0 && c < RealColCount(); };
  // Puts an entry back the way its kind requires: errors are set directly, a missing entry is
  // cleared, and any other text is entered anew. Text that is refused is kept as an error, so it
  // is not lost.
  const auto entry = [&](int r, int c, int kind, const std::string& text, std::uint8_t options,
                         std::uint8_t marks) {
    if (kind == cvError || kind == cvRef) {
      SetCellError(r, c, kind, text);
    } else if (text.empty() && kind <= cvSecondOnly) {
      // The cell had no entry: one stored since goes.
      if (const TssCell* cell = fStore.FindCell(r, c); cell && cell->Kind > cvSecondOnly) ClearCell(r, c, false, false);
      // The cell is looked up again because ClearCell may have removed it.
      if (TssCell* cell = fStore.FindCell(r, c)) cell->Kind = static_cast<std::uint8_t>(kind);
    } else if (!EnterCellText(r, c, text, false)) {
      SetCellError(r, c, cvError, text);
    }
    if (GridDrawMode() == 1 && IsTotalCell(r, c)) st.Totals = true;
    if (TssCell* cell = fStore.FindCell(r, c)) {
      // Options and mark are set last, over whatever entering the text did to them.
      cell->Options = options;
      cell->Changed = marks;
    }
  };
  for (const TUndoRecordData& rec : records) {
    TMemoryStream p(rec.Payload);
    switch (rec.Tag) {
      case utRowAttrib: case utRowFull:
        // Type changes are not told yet; in a range step the second pass at the end does that.
        RestoreRow(*this, rec, false);
        break;
      case utExtentCount:
        fRowExtents.Truncate(p.ReadU16());
        st.Heights = true;
        break;
      case utColWidth: {
        const TIndexValue v = ReadIndexI32(p);
        StoreColMmmWidth(v.Index, v.Value, false);
        st.Widths = true;
        break;
      }
      case utRowHeight: {
        const TIndexValue v = ReadIndexI32(p);
        StoreRowMmmHeight(v.Index, v.Value, false);
        st.Heights = true;
        break;
      }
      case utColStyle: case utColRound: {
        const TIndexValue v = rec.Tag == utColStyle ? ReadIndexI32(p) : ReadIndexI16(p);
        if (!fColAttribUsed || !inCols(v.Index)) break;
        if (!st.Columns && st.Structure) {
          // The records name every column: the settings that moved with the operation go,
          // and a column whose settings are a new column's own needs no object.
          st.Columns = true;
          fStore.Columns.Clear();
        }
        // The settings a new column would have. Without a column object and with this value there
        // is nothing to store.
        const int fresh = rec.Tag == utColStyle ? GetColumnStyle(v.Index) : GetColumnRoundCode(v.Index);
        if (!GetColumn(v.Index) && v.Value == fresh) break;
        TssColumn& column = ForceColumn(v.Index);
        if (rec.Tag == utColStyle) {
          column.StyleIndex = v.Value;
        } else {
          column.RoundCode = static_cast<std::int8_t>(v.Value);
        }
        // A range step made the object: back at a new column's settings it goes again.
        if (!st.Structure && column.StyleIndex == GetColumnStyle(v.Index) &&
            column.RoundCode == GetColumnRoundCode(v.Index) && column.Total == 0 && column.SourceIndex == -1) {
          // Columns are numbered from 1 and their slots from 0, so column 3 sits in slot 2. The
          // reference column must not be used after this.
          fStore.Columns.Put(v.Index - 1, nullptr);
          fStore.Columns.Trim();
        }
        break;
      }
      case utCellStyle: case utCellRound: {
        const int r = p.ReadU16(), c = p.ReadU16();
        const std::int32_t value = rec.Tag == utCellStyle ? p.ReadI32() : p.ReadI16();
        const std::uint8_t options = p.ReadU8(), marks = p.ReadU8();
        if (!inRows(r) || !inCols(c)) break;
        TssCell& cell = ForceCell(r, c);
        if (rec.Tag == utCellStyle) {
          // The displayed text has to be taken before the style changes, because
          // RefreshDisplayText is given the former one.
          const std::string shown = cell.GetDisplayText();
          cell.SetStyle(value);
          cell.RefreshDisplayText(r, c, shown);
        } else {
          cell.SetRoundCode(r, c, static_cast<std::int8_t>(value));
        }
        cell.Options = options;
        cell.Changed = marks;
        // A cell that a range step made for its format goes again once the format is undone.
        if (!st.Structure) DropCellIfEmpty(r, c);
        break;
      }
      case utCellEntry: case utCell: {
        const int r = p.ReadU16(), c = p.ReadU16();
        std::int32_t style = 0;
        int round = 0;
        // The full record has style and round code between the column and the kind. They must be
        // read here even if the cell is then passed over, or the fields after them would be
        // misread.
        if (rec.Tag == utCell) {
          style = p.ReadI32();
          round = p.ReadI16();
        }
        const std::uint8_t kind = p.ReadU8(), options = p.ReadU8(), marks = p.ReadU8();
        const std::string text = ReadPayloadText(p);
        if (!inRows(r) || !inCols(c)) break;
        if (rec.Tag == utCell) {
          TssCell& cell = ForceCell(r, c);
          // The format goes in before the entry, so the text is entered under the format it had.
          cell.StyleIndex = style;
          cell.RoundCode = static_cast<std::int8_t>(round);
        }
        entry(r, c, kind, text, options, marks);
        // A cell a range step recorded with nothing of its own goes again.
        if (rec.Tag == utCell && !st.Structure) DropCellIfEmpty(r, c);
        break;
      }
      case utCellOptions: {
        const int r = p.ReadU16(), c = p.ReadU16();
        const std::uint8_t options = p.ReadU8(), marks = p.ReadU8();
        if (GridDrawMode() != 3) break;
        if (TssCell* cell = fStore.FindCell(r, c)) {
          cell->Options = options;
          cell->Changed = marks;
        }
        break;
      }
      case utCellSecond: {
        const int r = p.ReadU16(), c = p.ReadU16();
        const long double x = p.ReadExt();
        if (inRows(r) && inCols(c) && IsLowerTotalCell(r, c)) SetCellSecondValue(r, c, false, x);
        break;
      }
      case utMerge: {
        const std::array<int, 4> m = ReadU16x4(p);
        const TCellMergeItem item{m[0], m[1], m[2], m[3], 0};
        // A block recorded from several of its cells comes back once, since HasRect stops the
        // repeats. A mark of one cell goes on to MergeWithoutUndo, which then only removes.
        if (Plain() && RangeFits(item, ColCount(), RowCount()) && !fMerges.HasRect(item)) MergeWithoutUndo(item);
        break;
      }
      case utMargins: fPrintMargins = ReadI16x4(p); break;
      default:
        (void)ReadUndoExtra(rec.Tag, p);  // a record no one reads is skipped
        break;
    }
  }
  // A cell dropped again works its row's type out before the row's other cells are back, and
  // the last one frees the row: the rows are put back as they were once all cells are.
  if (!st.Structure)
    for (const TUndoRecordData& rec : records)
      if (rec.Tag == utRowAttrib || rec.Tag == utRowFull) RestoreRow(*this, rec, true);
}

void TSpreadSheet::MergeWithoutUndo(const TCellMergeItem& rect) {
  // A block that starts at the cell, or overlaps the new one, gives way; a single cell only
  // removes.
  for (int i = fMerges.Count() - 1; i >= 0; --i) {
    // Counting down keeps the remaining indexes valid when Delete closes a gap.
    const TCellMergeItem* m = fMerges.GetItem(i);
    if (m->Overlaps(rect)) fMerges.Delete(i);
  }
  if (rect.Left != rect.Right || rect.Top != rect.Bottom) fMerges.Add(rect);
}

// Reads the step completely, empties the block if it is a structure step, replays the records and
// then recomputes and repaints once. A missing or unreadable file returns false before
// BeginAction, so no action is left open.
bool TSpreadSheet::ReplayUndoFile(bool structure) {
  TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  const std::filesystem::path file = ctrl->UndoFileName();
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return false;
  std::vector<TUndoRecordData> records;
  if (!ReadUndoRecords(file, records)) return false;
  const TRect& sr = ctrl->StepRect();
  const TGridRect rect{sr.Left, sr.Top, sr.Right, sr.Bottom};
  const int kind = ctrl->Kind();
  int action = structure ? UndoAction(kind) : saUndoRange;
  BeginAction(action, rect, 0, 0);
  TReplayState st;
  st.Totals = ctrl->RecomputeTotals();
  st.Structure = structure;
  bool ok = true;
  TMemoryStream before;
  if (structure && !CanUndoStructure()) {
    action = saUndoStructure;
  } else {
    // Taken before the first row is emptied; it is what the sheet is restored from if the replay
    // breaks off.
    if (structure) WriteSheetStream(before);
    if (structure) {
      const int last = std::min({sr.Bottom, RowCount() - 1, fStore.Rows.Count()});
      for (int r = std::max(sr.Top, FixedRows()); r <= last; ++r) {
        const TssRow* row = GetRow(r);
        if (!row) continue;
        // FormulaRemoved is called while the row is still in the store. Cells count from 1 and
        // their slots from 0.
        for (int c = 1; c <= row->Count(); ++c)
          if (const TssCell* cell = row->GetCell(c - 1); cell && cell->IsFormulaCell()) FormulaRemoved(r, c);
        fStore.Rows.Put(r - 1, nullptr);
      }
      // Packed only after the loop, while no row index is in use any more.
      fStore.Rows.Pack();
      for (int i = fMerges.Count() - 1; i >= 0; --i) {
        const TCellMergeItem* m = fMerges.GetItem(i);
        if (m->Overlaps({sr.Left, sr.Top, sr.Right, sr.Bottom, 0})) fMerges.Delete(i);
      }
    }
    try {
      ReplayUndoRecords(records, st);
    } catch (const std::exception&) {
      vela::LogCaught(lcSheet(), "undo step not replayed completely");
      // A failure does not return at once: the recomputing and the EndAction that matches
      // BeginAction must still run.
      ok = false;
    }
    if (!ok && structure) {
      // The emptied rows come back: the sheet is as it was before the undo.
      TMemoryStream back(before.TakeData());
      (void)ReadSheetStream(back);  // our own snapshot of a moment ago
    }
  }
  // Total ranges come first, so that RecalcAll already works with them.
  if (st.Totals && GridDrawMode() == 1) RecomputeTotalRanges();
  RecalcAll();
  // The replay only notes that widths or heights changed, so the grid is told once however many
  // records there were.
  if (st.Widths) {
    ColExtentsChanged();
    ColRowSized(false, rect);
  }
  if (st.Heights) {
    RowExtentsChanged();
    ColRowSized(true, rect);
  }
  RepaintGrid();
  EndAction(action, rect);
  return ok;
}
