#pragma once
// "印刷": the progress window of one print. On its first showing it posts itself an event and
// runs the print from it, so the window is on screen while pages are printed; キャンセル
// clears the printer object's printing flag and the page loops stop at their next check.
#include "dialogs/PrintParams.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class TPrinterObject;

class TZoPrintingForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoPrintingForm(TPrinterObject& printer, QWidget* parent = nullptr);

  QLabel* PrintingLabel;
  QLabel* PrintingNumber;
  QPushButton* PrintCancelBtn;

  // What the window runs: a callback with a copy of the parameters (a document's print), or
  // a method without them (a layout's); setting one clears the other.
  void SetPrintJob(const TPrintParams& params, std::function<void(const TPrintParams&)> callback);
  void SetPrintMethod(std::function<void()> method);
  // "(n)" at once, repainted.
  void ShowPageNumber(int n);
  void RunPrint();
  void PrintCancelBtnClick();
  bool Started() const { return started_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void customEvent(QEvent* event) override;
  void reject() override;  // Esc and the close box cancel like キャンセル

 private:
  TPrinterObject& printer_;
  bool started_ = false;
  bool running_ = false;
  TPrintParams params_;
  std::function<void(const TPrintParams&)> callback_;
  std::function<void()> method_;
};
