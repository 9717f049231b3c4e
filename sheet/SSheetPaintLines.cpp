// Border lines of the styles: the line on an edge shared by two cells is decided by both, runs
// of equal segments are drawn as one stroke, and line ends meet their crossing lines flush.
#include "sheet/SSheetPaint.h"

#include "controls/Colors.h"

#include <algorithm>
#include <utility>

namespace {

struct TEdge {
  std::uint8_t Code = 0;
  TColor Color = 0;
  bool operator==(const TEdge&) const = default;
};

bool Drawn(std::uint8_t code) { return code != 0 && code < lcNoDraw; }

// An odd width, so a line has a middle pixel on its edge.
int OddWidth(int w) { return w % 2 == 0 ? w + 1 : w; }

int Thickness(std::uint8_t code, int unit) {
  if (!Drawn(code)) return 0;
  if (code == lcThick3 || code == lcDouble) return OddWidth(3 * unit);
  if (code == lcThick5) return OddWidth(5 * unit);
  return OddWidth(unit);
}

// The shared-edge rule: 255 yields, the larger code wins, then the smaller colour.
TEdge Resolve(std::uint8_t a, TColor ac, std::uint8_t b, TColor bc) {
  if (a == lcInner) return {b, b == lcInner ? 0 : bc};
  if (b == lcInner) return {a, ac};
  if (a != b) return a > b ? TEdge{a, ac} : TEdge{b, bc};
  return {a, std::min(ac, bc)};
}

}  // namespace

// The lines of an area's cells with a ring of their neighbours, resolved into edges.
class TLineGrid {
 public:
  TLineGrid(TSheetPainter& painter, const TPaintArea& area);
  void DrawHorizontal(int ri);  // the edge below row ri (-1: above the first row)
  void DrawVertical(int ci);    // the edge right of column ci (-1: left of the first)
  void DrawCores();

 private:
  const TLineRecord& Lines(int ri, int ci) const { return lines_[(ri + 1) * width_ + ci + 1]; }
  TEdge H(int ri, int ci) const {
    const TLineRecord& a = Lines(ri, ci);
    const TLineRecord& b = Lines(ri + 1, ci);
    return Resolve(a.Bottom, a.BottomColor, b.Top, b.TopColor);
  }
  TEdge V(int ri, int ci) const {
    const TLineRecord& a = Lines(ri, ci);
    const TLineRecord& b = Lines(ri, ci + 1);
    return Resolve(a.Right, a.RightColor, b.Left, b.LeftColor);
  }
  int EdgePos(int boundary) const { return painter_.Printing() ? boundary : boundary - 1; }
  int XJoint(int ci) const {
    const auto& c = area_.Cols;
    return EdgePos(ci < 0 ? c.front().Start : c[ci].Start + c[ci].Size);
  }
  int YJoint(int ri) const {
    const auto& r = area_.Rows;
    return EdgePos(ri < 0 ? r.front().Start : r[ri].Start + r[ri].Size);
  }
  // A run along one edge line from joint `from` to joint `to`; before/after are the crossing
  // edges on either side of the line at each end.
  void DrawRun(bool horz, int pos, int from, int to, TEdge e, TEdge startBefore, TEdge startAfter, TEdge endBefore,
               TEdge endAfter);
  void Fill(bool horz, int along0, int along1, int across0, int across1, QColor color);

  TSheetPainter& painter_;
  QPainter& p_;
  const TPaintArea& area_;
  int width_ = 0;
  std::vector<TLineRecord> lines_;
  std::vector<int> rowIndex_;  // grid rows of the ring and the area, -1 none
  std::vector<int> colIndex_;
  std::vector<QRect> cores_;
};

TLineGrid::TLineGrid(TSheetPainter& painter, const TPaintArea& area)
    : painter_(painter), p_(painter.p_), area_(area) {
  TSpreadSheet& s = painter.sheet_;
  const int nr = static_cast<int>(area.Rows.size());
  const int nc = static_cast<int>(area.Cols.size());
  width_ = nc + 2;
  rowIndex_.resize(nr + 2, -1);
  colIndex_.resize(nc + 2, -1);
  for (int i = 0; i < nr; ++i) rowIndex_[i + 1] = area.Rows[i].Index;
  for (int i = 0; i < nc; ++i) colIndex_[i + 1] = area.Cols[i].Index;
  // The nearest shown neighbours, wherever they lie on screen.
  const auto neighbour = [](int from, int found) { return found == from ? -1 : found; };
  rowIndex_.front() = neighbour(rowIndex_[1], s.NextShownRow(rowIndex_[1], false));
  rowIndex_.back() = neighbour(rowIndex_[nr], s.NextShownRow(rowIndex_[nr], true));
  colIndex_.front() = neighbour(colIndex_[1], s.NextShownCol(colIndex_[1], false));
  colIndex_.back() = neighbour(colIndex_[nc], s.NextShownCol(colIndex_[nc], true));
  lines_.resize(static_cast<std::size_t>((nr + 2) * width_));
  for (int r = 0; r < nr + 2; ++r)
    for (int c = 0; c < width_; ++c) {
      if (rowIndex_[r] < 0 || colIndex_[c] < 0) continue;
      // A ring cell is asked for the area's cell beside it (the page-edge rule).
      const int otherRow = rowIndex_[std::clamp(r, 1, nr)];
      const int otherCol = colIndex_[std::clamp(c, 1, nc)];
      s.GetCellLines(rowIndex_[r], colIndex_[c], otherRow, otherCol, lines_[r * width_ + c]);
    }
}

void TLineGrid::Fill(bool horz, int along0, int along1, int across0, int across1, QColor color) {
  if (along1 < along0 || across1 < across0) return;
  const QRect r = horz ? QRect(along0, across0, along1 - along0 + 1, across1 - across0 + 1)
                       : QRect(across0, along0, across1 - across0 + 1, along1 - along0 + 1);
  p_.fillRect(r, color);
}

void TLineGrid::DrawRun(bool horz, int pos, int from, int to, TEdge e, TEdge startBefore, TEdge startAfter,
                        TEdge endBefore, TEdge endAfter) {
  const int unitT = horz ? painter_.LineUnitY() : painter_.LineUnitX();  // across the line
  const int unitL = horz ? painter_.LineUnitX() : painter_.LineUnitY();  // along it
  const QColor color = ToQColor(e.Color);
  const auto dbl = [](TEdge x) { return x.Code == lcDouble; };
  if (e.Code == lcDouble) {
    // Two strokes a unit either side of the edge; at a joint with a crossing double line each
    // stroke stops at or runs on to the crossing strokes, so the lines join like a frame.
    const int d = unitT, t = OddWidth(unitT), half = t / 2;
    const auto end = [unitL](int at, bool own, bool other, int sign) {
      return at + (own ? sign * unitL : other ? -sign * unitL : 0);
    };
    Fill(horz, end(from, dbl(startBefore), dbl(startAfter), 1), end(to, dbl(endBefore), dbl(endAfter), -1),
         pos - d - half, pos - d + half, color);
    Fill(horz, end(from, dbl(startAfter), dbl(startBefore), 1), end(to, dbl(endAfter), dbl(endBefore), -1),
         pos + d - half, pos + d + half, color);
    // The white core goes last, over the strokes of crossing double lines.
    const int c0 = from + (!dbl(startBefore) && !dbl(startAfter) && (Drawn(startBefore.Code) || Drawn(startAfter.Code)));
    const int c1 = to - (!dbl(endBefore) && !dbl(endAfter) && (Drawn(endBefore.Code) || Drawn(endAfter.Code)));
    const int a0 = pos - d + half + 1, a1 = pos + d - half - 1;
    if (c1 >= c0 && a1 >= a0)
      cores_.push_back(horz ? QRect(c0, a0, c1 - c0 + 1, a1 - a0 + 1) : QRect(a0, c0, a1 - a0 + 1, c1 - c0 + 1));
    return;
  }
  const int t = Thickness(e.Code, unitT);
  const auto adjust = [unitL](TEdge a, TEdge b) {
    if (a.Code == lcDouble || b.Code == lcDouble) return -unitL;  // stop at the double's stroke
    return (std::max(Thickness(a.Code, unitL), Thickness(b.Code, unitL)) - 1) / 2;
  };
  const int s = from - adjust(startBefore, startAfter);
  const int f = to + adjust(endBefore, endAfter);
  const int a0 = pos - t / 2, a1 = pos + t / 2;
  if (e.Code != lcDots && e.Code != lcDash) {
    Fill(horz, s, f, a0, a1, color);
    return;
  }
  Fill(horz, s, f, a0, a1, Qt::white);
  int seg = (e.Code == lcDots ? 1 : 4) * unitL;
  const int gap = seg;
  if (painter_.Printing() && seg == unitL) seg = (3 * unitL + 1) / 2;
  for (int x = s; x <= f; x += seg + gap) Fill(horz, x, std::min(x + seg - 1, f), a0, a1, color);
}

void TLineGrid::DrawHorizontal(int ri) {
  const int nc = static_cast<int>(area_.Cols.size());
  const int y = YJoint(ri);
  int ci = 0;
  while (ci < nc) {
    const TEdge e = H(ri, ci);
    int last = ci;
    while (last + 1 < nc && H(ri, last + 1) == e) ++last;
    if (Drawn(e.Code))
      DrawRun(true, y, XJoint(ci - 1), XJoint(last), e, V(ri, ci - 1), V(ri + 1, ci - 1), V(ri, last), V(ri + 1, last));
    ci = last + 1;
  }
}

void TLineGrid::DrawVertical(int ci) {
  const int nr = static_cast<int>(area_.Rows.size());
  const int x = XJoint(ci);
  const int rightCol = colIndex_[ci + 2];
  const auto edge = [&](int ri) {
    // A text spilled across the edge takes its place.
    if (painter_.SpilledEdge(area_.Rows[ri].Index, rightCol)) return TEdge{lcSpilled, 0};
    return V(ri, ci);
  };
  int ri = 0;
  while (ri < nr) {
    const TEdge e = edge(ri);
    int last = ri;
    while (last + 1 < nr && edge(last + 1) == e) ++last;
    if (Drawn(e.Code))
      DrawRun(false, x, YJoint(ri - 1), YJoint(last), e, H(ri - 1, ci), H(ri - 1, ci + 1), H(last, ci), H(last, ci + 1));
    ri = last + 1;
  }
}

void TLineGrid::DrawCores() {
  for (const QRect& r : cores_) p_.fillRect(r, Qt::white);
  cores_.clear();
}

bool TSheetPainter::SpilledEdge(int gridRow, int colRightOfEdge) const {
  return std::find(spilledEdges_.begin(), spilledEdges_.end(), std::pair{gridRow, colRightOfEdge}) !=
         spilledEdges_.end();
}

void TSheetPainter::DrawAreaLines(const TPaintArea& area) {
  TLineGrid grid(*this, area);
  const int nr = static_cast<int>(area.Rows.size());
  const int nc = static_cast<int>(area.Cols.size());
  for (int ri = -1; ri < nr; ++ri) grid.DrawHorizontal(ri);
  for (int ci = -1; ci < nc; ++ci) grid.DrawVertical(ci);
  grid.DrawCores();
}

void TSheetPainter::PrintPasses(const TPaintArea& block) {
  TLineGrid grid(*this, block);
  const int nr = static_cast<int>(block.Rows.size());
  const int nc = static_cast<int>(block.Cols.size());
  for (int ri = 0; ri < nr; ++ri) {
    PrintCellBackgrounds(block, static_cast<std::size_t>(ri));
    grid.DrawHorizontal(ri - 1);
  }
  grid.DrawHorizontal(nr - 1);
  for (int ci = 0; ci < nc; ++ci) {
    PrintCellContents(block, static_cast<std::size_t>(ci));
    grid.DrawVertical(ci - 1);
  }
  grid.DrawVertical(nc - 1);
  grid.DrawCores();
}
