// The owner-drawn drop-down list the pickers share.
#include "controls/OwnerDrawComboBox.h"

#include "platform/Sjis.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// The Shift-JIS bytes are kept as passed in, next to the shown Unicode text, so ItemText() returns
// them without converting back.
constexpr int kSjisRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;

// List rows are drawn by the box itself, at the box's item height.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  // The box is also the parent, so Qt deletes the delegate together with it and box_ needs no
  // ownership.
  explicit OwnerDrawDelegate(TOwnerDrawComboBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // DrawItem() sets pen and font on a painter shared by the rows, so each row has to put them
    // back.
    p->save();
    box_->DrawItem(p, option, index.row());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width(), box_->ItemHeight()};
  }

 private:
  TOwnerDrawComboBox* box_;
};

}  // namespace

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new OwnerDrawDelegate(this));
  setMaxVisibleItems(8);
  // activated comes from user choices, not from setCurrentIndex(), so SetItemIndex() reports
  // nothing. The virtual calls reach the subclass, and Click() comes before Change().
  connect(this, &QComboBox::activated, this, [this](int) {
    Click();
    Change();
  });
}

void TOwnerDrawComboBox::ClearItems() { clear(); }

int TOwnerDrawComboBox::AddItem(const std::string& sjis, std::uint32_t value) {
  InsertItem(count(), sjis, value);
  return count() - 1;
}

void TOwnerDrawComboBox::InsertItem(int index, const std::string& sjis, std::uint32_t value) {
  // With a selection, Qt moves the current index along with its item; only the case of none
  // selected needs undoing.
  const int keep = currentIndex();
  insertItem(index, vela::SjisToQString(sjis));
  setItemData(index, QByteArray(sjis.data(), static_cast<qsizetype>(sjis.size())), kSjisRole);
  setItemData(index, QVariant::fromValue<uint>(value), kValueRole);
  // Inserting never selects, as in the platform's list (Qt would select the first item).
  if (keep < 0 && currentIndex() >= 0) setCurrentIndex(-1);
}

void TOwnerDrawComboBox::DeleteItem(int index) {
  if (index >= 0 && index < count()) removeItem(index);
}

std::string TOwnerDrawComboBox::ItemText(int index) const {
  if (index < 0 || index >= count()) return {};
  return itemData(index, kSjisRole).toByteArray().toStdString();
}

std::uint32_t TOwnerDrawComboBox::ItemValue(int index) const {
  if (index < 0 || index >= count()) return 0;
  return itemData(index, kValueRole).toUInt();
}

void TOwnerDrawComboBox::SetItemIndex(int index) {
  // An index out of range clears the selection.
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

bool TOwnerDrawComboBox::IsDroppedDown() const { return view() && view()->isVisible(); }

void TOwnerDrawComboBox::SetItemHeight(int h) {
  if (h <= 0 || h == itemHeight_) return;
  itemHeight_ = h;
  // The view keeps its row sizes until it is laid out again, and then asks sizeHint() for the new
  // height.
  if (view()) view()->doItemsLayout();
  update();
}

void TOwnerDrawComboBox::SetColor(TColor c) {
  color_ = c;
  // Setting an own colour switches the parent's off, whereas SetParentColor() keeps color_, so
  // turning that off brings the own colour back.
  parentColor_ = false;
  ApplyColors();
}

void TOwnerDrawComboBox::SetParentColor(bool on) {
  parentColor_ = on;
  ApplyColors();
}

QColor TOwnerDrawComboBox::EffectiveColor() const {
  // Without a parent widget the box's own colour is used even with the flag on.
  if (parentColor_ && parentWidget()) return parentWidget()->palette().color(QPalette::Window);
  return ToQColor(color_);
}

void TOwnerDrawComboBox::ApplyColors() {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, EffectiveColor());
  pal.setColor(QPalette::Button, EffectiveColor());
  setPalette(pal);
  update();
}

void TOwnerDrawComboBox::showPopup() {
  // Comes before the popup opens, so an OnDropDown handler can still fill the list.
  DropDown();
  QComboBox::showPopup();
}

void TOwnerDrawComboBox::Click() {
  if (OnClick) OnClick(this);
}

void TOwnerDrawComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TOwnerDrawComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TOwnerDrawComboBox::keyPressEvent(QKeyEvent* e) {
  int key = e->key();
  if (OnKeyDown) OnKeyDown(this, key);
  // A key of 0 after the hook ends the event here and QComboBox does not see it. Any other value
  // lets the event through as it came.
  if (key == 0) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void TOwnerDrawComboBox::DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const {
  // The hook replaces the drawing as a whole, background included.
  if (OnDrawItem) {
    OnDrawItem(const_cast<TOwnerDrawComboBox*>(this), p, option, index);
    return;
  }
  const bool selected = option.state & QStyle::State_Selected;
  p->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(EffectiveColor()));
  p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
  p->setFont(font());
  p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              itemText(index));
}

void TOwnerDrawComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // DrawItem() paints the text further down, so the style gets none and draws just the frame and
  // arrow.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  if (currentIndex() < 0) return;
  QStyleOptionViewItem item;
  item.initFrom(this);
  item.rect = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  item.state &= ~QStyle::State_Selected;
  painter.save();
  painter.setClipRect(item.rect);
  DrawItem(&painter, item, currentIndex());
  painter.restore();
}
