// The sheet's in-place editor and the aid at its edge.
#include "sheet/SheetInplaceEdit.h"

#include "controls/Colors.h"
#include "foundation/ClipboardCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/SystemCtrl.h"
#include "grid/InplaceListBox.h"
#include "platform/Fonts.h"
#include "sheet/SSheet.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaxShownItems = 20;

// ckNameList1 is tested apart from the run ckNameList2 to ckNameList9.
bool IsNameListKind(int kind) { return kind == ckNameList1 || (kind >= ckNameList2 && kind <= ckNameList9); }

}  // namespace

// ---- the sheet's side: which aid a cell gets and what its list offers ----

TInplaceEdit* TSpreadSheet::MakeEditor() { return new TSheetInplaceEdit(this); }

// A handler decides alone, even against HasChoiceList. Without one a cell gets a list or nothing,
// so the ellipsis button appears only where the handler asks for it.
std::uint8_t TSpreadSheet::GetInplaceKind(int row, int col) {
  if (OnInplaceKind) return OnInplaceKind(this, row, col);
  return HasChoiceList(col) ? ikList : ikNone;
}

// Must agree with FillChoiceList, which supplies the items for the same column kinds.
bool TSpreadSheet::HasChoiceList(int col) {
  if (!SheetCtrl()) return false;
  const int kind = GetColumnKind(col);
  if (kind == ckSimulation || IsNameListKind(kind)) return true;
  if (kind == ckTreeText) return fSystemCtrl && fSystemCtrl->TreeTextList() != 0;
  return false;
}

// A handler takes over completely and receives the items as they stand. Otherwise the list is
// cleared first, so a column kind without choices ends with an empty one.
void TSpreadSheet::FillChoiceList(std::vector<std::string>& AList, int row, int col) {
  if (OnListAssign) {
    OnListAssign(this, AList, row, col);
    return;
  }
  AList.clear();
  const int kind = GetColumnKind(col);
  if (kind == ckSimulation) {
    if (!GridCtrl()) return;
    const TPercentList& rates = GridCtrl()->Rates();
    for (int i = 0; i < rates.GetCount(); ++i)
      if (const TPercentItem* rate = rates.GetItem(i)) AList.push_back(rate->Name);
  } else if ((kind == ckTreeText || IsNameListKind(kind)) && fSystemCtrl) {
    fSystemCtrl->LoadNameMaster(kind, &AList);
  }
}

// ---- the editor ----

TSheetInplaceEdit::TSheetInplaceEdit(TSpreadSheet* ASheet) : TInplaceEdit(ASheet) { setMouseTracking(true); }

TSpreadSheet* TSheetInplaceEdit::Sheet() const { return dynamic_cast<TSpreadSheet*>(Grid()); }

int TSheetInplaceEdit::ButtonWidth() {
  // The style is asked once, at the first call, and the width then stays the same for all editors.
  static const int width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return width;
}

QRect TSheetInplaceEdit::ButtonRect() const {
  // The empty rect contains no point, so the mouse handlers can test a position without asking for
  // the button first.
  if (!HasButton()) return {};
  return {width() - ButtonWidth(), 0, ButtonWidth(), height()};
}

// Runs when the editor takes on a cell. The pressed state and list of the previous cell go first,
// and the font is set before SetKind, which hands it on to the list.
void TSheetInplaceEdit::UpdateContents() {
  TSpreadSheet* sheet = Sheet();
  if (!sheet) {
    TInplaceEdit::UpdateContents();
    return;
  }
  // The one-cell undo step opens as the sheet hands out the text (TSpreadSheet::GetEditText).
  if (sheet->ClipboardCtrl()) sheet->ClipboardCtrl()->EndCutMode(sheet, true);
  fEllipsisPressed = false;
  HideList();
  const TGridCoord cell = sheet->EditCell();
  ApplyCellFont(cell.Y, cell.X);
  TInplaceEdit::UpdateContents();
  SetKind(sheet->GetInplaceKind(cell.Y, cell.X));
}

void TSheetInplaceEdit::ApplyCellFont(int row, int col) {
  TSpreadSheet* sheet = Sheet();
  TInplaceFontInfo info;
  sheet->GetInplaceFontInfo(row, col, info);
  QFont font = vela::MakeFont(info.FontName, info.Size, sheet->ZoomedPixelsPerInchY());
  // The style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. A value of 5 is bold
  // and underlined.
  font.setBold((info.Style & 1) != 0);
  font.setItalic((info.Style & 2) != 0);
  font.setUnderline((info.Style & 4) != 0);
  font.setStrikeOut((info.Style & 8) != 0);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, ToQColor(static_cast<TColor>(info.Color)));
  setPalette(pal);
}

void TSheetInplaceEdit::SetKind(int AKind) {
  fKind = static_cast<std::uint8_t>(AKind);
  TSpreadSheet* sheet = Sheet();
  if (HasList() && sheet) {
    // The list box is made the first time a cell needs it and is then used again with new items.
    if (!fList) {
      fList = new TInplaceListBox(this);
      fList->OnClick = [this]() { ListClick(); };
    }
    fList->setFont(font());
    // OnListAssign gets the list as it stands and fills it.
    std::vector<std::string> items = fList->Items();
    const TGridCoord cell = sheet->EditCell();
    sheet->FillChoiceList(items, cell.Y, cell.X);
    fList->SetItems(items);
  }
  // As on getting the focus, so the state never lags behind the cell.
  setReadOnly(TextReadOnly());
  // Must follow the change of fKind, because the right text margin depends on whether there is a
  // button.
  BoundsChanged();
  update();
}

void TSheetInplaceEdit::BoundsChanged() {
  TInplaceEdit::BoundsChanged();
  // Keeps the text clear of the button: one of 17 pixels gives a right margin of 19. An editor no
  // wider than the button keeps the margins it has.
  if (HasButton() && ButtonWidth() < width()) setTextMargins(2, 2, ButtonWidth() + 2, 0);
}

bool TSheetInplaceEdit::ListVisible() const { return fList && fList->isVisible(); }

void TSheetInplaceEdit::HideList() {
  // Does nothing without a visible list, so the focus, hide and move events can call it freely.
  if (!ListVisible()) return;
  fList->hide();
  fButtonDown = false;
  update();
}

// Opens the list, or closes it if it is open, so the same key or click serves for both.
void TSheetInplaceEdit::DropDown() {
  if (!fList) return;
  if (fList->isVisible()) {
    HideList();
    return;
  }
  // A text that is in the list becomes the current item; an empty list gets none.
  fList->setCurrentRow(fList->count() > 0 ? fList->IndexOf(SjisText()) : -1);
  const int itemHeight = fList->ItemHeight();
  const int count = fList->count();
  int listWidth = width() + 2;
  if (listWidth < 50) listWidth += ButtonWidth();
  // The additional row makes room for the frame. Five items of 16 pixels and a frame of 2 give 96,
  // then 94 / 16 = 5 whole rows, so 82 pixels show exactly five. An empty list comes out one row
  // high.
  int listHeight = count == 0 ? 2 * itemHeight : (std::min(count, kMaxShownItems) + 1) * itemHeight;
  // Integral height: no item is cut at the bottom.
  const int frame = 2 * fList->frameWidth();
  listHeight = std::max(1, (listHeight - frame) / itemHeight) * itemHeight + frame;
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  QPoint at(origin.x() - 1, origin.y() + height() + 1);
  // A list that would pass the lower edge of the screen opens above the cell. Qt's bottom() is the
  // last pixel inside, hence the + 1.
  if (const QScreen* s = screen(); s && at.y() + listHeight > s->availableGeometry().bottom() + 1)
    at.setY(origin.y() - listHeight);
  fList->setGeometry(QRect(at, QSize(listWidth, listHeight)));
  fList->show();
  if (QListWidgetItem* item = fList->currentItem()) fList->scrollToItem(item);
  // The keyboard stays with the editor, which passes the arrow keys on through SendToList; losing
  // the focus would close the list again.
  setFocus();
  selectAll();
  update();
}

void TSheetInplaceEdit::ListClick() {
  TSpreadSheet* sheet = Sheet();
  if (!sheet || !sheet->OnGridBtnClick) return;
  const TGridCoord cell = sheet->EditCell();
  sheet->OnGridBtnClick(sheet, cell.Y, cell.X);
}

// Lets the sheet's handler supply a text. Only if it sets status is the text taken and then stored
// by a posted Enter; otherwise the cell is left alone and the editor gets the focus back.
void TSheetInplaceEdit::EllipsisClick() {
  TSpreadSheet* sheet = Sheet();
  if (!sheet) return;
  const TGridCoord cell = sheet->EditCell();
  if (cell.X < 0) return;
  // The handler can run for long and may cause the editor to be destroyed. The pointer is then
  // null and no member may be touched.
  QPointer<TSheetInplaceEdit> self(this);
  fEllipsisPressed = true;
  // Painted at once, since an update would wait until the handler has returned.
  repaint();
  std::string text;
  bool status = false;
  if (sheet->OnEllipsisClick) text = sheet->OnEllipsisClick(sheet, cell.Y, cell.X, status);
  if (!self) return;
  fEllipsisPressed = false;
  repaint();
  if (!status) {
    setFocus();
    return;
  }
  TakeText(text);
  // Stored and moved on as after a typed Enter, once the event handler is done; not when the
  // editor has left the cell meanwhile.
  QTimer::singleShot(0, this, [this, cell]() {
    TSpreadSheet* s = Sheet();
    // Qt drops the call if the editor is gone by then. These tests cover an editor that still
    // exists but is hidden or stands on another cell.
    if (!s || !isVisible() || !(s->EditCell() == cell)) return;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(this, &enter);
  });
}

// ---- painting ----

void TSheetInplaceEdit::paintEvent(QPaintEvent* event) {
  TInplaceEdit::paintEvent(event);
  if (!HasButton()) return;
  QPainter painter(this);
  PaintButton(painter);
}

void TSheetInplaceEdit::PaintButton(QPainter& APainter) {
  const QRect r = ButtonRect();
  // The two flags cover the two kinds of button: one held down for the list, one waiting for the
  // ellipsis handler.
  const bool down = fButtonDown || fEllipsisPressed;
  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.rect = r;
  opt.state = QStyle::State_Enabled | (down ? QStyle::State_Sunken : QStyle::State_Raised);
  style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &APainter, this);
  const QColor glyph = palette().color(QPalette::ButtonText);
  const int shift = down ? 1 : 0;
  const int cx = r.left() + r.width() / 2 + shift;
  const int cy = r.top() + r.height() / 2 + shift;
  if (HasList()) {
    for (int i = 0; i < 4; ++i) {  // a downward triangle of lines 7, 5, 3 and 1 pixels wide
      const int w = 7 - 2 * i;
      APainter.fillRect(cx - w / 2, cy - 2 + i, w, 1, glyph);
    }
  } else {
    // Three dots of 2 by 2 pixels, 4 apart, starting at cx - 5, cx - 1 and cx + 3.
    for (int i = -1; i <= 1; ++i) APainter.fillRect(cx + 4 * i - 1, cy, 2, 2, glyph);
  }
  if (down) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = r.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &APainter, this);
  }
}

// ---- keys, mouse and focus ----

void TSheetInplaceEdit::SendToList(QKeyEvent* event) {
  // The copy carries no modifiers, so Shift with an arrow moves through the list like the plain
  // arrow.
  QKeyEvent copy(event->type(), event->key(), Qt::NoModifier, event->text(), event->isAutoRepeat());
  QCoreApplication::sendEvent(fList, &copy);
  event->accept();
}

void TSheetInplaceEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool upDown = key == Qt::Key_Up || key == Qt::Key_Down;
  if (HasList()) {
    // With the list closed, Shift and an arrow go on to the base editor, except for ikListOnly,
    // where the arrows always belong to the list.
    if (upDown && (fKind == ikListOnly || ListVisible() || !shift)) {
      if (ListVisible()) {
        SendToList(event);
      } else {
        // The button is drawn pressed until the key is released.
        fButtonDown = true;
        DropDown();
        event->accept();
      }
      return;
    }
    if (key == Qt::Key_Escape && ListVisible()) {
      HideList();
      event->accept();
      return;
    }
    if (key == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {  // as in a combo box
      DropDown();
      event->accept();
      return;
    }
  } else if (HasEllipsis() && shift && (upDown || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // Accepted before the call, because the editor may no longer exist when EllipsisClick returns.
    event->accept();
    EllipsisClick();
    return;
  }
  TInplaceEdit::keyPressEvent(event);
  // A read-only line edit passes typed keys on, and the grid would post them back as input.
  if (isReadOnly() && !event->text().isEmpty()) event->accept();
}

void TSheetInplaceEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (isReadOnly()) {  // also what the grid hands on when a key opens the editor
    event->accept();
    return;
  }
  TInplaceEdit::inputMethodEvent(event);
}

void TSheetInplaceEdit::keyReleaseEvent(QKeyEvent* event) {
  const bool upDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
  if (HasList() && upDown && ListVisible()) {
    SendToList(event);  // the list picks its selected item
    // A held key also sends releases marked as repeats; only the real one lets the button up.
    if (fButtonDown && !event->isAutoRepeat()) {
      fButtonDown = false;
      update();
    }
    return;
  }
  TInplaceEdit::keyReleaseEvent(event);
}

void TSheetInplaceEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
    ClickTime = 0;
    event->accept();
    if (HasList()) {
      fButtonDown = true;
      // Shows the pressed button before the list opens. If the click closes an open list instead,
      // HideList resets the flag.
      repaint();
      DropDown();
    } else {
      EllipsisClick();
    }
    return;
  }
  TInplaceEdit::mousePressEvent(event);
}

void TSheetInplaceEdit::mouseReleaseEvent(QMouseEvent* event) {
  // Released anywhere, the button comes up; the list stays open.
  if (HasList() && fButtonDown) {
    fButtonDown = false;
    update();
  }
  TInplaceEdit::mouseReleaseEvent(event);
}

void TSheetInplaceEdit::mouseMoveEvent(QMouseEvent* event) {
  if (HasButton())
    setCursor(ButtonRect().contains(event->position().toPoint()) ? Qt::ArrowCursor : Qt::IBeamCursor);
  TInplaceEdit::mouseMoveEvent(event);
}

void TSheetInplaceEdit::focusInEvent(QFocusEvent* event) {
  BoundsChanged();
  // Set before the base class handles the focus, so it already meets the right state.
  setReadOnly(TextReadOnly());
  TInplaceEdit::focusInEvent(event);
}

void TSheetInplaceEdit::focusOutEvent(QFocusEvent* event) {
  // The list is a separate window and would otherwise stay open after the user has gone elsewhere.
  if (HasList()) HideList();
  TInplaceEdit::focusOutEvent(event);
}

void TSheetInplaceEdit::hideEvent(QHideEvent* event) {
  HideList();
  TInplaceEdit::hideEvent(event);
}

void TSheetInplaceEdit::moveEvent(QMoveEvent* event) {
  HideList();  // the list would stay where the cell was
  TInplaceEdit::moveEvent(event);
}
