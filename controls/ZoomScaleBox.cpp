// The zoom percentages of the toolbar.
#include "controls/ZoomScaleBox.h"

#include <cstdio>

// Keeps the zoom percentages in one table whose order is also the order of the list entries, so an
// item index converts to a percentage and back. The constructor fills the list before it selects
// 100, since SetScale searches only entries already added.
const std::array<int, 12>& TZoomScaleBoxRx::Percents() {
  static const std::array<int, 12> percents = {50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 200};
  return percents;
}

TZoomScaleBoxRx::TZoomScaleBoxRx(QWidget* parent) : TCustomComboBox97(parent) {
  SetItemHeight(14);
  for (int p : Percents()) {
    char text[16];
    std::snprintf(text, sizeof text, "%4d%%", p);  // right-aligned to five characters
    AddItem(text);
  }
  SetScale(100);
}

int TZoomScaleBoxRx::GetScale() const {
  const int i = ItemIndex();
  if (i < 0 || i >= static_cast<int>(Percents().size())) return 100;
  return Percents()[static_cast<std::size_t>(i)];
}

void TZoomScaleBoxRx::SetScale(int percent) {
  const int n = std::min(ItemCount(), static_cast<int>(Percents().size()));
  for (int i = 0; i < n; ++i)
    if (Percents()[static_cast<std::size_t>(i)] == percent) {
      // A percentage outside the table, such as 75, never gets here and leaves the selection
      // unchanged.
      SetItemIndex(i);
      return;
    }
}
