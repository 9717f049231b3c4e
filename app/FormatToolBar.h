#pragma once
// The main window's cell-format toolbar, palettes and cell-edit box (dialogs/CellFormatBars.h)
// and the zoom box of its View toolbar. The format target is the sheet on the active page of
// the active document window's current area, while that window reports a current cell.
#include "dialogs/CellFormatBars.h"

class TMainForm;
class TZoomScaleBoxEx;

class TFormatToolBar : public TCellFormatBars {
 public:
  explicit TFormatToolBar(TMainForm* form);

  TZoomScaleBoxEx* ZoomScaleBox = nullptr;

  TSpreadSheet* FormatTargetSheet() const;
  void ZoomScaleBoxChange();

 private:
  TMainForm* form_;
};
