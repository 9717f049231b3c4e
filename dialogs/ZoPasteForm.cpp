// The paste-special dialog.
#include "dialogs/ZoPasteForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Turns the chosen kind of paste and the three check boxes into the paste options of a sheet. The
// dialog gathers its state in Choice, which passes through here, and PasteOptionsOf then converts
// the result for the sheet. KindChanged keeps the check boxes in step with the kind, and Choice
// counts a disabled rounding or line option as off. For "everything" the defaults of TPasteChoice
// stand, and only the handling of blank cells depends on a check box.
TPasteChoice PasteChoiceOf(int kind, TPasteFlags checks) {
  const std::uint8_t rounding = checks.Has(pfRoundCodes) ? 1 : 0;
  const std::uint8_t lines = checks.Has(pfLines) ? 1 : 0;
  TPasteChoice c;
  // The check box says to skip blank cells while the field says to paste them, so the value is
  // inverted.
  c.BlankCells = checks.Has(pfSkipEmptyCells) ? 0 : 1;
  switch (kind) {
    // The values follow the field order of TPasteChoice. Formulas with rounding checked and blank
    // cells kept give {2, 1, 0, 0, 1}: inputs and formulas, rounding, no formats, no lines, blank
    // cells pasted.
    case 1: c = {2, rounding, 0, 0, c.BlankCells}; break;
    case 2: c = {1, rounding, 0, 0, c.BlankCells}; break;
    case 3: c = {0, 0, 1, lines, c.BlankCells}; break;
    default: break;  // everything
  }
  return c;
}

TZoPasteForm::TZoPasteForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("形式を選択して貼り付け"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* kinds = new QGroupBox(QString::fromUtf8(" 貼り付け "), this);
  PasteAllBtn = new QRadioButton(QString::fromUtf8(" すべて"), kinds);
  PasteFormulaBtn = new QRadioButton(QString::fromUtf8(" 数式（有効桁数及び端数処理を除く）"), kinds);
  PasteValueBtn = new QRadioButton(QString::fromUtf8(" 値（有効桁数及び端数処理を除く）"), kinds);
  PasteFormatBtn = new QRadioButton(QString::fromUtf8(" 書式（罫線を除く）"), kinds);
  auto* group = new QButtonGroup(this);
  auto* kindLayout = new QVBoxLayout(kinds);
  int id = 0;
  for (QRadioButton* b : {PasteAllBtn, PasteFormulaBtn, PasteValueBtn, PasteFormatBtn}) {
    group->addButton(b, id++);
    kindLayout->addWidget(b);
    connect(b, &QRadioButton::clicked, this, &TZoPasteForm::KindChanged);
  }
  RoundCheckBox = new QCheckBox(QString::fromUtf8(" 有効桁数及び端数処理の貼り付けをする"), this);
  LineCheckBox = new QCheckBox(QString::fromUtf8(" 罫線の貼り付けをする"), this);
  EmptyCheckBox = new QCheckBox(QString::fromUtf8(" 空白セルを無視する"), this);
  RoundCheckBox->setObjectName(QStringLiteral("RoundCheckBox"));
  LineCheckBox->setObjectName(QStringLiteral("LineCheckBox"));
  EmptyCheckBox->setObjectName(QStringLiteral("EmptyCheckBox"));
  OKBtn = new QPushButton(QString::fromUtf8("ＯＫ"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addWidget(kinds);
  all->addWidget(RoundCheckBox);
  all->addWidget(LineCheckBox);
  all->addWidget(EmptyCheckBox);
  all->addLayout(buttons);
  // Comes last because it checks a radio button and enables or disables the check boxes, which
  // must all exist by then.
  Setup(0);
}

void TZoPasteForm::Setup(int drawMode) {
  drawMode_ = drawMode;
  (drawMode == 1 ? PasteFormulaBtn : PasteAllBtn)->setChecked(true);
  // Called directly, because setChecked does not emit the clicked signal that KindChanged is
  // connected to.
  KindChanged();
}

int TZoPasteForm::PasteKind() const {
  if (PasteFormulaBtn->isChecked()) return 1;
  if (PasteValueBtn->isChecked()) return 2;
  if (PasteFormatBtn->isChecked()) return 3;
  return 0;
}

TPasteChoice TZoPasteForm::Choice() const {
  // A disabled option counts as off whatever its check mark.
  const TPasteFlags checks = TPasteFlags(pfRoundCodes, RoundCheckBox->isEnabled() && RoundCheckBox->isChecked()) |
                             TPasteFlags(pfLines, LineCheckBox->isEnabled() && LineCheckBox->isChecked()) |
                             TPasteFlags(pfSkipEmptyCells, EmptyCheckBox->isChecked());
  return PasteChoiceOf(PasteKind(), checks);
}

// Disabling a box leaves its check mark alone. Rounding checked under formulas counts as off while
// formats is chosen, and is on again when the user goes back.
void TZoPasteForm::KindChanged() {
  const int kind = PasteKind();
  // Rounding can be chosen for formulas and values only, and only in draw mode 1, so drawMode_
  // must be set before this runs.
  RoundCheckBox->setEnabled((kind == 1 || kind == 2) && drawMode_ == 1);
  LineCheckBox->setEnabled(kind == 3);
}

// Copies the choice field by field under the sheet's own names: ValueMode becomes Content and
// BlankCells becomes EmptyCells, with no change of meaning or value.
TPasteOptions PasteOptionsOf(const TPasteChoice& c) {
  TPasteOptions options;
  options.Content = c.ValueMode;
  options.RoundCodes = c.Rounding;
  options.Formats = c.Formats;
  options.Lines = c.Lines;
  options.EmptyCells = c.BlankCells;
  return options;
}
