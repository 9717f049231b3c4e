#pragma once
#include "grid/ExtGrid.h"

// Sizes an unshown grid without border, so its client area is the widget less the bars that
// have something to scroll.
inline void SizeGrid(TExtGrid& g, int w, int h, TScrollStyle bars) {
  g.SetBorderStyle(TBorderStyle::bsNone);
  g.SetScrollBars(bars);
  g.resize(w, h);
  g.UpdateScrollRange();
}
