// Copy and cut: the selection as plain text and as the private copy, and the source mark the
// clipboard controller keeps for it.
#include "sheet/SSheet.h"

#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "sheet/SSheetClipboardRecords.h"

#include <QKeyEvent>
#include <algorithm>
#include <unordered_map>

// Puts a selection on the clipboard in two forms: tab-separated display text, and tagged records
// that keep entries, values, styles and merges. CopyToClipboard names the sheet as source, builds
// both streams, then hands them over under one clipboard opening, and clears the source if the
// private form fails. TSheetClipWriter fixes its area in the constructor, gathers the styles, then
// writes. Both forms ask ClipRepresentedCell which position stands for a data cell, so a merged
// cell gives its content once. A range starting at 0 counts as whole rows (Left), whole columns
// (Top) or the sheet (both).
int TSpreadSheet::GetRangeKind(const TGridRect& ARect) {
  if (ARect.Left < 0 || ARect.Top < 0) return rkInvalid;
  if (ARect.Left > 0 && ARect.Top > 0) return rkCells;
  if (ARect.Top > 0) return rkRows;
  if (ARect.Left > 0) return rkColumns;
  return rkSheet;
}

void TSpreadSheet::EndSheetCutMode(TClipboardSource* AControl, bool ARepaint) {
  if (fClipboardCtrl) fClipboardCtrl->EndCutMode(AControl, ARepaint);
}

// ARect stays -1 on all sides unless the controller is in a mode other than cmNone and names this
// sheet as its source. The mode is not narrowed to cut, so a copy source is reported too.
void TSpreadSheet::GetCutSourceRect(TGridRect& ARect) const {
  ARect = {-1, -1, -1, -1};
  if (!fClipboardCtrl || fClipboardCtrl->Mode() == cmNone) return;
  if (fClipboardCtrl->SourceControl() != static_cast<const TClipboardSource*>(this)) return;
  const TRect& r = fClipboardCtrl->SourceRange();
  ARect = {r.Left, r.Top, r.Right, r.Bottom};
}

// Three answers: column and record (x, y) where the position stands for a data cell, {0, 0} where
// that cell is represented by another position, {-1, -1} for fixed cells or a cover outside the
// clip. Callers test for both parts above 0.
TPoint ClipRepresentedCell(const TSpreadSheet& sheet, int row, int col, const TGridRect& clip, TGridRect& cover) {
  sheet.CoveringCellRect(col, row, cover);
  int realCol = col, record = row;
  sheet.GridToData(col, row, realCol, record);
  if (realCol < sheet.FixedCols() || record < sheet.FixedRows()) return {-1, -1};
  if (cover.Right < clip.Left || cover.Left > clip.Right || cover.Bottom < clip.Top || cover.Top > clip.Bottom)
    return {-1, -1};
  // The representative is the top left corner of the visible part, not of the cell: with a cover
  // of columns 2 to 4 and a clip starting at 3, column 3 gives the cell and column 4 gives {0, 0}.
  if (col != std::max(cover.Left, clip.Left) || row != std::max(cover.Top, clip.Top)) return {0, 0};
  return {realCol, record};
}

bool ClipShapeUsable(const TGridRect& r) {
  constexpr int kMaxClipRow = 1 << 24;
  return TSpreadSheet::GetRangeKind(r) != rkInvalid && r.Right >= r.Left && r.Bottom >= r.Top && r.Bottom < kMaxClipRow;
}

// Gives -1 for a fixed column, 0 for a position inside a cell that starts elsewhere, and the data
// column only at a cell's top left corner.
int ClipLayoutColumn(const TSpreadSheet& sheet, int col, int row) {
  TGridCellInfo info;
  sheet.GridCellInfo(col, row, info);
  if (info.RealCol < sheet.FixedCols()) return -1;
  return info.Rect.Left == col && info.Rect.Top == row ? info.RealCol : 0;
}

// ---------------------------------------------------------------------------------------------
// The private copy

namespace {

// The styles a copy uses, numbered in first-use order after the default style, with the font
// and format names they need.
class TClipStyles {
 public:
  // Ties the default record to number 0, its place in styles_, so a pool style equal to it adds no
  // entry.
  explicit TClipStyles(const TGridCtrl* ctrl) : ctrl_(ctrl) { index_.emplace(styles_[0], 0); }

  // The local number of a style of the pool; 0 for one the pool does not hold.
  int Local(int poolIndex) {
    // The 0 is also the default style's number, so callers that must tell an unknown style apart
    // ask the pool themselves.
    if (!ctrl_ || !ctrl_->Pool().GetItem(poolIndex)) return 0;
    const auto known = local_.find(poolIndex);
    if (known != local_.end()) return known->second;
    TAttribRecord rec = ctrl_->GetAttrib(poolIndex);
    // The pool's font and format indexes are swapped for positions in the copied name lists before
    // records are compared. Two pool styles whose records come out equal then share one local
    // number.
    rec.FontIndex = NameIndex(fonts_, ctrl_->GetFontName(poolIndex), DefaultFontName());
    rec.FormatIndex = NameIndex(formats_, ctrl_->GetFormatText(poolIndex), DefaultFormatName());
    // The number offered is the next free place in styles_. If an equal record is known, emplace
    // keeps its number and added is false, so numbers and places stay in step.
    auto [it, added] = index_.emplace(rec, static_cast<int>(styles_.size()));
    if (added) styles_.push_back(rec);
    local_.emplace(poolIndex, it->second);
    return it->second;
  }

  // Names go first because the style records refer to them by position. The defaults are written
  // too, as entry 0 of each list.
  void Write(vela::TStream& s) const {
    if (!ctrl_) return;
    for (const std::string& name : fonts_) WriteNameRecord(s, ctFontName, name);
    for (const std::string& name : formats_) WriteNameRecord(s, ctFormatName, name);
    for (const TAttribRecord& rec : styles_) {
      WriteRecordHeader(s, ctStyle, kAttribRecordSize);
      s.WriteString(AttribRecordBytes(rec));
    }
  }

 private:
  static std::uint16_t NameIndex(std::vector<std::string>& names, std::string name, const std::string& fallback) {
    if (name.empty()) name = fallback;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (vela::SjisSameText(names[i], name)) return static_cast<std::uint16_t>(i);
    // At 65536 names the last 16-bit index, 65535, is taken; a further name falls back to entry 0,
    // the default.
    if (names.size() > 0xFFFF) return 0;
    names.push_back(std::move(name));
    return static_cast<std::uint16_t>(names.size() - 1);
  }
  static void WriteNameRecord(vela::TStream& s, std::uint16_t tag, const std::string& name) {
    // An overlong name is cut, while overlong cell texts are left out. The 2 added to the length
    // covers the size prefix of WriteStr16.
    const std::string_view n = std::string_view(name).substr(0, kClipTextLimit - 1);
    WriteRecordHeader(s, tag, static_cast<std::uint16_t>(n.size() + 2));
    s.WriteStr16(n);
  }

  const TGridCtrl* ctrl_;
  std::vector<std::string> fonts_{DefaultFontName()};
  std::vector<std::string> formats_{DefaultFormatName()};
  std::vector<TAttribRecord> styles_{InitAttribRecord()};
  // Keyed by record content, with the name indexes already local.
  std::unordered_map<TAttribRecord, int, TAttribRecordHash> index_;
  // Pool index to local number: spares the name searches when a style comes up again.
  std::unordered_map<int, int> local_;
};

// Writes one private copy of a sheet's area.
class TSheetClipWriter {
 public:
  TSheetClipWriter(TSpreadSheet& sheet, const TGridRect& rect) : s_(sheet), styles_(sheet.GridCtrl()) {
    // Only the far edges are clamped; a Left or Top of 0 must survive as the mark of whole rows or
    // columns.
    range_ = {rect.Left, rect.Top, std::min(rect.Right, s_.ColCount() - 1),
              std::min(rect.Bottom, s_.GridRowCount() - 1)};
    kind_ = TSpreadSheet::GetRangeKind(rect);
    wholeRows_ = rect.Left == 0;
    wholeCols_ = rect.Top == 0;
    area_ = range_;
    area_.Left = std::max(area_.Left, s_.FixedCols());
    area_.Top = std::max(area_.Top, s_.RecordToRow(s_.FixedRows(), false));
    if (wholeCols_) {
      // Down to the last used record, and the whole of a merge that reaches further.
      int bottom = s_.RecordToRow(s_.LastRecord(), true);
      for (int i = 0; i < s_.Merges().Count(); ++i) {
        const TCellMergeItem* m = s_.Merges().GetItem(i);
        if (m->Right >= area_.Left && m->Left <= area_.Right) bottom = std::max(bottom, m->Bottom);
      }
      // If the last record ends at row 40, a merge in these columns reaches 45 and the range 1000,
      // the area ends at 45.
      area_.Bottom = std::min(range_.Bottom, bottom);
    }
    firstRecord_ = s_.RecordOfRow(area_.Top);
    lastRecord_ = s_.RecordOfRow(area_.Bottom);
  }

  // Columns and cells name styles by local number, so the style table goes out ahead of them. Row
  // and column settings go along only when the selection covers whole rows or columns.
  void Write(vela::TStream& out) {
    CollectStyles();
    WriteFrameBegin(out);
    WriteHeader(out);
    styles_.Write(out);
    WriteRecordHeader(out, ctStylesEnd, 0);
    s_.WriteClipboardBands(out, kind_ == rkSheet);
    if (wholeCols_) WriteColumns(out);
    if (wholeRows_) WriteRows(out);
    for (int r = area_.Top; r <= area_.Bottom; ++r)
      for (int c = area_.Left; c <= area_.Right; ++c) WritePosition(out, r, c);
    if (wholeRows_ && s_.GridDrawMode() == 1) WriteLinks(out);
    if (kind_ == rkSheet) {
      if (!MarginsAreDefault(s_.PrintMargins())) WriteI16x4(out, ctMargins, s_.PrintMargins());
      if (s_.PaperOrientation() != 0)
        WritePaperRecord(out, TTagPlane::Clipboard,
                         {s_.PaperSize(), static_cast<std::uint8_t>(s_.PaperOrientation())});
    }
    s_.WriteClipboardTotals(out, kind_ == rkSheet);
    WriteFrameEnd(out);
  }

 private:
  bool HasArea() const { return area_.Left <= area_.Right && area_.Top <= area_.Bottom; }
  // Asked when styles are gathered and again when columns are written. The two passes must agree,
  // since a number first given out in the second is missing from the table already written.
  bool ColumnStyles() const { return wholeCols_ && s_.ColAttribUsed() && s_.GridCtrl(); }

  // The local list numbers styles in first use, so it is complete before it is written.
  void CollectStyles() {
    if (!s_.GridCtrl() || !HasArea()) return;
    if (ColumnStyles())
      for (int c = area_.Left; c <= area_.Right; ++c)
        if (const TssColumn* column = s_.GetColumn(c)) styles_.Local(column->StyleIndex);
    for (int r = area_.Top; r <= area_.Bottom; ++r)
      for (int c = area_.Left; c <= area_.Right; ++c) {
        TGridRect cover;
        const TPoint cell = ClipRepresentedCell(s_, r, c, area_, cover);
        if (cell.x > 0 && cell.y > 0) {
          // A missing cell answers with the default style of its position, so empty cells
          // contribute styles too.
          styles_.Local(s_.GetCell(cell.y, cell.x)->StyleIndex);
        } else if (const int layoutStyle = LayoutCellStyle(cover); layoutStyle > 0) {
          styles_.Local(layoutStyle);
        }
      }
  }

  // The style of a layout cell that shows no data cell; 0 outside the layout view.
  int LayoutCellStyle(const TGridRect& cover) const {
    if (!s_.IsLayoutView() || !s_.LayoutCtrl()) return 0;
    return s_.LayoutCtrl()->GetLayoutCellStyle(cover.Left, cover.Top);
  }

  void WriteHeader(vela::TStream& out) {
    // The 18 bytes are the fields from the version to range_.Bottom; a new field needs a new
    // length.
    WriteRecordHeader(out, ctHeader, 18);
    out.WriteU16(kClipVersion);
    out.WriteU8(static_cast<std::uint8_t>(s_.GridDrawMode()));
    out.WriteI8(s_.DataBaseType());
    out.WriteU8(static_cast<std::uint8_t>(std::clamp(s_.RowsPerRecord(), 0, 255)));
    out.WriteU8(s_.IsLayoutView() ? 1 : 0);
    // The header gives range_, fixed rows and columns included, whereas cell records count from
    // area_.
    out.WriteU16(static_cast<std::uint16_t>(range_.Left));
    out.WriteI32(range_.Top);
    out.WriteU16(static_cast<std::uint16_t>(range_.Right));
    out.WriteI32(range_.Bottom);
    if (s_.IsLayoutView()) {
      // Goes back to the first grid row of the record, so band 0 is its top even when the
      // selection starts lower. With 3 rows per record and a start on the second, top lies one row
      // above the selection.
      const int top = s_.RecordToRow(s_.RecordOfRow(std::max(range_.Top, s_.FixedRows())), false);
      for (int c = area_.Left; c <= area_.Right; ++c)
        for (int band = 0; band < s_.RowsPerRecord(); ++band) {
          const int shown = ClipLayoutColumn(s_, c, top + band);
          WriteRecordHeader(out, ctLayoutItem, 6);
          out.WriteI16(static_cast<std::int16_t>(c));
          out.WriteI16(static_cast<std::int16_t>(shown));
          out.WriteI16(static_cast<std::int16_t>(band));
        }
    }
    WriteRecordHeader(out, ctHeaderEnd, 0);
  }

  void WriteColumns(vela::TStream& out) {
    // Offsets count from the first data column: with area_.Left at 1, column 3 is written as 2.
    for (int c = area_.Left; c <= range_.Right; ++c) {
      WriteRecordHeader(out, ctColWidth, 6);
      out.WriteU16(static_cast<std::uint16_t>(c - area_.Left));
      out.WriteI32(s_.GetColMmmWidth(c));
    }
    if (!ColumnStyles()) return;
    const TGridCtrl* ctrl = s_.GridCtrl();
    for (int c = area_.Left; c <= range_.Right; ++c) {
      const TssColumn* column = s_.GetColumn(c);
      if (!column || !ctrl->Pool().GetItem(column->StyleIndex)) continue;
      WriteRecordHeader(out, ctColStyle, 8);
      out.WriteI16(0);
      out.WriteI16(static_cast<std::int16_t>(c - area_.Left));
      out.WriteI32(styles_.Local(column->StyleIndex));
      if (column->RoundCode == 0) continue;
      WriteRecordHeader(out, ctColRound, 6);
      out.WriteI16(0);
      out.WriteI16(static_cast<std::int16_t>(c - area_.Left));
      out.WriteI16(column->RoundCode);
    }
  }

  void WriteRows(vela::TStream& out) {
    if (s_.OwnExtentsUsed()) {
      int last = lastRecord_;
      // A whole sheet walks the list of own heights instead of the records, as rows below the last
      // record can have one.
      if (kind_ == rkSheet) last = s_.RowExtents().GetCount() - 1;
      for (int rec = firstRecord_; rec <= last; ++rec) {
        // For the sheet only rows with an own height are written; for selected rows each one is,
        // so the offsets run without gaps.
        if (kind_ == rkSheet && !s_.RowExtents().GetItem(rec)) continue;
        WriteRecordHeader(out, ctRowHeight, 6);
        out.WriteU16(static_cast<std::uint16_t>(rec - firstRecord_));
        out.WriteI32(s_.GetRowMmmHeight(rec));
      }
    }
    if (s_.GridDrawMode() != 1) return;
    for (int rec = firstRecord_; rec <= lastRecord_; ++rec) {
      const TssRow* row = s_.GetRow(rec);
      // Skips rows that still have the values of a new TssRow. RecordId counts in the test but is
      // not written.
      if (!row || (row->RecordId == -1 && row->RowType == 0 && row->RowFlags == 0 && row->Factor == 0)) continue;
      WriteRecordHeader(out, ctRowAttrib, 14);
      out.WriteU16(static_cast<std::uint16_t>(rec - firstRecord_));
      out.WriteU8(row->RowType);
      out.WriteU8(row->RowFlags);
      out.WriteExt(row->Factor);
    }
  }

  void WriteLinks(vela::TStream& out) {
    for (int rec = firstRecord_; rec <= lastRecord_; ++rec) {
      const TssRow* row = s_.GetRow(rec);
      if (!row || (row->RowType != rtLinkTan && row->RowType != rtLinkSyn) || row->LinkId == -1) continue;
      WriteRecordHeader(out, ctRowLink, 7);
      out.WriteU16(static_cast<std::uint16_t>(rec - firstRecord_));
      out.WriteU8(row->RowType);
      out.WriteI32(row->LinkId);
    }
  }

  // The length covers the whole payload, including the 7 bytes written here: a rounding record
  // passes 9 for its 2 extra bytes, a text its size plus 9 for the prefix as well.
  void WriteCellHead(vela::TStream& out, std::uint16_t tag, std::size_t length, int r, int c, std::uint8_t kind) {
    WriteRecordHeader(out, tag, static_cast<std::uint16_t>(length));
    out.WriteI32(r - area_.Top);
    out.WriteU16(static_cast<std::uint16_t>(c - area_.Left));
    out.WriteU8(kind);
  }

  void WritePosition(vela::TStream& out, int r, int c) {
    TGridRect cover;
    const TPoint cell = ClipRepresentedCell(s_, r, c, area_, cover);
    const bool data = cell.x > 0 && cell.y > 0;
    // A merge travels whole, hidden columns and rows included.
    if (!s_.LayoutCtrl())
      if (const TCellMergeItem* m = s_.Merges().FindMerge(r, c)) cover = {m->Left, m->Top, m->Right, m->Bottom};
    // A view cannot be assigned later, so one is taken even without a data cell, at 0, 0, and is
    // then not read.
    const TssCellView view = s_.GetCell(data ? cell.y : 0, data ? cell.x : 0);
    const std::uint8_t kind = data ? view->Kind : 0;
    WriteRecordHeader(out, ctCover, 9);
    out.WriteU8(kind);
    // Signed, because a merge may start before the area: columns 2 to 4 with area_.Left at 3 give
    // -1 and 1.
    out.WriteI16(static_cast<std::int16_t>(cover.Left - area_.Left));
    out.WriteI16(static_cast<std::int16_t>(cover.Top - area_.Top));
    out.WriteI16(static_cast<std::int16_t>(cover.Right - area_.Left));
    out.WriteI16(static_cast<std::int16_t>(cover.Bottom - area_.Top));
    const TGridCtrl* ctrl = s_.GridCtrl();
    if (!data) {
      if (const int layoutStyle = LayoutCellStyle(cover); ctrl && ctrl->Pool().GetItem(layoutStyle)) {
        WriteCellHead(out, ctCellStyle, 12, r, c, 0);
        out.WriteU8(0);
        out.WriteI32(styles_.Local(layoutStyle));
      }
      WriteRecordHeader(out, ctNoCell, 6);
      out.WriteI32(r - area_.Top);
      out.WriteU16(static_cast<std::uint16_t>(c - area_.Left));
      return;
    }
    if (ctrl && ctrl->Pool().GetItem(view->StyleIndex)) {
      WriteCellHead(out, ctCellStyle, 12, r, c, kind);
      out.WriteU8(s_.GridDrawMode() == 3 ? view->Options & 0x0F : 0);
      out.WriteI32(styles_.Local(view->StyleIndex));
    }
    if (view->RoundCode != 0) {
      WriteCellHead(out, ctCellRound, 9, r, c, kind);
      out.WriteI16(view->RoundCode);
    }
    // Resolving "." makes the copy carry the formula itself instead of a reference to this
    // column's.
    const std::string entry = view->GetResolvedInputText(cell.x);
    // A text at or over the limit is recorded as no text, not cut, since part of a formula would
    // mean something else.
    if (entry.empty() || entry.size() >= kClipTextLimit) {
      WriteRecordHeader(out, ctNoText, 6);
      out.WriteI32(r - area_.Top);
      out.WriteU16(static_cast<std::uint16_t>(c - area_.Left));
      return;
    }
    WriteCellHead(out, ctCellEntry, entry.size() + 9, r, c, kind);
    out.WriteStr16(entry);
    if (!view->Text) return;
    const std::string value = view->GetResolvedText(cell.x, false);
    // The entry is already written and stands alone when its value is too long.
    if (value.size() >= kClipTextLimit) return;
    WriteCellHead(out, ctCellValue, value.size() + 9, r, c, kind);
    out.WriteStr16(value);
  }

  TSpreadSheet& s_;
  TClipStyles styles_;
  TGridRect range_;  // the selection clamped to the grid
  TGridRect area_;   // its data part
  int kind_ = rkInvalid;
  bool wholeRows_ = false, wholeCols_ = false;
  int firstRecord_ = 0, lastRecord_ = -1;
};

}  // namespace

// On false the stream may hold part of a copy and must be dropped. Exceptions stop here, so the
// caller can still offer the plain text.
bool TSpreadSheet::WriteClipboardCells(vela::TStream& AStream, const TGridRect& ARect) {
  if (GetRangeKind(ARect) == rkInvalid) return false;
  try {
    TSheetClipWriter(*this, ARect).Write(AStream);
    return true;
  } catch (const std::exception&) {
    vela::LogCaught(lcSheet(), "private clipboard copy not written");
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Plain text

void TSpreadSheet::WriteClipboardText(vela::TStream& AStream, const TGridRect& ARect) {
  const TGridRect area{std::max(ARect.Left, FixedCols()), std::max(ARect.Top, RecordToRow(FixedRows(), false)),
                       std::min(ARect.Right, ColCount() - 1),
                       std::min(ARect.Bottom, RecordToRow(LastRecord(), true))};
  std::string text;
  bool firstLine = true;
  for (int r = area.Top; r <= area.Bottom; ++r) {
    // Hidden rows and columns leave neither a line nor a tab.
    if (!LineVisible(r)) continue;
    if (!firstLine) text += "\r\n";
    firstLine = false;
    std::string line;
    std::size_t used = 0;  // the line up to its last cell with a text
    bool firstCol = true;
    for (int c = area.Left; c <= area.Right; ++c) {
      if (!ColVisible(c)) continue;
      if (!firstCol) line += '\t';
      firstCol = false;
      TGridRect cover;
      const TPoint cell = ClipRepresentedCell(*this, r, c, area, cover);
      // The tab is already added, so a covered position stays as an empty field and later columns
      // keep their place.
      if (cell.x <= 0 || cell.y <= 0) continue;
      const std::string shown = GetCellDisplayText(cell.y, cell.x);
      line += shown;
      if (!shown.empty()) used = line.size();
    }
    // Drops trailing tabs only: "a", empty, "b", empty becomes a, two tabs, b. A row without text
    // stays as an empty line.
    line.resize(used);
    text += line;
  }
  // Clipboard text ends at a zero character.
  text += '\0';
  AStream.WriteString(text);
}

// ---------------------------------------------------------------------------------------------
// The command

void TSpreadSheet::CopyToClipboard(int AMode) {
  const TGridRect sel = GetSelection();
  TClipboardStream privateCopy;
  bool withPrivate = false;
  if (fClipboardCtrl && fClipFormatUsed && fClipboardCtrl->FormatId() != 0) {
    fClipboardCtrl->SetSource(static_cast<std::uint8_t>(AMode), {sel.Left, sel.Top, sel.Right, sel.Bottom}, this,
                              OwnerWindow());
    withPrivate = WriteClipboardCells(privateCopy, sel);
    if (!withPrivate) fClipboardCtrl->ClearSource(false);
  }
  TClipboardStream text;
  WriteClipboardText(text, sel);
  // Opened only after both streams are built, and held to the end so that both forms are offered
  // together.
  vela::TClipboardOpen clipboard;
  if (!text.CopyToClipboard(clipboard, vela::cfText))
    qCWarning(lcSheet) << "the copied text was not put on the clipboard";
  // Without the private copy a paste takes the text: no cut source may be cleared by it.
  if (withPrivate && !privateCopy.CopyToClipboard(clipboard, fClipboardCtrl->FormatId()))
    fClipboardCtrl->ClearSource(false);
}

void TSpreadSheet::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool ctrlOnly = event->modifiers() == Qt::ControlModifier;
  // The base class goes first and may change the editor state, so EditorMode is asked afterwards.
  // While an editor is open the shortcuts are not taken here.
  TExtGrid::keyPressEvent(event);
  if (!ctrlOnly || TExtGrid::EditorMode()) return;
  switch (key) {
    case Qt::Key_C: CopyToClipboard(cmCopy); break;
    case Qt::Key_X: CopyToClipboard(cmCut); break;
    case Qt::Key_V: Paste(); break;
    // Other keys skip accept and keep the event state the base class left.
    default: return;
  }
  event->accept();
}
