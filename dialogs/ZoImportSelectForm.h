#pragma once
// The choice of what kind of text an import reads: the system's area text or other text data.
#include <QDialog>

class QPushButton;

class TZoImportSelectForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoImportSelectForm(QWidget* parent = nullptr);

  // 0 area text, 999 other text, -1 none chosen.
  int Format() const { return format_; }

  void VelaTextBtnClick();
  void OtherTextBtnClick();
  void CancelTextBtnClick();

  QPushButton* VelaTextBtn() const { return velaBtn_; }
  QPushButton* OtherTextBtn() const { return otherBtn_; }
  QPushButton* CancelTextBtn() const { return cancelBtn_; }

 private:
  int format_ = -1;
  QPushButton* velaBtn_;
  QPushButton* otherBtn_;
  QPushButton* cancelBtn_;
};
