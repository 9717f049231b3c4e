// The layout designer's page setup and preview, on the printer object the designer was given
// or one of its own (dialogs/ZoLayoutForm.h).
#include "dialogs/ZoLayoutForm.h"

#include "dialogs/PrintJob.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoPageSetupForm.h"
#include "dialogs/ZoPreviewForm.h"
#include "dialogs/ZoPrintEasySetForm.h"
#include "dialogs/ZoPrintingForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/SystemCtrl.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace {

int Say(const char* utf8, int type) { return ShowMessageDialog(vela::SjisFromUtf8(utf8), type, vela::mbOK); }

}  // namespace

TPrinterObject& TZoLayoutForm::Printer() {
  if (printer_) return *printer_;
  if (!ownPrinter_) {
    ownPrinter_ = std::make_unique<TPrinterObject>();
    ownPrinter_->Refresh();
    ownPrinter_->CapturePrinterSettings();
  }
  return *ownPrinter_;
}

bool TZoLayoutForm::EditPageSetup() {
  if (state_ < 0) return false;
  TPrinterObject& printer = Printer();
  if (!printer.Installed()) {
    Say("プリンタが登録されていません。", vela::mtWarning);
    return false;
  }
  TReportSheet& s = *sheet_;
  const bool inch = s.SystemCtrl() && s.SystemCtrl()->InchInput() != 0;
  TZoPageSetupForm form(printer, this);
  form.Prepare({.Margins = s.PrintMargins(), .Inch = inch, .PaperCode = s.PaperSize(), .Orientation = s.PaperOrientation()});
  form.PaperSave->setChecked(s.PaperOrientation() != 0);
  const int result = vela::TDialogService::RunDialog(form);
  if (result != QDialog::Accepted) return false;
  const std::array<int, 4> m = form.Margins();
  s.SetPrintMargins(m);
  if (form.PaperSave->isEnabled() && form.PaperSave->isChecked()) {
    s.SetPaperSize(form.PaperCode());
    s.SetPaperOrientation(form.Orientation());
  } else {
    // Not kept: the layout prints on the paper the main window stores.
    s.SetPaperSize(kDefaultPaperSize);
    s.SetPaperOrientation(0);
  }
  s.SetModified(true);
  return true;
}

// Something to print and a printer to print it on; else the reason is told.
bool TZoLayoutForm::CanPrintLayout() {
  if (state_ < 0 || !sheet_->HasPrintArea()) {
    Say("対象データがありません。", vela::mtInformation);
    return false;
  }
  if (!Printer().Installed()) {
    Say("プリンタが登録されていません。", vela::mtWarning);
    return false;
  }
  return true;
}

void TZoLayoutForm::PreviewCommand() {
  if (!CanPrintLayout()) return;
  TPrinterObject& printer = Printer();
  if (!printer.CurrentWorks()) {
    Say("設定されたプリンタは動作していません。", vela::mtWarning);
    return;
  }
  int result = QDialog::Rejected;
  {
    TZoPreviewForm form(printer, this);
    if (!form.StartPreview(sheet_, sheet_->PaperSize(), sheet_->PaperOrientation())) return;
    result = vela::TDialogService::RunDialog(form);
  }
  // " 印刷 " closes the preview with OK: the print command follows.
  if (result == QDialog::Accepted) PrintCommand();
}

void TZoLayoutForm::PrintCommand() {
  if (!CanPrintLayout()) return;
  TPrinterObject& printer = Printer();
  {
    // The printer choice checks the layout's paper (or the stored one) against the printer.
    TZoPrintEasySetForm choice(printer, this);
    choice.Prepare(sheet_->PaperSize(), sheet_->PaperOrientation());
    const int answer = vela::TDialogService::RunDialog(choice);
    if (answer != QDialog::Accepted) return;
  }
  std::string errorText;
  TZoPrintingForm printing(printer, this);
  printing.SetPrintMethod([&] { PrintLayoutJob(printer, &errorText, [&printing](int n) { printing.ShowPageNumber(n); }); });
  printing.exec();
  if (!errorText.empty()) ShowMessageDialogUtf8(errorText, vela::mtError, vela::mbOK);
}

// Runs while the printing window has set the printing flag; its Cancel clears the flag.
bool TZoLayoutForm::PrintLayoutJob(TPrinterObject& printer, std::string* errorText,
                                   const std::function<void(int)>& showPage) {
  const vela::TPageMetrics metrics = printer.Metrics();
  if (metrics.DpiX < 1 || metrics.DpiY < 1) return false;
  TPrintJob job(printer);
  if (!sheet_->BeginPrint(metrics)) return false;
  if (!job.Begin(QStringLiteral("Vela Layout"), errorText)) {  // declined: nothing to say
    sheet_->EndPrint();
    return false;
  }
  int pages = 0;
  try {
    while (printer.Printing) {
      QCoreApplication::processEvents();
      if (!printer.Printing) break;
      ++pages;
      if (showPage) showPage(pages);
      if (pages > 1) job.NewPage();
      sheet_->DrawToCanvas(job.Canvas(), QRect(0, 0, job.Printer().width(), job.Printer().height()));
      if (!printer.Printing || !sheet_->HasMorePages(true) || !sheet_->NextPage()) break;
    }
  } catch (const std::exception& e) {
    vela::LogCaught(lcApp(), std::string("layout print stopped: ") + e.what());
    job.Abort();
    sheet_->EndPrint();
    printer.Printing = false;
    if (errorText) *errorText = "プリンタ異常が発生しました。印刷を中断します。";
    return false;
  }
  const bool sent = printer.Printing;
  sheet_->EndPrint();
  if (!sent) {
    job.Abort();
    return false;
  }
  return job.End(errorText);
}
