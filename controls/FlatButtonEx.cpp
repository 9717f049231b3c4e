// The flat button: its states, glyph, caption and painting.
#include "controls/FlatButtonEx.h"

#include "platform/Sjis.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Draws a flat push button and turns mouse, space bar and Esc input into clicks. Mouse clicks, a
// released space bar and the Esc action all end in the clicked signal, which the constructor ties
// to Clicked(); that flips the toggle state, calls OnClick and may end the dialog. Painting runs
// from Pressed() and GlyphState() to the face, the bevel, and then the glyph and caption placed by
// PlaceGlyphAndCaption(). The two variables here are shared by all flat buttons, so a key event on
// one button can also repaint the one under the mouse.
TFlatButtonEx* gUnderMouse = nullptr;
bool gSpaceUp = true;  // false while the space bar is held on a flat button

// What a kind presets: SetKind() applies these values, and Kind() compares against them later.
struct KindInfo {
  int modalResult;
  bool isDefault, isCancel;
  QStyle::StandardPixmap pixmap;
};

KindInfo InfoOf(TBitBtnKind k) {
  switch (k) {
    case bkOK: return {1, true, false, QStyle::SP_DialogOkButton};
    case bkCancel: return {2, false, true, QStyle::SP_DialogCancelButton};
    case bkHelp: return {0, false, false, QStyle::SP_DialogHelpButton};
    case bkYes: return {6, true, false, QStyle::SP_DialogYesButton};
    case bkNo: return {7, false, true, QStyle::SP_DialogNoButton};
    // The result is 0 because Clicked() closes the window itself for this kind.
    case bkClose: return {0, false, false, QStyle::SP_DialogCloseButton};
    case bkAbort: return {3, false, false, QStyle::SP_DialogAbortButton};
    case bkRetry: return {4, false, false, QStyle::SP_DialogRetryButton};
    case bkIgnore: return {5, false, false, QStyle::SP_DialogIgnoreButton};
    case bkAll: return {8, false, false, QStyle::SP_DialogYesToAllButton};
    case bkCustom: break;
  }
  return {0, false, false, QStyle::SP_CustomBase};
}

// Draws one-pixel rings inward and leaves r as the area inside them: a 20x20 r with width 2 comes
// back as 16x16. The loop stops early once r is used up. The bottom-right colour is drawn second,
// so it wins the corners both colours share.
void Bevel(QPainter& p, QRect& r, int width, const QColor& topLeft, const QColor& bottomRight) {
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}

}  // namespace

TFlatButtonEx::TFlatButtonEx(QWidget* parent) : QPushButton(parent) {
  // In a dialog a push button is auto-default unless told otherwise; switching it off leaves the
  // default look to setDefault() alone.
  setAutoDefault(false);
  setAttribute(Qt::WA_Hover, true);
  connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

TFlatButtonEx::~TFlatButtonEx() {
  // The pointer is shared and the key handlers call through it, so it must not outlive its button.
  if (gUnderMouse == this) gUnderMouse = nullptr;
}

TFlatButtonEx* TFlatButtonEx::UnderMouse() { return gUnderMouse; }

void TFlatButtonEx::SetBevelWidth(std::uint8_t v) { bevelWidth_ = v; update(); }
void TFlatButtonEx::SetBevelWidthM(std::uint8_t v) { bevelWidthM_ = v; update(); }
void TFlatButtonEx::SetBevelWidthDown(std::uint8_t v) { bevelWidthDown_ = v; update(); }
void TFlatButtonEx::SetBackground(QLabel* picture) { background_ = picture; update(); }
void TFlatButtonEx::SetDownUsed(bool v) { downUsed_ = v; update(); }

// The image count stays as it was. After SetKind() it is 2, so a pixmap holding another number of
// images also needs SetNumGlyphs().
void TFlatButtonEx::SetGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  glyphIsOwn_ = true;
  update();
}

void TFlatButtonEx::SetNumGlyphs(int v) {
  // The lower bound matters: glyph widths are divided by this count.
  numGlyphs_ = std::clamp(v, 1, 4);
  update();
}

void TFlatButtonEx::SetLayout(TButtonLayout v) {
  if (v == layout_) return;
  layout_ = v;
  update();
}

void TFlatButtonEx::SetMargin(int v) {
  if (v < -1 || v == margin_) return;
  margin_ = v;
  update();
}

void TFlatButtonEx::SetSpacing(int v) {
  if (v == spacing_) return;
  spacing_ = v;
  update();
}

void TFlatButtonEx::SetStyle(TButtonStyle v) {
  if (v == style_) return;
  style_ = v;
  update();
}

// The Esc action is created on first use and afterwards only enabled or disabled, so repeated
// calls never add a second one.
void TFlatButtonEx::SetCancel(bool v) {
  cancel_ = v;
  if (v && !escape_) {
    escape_ = new QAction(this);
    escape_->setShortcut(QKeySequence(Qt::Key_Escape));
    escape_->setShortcutContext(Qt::WindowShortcut);
    connect(escape_, &QAction::triggered, this, [this] {
      if (cancel_ && isEnabled() && isVisible()) click();
    });
    addAction(escape_);
  }
  if (escape_) escape_->setEnabled(v);
}

void TFlatButtonEx::SetCaption(const std::string& sjis) {
  caption_ = sjis;
  setText(vela::SjisToQString(sjis));
}

// A kind is reported only while its presets still hold. After SetKind(bkOK), SetModalResult(2)
// makes this bkCustom, and SetModalResult(1) makes it bkOK again; SetGlyph() makes it bkCustom
// until the next SetKind().
TBitBtnKind TFlatButtonEx::Kind() const {
  if (kind_ == bkCustom || glyphIsOwn_) return bkCustom;
  const KindInfo k = InfoOf(kind_);
  if (k.isDefault != isDefault() || k.isCancel != cancel_ || k.modalResult != modalResult_) return bkCustom;
  return kind_;
}

// Overwrites default, cancel, modal result, caption and glyph, so own values must be set
// afterwards. bkCustom changes none of them.
void TFlatButtonEx::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  if (kind == bkCustom) return update();
  const KindInfo k = InfoOf(kind);
  setDefault(k.isDefault);
  SetCancel(k.isCancel);
  modalResult_ = k.modalResult;
  SetCaption({});
  // The kind's glyph: the up image and its disabled form side by side.
  const QPixmap up = style()->standardIcon(k.pixmap, nullptr, this).pixmap(16, 16);
  if (!up.isNull()) {
    QStyleOption opt;
    opt.initFrom(this);
    const QPixmap off = style()->generatedIconPixmap(QIcon::Disabled, up, &opt);
    QPixmap both(up.width() * 2, up.height());
    both.fill(Qt::transparent);
    QPainter p(&both);
    p.drawPixmap(0, 0, up);
    p.drawPixmap(up.width(), 0, off);
    p.end();
    glyph_ = both;
  } else {
    glyph_ = QPixmap();
  }
  // The order matches TButtonState: image 0 is bsUp, image 1 is bsDisabled.
  numGlyphs_ = 2;
  glyphIsOwn_ = false;
  update();
}

void TFlatButtonEx::SetDown(bool down) {
  if (!downUsed_ || down == down_) return;
  down_ = down;
  update();
}

void TFlatButtonEx::Clicked() {
  QWidget* form = window();
  // Tests kind_ rather than Kind(), so a close button with its own glyph still closes. OnClick is
  // not called on this path.
  if (kind_ == bkClose && form && form != this) {
    form->close();
    return;
  }
  // No help contexts on this platform: a help button clicks as any other.
  if (downUsed_) down_ = !down_;
  // Runs after the flip, so the handler sees the new Down(), and before modalResult_ is read, so a
  // handler can set 0 to keep the dialog open.
  if (OnClick) OnClick(this);
  if (downUsed_) update();
  if (modalResult_ != 0)
    if (auto* dialog = qobject_cast<QDialog*>(form)) dialog->done(modalResult_);
}

// An enabled toggle shows only its down state, not the held mouse or key. Otherwise gSpaceUp tells
// that space is held on some flat button, and the focus tells which one.
bool TFlatButtonEx::Pressed() const {
  if (downUsed_ && isEnabled()) return down_;
  return isDown() || (!gSpaceUp && hasFocus());
}

TButtonState TFlatButtonEx::GlyphState() const {
  if (isEnabled()) return Pressed() ? bsDown : bsUp;
  // Over a background, a disabled button drops its glyph and paintEvent() keeps the caption in
  // normal colours.
  return background_ ? bsNoGlyph : bsDisabled;
}

// Uses the state's enum value as image index. With two images in a 32-pixel glyph, bsDisabled (1)
// copies from x = 16, while bsDown (2) has no image and falls back to image 0. A missing disabled
// image is generated from image 0.
QPixmap TFlatButtonEx::StateImage(TButtonState s) const {
  if (glyph_.isNull() || s == bsNoGlyph) return {};
  const int w = glyph_.width() / numGlyphs_;
  const auto image = [&](int i) { return glyph_.copy(i * w, 0, w, glyph_.height()); };
  int index = s;
  if (index >= numGlyphs_) {
    if (s == bsDisabled) {
      QStyleOption opt;
      opt.initFrom(this);
      return style()->generatedIconPixmap(QIcon::Disabled, image(0), &opt);
    }
    index = 0;
  }
  return image(index);
}

// Works along one axis: width for left and right layouts, height for top and bottom. With extent
// 100, glyph 16, caption 40 and spacing 4, margin -1 gives (100 - 60) / 2 = 20, so the caption
// starts at 40. With spacing -1 as well, both gaps become (100 - 56) / 3 = 14. Contents larger
// than the extent give a negative margin and overhang both ends.
void TFlatButtonEx::PlaceGlyphAndCaption(const QRect& r, QRect* glyphRect, QRect* captionRect) const {
  const QSize gs = glyph_.isNull() ? QSize(0, 0) : QSize(glyph_.width() / numGlyphs_, glyph_.height());
  const QSize ts = text().isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextShowMnemonic, text());
  const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
  const int extent = horizontal ? r.width() : r.height();
  const int gl = horizontal ? gs.width() : gs.height();
  const int tl = horizontal ? ts.width() : ts.height();
  // Spacing counts only between two parts; a lone glyph or caption is centred without it.
  int margin = margin_, spacing = (gl > 0 && tl > 0) ? spacing_ : 0;
  if (margin == -1) {
    if (spacing == -1) {
      spacing = (extent - gl - tl) / 3;
      margin = spacing;
    } else {
      margin = (extent - (gl + spacing + tl)) / 2;
    }
  } else if (spacing == -1) {
    spacing = (extent - margin - gl - tl) / 2;
  }
  const QPoint c = r.center();
  QPoint gp, tp;
  switch (layout_) {
    case blGlyphLeft:
      gp = {r.left() + margin, c.y() - gs.height() / 2};
      tp = {gp.x() + gs.width() + spacing, c.y() - ts.height() / 2};
      break;
    case blGlyphRight:
      // QRect::right() is left + width - 1, hence the + 1 here and for bottom() below.
      gp = {r.right() + 1 - margin - gs.width(), c.y() - gs.height() / 2};
      tp = {gp.x() - spacing - ts.width(), c.y() - ts.height() / 2};
      break;
    case blGlyphTop:
      gp = {c.x() - gs.width() / 2, r.top() + margin};
      tp = {c.x() - ts.width() / 2, gp.y() + gs.height() + spacing};
      break;
    case blGlyphBottom:
      gp = {c.x() - gs.width() / 2, r.bottom() + 1 - margin - gs.height()};
      tp = {c.x() - ts.width() / 2, gp.y() - spacing - ts.height()};
      break;
  }
  *glyphRect = QRect(gp, gs);
  *captionRect = QRect(tp, ts);
}

void TFlatButtonEx::paintEvent(QPaintEvent*) {
  QWidget* form = window();
  if (!form || form == this) return;
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light),
               shadow = pal.color(QPalette::Dark);
  const bool pressed = Pressed();
  const TButtonState state = GlyphState();
  const bool tabStop = (focusPolicy() & Qt::TabFocus) != 0;

  QRect r = rect();
  const QWidget* active = QApplication::focusWidget();
  // The default frame gives way while another push button has the focus.
  const bool defaultLook = isEnabled() && isDefault() && !qobject_cast<const QPushButton*>(active);
  if ((defaultLook || hasFocus()) && tabStop) {
    p.setPen(shadow);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  const QRect focusFrame = r;

  const QPixmap picture = background_ ? background_->pixmap() : QPixmap();
  if (!picture.isNull()) {
    // Both positions are taken in window coordinates, so the picture label must be inside the same
    // window. A button at (30, 20) over a label at (10, 5) copies from (20, 15); when pressed it
    // copies from (19, 14), which moves the picture one pixel right and down together with the
    // caption.
    QPoint at = mapTo(form, r.topLeft()) - background_->mapTo(form, QPoint(0, 0));
    if (pressed && !downUsed_) at -= QPoint(1, 1);
    p.drawPixmap(r, picture, QRect(at, r.size()));
  } else {
    p.fillRect(r, face);
  }

  if (pressed)
    Bevel(p, r, bevelWidthDown_, shadow, light);
  else if (hot_ && gSpaceUp && !hasFocus()) {
    Bevel(p, r, bevelWidthM_, light, shadow);
    // One more pixel of inset while hot: centred contents stay put, but contents with a fixed
    // margin move inward.
    r.adjust(1, 1, -1, -1);
  } else
    Bevel(p, r, bevelWidth_, light, shadow);

  QRect area = r;
  if (pressed && !downUsed_) area.translate(1, 1);
  QRect gr, tr;
  PlaceGlyphAndCaption(area, &gr, &tr);
  const QPixmap image = StateImage(state);
  if (!image.isNull()) p.drawPixmap(gr.topLeft(), image);
  if (!text().isEmpty()) {
    const bool normalColours = isEnabled() || state == bsNoGlyph;
    p.setPen(pal.color(normalColours ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(tr, Qt::AlignCenter | Qt::TextShowMnemonic, text());
  }
  if (hasFocus() && tabStop) {
    QStyleOptionFocusRect fr;
    fr.initFrom(this);
    fr.rect = focusFrame.adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
  }
}

void TFlatButtonEx::keyPressEvent(QKeyEvent* e) {
  // Space is kept from QPushButton, so the pressed look and the click come from gSpaceUp alone.
  if (e->key() != Qt::Key_Space) return QPushButton::keyPressEvent(e);
  if (gSpaceUp && !e->isAutoRepeat()) {
    gSpaceUp = false;
    // The hot bevel depends on gSpaceUp, so the button under the mouse must repaint too.
    if (gUnderMouse) gUnderMouse->update();
    update();
  }
  e->accept();
}

void TFlatButtonEx::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Space) return QPushButton::keyReleaseEvent(e);
  e->accept();
  // A release counts only after a press was recorded on a flat button.
  if (e->isAutoRepeat() || gSpaceUp) return;
  // Reset before click(), so handlers no longer find the button pressed by the key.
  gSpaceUp = true;
  if (gUnderMouse) gUnderMouse->update();
  update();
  click();
}

void TFlatButtonEx::enterEvent(QEnterEvent* e) {
  hot_ = true;
  gUnderMouse = this;
  if (!hasFocus()) update();
  QPushButton::enterEvent(e);
}

void TFlatButtonEx::leaveEvent(QEvent* e) {
  hot_ = false;
  // Another button may already have registered itself; its entry must stay.
  if (gUnderMouse == this) gUnderMouse = nullptr;
  if (!hasFocus()) update();
  QPushButton::leaveEvent(e);
}

void TFlatButtonEx::moveEvent(QMoveEvent* e) {
  // The part of the picture under the button depends on its position.
  if (background_) update();
  QPushButton::moveEvent(e);
}

void TFlatButtonEx::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange) update();
  QPushButton::changeEvent(e);
}
