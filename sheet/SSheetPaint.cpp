// Painting of a sheet: the areas of the view, each covering cell once, the colours of the cells
// and the fixed cells. Texts are in SSheetPaintText.cpp, border lines in SSheetPaintLines.cpp.
#include "sheet/SSheetPaint.h"

#include "controls/Colors.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/LengthUnits.h"

#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <cstdlib>

namespace {

// TPixelRect has exclusive right and bottom edges, so a width is a plain difference: {10, 0, 30,
// 5} becomes a QRect 20 wide and 5 high.
QRect ToRect(const TPixelRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
// Built from width and height because QRect::right() and bottom() name the last pixel inside, one
// less than the exclusive edge wanted here.
TPixelRect ToPixels(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Cell rectangles are inclusive on all sides, so sharing a single cell counts: {0, 0, 2, 2} and
// {2, 2, 4, 4} overlap.
bool Overlaps(const TGridRect& a, const TGridRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

}  // namespace

// ---- the sheet's painting operations ----

void TSpreadSheet::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  Paint(p, event->region());
}

// The screen route: cells first, then the overlays above them. PrintCells is its counterpart, and
// fOnScreen decides which of the two does real work.
void TSpreadSheet::Paint(QPainter& canvas, const QRegion& clip) {
  if (clip.isEmpty()) return;
  if (!fOnScreen) {
    // The output state belongs to the printer until EndPrint.
    for (const QRect& r : clip) canvas.fillRect(r, Qt::white);
    return;
  }
  TSheetPainter painter(*this, canvas, false);
  // A few rectangles (a scrolled band, a frame ring) are painted one by one, many as one.
  if (clip.rectCount() <= 8) {
    for (const QRect& r : clip) painter.PaintScreen(r);
  } else {
    // The bounding rectangle also repaints cells lying between the pieces, in exchange for a
    // single walk over the view.
    painter.PaintScreen(clip.boundingRect());
  }
  // Set only now because PaintArea replaces the clip with its own rectangle and switches clipping
  // off at its end; a clip set before the cells would be lost by the time the overlays are drawn.
  canvas.setClipRegion(clip);
  const bool frame = !DefaultDrawing() && (!TExtGrid::EditorMode() || PointingMode() != 0);
  PaintOverlays(canvas, frame);
  canvas.setClipping(false);
}

// Works only while the sheet is in its output state, and returns without drawing while fOnScreen
// is set. The painter is built with printing on, which gives it the line units that the print
// passes use to widen their fills.
void TSpreadSheet::PrintCells(QPainter& canvas, int firstCol, int firstRecord, const TPixelRect& area,
                              const TPixelRect& clip) {
  if (fOnScreen) return;
  TSheetPainter painter(*this, canvas, true);
  painter.PrintBlock(firstCol, firstRecord, area, clip);
}

// Picks the colours by the first rule that applies. On screen, headers, fixed cells and the
// clipboard source return early with a colour of their own. Other cells take their stored
// background, and a tint for selection or state may then replace it. On paper the stored
// background is the final answer.
void TSpreadSheet::GetCellColors(const TCellBox& box, const TPixelRect&, int flags, TCellColors& colors) {
  colors = TCellColors{};
  const bool selected = (flags & cpSelected) != 0;
  const TColor selectedColor = PointingMode() != 0 ? kPointingSelectedColor : kSelectedColor;
  if (fOnScreen) {
    // With default drawing off, the current cell keeps the plain TCellColors values, whatever its
    // own background or the selection says.
    if (!DefaultDrawing() && (flags & cpCurrent)) return;
    // Tested before cpFixed, since the first column and first record are also painted as fixed
    // cells and would otherwise get the fixed colour.
    if (box.Rect.Left == 0 || box.MajorRow == 0) {
      colors.Back = selected ? kSelectedGuideColor : clBtnFace;
      return;
    }
    if (flags & cpFixed) {
      colors.Back = selected ? selectedColor : (GetRowFlags(box.MajorRow) & raNoSum) ? kNoSumColor : kFixedCellColor;
      return;
    }
    // Returns ahead of the selection test further down, so a cell that is both selected and in the
    // clipboard's source range shows the range colour.
    if (fClipboardCtrl && fClipboardCtrl->SourceControl() == this && fClipboardCtrl->Mode() != cmNone) {
      const TRect& s = fClipboardCtrl->SourceRange();
      if (Overlaps(box.Rect, {s.Left, s.Top, s.Right, s.Bottom})) {
        colors.Back = kClipRangeColor;
        return;
      }
    }
  }
  std::uint8_t backStyle = 0;
  int bitInfo = 0;
  if (box.RealCol < 0) {
    // A layout cell that shows no column takes the layout cell's own style.
    if (GridCtrl() && LayoutCtrl()) {
      const TAttribRecord a = GridCtrl()->GetAttrib(LayoutCtrl()->GetLayoutCellStyle(box.Rect.Left, box.Rect.Top));
      colors.Back = a.BackColor;
      colors.Style = a.StyleColor;
      backStyle = a.BackStyle;
      bitInfo = a.BitInfo;
    }
  } else {
    const TssCellView cell = GetCell(box.MajorRow, box.RealCol);
    cell->GetBackground(colors.Back, colors.Style, backStyle);
    bitInfo = cell->GetBitInfo();
  }
  // The value indexes the hatch table in FillBackground, which has entries 0 to 6. Anything
  // outside 1 to 6, such as 7, becomes 0 and means no hatch.
  colors.Brush = backStyle >= 1 && backStyle <= 6 ? backStyle : 0;
  // Tints replace only a white background on screen: a cell with a colour of its own keeps it even
  // when selected, and printed cells leave here untinted.
  if (!fOnScreen || colors.Back != kPaintWhite) return;
  TColor backed = colors.Back;
  if (selected) {
    // The order below is the priority: selection, then the OnBackedColor handler, then hidden,
    // then raNoSum. A selected row with raNoSum therefore looks selected. This branch changes Back
    // alone, so a hatch stays visible.
    colors.Back = selectedColor;
  } else if (OnBackedColor && OnBackedColor(this, box.MajorRow, box.RealCol, backed)) {
    // The handler's colour counts only when it returns true, and it replaces the whole record, so
    // the cell's hatch is dropped here.
    colors = {backed, kPaintSilver, 0};
  } else if (bitInfo & biHidden) {
    colors.Back = kHiddenCellColor;
  } else if (GetRowFlags(box.MajorRow) & raNoSum) {
    colors.Back = kNoSumColor;
  }
}

// Finds the four border lines of one grid position. The OnCellLineItem handler is asked first; if
// it leaves status false, its result is discarded and the cell's or layout style's lines are read
// instead. The page rule and the inner edge rule then apply to either source.
void TSpreadSheet::GetCellLines(int AMinorRow, int ALayCol, int AOtherRow, int AOtherCol, TLineRecord& ALines) {
  ALines = TLineRecord{};
  bool status = false;
  if (OnCellLineItem) ALines = OnCellLineItem(this, AMinorRow, ALayCol, status);
  TGridCellInfo info;
  // Needed even when the handler has answered, because the inner edge step at the end uses the
  // covering rectangle.
  GridCellInfo(ALayCol, AMinorRow, info);
  if (!status) {
    ALines = TLineRecord{};
    if (GridCtrl()) {
      if (info.RealCol >= 0)
        ALines = GetCell(info.MajorRow, info.RealCol)->GetLines();
      else if (LayoutCtrl())
        ALines = GridCtrl()->GetLines(LayoutCtrl()->GetLayoutCellStyle(ALayCol, AMinorRow));
    }
  }
  // While printing, a position outside the page gives up its double lines towards a neighbour on
  // the page. With columns 1 to 4 on the page, column 5 asked about beside column 4 has lcDouble
  // set to 0, and other line codes stay. A negative AOtherRow or AOtherCol skips the rule.
  if (!fOnScreen && AOtherRow >= 0 && AOtherCol >= 0) {
    const TGridRect& page = fPrintedCells;
    // fPrintedCells holds records, not grid rows, in Top and Bottom, so both rows are converted
    // before the comparison.
    const int rec = RecordOfRow(AMinorRow);
    const int otherRec = RecordOfRow(AOtherRow);
    const auto inside = [&page](int col, int record) {
      return col >= page.Left && col <= page.Right && record >= page.Top && record <= page.Bottom;
    };
    if (!inside(ALayCol, rec) && inside(AOtherCol, otherRec)) {
      for (auto [code, color] : {std::pair{&ALines.Left, &ALines.LeftColor}, {&ALines.Top, &ALines.TopColor},
                                 {&ALines.Right, &ALines.RightColor}, {&ALines.Bottom, &ALines.BottomColor}})
        if (*code == lcDouble) *code = 0, *color = 0;
    }
  }
  // Inner edges of a merged or layout cell belong to no one.
  const TGridRect& r = info.RealCol >= 0 ? info.Rect : TGridRect{ALayCol, AMinorRow, ALayCol, AMinorRow};
  // For a block over columns 2 to 4, column 2 keeps its left line and gets lcInner on the right,
  // column 3 gets lcInner on both sides, and column 4 keeps its right line. A position without a
  // real column is compared with itself, so none of these four tests holds for it.
  if (ALayCol > r.Left) ALines.Left = lcInner, ALines.LeftColor = 0;
  if (ALayCol < r.Right) ALines.Right = lcInner, ALines.RightColor = 0;
  if (AMinorRow > r.Top) ALines.Top = lcInner, ALines.TopColor = 0;
  if (AMinorRow < r.Bottom) ALines.Bottom = lcInner, ALines.BottomColor = 0;
}

// Like GetCellLines, but reads the default style rather than the cell, asks no handler and marks
// no inner edges. Its page rule looks at columns alone and so touches just the left and right
// lines.
void TSpreadSheet::GetStyleLines(int AMinorRow, int ALayCol, int AOtherCol, TLineRecord& ALines) {
  ALines = TLineRecord{};
  if (!GridCtrl()) return;
  TGridCellInfo info;
  GridCellInfo(ALayCol, AMinorRow, info);
  if (info.RealCol >= 0)
    ALines = GridCtrl()->GetLines(GetDefaultStyle(info.MajorRow, info.RealCol));
  else if (LayoutCtrl())
    ALines = GridCtrl()->GetLines(LayoutCtrl()->GetLayoutCellStyle(ALayCol, AMinorRow));
  const TGridRect& page = fPrintedCells;
  const auto outside = [&page](int col) { return col < page.Left || col > page.Right; };
  // Outside PrintBlock the page is all -1, so every real column counts as outside and the rule
  // does nothing.
  if (!fOnScreen && AOtherCol >= 0 && outside(ALayCol) && !outside(AOtherCol)) {
    if (ALines.Left == lcDouble) ALines.Left = 0, ALines.LeftColor = 0;
    if (ALines.Right == lcDouble) ALines.Right = 0, ALines.RightColor = 0;
  }
}

void TSpreadSheet::SetCanvasFontSize(QPainter& canvas, int points) const {
  QFont f = canvas.font();
  // A point is 1/72 inch, so 9 points at 96 pixels per inch give 12 pixels. The floor of 1 matters
  // at small zooms, because QFont rejects a pixel size of 0.
  f.setPixelSize(std::max(1, vela::GridMulDiv(points, ZoomedPixelsPerInchY(), 72)));
  canvas.setFont(f);
}

// Always true in the output state. On screen, a chosen layout that is not being viewed as a layout
// hides the lines whatever fLinesDrawing says. The painter reads this once, in its constructor.
bool TSpreadSheet::GridLinesShown() const {
  if (!fOnScreen) return true;
  if (LayoutChosen() && !IsLayoutView()) return false;
  return fLinesDrawing != 0;
}

// Record heights must also belong to the current view: the layout view when a layout is chosen,
// otherwise a sheet that does not use sheet extents. Column widths skip that test and go straight
// to CanSizeExtents.
bool TSpreadSheet::ExtentsSizable(bool ARecords) {
  if (ARecords) {
    const bool own = LayoutChosen() ? IsLayoutView() : !SheetExtentsUsed();
    if (!own) return false;
  }
  return CanSizeExtents(ARecords);
}

// Repaints the headers whose selected look has changed since the last call, by comparing the
// current selection with the one kept in fHeaderSelection.
void TSpreadSheet::InvalidateSelectionHeaders() {
  const TGridRect old = fHeaderSelection;
  const TGridRect now = GetSelection();
  // Stored before the early return, so the remembered selection stays current even while the sheet
  // is not visible.
  fHeaderSelection = now;
  if (old == now || !isVisible()) return;
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridAxisInfo& h = info.Horz;
  const TGridAxisInfo& v = info.Vert;
  // Headers of columns: the fixed rows (and the bottom side row) over the columns' pixels.
  const auto columns = [&](const TGridRect& r) {
    const TPixelRect px = GridRectToPixels({r.Left, RecordToRow(v.FirstGridCell, false), r.Right, RecordToRow(v.FirstGridCell, false)}, false, info);
    if (px.IsEmpty() || r.Left < 0) return QRegion();
    return QRegion(px.Left, v.FixedStart, px.Right - px.Left, v.FixedBoundary - v.FixedStart) +
           QRegion(px.Left, v.Limit, px.Right - px.Left, v.ClientExtent - v.Limit);
  };
  const auto rows = [&](const TGridRect& r) {
    const TPixelRect px = GridRectToPixels({h.FirstGridCell, r.Top, h.FirstGridCell, r.Bottom}, false, info);
    if (px.IsEmpty() || r.Top < 0) return QRegion();
    return QRegion(h.FixedStart, px.Top, h.FixedBoundary - h.FixedStart, px.Bottom - px.Top) +
           QRegion(h.Limit, px.Top, h.ClientExtent - h.Limit, px.Bottom - px.Top);
  };
  QRegion changed;
  // The exclusive or leaves just the difference: going from columns 2 to 4 to columns 2 to 6
  // repaints the headers of 5 and 6.
  if (old.Left != now.Left || old.Right != now.Right) changed += columns(old).xored(columns(now));
  if (old.Top != now.Top || old.Bottom != now.Bottom) changed += rows(old).xored(rows(now));
  if (!changed.isEmpty()) viewport()->update(changed);
}

// ---- the painter ----

TSheetPainter::TSheetPainter(TSpreadSheet& sheet, QPainter& canvas, bool printing)
    : sheet_(sheet), p_(canvas), printing_(printing) {
  marginX_ = MmmToPixel(60, sheet.ZoomedPixelsPerInchX());
  marginY_ = MmmToPixel(60, sheet.ZoomedPixelsPerInchY());
  if (printing) {
    // At the zoom of the page, so that a preview drawn smaller keeps the printed rules' weight.
    lineUnitX_ = ScaleToDpi(1, sheet.ZoomedPixelsPerInchX());
    lineUnitY_ = ScaleToDpi(1, sheet.ZoomedPixelsPerInchY());
  }
  linesShown_ = sheet.GridLinesShown();
  // A copy taken once, so all cells painted by this object are tested against the same selection.
  selection_ = sheet.GetSelection();
  p_.setRenderHint(QPainter::Antialiasing, false);
}

int TSheetPainter::GridColor() const { return sheet_.GridDrawMode() == 3 ? kLayoutGridColor : kPaintSilver; }

// Splits an axis into bands in a fixed order: the fixed cells at index 0, the frozen ones if there
// are any, the scrolled ones last. PaintScreen relies on index 0 being the fixed band. For rows,
// First and Last are record numbers, which Tracks turns into grid rows.
void TSheetPainter::MakeBands(const TGridAxisInfo& ax, bool rows, TColor header, std::vector<TBand>& out) const {
  out.clear();
  out.push_back({0, ax.FixedCellCount - 1, ax.FixedStart, ax.FixedBoundary, header, true, false});
  if (ax.FrozenStart > 0)
    out.push_back({ax.FrozenStart, ax.FrozenEnd - 1, ax.FixedBoundary, ax.FrozenBoundary, kFrozenEdgeColor});
  // LastVisibleCell may lie past the data, so it is cut to the last existing cell. An empty range
  // ends up with Last below First, which PaintArea skips.
  TBand scrolled{ax.FirstGridCell, std::min(ax.LastVisibleCell, ax.CellCount - 1), ax.FrozenBoundary,
                 ax.GridBoundary, static_cast<TColor>(GridColor())};
  // A one-column grid scrolls by pixels.
  if (!rows && sheet_.ColCount() == 1) scrolled.Start -= sheet_.HorzPixelOffset();
  out.push_back(scrolled);
}

// Walks a band from its start and lists the columns or grid rows that take up pixels within the
// clip. With sizes 20, 0 and 30 from pixel 100 and a clip from 125, the first ends at 120 and is
// not listed, the second has no size, and the third is listed at 120. Indices in the result can
// therefore have gaps.
std::vector<TTrack> TSheetPainter::Tracks(const TBand& band, bool rows, int clipFrom, int clipTo) const {
  std::vector<TTrack> out;
  int pos = band.Start;
  const auto take = [&](int index, int size) {
    // A negative size counts by its magnitude in an Abs band; in other bands the next test drops
    // it.
    if (band.Abs) size = std::abs(size);
    // Returning true lets the walk go on: a track without size takes no space but does not end the
    // band.
    if (size <= 0) return true;
    if (pos >= band.End || pos >= clipTo) return false;
    if (pos + size > clipFrom) out.push_back({index, pos, size});
    pos += size;
    return true;
  };
  for (int i = band.First; i <= band.Last; ++i) {
    if (!rows) {
      if (!take(i, sheet_.ColPixelWidth(i))) break;
      continue;
    }
    bool more = true;
    // One record may span several grid rows, each with its own track. When a row falls past the
    // end, more stops both this loop and the outer one.
    for (int g = sheet_.RecordToRow(i, false), last = sheet_.RecordToRow(i, true); g <= last && more; ++g)
      more = take(g, sheet_.GridRowPixelHeight(g));
    if (!more) break;
  }
  return out;
}

// Paints one rectangle of the view: the empty margins, the data areas, the fixed areas, then the
// side strips. The view info is recalculated on each call, and clip_ is set first because
// PaintArea cuts every area to it.
void TSheetPainter::PaintScreen(const QRect& clip) {
  clip_ = clip;
  sheet_.CalcViewInfo(info_);
  const TGridAxisInfo& h = info_.Horz;
  const TGridAxisInfo& v = info_.Vert;
  TColor headerX = kPaintSilver, headerY = kPaintSilver;
  if (!sheet_.RCGuideSwap()) {
    if (sheet_.FixedCols() >= 2) headerX = kHeaderLineColor;
    if (sheet_.FixedRows() >= 2) headerY = kHeaderLineColor;
  }
  // Beyond the last column and record, and the margins before the fixed cells.
  const QRegion white = QRegion(h.GridBoundary, 0, h.ClientExtent - h.GridBoundary, v.ClientExtent) +
                        QRegion(0, v.GridBoundary, h.ClientExtent, v.ClientExtent - v.GridBoundary) +
                        QRegion(0, 0, h.FixedStart, v.ClientExtent) + QRegion(0, 0, h.ClientExtent, v.FixedStart);
  for (const QRect& r : white.intersected(clip)) p_.fillRect(r, Qt::white);

  std::vector<TBand> cols, rows;
  MakeBands(h, false, headerX, cols);
  MakeBands(v, true, headerY, rows);
  // Data areas: frozen and scrolled records by frozen and scrolled columns.
  for (std::size_t r = 1; r < rows.size(); ++r)
    for (std::size_t c = 1; c < cols.size(); ++c) PaintArea(cols[c], rows[r], true);
  // Fixed areas: the fixed rows, the fixed columns, the corner.
  for (std::size_t c = 1; c < cols.size(); ++c) PaintArea(cols[c], rows[0], false);
  for (std::size_t r = 1; r < rows.size(); ++r) PaintArea(cols[0], rows[r], false);
  PaintArea(cols[0], rows[0], false);

  // Side cells at the far edges of a record sheet, apart from the flow.
  if (sheet_.GridDrawMode() != 1) return;
  // The strips show record 2 and column 2 again at the far edges, so the sheet must have more than
  // two of them.
  const bool sideRow = sheet_.RowSideDrawing() == 3 && sheet_.RowCount() > 2 && v.Limit < v.ClientExtent;
  const bool sideCol = sheet_.ColSideDrawing() == 3 && sheet_.ColCount() > 2 && h.Limit < h.ClientExtent;
  // Starts one pixel after Limit, which leaves that pixel for the rule drawn below.
  const TBand rowStrip{2, 2, v.Limit + 1, v.ClientExtent, headerY, true, true};
  const TBand colStrip{2, 2, h.Limit + 1, h.ClientExtent, headerX, true, true};
  if (sideRow) {
    for (const TBand& c : cols) PaintArea(c, rowStrip, false);
    // With both strips present the rule runs on through their shared corner; with one it stops
    // where the grid ends.
    const int end = sideCol ? h.ClientExtent : h.GridBoundary;
    p_.fillRect(QRect(h.FixedStart, v.Limit, end - h.FixedStart, 1).intersected(clip), ToQColor(kHeaderLineColor));
  }
  if (sideCol) {
    for (const TBand& r : rows) PaintArea(colStrip, r, false);
    const int end = sideRow ? v.ClientExtent : v.GridBoundary;
    p_.fillRect(QRect(h.Limit, v.FixedStart, 1, end - v.FixedStart).intersected(clip), ToQColor(kHeaderLineColor));
  }
  if (sideRow && sideCol) PaintArea(colStrip, rowStrip, false);
}

// Gives the full pixels of a covering cell from the track where the walk met it, even if the cell
// begins outside the area. For a block over columns 2 to 4, each 50 wide, first met at column 3 at
// pixel 100, left becomes 50 and the width stays 150. The clip trims the excess.
QRect TSheetPainter::CoverPixels(const TPaintArea& area, const TCellBox& box, const TTrack& col,
                                 const TTrack& row) const {
  // Sizes must be counted as Tracks counts them: negative ones as nothing, or by magnitude in an
  // Abs area. Otherwise the walk back would miss the block's true start.
  const auto sized = [&area](int v) { return area.Abs ? std::abs(v) : std::max(0, v); };
  int left = col.Start, top = row.Start;
  for (int c = box.Rect.Left; c < col.Index; ++c) left -= sized(sheet_.ColPixelWidth(c));
  for (int g = box.Rect.Top; g < row.Index; ++g) top -= sized(sheet_.GridRowPixelHeight(g));
  int width = area.Abs ? std::abs(box.Width) : box.Width;
  int height = area.Abs ? std::abs(box.Height) : box.Height;
  // A cell of one column takes the size of its track, so it matches the position of the next track
  // exactly.
  if (box.Rect.Left == box.Rect.Right) width = col.Size;
  if (box.Rect.Top == box.Rect.Bottom) height = row.Size;
  return QRect(left, top, width, height);
}

// Paints the crossing of a column band and a row band. Each grid row gets its backgrounds and
// texts, then the spilled texts, then the separators; border lines follow after the last row. An
// area without cells or outside the clip is left untouched.
void TSheetPainter::PaintArea(const TBand& cols, const TBand& rows, bool data) {
  if (cols.Last < cols.First || rows.Last < rows.First) return;
  TPaintArea area;
  area.Rect = QRect(cols.Start, rows.Start, cols.End - cols.Start, rows.End - rows.Start).intersected(clip_);
  if (area.Rect.isEmpty()) return;
  area.Data = data;
  area.Abs = cols.Abs || rows.Abs;
  area.RightEdge = cols.Edge;
  area.BottomEdge = rows.Edge;
  area.BandRight = cols.End;
  area.BandBottom = rows.End;
  // QRect::right() is the last pixel inside while Tracks expects an exclusive end, hence the added
  // 1; the rows below do the same.
  area.Cols = Tracks(cols, false, area.Rect.left(), area.Rect.right() + 1);
  area.Rows = Tracks(rows, true, area.Rect.top(), area.Rect.bottom() + 1);
  if (area.Cols.empty() || area.Rows.empty()) return;
  spilledEdges_.clear();
  areaClip_ = area.Rect;
  p_.setClipRect(area.Rect);
  std::vector<TRowCell> line;
  const TCellBoxFlags hidden = area.Abs ? cbHiddenHeights | cbHiddenWidths : TCellBoxFlags();
  for (std::size_t ri = 0; ri < area.Rows.size(); ++ri) {
    const TTrack& row = area.Rows[ri];
    line.clear();
    for (std::size_t ci = 0; ci < area.Cols.size(); ++ci) {
      const TTrack& col = area.Cols[ci];
      const TCellBox box = sheet_.GetCellBox(col.Index, row.Index, hidden);
      // A covering cell is drawn once, where the walk first meets it.
      if (ci > 0 && area.Cols[ci - 1].Index >= box.Rect.Left) continue;
      TRowCell cell;
      cell.Cover = box.Rect;
      cell.Pixels = CoverPixels(area, box, col, row);
      cell.Single = box.Rect.Top == box.Rect.Bottom;
      // The row above already belongs to this block, so it was painted there. Unlike the column
      // case, which drops the repeat, the cell stays in the line with Painted false, so SpillRow
      // still sees what occupies this place.
      if (ri > 0 && area.Rows[ri - 1].Index >= box.Rect.Top)
        cell.Painted = false;
      else
        PaintCell(area, box, cell);
      line.push_back(std::move(cell));
    }
    // Runs once the line is complete, because PaintCell has by then recorded which cells hold text
    // and which are spill targets.
    if (data && !sheet_.DisplayInCell()) SpillRow(area, line, row.Index);
    if (sheet_.LinesDrawing() != 2)
      for (const TRowCell& cell : line)
        if (cell.Painted) DrawSeparators(area, cell.Cover, cell.Pixels);
  }
  // Drawn after all rows, since the background of a later row could paint over lines on the shared
  // edge.
  if (data && linesShown_) DrawAreaLines(area);
  p_.setClipping(false);
}

// The current cell and the selection are matched against the whole covering rectangle, so a merged
// block is flagged when any part of it is hit.
int TSheetPainter::CellFlags(const TCellBox& box, bool fixed) const {
  const TGridRect& r = box.Rect;
  const TGridRect& cur = sheet_.CurrentCell();
  int flags = fixed ? cpFixed : 0;
  if (cur.Left >= r.Left && cur.Left <= r.Right && cur.Top >= r.Top && cur.Top <= r.Bottom) {
    flags |= cpCurrent;
    if (sheet_.TExtGrid::EditorMode()) flags |= cpEditing;
  }
  const TGridRect& s = selection_;
  // Kept apart because headers use one direction alone: with columns 3 to 5 selected, the header
  // of column 4 is selected although its own row is not.
  const bool colsHit = r.Left <= s.Right && s.Left <= r.Right;
  const bool rowsHit = r.Top <= s.Bottom && s.Top <= r.Bottom;
  bool selected = colsHit && rowsHit;
  if (fixed) {
    // A header is selected with its columns or rows; the corner only with everything.
    const bool fixedCol = r.Left < sheet_.FixedCols();
    const bool fixedRow = sheet_.RecordOfRow(r.Top) < sheet_.FixedRows();
    // The first grid row after the fixed records. The corner is selected if the selection starts
    // no later than this row and the first column after the fixed ones, and reaches the last row
    // and column.
    const int firstRow = sheet_.RecordToRow(sheet_.FixedRows(), false);
    if (fixedCol && fixedRow)
      selected = s.Left <= sheet_.FixedCols() && s.Right >= sheet_.ColCount() - 1 && s.Top <= firstRow &&
                 s.Bottom >= sheet_.GridRowCount() - 1;
    else if (fixedCol)
      selected = rowsHit;
    else if (fixedRow)
      selected = colsHit;
  }
  if (selected) flags |= cpSelected;
  return flags;
}

// Colours the lower edge of a record that carries a break flag, in GridDrawMode 1 alone. When both
// flags are set, raBreak wins over raLF.
TColor TSheetPainter::BandBottomColor(const TGridRect& cover, TColor normal) const {
  if (sheet_.GridDrawMode() != 1) return normal;
  const int record = sheet_.RecordOfRow(cover.Bottom);
  // Grid rows inside a record keep the normal colour; the mark belongs under the record's last
  // row.
  if (cover.Bottom != sheet_.RecordToRow(record, true)) return normal;
  const int flags = sheet_.GetRowFlags(record);
  if (flags & raBreak) return kBreakLineColor;
  if (flags & raLF) return kPageBreakLineColor;
  return normal;
}

void TSheetPainter::FillBackground(const QRect& px, const TCellColors& c) {
  p_.fillRect(px, ToQColor(c.Back));
  if (c.Brush == 0) return;
  static constexpr Qt::BrushStyle kHatches[] = {Qt::SolidPattern, Qt::HorPattern,   Qt::VerPattern,
                                                Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern,
                                                Qt::DiagCrossPattern};
  // Qt's pattern brushes leave the gaps between their strokes untouched, so the Back fill must
  // come first to show through.
  p_.fillRect(px, QBrush(ToQColor(c.Style), kHatches[c.Brush]));
}

// The rules lie on the last pixel column and row inside the cell: a cell at 100 with width 50 has
// its right rule at 149. A cell that reaches the end of its band takes the band's edge colour
// instead of the grid colour.
void TSheetPainter::DrawSeparators(const TPaintArea& area, const TGridRect& cover, const QRect& px) {
  const int right = px.left() + px.width();
  const int bottom = px.top() + px.height();
  const TColor grid = GridColor();
  const TColor rightColor = right >= area.BandRight ? area.RightEdge : grid;
  const TColor bottomColor = BandBottomColor(cover, bottom >= area.BandBottom ? area.BottomEdge : grid);
  p_.fillRect(QRect(right - 1, px.top(), 1, px.height()), ToQColor(rightColor));
  p_.fillRect(QRect(px.left(), bottom - 1, px.width(), 1), ToQColor(bottomColor));
}

// Fills the background before any text, and records in the row cell whether it has text or can
// take a neighbour's, for SpillRow to use afterwards.
void TSheetPainter::PaintCell(const TPaintArea& area, const TCellBox& box, TRowCell& cell) {
  const QRect& px = cell.Pixels;
  int flags = CellFlags(box, !area.Data);
  if (area.Data && linesShown_ && px.left() >= clip_.left() && px.left() <= clip_.right()) flags |= cpLeftEdge;
  TCellColors colors;
  sheet_.GetCellColors(box, ToPixels(px), flags, colors);
  FillBackground(px, colors);
  if (!area.Data) {
    PaintFixedCell(area, box, px, flags);
    return;
  }
  if (PrepareCellText(box, px, cell.Text)) {
    cell.HasText = true;
    // The text is laid out over the full cell but clipped to the area, so a partly scrolled cell
    // keeps its text in place.
    DrawCellText(cell.Text, px, px.intersected(area.Rect));
  } else {
    cell.Target = SpillTarget(box);
  }
}

// The first column and first record get the guide text and, unless selected or flat, a raised
// edge. In GridDrawMode 1 on screen, column 1, column 2 and record 1 can have drawings of their
// own, with the columns tested first. Everything else is painted as ordinary cell text.
void TSheetPainter::PaintFixedCell(const TPaintArea& area, const TCellBox& box, const QRect& px, int flags) {
  const TGridRect& r = box.Rect;
  if (r.Left == 0 || box.MajorRow == 0) {
    DrawGuideText(box, px);
    if (!(flags & cpSelected) && !sheet_.Flat()) {
      // A raised inner edge inside the separators.
      const int top = px.top() + (sheet_.GridMarginTop() > 0 ? 1 : 0);
      // The separator takes the last pixel, so the dark edge sits one further in: in a cell 40
      // wide from 0, the separator is at 39 and the dark edge at 38.
      const int right = px.left() + px.width() - 2;
      const int bottom = px.top() + px.height() - 2;
      const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
      p_.fillRect(QRect(px.left(), top, px.width() - 1, 1), light);
      p_.fillRect(QRect(px.left(), top, 1, bottom - top + 1), light);
      p_.fillRect(QRect(right, top, 1, bottom - top + 1), dark);
      p_.fillRect(QRect(px.left(), bottom, px.width() - 1, 1), dark);
    }
    return;
  }
  if (sheet_.GridDrawMode() == 1 && !printing_) {
    if (r.Left == 1 && sheet_.ColCmdDrawing()) return DrawRowImages(box, px);
    if (r.Left == 2 && sheet_.ColSideDrawing() != 1) return DrawSideText(box, px);
    if (box.MajorRow == 1 && sheet_.RowTitleDrawing()) return DrawTitleText(box, px);
  }
  TCellText text;
  if (PrepareCellText(box, px, text)) DrawCellText(text, px, px.intersected(area.Rect));
}

// Decides whether a cell without text of its own may be covered by a neighbour's. Cells spanning
// several grid rows refuse; positions without a real column or without a stored cell accept.
bool TSheetPainter::SpillTarget(const TCellBox& box) const {
  if (box.Rect.Top != box.Rect.Bottom) return false;
  if (box.RealCol < 0) return true;
  const TssCell* cell = sheet_.Cells().FindCell(box.MajorRow, box.RealCol);
  if (!cell) return true;
  // Relies on the order of the kind values: every kind after cvSecondOnly refuses.
  if (cell->Kind > cvSecondOnly) return false;
  const int bits = cell->GetBitInfo();
  return !(bits & biHidden) && !sheet_.ShowInCell(box.MajorRow, box.RealCol, bits);
}

// ---- printing ----

void TSheetPainter::PrintBlock(int firstCol, int firstRecord, const TPixelRect& area, const TPixelRect& clip) {
  // Set before the empty test and used again for the painter's clip. The tracks below are cut by
  // area instead, so the page recorded in fPrintedCells does not shrink with a smaller clip.
  clip_ = ToRect(clip);
  if (clip_.isEmpty()) return;
  TBand cols{firstCol, sheet_.ColCount() - 1, area.Left, area.Right};
  TBand rows{firstRecord, sheet_.RowCount() - 1, area.Top, area.Bottom};
  TPaintArea block;
  block.Rect = ToRect(area);
  block.BandRight = area.Right;
  block.BandBottom = area.Bottom;
  block.Cols = Tracks(cols, false, area.Left, area.Right);
  block.Rows = Tracks(rows, true, area.Top, area.Bottom);
  if (block.Cols.empty() || block.Rows.empty()) return;
  // The page the double-line rule of GetCellLines compares with.
  sheet_.fPrintedCells = {block.Cols.front().Index, sheet_.RecordOfRow(block.Rows.front().Index),
                          block.Cols.back().Index, sheet_.RecordOfRow(block.Rows.back().Index)};
  areaClip_ = clip_;
  p_.setClipRect(clip_);
  PrintPasses(block);
  p_.setClipping(false);
  // Back to no page, so later line queries find no real column or record inside it.
  sheet_.fPrintedCells = {-1, -1, -1, -1};
}

// Calls fn once for each covering cell first met in the half-open track ranges. The look back uses
// the block's previous track, even one before r0 or c0, so callers can go strip by strip: a block
// over columns 2 and 3 is reported in the strip of column 2 and skipped in that of column 3.
void TSheetPainter::ForCovers(const TPaintArea& block, std::size_t r0, std::size_t r1, std::size_t c0,
                              std::size_t c1, const std::function<void(const TCellBox&, const QRect&, std::size_t)>& fn) {
  for (std::size_t ri = r0; ri < r1; ++ri)
    for (std::size_t ci = c0; ci < c1; ++ci) {
      const TTrack& col = block.Cols[ci];
      const TTrack& row = block.Rows[ri];
      const TCellBox box = sheet_.GetCellBox(col.Index, row.Index, {});
      if (ci > 0 && block.Cols[ci - 1].Index >= box.Rect.Left) continue;
      if (ri > 0 && block.Rows[ri - 1].Index >= box.Rect.Top) continue;
      fn(box, CoverPixels(block, box, col, row), ci);
    }
}

// Fills one row of tracks from left to right, so the part of a fill that overhangs its right
// neighbour is covered by that neighbour's own fill. No selection flag is passed.
void TSheetPainter::PrintCellBackgrounds(const TPaintArea& block, std::size_t ri) {
  ForCovers(block, ri, ri + 1, 0, block.Cols.size(), [this](const TCellBox& box, const QRect& px, std::size_t ci) {
    TCellColors colors;
    sheet_.GetCellColors(box, ToPixels(px), ci > 0 ? cpLeftEdge : 0, colors);
    // Extended by a line unit, so no paper shows between neighbours.
    FillBackground(px.adjusted(0, 0, lineUnitX_, lineUnitY_), colors);
  });
}

// Draws the texts of one column of tracks. Layout uses the cell's own pixels, while the clip is a
// line unit wider, like the background, yet stays within the print clip.
void TSheetPainter::PrintCellContents(const TPaintArea& block, std::size_t ci) {
  ForCovers(block, 0, block.Rows.size(), ci, ci + 1, [this](const TCellBox& box, const QRect& px, std::size_t) {
    TCellText text;
    if (PrepareCellText(box, px, text))
      DrawCellText(text, px, px.adjusted(0, 0, lineUnitX_, lineUnitY_).intersected(clip_));
  });
}
