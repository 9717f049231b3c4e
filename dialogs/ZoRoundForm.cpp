// The rounding dialog of the definition.
#include "dialogs/ZoRoundForm.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/RoundComboBox.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/ZoDBDefineForm.h"
#include "foundation/NumberText.h"
#include "platform/DialogService.h"

namespace {
// Turns a rounding text into a position and a method on screen and back again. Ask is the full
// path: Preset parses the text into the controls, the dialog runs, and ChosenText rebuilds the
// text from them. OKBtnClick uses that same ChosenText as its test, so an incomplete choice cannot
// be accepted.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TZoRoundForm::TZoRoundForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("有効桁数・端数処理設定"));
  auto* layout = new QVBoxLayout(this);
  RoundComboBox = new TRoundCombBoxEx(this);
  RoundComboBox->SetShowAll(false);
  layout->addWidget(RoundComboBox);
  auto* group = new QGroupBox(Q(" 端数処理 "), this);
  auto* groupLayout = new QVBoxLayout(group);
  RoundBtn = new QRadioButton(Q(" 四捨五入"), group);
  RoundUpBtn = new QRadioButton(Q(" 切り上げ"), group);
  RoundDownBtn = new QRadioButton(Q(" 切り捨て"), group);
  // The three buttons share one parent, so Qt keeps them exclusive; this default stands whenever
  // Preset finds no method.
  RoundDownBtn->setChecked(true);
  for (QRadioButton* b : {RoundBtn, RoundUpBtn, RoundDownBtn}) groupLayout->addWidget(b);
  layout->addWidget(group);
  AddOkCancelButtons(*this, *layout, [this] { OKBtnClick(); });
}

void TZoRoundForm::Preset(const std::string& text) {
  // 99 means no position was parsed and 0 no method; 0 matches none of the tests below.
  int position = 99, method = 0;
  ParseRoundText(text, position, method);
  if (position != 99)
    RoundComboBox->SetRoundCode(position);
  else
    RoundComboBox->setCurrentIndex(-1);
  if (method == 1) RoundBtn->setChecked(true);
  if (method == 2) RoundUpBtn->setChecked(true);
  if (method == 3) RoundDownBtn->setChecked(true);
}

std::string TZoRoundForm::ChosenText() const {
  if (RoundComboBox->currentIndex() < 0 || RoundComboBox->currentText().isEmpty()) return {};
  const int method = RoundBtn->isChecked() ? 1 : RoundUpBtn->isChecked() ? 2 : RoundDownBtn->isChecked() ? 3 : 0;
  if (method == 0) return {};
  const int position = RoundComboBox->GetRoundCode();
  // The combo's code is widened by one digit away from zero: 2 becomes 21, 0 becomes 1, -2 becomes
  // -21.
  return RoundPositionName(position >= 0 ? position * 10 + 1 : position * 10 - 1) + "/" + RoundMethodName(method);
}

void TZoRoundForm::OKBtnClick() {
  if (!ChosenText().empty()) accept();
}

bool TZoRoundForm::Ask(QWidget* parent, std::string& text) {
  TZoRoundForm form(parent);
  form.Preset(text);
  // On cancel the caller's text is left untouched.
  if (vela::TDialogService::RunDialog(form) != QDialog::Accepted) return false;
  text = form.ChosenText();
  return true;
}
