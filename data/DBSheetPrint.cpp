// Printing a level: its rows one page across, pages down broken by height and by page-break
// rows; with a layout file, each page between the layout's header and footer bands (from the
// shared print-layout sheet), with the page-total row and the sheet-end rows the layout asks for.
#include "data/DBSheet.h"

#include "foundation/LayoutCtrl.h"
#include "foundation/LengthUnits.h"
#include "foundation/SheetCtrl.h"
#include "sheet/ReportSheet.h"
#include "platform/Fonts.h"
#include "platform/Sjis.h"
#include "sheet/SSheetDisplay.h"
#include "sheet/SSheetPaint.h"

#include <QPainter>

#include <algorithm>
#include <cctype>

namespace {

constexpr int kLayoutPageCol = 1;   // A11 of the print-layout sheet: the page number
constexpr int kLayoutPageRow = 11;
constexpr int kLayoutSubPageCol = 2;  // B11: the page within the sheet

TPixelRect PixelsOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

bool TCustumDBSheet::BeginPrint(const vela::TPageMetrics& metrics) {
  // The print shows the layout view when the view is on, or when a layout controller has no
  // layout chosen yet.
  return BeginPrintRange(metrics, TGridRect{0, 0, 0, 0}, IsLayoutView() || (LayoutCtrl() && !LayoutChosen()));
}

bool TCustumDBSheet::BeginPrintRange(const vela::TPageMetrics& metrics, const TGridRect& rows, bool layoutFlag) {
  if (!OnScreen()) return false;
  fLayoutPrinting = false;
  fTotalIndex = 0;
  fPageIndex = 0;
  fPrintLayoutFlag = layoutFlag;
  fSavedLayoutView = IsLayoutView();
  // Margins and print area are the print's; the sheet gets its own back at the end.
  fSavedMargins = PrintMargins();
  fSavedPrintArea = PrintArea();
  if (LayoutChosen() && layoutFlag != IsLayoutView()) SwitchLayoutView(layoutFlag, false);
  fRowBlockMode = 0;
  if (rows.Left == 0 && rows.Top >= FixedRows() && rows.Bottom >= rows.Top) {
    fRowBlock = rows;
    fRowBlockMode = 2;
  }
  const bool tryLayout = fPrintLayout && LayoutChosen() && IsLayoutView() && OnGetLayoutName;
  const std::filesystem::path layoutFile = tryLayout ? OnGetLayoutName(this) : std::filesystem::path();
  if (!layoutFile.empty()) {
    TReportSheet& l = *fPrintLayout;
    l.SetGridCtrl(GridCtrl());
    l.SetCallOwnPrint(false);
    if (l.LoadFromFile(layoutFile) == TSheetLoadResult::Loaded) {
      for (int i = 0; i < 2; ++i) {
        fSeparatorStyles[i].assign(static_cast<std::size_t>(l.ColCount()), 0);
        for (int c = 1; c < l.ColCount(); ++c) fSeparatorStyles[i][static_cast<std::size_t>(c)] = l.GetCell(10 + 10 * i, c)->StyleIndex;
      }
      // The level's own column widths: data column c is layout column c - 2.
      for (int c = FixedCols(); c < ColCount() && c - 2 < l.ColCount(); ++c)
        if (ColExtents().GetItem(c)) l.StoreColMmmWidth(c - 2, GetColMmmWidth(c), false);
      SetPrintMargins(l.PrintMargins());
      fLayoutPrinting = l.BeginPrint(metrics);
    }
  } else if (!tryLayout && SheetCtrl()) {
    const TRect& m = SheetCtrl()->Margins();
    SetPrintMargins({m.Left, m.Top, m.Right, m.Bottom});
    const TRect& a = SheetCtrl()->PrintArea();
    SetPrintArea(TGridRect{a.Left, a.Top, a.Right, a.Bottom});
  }
  // A layout fixes the printed width; a list or the sheet as shown goes on pages across, so
  // that no column is left out.
  fSavedFitAcross = FitAcross();
  SetFitAcross(fSavedFitAcross && fLayoutPrinting);
  return TSpreadSheet::BeginPrint(metrics);
}

void TCustumDBSheet::SetPrintPageNumber(int n) {
  fRunningPageSet = true;
  fRunningPage = n;
  if (!OnScreen() && fLayoutPrinting) SetupLayoutPage();
}

void TCustumDBSheet::EndPrint() {
  if (OnScreen()) return;
  if (fLayoutPrinting) {
    fPrintLayout->EndPrint();
    fPrintLayout->ClearLayout();
    fPrintLayout->SetGridCtrl(nullptr);
  }
  fLayoutPrinting = false;
  fTotalIndex = 0;
  fRunningPageSet = false;
  TSpreadSheet::EndPrint();
  fPrintLayoutFlag = true;
  fRowBlockMode = 0;
  SetPrintMargins(fSavedMargins);
  SetPrintArea(fSavedPrintArea);
  SetFitAcross(fSavedFitAcross);
  if (LayoutChosen() && IsLayoutView() != fSavedLayoutView) SwitchLayoutView(fSavedLayoutView, false);
}

bool TCustumDBSheet::HasPrintArea() {
  int lastCol = 0, lastRecord = 0;
  GetUsedExtent(lastCol, lastRecord);
  return lastRecord >= FixedRows();
}

void TCustumDBSheet::SetPrintScale(long double scale) {
  TSpreadSheet::SetPrintScale(scale);
  if (fLayoutPrinting) fPrintLayout->SetPrintScale(scale);
}

void TCustumDBSheet::SplitPages() {
  fPageTotalRows = 0;
  fSheetEnd.clear();
  TPrintState& p = MutablePrintState();
  if (fRowBlockMode == 2) {
    const int top = std::max(p.Range.Top, fRowBlock.Top);
    const int bottom = std::min(p.Range.Bottom, fRowBlock.Bottom);
    if (bottom >= p.Range.Bottom) fRowBlockMode = top <= p.Range.Top ? 0 : 1;
    p.Range.Top = top;
    p.Range.Bottom = std::max(bottom, top);
  }
  if (fLayoutPrinting) {
    const TReportSheet& l = *fPrintLayout;
    if (l.PageTotalMode == 1 || l.PageTotalMode == 2) fPageTotalRows = 1;
    if (l.PageTotalMode == 2) fSheetEnd.push_back(0);
    if (l.SheetTotalMode == 1 || l.SheetTotalMode == 3 || l.SheetTotalMode == 4) fSheetEnd.push_back(1);
    if (l.SheetTotalMode == 2 || l.SheetTotalMode == 3 || (l.SheetTotalMode == 4 && CarriedValueDiffers()))
      fSheetEnd.push_back(2);
  } else if (!fPrintLayoutFlag && fListTotalRow) {
    fSheetEnd.push_back(1);
  }
  // A block in the middle of the sheet ends without the sheet's totals.
  if (fRowBlockMode == 2) std::erase_if(fSheetEnd, [](int kind) { return kind != 0; });
  // A layout prints as a form: every column it lays out, also one that no row fills yet.
  if (fLayoutPrinting && !(PrintArea().Right > 0 && PrintArea().Bottom > 0))
    p.Range.Right = std::max(p.Range.Right, ColCount() - 1);
  TSpreadSheet::SplitPages();
  TGridViewInfo info;
  CalcPageViewInfo(info);
  const int room = info.Vert.LimitCopy - info.Vert.FrozenBoundaryCopy - fHeaderHeight - fFooterHeight;
  const int rowPx = MmmToPixel(ClosingRowMmmHeight(), PixelsPerInchY());
  const int reserve = fPageTotalRows * rowPx;
  const int endRows = static_cast<int>(fSheetEnd.size()) * rowPx;
  fPages.clear();
  int first = p.Range.Top, pos = 0;
  for (int r = p.Range.Top; r <= p.Range.Bottom; ++r) {
    const int h = std::max(0, RowPixelHeightNoZoom(r));
    if (pos + h > room - reserve && r > first) {
      fPages.push_back({first, r - 1});
      first = r;
      pos = 0;
    }
    pos += h;
    // List printing does not break at page-break rows.
    if (fPrintLayoutFlag && (GetRowFlags(r) & raLF) && r < p.Range.Bottom) {
      fPages.push_back({first, r});
      first = r + 1;
      pos = 0;
    }
  }
  fPages.push_back({first, p.Range.Bottom});
  // Sheet-end rows that do not fit below the last rows get a page of their own.
  if (endRows > 0 && pos + endRows > room) fPages.push_back({p.Range.Bottom + 1, p.Range.Bottom});
  p.PagesDown = static_cast<int>(fPages.size());
  fPageIndex = 0;
  fPrintTitle.clear();
  const int ownerRow = ParentSheet() ? ParentSheet()->FindRowById(OwnerId()) : -1;
  if (ParentSheet() && ownerRow >= ParentSheet()->FixedRows())
    fPrintTitle = ParentSheet()->GetRowCaption(ownerRow, false);
  else if (OnSheetTitle)
    fPrintTitle = OnSheetTitle(this);
  CalcPageRange(info);
  if (fLayoutPrinting) {
    FillLayoutBands();
    SetupLayoutPage();
  }
}

void TCustumDBSheet::CalcPageViewInfo(TGridViewInfo& AInfo) {
  TSpreadSheet::CalcPageViewInfo(AInfo);
  fHeaderHeight = fFooterHeight = 0;
  if (!fPrintLayoutFlag) {
    // The title line and the column titles.
    fHeaderHeight = 2 * std::max(0, MmmToPixel(DefaultMmmHeight(), ZoomedPixelsPerInchY()));
    return;
  }
  if (!fLayoutPrinting) return;
  const TReportSheet& l = *fPrintLayout;
  for (int r = 1; r <= l.HeaderCount(); ++r) fHeaderHeight += std::max(0, l.RowPixelHeight(r));
  for (int r = 21; r <= 20 + l.FooterCount(); ++r) fFooterHeight += std::max(0, l.RowPixelHeight(r));
}

void TCustumDBSheet::CalcPageRange(TGridViewInfo& AInfo) {
  TSpreadSheet::CalcPageRange(AInfo);
  if (fPages.empty()) return;
  TPrintState& p = MutablePrintState();
  const TPrintedPage& page = fPages[static_cast<std::size_t>(fPageIndex)];
  p.Page.Top = page.First;
  p.Page.Bottom = std::max(page.Last, page.First);
  p.NextRecord = page.Last + 1;
  int y = AInfo.Vert.FrozenBoundary;
  for (int r = page.First; r <= page.Last; ++r) y += std::max(0, RowPixelHeight(r));
  AInfo.Vert.FullVisibleBoundary = AInfo.Vert.GridBoundary = y;
  AInfo.Vert.LastFullVisibleCell = AInfo.Vert.LastVisibleCell = p.Page.Bottom;
}

// Across first: the column pages of one block of rows, then the next block.
void TCustumDBSheet::StepPageOrigin(TGridViewInfo& AInfo, bool AForward) {
  TPrintState& p = MutablePrintState();
  const int last = std::max(0, static_cast<int>(fPages.size()) - 1);
  if (AForward) {
    if (p.Page.Right < p.Range.Right && p.NextCol <= p.Range.Right) {
      p.Page.Left = p.NextCol;
    } else {
      fPageIndex = std::min(fPageIndex + 1, last);
      p.Page.Left = p.Range.Left;
    }
  } else {
    // The spreadsheet finds where the column page before begins.
    const bool sameRows = p.Page.Left > p.Range.Left;
    TSpreadSheet::StepPageOrigin(AInfo, false);
    if (!sameRows) fPageIndex = std::max(fPageIndex - 1, 0);
  }
  p.Page.Top = fPages.empty() ? p.Range.Top : fPages[static_cast<std::size_t>(fPageIndex)].First;
  AInfo.Horz.FirstGridCell = p.Page.Left;
  AInfo.Vert.FirstGridCell = p.Page.Top;
}

bool TCustumDBSheet::HasMorePages(bool AForward) {
  const TPrintState& p = PrintState();
  if (!AForward) return fPageIndex > 0 || p.Page.Left > p.Range.Left;
  return fPageIndex + 1 < static_cast<int>(fPages.size()) || (p.Page.Right < p.Range.Right && p.NextCol <= p.Range.Right);
}

// The base class steps the page; a layout page sets its bands up again.
bool TCustumDBSheet::NextPage() {
  if (!TSpreadSheet::NextPage()) return false;
  if (fLayoutPrinting) SetupLayoutPage();
  return true;
}

bool TCustumDBSheet::PriorPage() {
  if (!TSpreadSheet::PriorPage()) return false;
  if (fLayoutPrinting) SetupLayoutPage();
  return true;
}

void TCustumDBSheet::DrawToCanvas(QPainter& canvas, const QRect& clip) {
  canvas.fillRect(clip, Qt::white);
  TGridViewInfo info;
  CalcPageViewInfo(info);
  CalcPageRange(info);
  const TPrintState& p = PrintState();
  const TPixelRect clipPixels = PixelsOf(clip);
  const int left = info.Horz.FrozenBoundary;
  const int right = info.Horz.FullVisibleBoundary;
  const int bandRight = fLayoutPrinting ? std::max(right, fPrintLayout->GetPrintedWidth()) : right;
  int y = info.Vert.FrozenBoundary;
  const TPrintedPage page = fPages.empty() ? TPrintedPage{} : fPages[static_cast<std::size_t>(fPageIndex)];
  const int dataBottom = page.Last >= page.First ? info.Vert.FullVisibleBoundary + fHeaderHeight : y + fHeaderHeight;
  const bool last = fPageIndex + 1 >= static_cast<int>(fPages.size());
  const std::vector<int> closing = last ? fSheetEnd : std::vector<int>(static_cast<std::size_t>(fPageTotalRows), 0);
  // Blank filler rows of the area's row height take the room left above the closing rows,
  // so the footer band closes every page at the same place. Counted first: the data rows'
  // lines depend on what follows them.
  const int rowH = MmmToPixel(ClosingRowMmmHeight(), ZoomedPixelsPerInchY());
  const int room = info.Vert.Limit - fFooterHeight - static_cast<int>(closing.size()) * rowH - dataBottom;
  fFillerCount = (fLayoutPrinting || !fPrintLayoutFlag) && rowH > 0 ? std::max(0, room / rowH) : 0;
  fClosingCount = static_cast<int>(closing.size());
  if (fLayoutPrinting) SetSeparatorStyles(fFillerCount == 0 && fClosingCount == 0);
  if (fLayoutPrinting && fHeaderHeight > 0)
    fPrintLayout->PrintCells(canvas, p.Page.Left - 2, 1, {left, y, bandRight, y + fHeaderHeight}, clipPixels);
  if (!fPrintLayoutFlag && fHeaderHeight > 0) DrawListHeader(canvas, info, y, clipPixels);
  y += fHeaderHeight;
  if (page.Last >= page.First) PrintCells(canvas, p.Page.Left, page.First, {left, y, right, dataBottom}, clipPixels);
  y = dataBottom;
  for (int k = 0; k < fFillerCount; ++k) {
    fTotalIndex = -(k + 1);
    PrintCells(canvas, p.Page.Left, FixedRows() - 1, {left, y, right, y + rowH}, clipPixels);
    y += rowH;
  }
  for (std::size_t k = 0; k < closing.size(); ++k) {
    fTotalIndex = static_cast<int>(k) + 1;
    const int h = std::max(0, RowPixelHeight(FixedRows() - 1));
    PrintCells(canvas, p.Page.Left, FixedRows() - 1, {left, y, right, y + h}, clipPixels);
    y += h;
  }
  fTotalIndex = 0;
  if (fLayoutPrinting && fFooterHeight > 0)
    fPrintLayout->PrintCells(canvas, p.Page.Left - 2, 21, {left, y, bandRight, y + fFooterHeight}, clipPixels);
}

// In the layout view a closing row is a record of the layout's bands: at the area's row height
// its first band row would get only a share of it, too low for its text.
int TCustumDBSheet::ClosingRowMmmHeight() const {
  if (IsLayoutView()) return DefaultMmmHeight();
  return SheetCtrl() ? SheetCtrl()->DefaultRowHeight() : kDefaultRowHeight;
}

int TCustumDBSheet::GetRowMmmHeight(int AMajorRow) const {
  const int areaHeight = SheetCtrl() ? SheetCtrl()->DefaultRowHeight() : kDefaultRowHeight;
  // The totals row prints the closing rows at their own height.
  if (!OnScreen() && fTotalIndex != 0 && AMajorRow == FixedRows() - 1) return ClosingRowMmmHeight();
  const int own = TSpreadSheet::GetRowMmmHeight(AMajorRow);
  // A list prints every row at a fixed height (a hidden row stays hidden).
  if (!ListPrinting() || own < 0) return own;
  return AMajorRow < FixedRows() - 1 ? DefaultMmmHeight() : areaHeight;
}

int TCustumDBSheet::GetColMmmWidth(int ACol) const {
  // A list prints its data columns at the area's widths.
  if (ListPrinting() && LayoutCtrl() && SheetCtrl() && ACol >= FixedCols()) return SheetCtrl()->GetColExtent(ACol);
  return TSpreadSheet::GetColMmmWidth(ACol);
}

// A level without a layout, or a new level, starts from its area's column widths.
int TCustumDBSheet::PlainDefaultColWidth(int ACol) const {
  return SheetCtrl() ? SheetCtrl()->GetColExtent(ACol) : TSpreadSheet::PlainDefaultColWidth(ACol);
}

// Where the rows of a layout page meet the bands and the closing rows, a row takes the lines
// of what it meets: the header's last row above the data, the data's last row above the
// filler and total rows, the footer's first row below the last of them.
bool TCustumDBSheet::LayoutBandLines(int AMinorRow, int ALayCol, int AOtherCol, TLineRecord& ALines) {
  if (OnScreen() || !fLayoutPrinting || fPages.empty()) return false;
  TReportSheet& l = *fPrintLayout;
  const TPrintedPage page = fPages[static_cast<std::size_t>(fPageIndex)];
  const bool hasData = page.Last >= page.First;
  const auto layoutLines = [&](int layoutRow) {
    if (layoutRow <= 0) return false;
    l.GetCellLines(layoutRow, ALayCol - 2, -1, -1, ALines);
    return true;
  };
  const int totals = FixedRows() - 1;
  if (fTotalIndex != 0) {
    // A closing row is drawn as the totals row; the rows asked about beside it are its ring.
    if (AMinorRow == totals) return false;
    const bool first = fFillerCount > 0 ? fTotalIndex == -1 : fTotalIndex == 1;
    const bool lastRow = fClosingCount > 0 ? fTotalIndex == fClosingCount : fTotalIndex == -fFillerCount;
    if (AMinorRow < totals && first) {
      if (hasData) {
        TSpreadSheet::GetCellLines(page.Last, ALayCol, -1, -1, ALines);
        return true;
      }
      return layoutLines(l.GetLastHeaderRow());
    }
    if (AMinorRow > totals && lastRow) return layoutLines(l.GetFirstFooterRow());
    TSpreadSheet::GetCellLines(totals, ALayCol, -1, -1, ALines);
    return true;
  }
  if (!hasData) return false;
  if (AMinorRow < page.First) {
    if (layoutLines(l.GetLastHeaderRow())) return true;
    GetStyleLines(AMinorRow, ALayCol, AOtherCol, ALines);
    return true;
  }
  if (AMinorRow > page.Last) {
    if (fFillerCount == 0 && fClosingCount == 0 && layoutLines(l.GetFirstFooterRow())) return true;
    GetStyleLines(AMinorRow, ALayCol, AOtherCol, ALines);
    return true;
  }
  return false;
}

void TCustumDBSheet::GetCellLines(int AMinorRow, int ALayCol, int AOtherRow, int AOtherCol, TLineRecord& ALines) {
  if (LayoutBandLines(AMinorRow, ALayCol, AOtherCol, ALines)) return;
  TSpreadSheet::GetCellLines(AMinorRow, ALayCol, AOtherRow, AOtherCol, ALines);
  if (!ListPrinting()) return;
  // Every printed cell of a list is ruled, but not inside a cell that covers several.
  for (auto [code, color] : {std::pair{&ALines.Left, &ALines.LeftColor}, {&ALines.Top, &ALines.TopColor},
                             {&ALines.Right, &ALines.RightColor}, {&ALines.Bottom, &ALines.BottomColor}})
    if (*code != lcInner) *code = lcThin, *color = 0;
}

void TCustumDBSheet::DrawListHeader(QPainter& canvas, const TGridViewInfo& info, int top, const TPixelRect& clip) {
  const int left = info.Horz.FrozenBoundary, right = info.Horz.FullVisibleBoundary;
  const int dpiY = ZoomedPixelsPerInchY();
  const int half = fHeaderHeight / 2;
  const int inset = MmmToPixel(60, ZoomedPixelsPerInchX());
  const int bottom = top + half - MmmToPixel(60, dpiY);
  canvas.save();
  canvas.setFont(vela::MakeFont(vela::SjisFromUtf8("ＭＳ Ｐゴシック"), 10, dpiY));
  canvas.setPen(Qt::black);
  const QRect line(left + inset, top, std::max(0, right - left - 2 * inset), std::max(0, bottom - top));
  canvas.drawText(line, Qt::AlignLeft | Qt::AlignBottom, vela::SjisToQString(fPrintTitle));
  if (PrintPageNumber() > 0) canvas.drawText(line, Qt::AlignRight | Qt::AlignBottom, QString::number(PrintPageNumber()));
  canvas.restore();
  PrintCells(canvas, PrintState().Page.Left, FixedRows() - 2, {left, top + half, right, top + fHeaderHeight}, clip);
}

void TCustumDBSheet::ListDisplayText(int row, int col, int& kind, std::string& text) {
  kind = cvText;
  text = " ";
  if (row == FixedRows() - 2) {
    const std::string title = GetColumnTitle(col);
    if (!title.empty()) text = title;
    return;
  }
  if (fTotalIndex < 0) return;  // a filler row
  if (GetColumnKind(col) == ckTreeText) {
    text = vela::SjisFromUtf8("計");
    return;
  }
  if (GetColumnKind(col) != ckSumNumber) return;
  const long double total = GetColumnTotal(col);
  const TssCellView cell = GetCell(row, col);
  if (cell->HoldsError()) {
    // A column with an error has no total to print.
    kind = cell->Kind;
    text = cell->GetDisplayText();
    return;
  }
  kind = cvNumber;
  if (total == 0 && (cell->GetBitInfo() & biZeroHidden)) return;
  text = FormatCellValue(cell->GetFormatText(), cvNumber, total, {}, PercentView());
}

bool TCustumDBSheet::CarriedValueDiffers() {
  const auto text = [](long double v) { return ValueToText(cvNumber, v, {}); };
  const int ownerRow = ParentSheet() ? ParentSheet()->FindRowById(OwnerId()) : -1;
  for (int col = FixedCols(); col < RealColCount(); ++col) {
    if (GetColumnKind(col) != ckSumNumber || (GetColumnOptions(col) & 4)) continue;
    const std::string total = text(GetCell(FixedRows() - 1, col)->Value);
    if (total != text(GetColumnTotal(col))) return true;
    const int upper = fPrintLayout ? fPrintLayout->GetUpperColumn(col - FixedCols()) : -1;
    if (ownerRow >= 0 && upper >= 0 && total != text(ParentSheet()->GetCell(ownerRow, upper + FixedCols())->Value))
      return true;
  }
  return false;
}

long double TCustumDBSheet::PageColumnSum(int col, int& errorCode) const {
  const TPrintState& p = PrintState();
  const TPrintedPage page = fPages.empty() ? TPrintedPage{} : fPages[static_cast<std::size_t>(fPageIndex)];
  long double sum = 0;
  errorCode = -1;
  for (int r = page.First; r <= page.Last && r <= p.Range.Bottom; ++r) {
    if (GetRowFlags(r) & raNoSum) continue;
    const TssCell* c = Cells().FindCell(r, col);
    if (!c) continue;
    if (c->Kind == cvNumber || c->Kind == cvFormulaNumber) sum += c->Value;
    errorCode = std::max(errorCode, c->SummedErrorCode());
  }
  return sum;
}

void TCustumDBSheet::GetDisplayText(int row, int col, int& kind, int& hJust, int& vJust, std::string& text) {
  if (ListPrinting() && (row == FixedRows() - 2 || (row == FixedRows() - 1 && fTotalIndex != 0))) {
    hJust = 2;
    ListDisplayText(row, col, kind, text);
    return;
  }
  if (OnScreen() || fTotalIndex == 0 || row != FixedRows() - 1 || !fLayoutPrinting) {
    TSpreadSheet::GetDisplayText(row, col, kind, hJust, vJust, text);
    return;
  }
  if (fTotalIndex < 0) {
    // A filler row.
    kind = cvText;
    text = " ";
    return;
  }
  TReportSheet& l = *fPrintLayout;
  const bool last = fPageIndex + 1 >= static_cast<int>(fPages.size());
  const int closingKind = last ? fSheetEnd[static_cast<std::size_t>(fTotalIndex - 1)] : 0;
  const int field = col - FixedCols();
  const bool summed = GetColumnKind(col) == ckSumNumber;
  const int options = GetColumnOptions(col);
  const TssCellView cell = GetCell(row, col);
  const auto title = [&](const std::string& t) {
    kind = cvText;
    hJust = 2;
    text = t.empty() ? std::string(" ") : t;
  };
  // A sum over a cell in error is not known: the error is printed in its place.
  const auto error = [&](int errorKind, std::string errorText) {
    kind = errorKind;
    hJust = 2;
    text = std::move(errorText);
  };
  const auto amount = [&](long double v) {
    kind = cvNumber;
    if (v == 0 && (cell->GetBitInfo() & biZeroHidden)) {
      text = " ";
      return;
    }
    text = FormatCellValue(cell->GetFormatText(), cvNumber, v, {}, PercentView());
  };
  text = " ";
  kind = cvText;
  switch (closingKind) {
    case 0:
      if (field == l.PageTotalCol) return title(l.PageTotalTitle);
      if (summed && !(options & 2) && (last || l.PageTotalMode == 2)) {
        int code = -1;
        const long double sum = PageColumnSum(col, code);
        return code >= 0 ? error(cvFormulaError, FormulaErrorText(code)) : amount(sum);
      }
      return;
    case 1:
      if (field == l.SheetTotalCol) return title(l.SheetTotalTitle);
      if (!summed || (options & 2)) return;
      return cell->HoldsError() ? error(cell->Kind, cell->GetDisplayText()) : amount(GetColumnTotal(col));
    default: {
      if (field == l.SheetTotalCol) return title(l.RestatedTotalTitle);
      if (!summed || (options & 4) || !ParentSheet()) return;
      const int ownerRow = ParentSheet()->FindRowById(OwnerId());
      const int upper = l.GetUpperColumn(field);
      if (ownerRow < 0 || upper < 0) return;
      const TssCellView carried = ParentSheet()->GetCell(ownerRow, upper + FixedCols());
      return carried->HoldsError() ? error(carried->Kind, carried->GetDisplayText()) : amount(carried->Value);
    }
  }
}

void TCustumDBSheet::FillLayoutBands() {
  TReportSheet& l = *fPrintLayout;
  const int ownerRow = ParentSheet() ? ParentSheet()->FindRowById(OwnerId()) : -1;
  const auto fill = [&](int row) {
    for (int col = 1; col <= l.GetRowCellCount(row); ++col) {
      const std::string input = Upper(l.GetCellInputText(row, col));
      if (input.empty() || input[0] != '=') continue;
      if (input.rfind("=TREE(", 0) == 0) {
        l.SetCellString(row, col, fPrintTitle);
      } else if (input.rfind("=PAGE(", 0) == 0) {
        l.SetCellFormulaText(row, col, "=A11");
      } else if (input.rfind("=SUBPAGE(", 0) == 0 || input.rfind("=SUBPAGEMAX(", 0) == 0) {
        // A block of rows has no pages of the sheet to count.
        if (fRowBlockMode != 0)
          l.ClearCell(row, col, true, false);
        else if (input[8] == '(')
          l.SetCellFormulaText(row, col, "=B11");
        else
          l.SetCellValue(row, col, PageCount());
      } else if (input.rfind("=TITLE(!", 0) == 0 && input.size() > 8) {
        const auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 1 : -1; };
        int n = letter(input[8]);
        if (n > 0 && input.size() > 9 && letter(input[9]) > 0) n = n * 26 + letter(input[9]);
        if (n <= 0) continue;
        const int target = n - 1 + FixedCols();
        std::string value;
        int round = 0;
        const auto take = [&](TCustumDBSheet& from, int r, int c) {
          const TssCellView cell = from.GetCell(r, c);
          value = cell->GetValueText();
          round = cell->RoundCode;
        };
        if (target == TreeTextColumn()) {
          value = fPrintTitle;
        } else if (ownerRow >= 0) {
          take(*ParentSheet(), ownerRow, target);
        } else if (DataBaseType() == 0) {
          // The document's top level: the total of the column that would flow into it.
          const int source = GetLowerSourceColumn(target);
          if (source >= 0) take(*this, FixedRows() - 1, source);
        }
        if (value.empty() || !l.EnterCellText(row, col, value, true)) l.SetCellString(row, col, value);
        if (round != 0) l.ForceCell(row, col).SetRoundCode(row, col, round);
      }
    }
  };
  for (int r = 1; r <= l.HeaderCount(); ++r) fill(r);
  for (int r = 21; r <= 20 + l.FooterCount(); ++r) fill(r);
}

void TCustumDBSheet::SetupLayoutPage() {
  TReportSheet& l = *fPrintLayout;
  // A11 the running page number, B11 the page within the sheet (not for a block of rows).
  const int pages[2] = {PrintPageNumber(), fRowBlockMode == 0 ? PageNumber() : 0};
  for (int i = 0; i < 2; ++i) {
    const int col = i == 0 ? kLayoutPageCol : kLayoutSubPageCol;
    if (pages[i] > 0)
      l.SetCellValue(kLayoutPageRow, col, pages[i]);
    else
      l.ClearCell(kLayoutPageRow, col, true, false);
  }
}

int TCustumDBSheet::StyleAtGrid(int gridCol, int gridRow) {
  TGridCellInfo info;
  GridCellInfo(gridCol, gridRow, info);
  if (info.RealCol >= 0) return GetCell(info.MajorRow, info.RealCol)->StyleIndex;
  return LayoutCtrl() ? LayoutCtrl()->GetLayoutCellStyle(gridCol, gridRow) : 0;
}

void TCustumDBSheet::SetSeparatorStyles(bool closesWithData) {
  TReportSheet& l = *fPrintLayout;
  const TPrintedPage page = fPages.empty() ? TPrintedPage{} : fPages[static_cast<std::size_t>(fPageIndex)];
  const bool hasData = page.Last >= page.First;
  // Row 10 meets the page's first data row below the header, row 20 its last above the footer.
  const bool take[2] = {hasData && fHeaderHeight > 0, hasData && closesWithData && fFooterHeight > 0};
  const int gridRow[2] = {hasData ? RecordToRow(page.First, false) : 0, hasData ? RecordToRow(page.Last, true) : 0};
  for (int i = 0; i < 2; ++i) {
    const std::vector<int>& own = fSeparatorStyles[i];
    for (int c = 1; c < l.ColCount() && c < static_cast<int>(own.size()); ++c) {
      const int style = take[i] && c + 2 < ColCount() ? StyleAtGrid(c + 2, gridRow[i]) : own[static_cast<std::size_t>(c)];
      if (l.GetCell(10 + 10 * i, c)->StyleIndex != style) l.SetCellStyle(10 + 10 * i, c, true, style);
    }
  }
}
