// The printer row of the print dialogs and the check of their OK.
#include "dialogs/PrinterChoice.h"

#include "dialogs/PrinterObject.h"
#include "foundation/FileHelpers.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Gives the print dialogs a printer row that works directly on the shared printer object. Picking
// a printer takes effect there at once, and the handlers then call RefreshPrinters to read the
// list again and show its state. ConfirmPrinter is the last step before closing with OK, and done
// drops whatever was left unapplied.
void Say(const char* utf8, int type) { ShowMessageDialog(vela::SjisFromUtf8(utf8), type, vela::mbOK); }

}  // namespace

TZoPrinterChoiceBase::TZoPrinterChoiceBase(TPrinterObject& printer, QWidget* parent)
    : QDialog(parent), printer_(printer) {
  setWindowTitle(QString::fromUtf8("印刷"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  PrinterNameBox = new QComboBox(this);
  PrinterNameBox->setObjectName(QStringLiteral("PrinterNameBox"));
  PrinterNameBox->setMaxVisibleItems(12);
  PrinterNameBox->setMinimumWidth(260);
  PortNameLabel = new QLabel(this);
  PortNameLabel->setObjectName(QStringLiteral("PortNameLabel"));
  // Gets no click handler here, unlike the other two buttons.
  OKBtn = new QPushButton(QString::fromUtf8("　ＯＫ　"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  PrinterBtn = new QPushButton(QString::fromUtf8("プリンタ設定"), this);
  PrinterBtn->setObjectName(QStringLiteral("PrinterBtn"));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PrinterBtn, &QPushButton::clicked, this, &TZoPrinterChoiceBase::PrinterBtnClick);
  connect(PrinterNameBox, &QComboBox::currentIndexChanged, this, &TZoPrinterChoiceBase::PrinterNameBoxChange);
}

void TZoPrinterChoiceBase::RefreshPrinters() {
  if (refilling_) return;
  // Clearing and filling the box emits currentIndexChanged. Without this flag PrinterNameBoxChange
  // would take the first name added as the user's choice and reset the printer's settings.
  refilling_ = true;
  PrinterNameBox->setEnabled(true);
  PrinterNameBox->clear();
  try {
    for (const QString& name : printer_.PrinterNames()) PrinterNameBox->addItem(name);
    // Asked only after PrinterNames, which reads the list again and may move the chosen printer to
    // another index.
    PrinterNameBox->setCurrentIndex(printer_.PrinterIndex());
  } catch (const EPrinterError&) {
    vela::LogCaught(lcApp(), "printer list not read");
    // Names added before the failure are removed too; the disabled box then makes the port label
    // empty.
    PrinterNameBox->clear();
    PrinterNameBox->setEnabled(false);
  }
  PortNameLabel->setText(PrinterNameBox->isEnabled() ? printer_.PortName() : QString());
  refilling_ = false;
}

void TZoPrinterChoiceBase::PrinterNameBoxChange(int index) {
  if (refilling_ || index < 0) return;
  printer_.SetPrinterIndex(index);
  RefreshPrinters();
}

void TZoPrinterChoiceBase::PrinterBtnClick() {
  if (!printer_.CurrentWorks()) {
    Say("有効なプリンタが登録されていません。", vela::mtWarning);
    return;
  }
  if (printer_.RunPrinterSetup()) {
    // A paper the printer does not offer resets the printer to its own settings.
    if (printer_.PaperIndex() < 0) printer_.SetPrinterIndex(printer_.PrinterIndex());
  }
  printer_.ApplyPending();
  // Stores the new paper and orientation, so ConfirmPrinter does not report a change made through
  // this button.
  printer_.CapturePrinterSettings();
  RefreshPrinters();
}

bool TZoPrinterChoiceBase::ConfirmPrinter() {
  // Kept before anything is applied, because CapturePrinterSettings below overwrites the stored
  // values they are compared with.
  const int storedCode = printer_.StoredPaperCode;
  const int storedOrientation = printer_.StoredOrientation;
  printer_.ApplyPending();
  RefreshPrinters();
  if (!printer_.CurrentWorks()) {
    Say("設定されたプリンタは動作していません。\r\n\r\nプリンタ設定でプリンタを変更してください。", vela::mtInformation);
    return false;
  }
  // Captured before the comparison, so each change is reported once: with 9 stored and 8 applied,
  // the first OK warns and stores 8, and a second OK finds them equal and passes.
  printer_.CapturePrinterSettings();
  if (printer_.StoredPaperCode != storedCode) {
    Say("用紙サイズが変わりました。プリンタ設定で確認してください。", vela::mtInformation);
    return false;
  }
  if (printer_.StoredOrientation != storedOrientation) {
    Say("用紙の向きが変わりました。プリンタ設定で確認してください。", vela::mtInformation);
    return false;
  }
  return true;
}

void TZoPrinterChoiceBase::done(int result) {
  // After a passed ConfirmPrinter the pending settings equal the applied ones, so this changes
  // something only when the dialog closes another way.
  printer_.DiscardPending();
  QDialog::done(result);
}
