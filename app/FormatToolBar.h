#pragma once
// The cell-format toolbar ("ｾﾙ書式"), its colour ("色指定") and ruled-line ("罫線指定")
// palettes, the zoom box of the View toolbar and the cell-edit box of the "ﾃﾞｰﾀ編集" toolbar.
// They apply formats and text to the format target: the sheet on the active page of the
// active document window's current area, while that window reports a current cell.
#include <QIcon>
#include <QObject>
#include <array>
#include <cstdint>

class QAbstractButton;
class QDockWidget;
class QLabel;
class QToolBar;
class QToolButton;
class TExtEdit97;
class TFontComboBoxEx;
class TFontSizeComboBoxEx;
class TMainForm;
class TSpreadSheet;
class TZoomScaleBoxEx;

class TFormatToolBar : public QObject {
 public:
  explicit TFormatToolBar(TMainForm* form);

  // ---- controls ----
  QToolBar* CellToolbar = nullptr;
  TFontComboBoxEx* FontNameBox = nullptr;
  TFontSizeComboBoxEx* FontSizeBox = nullptr;
  QToolButton *BoldBtn = nullptr, *ItalicBtn = nullptr, *UnderBtn = nullptr;
  QToolButton *LeftBtn = nullptr, *CenterBtn = nullptr, *RightBtn = nullptr;
  QToolButton *TextColorBtn = nullptr, *BackColorBtn = nullptr, *LineDrawBtn = nullptr;
  QToolButton *TextColorDrop = nullptr, *BackColorDrop = nullptr, *LineDrawDrop = nullptr;
  QDockWidget* ColorToolbar = nullptr;
  QDockWidget* LineToolbar = nullptr;
  std::array<QToolButton*, 3> CSel{};
  std::array<QToolButton*, 16> Color{};
  std::array<QToolButton*, 19> Line{};
  QToolButton* LineColor = nullptr;
  TZoomScaleBoxEx* ZoomScaleBox = nullptr;
  QLabel* CellPoint = nullptr;
  TExtEdit97* CellEdit = nullptr;

  // The current ruled-line preset (the glyph of LineDrawBtn and CSel2).
  int LinePreset() const { return linePreset_; }

  // The six style buttons locked against clicks (no current cell): a click changes nothing.
  void LockStyleButtons(bool locked) { styleLocked_ = locked; }
  bool StyleButtonsLocked() const { return styleLocked_; }
  // Everything off, as when the last document closes.
  void DisableAll();

  // ---- handlers ----
  TSpreadSheet* FormatTargetSheet() const;
  void FontNameBoxChange();
  void FontSizeBoxChange();
  void ZoomScaleBoxChange();
  void HasFocusedEnter();
  void FontStyleBtnClick();
  void JustificationBtnClick(QToolButton* button);
  void TextColorBtnClick();
  void BackColorBtnClick();
  void LineDrawBtnClick();
  void TextColorBtnDropdown() { ColorDropdown(0); }
  void BackColorBtnDropdown() { ColorDropdown(1); }
  void LineDrawBtnDropdown();
  void ColorSelectAction(int colour);
  void ColorActiveBtnClick(QToolButton* button);
  void LineSelectAction(int preset);
  void LineColorClick();
  // key in and out; 0 drops it.
  void CellEditKeyPress(char16_t& key);
  void CellEditKeyDown(int& key);
  void CellEditChange();

  void ShowColorPalette(bool on);
  void ShowLinePalette(bool on);
  void SyncColorButtons(int target, int colour);
  void SyncLineButton(int preset);
  static void ApplyLineStyle(TSpreadSheet& sheet, int preset, std::int32_t colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildCellToolbar();
  void BuildPalettes();
  void BuildEditBoxes();
  void ColorDropdown(int target);
  void PlacePalette(QDockWidget* palette, bool leftOfPoint);
  void SetLineGlyph(int preset);

  TMainForm* form_;
  int linePreset_ = 0;
  bool styleLocked_ = true;
};

// The glyph of a ruled-line preset (its lines in a small square) and of a colour.
QIcon LinePresetIcon(int preset);
QIcon ColourIcon(std::uint32_t bgr);
