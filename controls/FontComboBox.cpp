// The font-name and font-size boxes.
#include "controls/FontComboBox.h"

#include "platform/Fonts.h"
#include "platform/Sjis.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTrueTypeSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The corner pixel at (0, 11) must stay white: DrawItem() takes the bottom-left pixel as the
// transparent colour. The two letters cover x 0 to 6, y 0 to 7 and x 4 to 10, y 4 to 11, so
// neither touches it.
QPixmap MakeGlyph(bool trueType) {
  QImage img(12, 12, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (trueType) {
    QPainter p(&img);
    auto tee = [&p](int x, int y, const QColor& c) {
      p.fillRect(x, y, 7, 2, c);      // bar
      p.fillRect(x + 2, y, 2, 8, c);  // stem
    };
    tee(0, 0, QColor(0x00, 0x80, 0x80));  // teal, behind
    tee(4, 4, QColor(0x80, 0x00, 0x80));  // purple, in front
  }
  return QPixmap::fromImage(img);
}

}  // namespace

const std::string& DefaultFontFace() {
  static const std::string face = vela::SjisFromUtf8("ＭＳ Ｐゴシック");
  return face;
}

// ---- font-name box ----

TFontComboBoxRx::TFontComboBoxRx(QWidget* parent) : TCustomComboBox97(parent), fontName_(DefaultFontFace()) {
  SetItemHeight(14);
  RebuildList();
  SetFontName(fontName_);
}

// Built on the first call and not at start-up, since a QPixmap needs the application object to
// exist.
const QPixmap& TFontComboBoxRx::TrueTypeGlyph() {
  static const QPixmap glyph = MakeGlyph(true);
  return glyph;
}

const QPixmap& TFontComboBoxRx::OtherGlyph() {
  static const QPixmap glyph = MakeGlyph(false);
  return glyph;
}

std::vector<TFontRecord> TFontComboBoxRx::EnumerateFaces() const {
  std::vector<TFontRecord> faces;
  for (const auto& f : vela::ScreenFontFaces()) {
    if (f.name.size() > 31) continue;  // a logical font's face name holds 31 bytes
    faces.push_back({f.name, f.trueType});
  }
  return faces;
}

// Sorting compares the displayed text without case. The scan passes equal names, so faces that
// compare equal keep the order they were added in.
void TFontComboBoxRx::AddFace(const TFontRecord& face) {
  int at = ItemCount();
  if (sorted_) {
    const QString name = vela::SjisToQString(face.Name);
    at = 0;
    while (at < ItemCount() && QString::compare(itemText(at), name, Qt::CaseInsensitive) <= 0) ++at;
  }
  InsertItem(at, face.Name, face.TrueType ? 1u : 0u);
}

void TFontComboBoxRx::RebuildList() {
  ClearItems();
  for (const auto& face : EnumerateFaces()) AddFace(face);
}

void TFontComboBoxRx::SetSorted(bool on) {
  if (on == sorted_) return;
  sorted_ = on;
  if (!on) return;
  // Re-insert in order, keeping the selected face.
  std::vector<TFontRecord> faces;
  for (int i = 0; i < ItemCount(); ++i) faces.push_back({ItemText(i), ItemValue(i) != 0});
  const std::string selected = ItemText(ItemIndex());
  const bool hadSelection = ItemIndex() >= 0;
  ClearItems();
  for (const auto& f : faces) AddFace(f);
  if (hadSelection)
    for (int i = 0; i < ItemCount(); ++i)
      if (ItemText(i) == selected) SetItemIndex(i);
}

// Looks near the selection first, then down to the start, then up to the end. With row 20 selected
// of 100 that is 12 to 36, 11 to 0, 37 to 99; with none selected (-1) it starts with 0 to 15. A
// name that is not listed leaves both the selection and fontName_ as they were.
void TFontComboBoxRx::SetFontName(const std::string& name) {
  const int sel = ItemIndex();
  if (sel >= 0 && name == fontName_) return;
  const int n = ItemCount();
  const int first = std::max(sel - 8, 0);
  const int last = std::min(sel + 16, n - 1);
  auto match = [&](int i) {
    if (ItemText(i) != name) return false;
    SetItemIndex(i);
    fontName_ = name;
    return true;
  };
  for (int i = first; i <= last; ++i)
    if (match(i)) return;
  for (int i = first - 1; i >= 0; --i)
    if (match(i)) return;
  for (int i = last + 1; i < n; ++i)
    if (match(i)) return;
}

void TFontComboBoxRx::DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const {
  const bool selected = option.state & QStyle::State_Selected;
  p->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(EffectiveColor()));
  const QPixmap& glyph = ItemValue(index) ? TrueTypeGlyph() : OtherGlyph();
  const int gw = glyph.isNull() ? 16 : glyph.width();
  if (!glyph.isNull() && ItemValue(index)) {
    // The glyph's bottom-left pixel is its transparent colour.
    QPixmap shown = glyph;
    shown.setMask(shown.createMaskFromColor(glyph.toImage().pixelColor(0, glyph.height() - 1)));
    p->drawPixmap(option.rect.left() + 2,
                  (option.rect.top() + option.rect.bottom() + 1 - glyph.height()) / 2, shown);
  }
  QRect text = option.rect;
  text.setLeft(text.left() + gw + 6);
  p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
  p->setFont(font());
  p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void TFontComboBoxRx::Click() {
  TCustomComboBox97::Click();
  // Taken over after OnClick has run but before Change(), so an OnChange handler reads the new
  // name.
  if (ItemIndex() >= 0) fontName_ = ItemText(ItemIndex());
}


void TFontComboBoxRx::changeEvent(QEvent* e) {
  TCustomComboBox97::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    // A new font re-creates the list and selects the face again.
    RebuildList();
    // The rebuild left nothing selected, so the call gets past SetFontName()'s early exit although
    // the name is the same.
    SetFontName(fontName_);
  }
}

// ---- font-size box ----

TFontSizeComboBoxRx::TFontSizeComboBoxRx(QWidget* parent)
    : TCustomComboBox97(parent), fontName_(DefaultFontFace()), requestedFontName_(DefaultFontFace()) {
  SetItemHeight(14);
  ListSizes();
  SetFontSize(10);
}

// A 16-pixel cell with 3 of leading at 96 ppi gives 13 * 72 / 96 = 9.75, so 10. A resolution of
// zero or less is taken as 96, which also rules out a division by zero.
int TFontSizeComboBoxRx::CellPointSize(int cellHeight, int internalLeading, int pixelsPerInch) {
  if (pixelsPerInch <= 0) pixelsPerInch = 96;
  return static_cast<int>(std::nearbyint(static_cast<double>(cellHeight - internalLeading) * 72.0 / pixelsPerInch));
}

TFontSizeComboBoxRx::FaceSizes TFontSizeComboBoxRx::EnumerateSizes(const std::string& face) const {
  FaceSizes sizes;
  if (vela::FaceIsScalable(face)) {
    sizes.trueType = true;
    return sizes;
  }
  // A bitmap face: its point sizes as cells without leading at the current resolution.
  for (int pt : vela::FaceBitmapPointSizes(face))
    sizes.cells.push_back({static_cast<int>(std::lround(pt * pixelsPerInchY_ / 72.0)), 0});
  return sizes;
}

void TFontSizeComboBoxRx::AddSize(int size) {
  int i = 0;
  for (; i < ItemCount(); ++i) {
    // Compared as numbers, since as text 10 would sort before 9.
    const int v = std::atoi(ItemText(i).c_str());
    if (v == size) return;
    if (v > size) break;
  }
  InsertItem(i, std::to_string(size));
}

void TFontSizeComboBoxRx::ListSizes() {
  // Keeps Qt's signals quiet while the list is emptied and refilled; the earlier state is put
  // back, so a caller's own block stays on. Nothing is selected afterwards, so a size has to be
  // chosen after this.
  const bool wasBlocked = blockSignals(true);
  ClearItems();
  if (!fontName_.empty()) {
    // Needed before EnumerateSizes(), which turns points into pixels with it: 10 pt at 96 ppi
    // becomes 13 pixels, which CellPointSize() takes back to 10.
    pixelsPerInchY_ = vela::ScreenPixelsPerInchY();
    const FaceSizes sizes = EnumerateSizes(fontName_);
    if (sizes.trueType) {
      for (int s : kTrueTypeSizes) AddSize(s);
    } else {
      for (const auto& [cell, leading] : sizes.cells) AddSize(CellPointSize(cell, leading, pixelsPerInchY_));
    }
  }
  blockSignals(wasBlocked);
}

int TFontSizeComboBoxRx::GetFontSize() const {
  const int i = ItemIndex();
  if (i < 0 || i >= ItemCount()) return 10;
  return std::atoi(ItemText(i).c_str());
}

void TFontSizeComboBoxRx::SetFontSize(int size) {
  for (int i = 0; i < ItemCount(); ++i)
    if (std::atoi(ItemText(i).c_str()) == size) {
      SetItemIndex(i);
      return;
    }
}

void TFontSizeComboBoxRx::SetFontName(const std::string& name) {
  if (name == fontName_) return;
  // Read before ListSizes() clears the selection. If the old size is not in the new list, the
  // largest one below it is taken, or the first if there is none: from 13 the standard sizes give
  // 12, from 7 they give 8.
  const int old = GetFontSize();
  fontName_ = name;
  requestedFontName_ = name;
  ListSizes();
  const std::string oldText = std::to_string(old);
  for (int i = 0; i < ItemCount(); ++i)
    if (ItemText(i) == oldText) {
      SetItemIndex(i);
      return;
    }
  int best = -1;
  for (int i = 0; i < ItemCount(); ++i)
    if (std::atoi(ItemText(i).c_str()) <= old) best = i;
  if (best < 0 && ItemCount() > 0) best = 0;
  SetItemIndex(best);
}

// Only notes the name: the list still shows fontName_'s sizes until the box gets the focus and
// focusInEvent() re-lists them. A size the present list lacks leaves the selection alone.
void TFontSizeComboBoxRx::SetNameAndSize(const std::string& name, int size) {
  requestedFontName_ = name;
  SetFontSize(size);
}


void TFontSizeComboBoxRx::focusInEvent(QFocusEvent* e) {
  TCustomComboBox97::focusInEvent(e);
  if (fontName_ != requestedFontName_) SetFontName(requestedFontName_);
}
