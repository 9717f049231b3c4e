// The progress window of one print, which runs the print once shown.
#include "dialogs/ZoPrintingForm.h"

#include "dialogs/PrinterObject.h"
#include "platform/Log.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs one print job inside a small progress dialog. The caller sets the job with SetPrintJob or
// SetPrintMethod before showing the window; the first show posts this event, and its delivery
// calls RunPrint on the GUI thread. The printer object's Printing flag links window and job:
// RunPrint sets it, and cancelling clears it for the job to notice.
const QEvent::Type kRunPrintEvent = static_cast<QEvent::Type>(QEvent::User + 0x400);

}  // namespace

TZoPrintingForm::TZoPrintingForm(TPrinterObject& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
  setWindowTitle(QString::fromUtf8("印刷"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  PrintingLabel = new QLabel(QString::fromUtf8("印刷中です．．．"), this);
  PrintingLabel->setObjectName(QStringLiteral("PrintingLabel"));
  PrintingNumber = new QLabel(this);
  PrintingNumber->setObjectName(QStringLiteral("PrintingNumber"));
  PrintingNumber->setMinimumWidth(80);
  PrintCancelBtn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  PrintCancelBtn->setObjectName(QStringLiteral("PrintCancelBtn"));
  connect(PrintCancelBtn, &QPushButton::clicked, this, &TZoPrintingForm::PrintCancelBtnClick);
  auto* row = new QHBoxLayout;
  row->addWidget(PrintingLabel);
  row->addWidget(PrintingNumber);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(PrintCancelBtn);
  buttons->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(row);
  all->addLayout(buttons);
  setMinimumWidth(260);
}

void TZoPrintingForm::SetPrintJob(const TPrintParams& params, std::function<void(const TPrintParams&)> callback) {
  params_ = params;
  callback_ = std::move(callback);
  method_ = nullptr;
}

void TZoPrintingForm::SetPrintMethod(std::function<void()> method) {
  method_ = std::move(method);
  callback_ = nullptr;
}

void TZoPrintingForm::ShowPageNumber(int n) {
  PrintingNumber->setText(QStringLiteral("(%1)").arg(n));
  // Paints immediately, because the job occupies the event loop's thread and an ordinary update
  // could wait.
  PrintingNumber->repaint();
}

void TZoPrintingForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window hidden and shown again must not print a second time.
  if (started_) return;
  started_ = true;
  // Posting lets showEvent return before the job starts; Qt takes ownership of the event and
  // deletes it.
  QCoreApplication::postEvent(this, new QEvent(kRunPrintEvent));
}

void TZoPrintingForm::customEvent(QEvent* event) {
  if (event->type() != kRunPrintEvent) return QDialog::customEvent(event);
  RunPrint();
}

void TZoPrintingForm::RunPrint() {
  running_ = true;
  printer_.Printing = true;
  try {
    if (callback_)
      callback_(params_);
    else if (method_)
      method_();
  } catch (const std::exception&) {
    // Under the event loop nothing may escape; the run reports its own printer faults.
    vela::LogCaught(lcApp(), "print run failed");
  }
  printer_.Printing = false;
  running_ = false;
  // The result is Accepted after a finished, cancelled or failed run alike, so it does not tell
  // them apart.
  done(QDialog::Accepted);
}

// Only clears the flag; the window closes when the job returns to RunPrint.
void TZoPrintingForm::PrintCancelBtnClick() { printer_.Printing = false; }

void TZoPrintingForm::reject() {
  // While the run goes on the window stays until the loop has seen the cleared flag.
  if (running_) {
    PrintCancelBtnClick();
    return;
  }
  QDialog::reject();
}
