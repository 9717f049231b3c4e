// The walk along the rows of a plain range (see SSheetRangeStyler.h).
#include "sheet/SSheetRangeStyler.h"

#include <algorithm>
#include <numeric>

namespace rangestyle {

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

}  // namespace rangestyle
