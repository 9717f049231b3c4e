// The sheet file: column widths, record heights, column settings, merges, rows, cells and the
// page settings as one framed record stream in the file plane.
#include "sheet/SSheet.h"

#include "platform/Log.h"
#include "sheet/SSheetFileRecords.h"

#include <QGuiApplication>

namespace {

// Saves a sheet as one framed stream of tagged records and rebuilds it from such a stream. Writing
// goes from sizes and column settings through merges to the rows, each with its attributes, cells
// and link, and ends with the page settings. Reading empties the sheet, lets one handler apply the
// records as they come, and then recalculates once. Order matters: column settings must stand
// before the cells, because a cell record is compared with its column, and a row's link must
// follow its attributes.
class TWaitCursor {
 public:
  // Without a GUI application object the cast gives null and the cursor is left alone, so a sheet
  // can also be read in a console program.
  TWaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  // Qt stacks override cursors; a copy would restore twice for a single set.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool on_;
};

bool IsLinkType(int type) { return type == rtLinkTan || type == rtLinkSyn; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void TSpreadSheet::WriteSheetStream(vela::TStream& s) const {
  WriteFrameBegin(s);

  // Starts past the fixed columns or rows and stops at kMaxRecordIndex, since a record holds its
  // index in 16 bits. An index without an item gets no record.
  const auto writeExtents = [&](const TExtentsList& list, int first, std::uint16_t tag) {
    for (int i = first; i < list.GetCount() && i <= kMaxRecordIndex; ++i)
      if (const TExtentsItem* item = list.GetItem(i)) WriteIndexI32(s, tag, i, item->Value);
  };
  writeExtents(fColExtents, FixedCols(), skColWidth);
  writeExtents(fRowExtents, FixedRows(), skRowHeight);

  for (int c = 1; c < RealColCount() && c <= kMaxRecordIndex; ++c) {
    const TssColumn* column = GetColumn(c);
    if (!column) continue;
    WriteIndexI32(s, skColStyle, c, column->StyleIndex);
    if (column->RoundCode != 0) WriteIndexI16(s, skColRound, c, column->RoundCode);
  }

  if (Plain()) {
    for (int i = 0; i < fMerges.Count(); ++i) {
      const TCellMergeItem* m = fMerges.GetItem(i);
      WriteU16x4(s, skMerge, {m->Left, m->Top, m->Right, m->Bottom});
    }
  }

  // Row attributes and links are stored only in this draw mode; in others a row gives just its
  // cells.
  const bool records = GridDrawMode() == 1;
  for (int r = 1; r <= fStore.Rows.Count() && r <= kMaxRecordIndex; ++r) {
    const TssRow* row = GetRow(r);
    if (!row) continue;
    // A row still at the neutral values (id -1, the rest 0) needs no record.
    if (records && (row->RecordId != -1 || row->RowType != 0 || row->RowFlags != 0 || row->Factor != 0)) {
      // The 18 bytes are 2 for the row, 4 for the id, 1 each for type and flags, and 10 for the
      // extended factor. The length must change with the fields.
      WriteRecordHeader(s, skRowAttrib, 18);
      s.WriteU16(static_cast<std::uint16_t>(r));
      s.WriteI32(row->RecordId);
      s.WriteU8(row->RowType);
      s.WriteU8(row->RowFlags);
      s.WriteExt(row->Factor);
    }
    for (int c = 1; c <= row->Count() && c <= kMaxRecordIndex; ++c) {
      // Columns count from 1 here but a row's cells from 0, so column 3 is read from slot 2. An
      // empty cell writes nothing, not even its style.
      const TssCell* cell = row->GetCell(c - 1);
      if (!cell || cell->Kind == cvEmpty) continue;
      WriteCellI32(s, skCellStyle, r, c, cell->StyleIndex);
      // A code of 0 in a column with a code of its own is written too, or reading would give
      // the cell the column's code.
      const TssColumn* column = GetColumn(c);
      if (cell->RoundCode != 0 || (column && column->RoundCode != 0))
        WriteCellI16(s, skCellRound, r, c, cell->RoundCode);
      const std::string text = cell->GetEntryText();
      // A text too long for one record is left out: the reader takes none over the text limit.
      if (!text.empty()) (void)WriteCellTextRecord(s, skCellEntry, r, c, cell->Kind, text);
    }
    // Stands after the cells of the row because the reader keeps a link row normal until this
    // record arrives.
    if (records && IsLinkType(row->RowType) && row->LinkId != -1) {
      WriteRecordHeader(s, skRowLink, 7);
      s.WriteU16(static_cast<std::uint16_t>(r));
      s.WriteU8(row->RowType);
      s.WriteI32(row->LinkId);
    }
  }

  // Page settings are written only when they differ from the plain case. The reader assigns them
  // only when their record comes, so a missing one leaves what ClearSheet left.
  if (!MarginsAreDefault(fPrintMargins)) WriteI16x4(s, skMargins, fPrintMargins);
  if (fPrintArea.Right > 0 && fPrintArea.Bottom > 0)
    WriteI16x4(s, skPrintArea, {fPrintArea.Left, fPrintArea.Top, fPrintArea.Right, fPrintArea.Bottom});
  if (fPaperOrientation != 0)
    WritePaperRecord(s, TTagPlane::File, {fPaperSize, static_cast<std::uint8_t>(fPaperOrientation)});

  WriteFrameEnd(s);
}

// The modified mark is cleared only after a successful save; on failure it stays and the result is
// false.
bool TSpreadSheet::SaveToFile(const std::filesystem::path& fileName, std::string* errorText) {
  if (!SaveStreamFile(fileName, [&](TStream& s) { WriteSheetStream(s); }, errorText)) return false;
  SetModified(false);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool TSpreadSheet::ReadSheetStream(vela::TStream& stream) {
  TWaitCursor wait;
  // Formulas are evaluated once, by the RecalcAll after the records.
  const TSheetLoadScope load(*this);
  ClearSheet();
  ResetView(true);

  // Index 0 and anything at or past the count is refused: with RowCount() 10, rows 1 to 9 pass.
  // Records outside are dropped without failing the load.
  const auto inRows = [&](int row) { return row > 0 && row < RowCount(); };
  const auto inCols = [&](int col) { return col > 0 && col < RealColCount(); };
  // Gets each payload already cut out of the stream, so a case may break early or leave bytes
  // unread without shifting the next record. Fields must be read in the order they were written.
  const auto handle = [&](std::uint16_t tag, TMemoryStream& p) {
    switch (tag) {
      case skColWidth: {
        const TIndexValue v = ReadIndexI32(p);
        if (v.Index > 0 && v.Index < ColCount()) fColExtents.SetExtent(v.Index, v.Value);
        break;
      }
      case skRowHeight: {
        const TIndexValue v = ReadIndexI32(p);
        if (inRows(v.Index)) fRowExtents.SetExtent(v.Index, v.Value);
        break;
      }
      case skColStyle: {
        const TIndexValue v = ReadIndexI32(p);
        if (inCols(v.Index)) ForceColumn(v.Index).StyleIndex = v.Value;
        break;
      }
      case skColRound: {
        const TIndexValue v = ReadIndexI16(p);
        if (inCols(v.Index)) ForceColumn(v.Index).RoundCode = static_cast<std::int8_t>(v.Value);
        break;
      }
      case skRowAttrib: {
        const int r = p.ReadU16();
        const std::int32_t id = p.ReadI32();
        std::uint8_t type = p.ReadU8();
        const std::uint8_t flags = p.ReadU8();
        const long double factor = p.ReadExt();
        if (!inRows(r)) break;
        // A link row is a normal row until its link record, after its cells, says otherwise.
        if (IsLinkType(type)) type = rtNormal;
        TssRow& row = ForceRow(r);
        row.RecordId = id;
        row.RowType = type;
        row.RowFlags = flags;
        row.Factor = factor;
        break;
      }
      case skRowLink: {
        const int r = p.ReadU16();
        const std::uint8_t type = p.ReadU8();
        const std::int32_t link = p.ReadI32();
        if (!inRows(r) || !IsLinkType(type)) break;
        TssRow& row = ForceRow(r);
        // Only a row that is still normal takes the link: a type set by the attribute record wins,
        // and a second link record for the same row changes nothing.
        if (row.RowType == rtNormal) {
          row.RowType = type;
          row.LinkId = link;
        }
        break;
      }
      case skCellStyle: {
        const TCellValue v = ReadCellI32(p);
        if (!inRows(v.Row) || !inCols(v.Col)) break;
        const TssColumn* column = GetColumn(v.Col);
        // Only a style that differs from the column's is set, which avoids creating cells for
        // nothing. With column style 5, a record of 5 is skipped and one of 0 is applied; without
        // a column the comparison is with 0.
        if (v.Value != (column ? column->StyleIndex : 0)) ForceCell(v.Row, v.Col).SetStyle(v.Value);
        break;
      }
      case skCellRound: {
        const TCellValue v = ReadCellI16(p);
        if (!inRows(v.Row) || !inCols(v.Col)) break;
        const TssColumn* column = GetColumn(v.Col);
        const auto code = static_cast<std::int8_t>(v.Value);
        // Same comparison as for styles: in a column with code 2, a stored 0 differs and is set on
        // the cell.
        if (code != (column ? column->RoundCode : 0)) ForceCell(v.Row, v.Col).SetRoundCode(v.Row, v.Col, code);
        break;
      }
      case skCellEntry: {
        const int r = p.ReadU16();
        const int c = p.ReadU16();
        // Only cvRef is told apart below; for other kinds the text alone is entered again.
        const std::uint8_t kind = p.ReadU8();
        const std::string text = ReadPayloadText(p);
        if (text.empty() || !inRows(r) || !inCols(c)) break;
        // A broken reference stays one: entered again it would turn into a plain text. One
        // that a "'" in front would make too long is kept as an error input.
        const bool stored = kind == cvRef ? SetCellError(r, c, cvRef, text) : EnterCellText(r, c, text, false);
        if (!stored) SetCellError(r, c, cvError, text);
        break;
      }
      case skMerge: {
        const std::array<int, 4> m = ReadU16x4(p);
        // The order is left, top, right, bottom, so entries 0 and 2 are columns and 1 and 3 rows.
        // A merge reaching past the grid is dropped whole, not clipped.
        if (Plain() && m[0] > 0 && m[1] > 0 && m[2] < ColCount() && m[3] < RowCount())
          fMerges.Add({m[0], m[1], m[2], m[3], 0});
        break;
      }
      case skMargins:
        fPrintMargins = ReadI16x4(p);
        break;
      case skPrintArea: {
        const std::array<int, 4> a = ReadI16x4(p);
        fPrintArea = {a[0], a[1], a[2], a[3]};
        break;
      }
      case skPaper: {
        const TPaperSetting paper = ReadPaperRecord(p);
        fPaperSize = paper.Size;
        fPaperOrientation = paper.Orientation;
        break;
      }
      default:
        break;  // read out whole already
    }
    return true;
  };

  bool ok = true;
  try {
    (void)ReadFramedPayloads(stream, handle);  // the handler never stops the walk
  } catch (const std::exception&) {
    // What was read of a damaged stream is not kept.
    vela::LogCaught(lcSheet(), "sheet stream not read");
    // Records before the fault have already been applied, so the sheet is emptied a second time.
    ClearSheet();
    ResetView(true);
    ok = false;
  }
  // Runs after a failure too, so that the view fits the emptied sheet. The repaint comes last, to
  // draw recalculated values.
  SnapCurrentCell();
  ColExtentsChanged();
  RowExtentsChanged();
  RecalcAll();
  RepaintGrid();
  return ok;
}

// A missing file is reported before the sheet is touched, a folder throws, and a stream that
// cannot be read gives Damaged with the sheet left empty.
TSpreadSheet::TSheetLoadResult TSpreadSheet::LoadFromFile(const std::filesystem::path& fileName) {
  // With an error code the status call does not throw; a failure other than "not found" goes on to
  // the opening of the file.
  std::error_code ec;
  const auto status = std::filesystem::status(fileName, ec);
  if (status.type() == std::filesystem::file_type::not_found) return TSheetLoadResult::Missing;
  if (status.type() == std::filesystem::file_type::directory)
    throw EReadError("cannot open " + fileName.string() + ": it is a folder");
  vela::TFileStream in(fileName, vela::TFileStream::Mode::Read);
  // Tracking is off while the records are applied and comes back before the modified mark is
  // cleared, for a damaged file as well.
  SetTracking(false);
  const bool ok = ReadSheetStream(in);
  SetTracking(true);
  SetModified(false);
  return ok ? TSheetLoadResult::Loaded : TSheetLoadResult::Damaged;
}
