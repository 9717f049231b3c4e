#pragma once
// The cell-format toolbar ("ｾﾙ書式"), its colour ("色指定") and ruled-line ("罫線指定")
// palettes and the cell position and cell-edit box of the "ﾃﾞｰﾀ編集" toolbar, as the main
// window and the layout designer both show them. They apply formats and text to the format
// target that their owner names; the palettes float over the owner's main window.
#include <QIcon>
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QDockWidget;
class QLabel;
class QMainWindow;
class QToolBar;
class QToolButton;
class TExtEdit97;
class TFontComboBoxEx;
class TFontSizeComboBoxEx;
class TSpreadSheet;
struct TAttribRecord;

class TCellFormatBars : public QObject {
 public:
  // The palette target (0 text, 1 background, 2 lines) and the colour index of each target are
  // the owner's; both must outlive the bars.
  TCellFormatBars(QMainWindow* host, std::int32_t& colorTarget, std::int32_t (&colorIndex)[3]);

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
  QLabel* CellPoint = nullptr;
  TExtEdit97* CellEdit = nullptr;

  // ---- what the owner tells ----
  // The sheet that formats and the edit box act on: null while there is none or no current cell.
  std::function<TSpreadSheet*()> TargetSheet;
  // The sheet whose editor a font box closes when it is entered (the target unless set).
  std::function<TSpreadSheet*()> EditingSheet;
  // Enter (13) and Esc (27) typed into the edit box.
  std::function<void(int key)> EditKey;

  // The current ruled-line preset (the glyph of LineDrawBtn and CSel2).
  int LinePreset() const { return linePreset_; }

  // The six style buttons locked against clicks (no current cell): a click changes nothing.
  void LockStyleButtons(bool locked) { styleLocked_ = locked; }
  bool StyleButtonsLocked() const { return styleLocked_; }
  // Everything off, as without a document or layout.
  void DisableAll();
  // The format toolbar showing a cell's font, size, style and justification, everything enabled.
  void ShowCellFormat(const std::string& fontName, const TAttribRecord& attrib);
  // The format toolbar without a current cell: boxes disabled, the style buttons locked.
  void ClearCellFormat();
  // The edit toolbar on a cell: its position and text, writable only when asked.
  void ShowCellText(const QString& position, const std::string& text, bool writable);
  void ClearCellText();

  // ---- handlers ----
  void FontNameBoxChange();
  void FontSizeBoxChange();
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
  // Enter (13) or Esc (27) from the edit box passed on to a sheet: to its open editor, else
  // Enter moves the current cell (down with EnterKeyDown, else right).
  static void PassEditKey(TSpreadSheet& sheet, int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QMainWindow* Host() const { return host_; }

 private:
  void BuildCellToolbar();
  void BuildPalettes();
  void BuildEditBoxes();
  void ColorDropdown(int target);
  void ShowPalette(QDockWidget* palette, bool on, bool leftOfPoint);
  void PlacePalette(QDockWidget* palette, bool leftOfPoint);
  void SetLineGlyph(int preset);
  TSpreadSheet* Target() const { return TargetSheet ? TargetSheet() : nullptr; }

  QMainWindow* host_;
  std::int32_t& colorTarget_;
  std::int32_t (&colorIndex_)[3];
  int linePreset_ = 0;
  bool styleLocked_ = true;
};

// The glyph of a ruled-line preset (its lines in a small square) and of a colour.
QIcon LinePresetIcon(int preset);
QIcon ColourIcon(std::uint32_t bgr);
