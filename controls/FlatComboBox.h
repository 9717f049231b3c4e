#pragma once
// A drop-down list that can paint itself flat: a thin frame and a flat drop button that
// light up while the mouse is over the box or the box has the focus.
#include "controls/OwnerDrawComboBox.h"

class TCustomComboBox97 : public TOwnerDrawComboBox {
 public:
  explicit TCustomComboBox97(QWidget* parent = nullptr);

  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  int ButtonWidth() const { return buttonWidth_; }
  bool DisabledParentColor() const { return disabledParentColor_; }
  void SetDisabledParentColor(bool on) { disabledParentColor_ = on; }
  bool MouseInControl() const { return mouseInControl_; }
  bool ButtonPressed() const { return buttonState_ & kPressed; }

  // The user is choosing from the list: set by dropping it down and by keys while it is
  // open, cleared by keys while it is closed. OnChange fires only while it is set, so keys
  // that step through a closed box change the value without reporting it.
  bool Selecting() const { return selecting_; }

  void ResetMouseInControl();
  bool IsHot() const;
  void RedrawFlat();

  // The flat look's geometry in client coordinates (W, H the client size, B the button width).
  QRect FlatButtonRect() const;  // the area that counts as the drop button: (W-B, 0)-(W, H)

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void Change() override;
  void DropDown() override;

 private:
  static constexpr unsigned kPressed = 1, kTracking = 2;
  void TrackButton(QPoint p);
  void PaintFlat(QPainter& p) const;

  bool flat_ = false;
  int buttonWidth_ = 0;
  bool disabledParentColor_ = true;
  TColor savedColor_ = 0;
  bool savedParentColor_ = false;
  bool mouseInControl_ = false;
  unsigned buttonState_ = 0;
  bool selecting_ = true;
};
