/*
 * Shows the rows and keeps the chosen one as an index, -1 for none. Mouse, keys and SetLineCode()
 * meet in SelectIndex(), which ignores a repeat, stores the index, calls OnChange and asks for a
 * repaint. The line code is not stored but looked up from the index when asked for.
 */
#pragma once
// The self-drawn list of the six border line types.
#include "foundation/NumberText.h"

#include <QWidget>
#include <array>
#include <functional>

class TSelLineBox : public QWidget {
 public:
  explicit TSelLineBox(QWidget* parent = nullptr);

  static const std::array<int, 6>& LineCodes();  // 0, 11, 12, 18, 38, 138

  int SelectedIndex() const { return selectedIndex_; }
  int GetLineCode() const;
  void SetLineCode(int code);
  void SelectIndex(int index);
  int ItemAtPoint(int x, int y) const;  // -9 outside every item
  QRect ItemRect(int index) const;

  TColor LineColor() const { return lineColor_; }
  void SetLineColor(TColor c);

  std::function<void(TSelLineBox*)> OnChange;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  int selectedIndex_ = 3;
  TColor lineColor_ = 0;
};
