/*
 * Drives the flat button through clicks, key and hover events and through painting, and reads back
 * its state. The kind ties modal result, default and cancel roles together; a click can toggle the
 * button, close its window or hand the result to the dialog around it, so buttons are children of
 * a form or dialog where a window has to react. The button under the mouse is kept once for the
 * class, so the hover test uses two buttons.
 */
#include "controls/FlatButtonEx.h"

#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

void Send(QWidget* w, QEvent::Type type, int key) {
  // The event goes straight to the widget and is handled before the call returns, so callers can
  // check the state on the next line.
  QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(FlatButtonEx, Defaults) {
  TFlatButtonEx b;
  EXPECT_EQ(b.BevelWidth(), 1);
  EXPECT_EQ(b.BevelWidthM(), 2);
  EXPECT_EQ(b.BevelWidthDown(), 1);
  EXPECT_EQ(b.NumGlyphs(), 1);
  EXPECT_EQ(b.Kind(), bkCustom);
  EXPECT_EQ(b.Layout(), blGlyphLeft);
  EXPECT_EQ(b.Margin(), -1);
  EXPECT_EQ(b.Spacing(), 4);
  EXPECT_FALSE(b.DownUsed());
}

TEST(FlatButtonEx, ToggleFlipsOnEveryClick) {
  QWidget form;
  auto* b = new TFlatButtonEx(&form);
  int clicks = 0;
  b->OnClick = [&](TFlatButtonEx* s) {
    EXPECT_EQ(s, b);
    ++clicks;
  };
  b->SetDown(true);
  EXPECT_FALSE(b->Down());  // without DownUsed
  b->SetDownUsed(true);
  b->click();
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(b->Pressed());
  EXPECT_EQ(b->GlyphState(), bsDown);
  b->click();
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(b->Pressed());
  EXPECT_EQ(clicks, 2);
}

TEST(FlatButtonEx, CloseKindClosesTheFormWithoutOnClick) {
  QWidget form;
  auto* b = new TFlatButtonEx(&form);
  b->SetKind(bkClose);
  bool clicked = false;
  b->OnClick = [&](TFlatButtonEx*) { clicked = true; };
  form.show();
  ASSERT_TRUE(form.isVisible());
  b->click();
  // The form lies on the stack; closing hides it without deleting it, so it can still be asked.
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(clicked);
}

TEST(FlatButtonEx, KindsSetDefaultCancelAndModalResult) {
  struct Case {
    TBitBtnKind kind;
    int result;
    bool isDefault, isCancel;
  } cases[] = {{bkOK, 1, true, false},     {bkCancel, 2, false, true}, {bkYes, 6, true, false},
               {bkNo, 7, false, true},     {bkAbort, 3, false, false}, {bkRetry, 4, false, false},
               {bkIgnore, 5, false, false}, {bkAll, 8, false, false},   {bkHelp, 0, false, false}};
  for (const auto& c : cases) {
    TFlatButtonEx b;
    // A caption is set first to show that SetKind clears it; a caption meant to stay has to follow
    // SetKind.
    b.SetCaption("x");
    b.SetKind(c.kind);
    EXPECT_EQ(b.Kind(), c.kind);
    EXPECT_EQ(b.ModalResult(), c.result);
    EXPECT_EQ(b.Default(), c.isDefault);
    EXPECT_EQ(b.Cancel(), c.isCancel);
    EXPECT_EQ(b.Caption(), "");
    // No kind in the table has the result 99, so the button falls back to bkCustom; a glyph of its
    // own does the same below.
    b.SetModalResult(99);
    EXPECT_EQ(b.Kind(), bkCustom);  // no longer agrees with the kind
  }
  TFlatButtonEx g;
  g.SetKind(bkOK);
  g.SetGlyph(QPixmap(8, 8));
  EXPECT_EQ(g.Kind(), bkCustom);
}

TEST(FlatButtonEx, ModalResultEndsTheDialog) {
  QDialog d;
  auto* b = new TFlatButtonEx(&d);
  b->SetKind(bkCancel);
  d.show();
  b->click();
  EXPECT_EQ(d.result(), 2);
  EXPECT_FALSE(d.isVisible());
}

TEST(FlatButtonEx, StoredLimits) {
  TFlatButtonEx b;
  b.SetNumGlyphs(6);
  EXPECT_EQ(b.NumGlyphs(), 4);
  b.SetMargin(3);
  // Values below -1 are ignored and not clamped, so 3 stays, while too many glyphs are cut to 4.
  b.SetMargin(-2);
  EXPECT_EQ(b.Margin(), 3);
  b.SetMargin(-1);
  EXPECT_EQ(b.Margin(), -1);
}

TEST(FlatButtonEx, SpaceShowsPressedAndClicksOnRelease) {
  QWidget form;
  auto* b = new TFlatButtonEx(&form);
  int clicks = 0;
  b->OnClick = [&](TFlatButtonEx*) { ++clicks; };
  form.show();
  // Focus arrives through the event loop and needs an active window, hence the processEvents call
  // before it is asserted.
  form.activateWindow();
  b->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(b->hasFocus());
  Send(b, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(b->Pressed());
  EXPECT_EQ(clicks, 0);
  Send(b, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_FALSE(b->Pressed());
  EXPECT_EQ(clicks, 1);
}

TEST(FlatButtonEx, GlyphAndCaptionPlacement) {
  TFlatButtonEx b;
  b.resize(100, 30);
  QPixmap glyph(32, 16);  // two images of 16 x 16
  glyph.fill(Qt::red);
  b.SetGlyph(glyph);
  b.SetNumGlyphs(2);
  b.SetCaption("OK");
  QRect g, t;
  const QRect r(0, 0, 100, 30);
  b.PlaceGlyphAndCaption(r, &g, &t);
  EXPECT_EQ(g.size(), QSize(16, 16));
  // QRect::right() is the last pixel inside, so the gap is left minus right minus 1. For the same
  // reason a margin of 5 at the right edge of 100 puts the glyph's last pixel at 94.
  EXPECT_EQ(t.left() - g.right() - 1, 4);  // Spacing
  EXPECT_NEAR(g.left() - r.left(), r.right() - t.right(), 1);  // centred
  b.SetMargin(5);
  b.PlaceGlyphAndCaption(r, &g, &t);
  EXPECT_EQ(g.left(), 5);
  b.SetLayout(blGlyphRight);
  b.PlaceGlyphAndCaption(r, &g, &t);
  EXPECT_EQ(g.right(), 100 - 5 - 1);
  EXPECT_LT(t.right(), g.left());
  b.setEnabled(false);
  EXPECT_EQ(b.GlyphState(), bsDisabled);
  QLabel picture;
  // With a background picture the button reports no glyph, and this wins over the disabled state.
  b.SetBackground(&picture);
  EXPECT_EQ(b.GlyphState(), bsNoGlyph);
}

TEST(FlatButtonEx, Renders) {
  QWidget form;
  form.resize(200, 40);
  QLabel* picture = new QLabel(&form);
  QPixmap tex(200, 40);
  {
    // The stripes start at multiples of 6 and are 2 wide, so x = 102 (17 times 6) is stripe and
    // 104 is ground. The block ends the painter before the pixmap is used.
    QPainter p(&tex);
    p.fillRect(tex.rect(), QColor(0xE8, 0xE0, 0xC8));
    for (int x = 0; x < 200; x += 6) p.fillRect(x, 0, 2, 40, QColor(0xD8, 0xD0, 0xB0));
  }
  picture->setPixmap(tex);
  picture->setGeometry(0, 0, 200, 40);
  auto* plain = new TFlatButtonEx(&form);
  plain->setGeometry(4, 6, 90, 28);
  plain->SetKind(bkOK);
  plain->SetCaption("OK");
  auto* decorated = new TFlatButtonEx(&form);
  decorated->setGeometry(100, 6, 90, 28);
  decorated->SetBackground(picture);
  // DownUsed has to come first, since SetDown is ignored without it.
  decorated->SetDownUsed(true);
  decorated->SetDown(true);
  decorated->SetCaption(testsupport::SJ("印刷(&P)"));
  form.show();
  const QImage shot = form.grab().toImage();
  testsupport::SaveShot(shot, "ctl-flatbuttonex");
  const auto light = [&](int x, int y) { return QColor(shot.pixel(x, y)).lightness(); };

  // The plain button, the default one, is framed and raised (light top, dark bottom) on the
  // button face, with its caption.
  EXPECT_GT(light(50, 7), light(50, 32));
  EXPECT_EQ(QColor(shot.pixel(86, 10)), plain->palette().color(QPalette::Button));
  EXPECT_GT(testsupport::InkIn(shot, QRect(40, 10, 50, 20)), 10);
  // The pressed one is sunk and shows the picture behind it where the form has it.
  EXPECT_LT(light(150, 6), light(150, 33));
  const QImage behind = tex.toImage();
  // Picture and form share their origin, so the same coordinates fit both images; eight pixels
  // span more than one stripe period.
  for (int x = 102; x < 110; ++x) EXPECT_EQ(shot.pixel(x, 10), behind.pixel(x, 10)) << x;
  EXPECT_NE(shot.pixel(102, 10), shot.pixel(104, 10));  // a stripe and the ground
  EXPECT_GT(testsupport::InkIn(shot, QRect(110, 10, 70, 20)), 10);
}

TEST(FlatButtonEx, MouseOverMakesItHot) {
  QWidget form;
  auto* a = new TFlatButtonEx(&form);
  auto* b = new TFlatButtonEx(&form);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(a, &enter);
  EXPECT_TRUE(a->Hot());
  EXPECT_EQ(TFlatButtonEx::UnderMouse(), a);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(a, &leave);
  EXPECT_FALSE(a->Hot());
  EXPECT_EQ(TFlatButtonEx::UnderMouse(), nullptr);
  QApplication::sendEvent(b, &enter);
  // Deleting the hot button has to clear the shared pointer, or UnderMouse would point at freed
  // memory.
  delete b;
  EXPECT_EQ(TFlatButtonEx::UnderMouse(), nullptr);
}

TEST(FlatButtonEx, EscapeClicksTheCancelButton) {
  QDialog d;
  auto* b = new TFlatButtonEx(&d);
  b->SetKind(bkCancel);
  d.show();
  ASSERT_EQ(b->actions().size(), 1);
  QAction* esc = b->actions().front();
  EXPECT_EQ(esc->shortcut(), QKeySequence(Qt::Key_Escape));
  // Triggered directly, which needs no active window for the shortcut. The action stays on the
  // button when Cancel is turned off and is merely disabled.
  esc->trigger();
  EXPECT_EQ(d.result(), 2);
  b->SetCancel(false);
  EXPECT_FALSE(esc->isEnabled());
}
