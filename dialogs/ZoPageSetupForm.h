#pragma once
// "ページ設定": paper, paper bin, orientation and the four page margins of the current sheet.
#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TPrinterObject;
class TQeNumEdit;

// What the page setup starts from: the margins (left, top, right, bottom in 0.01 mm), whether
// the paper may be kept with the sheet and the margins changed, inch or mm, and the paper
// (orientation 0: the printer's own settings).
struct TPageSetupStart {
  std::array<int, 4> Margins{};
  bool PaperSaveAllowed = true;
  bool MarginsEditable = true;
  bool Inch = false;
  int PaperCode = 9;
  int Orientation = 0;
  // The sheet prints through a layout on the layout's paper: size and orientation are shown,
  // not changed, and the dialog says why.
  bool PaperFixed = false;
};

class TZoPageSetupForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoPageSetupForm(TPrinterObject& printer, QWidget* parent = nullptr);

  QComboBox *PaperSizeBox, *PaperBinBox;
  QGroupBox *OrientationGroup, *MarginGroup;
  QRadioButton *PortraitBtn, *LandscapeBtn;
  QLabel* OrientationPicture;
  QLabel* PaperFixedNote;
  TQeNumEdit *LeftMarginEdit, *RightMarginEdit, *TopMarginEdit, *BottomMarginEdit;
  QCheckBox* PaperSave;
  QPushButton *OKBtn, *CancelBtn, *PrinterBtn;

  void Prepare(const TPageSetupStart& start);
  void RefreshPrinterControls();
  void PaperSizeBoxChange(int index);
  void PaperBinBoxChange(int index);
  void OrientationChange();
  void PrinterBtnClick();
  void OKBtnClick();

  // The four edits in 0.01 mm (left, top, right, bottom).
  std::array<int, 4> Margins() const;
  // The first enabled edit (order left, right, top, bottom) whose margin is not 1..9999 or
  // that leaves no printable width or height on the printer's pending paper; null: all good.
  TQeNumEdit* FirstBadMargin() const;
  int PaperCode() const { return paperCode_; }
  int Orientation() const { return orientation_; }
  bool Inch() const { return inch_; }

 protected:
  void done(int result) override;  // unapplied printer changes are discarded

 private:
  int MarginOf(const TQeNumEdit* edit) const;
  TPrinterObject& printer_;
  int paperCode_ = 9;
  int orientation_ = 0;
  bool busy_ = false;
  bool inch_ = false;
  bool paperFixed_ = false;
};
