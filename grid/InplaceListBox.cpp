// The in-place editor's drop-down choice list.
#include "grid/InplaceListBox.h"

#include "grid/InplaceEdit.h"
#include "platform/Sjis.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Fixed-height items drawn in the list's font, the selection always in the focused colours.
class TItemDelegate : public QStyledItemDelegate {
 public:
  // The list is the delegate's QObject parent and so deletes it, which keeps fList valid for as
  // long as the delegate lives.
  explicit TItemDelegate(TInplaceListBox* list) : QStyledItemDelegate(list), fList(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // paint takes its width from option.rect, so only the height here has to be right. It is the
    // same ItemHeight that VisibleItemCount divides by.
    return {1, fList->ItemHeight()};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QPalette& pal = fList->palette();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The list's window is never activated, so the state's own colour group would be the inactive
    // one. Active is named outright instead.
    painter->fillRect(option.rect, pal.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(pal.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(fList->font());
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
  }

 private:
  TInplaceListBox* fList;
};

}  // namespace

TInplaceListBox::TInplaceListBox(TInplaceEdit* AEditor)
    : QListWidget(AEditor), fEditor(AEditor) {
  // A tool-tip window is shown without being activated on every platform (an ordinary window
  // would take the activation, and with it the editor's focus) and stays above the grid.
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // The viewport is a widget of its own and is the one that gets the clicks, so it must refuse the
  // focus as well.
  viewport()->setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Holds because sizeHint gives the same height for each row.
  setUniformItemSizes(true);
  setItemDelegate(new TItemDelegate(this));
  hide();
}

// Row i of the widget always shows fItems[i]. PickItem relies on this, so items must not be added,
// removed or sorted on the widget alone.
void TInplaceListBox::SetItems(const std::vector<std::string>& AItems) {
  fItems = AItems;
  clear();
  for (const std::string& item : fItems) addItem(vela::SjisToQString(item));
  setCurrentRow(-1);
}

// Compares the Shift-JIS bytes, not the shown text. Of duplicates the first is found, and -1 is
// also the row that means no selection.
int TInplaceListBox::IndexOf(const std::string& AText) const {
  for (std::size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i] == AText) return static_cast<int>(i);
  return -1;
}

int TInplaceListBox::ItemHeight() const { return fontMetrics().height() + 2; }

int TInplaceListBox::VisibleItemCount() const {
  const int h = ItemHeight();
  // Counts whole rows: a viewport 100 high with rows of 18 gives 5, and the partly seen sixth is
  // left out.
  return h > 0 ? viewport()->height() / h : 0;
}

void TInplaceListBox::PickItem() {
  const int row = currentRow();
  // Without a current row, as just after SetItems, the editor's text stays as it is.
  if (row < 0 || row >= static_cast<int>(fItems.size()) || !fEditor) return;
  fEditor->TakeText(fItems[static_cast<std::size_t>(row)]);
}

void TInplaceListBox::keyPressEvent(QKeyEvent* event) {
  const int before = currentRow();
  QListWidget::keyPressEvent(event);
  // An arrow key at either end of the list leaves the row alone and so reports nothing.
  if (currentRow() != before && currentRow() >= 0 && OnClick) OnClick();
}

void TInplaceListBox::keyReleaseEvent(QKeyEvent* event) {
  PickItem();  // moving through the list carries each item into the editor
  event->accept();
}

void TInplaceListBox::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  // The base class has moved the selection by now, so OnClick sees the new row. A press below the
  // last item is not reported.
  if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) && OnClick) OnClick();
}

void TInplaceListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Takes the current row, not whatever lies under the pointer. With no current row the list still
  // closes and the editor keeps its text.
  PickItem();
  hide();
  if (fEditor) fEditor->update();
}
