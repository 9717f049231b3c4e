// Printing a sheet: the print range, the page split (across first), the page metrics in view
// information, the walk from page to page and the drawing of one page through PrintCells.
// Pages are split with the unzoomed sizes and drawn with the zoomed ones, so a print scale
// scales the picture and keeps the breaks.
#include "foundation/AttribList.h"
#include "foundation/LengthUnits.h"
#include "sheet/SSheet.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(long double v) { return static_cast<int>(std::nearbyint(v)); }

// Pixels of a page length at a resolution, less the printer's physical offset.
int OffsetPixels(long double offset, int dpi) { return RoundEven(MmmToPixelFloat(offset, dpi)); }

}  // namespace

// ---- entering and leaving ----

bool TSpreadSheet::BeginPrint(const vela::TPageMetrics& metrics) {
  // A second call while a print is running returns here, before the saved zoom and formula display
  // could be overwritten with the print's own values.
  if (!fOnScreen) return false;
  fOnScreen = false;
  fPrint.Metrics = metrics;
  SetOutputResolution(metrics.DpiX, metrics.DpiY);
  fPrint.SavedDisplayFormulas = fDisplayFormulas;
  fPrint.SavedZoom = ZoomScale();
  fDisplayFormulas = false;
  SetZoomScale(1.0L);
  fPrint.PageNumber = 1;
  fPrint.PagesAcross = fPrint.PagesDown = 1;
  int lastCol = 0, lastRecord = 0;
  GetUsedExtent(lastCol, lastRecord);
  // An empty extent is 0, so with one fixed column and row the range becomes the single cell 1..1.
  // Without fixed cells it stays 0, which SplitPages takes as nothing used.
  lastCol = std::max(lastCol, FixedCols());
  lastRecord = std::max(lastRecord, FixedRows());
  TGridRect& r = fPrint.Range;
  // A Right or Bottom of 0 means no print area is set. Otherwise the area is cut to the used
  // extent: columns 2..50 with 20 used become 2..20. One lying wholly beyond it, such as 30..40,
  // shrinks to its first column, 30..30, so the range never turns inside out.
  if (fPrintArea.Right > 0 && fPrintArea.Bottom > 0) {
    r.Left = std::max(fPrintArea.Left, FixedCols());
    r.Top = std::max(fPrintArea.Top, FixedRows());
    r.Right = std::max(std::min(fPrintArea.Right, lastCol), r.Left);
    r.Bottom = std::max(std::min(fPrintArea.Bottom, lastRecord), r.Top);
  } else {
    r = {FixedCols(), FixedRows(), lastCol, lastRecord};
  }
  // Splitting measures in pixels, so the resolution, the zoom and the range must all be in place
  // by now.
  SplitPages();
  return true;
}

void TSpreadSheet::EndPrint() {
  // fOnScreen is the only mark of a running print, so an unpaired call does nothing and cannot
  // restore stale settings.
  if (fOnScreen) return;
  fOnScreen = true;
  SetOutputResolution(96, 96);
  fDisplayFormulas = fPrint.SavedDisplayFormulas;
  SetZoomScale(fPrint.SavedZoom);
}

void TSpreadSheet::SetPrintScale(long double scale) {
  // Works only between BeginPrint and EndPrint. The pages need no new split, since the breaks do
  // not depend on the zoom, and EndPrint puts the screen zoom back.
  if (fOnScreen || scale <= 0 || scale == ZoomScale()) return;
  SetZoomScale(scale);
}

// ---- what there is to print ----

void TSpreadSheet::GetUsedExtent(int& ALastCol, int& ALastRecord) {
  // Both results stay 0 when nothing is worth printing; BeginPrint and HasPrintArea rely on that.
  ALastCol = ALastRecord = 0;
  if (LastRecord() < FixedRows()) return;
  const int rows = std::min(fStore.Rows.Count(), RowCount() - 1);
  for (int row = FixedRows(); row <= rows; ++row) {
    const TssRow* r = GetRow(row);
    if (!r) continue;
    // Grid column n is cell n - 1 of the row, so column 0 has no cell and the walk starts at 1
    // even without fixed columns.
    const int lastCell = std::min(r->Count(), RealColCount() - 1);
    for (int col = std::max(FixedCols(), 1); col <= lastCell; ++col) {
      const TssCell* cell = r->GetCell(col - 1);
      if (!cell) continue;
      // How far the cell extends the print: -1 not at all, 0 only the last column, 1 the last
      // column and the last record.
      int weight = -1;
      const TLineRecord lines = cell->GetLines();
      const TssColumn* column = fColAttribUsed ? GetColumn(col) : nullptr;
      if (cell->Kind >= cvNumber) {
        weight = 1;
      } else if (!column) {
        // A border counts only if it has a line style and is not white, as a white one would not
        // show on paper.
        const auto drawn = [](std::uint8_t code, TColor color) { return code != 0 && color != 0xFFFFFF; };
        if (drawn(lines.Left, lines.LeftColor) || drawn(lines.Top, lines.TopColor) ||
            drawn(lines.Right, lines.RightColor) || drawn(lines.Bottom, lines.BottomColor))
          weight = 1;
      } else {
        // Lines equal to the column's own come from formatting the whole column and must not push
        // the last record down. Only the styles are compared, not the colours. Visible left or
        // right lines of this kind still widen the print, with weight 0.
        const TLineRecord own = column->GetLines();
        if (lines.Left != own.Left || lines.Top != own.Top || lines.Right != own.Right || lines.Bottom != own.Bottom)
          weight = 1;
        else if ((lines.Left != 0 && lines.LeftColor != 0xFFFFFF) || (lines.Right != 0 && lines.RightColor != 0xFFFFFF))
          weight = 0;
      }
      if (weight < 0) continue;
      TGridRect rect;
      DataCellRect(col, row, rect);
      // The rectangle may span several cells, so its far edge counts, or the nearest visible cell
      // before it: columns 2..4 with 4 hidden give 3. If every one is hidden, the cell adds
      // nothing.
      for (int c = rect.Right; c >= rect.Left; --c)
        if (ColVisible(c)) {
          ALastCol = std::max(ALastCol, c);
          break;
        }
      if (weight == 1)
        for (int g = rect.Bottom; g >= rect.Top; --g)
          if (LineVisible(g)) {
            ALastRecord = std::max(ALastRecord, RecordOfRow(g));
            break;
          }
    }
  }
  // An extent that ends inside the fixed cells on either axis is reported as empty on both.
  if (ALastRecord < FixedRows() || ALastCol < FixedCols()) ALastCol = ALastRecord = 0;
}

bool TSpreadSheet::HasPrintArea() {
  if (fPrintArea.Right > 0 && fPrintArea.Bottom > 0) {
    // A print area needs at least one visible column and one visible record; the loops stop at the
    // first found.
    bool col = false, record = false;
    for (int c = std::max(fPrintArea.Left, 0); c <= fPrintArea.Right && c < ColCount() && !col; ++c) col = ColVisible(c);
    for (int r = std::max(fPrintArea.Top, 0); r <= fPrintArea.Bottom && r < RowCount() && !record; ++r)
      record = RecordVisible(r);
    if (!col || !record) return false;
  }
  int lastCol = 0, lastRecord = 0;
  GetUsedExtent(lastCol, lastRecord);
  // Without fixed cells an empty extent of 0 and 0 would pass the first two tests, so the last one
  // turns it away.
  return lastCol >= FixedCols() && lastRecord >= FixedRows() && (lastCol > 0 || lastRecord > 0);
}

int TSpreadSheet::PageCount() const { return std::max(1, fPrint.PagesAcross * fPrint.PagesDown); }

// ---- page metrics ----

void TSpreadSheet::CalcPageViewInfo(TGridViewInfo& AInfo) {
  const vela::TPageMetrics& m = fPrint.Metrics;
  const auto fill = [this](TGridAxisInfo& ax, bool rows, int zoomed, int unzoomed, int startMargin, int endMargin,
                           int printable, int paper, long double offset, int first, int last) {
    ax = TGridAxisInfo{};
    ax.Grid = this;
    ax.Rows = rows;
    ax.FixedCellCount = ax.FrozenEnd = rows ? FixedRows() : FixedCols();
    ax.FixedStart = ax.FrozenStart = 0;
    // Positions count from the printer's printable origin, not the paper's edge, hence the margin
    // less the offset. FrozenBoundary is zoomed and used for drawing; FrozenBoundaryCopy is
    // unzoomed and used for page breaks. Limit and LimitCopy are paired the same way.
    ax.FixedBoundary = ax.FrozenBoundary = MmmToPixel(startMargin, zoomed) - OffsetPixels(offset, zoomed);
    ax.FrozenBoundaryCopy = MmmToPixel(startMargin, unzoomed) - OffsetPixels(offset, unzoomed);
    ax.FirstGridCell = first;
    const auto limit = [&](int dpi) {
      // Cells must end before both the printable area, less one line unit for the closing line,
      // and the end margin, so the smaller of the two holds.
      return std::min(MmmToPixel(printable, dpi) - ScaleToDpi(1, dpi),
                      MmmToPixel(paper - endMargin, dpi) - OffsetPixels(offset, dpi));
    };
    ax.Limit = limit(zoomed);
    ax.ClientExtent = MmmToPixel(printable, zoomed) - ScaleToDpi(1, zoomed);
    ax.LimitCopy = limit(unzoomed);
    ax.CellCount = last + 1;
    // Placeholders only: CalcPageRange sets the last cells and the boundaries once it has walked
    // the page.
    ax.LastFullVisibleCell = ax.LastVisibleCell = first;
    ax.FullVisibleBoundary = ax.GridBoundary = ax.FrozenBoundary;
  };
  fill(AInfo.Horz, false, ZoomedPixelsPerInchX(), PixelsPerInchX(), fPrintMargins[0], fPrintMargins[2],
       m.PrintableWidth, m.PaperWidth, m.OffsetX, fPrint.Page.Left, fPrint.Range.Right);
  fill(AInfo.Vert, true, ZoomedPixelsPerInchY(), PixelsPerInchY(), fPrintMargins[1], fPrintMargins[3],
       m.PrintableHeight, m.PaperHeight, m.OffsetY, fPrint.Page.Top, fPrint.Range.Bottom);
}

namespace {

// The unzoomed and zoomed sizes of one cell of an axis.
struct TAxisSizes {
  const TSpreadSheet* Sheet;
  bool Rows;
  int Plain(int i) const { return Rows ? Sheet->RowPixelHeightNoZoom(i) : Sheet->ColPixelWidthNoZoom(i); }
  int Zoomed(int i) const { return Rows ? Sheet->RowPixelHeight(i) : Sheet->ColPixelWidth(i); }
};

// Where each page of cells first..last begins; with fit, only the first page, ending at the
// last cell that fits (fitLast).
std::vector<int> PageStarts(const TAxisSizes& sizes, const TGridAxisInfo& ax, int first, int last, bool fit,
                            int& fitLast) {
  // The first cell always opens a page, so even an empty range counts as one. With a boundary of
  // 10, a limit of 100 and three cells of 40, the positions are 50, 90 and 130: the third cell
  // starts page two, where the position is 10 + 40 = 50.
  std::vector<int> starts{first};
  int pos = ax.FrozenBoundaryCopy;
  bool shown = false;  // the page holds a cell of positive size
  fitLast = last;
  for (int i = first; i <= last; ++i) {
    const int size = sizes.Plain(i);
    // Hidden cells take no room and never start a page.
    if (size <= 0) continue;
    pos += size;
    // A cell that does not fit on a page of its own still takes one.
    if (pos <= ax.LimitCopy || !shown) {
      shown = true;
      continue;
    }
    if (fit) {
      // Hidden cells just before the one that did not fit are included. The first visible cell is
      // always accepted, so this is never less than first.
      fitLast = i - 1;
      break;
    }
    starts.push_back(i);
    pos = ax.FrozenBoundaryCopy + size;
  }
  return starts;
}

}  // namespace

void TSpreadSheet::SplitPages() {
  // CalcPageViewInfo copies the page origin and the range into the axes, so the first page's
  // origin has to be set before it.
  fPrint.Page.Left = fPrint.Range.Left;
  fPrint.Page.Top = fPrint.Range.Top;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  int fitLast = 0;
  if (fPrint.Range.Right <= 0 || fPrint.Range.Bottom <= 0) {
    // Nothing used: one page of whatever fits of the whole grid.
    int lastCol = 0, lastRecord = 0;
    PageStarts({this, false}, info.Horz, fPrint.Range.Left, ColCount() - 1, true, lastCol);
    PageStarts({this, true}, info.Vert, fPrint.Range.Top, RowCount() - 1, true, lastRecord);
    fPrint.Range.Right = lastCol;
    fPrint.Range.Bottom = lastRecord;
    fPrint.PagesAcross = fPrint.PagesDown = 1;
  } else {
    fPrint.PagesAcross = static_cast<int>(
        PageStarts({this, false}, info.Horz, fPrint.Range.Left, fPrint.Range.Right, fFitAcross, fitLast).size());
    // Columns past the fitting ones are dropped from the range, not moved to further pages. This
    // must come before CalcPageRange, which would otherwise report them as the next page.
    if (fFitAcross) fPrint.Range.Right = fitLast;
    fPrint.PagesDown = static_cast<int>(
        PageStarts({this, true}, info.Vert, fPrint.Range.Top, fPrint.Range.Bottom, false, fitLast).size());
  }
  // The range may have shrunk above, so the axes are filled again before the first page is
  // measured.
  CalcPageViewInfo(info);
  CalcPageRange(info);
}

void TSpreadSheet::CalcPageRange(TGridViewInfo& AInfo) {
  // Two positions run side by side: pos, unzoomed, decides where the page ends, and zpos, zoomed,
  // gives the boundary to draw to. The breaks must match those of PageStarts, or PageCount and the
  // paging would disagree.
  const auto walk = [this](TGridAxisInfo& ax, bool rows, int first, int rangeLast, int& last, int& next) {
    const TAxisSizes sizes{this, rows};
    int pos = ax.FrozenBoundaryCopy;
    int zpos = ax.FrozenBoundary;
    bool shown = false;
    last = first;
    // One past the range means that no page follows on this axis; it stands unless the loop finds
    // a break.
    next = rangeLast + 1;
    ax.FullVisibleBoundary = ax.GridBoundary = zpos;
    for (int i = first; i <= rangeLast; ++i) {
      const int size = sizes.Plain(i);
      if (size > 0) {
        pos += size;
        zpos += std::max(sizes.Zoomed(i), 0);
      }
      if (pos > ax.LimitCopy) {
        if (!shown) {
          // A cell larger than the page has the page alone and prints cut at the page's
          // edge, never as an empty page.
          last = i;
          // Hidden cells after the large one are skipped, so next is the cell at which PageStarts
          // opens the following page. If only hidden ones remain, last moves to the end of the
          // range and the axis counts as finished.
          next = i + 1;
          while (next <= rangeLast && sizes.Plain(next) <= 0) ++next;
          if (next > rangeLast) last = rangeLast;
          ax.FullVisibleBoundary = ax.GridBoundary = ax.Limit;
        } else {
          next = i;
        }
        break;
      }
      shown = shown || size > 0;
      last = i;
      ax.FullVisibleBoundary = ax.GridBoundary = zpos;
    }
    ax.LastFullVisibleCell = ax.LastVisibleCell = last;
  };
  walk(AInfo.Horz, false, fPrint.Page.Left, fPrint.Range.Right, fPrint.Page.Right, fPrint.NextCol);
  walk(AInfo.Vert, true, fPrint.Page.Top, fPrint.Range.Bottom, fPrint.Page.Bottom, fPrint.NextRecord);
}

void TSpreadSheet::StepPageOrigin(TGridViewInfo& AInfo, bool AForward) {
  TPrintState& p = fPrint;
  // The first cell of the page that holds the cell before e.
  const auto pageBefore = [this, &AInfo](bool rows, int f, int e) {
    // With nothing before e, the page stays at the start of the range.
    if (f >= e) return f;
    int unused = 0;
    // Pages are split again from the start of the range, so going back meets the same breaks as
    // going forward. With pages starting at 1, 8 and 15, stepping back from 15 splits 1..14 into 1
    // and 8 and returns 8.
    return PageStarts({this, rows}, rows ? AInfo.Vert : AInfo.Horz, f, e - 1, false, unused).back();
  };
  if (AForward) {
    if (p.Page.Right < p.Range.Right && p.NextCol <= p.Range.Right) {
      p.Page.Left = p.NextCol;
    } else {
      // The band of pages is done across: return to the first column and go down to the next
      // records. The caller has to check HasMorePages first, as NextRecord may lie past the range.
      p.Page.Left = p.Range.Left;
      p.Page.Top = p.NextRecord;
    }
  } else if (p.Page.Left > p.Range.Left) {
    p.Page.Left = pageBefore(false, p.Range.Left, p.Page.Left);
  } else {
    // From the first page across, going back leads to the last page across of the band above.
    p.Page.Left = pageBefore(false, p.Range.Left, p.Range.Right + 1);
    p.Page.Top = pageBefore(true, p.Range.Top, p.Page.Top);
  }
  // AInfo was filled for the page just left, so its first cells are brought in line with the new
  // origin.
  AInfo.Horz.FirstGridCell = p.Page.Left;
  AInfo.Vert.FirstGridCell = p.Page.Top;
}

bool TSpreadSheet::HasMorePages(bool AForward) {
  const TPrintState& p = fPrint;
  if (!AForward) return p.Page.Left > p.Range.Left || p.Page.Top > p.Range.Top;
  if (p.Page.Right >= p.Range.Right && p.Page.Bottom >= p.Range.Bottom) return false;
  return p.NextCol <= p.Range.Right || p.NextRecord <= p.Range.Bottom;
}

bool TSpreadSheet::NextPage() {
  if (!HasMorePages(true)) return false;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  // Measured before the step, because StepPageOrigin reads NextCol and NextRecord of the current
  // page, and again after it for the new page's last cells.
  CalcPageRange(info);
  StepPageOrigin(info, true);
  CalcPageRange(info);
  ++fPrint.PageNumber;
  return true;
}

bool TSpreadSheet::PriorPage() {
  if (!HasMorePages(false)) return false;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  CalcPageRange(info);
  StepPageOrigin(info, false);
  CalcPageRange(info);
  --fPrint.PageNumber;
  return true;
}

// ---- drawing ----

void TSpreadSheet::DrawToCanvas(QPainter& canvas, const QRect& clip) {
  canvas.fillRect(clip, Qt::white);
  TGridViewInfo info;
  // Measured anew for each drawing, so a scale set after BeginPrint takes effect.
  CalcPageViewInfo(info);
  CalcPageRange(info);
  const TPixelRect area{info.Horz.FrozenBoundary, info.Vert.FrozenBoundary, info.Horz.FullVisibleBoundary,
                        info.Vert.FullVisibleBoundary};
  // Lines on the far edges take one line unit beyond the area; nothing else leaves it.
  const QRect inside = clip.intersected(QRect(0, 0, area.Right + ScaleToDpi(1, PixelsPerInchX()),
                                              area.Bottom + ScaleToDpi(1, PixelsPerInchY())));
  // QRect's right() is the last pixel inside, so left plus width is passed to get the edge one
  // past it: 100 rather than 99 for a width of 100 from 0.
  PrintCells(canvas, fPrint.Page.Left, fPrint.Page.Top, area,
             {inside.left(), inside.top(), inside.left() + inside.width(), inside.top() + inside.height()});
}

// Prints pages firstPage to lastPage, numbered from 1, and returns how many were drawn. A lastPage
// of 0 or less means up to the end; the result is 0 if the sheet is already printing.
int PrintSheetPages(TSpreadSheet& sheet, QPagedPaintDevice& device, const vela::TPageMetrics& metrics,
                    long double scale, int firstPage, int lastPage) {
  if (!sheet.BeginPrint(metrics)) return 0;
  sheet.SetPrintScale(scale);
  int drawn = 0;
  {
    // The inner block ends the painter, and with it the drawing on the device, before EndPrint
    // switches the sheet back to the screen.
    QPainter painter(&device);
    const QRect page(0, 0, device.width(), device.height());
    do {
      const int n = sheet.PageNumber();
      if (lastPage > 0 && n > lastPage) break;
      // In a do loop, continue goes on to the condition, so NextPage still advances past the
      // skipped page.
      if (n < firstPage) continue;
      // The device already starts on an empty page, so a new one is asked for only between drawn
      // pages: pages 3 to 5 take two calls.
      if (drawn > 0) device.newPage();
      sheet.DrawToCanvas(painter, page);
      ++drawn;
    } while (sheet.NextPage());
  }
  sheet.EndPrint();
  return drawn;
}
