#pragma once
// The range format of a sheet (ChangeRangeStyle) and its walks over the range: over the covers
// of a layout view or merged blocks and down each column (SSheetRangeStyle.cpp), or along the
// rows of a plain range (SSheetRangeRows.cpp).
#include "sheet/SSheet.h"

#include "foundation/GridCtrl.h"
#include "sheet/SSheetFileRecords.h"

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace rangestyle {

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

TSide RangeLine(const TRangeLineRecord& l, int which);
// Sides in the order of TRangeLine: left, top, right, bottom.
TSide GetSide(const TLineRecord& l, int side);
void SetSide(TLineRecord& l, int side, TSide v);
// Whether painting shows line a rather than b on a shared edge: the larger code, then the
// smaller colour.
bool Beats(TSide a, TSide b);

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

}  // namespace rangestyle
