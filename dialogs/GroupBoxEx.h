#pragma once
// A group box that can draw nothing (it only groups its buttons), the ordinary frame, or a
// filled rectangle in a colour of its own.
#include "foundation/NumberText.h"

#include <QGroupBox>

enum TGroupBorderStyle { gbsNone, gbsOrigin, gbsRect };

class TGroupBoxEx : public QGroupBox {
 public:
  explicit TGroupBoxEx(QWidget* parent = nullptr);

  TGroupBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TGroupBorderStyle style);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TGroupBorderStyle borderStyle_ = gbsNone;
  TColor borderColor_;
};
