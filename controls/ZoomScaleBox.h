#pragma once
// The zoom box of the toolbar: twelve percentages from 50 to 200.
#include "controls/FlatComboBox.h"

#include <array>

class TZoomScaleBoxRx : public TCustomComboBox97 {
 public:
  explicit TZoomScaleBoxRx(QWidget* parent = nullptr);

  static const std::array<int, 12>& Percents();
  int GetScale() const;
  void SetScale(int percent);
};

class TZoomScaleBoxEx : public TZoomScaleBoxRx {
 public:
  explicit TZoomScaleBoxEx(QWidget* parent = nullptr) : TZoomScaleBoxRx(parent) { SetItemHeight(13); }
};
