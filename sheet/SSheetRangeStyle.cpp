// Formats changed over a rectangle of cells: every change finds or adds its format in the
// document's pool once, however many cells take it, and writes the cell's undo record first.
#include "sheet/SSheetRangeStyler.h"

#include <algorithm>
#include <string>

namespace rangestyle {

// Applies a change of format, border lines, rounding and options to a rectangle of cells.
// ChangeRangeStyle lets a styler cut the range and find the neighbours outside it, opens the
// action and the undo step, and then runs one of three walks: over covers, along the rows or down
// the columns. For a cell the walk works out the lines from the range edges it meets, turns old
// format plus lines into a pool index through a cache, and writes that index after the undo
// record. Neighbours then lose lines that face a new outer line. The one-attribute setters at the
// end all go through the same path.
TSide RangeLine(const TRangeLineRecord& l, int which) {
  const auto side = [](std::uint8_t code, std::int32_t color) { return TSide{code, code == 0 ? 0 : static_cast<TColor>(color)}; };
  switch (which) {
    case rlLeft: return side(l.left, l.leftColor);
    case rlTop: return side(l.top, l.topColor);
    case rlRight: return side(l.right, l.rightColor);
    case rlBottom: return side(l.bottom, l.bottomColor);
    case rlInnerHorz: return side(l.innerHorz, l.innerHorzColor);
    default: return side(l.innerVert, l.innerVertColor);
  }
}

TSide GetSide(const TLineRecord& l, int side) {
  switch (side) {
    case rlLeft: return {l.Left, l.LeftColor};
    case rlTop: return {l.Top, l.TopColor};
    case rlRight: return {l.Right, l.RightColor};
    default: return {l.Bottom, l.BottomColor};
  }
}

void SetSide(TLineRecord& l, int side, TSide v) {
  switch (side) {
    case rlLeft: l.Left = v.Code, l.LeftColor = v.Color; break;
    case rlTop: l.Top = v.Code, l.TopColor = v.Color; break;
    case rlRight: l.Right = v.Code, l.RightColor = v.Color; break;
    default: l.Bottom = v.Code, l.BottomColor = v.Color; break;
  }
}

// The larger code wins, then the smaller colour: code 2 beats code 1 in whatever colour, and with
// equal codes colour 16 beats 32. Equal lines do not beat each other.
bool Beats(TSide a, TSide b) { return a.Code != b.Code ? a.Code > b.Code : a.Color < b.Color; }

// ChangeAttrib takes the old index in the variable and leaves the new one there.
int TRangeStyler::AddStyled(int style, const TLineRecord& l) {
  TAttribRecord rec = attrib_;
  SetLinesOf(rec, l);
  int index = style;
  ctrl_.ChangeAttrib(index, rec, mask_);
  return index;
}

// Mask and attributes stay the same for the whole run, so the old format and the four lines are
// enough as a key. While findOnly_ is set the pool is not added to: a format it lacks comes back
// as a pending number.
TStyled TRangeStyler::Styled(int style, const TLineRecord& l) {
  const TStyleKey key{style,  l.Left,      l.Top,          l.Right,        l.Bottom,
                      l.LeftColor, l.TopColor, l.RightColor, l.BottomColor};
  // Neighbouring cells mostly share their format: the last answer comes first.
  if (last_ != found_.end() && last_->first == key) return last_->second;
  last_ = found_.find(key);
  if (last_ != found_.end()) return last_->second;
  TStyled styled{style};
  if (!findOnly_) {
    styled.Index = AddStyled(style, l);
  } else {
    // As ChangeAttrib finds it, or new.
    TAttribRecord rec = attrib_;
    SetLinesOf(rec, l);
    const TAttribRecord current = ctrl_.GetAttrib(style);
    const TAttribRecord changed = ApplyAttribMask(current, rec, mask_);
    if (!(changed == current)) {
      styled.Index = ctrl_.IndexOfAttrib(changed);
      // The index stays the old one and Pending names the entry in newFormats_. The answer is
      // cached as well, so later cells with the same key share one pending entry until
      // AddNewFormatsFrom empties the cache.
      if (styled.Index < 0) styled = {style, NewFormat({style, l, false})};
    }
  }
  last_ = found_.emplace(key, styled).first;
  return styled;
}

// Must come first, since the walks rely on the range and neighbours set here. False means nothing
// is left after cutting, and the caller then opens no action.
bool TRangeStyler::Prepare(const TGridRect& rect) {
  const int firstRow = s_.RecordToRow(s_.FixedRows(), false);
  const int lastRow = s_.GridRowCount() - 1;
  range_ = {std::max(rect.Left, s_.FixedCols()), rect.Top, std::min(rect.Right, s_.ColCount() - 1),
            std::min(rect.Bottom, lastRow)};
  if (range_.Top < firstRow) {
    range_.Top = firstRow;
    // Without column attributes in use, such a selection is treated as plain cells from the first
    // data row down.
    whole_ = s_.ColAttribUsed();
  }
  if (range_.Left > range_.Right || range_.Top > range_.Bottom) return false;
  cellBottom_ = range_.Bottom;
  if (whole_) {
    const int last = s_.LastRecord();
    // The cells end at the last record in use. Without records this is one row above the range, so
    // the cell loops do nothing while the columns still change.
    cellBottom_ = last >= s_.FixedRows() ? std::min(range_.Bottom, s_.RecordToRow(last, true)) : firstRow - 1;
  }
  // A search that comes back to its start has found no shown neighbour, which is kept as -1.
  const auto shown = [](int from, int found) { return found == from ? -1 : found; };
  // The high mask bits set the outer lines (0x10 left, 0x20 top, 0x40 right, 0x80 bottom), the low
  // four the inner lines on the same sides. A neighbour is needed only where an outer line is set.
  if (Bit(0x10) && range_.Left > s_.FixedCols()) leftN_ = shown(range_.Left, s_.NextShownCol(range_.Left, false));
  if (Bit(0x40) && range_.Right < s_.ColCount() - 1)
    rightN_ = shown(range_.Right, s_.NextShownCol(range_.Right, true));
  if (Bit(0x20) && range_.Top > firstRow) topN_ = shown(range_.Top, s_.NextShownRow(range_.Top, false));
  // Below a whole-column selection there is no cell to meet.
  if (Bit(0x80) && !whole_ && range_.Bottom < lastRow)
    bottomN_ = shown(range_.Bottom, s_.NextShownRow(range_.Bottom, true));
  return true;
}

// Called after BeginRangeUndo. Without a stream the records go through WriteUndoRecord instead.
void TRangeStyler::OpenUndo() {
  undo_ = s_.RangeUndoStream();
  if (!undo_) return;
  // A style record of 14 bytes a cell, within reason for a whole-column selection, and the
  // frame's end (so that closing the step does not copy it all).
  constexpr std::size_t kRecord = 14, kMost = std::size_t{4} << 20, kEnd = 64;
  const std::size_t cells = static_cast<std::size_t>(range_.Right - range_.Left + 1) *
                            static_cast<std::size_t>(std::max(cellBottom_ - range_.Top + 1, 0));
  // Ten columns of 1000 rows ask for 140000 bytes and the 64 of the end; from 299594 cells on, the
  // limit of 4 MiB holds.
  undo_->Reserve(undo_->Data().size() + std::min(cells * kRecord, kMost) + kEnd);
}

// Call it before the cell changes: the stream gets the values that the cell passed in holds now.
void TRangeStyler::WriteCellUndo(int tag, int row, int col, const TssCell& cell) {
  if (undo_) {
    TSpreadSheet::WriteCellValueUndo(*undo_, tag, row, col, cell);
  } else {
    s_.WriteUndoRecord(tag, row, col);
  }
}

void TRangeStyler::Run() {
  plain_ = s_.PlainCellChanges();
  separators_ = s_.GridDrawMode() == 3;
  const TGridRect clip{range_.Left, range_.Top, range_.Right, cellBottom_};
  // Without merged cells in the range of a plain view, the grid cells are the data cells.
  direct_ = !whole_ && plain_ && !s_.LayoutCtrl() &&
            s_.Merges().CountOverlapping({clip.Left, clip.Top, clip.Right, clip.Bottom, 0}) == 0;
  if (!direct_) {
    RunCovers();
  } else {
    // In a direct walk one default per column is enough. The list must be filled before AlongRows,
    // which tests these formats.
    for (int c = range_.Left; c <= range_.Right; ++c) defaults_.push_back(s_.GetDefaultStyle(range_.Top, c));
    if (AlongRows())
      RunAlongRows();
    else
      RunDown();
  }
  // StyleChanged only notes cells that hold an input; this one call reports them together.
  if (touched_) s_.CellsChanged();
}

void TRangeStyler::RunCovers() {
  const TGridRect clip{range_.Left, range_.Top, range_.Right, cellBottom_};
  for (int c = range_.Left; c <= range_.Right; ++c) {
    // The column comes before its cells, because EdgeLines takes the column's new lines for edges
    // without an outer line.
    if (whole_) ChangeColumns(c);
    for (int r = range_.Top; r <= cellBottom_; ++r) {
      if (Separator(r)) continue;
      TGridRect cover;
      TPoint cell;
      s_.GetReferenceCell(r, c, clip, cover, cell);
      if (cell.x >= s_.FixedCols() && cell.y >= s_.FixedRows() && s_.CanFormatCell(cell.y, cell.x))
        ChangeCell(cell.y, cell.x, cover);
      // Done at each position and not once per cell, since a merged cell at the edge can face
      // several neighbours.
      DropFacingLines(r, c);
    }
  }
}

void TRangeStyler::RunDown() {
  for (int c = range_.Left; c <= range_.Right; ++c)
    for (int r = range_.Top; r <= cellBottom_; ++r) {
      if (Separator(r)) continue;
      if (s_.CanFormatCell(r, c)) ChangeCell(r, c, {c, r, c, r});
      // A cell inside the range has no neighbour outside it, so only edge cells look for facing
      // lines.
      if (RowEdges(r) | ColEdges(c)) DropFacingLines(r, c);
    }
}

// ---- column settings (whole-column mode) ----

void TRangeStyler::ChangeColumns(int c) {
  // A record can take several grid rows, and each of them may show another data column at this
  // grid column.
  for (int b = 0; b < s_.RowsPerRecord(); ++b) {
    TGridRect cover;
    const int col = s_.GetLayoutCellColumn(c, b, range_.Left, range_.Right, cover);
    if (col >= s_.FixedCols()) ChangeColumn(col, cover);
    // The neighbour column's facing line goes where the range sets an outer line.
    if (c == range_.Left && leftN_ >= 0) {
      // The neighbour column is its own clip here. The test of the cover then makes sure that the
      // cell's right edge really lies against the range.
      const int n = s_.GetLayoutCellColumn(leftN_, b, leftN_, leftN_, cover);
      if (n >= s_.FixedCols() && cover.Right == leftN_) DropColumnLine(n, rlRight);
    }
    if (c == range_.Right && rightN_ >= 0) {
      const int n = s_.GetLayoutCellColumn(rightN_, b, rightN_, rightN_, cover);
      if (n >= s_.FixedCols() && cover.Left == rightN_) DropColumnLine(n, rlLeft);
    }
  }
}

// The outermost columns take the outer side lines, those between them the inner vertical one. Top
// and bottom take the inner horizontal line, as the column's format serves cells all the way down;
// the outer top and bottom lines are left to the cells.
void TRangeStyler::ChangeColumn(int col, const TGridRect& cover) {
  const TssColumn* column = s_.GetColumn(col);
  const int style = column ? column->StyleIndex : s_.GetColumnStyle(col);
  TLineRecord lines = ctrl_.GetLines(style);
  if (cover.Left <= range_.Left) {
    if (Bit(0x10)) SetSide(lines, rlLeft, Line(rlLeft));
  } else if (Bit(0x01)) {
    SetSide(lines, rlLeft, Line(rlInnerVert));
  }
  if (cover.Right >= range_.Right) {
    if (Bit(0x40)) SetSide(lines, rlRight, Line(rlRight));
  } else if (Bit(0x04)) {
    SetSide(lines, rlRight, Line(rlInnerVert));
  }
  if (Bit(0x02)) SetSide(lines, rlTop, Line(rlInnerHorz));
  if (Bit(0x08)) SetSide(lines, rlBottom, Line(rlInnerHorz));
  const bool sumRow = s_.GridDrawMode() == 1;  // row 2 holds the column's sum
  const int next = Styled(style, lines).Index;
  if (next != style) {
    s_.WriteUndoRecord(kUndoColStyle, 0, col);
    s_.ForceColumn(col).StyleIndex = next;
    changed_ = true;
    if (sumRow) {
      const int own = s_.GetCell(2, col)->StyleIndex;
      // The sum cell may have a format of its own, so the change is worked out from that and not
      // copied from the column.
      if (const int sum = Styled(own, lines).Index; sum != own) {
        s_.WriteUndoRecord(kUndoCellStyle, 2, col);
        s_.ForceCell(2, col).SetStyle(sum);
        s_.CellChanged(2, col);
      }
    }
  }
  if (mask_.RoundCode) {
    // Read again, because the style change above may just have made the column.
    const TssColumn* now = s_.GetColumn(col);
    if ((now ? now->RoundCode : s_.GetColumnRoundCode(col)) != round_) {
      s_.WriteUndoRecord(kUndoColRound, 0, col);
      s_.ForceColumn(col).RoundCode = static_cast<std::int8_t>(round_);
      changed_ = true;
    }
    // Checked apart from the column: the sum can differ even when the column already has this
    // code.
    if (sumRow && s_.GetCell(2, col)->RoundCode != round_) {
      s_.WriteUndoRecord(kUndoCellRound, 2, col);
      s_.ForceCell(2, col).SetRoundCode(2, col, round_);
      s_.CellChanged(2, col);
    }
  }
}

void TRangeStyler::DropColumnLine(int col, int side) {
  const TssColumn* column = s_.GetColumn(col);
  const int style = column ? column->StyleIndex : s_.GetColumnStyle(col);
  TLineRecord lines = ctrl_.GetLines(style);
  if (GetSide(lines, side).Code == 0) return;
  SetSide(lines, side, {});
  int next = style;
  // False means that the format stays, so neither an undo record nor a column object is made.
  if (!ctrl_.SetLines(next, lines)) return;
  s_.WriteUndoRecord(kUndoColStyle, 0, col);
  s_.ForceColumn(col).StyleIndex = next;
  changed_ = true;
}

// ---- cells ----

unsigned TRangeStyler::Edges(const TGridRect& cover) const {
  // Bits 1, 2, 4 and 8 stand for left, right, top and bottom. In a range of columns 2 to 5 and
  // rows 3 to 9, a cover over columns 2 to 3 and rows 8 to 9 gives 1 + 8 = 9. A cover that reaches
  // beyond the range counts as meeting the edge.
  return (cover.Left <= range_.Left ? 1u : 0u) | (cover.Right >= range_.Right ? 2u : 0u) |
         (cover.Top <= range_.Top ? 4u : 0u) | (cover.Bottom >= cellBottom_ ? 8u : 0u);
}

// A cell's lines with the sides the range sets by the range edges its cover meets (bits of
// Edges); in whole-column mode an edge without an outer line takes the column's.
TLineRecord TRangeStyler::EdgeLines(TLineRecord lines, unsigned edges, int col) const {
  // The column matters only in whole-column mode; elsewhere col is not used. A side whose mask bit
  // is clear keeps its line, apart from the top and bottom edges in that mode. With all bits set,
  // edges 5 (left and top) give the outer left and top lines, the inner vertical line on the right
  // and the inner horizontal one below.
  const TssColumn* column = whole_ ? s_.GetColumn(col) : nullptr;
  const TLineRecord columnLines = column ? ctrl_.GetLines(column->StyleIndex) : TLineRecord{};
  if (edges & 1u) {
    if (Bit(0x10)) SetSide(lines, rlLeft, Line(rlLeft));
  } else if (Bit(0x01)) {
    SetSide(lines, rlLeft, Line(rlInnerVert));
  }
  if (edges & 2u) {
    if (Bit(0x40)) SetSide(lines, rlRight, Line(rlRight));
  } else if (Bit(0x04)) {
    SetSide(lines, rlRight, Line(rlInnerVert));
  }
  if (edges & 4u) {
    if (Bit(0x20)) SetSide(lines, rlTop, Line(rlTop));
    else if (whole_) SetSide(lines, rlTop, GetSide(columnLines, rlTop));
  } else if (Bit(0x02)) {
    SetSide(lines, rlTop, Line(rlInnerHorz));
  }
  if (edges & 8u) {
    if (Bit(0x80)) SetSide(lines, rlBottom, Line(rlBottom));
    else if (whole_) SetSide(lines, rlBottom, GetSide(columnLines, rlBottom));
  } else if (Bit(0x08)) {
    SetSide(lines, rlBottom, Line(rlInnerHorz));
  }
  return lines;
}

// The cell's format (or the position's default) and the range edges its cover meets.
TStyled TRangeStyler::CellStyledNew(int style, unsigned edges, int col) {
  const TStyled next = Styled(style, EdgeLines(ctrl_.GetLines(style), edges, col));
  // Remembers the last answer by format and edges. In whole-column mode the lines also depend on
  // the column, so nothing is kept there.
  if (!whole_) memo_ = {true, style, edges, next};
  return next;
}

// Format, rounding and options change in turn, each with its own undo record. A missing cell is
// made only when its format or rounding differs from the defaults.
void TRangeStyler::ChangeCell(int row, int col, const TGridRect& cover) {
  // The cell is looked up once: a view of it, or of the position's defaults when missing.
  TssCell* found = s_.Cells().FindCell(row, col);
  constexpr int kAhead = 8;  // rows: about the time a cell takes against a memory fetch
  // Each row is fetched in three steps: row 124 while the walk is at row 100, its slot at row 108
  // and its cell at row 116, eight rows before it is needed.
  s_.Cells().PrefetchRow(row + 3 * kAhead);
  s_.Cells().PrefetchSlot(row + 2 * kAhead, col);
  s_.Cells().PrefetchCell(row + kAhead, col);
  const TssCellView view = found ? TssCellView(found, &s_.Cells(), 0, 0) : s_.GetCell(row, col);
  const bool stored = found != nullptr;
  const int style = view->StyleIndex;
  const int next = CellStyled(style, Edges(cover), col).Index;
  if (next != style) {
    WriteCellUndo(kUndoCellStyle, row, col, *view);
    TssCell& cell = found ? *found : s_.ForceCell(row, col);
    // Needed only for a new number format, and read before SetStyle, while the cell still shows
    // the old text.
    const std::string shown = mask_.FormatIndex ? cell.GetDisplayText() : std::string();
    cell.SetStyle(next);
    if (mask_.FormatIndex && cell.Kind != cvSecondOnly) {
      cell.RefreshDisplayText(row, col, shown);
      s_.RecalcDependents(row, col, false);
    }
    StyleChanged(row, col, cell);
    changed_ = true;
  } else if (whole_ && stored) {
    // In whole-column mode a stored cell is recorded even if its format stays as it is;
    // ChangeCellRound does the same for the rounding.
    WriteCellUndo(kUndoCellStyle, row, col, *view);
  }
  if (mask_.RoundCode) ChangeCellRound(row, col);
  if (mask_.Options) {
    // Looked up again, as the steps above may have made the cell or let it go. A position without
    // a cell gets no options.
    if (TssCell* cell = s_.Cells().FindCell(row, col)) {
      s_.WriteUndoRecord(kUndoCellOptions, row, col);
      // Only the option bits the mask names change; the cell keeps the others.
      const std::uint8_t bits = mask_.Options & kRangeOptionBits;
      // With bits 6, a cell at 5 and new options 2, the result is 1 | 2 = 3: bit 1 stays, bit 4
      // goes and bit 2 comes in.
      cell->Options = static_cast<std::uint8_t>((cell->Options & ~bits) | (options_ & bits));
      cell->MarkChanged(kOptionsChanged);
      s_.CellChanged(row, col);
      changed_ = true;
    }
  }
}

// A cell that holds an input stays whatever its format: the sheet is marked once at the end.
// So does one whose format is not its column's default, which a direct walk knows.
void TRangeStyler::StyleChanged(int row, int col, TssCell& cell) {
  // Outside a plain view each cell is reported at once, since the shortcuts below hold only there.
  if (!plain_) return s_.CellChanged(row, col);
  if (!cell.GetInputText().empty()) {
    touched_ = true;
    return;
  }
  if (direct_ && cell.StyleIndex != DefaultStyle(col)) return s_.Cells().BaseKeptCellChanged(cell);
  // What remains may be an empty cell in its default format, which can be dropped here, so callers
  // do not use the cell afterwards.
  s_.CellChanged(row, col);
}

void TRangeStyler::ChangeCellRound(int row, int col) {
  const TssCell* found = s_.Cells().FindCell(row, col);
  const int code = found ? found->RoundCode : s_.GetDefaultRoundCode(row, col);
  if (code == round_) {
    if (whole_ && found) s_.WriteUndoRecord(kUndoCellRound, row, col);
    return;
  }
  s_.WriteUndoRecord(kUndoCellRound, row, col);
  TssCell& cell = s_.ForceCell(row, col);
  // Kept to see whether the new rounding changes the value; dependents are recalculated only then.
  const long double before = cell.Value;
  cell.SetRoundCode(row, col, round_);
  // SetRoundCode may have let the cell go, so it must be found again before its value is read.
  if (s_.Cells().FindCell(row, col) == &cell && cell.Value != before) s_.RecalcDependents(row, col, false);
  s_.CellChanged(row, col);
  changed_ = true;
}


// Such a neighbour's line goes, so that the new line shows.
void TRangeStyler::DropFacingLines(int r, int c) {
  ForFacing(r, c, [this](int gridRow, int gridCol, int side, TSide newLine, int) {
    DropFacingLine(gridRow, gridCol, side, newLine);
  });
}

// Only reads: it tells which cell would change and its lines without the facing one. Nothing comes
// back for a fixed cell, for a side without a line, or for a position without a stored cell whose
// line would lose to the new one.
std::optional<TRangeStyler::TFacing> TRangeStyler::FacingChange(int gridRow, int gridCol, int side,
                                                                TSide newLine) const {
  TGridCellInfo info;
  // A neighbour inside a merged cell leads to the data cell that stands for it.
  s_.GridCellInfo(gridCol, gridRow, info);
  const int row = info.MajorRow, col = info.RealCol;
  if (col < s_.FixedCols() || row < s_.FixedRows()) return std::nullopt;
  const TssCellView view = s_.GetCell(row, col);
  TLineRecord lines = view->GetLines();
  const TSide own = GetSide(lines, side);
  if (own.Code == 0) return std::nullopt;
  // A cell that has no object of its own gets one only when its inherited line would win.
  if (!view.IsStored() && !Beats(own, newLine)) return std::nullopt;
  SetSide(lines, side, {});
  return TFacing{row, col, view->StyleIndex, lines};
}

void TRangeStyler::DropFacingLine(int gridRow, int gridCol, int side, TSide newLine) {
  const std::optional<TFacing> f = FacingChange(gridRow, gridCol, side, newLine);
  if (!f) return;
  int next = f->Style;
  // The pool is asked first, so a format that does not change leaves no undo record and makes no
  // cell.
  if (!ctrl_.SetLines(next, f->Lines)) return;
  s_.WriteUndoRecord(kUndoCellStyle, f->Row, f->Col);
  s_.ForceCell(f->Row, f->Col).SetStyle(next);
  s_.CellChanged(f->Row, f->Col);
  changed_ = true;
}

}  // namespace rangestyle

using rangestyle::TRangeStyler;


void TSpreadSheet::ChangeRangeStyle(const TGridRect& ARect, const TAttribMask& AMask, const TAttribRecord& AAttrib,
                                    const TRangeLineRecord& ALines, int ARoundCode, int AOptions) {
  TGridCtrl* ctrl = GridCtrl();
  if (!ctrl) return;
  TRangeStyler styler(*this, *ctrl, AMask, AAttrib, ALines, ARoundCode, AOptions);
  // Leaves before the action and the undo step are opened, so an empty range adds no step.
  if (!styler.Prepare(ARect)) return;
  const TGridRect action = styler.ActionRect();
  BeginAction(saRangeChange, action, 0, 0);
  BeginRangeUndo(action, true);
  styler.OpenUndo();
  styler.Run();
  EndUndo(false);
  EndAction(saRangeChange, action);
  // Action and step are closed by now even if nothing changed; only the totals and the repaint are
  // saved.
  if (!styler.Changed()) return;
  if (AMask.RoundCode) UpdateColumnTotals();
  InvalidateGridRect(styler.Widened());
}

// ---- one attribute at a time ----

namespace {

// A setter marks its field in the mask and fills in the matching value; what it leaves unmarked
// stays as the cells have it.
struct TOneAttrib {
  TAttribMask Mask = InitAttribMask();
  TAttribRecord Attrib = InitAttribRecord();
  TRangeLineRecord Lines;
  int RoundCode = 0;
  void ApplyTo(TSpreadSheet& s, const TGridRect& rect) const { s.ChangeRangeStyle(rect, Mask, Attrib, Lines, RoundCode, 0); }
};

}  // namespace

void TSpreadSheet::SetRangeTextColor(const TGridRect& ARect, TColor AColor) {
  TOneAttrib one;
  one.Mask.TextColor = 1;
  one.Attrib.TextColor = AColor;
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeBackColor(const TGridRect& ARect, TColor AColor) {
  TOneAttrib one;
  one.Mask.BackColor = 1;
  one.Attrib.BackColor = AColor;
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeBackStyle(const TGridRect& ARect, int AStyle, TColor AColor) {
  TOneAttrib one;
  one.Mask.BackStyle = 1;
  one.Mask.StyleColor = 1;
  // Values outside 0 to 6 go to the nearer end: 9 becomes 6 and -1 becomes 0.
  one.Attrib.BackStyle = static_cast<std::uint8_t>(std::clamp(AStyle, 0, 6));
  one.Attrib.StyleColor = AColor;
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeFontName(const TGridRect& ARect, const std::string& AName) {
  if (!GridCtrl()) return;
  TOneAttrib one;
  one.Mask.FontIndex = 1;
  // A negative index, which would turn into a large number in 16 bits, becomes entry 0.
  // SetRangeFormat does the same.
  one.Attrib.FontIndex = static_cast<std::uint16_t>(std::max(GridCtrl()->FontIndexOf(AName, true), 0));
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeFontSize(const TGridRect& ARect, int ASize) {
  // The format keeps the size in a byte.
  if (ASize < 1 || ASize > 255) return;
  TOneAttrib one;
  one.Mask.FontSize = 1;
  one.Attrib.FontSize = static_cast<std::uint8_t>(ASize);
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeFontStyle(const TGridRect& ARect, int AStyle) {
  TOneAttrib one;
  one.Mask.FontStyle = 1;
  one.Attrib.FontStyle = static_cast<std::uint8_t>(AStyle);
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeJustification(const TGridRect& ARect, int AJustification, int APart) {
  if (APart < 1 || APart > 3) return;
  TOneAttrib one;
  // The part is itself the mask value, which is why numbers other than 1 to 3 are turned away
  // above.
  one.Mask.Justify = static_cast<std::uint8_t>(APart);
  one.Attrib.Justify = static_cast<std::uint8_t>(AJustification);
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeFormat(const TGridRect& ARect, const std::string& AFormat) {
  if (!GridCtrl()) return;
  TOneAttrib one;
  one.Mask.FormatIndex = 1;
  one.Attrib.FormatIndex = static_cast<std::uint16_t>(std::max(GridCtrl()->FormatIndexOf(AFormat, true), 0));
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeLines(const TGridRect& ARect, int ABorder, const TRangeLineRecord& ALines) {
  TOneAttrib one;
  // The border number is the line mask as it stands: 0xF0 sets the four outer lines and leaves the
  // inner ones, 0x0F the reverse.
  one.Mask.Lines = static_cast<std::uint8_t>(ABorder);
  one.Lines = ALines;
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeRoundCode(const TGridRect& ARect, int ACode) {
  TOneAttrib one;
  one.Mask.RoundCode = 1;
  // The code travels beside the attributes, not in them, and its mask field also makes
  // ChangeRangeStyle update the column totals.
  one.RoundCode = ACode;
  one.ApplyTo(*this, ARect);
}
