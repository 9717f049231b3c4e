#pragma once
// "有効桁数・端数処理設定": one rounding position and method for the definition dialog.
#include <QDialog>

#include <string>

class QRadioButton;
class TRoundCombBoxEx;

class TZoRoundForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoRoundForm(QWidget* parent = nullptr);

  // Presets from a rounding text ("小数第2位/四捨五入"); a text that does not parse leaves the
  // position empty and the method at round down.
  void Preset(const std::string& text);
  // The chosen text, empty while no position is shown or no method checked.
  std::string ChosenText() const;
  // OK closes only with a position and a method.
  void OKBtnClick();

  // Shows the form preset from text; true with the chosen text in text.
  static bool Ask(QWidget* parent, std::string& text);

  TRoundCombBoxEx* RoundComboBox = nullptr;
  QRadioButton* RoundBtn = nullptr;
  QRadioButton* RoundUpBtn = nullptr;
  QRadioButton* RoundDownBtn = nullptr;
};
