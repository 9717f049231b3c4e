#pragma once
// A self-drawn single-line edit for one decimal number. It keeps the number as its own
// value text, filters every key, paste and assignment through fixed digit rules, and paints
// the number with optional thousands separators and fixed decimals between two marks.
// Input only appends to or removes from the end; the selection is all or nothing.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QTimer;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVertAlignment { taTopJustify, taBottomJustify, taVCenter };
// Its own name: the grid's TBorderStyle is a scoped enum of the same values, and dialogs use both.
enum TQeBorderStyle { bsNone, bsSingle };
enum TQeNumEditOption { eoMinusOnly, eoArrowUp, eoArrowDown, eoAutoWidthSize, eoORInputStop };
using TQeNumEditOptions = unsigned;  // bit (1 << option) per option
constexpr TQeNumEditOptions QeOption(TQeNumEditOption o) { return 1u << o; }

class TQeNumEdit : public QWidget {
 public:
  // TColor values (0x00BBGGRR, or a system colour 0x800000nn).
  static constexpr std::uint32_t clWindow = 0x80000005;
  static constexpr std::uint32_t clGrayText = 0x80000011;

  explicit TQeNumEdit(QWidget* parent = nullptr);

  // Properties (Shift-JIS texts).
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  bool ArrowFocusMove() const { return arrowFocusMove_; }
  void SetArrowFocusMove(bool v) { arrowFocusMove_ = v; }
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TQeBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TQeBorderStyle v);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v);
  int TopMargin() const { return topMargin_; }
  void SetTopMargin(int v);
  int BottomMargin() const { return bottomMargin_; }
  void SetBottomMargin(int v);
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int v);
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int v);
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t v);
  std::uint32_t DisabledColor() const { return disabledColor_; }
  void SetDisabledColor(std::uint32_t v);
  bool Comma() const { return comma_; }
  void SetComma(bool v);
  bool DecimalFixed() const { return decimalFixed_; }
  void SetDecimalFixed(bool v);
  int DecimalLength() const { return decimalLength_; }
  void SetDecimalLength(int v);
  bool IntegerFixed() const { return integerFixed_; }
  void SetIntegerFixed(bool v);
  int IntegerLength() const { return integerLength_; }
  void SetIntegerLength(int v);
  bool EnterFocusMove() const { return enterFocusMove_; }
  void SetEnterFocusMove(bool v) { enterFocusMove_ = v; }
  bool ErrorBeep() const { return errorBeep_; }
  void SetErrorBeep(bool v) { errorBeep_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; }
  bool ImageCopy() const { return imageCopy_; }
  void SetImageCopy(bool v) { imageCopy_ = v; }
  const std::string& LeftMark() const { return leftMark_; }
  void SetLeftMark(const std::string& v);
  const std::string& RightMark() const { return rightMark_; }
  void SetRightMark(const std::string& v);
  bool Minus() const { return minus_; }
  void SetMinus(bool v);
  TQeNumEditOptions Options() const { return options_; }
  void SetOptions(TQeNumEditOptions v) { options_ = v; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  TVertAlignment VertAlignment() const { return vertAlignment_; }
  void SetVertAlignment(TVertAlignment v);

  // The value text, and the value as a number: 0 while empty; a value that is no number
  // (a lone "-") throws std::invalid_argument.
  virtual std::string GetText() const { return value_; }
  virtual void SetText(const std::string& value);
  std::string Text() const { return GetText(); }
  long double GetTextExtended() const;
  void SetTextExtended(long double value);
  long double TextExtended() const { return GetTextExtended(); }
  const std::string& ImageTextNow() const { return image_; }  // the image text of the value
  bool AllSelected() const { return selLength_ > 0; }

  // Events; the sender comes first. OnChange only for the user's edits.
  std::function<void(TQeNumEdit*)> OnChange, OnClick, OnDblClick, OnEnter, OnExit;
  std::function<void(TQeNumEdit*, int& key, Qt::KeyboardModifiers)> OnKeyDown, OnKeyUp;
  std::function<void(TQeNumEdit*, char& key)> OnKeyPress;  // key 0 swallows the character

  void Clear();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void SelectAll();
  void ClearSelection();
  virtual void Undo() { std::swap(value_, undo_); }

  // The number rules and layout (Shift-JIS texts, pixel rectangles inside the border).
  virtual std::string NormalizeInput(const std::string& text) const;
  virtual std::string TrimLeadingZeros(const std::string& text) const;
  virtual std::string FormatDisplayText(const std::string& text) const;
  virtual std::string ImageText(const std::string& text) const;
  virtual std::string TemplateText() const;
  virtual std::string WidestValueText() const;
  struct TNumberParts {
    std::string Sign, Integer, Point, Fraction;
  };
  static TNumberParts SplitNumber(const std::string& text);
  static std::string JoinNumber(const std::string& sign, const std::string& integer, const std::string& point,
                                const std::string& fraction);
  static std::string InsertCommas(const std::string& digits);
  virtual int TextWidth(const std::string& text) const;
  virtual int DisplayWidth(const std::string& text) const { return TextWidth(ImageText(text)); }
  virtual int CaretOffset(const std::string& text) const;
  virtual int NumberAreaWidth() const { return TextWidth(WidestValueText()); }
  virtual int AvailableWidth() const;
  virtual bool FitsWidth(const std::string& text) const { return DisplayWidth(text) <= AvailableWidth(); }
  virtual QRect LeftMarkRect() const;
  virtual QRect NumberAreaRect() const;
  virtual QRect ValueTextRect() const;
  virtual QRect RightMarkRect() const;
  virtual QPoint CaretPosition() const;
  int TextHeight() const { return textHeight_; }
  int ClientWidth() const { return width() - 2 * BorderWidth(); }
  int ClientHeight() const { return height() - 2 * BorderWidth(); }
  // Sizes the width to the digit limits and marks (with eoAutoWidthSize and AutoSize). No
  // designer here: only an explicit call does it, the property writers leave the width alone.
  virtual void AdjustWidth();

  QSize sizeHint() const override;

 protected:
  virtual void AdjustHeight();
  virtual void DeleteLastChar();
  virtual void InputDigit(char key);
  virtual void InputPoint(char key);
  virtual void InputMinus(char key);
  virtual void SaveUndo() { undo_ = value_; }
  virtual void MakeEditCaret();
  virtual void UpdateCaret();
  virtual void DestroyEditCaret();
  // Refused input: beeps when ErrorBeep is on.
  void Refuse();
  virtual void Beep();

  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  int BorderWidth() const;
  int MarkWidth(const std::string& mark) const;
  int RectTop() const;
  void Rebuild();     // image text, repaint, caret
  void Changed();     // the same after a user's edit, then OnChange
  void FontChanged();
  void MoveFocus(bool next);
  void HandleCharacter(char c, bool known);

  TAlignment alignment_ = taRightJustify;
  bool arrowFocusMove_ = false;
  bool autoSelect_ = true;
  bool autoSize_ = true;
  TQeBorderStyle borderStyle_ = bsSingle;
  bool ctl3D_ = true;
  int topMargin_ = 2, bottomMargin_ = 2, leftMargin_ = 2, rightMargin_ = 2;
  std::uint32_t color_ = clWindow;
  std::uint32_t disabledColor_ = clGrayText;
  bool comma_ = true;
  bool decimalFixed_ = false;
  int decimalLength_ = 3;
  bool integerFixed_ = false;
  int integerLength_ = 9;
  bool enterFocusMove_ = false;
  bool errorBeep_ = true;
  bool hideSelection_ = true;
  bool imageCopy_ = false;
  std::string leftMark_, rightMark_;
  bool minus_ = true;
  TQeNumEditOptions options_ = QeOption(eoArrowUp) | QeOption(eoArrowDown);
  bool readOnly_ = false;
  TVertAlignment vertAlignment_ = taVCenter;

  std::string value_, image_, undo_;
  int selStart_ = 0, selLength_ = 0;
  int textHeight_ = 0;
  int caretWidth_ = 1;
  QRect valueRect_;
  bool doubleClicked_ = false;
  bool caretOn_ = false;     // the caret exists (focused)
  bool caretBlink_ = true;   // its blink phase
  QTimer* blink_ = nullptr;
  bool constructing_ = true;
};
