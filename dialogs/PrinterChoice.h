#pragma once
// The printer row the print dialogs share ("名前" list, "場所" port, "プリンタ設定") and their
// OK steps that check the chosen printer and the paper against what the main window stores.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TPrinterObject;

class TZoPrinterChoiceBase : public QDialog {
  Q_OBJECT

 public:
  TZoPrinterChoiceBase(TPrinterObject& printer, QWidget* parent);

  QComboBox* PrinterNameBox;
  QLabel* PortNameLabel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* PrinterBtn;

  void RefreshPrinters();
  void PrinterNameBoxChange(int index);
  void PrinterBtnClick();
  // Steps of OK after the dialog's own checks: apply, the printer still works, the paper or
  // orientation unchanged since the main window stored them. True: close with OK.
  bool ConfirmPrinter();
  TPrinterObject& Printer() { return printer_; }

 protected:
  void done(int result) override;  // the printer's unapplied settings are discarded
  TPrinterObject& printer_;

 private:
  bool refilling_ = false;
};
