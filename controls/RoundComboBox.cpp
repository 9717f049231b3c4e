// The rounding-position list.
#include "controls/RoundComboBox.h"

// Shows the rounding positions and maps the selected row to its code through shared name and code
// tables. Offset skips the first table entry when it is not offered, so row 0 then stands for
// table entry 1.
TRoundCombBoxEx::TRoundCombBoxEx(QWidget* parent) : TOwnerDrawComboBox(parent) {
  resize(120, height());
  SetItemHeight(14);
  FillRoundItems();
}

void TRoundCombBoxEx::SetShowAll(bool on) {
  if (on == showAll_) return;
  showAll_ = on;
  FillRoundItems();
  update();
}

void TRoundCombBoxEx::FillRoundItems() {
  const bool wasBlocked = blockSignals(true);
  ClearItems();
  const auto& names = RoundPositionNames();
  for (std::size_t i = static_cast<std::size_t>(Offset()); i < names.size(); ++i) AddItem(names[i]);
  // Every refill drops the selection, so GetRoundCode then returns the first offered code.
  SetItemIndex(-1);
  blockSignals(wasBlocked);
}

int TRoundCombBoxEx::GetRoundCode() const {
  const int k = Offset();
  const int last = static_cast<int>(RoundPositionCodes.size()) - 1;
  const int i = ItemIndex();
  if (i < 0 || i + k > last) return RoundPositionCodes[static_cast<std::size_t>(k)];
  return RoundPositionCodes[static_cast<std::size_t>(i + k)];
}

// A code not offered leaves the selection unchanged.
void TRoundCombBoxEx::SetRoundCode(int code) {
  const int k = Offset();
  for (int i = 0; i < ItemCount() && i + k < static_cast<int>(RoundPositionCodes.size()); ++i)
    if (RoundPositionCodes[static_cast<std::size_t>(i + k)] == code) {
      SetItemIndex(i);
      return;
    }
}
