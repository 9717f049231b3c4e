#pragma once
// "印刷": the printer choice shown before a layout prints, checking the layout's paper
// against the printer.
#include "dialogs/PrinterChoice.h"

class TZoPrintEasySetForm : public TZoPrinterChoiceBase {
  Q_OBJECT

 public:
  explicit TZoPrintEasySetForm(TPrinterObject& printer, QWidget* parent = nullptr);
  // Orientation 0: the main window's stored paper again.
  void Prepare(int paperCode, int orientation);
  void OKBtnClick();
};
