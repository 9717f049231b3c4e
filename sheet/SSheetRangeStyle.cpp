// Formats changed over a rectangle of cells: every change finds or adds its format in the
// document's pool once, however many cells take it, and writes the cell's undo record first.
#include "sheet/SSheet.h"

#include "foundation/GridCtrl.h"
#include "sheet/SSheetFileRecords.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t kUndoColStyle = PlaneTag(skColStyle, TTagPlane::Undo);
constexpr std::uint16_t kUndoColRound = PlaneTag(skColRound, TTagPlane::Undo);
constexpr std::uint16_t kUndoCellStyle = PlaneTag(skCellStyle, TTagPlane::Undo);
constexpr std::uint16_t kUndoCellRound = PlaneTag(skCellRound, TTagPlane::Undo);
constexpr std::uint16_t kUndoCellOptions = PlaneTag(skCellOptions, TTagPlane::Undo);
constexpr std::uint8_t kOptionsChanged = 0x10;  // change mark of the cell options
constexpr std::uint8_t kRangeOptionBits = 0x07;

struct TSide {
  std::uint8_t Code = 0;
  TColor Color = 0;
};

// Sides of a cell, then the two inner lines of a range.
enum : int { rlLeft, rlTop, rlRight, rlBottom, rlInnerHorz, rlInnerVert };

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

// Sides in the order of TRangeLine: left, top, right, bottom.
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

// Whether painting shows line a rather than b on a shared edge: the larger code, then the
// smaller colour.
bool Beats(TSide a, TSide b) { return a.Code != b.Code ? a.Code > b.Code : a.Color < b.Color; }

using TStyleKey = std::tuple<int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, TColor, TColor, TColor, TColor>;

// The format a cell takes: its slot or, while a walk along the rows looks formats up without
// adding them, the new format it needs.
struct TStyled {
  int Index = 0;
  int Pending = -1;  // >= 0: the new format
};

// The place of a change in a walk down each column in turn: column, row, then the cell (0)
// before its neighbours' facing lines (1..4, in the order ForFacing gives them).
using TWalkPos = std::tuple<int, int, int>;

// Undo records of a walk along the rows, kept per column and joined column by column, so that
// the step holds them in the order of a walk down each column in turn. The buffers stay for the
// next walk (within a bound): fresh memory for each step costs more than writing the records.
class TColumnRecords {
 public:
  // The kept buffers, or nullptr while another walk holds them (a handler of the sheet's
  // notices may format another range).
  static TColumnRecords* Take() {
    thread_local TColumnRecords kept;
    if (kept.taken_) return nullptr;
    kept.taken_ = true;
    return &kept;
  }
  void Give() { taken_ = false; }
  // Room for perColumn bytes a column, within the bound; more as the records come.
  void Open(int left, int right, std::size_t perColumn) {
    left_ = left;
    count_ = static_cast<std::size_t>(right - left + 1);
    if (cols_.size() < count_) cols_.resize(count_);
    const std::size_t room = std::min(perColumn, kMostKept / count_);
    for (std::size_t i = 0; i < count_; ++i) {
      cols_[i].Size = 0;
      if (cols_[i].Capacity < room) cols_[i].Grow(room);
    }
  }
  void Put(int col, const TRecordBytes& record) {
    TColumn& c = cols_[static_cast<std::size_t>(col - left_)];
    const std::string_view bytes = record.Bytes();
    if (c.Size + bytes.size() > c.Capacity) c.Grow(2 * c.Capacity + bytes.size());
    std::memcpy(c.Data.get() + c.Size, bytes.data(), bytes.size());
    c.Size += bytes.size();
  }
  void MoveTo(vela::TMemoryStream& s) {
    for (std::size_t i = 0; i < count_; ++i) s.Append(cols_[i].Data.get(), cols_[i].Size);
    std::size_t kept = 0;
    for (const TColumn& c : cols_) kept += c.Capacity;
    if (kept > kMostKept) cols_.clear();
  }

 private:
  struct TColumn {
    std::unique_ptr<char[]> Data;
    std::size_t Size = 0, Capacity = 0;
    void Grow(std::size_t capacity) {
      auto grown = std::make_unique_for_overwrite<char[]>(capacity);
      if (Size) std::memcpy(grown.get(), Data.get(), Size);
      Data = std::move(grown);
      Capacity = capacity;
    }
  };
  static constexpr std::size_t kMostKept = std::size_t{8} << 20;
  bool taken_ = false;
  int left_ = 0;
  std::size_t count_ = 0;
  std::vector<TColumn> cols_;
};

// One ChangeRangeStyle: the range in grid coordinates, its neighbours, and the formats found.
class TRangeStyler {
 public:
  TRangeStyler(TSpreadSheet& s, TGridCtrl& ctrl, const TAttribMask& mask, const TAttribRecord& attrib,
               const TRangeLineRecord& lines, int round, int options)
      : s_(s), ctrl_(ctrl), mask_(mask), attrib_(attrib), lines_(lines), round_(round), options_(options) {}
  TRangeStyler(const TRangeStyler&) = delete;
  TRangeStyler& operator=(const TRangeStyler&) = delete;
  ~TRangeStyler() {
    if (records_ && !ownRecords_) records_->Give();
  }
  bool Prepare(const TGridRect& rect);
  // Before Run, once the step is open: the step's records and room for a record a cell.
  void OpenUndo();
  void Run();
  bool Changed() const { return changed_; }
  // The range widened by its neighbours; with rows as records for the action.
  TGridRect Widened() const {
    return {leftN_ >= 0 ? leftN_ : range_.Left, topN_ >= 0 ? topN_ : range_.Top,
            rightN_ >= 0 ? rightN_ : range_.Right, bottomN_ >= 0 ? bottomN_ : range_.Bottom};
  }
  TGridRect ActionRect() const {
    const TGridRect w = Widened();
    return {w.Left, s_.RecordOfRow(w.Top), w.Right, s_.RecordOfRow(w.Bottom)};
  }

 private:
  // A neighbour's format once its facing line is gone.
  struct TFacing {
    int Row = 0, Col = 0, Style = 0;
    TLineRecord Lines;
  };
  // A format new to the pool that a walk along the rows meets: added in the order of a walk
  // down the columns, at the first place that walk would meet it.
  struct TNewFormat {
    int Style = 0;
    TLineRecord Lines;
    bool Facing = false;
    TWalkPos First{INT_MAX, INT_MAX, INT_MAX};
  };

  // The colour of a line whose code is 0 counts as 0.
  TSide Line(int which) const { return RangeLine(lines_, which); }
  bool Bit(std::uint8_t b) const { return (mask_.Lines & b) != 0; }
  bool Separator(int row) const { return separators_ && row % 10 == 0; }
  // Edges bits of a direct walk's cell.
  unsigned RowEdges(int r) const { return (r == range_.Top ? 4u : 0u) | (r == cellBottom_ ? 8u : 0u); }
  unsigned ColEdges(int c) const { return (c == range_.Left ? 1u : 0u) | (c == range_.Right ? 2u : 0u); }
  void RunCovers();
  void RunDown();
  void RunAlongRows();
  bool AlongRows();
  bool KeepsEveryCell();
  bool FacingLinesKept();
  TStyled Styled(int style, const TLineRecord& lines);
  int AddStyled(int style, const TLineRecord& lines);
  unsigned Edges(const TGridRect& cover) const;
  TLineRecord EdgeLines(TLineRecord lines, unsigned edges, int col) const;
  TStyled CellStyled(int style, unsigned edges, int col) {
    if (whole_) return CellStyledNew(style, edges, col);
    // Outside whole-column mode a range without lines gives each edge the same.
    if (!mask_.Lines) edges = 0;
    if (memo_.Set && memo_.Style == style && memo_.Edges == edges) return memo_.Next;
    return CellStyledNew(style, edges, col);
  }
  TStyled CellStyledNew(int style, unsigned edges, int col);
  void WriteCellUndo(int tag, int row, int col, const TssCell& cell);
  void ChangeColumns(int col);
  void ChangeColumn(int col, const TGridRect& cover);
  void DropColumnLine(int col, int side);
  void ChangeCell(int row, int col, const TGridRect& cover);
  void ChangeCellAlongRows(TssRow*& cells, int row, int col, unsigned edges);
  int DefaultStyle(int col) const { return defaults_[static_cast<std::size_t>(col - range_.Left)]; }
  void StyleChanged(int row, int col, TssCell& cell);
  void ChangeCellRound(int row, int col);
  template <class F>
  void ForFacing(int r, int c, F&& f);
  std::optional<TFacing> FacingChange(int gridRow, int gridCol, int side, TSide newLine) const;
  void DropFacingLines(int r, int c);
  void DropFacingLine(int gridRow, int gridCol, int side, TSide newLine);
  void DropFacingLineAlongRows(int r, int c, int gridRow, int gridCol, int side, TSide newLine, int order);
  std::optional<TFacing> FacingChangeAlongRows(int gridRow, int gridCol, int side, TSide newLine, int& index);
  int NewFormat(const TNewFormat& format);
  void Met(int format, const TWalkPos& at);
  void AddNewFormatsFrom(const TWalkPos& from);
  void WriteColumnUndo(int walkCol, int row, int col, int style, const TssCell* cell);

  TSpreadSheet& s_;
  TGridCtrl& ctrl_;
  const TAttribMask& mask_;
  const TAttribRecord& attrib_;
  const TRangeLineRecord& lines_;
  int round_, options_;
  TGridRect range_;
  int cellBottom_ = 0;  // the last grid row whose cells change
  bool whole_ = false;  // whole-column mode: the column settings change too
  int leftN_ = -1, rightN_ = -1, topN_ = -1, bottomN_ = -1;
  bool changed_ = false;
  bool plain_ = false;       // the sheet's cell hooks are the base ones
  bool direct_ = false;      // each grid cell of the range is its own data cell
  bool separators_ = false;  // every tenth row a separator
  bool touched_ = false;     // a cell changed whose notice is still due
  bool findOnly_ = false;    // formats are looked up without adding new ones
  std::vector<int> defaults_;  // the default format of each column of the range (direct walks)
  std::map<TStyleKey, TStyled> found_;
  std::map<TStyleKey, TStyled>::const_iterator last_ = found_.end();
  // A cell's new format follows from its format and the range edges its cover meets (outside
  // whole-column mode, where the column's lines count too): the last answer is kept.
  struct TCellMemo {
    bool Set = false;
    int Style = -1;
    unsigned Edges = 0;
    TStyled Next;
  } memo_;
  vela::TMemoryStream* undo_ = nullptr;
  TColumnRecords* records_ = nullptr;
  std::unique_ptr<TColumnRecords> ownRecords_;
  std::vector<TNewFormat> newFormats_;
};

int TRangeStyler::AddStyled(int style, const TLineRecord& l) {
  TAttribRecord rec = attrib_;
  SetLinesOf(rec, l);
  int index = style;
  ctrl_.ChangeAttrib(index, rec, mask_);
  return index;
}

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
      if (styled.Index < 0) styled = {style, NewFormat({style, l, false})};
    }
  }
  last_ = found_.emplace(key, styled).first;
  return styled;
}

bool TRangeStyler::Prepare(const TGridRect& rect) {
  const int firstRow = s_.RecordToRow(s_.FixedRows(), false);
  const int lastRow = s_.GridRowCount() - 1;
  range_ = {std::max(rect.Left, s_.FixedCols()), rect.Top, std::min(rect.Right, s_.ColCount() - 1),
            std::min(rect.Bottom, lastRow)};
  if (range_.Top < firstRow) {
    range_.Top = firstRow;
    whole_ = s_.ColAttribUsed();
  }
  if (range_.Left > range_.Right || range_.Top > range_.Bottom) return false;
  cellBottom_ = range_.Bottom;
  if (whole_) {
    const int last = s_.LastRecord();
    cellBottom_ = last >= s_.FixedRows() ? std::min(range_.Bottom, s_.RecordToRow(last, true)) : firstRow - 1;
  }
  const auto shown = [](int from, int found) { return found == from ? -1 : found; };
  if (Bit(0x10) && range_.Left > s_.FixedCols()) leftN_ = shown(range_.Left, s_.NextShownCol(range_.Left, false));
  if (Bit(0x40) && range_.Right < s_.ColCount() - 1)
    rightN_ = shown(range_.Right, s_.NextShownCol(range_.Right, true));
  if (Bit(0x20) && range_.Top > firstRow) topN_ = shown(range_.Top, s_.NextShownRow(range_.Top, false));
  // Below a whole-column selection there is no cell to meet.
  if (Bit(0x80) && !whole_ && range_.Bottom < lastRow)
    bottomN_ = shown(range_.Bottom, s_.NextShownRow(range_.Bottom, true));
  return true;
}

void TRangeStyler::OpenUndo() {
  undo_ = s_.RangeUndoStream();
  if (!undo_) return;
  // A style record of 14 bytes a cell, within reason for a whole-column selection, and the
  // frame's end (so that closing the step does not copy it all).
  constexpr std::size_t kRecord = 14, kMost = std::size_t{4} << 20, kEnd = 64;
  const std::size_t cells = static_cast<std::size_t>(range_.Right - range_.Left + 1) *
                            static_cast<std::size_t>(std::max(cellBottom_ - range_.Top + 1, 0));
  undo_->Reserve(undo_->Data().size() + std::min(cells * kRecord, kMost) + kEnd);
}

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
    for (int c = range_.Left; c <= range_.Right; ++c) defaults_.push_back(s_.GetDefaultStyle(range_.Top, c));
    if (AlongRows())
      RunAlongRows();
    else
      RunDown();
  }
  if (touched_) s_.CellsChanged();
}

void TRangeStyler::RunCovers() {
  const TGridRect clip{range_.Left, range_.Top, range_.Right, cellBottom_};
  for (int c = range_.Left; c <= range_.Right; ++c) {
    if (whole_) ChangeColumns(c);
    for (int r = range_.Top; r <= cellBottom_; ++r) {
      if (Separator(r)) continue;
      TGridRect cover;
      TPoint cell;
      s_.GetReferenceCell(r, c, clip, cover, cell);
      if (cell.x >= s_.FixedCols() && cell.y >= s_.FixedRows() && s_.CanFormatCell(cell.y, cell.x))
        ChangeCell(cell.y, cell.x, cover);
      DropFacingLines(r, c);
    }
  }
}

void TRangeStyler::RunDown() {
  for (int c = range_.Left; c <= range_.Right; ++c)
    for (int r = range_.Top; r <= cellBottom_; ++r) {
      if (Separator(r)) continue;
      if (s_.CanFormatCell(r, c)) ChangeCell(r, c, {c, r, c, r});
      if (RowEdges(r) | ColEdges(c)) DropFacingLines(r, c);
    }
}

// ---- the walk along the rows ----

// The cells lie along the rows in memory, and a walk down the columns meets a new row each
// cell. A walk along the rows gives the same sheet, step and pool when no cell it changes can
// be dropped (dropping packs the rows, which the order of the walk would show) and the new
// formats are added in the order of the walk down the columns: they wait to the end.
bool TRangeStyler::AlongRows() {
  if (mask_.FormatIndex || mask_.RoundCode || mask_.Options) return false;
  const long long cells = static_cast<long long>(range_.Right - range_.Left + 1) * (cellBottom_ - range_.Top + 1);
  const long long room = cells + 2LL * (range_.Right - range_.Left + cellBottom_ - range_.Top + 2);
  if (ctrl_.Pool().GetCount() + room >= TAttribList::kMaxSlots) return false;
  return KeepsEveryCell() && FacingLinesKept();
}

// No cell takes its column's default format, since no format the range gives can be it.
bool TRangeStyler::KeepsEveryCell() {
  int checked = -1;
  for (const int style : defaults_) {
    if (style == checked) continue;
    // A new format might take a slot without one.
    if (!ctrl_.Pool().GetItem(style)) return false;
    const TAttribRecord format = ctrl_.GetAttrib(style);
    for (unsigned edges = 0; edges < 16; ++edges) {
      TAttribRecord rec = attrib_;
      SetLinesOf(rec, EdgeLines(LinesOf(format), edges, 0));
      if (ApplyAttribMask(format, rec, mask_) == format) return false;
    }
    checked = style;
  }
  return true;
}

// No neighbour whose facing line goes takes its default format.
bool TRangeStyler::FacingLinesKept() {
  bool kept = true;
  const auto check = [&](int gridRow, int gridCol, int side, TSide newLine, int) {
    const std::optional<TFacing> f = FacingChange(gridRow, gridCol, side, newLine);
    if (!f) return;
    TAttribRecord rec = ctrl_.GetAttrib(f->Style);
    SetLinesOf(rec, f->Lines);
    const int style = s_.GetDefaultStyle(f->Row, f->Col);
    if (!ctrl_.Pool().GetItem(style) || rec == ctrl_.GetAttrib(style)) kept = false;
  };
  for (int r = range_.Top; r <= cellBottom_ && kept; ++r) {
    if (Separator(r)) continue;
    ForFacing(r, range_.Left, check);
    if (range_.Right != range_.Left) ForFacing(r, range_.Right, check);
  }
  for (int c = range_.Left + 1; c < range_.Right && kept; ++c) {
    if (!Separator(range_.Top)) ForFacing(range_.Top, c, check);
    if (cellBottom_ != range_.Top && !Separator(cellBottom_)) ForFacing(cellBottom_, c, check);
  }
  return kept;
}

void TRangeStyler::RunAlongRows() {
  findOnly_ = true;
  if (undo_) {
    records_ = TColumnRecords::Take();
    if (!records_) {
      ownRecords_ = std::make_unique<TColumnRecords>();
      records_ = ownRecords_.get();
    }
    records_->Open(range_.Left, range_.Right, static_cast<std::size_t>(cellBottom_ - range_.Top + 1) * 14 + 64);
  }
  for (int r = range_.Top; r <= cellBottom_; ++r) {
    if (Separator(r)) continue;
    TssRow* cells = s_.Cells().GetRow(r);
    const unsigned rowEdges = RowEdges(r);
    for (int c = range_.Left; c <= range_.Right; ++c) {
      const unsigned edges = rowEdges | ColEdges(c);
      if (s_.CanFormatCell(r, c)) ChangeCellAlongRows(cells, r, c, edges);
      if (!edges) continue;
      ForFacing(r, c, [&](int gridRow, int gridCol, int side, TSide newLine, int order) {
        DropFacingLineAlongRows(r, c, gridRow, gridCol, side, newLine, order);
      });
      cells = s_.Cells().GetRow(r);
    }
  }
  if (undo_) records_->MoveTo(*undo_);
}

// A missing cell's record holds the position's defaults, as its view does.
void TRangeStyler::WriteColumnUndo(int walkCol, int row, int col, int style, const TssCell* cell) {
  if (undo_)
    records_->Put(walkCol, CellValueUndoRecord(kUndoCellStyle, row, col, style, cell ? cell->Options : 0,
                                               cell ? cell->Changed : 0));
}

// cells: the row's cells, made when the row gets its first.
void TRangeStyler::ChangeCellAlongRows(TssRow*& cells, int row, int col, unsigned edges) {
  TssCell* found = cells ? cells->GetCell(col - 1) : nullptr;
  const int style = found ? found->StyleIndex : DefaultStyle(col);
  TStyled next = CellStyled(style, edges, col);
  if (next.Pending >= 0) {
    AddNewFormatsFrom({col, row, 0});
    next = CellStyled(style, edges, col);
  }
  if (next.Index == style) return;
  WriteColumnUndo(col, row, col, style, found);
  TssCell& cell = found ? *found : s_.ForceCell(row, col);
  if (!cells) cells = s_.Cells().GetRow(row);
  cell.SetStyle(next.Index);
  StyleChanged(row, col, cell);
  changed_ = true;
}

// As SetLines finds the format of a neighbour whose facing line goes (index -1: new).
std::optional<TRangeStyler::TFacing> TRangeStyler::FacingChangeAlongRows(int gridRow, int gridCol, int side,
                                                                         TSide newLine, int& index) {
  std::optional<TFacing> f = FacingChange(gridRow, gridCol, side, newLine);
  if (!f) return f;
  TAttribRecord rec = ctrl_.GetAttrib(f->Style);
  if (LinesOf(rec) == f->Lines) return std::nullopt;
  SetLinesOf(rec, f->Lines);
  index = ctrl_.IndexOfAttrib(rec);
  return f;
}

void TRangeStyler::DropFacingLineAlongRows(int r, int c, int gridRow, int gridCol, int side, TSide newLine,
                                           int order) {
  int index = -1;
  const std::optional<TFacing> f = FacingChangeAlongRows(gridRow, gridCol, side, newLine, index);
  if (!f) return;
  if (index < 0) {
    if (findOnly_) AddNewFormatsFrom({c, r, order});
    index = f->Style;
    ctrl_.SetLines(index, f->Lines);
  }
  WriteColumnUndo(c, f->Row, f->Col, f->Style, s_.Cells().FindCell(f->Row, f->Col));
  s_.ForceCell(f->Row, f->Col).SetStyle(index);
  s_.CellChanged(f->Row, f->Col);
  changed_ = true;
}

int TRangeStyler::NewFormat(const TNewFormat& format) {
  newFormats_.push_back(format);
  return static_cast<int>(newFormats_.size()) - 1;
}

void TRangeStyler::Met(int format, const TWalkPos& at) {
  TWalkPos& first = newFormats_[static_cast<std::size_t>(format)].First;
  first = std::min(first, at);
}

// A format new to the pool met at `from`: what is still to come of the walk is read first for
// the other new formats, which are added in the order of a walk down the columns (all that went
// before found theirs), then the walk goes on adding as the other walks do.
void TRangeStyler::AddNewFormatsFrom(const TWalkPos& from) {
  // Plain copies: clang 14 cannot capture a structured binding in a lambda.
  const int c0 = std::get<0>(from), r0 = std::get<1>(from), order0 = std::get<2>(from);
  for (int r = r0; r <= cellBottom_; ++r) {
    if (Separator(r)) continue;
    for (int c = r == r0 ? c0 : range_.Left; c <= range_.Right; ++c) {
      const bool first = r == r0 && c == c0;
      const unsigned edges = RowEdges(r) | ColEdges(c);
      if ((!first || order0 == 0) && s_.CanFormatCell(r, c)) {
        const TssCell* found = s_.Cells().FindCell(r, c);
        const TStyled next = CellStyled(found ? found->StyleIndex : DefaultStyle(c), edges, c);
        if (next.Pending >= 0) Met(next.Pending, {c, r, 0});
      }
      if (!edges) continue;
      ForFacing(r, c, [&](int gridRow, int gridCol, int side, TSide newLine, int order) {
        if (first && order < order0) return;
        int index = -1;
        const std::optional<TFacing> f = FacingChangeAlongRows(gridRow, gridCol, side, newLine, index);
        if (f && index < 0) Met(NewFormat({f->Style, f->Lines, true}), {c, r, order});
      });
    }
  }
  std::vector<std::size_t> order(newFormats_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return newFormats_[a].First < newFormats_[b].First; });
  for (const std::size_t i : order) {
    const TNewFormat& f = newFormats_[i];
    int index = f.Style;
    if (f.Facing)
      ctrl_.SetLines(index, f.Lines);
    else
      index = AddStyled(f.Style, f.Lines);
  }
  newFormats_.clear();
  found_.clear();
  last_ = found_.end();
  memo_ = {};
  findOnly_ = false;
}

// ---- column settings (whole-column mode) ----

void TRangeStyler::ChangeColumns(int c) {
  for (int b = 0; b < s_.RowsPerRecord(); ++b) {
    TGridRect cover;
    const int col = s_.GetLayoutCellColumn(c, b, range_.Left, range_.Right, cover);
    if (col >= s_.FixedCols()) ChangeColumn(col, cover);
    // The neighbour column's facing line goes where the range sets an outer line.
    if (c == range_.Left && leftN_ >= 0) {
      const int n = s_.GetLayoutCellColumn(leftN_, b, leftN_, leftN_, cover);
      if (n >= s_.FixedCols() && cover.Right == leftN_) DropColumnLine(n, rlRight);
    }
    if (c == range_.Right && rightN_ >= 0) {
      const int n = s_.GetLayoutCellColumn(rightN_, b, rightN_, rightN_, cover);
      if (n >= s_.FixedCols() && cover.Left == rightN_) DropColumnLine(n, rlLeft);
    }
  }
}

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
      if (const int sum = Styled(own, lines).Index; sum != own) {
        s_.WriteUndoRecord(kUndoCellStyle, 2, col);
        s_.ForceCell(2, col).SetStyle(sum);
        s_.CellChanged(2, col);
      }
    }
  }
  if (mask_.RoundCode) {
    const TssColumn* now = s_.GetColumn(col);
    if ((now ? now->RoundCode : s_.GetColumnRoundCode(col)) != round_) {
      s_.WriteUndoRecord(kUndoColRound, 0, col);
      s_.ForceColumn(col).RoundCode = static_cast<std::int8_t>(round_);
      changed_ = true;
    }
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
  if (!ctrl_.SetLines(next, lines)) return;
  s_.WriteUndoRecord(kUndoColStyle, 0, col);
  s_.ForceColumn(col).StyleIndex = next;
  changed_ = true;
}

// ---- cells ----

unsigned TRangeStyler::Edges(const TGridRect& cover) const {
  return (cover.Left <= range_.Left ? 1u : 0u) | (cover.Right >= range_.Right ? 2u : 0u) |
         (cover.Top <= range_.Top ? 4u : 0u) | (cover.Bottom >= cellBottom_ ? 8u : 0u);
}

// A cell's lines with the sides the range sets by the range edges its cover meets (bits of
// Edges); in whole-column mode an edge without an outer line takes the column's.
TLineRecord TRangeStyler::EdgeLines(TLineRecord lines, unsigned edges, int col) const {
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
  if (!whole_) memo_ = {true, style, edges, next};
  return next;
}

void TRangeStyler::ChangeCell(int row, int col, const TGridRect& cover) {
  // The cell is looked up once: a view of it, or of the position's defaults when missing.
  TssCell* found = s_.Cells().FindCell(row, col);
  constexpr int kAhead = 8;  // rows: about the time a cell takes against a memory fetch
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
    const std::string shown = mask_.FormatIndex ? cell.GetDisplayText() : std::string();
    cell.SetStyle(next);
    if (mask_.FormatIndex && cell.Kind != cvSecondOnly) {
      cell.RefreshDisplayText(row, col, shown);
      s_.RecalcDependents(row, col, false);
    }
    StyleChanged(row, col, cell);
    changed_ = true;
  } else if (whole_ && stored) {
    WriteCellUndo(kUndoCellStyle, row, col, *view);
  }
  if (mask_.RoundCode) ChangeCellRound(row, col);
  if (mask_.Options) {
    if (TssCell* cell = s_.Cells().FindCell(row, col)) {
      s_.WriteUndoRecord(kUndoCellOptions, row, col);
      // Only the option bits the mask names change; the cell keeps the others.
      const std::uint8_t bits = mask_.Options & kRangeOptionBits;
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
  if (!plain_) return s_.CellChanged(row, col);
  if (!cell.GetInputText().empty()) {
    touched_ = true;
    return;
  }
  if (direct_ && cell.StyleIndex != DefaultStyle(col)) return s_.Cells().BaseKeptCellChanged(cell);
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
  const long double before = cell.Value;
  cell.SetRoundCode(row, col, round_);
  if (s_.Cells().FindCell(row, col) == &cell && cell.Value != before) s_.RecalcDependents(row, col, false);
  s_.CellChanged(row, col);
  changed_ = true;
}

// The neighbours whose line on an edge where the range sets an outer line would win or share
// the edge, as f(grid row, grid column, side, the range's line, order): left, right, top, bottom.
template <class F>
void TRangeStyler::ForFacing(int r, int c, F&& f) {
  const auto within = [](int a, int b, int lo, int hi) { return a >= lo && b <= hi; };
  TGridCellInfo info;
  if (c == range_.Left && leftN_ >= 0) {
    s_.GridCellInfo(leftN_, r, info);
    if (info.Rect.Right == leftN_ && info.Rect.Top == r && within(info.Rect.Top, info.Rect.Bottom, range_.Top, cellBottom_))
      f(r, leftN_, rlRight, Line(rlLeft), 1);
  }
  if (c == range_.Right && rightN_ >= 0) {
    s_.GridCellInfo(rightN_, r, info);
    if (info.Rect.Left == rightN_ && info.Rect.Top == r && within(info.Rect.Top, info.Rect.Bottom, range_.Top, cellBottom_))
      f(r, rightN_, rlLeft, Line(rlRight), 2);
  }
  if (r == range_.Top && topN_ >= 0) {
    s_.GridCellInfo(c, topN_, info);
    if (info.Rect.Bottom == topN_ && info.Rect.Left == c && within(info.Rect.Left, info.Rect.Right, range_.Left, range_.Right))
      f(topN_, c, rlBottom, Line(rlTop), 3);
  }
  if (r == cellBottom_ && bottomN_ >= 0) {
    s_.GridCellInfo(c, bottomN_, info);
    if (info.Rect.Top == bottomN_ && info.Rect.Left == c && within(info.Rect.Left, info.Rect.Right, range_.Left, range_.Right))
      f(bottomN_, c, rlTop, Line(rlBottom), 4);
  }
}

// Such a neighbour's line goes, so that the new line shows.
void TRangeStyler::DropFacingLines(int r, int c) {
  ForFacing(r, c, [this](int gridRow, int gridCol, int side, TSide newLine, int) {
    DropFacingLine(gridRow, gridCol, side, newLine);
  });
}

std::optional<TRangeStyler::TFacing> TRangeStyler::FacingChange(int gridRow, int gridCol, int side,
                                                                TSide newLine) const {
  TGridCellInfo info;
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
  if (!ctrl_.SetLines(next, f->Lines)) return;
  s_.WriteUndoRecord(kUndoCellStyle, f->Row, f->Col);
  s_.ForceCell(f->Row, f->Col).SetStyle(next);
  s_.CellChanged(f->Row, f->Col);
  changed_ = true;
}

}  // namespace

void TSpreadSheet::ChangeRangeStyle(const TGridRect& ARect, const TAttribMask& AMask, const TAttribRecord& AAttrib,
                                    const TRangeLineRecord& ALines, int ARoundCode, int AOptions) {
  TGridCtrl* ctrl = GridCtrl();
  if (!ctrl) return;
  TRangeStyler styler(*this, *ctrl, AMask, AAttrib, ALines, ARoundCode, AOptions);
  if (!styler.Prepare(ARect)) return;
  const TGridRect action = styler.ActionRect();
  BeginAction(saRangeChange, action, 0, 0);
  BeginRangeUndo(action, true);
  styler.OpenUndo();
  styler.Run();
  EndUndo(false);
  EndAction(saRangeChange, action);
  if (!styler.Changed()) return;
  if (AMask.RoundCode) UpdateColumnTotals();
  InvalidateGridRect(styler.Widened());
}

// ---- one attribute at a time ----

namespace {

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
  one.Attrib.BackStyle = static_cast<std::uint8_t>(std::clamp(AStyle, 0, 6));
  one.Attrib.StyleColor = AColor;
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeFontName(const TGridRect& ARect, const std::string& AName) {
  if (!GridCtrl()) return;
  TOneAttrib one;
  one.Mask.FontIndex = 1;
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
  one.Mask.Lines = static_cast<std::uint8_t>(ABorder);
  one.Lines = ALines;
  one.ApplyTo(*this, ARect);
}

void TSpreadSheet::SetRangeRoundCode(const TGridRect& ARect, int ACode) {
  TOneAttrib one;
  one.Mask.RoundCode = 1;
  one.RoundCode = ACode;
  one.ApplyTo(*this, ARect);
}
