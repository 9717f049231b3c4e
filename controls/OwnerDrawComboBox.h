#pragma once
// The owner-drawn drop-down list all pickers share: Shift-JIS item texts, a fixed item height,
// the colour switches, and the click / change / drop-down order of the system's list boxes.
#include "controls/Colors.h"

#include <QComboBox>
#include <QStyleOptionViewItem>
#include <functional>
#include <string>

class TOwnerDrawComboBox : public QComboBox {
 public:
  explicit TOwnerDrawComboBox(QWidget* parent = nullptr);

  // Items: texts are Shift-JIS, each may carry a 32-bit value (colours).
  void ClearItems();
  int AddItem(const std::string& sjis, std::uint32_t value = 0);
  void InsertItem(int index, const std::string& sjis, std::uint32_t value = 0);
  void DeleteItem(int index);
  std::string ItemText(int index) const;
  std::uint32_t ItemValue(int index) const;
  int ItemCount() const { return count(); }
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);  // from code: no events
  bool IsDroppedDown() const;

  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  int DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int n) { setMaxVisibleItems(n); }

  // TColor of the face; with ParentColor the parent's window colour shows instead.
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool on);
  QColor EffectiveColor() const;

  std::function<void(TOwnerDrawComboBox*)> OnChange;
  std::function<void(TOwnerDrawComboBox*)> OnClick;
  std::function<void(TOwnerDrawComboBox*)> OnDropDown;
  std::function<void(TOwnerDrawComboBox*, int& key)> OnKeyDown;  // set key 0 to consume
  std::function<void(TOwnerDrawComboBox*, QPainter*, const QStyleOptionViewItem&, int index)>
      OnDrawItem;

  void showPopup() override;  // the drop-down notification, then the list opens

  // Paints one item (list rows and the closed box); the default writes the item text.
  virtual void DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const;

 protected:
  // A selection by the user (list or keys): Click, then Change.
  virtual void Click();
  virtual void Change();
  virtual void DropDown();
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void ApplyColors();

 private:
  int itemHeight_ = 14;
  TColor color_ = 0xFFFFFF;  // clWindow
  bool parentColor_ = false;
};
