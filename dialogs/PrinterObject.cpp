// The printer object: printers offered, the chosen one, its paper, bin and orientation.
#include "dialogs/PrinterObject.h"

#include "platform/DialogService.h"
#include "platform/PaperSources.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Keeps the chosen printer and two sets of its settings: pending_, which the dialogs edit, and
// applied_, from which MakeJobPrinter sets up a job. ApplyPending and DiscardPending copy one over
// the other, and SetPrinterIndex resets both. The chosen printer is a position in list_, so
// Refresh has to find it again by name after each reading. Papers are worked out anew on each
// call, while bins are remembered for one printer.
constexpr int kCodes[] = {9, 8, 12, 13, 11, 1, 5};

QPrinterInfo InfoOf(const QString& name) { return QPrinterInfo::printerInfo(name); }

}  // namespace

TPrinterObject::TPrinterObject() : ListPrinters(vela::AvailablePrinters), ListBins(vela::PaperSourcesOf) {}
TPrinterObject::~TPrinterObject() = default;

void TPrinterObject::Refresh() {
  // The name is taken before the list is replaced, since index_ means nothing in the new one.
  const QString chosen = index_ >= 0 && index_ < static_cast<int>(list_.size()) ? list_[index_].Name : QString();
  // If the hook throws, list_ and index_ keep their former state.
  list_ = ListPrinters ? ListPrinters() : std::vector<vela::TPrinterChoice>{};
  listRead_ = true;
  int found = -1;
  for (int i = 0; i < static_cast<int>(list_.size()); ++i)
    if (list_[i].Name == chosen && !chosen.isEmpty()) found = i;
  if (found >= 0) {
    // Only the position is updated; the paper, bin and orientation set for this printer stay.
    index_ = found;
    return;
  }
  index_ = -1;
  if (list_.empty()) return;
  // The installed default printer first, else the first one, else the PDF printer.
  const QString def = QPrinterInfo::defaultPrinterName();
  for (int i = 0; i < static_cast<int>(list_.size()); ++i)
    if (!list_[i].Pdf && list_[i].Name == def) found = i;
  // Goes through SetPrinterIndex because a different printer must not inherit the settings of the
  // lost one.
  SetPrinterIndex(found >= 0 ? found : 0);
}

std::vector<QString> TPrinterObject::PrinterNames() {
  Refresh();
  std::vector<QString> names;
  for (const auto& p : list_) names.push_back(p.Name);
  return names;
}

bool TPrinterObject::Installed() {
  try {
    // Reads the list only if that was never done, so later calls answer from the last reading.
    if (!listRead_) Refresh();
  } catch (const EPrinterError&) {
    return false;
  }
  return !list_.empty();
}

void TPrinterObject::SetPrinterIndex(int index) {
  if (index < 0 || index >= static_cast<int>(list_.size())) return;
  index_ = index;
  // Both sets are replaced, so settings not yet applied are lost as well, and the bin goes back to
  // -1.
  applied_ = pending_ = DefaultsOf(index);
}

// The PDF printer, and an installed one without a valid default size, get A4. Orientation starts
// as portrait for all printers.
TPrinterObject::TSettings TPrinterObject::DefaultsOf(int index) const {
  TSettings s;
  if (!list_[index].Pdf) {
    const QPrinterInfo info = InfoOf(list_[index].Name);
    if (!info.isNull() && info.defaultPageSize().isValid()) s.Size = info.defaultPageSize();
  }
  return s;
}

bool TPrinterObject::CurrentWorks() {
  try {
    Refresh();
  } catch (const EPrinterError&) {
    return false;
  }
  // Refresh falls back to another printer when the chosen one is gone, so the result is false only
  // when the list is empty or cannot be read.
  return index_ >= 0;
}

bool TPrinterObject::IsPdf() const { return index_ >= 0 && index_ < static_cast<int>(list_.size()) && list_[index_].Pdf; }

QString TPrinterObject::PrinterName() const {
  return index_ >= 0 && index_ < static_cast<int>(list_.size()) ? list_[index_].Name : QString();
}

QString TPrinterObject::PortName() const {
  if (index_ < 0) return {};
  if (IsPdf()) return pdfFile_.empty() ? QStringLiteral("FILE:") : QString::fromStdString(pdfFile_.string());
  return InfoOf(PrinterName()).location();
}

bool TPrinterObject::RunPrinterSetup() {
  if (IsPdf()) {
    const QString file = PdfFileDialog(PdfFolder);
    if (file.isEmpty()) return false;
    // The file name is no pending setting: it holds at once, and DiscardPending does not take it
    // back.
    pdfFile_ = file.toStdString();
    return true;
  }
  // The dialog works on a throwaway printer that starts from the applied settings; what the user
  // accepts is copied to pending_ only.
  auto printer = MakeJobPrinter({});
  QPrintDialog dialog(printer.get());
  if (vela::TDialogService::RunDialog(dialog) != QDialog::Accepted) return false;
  pending_.Size = printer->pageLayout().pageSize();
  SetOrientation(printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
  return true;
}

std::vector<TPaperChoice> TPrinterObject::Papers() const {
  std::vector<TPaperChoice> out;
  if (index_ < 0) return out;
  if (!IsPdf()) {
    for (const QPageSize& size : InfoOf(PrinterName()).supportedPageSizes()) {
      const int code = vela::IsKnownPaperCode(vela::PaperCodeOfPageSize(size)) && size.id() != QPageSize::Custom
                           ? vela::PaperCodeOfPageSize(size)
                           : kUserPaperCode;
      out.push_back({size.name(), code, size});
    }
    // A printer that reports no sizes falls through to the built-in list, as the PDF printer does.
    if (!out.empty()) return out;
  }
  for (int code : kCodes) {
    const QPageSize size(vela::PageSizeOfPaperCode(code));
    out.push_back({size.name(), code, size});
  }
  out.push_back({QString::fromUtf8("ユーザー定義サイズ"), kUserPaperCode,
                 QPageSize(QSizeF(210, 210), QPageSize::Millimeter, QStringLiteral("User"))});
  return out;
}

int TPrinterObject::PaperIndex() const {
  const auto papers = Papers();
  // Two names can share one size, so a match of both size and name is tried first. The second pass
  // accepts the size alone.
  for (int i = 0; i < static_cast<int>(papers.size()); ++i)
    if (papers[i].Size.isEquivalentTo(pending_.Size) && papers[i].Size.name() == pending_.Size.name()) return i;
  for (int i = 0; i < static_cast<int>(papers.size()); ++i)
    if (papers[i].Size.isEquivalentTo(pending_.Size)) return i;
  return -1;
}

void TPrinterObject::SetPaperIndex(int index) {
  const auto papers = Papers();
  if (index >= 0 && index < static_cast<int>(papers.size())) pending_.Size = papers[index].Size;
}

void TPrinterObject::SetPaperCode(int code) {
  // A code that is not known leaves the pending paper as it was.
  if (vela::IsKnownPaperCode(code)) pending_.Size = QPageSize(vela::PageSizeOfPaperCode(code));
}

int TPrinterObject::PaperCode() const {
  const int i = PaperIndex();
  if (i >= 0) return Papers()[i].Code;
  return vela::IsKnownPaperCode(vela::PaperCodeOfPageSize(pending_.Size)) ? vela::PaperCodeOfPageSize(pending_.Size)
                                                                          : kUserPaperCode;
}

// PaperCode looks only at pending_, so the applied settings are put there for the call and the
// pending ones restored afterwards. The object is unchanged for the caller.
int TPrinterObject::AppliedPaperCode() const {
  const TSettings keep = pending_;
  auto* self = const_cast<TPrinterObject*>(this);
  self->pending_ = applied_;
  const int code = PaperCode();
  self->pending_ = keep;
  return code;
}

QSizeF TPrinterObject::PaperSizeMm() const {
  QSizeF mm = pending_.Size.size(QPageSize::Millimeter);
  // The page size is kept upright and turned only here: A4 landscape gives 297 x 210 instead of
  // 210 x 297.
  if (pending_.Orientation == 2) mm.transpose();
  return mm;
}

std::vector<QString> TPrinterObject::Bins() const {
  if (index_ < 0 || IsPdf() || !ListBins) return {};
  // Asked once per printer: CUPS may have to ask the printer itself.
  if (binsOf_ != PrinterName() || PrinterName().isEmpty()) {
    bins_ = ListBins(PrinterName());
    binsOf_ = PrinterName();
  }
  return bins_;
}

QString TPrinterObject::AppliedBin() const {
  const auto bins = Bins();
  // A bin of -1, or one beyond the present list, gives an empty name.
  return applied_.Bin >= 0 && applied_.Bin < static_cast<int>(bins.size()) ? bins[static_cast<std::size_t>(applied_.Bin)]
                                                                          : QString();
}

void TPrinterObject::CapturePrinterSettings() {
  StoredPaperCode = AppliedPaperCode();
  StoredOrientation = applied_.Orientation;
}

void TPrinterObject::RestorePrinterSettings() {
  ApplyPaperSettings(StoredPaperCode, StoredOrientation);
  // Captured again because an unknown stored code does not change the paper; the stored values
  // then match what is really applied.
  CapturePrinterSettings();
}

void TPrinterObject::ApplyPaperSettings(int paperCode, int orientation) {
  // Returns before the paper is touched, so 0 ignores paperCode as well.
  if (orientation == 0) return;
  SetPaperCode(paperCode);
  SetOrientation(orientation);
  // Applies all pending settings, so a bin chosen but not yet applied takes effect here too.
  ApplyPending();
}

std::unique_ptr<QPrinter> TPrinterObject::MakeJobPrinter(const std::filesystem::path& target) const {
  std::unique_ptr<QPrinter> printer;
  // Without a chosen printer a PDF printer is made, so callers get a usable object in any case.
  if (IsPdf() || index_ < 0) {
    printer = vela::MakePdfPrinter(target);
  } else {
    printer = std::make_unique<QPrinter>(InfoOf(PrinterName()), QPrinter::HighResolution);
  }
  printer->setPageSize(applied_.Size);
  printer->setPageOrientation(applied_.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!IsPdf()) vela::ApplyPaperSource(*printer, AppliedBin());
  return printer;
}

vela::TPageMetrics TPrinterObject::Metrics() const {
  // Nothing is printed on this printer, so it needs no target file.
  auto printer = MakeJobPrinter({});
  return vela::PageMetricsOf(*printer);
}

QString PdfFileDialog(const std::filesystem::path& folder) {
  return vela::TDialogService::ChooseSaveFile(nullptr, QString::fromStdString(folder.string()), QStringLiteral("PDF (*.pdf)"),
                                              QString::fromUtf8("印刷"));
}

TPrinterObject& ProgramPrinter() {
  static TPrinterObject printer;
  // Set on each call, so switching it off lasts only until the next call. Other TPrinterObject
  // instances start with it off.
  printer.AsksPdfFileName = true;
  return printer;
}
