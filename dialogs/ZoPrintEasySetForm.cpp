// The printer choice shown before a layout prints.
#include "dialogs/ZoPrintEasySetForm.h"

#include "dialogs/PrinterObject.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Arranges the printer widgets supplied by the base class into a small dialog and handles its OK.
// The caller runs Prepare before showing it, which sets the paper on the shared printer object and
// then refreshes the printer list. OK closes the dialog only when the base class's ConfirmPrinter
// agrees.
TZoPrintEasySetForm::TZoPrintEasySetForm(TPrinterObject& printer, QWidget* parent)
    : TZoPrinterChoiceBase(printer, parent) {
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QString::fromUtf8("名前"), this), 0, 0);
  grid->addWidget(PrinterNameBox, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("場所"), this), 1, 0);
  grid->addWidget(PortNameLabel, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PrinterBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &TZoPrintEasySetForm::OKBtnClick);
}

void TZoPrintEasySetForm::Prepare(int paperCode, int orientation) {
  if (orientation != 0)
    printer_.ApplyPaperSettings(paperCode, orientation);
  else
    printer_.RestorePrinterSettings();
  RefreshPrinters();
}

// When ConfirmPrinter returns false the dialog stays open, so another printer can be chosen.
void TZoPrintEasySetForm::OKBtnClick() {
  if (ConfirmPrinter()) accept();
}
