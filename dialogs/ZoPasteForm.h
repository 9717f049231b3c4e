#pragma once
// "形式を選択して貼り付け": what a paste is to carry.
#include "sheet/SSheetClipboard.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QPushButton;
class QRadioButton;

// The paste options the sheet's paste takes, one byte each.
struct TPasteChoice {
  std::uint8_t ValueMode = 2;  // 0 none, 1 values, 2 inputs and formulas
  std::uint8_t Rounding = 1;   // digits and rounding
  std::uint8_t Formats = 1;
  std::uint8_t Lines = 1;       // ruled lines
  std::uint8_t BlankCells = 1;  // blank cells pasted
  bool operator==(const TPasteChoice&) const = default;
};

// Kind 0 all, 1 formulas, 2 values, 3 formats, with the three check boxes: pfRoundCodes,
// pfLines and pfSkipEmptyCells (blank cells ignored).
TPasteChoice PasteChoiceOf(int kind, TPasteFlags checks);
// The sheet's paste options for a choice.
TPasteOptions PasteOptionsOf(const TPasteChoice& choice);

class TZoPasteForm : public QDialog {
 public:
  explicit TZoPasteForm(QWidget* parent = nullptr);

  // Level sheets (GridDrawMode 1) start with formulas and the rounding option; other sheets
  // with everything and both options off.
  void Setup(int drawMode);
  int PasteKind() const;  // 0 all, 1 formulas, 2 values, 3 formats
  TPasteChoice Choice() const;

  QRadioButton *PasteAllBtn, *PasteFormulaBtn, *PasteValueBtn, *PasteFormatBtn;
  QCheckBox *RoundCheckBox, *LineCheckBox, *EmptyCheckBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  void KindChanged();
  int drawMode_ = 0;
};
