#pragma once
// The cell properties dialog: shows the format of a sheet's current cell and applies what the
// user changed to every cell of the selection, through a change mask so that each cell keeps
// its other attributes.
#include "dialogs/RangeOps.h"
#include "foundation/AttribList.h"
#include "foundation/Rects.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TColorComboBoxEx;
class TColorStyleComboBoxEx;
class TFlatButtonEx;
class TFontComboBoxRx;
class TFontSizeComboBoxRx;
class TQeNumEdit;
class TRoundCombBoxEx;
class TSelLineBox;
class TSpreadSheet;
class TZoCellAttribForm;

// ---- the dialog's rules, without a window ----

// An even number of double quotes, trail bytes of double-byte characters not counted.
bool FormatQuotesBalanced(std::string_view sjis);
// Indent in 0.01 mm that OK accepts.
bool IndentInRange(int mmm);
// HorzComboBox: 0 標準, 1 左詰め, 2 中央揃え, 3 右詰め, 4 文字のみ中央揃え.
int HorzChoiceOf(int justify);
int HorzNibbleOf(int choice);
// VertComboBox: 0 上詰め, 1 中央揃え, 2 下詰め.
int VertChoiceOf(int justify);
int VertNibbleOf(int choice);
// The indent may be typed unless the text is centred.
inline bool IndentAllowed(int horzChoice) { return horzChoice != 2 && horzChoice != 4; }

// Border positions, numbered as the tags of their toggle buttons.
enum TLinePosition { lpTop = 0, lpInnerHorz = 1, lpBottom = 2, lpLeft = 3, lpInnerVert = 4, lpRight = 5 };
// The mask bits of a position: $20, $0A, $80, $10, $05, $40.
std::uint8_t LinePositionBits(int position);

// The positions a left click at (x, y) in the preview of w x h pixels toggles: at most one
// horizontal (top, inner horizontal, bottom) and one vertical (left, inner vertical, right);
// -1 for none. The inner lines only count when their toggle buttons are enabled.
struct TPreviewHit {
  int Horz = -1;
  int Vert = -1;
  bool operator==(const TPreviewHit&) const = default;
};
TPreviewHit PreviewHitAt(int x, int y, int w, int h, bool innerHorzEnabled, bool innerVertEnabled);

struct TBorderLine {
  std::uint8_t Code = 0;
  TColor Color = 0;
  bool operator==(const TBorderLine&) const = default;
};

// What OK hands to the range operation.
struct TCellAttribResult {
  TGridRect Rect;
  TAttribMask Mask;
  TAttribRecord Attrib;
  TRangeLineRecord Lines;
  std::int8_t RoundCode = 0;
  std::uint8_t Options = 0;
};

// The border preview: paints the six positions and turns clicks into toggles.
class TLinesPaintBox : public QWidget {
 public:
  explicit TLinesPaintBox(TZoCellAttribForm* form);
  QSize sizeHint() const override { return {150, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TZoCellAttribForm* form_;
};

class TZoCellAttribForm : public QDialog {
 public:
  explicit TZoCellAttribForm(QWidget* parent = nullptr);

  // Sets the dialog up from the sheet's current cell and selection. drawMode is the sheet's
  // GridDrawMode (1 level sheets: rounding page; 3 print layouts: options page); lines shows
  // the border page; inch has the indent typed in inches.
  void LoadCellAttributes(TSpreadSheet* sheet, int drawMode, bool lines, bool inch, const TRangeOps& ops);
  // Run by OK: the number format and the indent. A failure shows its warning, shows the
  // display page and focuses the control; false.
  bool ValidateInput();
  // OK's steps: what would be applied (false without a sheet or its cell-format pool).
  bool BuildResult(TCellAttribResult& result);
  // OK: validates, applies and closes with OK; without a sheet or pool closes as cancelled.
  void OKBtnClick();
  void accept() override { OKBtnClick(); }

  // A position set to a line (code 0: none); nothing when its toggle button is disabled.
  void SetLine(int position, int code, TColor color);
  // A toggle button's click: the chosen line, or none when the position holds exactly it.
  void LinesButtonClick(int position);
  void LinesNoBtnClick();
  void LinesOutBtnClick();
  void LinesInBtnClick();
  void LinesAllBtnClick();
  void LinesPaintBoxMouseDown(int x, int y);
  void UpdateFontSample();
  void DrawPreview(QPainter& painter, int w, int h) const;

  const TAttribMask& Mask() const { return mask_; }
  const TBorderLine& Line(int position) const { return lines_[static_cast<std::size_t>(position)]; }
  TFlatButtonEx* LineButton(int position) const { return lineButtons_[static_cast<std::size_t>(position)]; }

  // ---- controls, named as the form's ----
  QTabWidget* cxCellAttrControl;
  QWidget *RoundPage, *DisplayPage, *FontPage, *LinesPage, *BackPage, *OtherPage;
  TRoundCombBoxEx* RoundComboBox;
  QGroupBox* RoundGroup;
  QRadioButton *RoundBtn, *RoundUpBtn, *RoundDownBtn;
  QComboBox* FormatComboBox;
  QComboBox* HorzComboBox;
  QComboBox* VertComboBox;
  TQeNumEdit* IndentEdit;
  QCheckBox *CalcCheckBox, *HideCheckBox, *ZeroHideCheckBox, *InCellCheckBox, *SpinCheckBox, *LockCheckBox;
  TFontComboBoxRx* FontComboBox;
  TFontSizeComboBoxRx* FontSizeComboBox;
  TColorComboBoxEx* FontColorComboBox;
  QCheckBox *BoldCheckBox, *ItalicCheckBox, *UnderCheckBox, *StrikeOutCheckBox;
  QLabel* FontSamplePanel;
  TSelLineBox* StyleLineBox;
  TColorComboBoxEx* LineColorComboBox;
  QPushButton *LinesNoBtn, *LinesOutBtn, *LinesInBtn, *LinesAllBtn;
  TFlatButtonEx *LinesHorzTop, *LinesHorzMid, *LinesHorzBottom, *LinesVertLeft, *LinesVertMid, *LinesVertRight;
  TLinesPaintBox* LinesPaintBox;
  TColorComboBoxEx* BackColorComboBox;
  TColorStyleComboBoxEx* BackStyleComboBox;
  TColorComboBoxEx* BackStyleColorComboBox;
  QCheckBox *PrSumHideCheckBox, *PrRoundHideCheckBox, *InpImeCheckBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* MakeRoundPage();
  QWidget* MakeDisplayPage();
  QWidget* MakeFontPage();
  QWidget* MakeLinesPage();
  QWidget* MakeBackPage();
  QWidget* MakeOtherPage();
  void Connect();
  void LoadRounding(int code);
  void LoadDisplay(int justify, int indent, int bitInfo, const std::string& formatText);
  void LoadFont(const std::string& name, int size, TColor color, int style);
  void LoadBorders();
  void ToggleLine(int position);
  void SetRoundMethodEnabled(bool on);
  void ShowPageWith(QWidget* page, QWidget* focus);
  std::string FormatText() const;  // Shift-JIS; empty also when CP932 cannot hold it
  int IndentMmm() const;
  int FontStyleBits() const;
  TBorderLine ChosenLine() const;
  void DrawPreviewLine(QPainter& painter, int position, int w, int h) const;

  TSpreadSheet* sheet_ = nullptr;
  int drawMode_ = 0;
  bool linesShown_ = false;
  bool inch_ = false;
  TRangeOps ops_;
  TAttribMask mask_;
  std::array<TBorderLine, 6> lines_{};
  std::array<TFlatButtonEx*, 6> lineButtons_{};
};
