#pragma once
// The printer layer: installed printers through QPrinterInfo and, always, a PDF printer that
// writes a file. Documents keep Windows paper codes (9 A4, 8 A3, 12 B4, 13 B5, 11 A5, 1 Letter)
// and orientations (1 portrait, 2 landscape, 0 not chosen); this layer maps them to page sizes.
// 12 and 13 are the Japanese B4 and B5 (257 x 364 mm, 182 x 257 mm), as on Windows.
#include <QPageSize>
#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

class QPrinter;

namespace vela {

// The page size a paper code stands for; A4 for a code this layer does not know.
QPageSize::PageSizeId PageSizeOfPaperCode(int code);
// Whether the code is one of the mapped ones.
bool IsKnownPaperCode(int code);
// The paper code of a page size; 0 for a size without a code.
int PaperCodeOfPageSize(const QPageSize& size);

// One printer the print dialogs offer.
struct TPrinterChoice {
  QString Name;
  bool Pdf = false;  // the PDF printer: writes a file
};
// The caption of the PDF printer.
QString PdfPrinterName();
// The installed printers, then the PDF printer (always there).
std::vector<TPrinterChoice> AvailablePrinters();
// Whether an installed printer is the default one.
bool UsablePrinter();

// A printer on the installed default printer, or the PDF printer when none is installed.
std::unique_ptr<QPrinter> MakeDefaultPrinter();
// A PDF printer writing `file`: full page (the sheet places its own margins), 600 dpi.
std::unique_ptr<QPrinter> MakePdfPrinter(const std::filesystem::path& file);
// Paper and orientation onto the printer: orientation 0 leaves the orientation as it is, an
// unknown paper code leaves the page size.
void ApplyPaper(QPrinter& printer, int paperCode, int orientation);
// The printer's paper code (9 when its size has none) and orientation (1 portrait, 2 landscape).
void CapturePaper(const QPrinter& printer, int& paperCode, int& orientation);

// What a sheet needs of the printer to lay out pages: lengths in 0.01 mm.
struct TPageMetrics {
  int DpiX = 96;
  int DpiY = 96;
  int PrintableWidth = 0;   // the area the printer can mark
  int PrintableHeight = 0;
  int PaperWidth = 0;       // the sheet of paper
  int PaperHeight = 0;
  long double OffsetX = 0;  // where the printable area begins on the paper
  long double OffsetY = 0;
};
TPageMetrics PageMetricsOf(const QPrinter& printer);
// The metrics of a paper of a known code at a resolution, printable to its edges (an image
// standing in for the printer, a preview).
TPageMetrics PaperMetrics(int paperCode, int orientation, int dpi);

}  // namespace vela
