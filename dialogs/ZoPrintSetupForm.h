#pragma once
// "印刷": the print dialog of a document: printer, what to print (title sheet, document or
// reference sheets through their layouts, or as lists), which pages, which part of the current
// sheet, tree or level order.
#include "dialogs/PrinterChoice.h"
#include "foundation/WorkFolderNames.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TQeNumEdit;
class TSpreadSheet;

class TZoPrintSetupForm : public TZoPrinterChoiceBase {
  Q_OBJECT

 public:
  explicit TZoPrintSetupForm(TPrinterObject& printer, QWidget* parent = nullptr);

  // The sheet each area offers (document, reference, extended); null: the area's targets
  // are disabled. Set before Prepare.
  std::array<TSpreadSheet*, kAreaCount> OfferedSheets{};

  QRadioButton *TitleFormBtn, *MitLayoutFormBtn, *TanLayoutFormBtn, *MitDBFormBtn, *TanDBFormBtn, *SynDBFormBtn;
  QRadioButton *PrintPageAllBtn, *PrintPageNumBtn, *PrintPageSelBtn;
  TQeNumEdit *StartPageEdit, *StopPageEdit, *UserPageEdit;
  QRadioButton *CurrentAllBtn, *CurrentRowBtn;
  QCheckBox *CurrentUpperBox, *CurrentLowerBox;
  QRadioButton *PrintTreeBtn, *PrintLevelBtn;

  void Prepare(int defaultTarget);
  void SelectTarget(int target);
  void SelectPageMode(int mode);
  int GetTarget() const;    // 0..5, -1 none
  int GetPageMode() const;  // 0..2, -1 none
  // The page fields as numbers (rounded).
  int StartPage() const;
  int StopPage() const;
  int UserPage() const;
  bool RowsSelected(int area) const { return rowsSelected_[area]; }
  bool LowerAvailable(int area) const { return lowerAvailable_[area]; }
  // The check of OK before the printer steps: empty when the choices can print, else the
  // message (Shift-JIS) and its type.
  std::string CheckChoices(int* type = nullptr) const;
  void OKBtnClick();

 private:
  QRadioButton* TargetButton(int target) const;
  static int AreaOfTarget(int target);
  std::array<bool, kAreaCount> rowsSelected_{}, lowerAvailable_{};
  bool inTarget_ = false, inPageMode_ = false;
};
