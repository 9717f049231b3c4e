#pragma once
// Drop-down list of the text-quote choices of the text import.
#include "controls/OwnerDrawComboBox.h"

#include <array>

class TStrSepCombBoxEx : public TOwnerDrawComboBox {
 public:
  explicit TStrSepCombBoxEx(QWidget* parent = nullptr);

  static const std::array<char, 3>& QuoteChars();  // '"', '\'', 0
  static const std::array<std::string, 3>& QuoteTexts();  // Shift-JIS
  char SelectedQuote() const;
  void SelectQuote(char ch);
  void FillQuoteItems();
};
