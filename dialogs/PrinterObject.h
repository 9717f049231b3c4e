#pragma once
// The printer object the print dialogs and the print run share: the printers offered (the
// installed ones and, always, the PDF printer), the chosen one, its paper, bin and
// orientation as pending settings that Apply makes the job's, and the paper code and
// orientation the main window stores. The print run opens its jobs here: a PDF job writes a
// temporary file beside the chosen one and only a finished job replaces that file.
#include "platform/Printer.h"

#include <QPageSize>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPrinter;

// A failure of the printer object itself (no printer list, a printer that cannot be read).
class EPrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A paper the chosen printer offers: its name, the Windows paper code (256 for a size
// without one) and the size.
struct TPaperChoice {
  QString Name;
  int Code = 9;
  QPageSize Size;
};

constexpr int kUserPaperCode = 256;

class TPrinterObject {
 public:
  TPrinterObject();
  ~TPrinterObject();
  TPrinterObject(const TPrinterObject&) = delete;
  TPrinterObject& operator=(const TPrinterObject&) = delete;

  // Hooks: the printer list (may throw EPrinterError).
  std::function<std::vector<vela::TPrinterChoice>()> ListPrinters;
  // A PDF job without a file asks for one in the save dialog; else it is not begun.
  bool AsksPdfFileName = false;
  // Where that dialog opens (the document's folder); empty: the working folder.
  std::filesystem::path PdfFolder;
  // The paper sources of an installed printer (unset: none).
  std::function<std::vector<QString>(const QString& printerName)> ListBins;

  // ---- printers ----
  // Reads the list again and keeps the chosen printer by name (else the first installed one).
  void Refresh();
  std::vector<QString> PrinterNames();  // throws EPrinterError
  bool Installed();                     // some printer is offered
  int PrinterIndex() const { return index_; }
  // Chooses a printer; its settings go back to the printer's defaults.
  void SetPrinterIndex(int index);
  bool CurrentWorks();  // the chosen printer is still offered
  bool IsPdf() const;
  QString PrinterName() const;
  QString PortName() const;
  // The file a PDF job writes (empty: asked when the job begins).
  const std::filesystem::path& PdfFile() const { return pdfFile_; }
  void SetPdfFile(const std::filesystem::path& file) { pdfFile_ = file; }
  bool RunPrinterSetup();

  // ---- device settings (pending until Apply) ----
  std::vector<TPaperChoice> Papers() const;
  int PaperIndex() const;  // -1: the current size is not in the list
  void SetPaperIndex(int index);
  void SetPaperCode(int code);
  int PaperCode() const;  // 256 for a size without a code
  QSizeF PaperSizeMm() const;  // the pending paper as it lies (orientation applied)
  std::vector<QString> Bins() const;  // empty: the printer offers no choice (the PDF printer)
  int BinIndex() const { return pending_.Bin; }
  void SetBinIndex(int index) { pending_.Bin = index; }
  // The paper source a job takes from; empty: the printer's own.
  QString AppliedBin() const;
  bool SupportsOrientation() const { return true; }
  int Orientation() const { return pending_.Orientation; }  // 1 portrait, 2 landscape
  void SetOrientation(int orientation) { pending_.Orientation = orientation == 2 ? 2 : 1; }
  void ApplyPending() { applied_ = pending_; }
  void DiscardPending() { pending_ = applied_; }
  int AppliedPaperCode() const;
  int AppliedOrientation() const { return applied_.Orientation; }

  // ---- what the main window stores ----
  int StoredPaperCode = 9;
  int StoredOrientation = 1;
  void CapturePrinterSettings();
  void RestorePrinterSettings();
  // Orientation 0 leaves the printer as it is.
  void ApplyPaperSettings(int paperCode, int orientation);
  // Set while a print runs; Cancel of the printing window clears it.
  bool Printing = false;

  // ---- jobs ----
  // A printer for a job with the applied settings; for the PDF printer, writing `target` (the
  // temporary file of the job). Resolution: the printer's; 600 dpi for PDF.
  std::unique_ptr<QPrinter> MakeJobPrinter(const std::filesystem::path& target) const;
  vela::TPageMetrics Metrics() const;  // of the applied settings

 private:
  struct TSettings {
    QPageSize Size{QPageSize::A4};
    int Orientation = 1;
    int Bin = -1;
  };
  TSettings DefaultsOf(int index) const;
  std::vector<vela::TPrinterChoice> list_;
  bool listRead_ = false;
  int index_ = -1;
  TSettings applied_, pending_;
  std::filesystem::path pdfFile_;
  mutable QString binsOf_;  // the printer whose sources bins_ holds
  mutable std::vector<QString> bins_;
};

// The program's printer object, shared by the document windows and the print dialogs. A PDF
// job asks for its file in the save dialog.
TPrinterObject& ProgramPrinter();
// The save dialog for a PDF job's file, opened in folder; empty when cancelled.
QString PdfFileDialog(const std::filesystem::path& folder);
