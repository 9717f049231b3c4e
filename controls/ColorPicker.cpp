// The colour and fill-pattern pickers.
#include "controls/ColorPicker.h"

#include "platform/DialogService.h"
#include "platform/Sjis.h"

#include <QColorDialog>
#include <QPainter>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Fills and paints two combo boxes, one of colours and one of hatch patterns. The colour list is
// put together in BuildItems, which the setters for its make-up call again; a rebuild empties the
// list, so custom colours and the selection are lost with it. Custom colours gather just before
// the dialog entry, which has to stay last, because AddCustomColor, SetColorValue and Change find
// their places by counting back from the end. The pattern list keeps each pattern's number as the
// item's text, and reading and drawing turn that text back into a number.
const std::string& DefaultEntryName() {
  static const std::string s = vela::SjisFromUtf8("標準");
  return s;
}

const std::string& DialogEntryName() {
  static const std::string s = vela::SjisFromUtf8("その他...");
  return s;
}

}  // namespace

// ---- colour picker ----

TColorComboBoxEx::TColorComboBoxEx(QWidget* parent) : TOwnerDrawComboBox(parent) {
  resize(120, height());
  SetItemHeight(14);
  BuildItems();
}

void TColorComboBoxEx::SetSelection(TColorSelection s) {
  selection_ = s;
  BuildItems();
}

void TColorComboBoxEx::SetShowName(bool on) {
  showName_ = on;
  update();
}

// The rebuild also sets the custom count back to 0, so AddCustomColor never finds more colours
// than the new limit and one deletion is enough to make room.
void TColorComboBoxEx::SetMaxCustomCount(std::uint8_t n) {
  maxCustomCount_ = n;
  BuildItems();
}

void TColorComboBoxEx::SetDefaultColor(TColor c) {
  defaultColor_ = c;
  BuildItems();
}

void TColorComboBoxEx::SetExtendedColors(const std::vector<std::string>& lines) {
  extendedColors_ = lines;
  BuildItems();
}

// Spaces around the text are dropped, then a sign, then a "$" or "0x" that selects base 16. " $FF
// " gives 255 and "-$10" gives -16; an empty text or a bare "$" gives clNone.
TColor TColorComboBoxEx::ParseColorValue(std::string_view text) {
  std::string t(text);
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return clNone;
  bool negative = false;
  std::size_t pos = 0;
  if (t[pos] == '-' || t[pos] == '+') negative = t[pos++] == '-';
  int base = 10;
  if (pos < t.size() && t[pos] == '$') {
    base = 16;
    ++pos;
  } else if (pos + 1 < t.size() && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= t.size()) return clNone;
  char* end = nullptr;
  // strtoll reports an overflow only through errno, so errno has to be 0 before the call.
  errno = 0;
  const long long v = std::strtoll(t.c_str() + pos, &end, base);
  // The sign was taken above, but strtoll would accept another one, so "+-5" is refused here. A
  // rest after the digits ("12ab") and values above 32 bits are refused too.
  if (errno || *end != '\0' || t[pos] == '-' || t[pos] == '+' || v > 0xFFFFFFFFLL) return clNone;
  return static_cast<TColor>(negative ? -v : v);
}

// The order is default, named colours, extended colours, dialog entry. Signals are blocked
// meanwhile and the earlier block state is put back, so a caller that blocked them itself keeps
// its block. The list ends with nothing selected.
void TColorComboBoxEx::BuildItems() {
  const bool wasBlocked = blockSignals(true);
  ClearItems();
  customCount_ = 0;
  if (Has(csDefault)) AddItem(DefaultEntryName(), defaultColor_);
  const auto& names = ColorNamesJp();
  for (std::size_t i = 0; i < ColorValues.size(); ++i) AddItem(names[i], ColorValues[i]);
  if (Has(csExtended)) {
    if (OnLoadExtendedColors) OnLoadExtendedColors(this);
    for (const std::string& line : extendedColors_) {
      // A line without "=" is all name: find gives npos, substr then takes the whole line, and the
      // value becomes clNone. A line such as "=5" has no name and is passed over.
      const auto eq = line.find('=');
      const std::string name = line.substr(0, eq);
      if (name.empty()) continue;
      AddItem(name, eq == std::string::npos ? clNone : ParseColorValue(std::string_view(line).substr(eq + 1)));
    }
  }
  if (Has(csCustom)) AddItem(DialogEntryName(), clNone);
  SetItemIndex(-1);
  blockSignals(wasBlocked);
}

// With nothing selected the default colour stands in, which is clNone until SetDefaultColor is
// called.
TColor TColorComboBoxEx::GetColorValue() const {
  if (ItemIndex() < 0) return defaultColor_;
  return ItemValue(ItemIndex());
}

// The first entry with the value wins, so a default entry of the same colour is chosen before the
// named one. An unlisted colour becomes a custom colour if these are allowed; otherwise the
// selection is cleared.
void TColorComboBoxEx::SetColorValue(TColor c) {
  if (c == clNone) {
    SetItemIndex(-1);
    return;
  }
  // The dialog entry carries clNone, so it never matches here.
  for (int i = 0; i < ItemCount(); ++i)
    if (ItemValue(i) == c) {
      SetItemIndex(i);
      return;
    }
  if (Has(csCustom) && maxCustomCount_ > 0) {
    AddCustomColor({}, c);
    // The new colour sits just before the dialog entry: with 18 items the dialog is 17 and the
    // colour 16.
    SetItemIndex(ItemCount() - 2);
  } else {
    SetItemIndex(-1);
  }
}

// Six digits are the least, not the most: 0xFF gives "$0000FF", while a system colour such as
// 0x8000000F keeps all eight.
std::string TColorComboBoxEx::ColorName(TColor c) {
  char text[16];
  std::snprintf(text, sizeof text, "$%.6X", static_cast<unsigned>(c));
  return text;
}

void TColorComboBoxEx::AddCustomColor(const std::string& name, TColor c) {
  // Custom colours sit before the dialog entry; without room for any, none is kept.
  if (!Has(csCustom) || maxCustomCount_ == 0 || ItemCount() == 0) return;
  if (customCount_ >= maxCustomCount_) {
    // Custom colours are added at the end of their run, so the oldest is the first of it. With 20
    // items and 3 custom colours the dialog entry is 19, the colours are 16 to 18, and 20 - 1 - 3
    // = 16 goes.
    const int oldest = ItemCount() - 1 - customCount_;
    DeleteItem(oldest);
    --customCount_;
  }
  InsertItem(ItemCount() - 1, name.empty() ? ColorName(c) : name, c);
  ++customCount_;
}

std::optional<TColor> TColorComboBoxEx::ExecuteColorDialog(TColor c) {
  QColorDialog dialog(ToQColor(c), this);
  if (vela::TDialogService::RunDialog(dialog) != QDialog::Accepted) return std::nullopt;
  return FromQColor(dialog.selectedColor());
}

// Choosing the last entry from the opened list runs the dialog, starting from the colour just
// above it. The selection then moves off the dialog entry to the one before it, which is the new
// colour if one was added.
void TColorComboBoxEx::Change() {
  if (Has(csCustom) && ItemCount() > 0 && ItemIndex() == ItemCount() - 1 && chosenFromList_) {
    const TColor start = ItemCount() >= 2 ? ItemValue(ItemCount() - 2) : clBlack;
    if (auto chosen = ExecuteColorDialog(start == clNone ? clBlack : start)) AddCustomColor({}, *chosen);
    SetItemIndex(ItemCount() - 2);
  }
  TOwnerDrawComboBox::Change();
}

void TColorComboBoxEx::DropDown() {
  chosenFromList_ = true;
  TOwnerDrawComboBox::DropDown();
}

// The flag is cleared before the base class handles the key, so that moving onto the dialog entry
// with the keyboard does not open the dialog. DropDown sets it again.
void TColorComboBoxEx::keyPressEvent(QKeyEvent* e) {
  chosenFromList_ = false;
  TOwnerDrawComboBox::keyPressEvent(e);
}

void TColorComboBoxEx::DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const {
  if (OnDrawItem) {
    TOwnerDrawComboBox::DrawItem(p, option, index);
    return;
  }
  const TColor c = ItemValue(index);
  const QRect r = option.rect;
  if (!showName_) {
    p->fillRect(r, c == clNone ? QColor(Qt::white) : ToQColor(c));
    return;
  }
  const bool selected = option.state & QStyle::State_Selected;
  p->fillRect(r, selected ? option.palette.highlight() : QBrush(EffectiveColor()));
  // Swatch (left + 2, top + 2) to (left + 26, bottom - 2), black frame.
  const QRect swatch(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + 25, r.bottom() - 2));
  p->setPen(Qt::black);
  if (c == clNone) {
    // No colour: a white swatch struck through.
    p->setBrush(Qt::white);
    // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom, which
    // is why the swatch ends at left + 25 for a frame at left + 26.
    p->drawRect(swatch);
    p->drawLine(swatch.bottomLeft(), swatch.topRight());
  } else {
    p->setBrush(ToQColor(c));
    p->drawRect(swatch);
  }
  p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
  p->setFont(font());
  p->drawText(QRect(QPoint(r.left() + 30, r.top() + 1), r.bottomRight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              itemText(index));
}

// ---- pattern picker ----

TColorStyleComboBoxEx::TColorStyleComboBoxEx(QWidget* parent) : TOwnerDrawComboBox(parent) {
  resize(120, height());
  SetItemHeight(14);
  FillPatternItems();
}

void TColorStyleComboBoxEx::SetGroundColor(TColor c) {
  if (c == groundColor_) return;
  groundColor_ = c;
  update();
}

void TColorStyleComboBoxEx::SetLineColor(TColor c) {
  if (c == lineColor_) return;
  lineColor_ = c;
  update();
}

void TColorStyleComboBoxEx::FillPatternItems() {
  const bool wasBlocked = blockSignals(true);
  ClearItems();
  // The text is the pattern number itself; GetPattern, SetPattern and DrawItem read it back with
  // atoi, so it must stay a plain number.
  for (int i = 0; i <= 6; ++i) AddItem(std::to_string(i));
  blockSignals(wasBlocked);
}

int TColorStyleComboBoxEx::GetPattern() const {
  return ItemIndex() < 0 ? 0 : std::atoi(ItemText(ItemIndex()).c_str());
}

// A number that is not in the list leaves the selection as it was.
void TColorStyleComboBoxEx::SetPattern(int pattern) {
  for (int i = 0; i < ItemCount(); ++i)
    if (std::atoi(ItemText(i).c_str()) == pattern) {
      SetItemIndex(i);
      return;
    }
}

Qt::BrushStyle TColorStyleComboBoxEx::PatternBrush(int pattern) {
  switch (pattern) {
    case 0: return Qt::SolidPattern;
    case 1: return Qt::HorPattern;
    case 2: return Qt::VerPattern;
    case 3: return Qt::FDiagPattern;  // downward from left to right
    case 4: return Qt::BDiagPattern;  // upward from left to right
    case 5: return Qt::CrossPattern;
    case 6: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
  }
}

void TColorStyleComboBoxEx::DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const {
  if (OnDrawItem) {
    TOwnerDrawComboBox::DrawItem(p, option, index);
    return;
  }
  const QRect r = option.rect;
  p->fillRect(r, Qt::white);
  const int pattern = std::atoi(ItemText(index).c_str());
  const Qt::BrushStyle style = PatternBrush(pattern);
  if (style == Qt::NoBrush) return;
  const QRect box(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1));
  if (pattern != 0) p->fillRect(box, ToQColor(groundColor_));  // hatch lines stand on the ground
  p->setPen(Qt::black);
  // A solid fill shows no lines, so pattern 0 is painted in the ground colour and the line colour
  // has no part in it.
  p->setBrush(QBrush(ToQColor(pattern == 0 ? groundColor_ : lineColor_), style));
  p->drawRect(box.adjusted(0, 0, -1, -1));
}
