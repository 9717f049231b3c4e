// Printing through the layout: the sample page of the designer (header band, the detail band
// repeated with placeholders, the page-total and closing lines, footer band) and the answers a
// level sheet reads while it prints its rows between the layout's bands.
#include "sheet/ReportSheet.h"

#include "foundation/LengthUnits.h"
#include "foundation/SheetCtrl.h"
#include "platform/Sjis.h"
#include "sheet/SSheetDisplay.h"

#include <QPainter>

#include <algorithm>

namespace {

// Lays out and draws the layout's sample print, and answers the row height, cell line and width
// queries that drawing makes. BeginPrint sets the column and row range and calls SplitPages, which
// works out the visible band rows, the lines per page and whether a second, closing page is
// needed. DrawToCanvas then draws the header, the repeated detail band and the footer, keeping the
// current line and band state in print_, where PlaceholderText and GetCellLines read them.
// NextPage and PriorPage move through the columns first and then between the normal and the
// closing page, until EndPrint clears the state.
constexpr int kFooterBase = 20;
constexpr long double kSampleAmount = 999999999.0L;
constexpr long double kSampleNumber = 999999.0L;

TPixelRect PixelsOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

// ---- entering and leaving ----

bool TReportSheet::BeginPrint(const vela::TPageMetrics& metrics) {
  if (!TSpreadSheet::BeginPrint(metrics)) return false;
  print_.CurrentLine = 0;
  print_.BandState = 0;
  TPrintState& p = MutablePrintState();
  const TGridRect& area = PrintArea();
  p.Range.Left = FixedCols();
  // The print area can only move the left edge to the right, and only when it starts at row 0 and
  // is not empty; its other edges are not used.
  if (area.Top == 0 && area.Right > 0 && area.Bottom > 0 && area.Left > FixedCols()) p.Range.Left = area.Left;
  p.Range.Top = FixedRows();
  p.Range.Right = ColCount() - 1;
  // Footer rows are numbered from 21, so two footer rows make the range end at row 22.
  p.Range.Bottom = kFooterBase + counts_[2];
  // Needs the range set above, and narrows its right edge to the columns that fit.
  SplitPages();
  return true;
}

void TReportSheet::EndPrint() {
  if (OnScreen()) return;
  TSpreadSheet::EndPrint();
  SetDisplayInCell(false);
  print_.CurrentLine = 0;
  print_.BandState = 0;
  // With LastDetailRow at 0, RowPixelHeight goes back to the plain row heights of the base class.
  print_.LastHeaderRow = print_.FirstDetailRow = print_.LastDetailRow = print_.FirstFooterRow = 0;
}

bool TReportSheet::HasPrintArea() {
  int lastCol = 0, lastRecord = 0;
  GetUsedExtent(lastCol, lastRecord);
  return lastCol >= FixedCols() && lastRecord >= FixedRows() && lastCol > 0;
}

// ---- pages ----

void TReportSheet::SplitPages() {
  TBandPrint& b = print_;
  TPrintState& p = MutablePrintState();
  b.LastPage = false;
  b.PageTotalLines = PageTotalMode == 1 || PageTotalMode == 2 ? 1 : 0;
  // Closing lists the lines at the foot of the last page from top to bottom: 0 is the page total,
  // 1 the sheet total, 2 the restated total. PageTotalMode 2 with SheetTotalMode 3 gives 0, 1, 2.
  b.Closing.clear();
  if (PageTotalMode == 2) b.Closing.push_back(0);
  if (SheetTotalMode == 1) b.Closing.push_back(1);
  if (SheetTotalMode == 2) b.Closing.push_back(2);
  if (SheetTotalMode == 3 || SheetTotalMode == 4) b.Closing.insert(b.Closing.end(), {1, 2});
  // Rows of no height are passed over. The result 0 means the band has no visible row, which is
  // unambiguous because the searches start at row 1 or later.
  const auto firstPositive = [this](int from, int to) {
    for (int r = from; r <= to; ++r)
      if (StoredRowHeight(r) > 0) return r;
    return 0;
  };
  const auto lastPositive = [this](int from, int to) {
    for (int r = to; r >= from; --r)
      if (StoredRowHeight(r) > 0) return r;
    return 0;
  };
  b.LastHeaderRow = lastPositive(1, counts_[0]);
  b.FirstDetailRow = firstPositive(kDetailFirstRow, 10 + counts_[1]);
  b.LastDetailRow = lastPositive(kDetailFirstRow, 10 + counts_[1]);
  b.FirstFooterRow = firstPositive(kFooterBase + 1, kFooterBase + counts_[2]);
  // Summed in stored units and converted to pixels once, so rounding does not add up row by row.
  // CalcPageViewInfo below asks for row heights, so the band rows are settled before it.
  b.DetailHeight = 0;
  for (int r = kDetailFirstRow; r <= 10 + counts_[1]; ++r) b.DetailHeight += std::max(0, StoredRowHeight(r));

  p.Page.Left = p.Range.Left;
  p.Page.Top = p.Range.Top;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  // One page across: the columns that fit, the rest is not printed.
  int pos = info.Horz.FrozenBoundary;
  // Starting from the first column keeps at least that one in the range, even when it is wider
  // than the page.
  int last = p.Range.Left;
  for (int c = p.Range.Left; c < ColCount(); ++c) {
    pos += std::max(0, ColPixelWidth(c));
    if (pos > info.Horz.Limit) break;
    last = c;
  }
  p.Range.Right = last;
  p.PagesAcross = 1;
  const int room = info.Vert.LimitCopy - info.Vert.FrozenBoundaryCopy - b.BaseHeaderHeight - b.BaseFooterHeight;
  const int detailPixels = MmmToPixel(b.DetailHeight, PixelsPerInchY());
  // Whole lines only: a room of 1000 pixels and a detail band of 60 give 16 lines. The unzoomed
  // band heights are used, so the zoom does not enter through them.
  b.LinesPerPage = room > 0 && detailPixels > 0 ? room / detailPixels : 0;
  const int closing = static_cast<int>(b.Closing.size());
  if (b.PageTotalLines < b.LinesPerPage && closing < b.LinesPerPage) {
    // A second page is needed when its foot would differ from the first. PageTotalMode 2 without a
    // sheet total has one line on both sides, so one page does; PageTotalMode 1 without a sheet
    // total has one line against none and takes two.
    b.PagesDown = b.PageTotalLines != closing || SheetTotalMode != 0 ? 2 : 1;
  } else {
    // The total lines would leave no room for a detail line, so they are dropped and a single page
    // remains.
    b.PageTotalLines = 0;
    b.Closing.clear();
    b.PagesDown = 1;
  }
  p.PagesDown = b.PagesDown;
  CalcPageRange(info);
  b.PrintedWidth = info.Horz.FullVisibleBoundary;
}

void TReportSheet::CalcPageViewInfo(TGridViewInfo& AInfo) {
  TSpreadSheet::CalcPageViewInfo(AInfo);
  TBandPrint& b = print_;
  // The heights are rebuilt from zero on every call, since paging and drawing call this
  // repeatedly. The zoomed sums place the bands on the canvas; the Base sums count the lines.
  b.HeaderHeight = b.FooterHeight = b.BaseHeaderHeight = b.BaseFooterHeight = 0;
  for (int r = 1; r <= counts_[0]; ++r) {
    b.HeaderHeight += std::max(0, RowPixelHeight(r));
    b.BaseHeaderHeight += std::max(0, RowPixelHeightNoZoom(r));
  }
  for (int r = kFooterBase + 1; r <= kFooterBase + counts_[2]; ++r) {
    b.FooterHeight += std::max(0, RowPixelHeight(r));
    b.BaseFooterHeight += std::max(0, RowPixelHeightNoZoom(r));
  }
}

void TReportSheet::CalcPageRange(TGridViewInfo& AInfo) {
  TPrintState& p = MutablePrintState();
  TGridAxisInfo& h = AInfo.Horz;
  // Two positions run side by side: the unzoomed one decides where the page breaks, the zoomed one
  // gives the boundary to draw to. Zooming therefore does not move a page break found here.
  int pos = h.FrozenBoundaryCopy;
  int zpos = h.FrozenBoundary;
  p.Page.Right = p.Page.Left;
  h.FullVisibleBoundary = zpos;
  for (int c = p.Page.Left; c <= p.Range.Right; ++c) {
    const int size = std::max(0, ColPixelWidthNoZoom(c));
    // The first column is taken even when it is too wide. Otherwise a page could be empty and the
    // walk in StepPageOrigin would have nothing to advance by.
    if (pos + size > h.LimitCopy && c > p.Page.Left) break;
    pos += size;
    zpos += std::max(0, ColPixelWidth(c));
    p.Page.Right = c;
    h.FullVisibleBoundary = h.GridBoundary = std::min(zpos, h.Limit);
  }
  h.LastFullVisibleCell = h.LastVisibleCell = p.Page.Right;
  p.NextCol = p.Page.Right + 1;
  // Bands are never split.
  p.Page.Top = p.Range.Top;
  p.Page.Bottom = p.Range.Bottom;
  p.NextRecord = p.Range.Bottom + 1;
}

void TReportSheet::StepPageOrigin(TGridViewInfo& AInfo, bool AForward) {
  TPrintState& p = MutablePrintState();
  if (AForward) {
    // Past the last column the walk starts again at the left, for the closing page. Page.Right
    // must be current, which is why NextPage runs CalcPageRange first.
    p.Page.Left = p.Page.Right >= p.Range.Right ? p.Range.Left : p.Page.Right + 1;
  } else {
    // The first column of the page before: walk the pages from the range's start.
    int start = p.Range.Left;
    // From the leftmost page the target lies beyond the range, so the walk stops at the last page
    // across. With pages 1-4, 5-8 and 9, going back from 5 gives 1, and going back from 1 gives 9.
    const int target = p.Page.Left > p.Range.Left ? p.Page.Left : p.Range.Right + 1;
    // CalcPageRange overwrites the boundaries it is handed, so the walk uses a copy and the
    // caller's info keeps its own.
    TGridViewInfo info = AInfo;
    for (int origin = p.Range.Left; origin < target;) {
      start = origin;
      p.Page.Left = origin;
      CalcPageRange(info);
      origin = p.Page.Right + 1;
    }
    p.Page.Left = start;
  }
  p.Page.Top = p.Range.Top;
  AInfo.Horz.FirstGridCell = p.Page.Left;
  AInfo.Vert.FirstGridCell = p.Page.Top;
}

bool TReportSheet::HasMorePages(bool AForward) {
  const TPrintState& p = PrintState();
  // Either columns remain to the right, or the closing page is still to come.
  if (AForward) return p.Page.Right < p.Range.Right || (print_.PagesDown == 2 && !print_.LastPage);
  return p.Page.Left > p.Range.Left || (print_.PagesDown == 2 && print_.LastPage);
}

bool TReportSheet::NextPage() {
  if (!HasMorePages(true)) return false;
  TPrintState& p = MutablePrintState();
  // Decided before StepPageOrigin moves the page, because the test needs the columns of the page
  // being left.
  if (p.Page.Right >= p.Range.Right) print_.LastPage = true;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  CalcPageRange(info);
  StepPageOrigin(info, true);
  // Run again for the new origin, so that Page.Right and NextCol belong to the page now shown.
  CalcPageRange(info);
  ++p.PageNumber;
  return true;
}

bool TReportSheet::PriorPage() {
  if (!HasMorePages(false)) return false;
  TPrintState& p = MutablePrintState();
  // Leaving the leftmost columns backwards means going from the closing page to the normal one.
  if (p.Page.Left <= p.Range.Left) print_.LastPage = false;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  CalcPageRange(info);
  StepPageOrigin(info, false);
  CalcPageRange(info);
  --p.PageNumber;
  return true;
}

// ---- the sample page ----

void TReportSheet::DrawToCanvas(QPainter& canvas, const QRect& clip) {
  canvas.fillRect(clip, Qt::white);
  TGridViewInfo info;
  CalcPageViewInfo(info);
  CalcPageRange(info);
  const TPrintState& p = PrintState();
  const int left = info.Horz.FrozenBoundary;
  const int right = info.Horz.FullVisibleBoundary;
  const TPixelRect clipPixels = PixelsOf(clip);
  int y = info.Vert.FrozenBoundary;
  SetDisplayInCell(false);
  print_.CurrentLine = 0;
  print_.BandState = 0;
  if (print_.HeaderHeight > 0) PrintCells(canvas, p.Page.Left, 1, {left, y, right, y + print_.HeaderHeight}, clipPixels);
  y += print_.HeaderHeight;
  SetDisplayInCell(true);
  // BandState is -1 for the first detail line, 0 for the later ones and 1 for the footer. With
  // three lines, they are drawn with -1, 0, 0, and the state turns to 1 after the third.
  print_.BandState = -1;
  const int detail = MmmToPixel(print_.DetailHeight, ZoomedPixelsPerInchY());
  for (int line = 1; line <= print_.LinesPerPage; ++line) {
    print_.CurrentLine = line;
    PrintCells(canvas, p.Page.Left, kDetailFirstRow, {left, y, right, y + detail}, clipPixels);
    y += detail;
    print_.BandState = line == print_.LinesPerPage ? 1 : 0;
  }
  SetDisplayInCell(false);
  print_.CurrentLine = 0;
  // Set again here because the loop does not run at all when LinesPerPage is 0.
  print_.BandState = 1;
  if (print_.FooterHeight > 0)
    PrintCells(canvas, p.Page.Left, kFooterBase + 1, {left, y, right, y + print_.FooterHeight}, clipPixels);
  print_.BandState = 0;
}

std::string TReportSheet::PlaceholderText(int row, int col, int& kind, int& hJust) {
  const TBandPrint& b = print_;
  // An empty result means there is no placeholder for this cell.
  if (!callOwnPrint_ || !DetailSheetCtrl || !IsDetailRow(row) || b.CurrentLine <= 0) return {};
  // The middle line shows the item names themselves.
  if (b.CurrentLine == b.LinesPerPage / 2) return {};
  const TssCell* cell = Cells().FindCell(row, col);
  if (!cell) return {};
  const int f = DetailColumnOfText(cell->GetInputText());
  if (f < 0) return {};
  const int k = DetailSheetCtrl->GetFieldKind(f);
  const int o = cell->Options;
  const auto title = [&](const std::string& t) {
    kind = cvText;
    hJust = 2;
    // A space stands in for an empty title, as an empty string would say that there is no
    // placeholder. The blank cells below do the same.
    return t.empty() ? std::string(" ") : t;
  };
  const auto number = [&](long double v) {
    kind = cvNumber;
    if (hJust == 5) hJust = 3;
    return FormatCellValue(cell->GetFormatText(), cvNumber, v, {}, PercentView());
  };
  const auto blank = [&] {
    kind = cvText;
    return std::string(" ");
  };
  const int closing = static_cast<int>(b.Closing.size());
  if (b.LastPage && closing > 0 && b.CurrentLine > b.LinesPerPage - closing) {
    switch (b.Closing[static_cast<std::size_t>(closing + b.CurrentLine - b.LinesPerPage - 1)]) {
      case 0:
        if (f == PageTotalCol) return title(PageTotalTitle);
        return k == 6 && !(o & loNoPageTotal) ? number(kSampleAmount) : blank();
      case 1:
        if (f == SheetTotalCol) return title(SheetTotalTitle);
        return k == 6 && !(o & loNoPageTotal) ? number(kSampleAmount) : blank();
      default:
        if (f == SheetTotalCol) return title(RestatedTotalTitle);
        return k == 6 && !(o & loNoRestatedTotal) ? number(kSampleAmount) : blank();
    }
  }
  // The ordinary page total takes the last line, except on a closing page, whose own list already
  // covers it.
  if (!(b.LastPage && closing > 0) && b.PageTotalLines > 0 && b.CurrentLine == b.LinesPerPage) {
    if (f == PageTotalCol) return title(PageTotalTitle);
    // PageTotalMode 1 shows the title alone; amounts appear only in mode 2.
    return PageTotalMode == 2 && k == 6 && !(o & loNoPageTotal) ? number(kSampleAmount) : blank();
  }
  if (k == 4 || k == 6) return number(kSampleNumber);
  kind = cvText;
  if (k == 0 || k == 1 || (o & loImeOn)) {
    std::string wide;
    const std::string star = vela::SjisFromUtf8("＊");
    // Twenty double-byte stars take 40 bytes in Shift-JIS, the same length as the 40 single-byte
    // ones below.
    for (int i = 0; i < 20; ++i) wide += star;
    return wide;
  }
  return std::string(40, '*');
}

// ---- what printing reads of the bands ----

int TReportSheet::RowPixelHeight(int AMajorRow) const {
  // DrawToCanvas moves down by the converted height of the whole detail band, so its rows must add
  // up to exactly that. If two rows convert to 10 pixels each and the band to 21, the second is
  // given 11.
  const TBandPrint& b = print_;
  if (OnScreen() || b.LastDetailRow == 0 || AMajorRow < kDetailFirstRow || AMajorRow > b.LastDetailRow)
    return TSpreadSheet::RowPixelHeight(AMajorRow);
  const int dpi = ZoomedPixelsPerInchY();
  if (AMajorRow < b.LastDetailRow) return MmmToPixel(StoredRowHeight(AMajorRow), dpi);
  // The last row takes what the pixel conversion leaves, so a line is the detail height.
  int others = 0;
  for (int r = kDetailFirstRow; r < b.LastDetailRow; ++r) others += std::max(0, MmmToPixel(StoredRowHeight(r), dpi));
  return MmmToPixel(b.DetailHeight, dpi) - others;
}

void TReportSheet::GetCellLines(int AMinorRow, int ALayCol, int AOtherRow, int AOtherCol, TLineRecord& ALines) {
  const TBandPrint& b = print_;
  int row = AMinorRow;
  // From the second line on, what lies above the band is the previous copy of it, so the lines of
  // its last row are used instead of those of the row above in the sheet.
  if (!OnScreen() && b.CurrentLine >= 2 && b.FirstDetailRow > 0 && row < b.FirstDetailRow) row = b.LastDetailRow;
  if (!OnScreen() && b.CurrentLine >= 2 && b.CurrentLine < b.LinesPerPage && b.LastDetailRow > 0 &&
      row > b.LastDetailRow)
    row = b.FirstDetailRow;
  TSpreadSheet::GetCellLines(row, ALayCol, AOtherRow, AOtherCol, ALines);
}

int TReportSheet::GetPrintedWidth() {
  // The width kept by SplitPages holds only at scale 1; at another zoom it is measured again for
  // the current page.
  if (ZoomScale() == 1.0L) return print_.PrintedWidth;
  TGridViewInfo info;
  CalcPageViewInfo(info);
  CalcPageRange(info);
  return info.Horz.FullVisibleBoundary;
}

int TReportSheet::GetLastHeaderRow() {
  // While printing, the row SplitPages found by height is used; on screen, visibility is checked
  // afresh. Both give 0 when no header row shows.
  if (!OnScreen()) return print_.LastHeaderRow;
  for (int r = counts_[0]; r >= 1; --r)
    if (RecordVisible(r)) return r;
  return 0;
}

int TReportSheet::GetFirstFooterRow() {
  if (!OnScreen()) return print_.FirstFooterRow;
  for (int r = kFooterBase + 1; r <= kFooterBase + counts_[2]; ++r)
    if (RecordVisible(r)) return r;
  return 0;
}
