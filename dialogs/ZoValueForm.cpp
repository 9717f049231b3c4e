// The one-number dialog.
#include "dialogs/ZoValueForm.h"

#include "controls/QeNumEdit.h"
#include "foundation/FileHelpers.h"
#include "foundation/NumberText.h"
#include "platform/Sjis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

// Asks for one number and closes with OK only when it passes the limits. accept() calls
// CheckValue, which parses the edit's text, tests it with this function and returns the warning to
// show, or an empty text to let the dialog close. Until SetRange is called, only the rule about
// zero applies. That rule comes first: with zero not allowed, 0 is refused even in a range from 0
// to 50.
bool ValueFormValueValid(long double value, bool allowZero, bool rangeSet, long double minimum, long double maximum) {
  if (value == 0 && !allowZero) return false;
  return !rangeSet || (minimum <= value && value <= maximum);
}

TZoValueForm::TZoValueForm(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Title = new QLabel(this);
  ValueEdit = new TQeNumEdit(this);
  ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
  // By default the edit takes three integer digits and one fixed decimal without a sign, so 999.9
  // is the largest entry.
  ValueEdit->SetIntegerLength(3);
  ValueEdit->SetDecimalLength(1);
  ValueEdit->SetDecimalFixed(true);
  ValueEdit->SetComma(false);
  ValueEdit->SetMinus(false);
  ValueEdit->SetRightMark(" mm");
  ValueEdit->setMinimumWidth(110);
  OKBtn = new QPushButton(QString::fromUtf8("ＯＫ"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &TZoValueForm::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TZoValueForm::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(Title);
  row->addWidget(ValueEdit, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(row);
  all->addLayout(buttons);
  setFocusProxy(ValueEdit);
}

long double TZoValueForm::Value() const {
  try {
    return ValueEdit->GetTextExtended();
  } catch (const std::invalid_argument&) {
    // The result 0 can therefore mean a typed zero, an empty edit or unreadable text; CheckValue
    // is what tells them apart.
    return 0;
  }
}

void TZoValueForm::SetValue(long double value) { ValueEdit->SetTextExtended(value); }

void TZoValueForm::SetRange(bool allowZero, long double minimum, long double maximum) {
  allowZero_ = allowZero;
  minimum_ = minimum;
  maximum_ = maximum;
  // Nothing sets the flag back, so a range can be replaced but not removed.
  rangeSet_ = true;
}

std::string TZoValueForm::CheckValue() const {
  // The text is parsed here and not taken from Value(), which would turn "abc" into 0 and lead to
  // the wrong warning.
  const TParsedNumber n = ParseNumberText(ValueEdit->GetText());
  const bool empty = ValueEdit->GetText().empty();
  if (!empty && !n.IsNumber) return vela::SjisFromUtf8("数値を入力してください。");
  // An empty edit counts as 0, so it is accepted wherever zero is.
  const long double v = empty ? 0 : n.Value;
  if (ValueFormValueValid(v, allowZero_, rangeSet_, minimum_, maximum_)) return {};
  // Without a range, zero is the only number that can be refused.
  if (!rangeSet_) return vela::SjisFromUtf8("0 以外の値を入力してください。");
  const std::string low = FloatToPlainText(minimum_), high = FloatToPlainText(maximum_);
  // With limits 0 to 50 and zero refused, "0 or more" would be untrue, so this wording says more
  // than 0 and at most 50.
  if (!allowZero_ && minimum_ == 0)
    return vela::SjisFromUtf8("0 より大きく " + high + " 以下の値を入力してください。");
  return vela::SjisFromUtf8(low + " 以上 " + high + " 以下の値を入力してください。");
}

void TZoValueForm::accept() {
  const std::string fault = CheckValue();
  if (!fault.empty()) {
    ShowMessageDialog(fault, vela::mtWarning, vela::mbOK);
    ValueEdit->setFocus();
    return;
  }
  QDialog::accept();
}
