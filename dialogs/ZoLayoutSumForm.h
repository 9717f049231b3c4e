#pragma once
// "シート計設定": how a layout prints its page totals and its sheet-end totals, their titles and
// the detail columns under which the titles print. In detail mode "詳細設定" also edits the
// upper columns of the summed columns that their definition carries to no upper total.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TZoUpColumnForm;

// A summed detail column without an upper total of its own: its detail column, its item
// reference and the reference of the upper column chosen for it (empty: none).
struct TUntransferredColumn {
  int DetailCol = 0;
  std::string Reference;  // Shift-JIS, "[" item name "]"
  std::string Upper;
};

class TZoLayoutSumForm : public QDialog {
 public:
  explicit TZoLayoutSumForm(QWidget* parent = nullptr);

  QLineEdit* PageEdit;
  QRadioButton* PageBtn[3];   // PageBtn1..PageBtn3
  QComboBox* PageComboBox;
  QRadioButton* SheetBtn[5];  // SheetBtn1..SheetBtn5
  QLineEdit* SheetEdit;
  QLineEdit* RoundEdit;
  QComboBox* SheetComboBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* UpperBtn;

  // Handed in by the designer; the upper-column dialog edits the list.
  std::vector<TUntransferredColumn> Untransferred;
  std::vector<std::string> AllItems;
  bool Edited = false;

  // The checked mode (0..), -1 when none is checked.
  int PageMode() const;
  int SheetMode() const;
  void SetPageMode(int mode);
  void SetSheetMode(int mode);
  // In detail mode the upper-column button shows.
  void SetDetailMode(bool on);
  // The fault that keeps the dialog open; empty when OK may close it.
  std::string CheckSettings() const;
  void accept() override;
  void UpperBtnClick();

 private:
  void UpdateUpperBtn();
  bool detailMode_ = false;
};
