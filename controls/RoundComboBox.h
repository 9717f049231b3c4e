#pragma once
// Drop-down list of the rounding positions, optionally without "標準(浮動小数点)".
#include "controls/OwnerDrawComboBox.h"

class TRoundCombBoxEx : public TOwnerDrawComboBox {
 public:
  explicit TRoundCombBoxEx(QWidget* parent = nullptr);

  bool ShowAll() const { return showAll_; }
  void SetShowAll(bool on);
  int GetRoundCode() const;
  void SetRoundCode(int code);
  void FillRoundItems();

 private:
  int Offset() const { return showAll_ ? 0 : 1; }
  bool showAll_ = true;
};
