#pragma once
// A flat push button with a glyph and a caption: a normal bevel, a wider one while the mouse
// is over it and a sunken one while pressed; a toggle with DownUsed; it can paint the part of
// a background picture under itself so that it blends into a decorated panel.
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
// Glyph images in a glyph bitmap, and the state without a glyph over a background.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive, bsNoGlyph };

class TFlatButtonEx : public QPushButton {
 public:
  explicit TFlatButtonEx(QWidget* parent = nullptr);
  ~TFlatButtonEx() override;

  std::uint8_t BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(std::uint8_t v);
  std::uint8_t BevelWidthM() const { return bevelWidthM_; }
  void SetBevelWidthM(std::uint8_t v);
  std::uint8_t BevelWidthDown() const { return bevelWidthDown_; }
  void SetBevelWidthDown(std::uint8_t v);
  // The picture whose part under the button is painted as the face (a label showing a pixmap).
  QLabel* Background() const { return background_; }
  void SetBackground(QLabel* picture);
  bool DownUsed() const { return downUsed_; }
  void SetDownUsed(bool v);
  const QPixmap& Glyph() const { return glyph_; }
  void SetGlyph(const QPixmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int v);
  TBitBtnKind Kind() const;
  void SetKind(TBitBtnKind kind);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  int Margin() const { return margin_; }
  void SetMargin(int v);  // -1 centres; below -1 is ignored
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);
  TButtonStyle Style() const { return style_; }
  void SetStyle(TButtonStyle v);
  bool Cancel() const { return cancel_; }
  // A cancel button is clicked by Esc anywhere in its window.
  void SetCancel(bool v);
  bool Default() const { return isDefault(); }
  void SetDefault(bool v) { setDefault(v); }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int v) { modalResult_ = v; }
  std::string Caption() const { return caption_; }  // Shift-JIS
  void SetCaption(const std::string& sjis);

  bool Down() const { return down_; }
  void SetDown(bool down);  // only with DownUsed
  bool Hot() const { return hot_; }
  // The button the mouse is over, among all flat buttons.
  static TFlatButtonEx* UnderMouse();

  std::function<void(TFlatButtonEx*)> OnClick;

  // The pressed look of the algorithm (held, space bar, or the down state).
  bool Pressed() const;
  TButtonState GlyphState() const;
  // Where glyph and caption go inside r.
  void PlaceGlyphAndCaption(const QRect& r, QRect* glyphRect, QRect* captionRect) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void Clicked();
  QPixmap StateImage(TButtonState s) const;

  std::uint8_t bevelWidth_ = 1, bevelWidthM_ = 2, bevelWidthDown_ = 1;
  QPointer<QLabel> background_;
  bool downUsed_ = false;
  QPixmap glyph_;
  int numGlyphs_ = 1;
  bool glyphIsOwn_ = false;  // set by SetGlyph: no longer the kind's
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  TButtonStyle style_ = bsAutoDetect;
  bool cancel_ = false;
  QAction* escape_ = nullptr;
  int modalResult_ = 0;
  std::string caption_;
  bool down_ = false;
  bool hot_ = false;
};
