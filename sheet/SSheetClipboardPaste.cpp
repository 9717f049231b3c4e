// Paste of the private copy: the questions of its shape check, the tiles, the styles mapped
// into this document's pool, formulas moved with their cells, and the source of a cut cleared.
#include "sheet/SSheet.h"

#include "foundation/FileHelpers.h"
#include "foundation/GridCtrl.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheetClipboardRecords.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Carries out a paste, from the clipboard to the changed cells. PasteFromClipboard takes plain
// text or the private copy, turns the check's answer into a question and reduced options, opens
// the action and the undo step, clears the source of a fitting cut and lets TSheetClipReader place
// the records. The reader takes the styles once, then rereads the records behind them for each
// tile. The order matters: the header check leaves the stream where the styles begin, and the undo
// snapshot precedes the first change. ClearRange serves both a cut source and a sheet emptied for
// a whole-sheet copy.
const std::string& Message(const char* utf8) {
  static std::unordered_map<const char*, std::string> texts;
  auto it = texts.find(utf8);
  if (it == texts.end()) it = texts.emplace(utf8, vela::SjisFromUtf8(utf8)).first;
  return it->second;
}

// Message keeps its converted texts by the address of the constant, not by its characters, so what
// is passed to it must live as long as the program, as these literals do.
const char* const kVersionMessage = "クリップボードのフォーマットバージョンが異なります。貼り付けができません。";
const char* const kShapeMessage = "クリップボードのデータが指定された領域と異なります。貼り付けができません。";
const char* const kValuesQuestion =
    "クリップボードのデータが指定された領域と異なります。\r\n\r\n値のみの貼り付けとなりますが、実行しますか？";
const char* const kFormulasQuestion =
    "クリップボードのデータが指定された領域と異なります。\r\n\r\n数式の貼り付けができません。\r\n\r\n"
    "値の貼り付けとなりますが、実行しますか？";
const char* const kLinesQuestion =
    "クリップボードのデータが指定された領域と異なります。\r\n\r\n罫線以外の貼り付けとなりますが、実行しますか？";
const char* const kOtherQuestion = "クリップボードのデータが指定された領域と異なります。実行しますか？";

bool Confirm(const char* text) {
  return ShowMessageDialog(Message(text), vela::mtConfirmation, vela::mbOK | vela::mbCancel) == vela::mrOk;
}

constexpr std::uint16_t kUndoCell = PlaneTag(591, TTagPlane::Undo);
constexpr std::uint16_t kUndoEntry = PlaneTag(skCellEntry, TTagPlane::Undo);
constexpr std::uint16_t kUndoStyle = PlaneTag(skCellStyle, TTagPlane::Undo);
constexpr std::uint16_t kUndoColStyle = PlaneTag(skColStyle, TTagPlane::Undo);
constexpr std::uint16_t kUndoColRound = PlaneTag(skColRound, TTagPlane::Undo);

// Only these kinds have their references moved in PlaceCellRecord. The range test relies on the
// order of the kind constants; the error kind is tested apart from it.
bool IsFormulaKind(int kind) { return (kind >= cvFormulaNumber && kind <= cvFormulaDate) || kind == cvFormulaError; }

}  // namespace

// Places the records of one private copy; also clears ranges for the paste (the source of a
// cut, a whole sheet before a copy of a whole sheet).
class TSheetClipReader {
 public:
  TSheetClipReader(TSpreadSheet& sheet, vela::TStream& in, const TGridRect& sel, const TGridRect& clip,
                   const TPasteOptions& options)
      : s_(sheet), in_(in), sel_(sel), clip_(clip), o_(options) {
    // A selection that starts in column 0 counts as whole rows, one that starts in row 0 as whole
    // columns. Row heights and types depend on the first flag, column widths and styles on the
    // second.
    wholeRows_ = sel.Left == 0;
    wholeCols_ = sel.Top == 0;
    wholeSheet_ = wholeRows_ && wholeCols_;
    // The copy's first data cell; its fixed part is counted as this sheet's.
    clipArea_ = {std::max(clip.Left, s_.FixedCols()), std::max(clip.Top, FirstDataRow(s_)), clip.Right, clip.Bottom};
  }

  bool Run();

  // Empties the cells of the range (mode 7 everything, 8 values, 9 formats) as the clear
  // command does, with merges going in mode 7.
  static void ClearRange(TSpreadSheet& s, const TGridRect& rect, int mode, bool doAction, bool withUndo);
  // Whole columns: their settings back to the column definitions' (mode 9 keeps the codes).
  static void ClearColumns(TSpreadSheet& s, const TGridRect& range, int mode, bool withUndo);
  static int FirstDataRow(const TSpreadSheet& s) { return s.RecordToRow(s.FixedRows(), false); }

 private:
  // The copy's own lists, filled once by ReadStyles. The styles name fonts and formats by index
  // into these lists, not into the document's pool, which is why MapStyle has to translate.
  struct TStyles {
    std::vector<std::string> Fonts, Formats;
    std::vector<TAttribRecord> Styles;
    std::unordered_map<int, int> Mapped;  // local style -> pool index
  };

  bool ReadStyles();
  bool PlaceTile(int top, int left);
  void PlaceRecord(std::uint16_t tag, TMemoryStream& p);
  void PlaceCellRecord(std::uint16_t tag, TMemoryStream& p);
  void PlaceRowRecord(std::uint16_t tag, TMemoryStream& p);
  void PlaceColumnRecord(std::uint16_t tag, TMemoryStream& p);
  void PlaceCover(TMemoryStream& p);
  void StoreText(int row, int col, int kind, const std::string& text);
  int MapStyle(int local, int current);
  bool ValidRecord(int record) { return record >= s_.FixedRows() && record < s_.RowCount() && s_.CanSizeRow(record); }
  bool EmptyTest(int kind) const { return o_.EmptyCells != 0 || kind > cvSecondOnly; }
  static void MergeCells(TSpreadSheet& s, const TCellMergeItem& rect);

  TSpreadSheet& s_;
  vela::TStream& in_;
  TGridRect sel_, clip_, clipArea_;
  TPasteOptions o_;
  bool wholeRows_ = false, wholeCols_ = false, wholeSheet_ = false;
  TStyles styles_;
  // Stream position just behind the styles; PlaceTile goes back to it for each tile.
  std::int64_t bodyStart_ = 0;
  TGridRect tile_;
  // Record of the tile's first row; row records and formula offsets count in records, not in grid
  // rows.
  int tileRecord_ = 0;
};

bool TSheetClipReader::Run() {
  if (!ClipShapeUsable(clip_)) return false;
  // A whole-sheet copy replaces what is there, so the old cells are emptied first. When empty
  // cells are to be skipped, the old ones stay.
  if (wholeSheet_ && o_.Exact && o_.EmptyCells) {
    if (o_.Formats) {
      s_.ApplyFixedColWidths();
      s_.ApplyFixedRowHeights();
    }
    // 7 clears content and formats, 8 content only, 9 formats only; 0 means neither is pasted and
    // nothing is cleared.
    const int mode = o_.Content && o_.Formats ? 7 : o_.Content ? 8 : o_.Formats ? 9 : 0;
    if (mode) ClearRange(s_, sel_, mode, false, false);
  }
  const int clipH = clip_.Bottom - clip_.Top + 1, clipW = clip_.Right - clip_.Left + 1;
  int rowTiles = 1, colTiles = 1;
  // Only an exact fit is repeated. Once a question has set Exact to 0, the copy is placed a single
  // time from the selection's corner.
  if (o_.Exact && clipH > 0 && clipW > 0) {
    const int selH = sel_.Bottom - sel_.Top + 1, selW = sel_.Right - sel_.Left + 1;
    const int kind = TSpreadSheet::GetRangeKind(sel_);
    if (kind == rkCells && !(sel_ == s_.CurrentCell())) {
      // The check has made sure of whole multiples: 6 selected rows and a copy of 2 give 3 tiles.
      // A selection of one row keeps the single tile, however high the copy is.
      if (selH > 1) rowTiles = selH / clipH;
      if (selW > 1) colTiles = selW / clipW;
    } else if (kind == rkRows) {
      const int records = s_.RecordOfRow(sel_.Bottom) - s_.RecordOfRow(sel_.Top) + 1;
      const int clipRecords = std::max(1, clipH / std::max(1, s_.RowsPerRecord()));
      rowTiles = std::max(1, records / clipRecords);
    } else if (kind == rkColumns) {
      colTiles = std::max(1, selW / clipW);
    }
  }
  try {
    // Has to run even for a paste without formats, as it brings the stream to the first record to
    // be placed.
    if (!ReadStyles()) return false;
    bodyStart_ = in_.Position();
    for (int i = 0; i < rowTiles; ++i)
      for (int j = 0; j < colTiles; ++j)
        if (!PlaceTile(sel_.Top + i * clipH, sel_.Left + j * clipW)) return false;
  } catch (const std::exception&) {
    // What was placed stays; the paste's undo step holds the sheet as it was.
    vela::LogCaught(lcSheet(), "private clipboard copy not read to its end");
    return false;
  }
  // The columns and records the tiles reached took the copy's widths and heights.
  const TGridRect placed{sel_.Left, sel_.Top, std::max(sel_.Right, sel_.Left + colTiles * clipW - 1),
                         std::max(sel_.Bottom, sel_.Top + rowTiles * clipH - 1)};
  if (wholeCols_) {
    s_.ColExtentsChanged();
    s_.ColRowSized(false, placed);
  }
  if (wholeRows_) {
    s_.RowExtentsChanged();
    s_.ColRowSized(true, placed);
  }
  return true;
}

bool TSheetClipReader::ReadStyles() {
  const bool take = s_.GridCtrl() && o_.Formats;
  for (;;) {
    const TRecordHeader h = ReadRecordHeader(in_);
    if (h.Tag == kTagEnd) return false;
    TMemoryStream p = ReadRecordPayload(in_, h);
    if (h.Tag == ctStylesEnd) return true;
    if (!take) continue;
    switch (h.Tag) {
      case ctFontName: case ctFormatName: {
        // A name too long for a list keeps its place, so the indexes after it still hold.
        std::string name = p.ReadStr16(kClipTextLimit - 1);
        (h.Tag == ctFontName ? styles_.Fonts : styles_.Formats).push_back(std::move(name));
        break;
      }
      case ctStyle:
        if (h.Length >= kAttribRecordSize) styles_.Styles.push_back(AttribRecordFromBytes(p.Data()));
        break;
      default: break;
    }
  }
}

// Translates a style of the copy into an index of this document's pool. The result is kept per
// local index, so a style used by many cells is added once. Local 0, an index outside the list or
// a missing pool entry falls back to 0.
int TSheetClipReader::MapStyle(int local, int current) {
  TGridCtrl* ctrl = s_.GridCtrl();
  if (!ctrl) return 0;
  int index = 0;
  if (local > 0 && local < static_cast<int>(styles_.Styles.size())) {
    auto it = styles_.Mapped.find(local);
    if (it == styles_.Mapped.end()) {
      TAttribRecord rec = styles_.Styles[static_cast<std::size_t>(local)];
      const auto name = [](const std::vector<std::string>& names, int i, const std::string& fallback) {
        return i >= 0 && i < static_cast<int>(names.size()) && !names[static_cast<std::size_t>(i)].empty()
                   ? names[static_cast<std::size_t>(i)]
                   : fallback;
      };
      // The copy's font number means nothing in this document, so the name behind it is looked up
      // instead. A negative result becomes 0, as the field is unsigned.
      rec.FontIndex = static_cast<std::uint16_t>(
          std::max(0, ctrl->FontIndexOf(name(styles_.Fonts, rec.FontIndex, DefaultFontName()), true)));
      rec.FormatIndex = static_cast<std::uint16_t>(
          std::max(0, ctrl->FormatIndexOf(name(styles_.Formats, rec.FormatIndex, DefaultFormatName()), true)));
      it = styles_.Mapped.emplace(local, ctrl->AddAttrib(rec)).first;
    }
    index = ctrl->Pool().GetItem(it->second) ? it->second : 0;
  }
  // The copied style gets the target's own border lines. This is worked out on each call and not
  // kept in Mapped, as it depends on the cell the style goes to.
  if (o_.Formats && !o_.Lines) {
    TAttribRecord rec = ctrl->GetAttrib(index);
    SetLinesOf(rec, ctrl->GetLines(current));
    const int withLines = ctrl->AddAttrib(rec);
    index = ctrl->Pool().GetItem(withLines) ? withLines : index;
  }
  return index;
}

bool TSheetClipReader::PlaceTile(int top, int left) {
  const int clipH = clip_.Bottom - clip_.Top + 1, clipW = clip_.Right - clip_.Left + 1;
  // A tile is cut to the data area: one from column 0 starts at the first data column, and one
  // that reaches past the last row or column ends there.
  tile_ = {std::max(left, s_.FixedCols()), std::max(top, FirstDataRow(s_)),
           std::min(left + clipW - 1, s_.ColCount() - 1), std::min(top + clipH - 1, s_.GridRowCount() - 1)};
  if (tile_.Left > tile_.Right || tile_.Top > tile_.Bottom) return true;  // beyond the data area
  tileRecord_ = s_.RecordOfRow(tile_.Top);
  in_.Seek(bodyStart_);
  for (;;) {
    const TRecordHeader h = ReadRecordHeader(in_);
    if (h.Tag == kTagEnd) return true;
    TMemoryStream p = ReadRecordPayload(in_, h);
    PlaceRecord(h.Tag, p);
  }
}

void TSheetClipReader::PlaceRecord(std::uint16_t tag, TMemoryStream& p) {
  switch (tag) {
    case ctColWidth: case ctColStyle: case ctColRound: PlaceColumnRecord(tag, p); break;
    case ctRowHeight: case ctRowAttrib: case ctRowLink: PlaceRowRecord(tag, p); break;
    case ctCover: PlaceCover(p); break;
    case ctCellStyle: case ctCellRound: case ctCellEntry: case ctCellValue: case ctNoText: case ctNoCell:
      PlaceCellRecord(tag, p);
      break;
    case ctMargins:
      if (wholeSheet_ && o_.Exact) s_.SetPrintMargins(ReadI16x4(p));
      break;
    default:
      (void)s_.ReadClipboardExtra(tag, p, wholeSheet_ && o_.Exact != 0);  // declined: skipped
      break;
  }
}

void TSheetClipReader::PlaceColumnRecord(std::uint16_t tag, TMemoryStream& p) {
  if (!wholeCols_) return;
  if (tag == ctColWidth) {
    const int col = tile_.Left + p.ReadU16();
    const std::int32_t width = p.ReadI32();
    if (o_.Exact && o_.Formats && col <= tile_.Right) s_.StoreColMmmWidth(col, width, false);
    return;
  }
  const int band = p.ReadI16();
  const int col = tile_.Left + p.ReadI16();
  const std::int32_t value = tag == ctColStyle ? p.ReadI32() : p.ReadI16();
  if (!o_.Formats || !s_.ColAttribUsed() || band < 0 || band >= s_.RowsPerRecord() || col > tile_.Right) return;
  // In layout view the data column depends on the band as well as on the grid column; elsewhere
  // the grid column is the data column.
  const int dataCol = s_.IsLayoutView() ? ClipLayoutColumn(s_, col, s_.RecordToRow(tileRecord_, false) + band) : col;
  if (dataCol < s_.FixedCols()) return;
  if (tag == ctColStyle) {
    if (!s_.GridCtrl()) return;
    TssColumn& column = s_.ForceColumn(dataCol);
    column.StyleIndex = MapStyle(value, column.StyleIndex);
  } else if (s_.GridDrawMode() == 1) {
    s_.ForceColumn(dataCol).RoundCode = static_cast<std::int8_t>(value);
  }
}

void TSheetClipReader::PlaceRowRecord(std::uint16_t tag, TMemoryStream& p) {
  if (!wholeRows_ || !o_.Exact) return;
  const int record = tileRecord_ + p.ReadU16();
  if (!ValidRecord(record)) return;
  if (tag == ctRowHeight) {
    const std::int32_t height = p.ReadI32();
    if (o_.Formats) s_.StoreRowMmmHeight(record, height, false);
    return;
  }
  if (!o_.Content || s_.GridDrawMode() != 1) return;
  const std::uint8_t type = p.ReadU8();
  if (tag == ctRowLink) {
    const std::int32_t link = p.ReadI32();
    TClipboardCtrl* ctrl = s_.ClipboardCtrl();
    TssRow& row = s_.ForceRow(record);
    // A link names a row of the copy's document: it holds only there, in the same area.
    if (ctrl && row.RowType == rtNormal && s_.OwnerWindow() && s_.OwnerWindow() == ctrl->SourceForm() &&
        s_.DataBaseType() == ctrl->SourceArea() && (type == rtLinkTan || type == rtLinkSyn)) {
      // A ctRowAttrib of the same record has to come before the link: it turns link types into
      // rtNormal and sets LinkId to -1, so coming later it would wipe what is stored here.
      row.RowType = type;
      row.LinkId = link;
    }
    return;
  }
  std::uint8_t newType = type;
  const std::uint8_t flags = p.ReadU8();
  const long double factor = p.ReadExt();
  if (newType == rtLowerEmpty || newType == rtLowerData || newType == rtLinkTan || newType == rtLinkSyn)
    newType = rtNormal;
  TssRow& row = s_.ForceRow(record);
  // A target row of a lower type keeps its type, factor and link; only its flags change.
  if (row.RowType != rtLowerEmpty && row.RowType != rtLowerData) {
    row.RowType = newType;
    row.Factor = factor;
    row.LinkId = -1;
  }
  row.RowFlags = flags;
  if (IsTotalRowType(row.RowType))
    for (int c = s_.FixedCols(); c < s_.RealColCount(); ++c)
      if (s_.IsTotalCell(record, c)) s_.SetCellFormula(record, c, false, std::nullopt, "=ttl(a0)");
}

void TSheetClipReader::MergeCells(TSpreadSheet& s, const TCellMergeItem& rect) {
  s.MergeWithoutUndo(rect);
  // The cells a merge covers show nothing of their own.
  for (int r = rect.Top; r <= rect.Bottom; ++r)
    for (int c = rect.Left; c <= rect.Right; ++c)
      if ((r != rect.Top || c != rect.Left) && s.fStore.FindCell(r, c)) s.ClearCell(r, c, true, true);
}

void TSheetClipReader::PlaceCover(TMemoryStream& p) {
  const int kind = p.ReadU8();
  int box[4];
  for (int& v : box) v = p.ReadI16();
  if (!o_.Formats || s_.LayoutCtrl() || !EmptyTest(kind)) return;
  // Clamped to the tile: a paste changes no cell outside what it covers.
  const TCellMergeItem rect{std::clamp(tile_.Left + box[0], tile_.Left, tile_.Right),
                            std::clamp(tile_.Top + box[1], tile_.Top, tile_.Bottom),
                            std::clamp(tile_.Left + box[2], tile_.Left, tile_.Right),
                            std::clamp(tile_.Top + box[3], tile_.Top, tile_.Bottom), 0};
  // With the tile at columns 5 to 6, a merge with column offsets 0 to 3 is clamped from 5..8 to
  // 5..6. One that already exists is not added again.
  if (rect.Left > rect.Right || rect.Top > rect.Bottom || s_.fMerges.HasRect(rect)) return;
  MergeCells(s_, rect);
}

void TSheetClipReader::PlaceCellRecord(std::uint16_t tag, TMemoryStream& p) {
  // Summed in 64 bits, as the offset is a full 32-bit value and could overflow an int before the
  // range test below.
  const std::int64_t at = static_cast<std::int64_t>(tile_.Top) + p.ReadI32();
  const int pos = tile_.Left + p.ReadU16();
  if (at < tile_.Top || at > tile_.Bottom || pos < tile_.Left || pos > tile_.Right) return;
  const int row = static_cast<int>(at);
  TGridRect cover;
  const TPoint cell = ClipRepresentedCell(s_, row, pos, tile_, cover);
  if (cell.x <= 0 || cell.y <= 0) return;
  const int r = cell.y, c = cell.x;
  if (tag == ctNoText || tag == ctNoCell) {
    // The copy has nothing at this position. The target is emptied only if empty cells overwrite,
    // there is content to remove and the cell takes text.
    const TssCell* stored = s_.fStore.FindCell(r, c);
    if (o_.EmptyCells && stored && stored->Kind > cvSecondOnly && s_.CanPasteCell(r, c, true, {}) == 2)
      s_.EnterCellText(r, c, std::string(), false);
    return;
  }
  const int kind = p.ReadU8();
  switch (tag) {
    case ctCellStyle: {
      const std::uint8_t options = p.ReadU8() & 0x0F;
      const std::int32_t local = p.ReadI32();
      // A format is refused only when CanPasteCell gives 0; writing or clearing text needs 2.
      if (!o_.Formats || !s_.GridCtrl() || !EmptyTest(kind) || s_.CanPasteCell(r, c, true, {}) == 0) return;
      const bool layoutSheet = s_.GridDrawMode() == 3;
      const int current = s_.GetCell(r, c)->StyleIndex;
      const int style = MapStyle(local, current);
      // An unchanged style makes no cell, so pasting formats over empty ground does not fill the
      // store. The exception is a mode 3 sheet with option bits, which need a stored cell to hold
      // them.
      if (style == current && !(layoutSheet && options && !s_.fStore.FindCell(r, c))) {
        if (layoutSheet && options) s_.ForceCell(r, c).Options |= options;
        return;
      }
      TssCell& target = s_.ForceCell(r, c);
      // Taken before the style changes, so RefreshDisplayText gets the text as it was shown under
      // the old one.
      const std::string shown = target.GetDisplayText();
      target.SetStyle(style);
      target.RefreshDisplayText(r, c, shown);
      if (layoutSheet) target.Options |= options;
      s_.CellChanged(r, c);
      return;
    }
    case ctCellRound: {
      const int code = p.ReadI16();
      const int mode = s_.GridDrawMode();
      if (!o_.RoundCodes || (mode != 1 && mode != 3) || !EmptyTest(kind) || s_.CanPasteCell(r, c, true, {}) == 0)
        return;
      if (code == s_.GetCell(r, c)->RoundCode) return;
      s_.ForceCell(r, c).SetRoundCode(r, c, code);
      s_.CellChanged(r, c);
      return;
    }
    default: break;
  }
  std::string text = p.ReadStr16(kClipTextLimit - 1);
  if (text.empty() || !s_.CanEditCell(r, c)) return;
  // Values come only from ctCellValue (Content 1), entries only from ctCellEntry (Content 2), so a
  // cell with both records in the copy gets one text.
  if (tag == ctCellValue) {
    if (o_.Content == 1) StoreText(r, c, kind, text);
    return;
  }
  if (o_.Content != 2) return;
  int storeKind = kind;
  if (IsFormulaKind(kind)) {
    // References move with the cell: by the distance from the copy's first data cell.
    const int rowOffset = tileRecord_ - s_.RecordOfRow(clipArea_.Top);
    // A copy whose data starts in column 3, pasted with the tile at column 5, moves references by
    // 2. Rows count as records, so going from record 4 to record 7 gives 3.
    const int colOffset = tile_.Left - clipArea_.Left;
    std::string moved;
    const TOffsetBounds bounds{1, 1, s_.RealColCount() - s_.FixedCols(), s_.RowCount() - s_.FixedRows()};
    const int result = OffsetFormulaText(text, moved, 0, rowOffset, colOffset, s_.GridDrawMode(), bounds);
    // A negative result marks the formula as a cvRef error; StoreText then stores its text with
    // the error instead of entering it.
    if (result < 0) storeKind = cvRef;
    if (!moved.empty()) text = std::move(moved);
  }
  const std::string columnFormula = s_.GetColumnFormula(c);
  // Compared after the move, so a formula that equals the target column's own at its new place is
  // stored as the short form.
  if (!columnFormula.empty() && text == columnFormula) text = ".";
  StoreText(r, c, storeKind, text);
}

void TSheetClipReader::StoreText(int row, int col, int kind, const std::string& text) {
  if (s_.CanPasteCell(row, col, false, text) != 2) return;
  if (kind != cvError && kind != cvRef) {
    if (!s_.InputCellText(row, col, text, false)) s_.SetCellError(row, col, cvError, text);
    return;
  }
  if (s_.GridDrawMode() == 1 && s_.IsRowBlank(row, 2)) s_.ApplyRowColumnFormulas(row, col);
  s_.SetCellError(row, col, kind, text);
}

void TSheetClipReader::ClearRange(TSpreadSheet& s, const TGridRect& rect, int mode, bool doAction, bool withUndo) {
  // This range is cut to the data cells, while rect keeps the fixed part, which tells below
  // whether the whole sheet or whole columns are meant.
  const TGridRect range{std::max(rect.Left, s.FixedCols()), std::max(rect.Top, FirstDataRow(s)),
                        std::min(rect.Right, s.ColCount() - 1), std::min(rect.Bottom, s.GridRowCount() - 1)};
  const bool wholeSheet = mode == 7 && rect.Left == 0 && rect.Top == 0;
  const TGridRect action{rect.Left, s.RecordOfRow(std::max(rect.Top, 0)), rect.Right, s.RecordOfRow(range.Bottom)};
  if (doAction) s.BeginAction(saRangeChange, action, 0, 0);
  if (withUndo) {
    s.BeginRangeUndo(action, true);
    if (mode == 7) s.WriteUndoMergeRecords(range, false);
  }
  const auto dropMerges = [&] {
    const TCellMergeItem area{range.Left, range.Top, range.Right, range.Bottom, 0};
    // Runs backwards, so that a deletion does not shift the items still to be visited.
    for (int i = s.fMerges.Count() - 1; i >= 0; --i)
      if (s.fMerges.GetItem(i)->Overlaps(area)) s.fMerges.Delete(i);
  };
  if (wholeSheet) dropMerges();
  // A range that starts in the fixed rows takes in whole columns, so their settings go too. Mode 8
  // leaves formats alone, and the columns with them.
  if (rect.Top < FirstDataRow(s) && mode != 8 && s.ColAttribUsed()) ClearColumns(s, range, mode, withUndo);
  for (int r = range.Top; r <= range.Bottom; ++r)
    for (int c = range.Left; c <= range.Right; ++c) {
      TGridRect cover;
      const TPoint at = ClipRepresentedCell(s, r, c, range, cover);
      if (at.x <= 0 || at.y <= 0) continue;
      TssCell* cell = s.fStore.FindCell(at.y, at.x);
      if (!cell) continue;
      if (withUndo) s.WriteUndoRecord(mode == 7 ? kUndoCell : mode == 8 ? kUndoEntry : kUndoStyle, at.y, at.x);
      if (mode != 8) {
        const std::string shown = cell->GetDisplayText();
        cell->StyleIndex = s.GetDefaultStyle(at.y, at.x);
        const int kind = cell->Kind;
        // In mode 9 the content stays, so a kind other than empty or text has its display text
        // refreshed under the default style.
        if (mode == 9 && kind != cvEmpty && kind != cvSecondOnly && kind != cvText && kind != cvFormulaText)
          cell->RefreshDisplayText(at.y, at.x, shown);
      }
      // A cell that cannot be edited keeps its content in modes 7 and 8 and is only reported as
      // changed; in mode 7 its style has been reset above all the same.
      if (mode != 9 && s.CanEditCell(at.y, at.x)) {
        if (mode == 7) cell->RoundCode = static_cast<std::int8_t>(s.GetDefaultRoundCode(at.y, at.x));
        s.ClearCell(at.y, at.x, true, false);
      } else {
        s.CellChanged(at.y, at.x);
      }
    }
  if (mode == 7 && !wholeSheet) dropMerges();
  if (withUndo) s.EndUndo(false);
  if (doAction) s.EndAction(saRangeChange, action);
  s.InvalidateRecords(action.Top, action.Bottom);
}

void TSheetClipReader::ClearColumns(TSpreadSheet& s, const TGridRect& range, int mode, bool withUndo) {
  const int first = FirstDataRow(s);
  for (int c = range.Left; c <= range.Right; ++c)
    for (int band = 0; band < std::max(1, s.RowsPerRecord()); ++band) {
      // In layout view each band can show another data column. Otherwise band 0 stands for the
      // column itself, and -1 makes the other bands drop out in the next test.
      const int col = s.IsLayoutView() ? ClipLayoutColumn(s, c, first + band) : band == 0 ? c : -1;
      if (col < s.FixedCols()) continue;
      if (withUndo) {
        if (mode == 7) s.WriteUndoRecord(kUndoColRound, 0, col);
        s.WriteUndoRecord(kUndoColStyle, 0, col);
      }
      TssColumn* column = s.GetColumn(col);
      if (!column) continue;
      if (mode == 7) column->RoundCode = static_cast<std::int8_t>(s.GetColumnRoundCode(col));
      column->StyleIndex = s.GetColumnStyle(col);
      // The sum row of a record sheet shows the column's format.
      TssCell* sum = s.GridDrawMode() == 1 ? s.fStore.FindCell(2, col) : nullptr;
      if (!sum) continue;
      const std::string shown = sum->GetDisplayText();
      sum->StyleIndex = column->StyleIndex;
      if (mode == 7) sum->RoundCode = column->RoundCode;
      const int kind = sum->Kind;
      if (kind != cvEmpty && kind != cvSecondOnly && kind != cvText && kind != cvFormulaText)
        sum->RefreshDisplayText(2, col, shown);
    }
}

bool TSpreadSheet::ReadClipboardCells(vela::TStream& AStream, const TGridRect& ARect, const TGridRect& AClipRect,
                                      const TPasteOptions& AOptions) {
  return TSheetClipReader(*this, AStream, ARect, AClipRect, AOptions).Run();
}

// ---------------------------------------------------------------------------------------------
// The command

namespace {

// After a paste of a cut that fitted: the cut cells go from their sheet. The same data shown
// twice in one document window is not cleared behind the paste.
void ClearCutSource(TSpreadSheet& sheet, const TPasteOptions& o) {
  TClipboardCtrl* ctrl = sheet.ClipboardCtrl();
  if (!ctrl || ctrl->Mode() != cmCut) return;
  auto* source = dynamic_cast<TSpreadSheet*>(ctrl->SourceControl());
  // A cut never crosses to another level: pasted there, it is a copy.
  if (!source || sheet.GetSheetKey() != ctrl->SourceKey()) return;
  if (source != &sheet && sheet.OwnerWindow() && sheet.OwnerWindow() == ctrl->SourceForm() &&
      sheet.DataBaseType() == source->DataBaseType())
    return;
  // Only what the paste takes is cleared: a paste of values leaves the formats at the source, and
  // a paste of formats leaves the content.
  const int mode = o.Content && o.Formats ? 7 : o.Content ? 8 : o.Formats ? 9 : 0;
  if (mode == 0) return;
  const TRect& r = ctrl->SourceRange();
  const TGridRect range{r.Left, r.Top, r.Right, r.Bottom};
  if (source == &sheet) {
    // On the same sheet the clearing falls within the paste's own action and undo step, whose
    // range PasteFromClipboard has widened to the source.
    TSheetClipReader::ClearRange(sheet, range, mode, false, false);
    return;
  }
  // One controller holds one step: the paste's, which is open.
  const bool ownStep = source->UndoRedoCtrl() && source->UndoRedoCtrl() != sheet.UndoRedoCtrl();
  TSheetClipReader::ClearRange(*source, range, mode, true, ownStep);
  TUndoRedoObject* shared = sheet.UndoRedoCtrl() ? sheet.UndoRedoCtrl()->UndoRedoObject() : nullptr;
  if (ownStep && shared) {
    shared->SetSheet(&sheet);
    shared->SetControl(source);
  }
}

}  // namespace

void TSpreadSheet::Paste() { PasteFromClipboard(DefaultPasteOptions(GridDrawMode()), true); }

void TSpreadSheet::PasteFromClipboard(TPasteOptions AOptions, bool AWithUndo) {
  if (!fClipboardCtrl) return;
  TClipboardCtrl& ctrl = *fClipboardCtrl;
  CloseEditor(true);
  AOptions.Exact = 1;
  const TGridRect sel = GetSelection();
  const TGridRect current = CurrentCell();
  const std::uint32_t format = ctrl.FormatId();
  if (!fClipFormatUsed || format == 0 || !vela::IsClipboardFormatAvailable(format)) {
    // The plain text goes from the current cell on.
    const int kind = GetRangeKind(sel);
    std::optional<std::vector<std::vector<std::string>>> lines = TakeClipboardText(current.Top, current.Left);
    if (!lines) return;
    // Text starts at the current cell whatever is selected, so a larger selection or whole rows
    // and columns are asked about first.
    if ((kind == rkRows || kind == rkColumns || !(sel == current)) && !Confirm(kOtherQuestion)) return;
    PlaceClipboardText(current.Top, current.Left, *lines, AWithUndo);
  } else {
    TClipboardStream copy;
    if (!copy.LoadFromClipboard(format)) return;
    TGridRect clip;
    int result = CheckClipboardHeader(copy, sel, AOptions, clip);
    ctrl.LayoutList().Clear();
    // Answer 0 offers values only, and a paste of formats alone takes no values, so it is refused.
    if (result == 0 && AOptions.Content == 0) result = -1;
    if (result < 0) {
      ShowMessageDialog(Message(result == -9 ? kVersionMessage : kShapeMessage), vela::mtWarning, vela::mbOK);
      return;
    }
    switch (result) {
      case 0:
        if (!Confirm(kValuesQuestion)) return;
        AOptions = {1, 0, 0, 0, AOptions.EmptyCells, 0};
        break;
      case 1:
        if (!Confirm(kFormulasQuestion)) return;
        AOptions.Content = 1;
        AOptions.Exact = 0;
        break;
      case 2:
        if (!Confirm(kLinesQuestion)) return;
        AOptions.Lines = 0;
        AOptions.Exact = 0;
        break;
      case 8:
        if (!Confirm(kOtherQuestion)) return;
        AOptions.Exact = 0;
        break;
      default: break;
    }
    const bool fromHere = ctrl.SourceControl() == static_cast<TClipboardSource*>(this);
    const bool cut = ctrl.Mode() == cmCut;
    const TRect& src = ctrl.SourceRange();
    // A cut pasted where it was taken from only ends the cut, with no action and no undo step.
    if (cut && fromHere && sel == (TGridRect{src.Left, src.Top, src.Right, src.Bottom})) {
      ctrl.EndCutMode(this, true);
      return;
    }
    // Rows as records: from the selection down by the copy's height.
    const int selKind = GetRangeKind(sel);
    const int clipTop = RecordOfRow(std::max(clip.Top, FixedRows())), clipBottom = RecordOfRow(clip.Bottom);
    // The bottom is the selection's last record plus the copy's height less one: record 5 with a
    // copy of records 2 to 4 gives 5 to 7. Columns run to the last one of the sheet.
    TGridRect action{selKind == rkRows || selKind == rkSheet ? 0 : FixedCols(), RecordOfRow(sel.Top),
                     RealColCount() - 1, RecordOfRow(sel.Bottom) + (clipBottom - clipTop)};
    TGridRect undoRect = action;
    if (fromHere) {
      // After a cut, source and target both change on this sheet, so the snapshot has to span the
      // two: records 2 to 4 pasted at 8 to 10 make it 2 to 10.
      undoRect.Top = std::min(undoRect.Top, clipTop);
      undoRect.Bottom = std::max(undoRect.Bottom, clipBottom);
      if (cut) action = undoRect;
    }
    action.Bottom = std::min(action.Bottom, RowCount() - 1);
    undoRect.Bottom = std::min(undoRect.Bottom, RowCount() - 1);
    BeginAction(saPaste, action, 0, 0);
    // Taken before the cut source is cleared and the cells are placed, or undo would bring back a
    // half-changed sheet.
    if (AWithUndo) BeginSnapshotUndo(ukStructureLast, undoRect, spColWidths | spRowHeights);
    if (cut) {
      if (result == 9) {
        // The source goes before the copy is placed: where the two overlap, clearing afterwards
        // would wipe the pasted cells. The data is still at hand, as it was loaded into the stream
        // above.
        ClearCutSource(*this, AOptions);
      } else {
        // A cut that did not fit exactly is treated as a copy, and its source keeps its cells.
        ctrl.EndCutMode(nullptr, false);
      }
    }
    (void)ReadClipboardCells(copy, sel, clip, AOptions);  // logged; the undo step holds the sheet as it was
    if (AWithUndo) EndUndo(true);
    // Whole records may have brought total rows with them, so the ranges are worked out before
    // RecalcAll runs.
    if (selKind == rkRows && GridDrawMode() == 1 && AOptions.Exact && AOptions.Content) RecomputeTotalRanges();
    RecalcAll();
    EndAction(saPaste, action);
    ctrl.EndCutMode(nullptr, true);
    InvalidateGrid();
  }
  // Reached by the plain text path as well, so a pending cut ends there too.
  ctrl.EndCutMode(nullptr, true);
  if (!OnInputChange) return;
  const TGridRect& cur = CurrentCell();
  int col = cur.Left, row = cur.Top;
  GridToData(cur.Left, cur.Top, col, row);
  // The cell is reported in data coordinates, and nothing is reported while the current cell lies
  // in the fixed part.
  if (row >= FixedRows() && col >= FixedCols()) OnInputChange(this, row, col, 13, GetCellInputText(row, col));
}
