// Paper codes, the printers offered and the page metrics of a printer.
#include "platform/Printer.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace vela {

namespace {

// Translates between Windows paper codes and Qt page sizes, builds printers, and reports their
// geometry in hundredths of a millimetre. One code table serves both directions, so a new paper
// needs a single entry there. ApplyPaper and CapturePaper carry code and orientation to and from a
// printer. The metrics come either from a live printer or from a paper code alone.
struct TPaperEntry {
  int Code;
  QPageSize::PageSizeId Id;
};
constexpr TPaperEntry kPapers[] = {
    {1, QPageSize::Letter}, {5, QPageSize::Legal}, {8, QPageSize::A3},  {9, QPageSize::A4},
    {11, QPageSize::A5},    {12, QPageSize::JisB4}, {13, QPageSize::JisB5},
};

// Rounds instead of truncating, so 215.9 mm held as 215.89999 still gives 21590.
int MmToMmm(qreal mm) { return static_cast<int>(std::lround(mm * 100)); }

}  // namespace

QPageSize::PageSizeId PageSizeOfPaperCode(int code) {
  for (const auto& p : kPapers)
    if (p.Code == code) return p.Id;
  return QPageSize::A4;
}

bool IsKnownPaperCode(int code) {
  for (const auto& p : kPapers)
    if (p.Code == code) return true;
  return false;
}

// An exact id wins; only then does a second pass accept a size with the same dimensions under
// another id, such as a custom one.
int PaperCodeOfPageSize(const QPageSize& size) {
  for (const auto& p : kPapers)
    if (p.Id == size.id()) return p.Code;
  for (const auto& p : kPapers)
    if (QPageSize(p.Id).isEquivalentTo(size)) return p.Code;
  return 0;
}

QString PdfPrinterName() { return QStringLiteral("PDF"); }

std::vector<TPrinterChoice> AvailablePrinters() {
  std::vector<TPrinterChoice> out;
  // The flag, not the name, tells the file-writing entry apart, since an installed printer may
  // also be called "PDF".
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) out.push_back({info.printerName(), false});
  out.push_back({PdfPrinterName(), true});
  return out;
}

bool UsablePrinter() {
  // Printers can be installed without one being the default, so both are checked before
  // MakeDefaultPrinter uses the default.
  return !QPrinterInfo::availablePrinters().isEmpty() && !QPrinterInfo::defaultPrinter().isNull();
}

std::unique_ptr<QPrinter> MakeDefaultPrinter() {
  if (UsablePrinter()) return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  return printer;
}

std::unique_ptr<QPrinter> MakePdfPrinter(const std::filesystem::path& file) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(file.string()));
  printer->setResolution(600);
  printer->setFullPage(true);
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  return printer;
}

void ApplyPaper(QPrinter& printer, int paperCode, int orientation) {
  // PageSizeOfPaperCode would turn an unknown code into A4, so the check has to come first to keep
  // the printer's own size.
  if (IsKnownPaperCode(paperCode)) printer.setPageSize(QPageSize(PageSizeOfPaperCode(paperCode)));
  if (orientation == 1) printer.setPageOrientation(QPageLayout::Portrait);
  if (orientation == 2) printer.setPageOrientation(QPageLayout::Landscape);
}

void CapturePaper(const QPrinter& printer, int& paperCode, int& orientation) {
  const QPageLayout layout = printer.pageLayout();
  paperCode = PaperCodeOfPageSize(layout.pageSize());
  if (paperCode == 0) paperCode = 9;
  orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
}

TPageMetrics PageMetricsOf(const QPrinter& printer) {
  TPageMetrics m;
  m.DpiX = printer.logicalDpiX();
  m.DpiY = printer.logicalDpiY();
  const QRectF paper = printer.paperRect(QPrinter::Millimeter);
  const QRectF page = printer.pageRect(QPrinter::Millimeter);
  m.PaperWidth = MmToMmm(paper.width());
  m.PaperHeight = MmToMmm(paper.height());
  m.PrintableWidth = MmToMmm(page.width());
  m.PrintableHeight = MmToMmm(page.height());
  // With a full page the painter's origin is the paper's corner.
  if (!printer.fullPage()) {
    // Left unrounded, unlike the sizes: a margin of 4.233 mm gives about 423.3.
    m.OffsetX = (page.left() - paper.left()) * 100;
    m.OffsetY = (page.top() - paper.top()) * 100;
  }
  return m;
}

TPageMetrics PaperMetrics(int paperCode, int orientation, int dpi) {
  TPageMetrics m;
  m.DpiX = m.DpiY = dpi;
  QSizeF mm = QPageSize(PageSizeOfPaperCode(paperCode)).size(QPageSize::Millimeter);
  // The page sizes in the table are upright, so landscape swaps the sides: A4 becomes 29700 by
  // 21000. Orientation 0 stays upright.
  if (orientation == 2) mm.transpose();
  m.PaperWidth = m.PrintableWidth = MmToMmm(mm.width());
  m.PaperHeight = m.PrintableHeight = MmToMmm(mm.height());
  return m;
}

}  // namespace vela
