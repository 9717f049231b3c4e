// The quote-choice list of the text import.
#include "controls/QuoteComboBox.h"

#include "platform/Sjis.h"

// Keeps two parallel three-entry tables, so a list position picks both the text shown and the
// quote character behind it. The constructor fills the list before selecting, because SelectQuote
// searches only rows that exist.
TStrSepCombBoxEx::TStrSepCombBoxEx(QWidget* parent) : TOwnerDrawComboBox(parent) {
  resize(120, height());
  SetItemHeight(14);
  FillQuoteItems();
  SelectQuote('"');
}

const std::array<char, 3>& TStrSepCombBoxEx::QuoteChars() {
  static const std::array<char, 3> chars = {'"', '\'', '\0'};
  return chars;
}

const std::array<std::string, 3>& TStrSepCombBoxEx::QuoteTexts() {
  static const std::array<std::string, 3> texts = {vela::SjisFromUtf8(" ”"), vela::SjisFromUtf8(" ’"),
                                                   vela::SjisFromUtf8("{なし}")};
  return texts;
}

void TStrSepCombBoxEx::FillQuoteItems() {
  const bool wasBlocked = blockSignals(true);
  ClearItems();
  for (const auto& t : QuoteTexts()) AddItem(t);
  blockSignals(wasBlocked);
}

// No selection reads as the double quote; the third row gives '\0', meaning no quote character.
char TStrSepCombBoxEx::SelectedQuote() const {
  const int i = ItemIndex();
  if (i < 0 || i > 2) return '"';
  return QuoteChars()[static_cast<std::size_t>(i)];
}

// A character not in the table leaves the selection as it was.
void TStrSepCombBoxEx::SelectQuote(char ch) {
  for (int i = 0; i < ItemCount() && i < 3; ++i)
    if (QuoteChars()[static_cast<std::size_t>(i)] == ch) {
      SetItemIndex(i);
      return;
    }
}
