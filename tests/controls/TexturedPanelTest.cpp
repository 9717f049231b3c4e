/*
 * Checks a textured panel and its shade helpers by comparing single pixels, sizes and byte streams
 * with values worked out by hand. The drawing tests set a size and settings, call grab() to force
 * a first paint without showing a window, and then read BackBuffer(), which holds the background
 * without the child widgets. After that first paint, a changed setting can be read from the buffer
 * without another grab, and several tests depend on this. CollectShadeObjects turns the children
 * into shade records and a byte stream, and RenderBackground draws the shades into the buffer. The
 * mouse tests send hand-built events straight to the panel.
 */
#include "controls/PanelShades.h"
#include "controls/TexturedPanel.h"
#include "controls/ControlTestUtil.h"
#include "platform/Sjis.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using pickertest::PressKey;
using pickertest::SavePng;

using testsupport::SJ;

namespace {

// QImage::pixel returns an opaque pixel with 0xFF in its alpha byte. The mask drops that byte so
// that values compare as plain RGB.
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
// TColor keeps red in the low byte and QRgb keeps blue there, so the value has to be converted
// before comparing: 16113353 is 0xF5DEC9, which gives red 0xC9, green 0xDE and blue 0xF5.
QRgb Rgb(TColor c) { return ToQColor(c).rgb() & 0xFFFFFF; }
// Expected colours come from the panel's own mixer, so rounding agrees with the drawing. What the
// tests check is the fraction and the order of the two colours.
QRgb Mix(TColor a, TColor b, double t) { return TEZTexturePanel::MixColors(a, b, t) & 0xFFFFFF; }

// The packing window's client panel.
void SetUpPackingPanel(TEZTexturePanel& panel) {
  panel.resize(300, 54);
  panel.SetColor(16113353);
  panel.SetBevelInner(bvNone);
  panel.SetBevelOuter(bvNone);
  // With Ctl3D off the panel draws its one-pixel border in BorderColor;
  // PackingWindowCircleGradient turns it on again to see the gradient's own corner pixel.
  panel.SetCtl3D(false);
  auto& s = panel.Settings();
  s.SetTextureType(ttGradient);
  s.SetGradientType(gtCircle);
  s.SetGradientColor1(clWhite);
  s.SetGradientColor2(16113353);
  // With the centre in the top-left corner the circle has to reach the far corner: hypot(300, 54)
  // is 304.8, which rounds to the radius of 305 used below.
  s.SetGradientX0(0);
  s.SetGradientY0(0);
  s.SetBorderColor(clGray);
  s.SetShadeColor(clGray);
}

}  // namespace

TEST(TextureSettings, LimitsAndChangeEvents) {
  TEZTextureSettings s;
  int changes = 0;
  // Counts the calls to the setters, not the real changes: two scale calls and four ignored shade
  // calls make the six expected below.
  s.OnChange = [&](TEZTextureSettings*) { ++changes; };
  s.SetTextureScale(0.1);
  EXPECT_DOUBLE_EQ(s.TextureScale(), 0.2);
  s.SetTextureScale(7);
  EXPECT_DOUBLE_EQ(s.TextureScale(), 5.0);
  // The scale is clamped to 0.2 and 5.0, but these three setters ignore a value out of range, so
  // the getters still return the defaults 3, 315 and 5.
  s.SetShadeDiffusion(10);
  s.SetShadeAngle(360);
  s.SetShadeHeight(100);
  s.SetShadeAngle(-1);
  EXPECT_EQ(s.ShadeDiffusion(), 3);
  EXPECT_EQ(s.ShadeAngle(), 315);
  EXPECT_EQ(s.ShadeHeight(), 5);
  EXPECT_EQ(changes, 6) << "ignored values still report a change";
  // These values lie on the edge of the accepted ranges: 10, -1 and 100 were refused above, while
  // 9, 0 and 99 are taken.
  s.SetShadeDiffusion(9);
  s.SetShadeAngle(0);
  s.SetShadeHeight(99);
  EXPECT_EQ(s.ShadeDiffusion(), 9);
  EXPECT_EQ(s.ShadeAngle(), 0);
  EXPECT_EQ(s.ShadeHeight(), 99);
}

TEST(TextureSettings, BlendSwitchesShadesOff) {
  TEZTextureSettings s;
  EXPECT_TRUE(s.ShadeShow());
  // Entering blend remembers the former type and shade switch before it turns the switch off, so
  // both can still be asked for afterwards.
  s.SetTextureType(ttBlend);
  EXPECT_FALSE(s.ShadeShow());
  EXPECT_EQ(s.PreviousType(), ttGradient);
  EXPECT_TRUE(s.PreviousShadeShow());
  // While the type is blend, a request to show shades has no effect. It works again once another
  // type is set.
  s.SetShadeShow(true);
  EXPECT_FALSE(s.ShadeShow());
  s.SetTextureType(ttNone);
  s.SetShadeShow(true);
  EXPECT_TRUE(s.ShadeShow());
}

TEST(TexturedPanel, DefaultsAndNothingRenderedBeforeFirstPaint) {
  TEZTexturePanel panel;
  EXPECT_EQ(panel.size(), QSize(228, 100));
  // The default gradient centre is the middle of the default size: 228 / 2 = 114 and 100 / 2 = 50.
  EXPECT_EQ(panel.Settings().GradientX0(), 114);
  EXPECT_EQ(panel.Settings().GradientY0(), 50);
  EXPECT_EQ(panel.BevelOuter(), bvRaised);
  // Four zero bytes are a stream in the older form with a record count of zero, so a new panel
  // starts without shades.
  EXPECT_EQ(panel.Shadeobjects(), std::string(4, '\0'));
  // Rendering before the first paint must leave the buffer null; the grab below is what creates
  // it.
  panel.RenderBackground();
  EXPECT_TRUE(panel.BackBuffer().isNull());
  panel.grab();
  EXPECT_EQ(panel.PaintCount(), 1);
  EXPECT_EQ(panel.BackBuffer().size(), QSize(228, 100));
}

TEST(TexturedPanel, PackingWindowCircleGradient) {
  TEZTexturePanel panel;
  SetUpPackingPanel(panel);
  panel.grab();
  const QImage& img = panel.BackBuffer();
  ASSERT_EQ(img.size(), QSize(300, 54));
  // The border covers the outermost ring; inside it the gradient.
  EXPECT_EQ(Pixel(img, 0, 0), Rgb(clGray));
  EXPECT_EQ(Pixel(img, 299, 53), Rgb(clGray));
  // R = 305; t at (1, 1) = sqrt(2)/305.
  EXPECT_EQ(Pixel(img, 1, 1), Mix(16113353, clWhite, std::sqrt(2.0) / 305));
  // The far inner corner gives t = 302.5 / 305, about 0.99, so the colour is almost
  // GradientColor1. Together with (1, 1) this pins both ends of the gradient.
  EXPECT_EQ(Pixel(img, 298, 52), Mix(16113353, clWhite, std::hypot(298, 52) / 305));
  // Without a border, (0, 0) is exactly GradientColor2.
  panel.SetCtl3D(true);
  EXPECT_EQ(Pixel(panel.BackBuffer(), 0, 0), Rgb(16113353));
  SavePng(&panel, "texturedpanel");
}

// The linear kinds divide by the full size: y 25 of 50 is 0.5 and x 75 of 100 is 0.75. The other
// kinds divide the distance from the centre by the room on that side, so gtHorizontal at y 30
// gives (30 - 10) / (50 - 10) = 0.5, and gtSquare at y 5 gives (10 - 5) / 10 = 0.5.
TEST(TexturedPanel, GradientKinds) {
  struct Case {
    TGradType type;
    QPoint at;
    double t;
    // True where the fraction runs from GradientColor1 to GradientColor2, as in the linear kinds.
    // The kinds measured from the centre have GradientColor2 at the centre.
    bool c1First;
  };
  // 100 x 50, centre (20, 10), colours black -> white.
  for (const Case c : {Case{gtTopBottom, {3, 25}, 0.5, true}, Case{gtLeftRight, {75, 3}, 0.75, true},
                       Case{gtHorizontal, {5, 30}, 20.0 / 40, false}, Case{gtVertical, {60, 5}, 40.0 / 80, false},
                       Case{gtSquare, {20, 5}, 0.5, false}, Case{gtSquare, {10, 10}, 0.5, false},
                       Case{gtSquare, {60, 10}, 40.0 / 80, false}, Case{gtSquare, {20, 30}, 20.0 / 40, false}}) {
    TEZTexturePanel panel;
    panel.resize(100, 50);
    panel.SetBevelOuter(bvNone);
    auto& s = panel.Settings();
    s.SetGradientColor1(clBlack);
    s.SetGradientColor2(clWhite);
    s.SetGradientX0(20);
    s.SetGradientY0(10);
    s.SetGradientType(c.type);
    panel.grab();
    const QRgb want = c.c1First ? Mix(clBlack, clWhite, c.t)
                                : Mix(clWhite, clBlack, c.t);
    EXPECT_EQ(Pixel(panel.BackBuffer(), c.at.x(), c.at.y()), want) << c.type << " " << c.at.x() << "," << c.at.y();
  }
}

TEST(TexturedPanel, MissingTextureFallsBackToPlainColour) {
  TEZTexturePanel panel;
  panel.SetBevelOuter(bvNone);
  panel.SetColor(0x00FF00);
  panel.Settings().SetTextureType(ttTile);
  panel.grab();
  // The setting itself falls back to ttNone, not just the drawing, so later renders treat the
  // panel as plain.
  EXPECT_EQ(panel.Settings().TextureType(), ttNone);
  EXPECT_EQ(Pixel(panel.BackBuffer(), 50, 50), Rgb(0x00FF00));
}

TEST(TexturedPanel, TiledAndCentredTextures) {
  QImage tex(10, 10, QImage::Format_RGB888);
  tex.fill(Qt::red);
  // One blue pixel marks the texture's origin, so the position of a tile can be read from the
  // buffer.
  tex.setPixel(0, 0, qRgb(0, 0, 255));
  TEZTexturePanel panel;
  panel.resize(35, 25);
  panel.SetBevelOuter(bvNone);
  panel.Settings().SetTexture(tex);
  panel.Settings().SetTextureType(ttTile);
  panel.grab();
  // Tiles repeat every 10 pixels, so (30, 20) is the origin of a tile, and its right neighbour is
  // plain red.
  EXPECT_EQ(Pixel(panel.BackBuffer(), 30, 20), qRgb(0, 0, 255) & 0xFFFFFF);
  EXPECT_EQ(Pixel(panel.BackBuffer(), 31, 20), qRgb(255, 0, 0) & 0xFFFFFF);
  // At scale 2 a tile is 20 x 20 and the marker covers 2 x 2 pixels. (21, 1) is the marker's last
  // pixel in the second tile, which also shows that scaling does not blend it with the red.
  panel.Settings().SetTextureScale(2.0);
  EXPECT_EQ(Pixel(panel.BackBuffer(), 21, 1), qRgb(0, 0, 255) & 0xFFFFFF);
  // White around the centred texture makes its left edge visible between x 6 and x 7. The scale of
  // 2 is still in force.
  panel.SetColor(0xFFFFFF);
  panel.Settings().SetTextureType(ttCenter);
  // 20 x 20 at ((35 - 20) / 2, (25 - 20) / 2) = (7, 2).
  EXPECT_EQ(Pixel(panel.BackBuffer(), 6, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(panel.BackBuffer(), 7, 2), qRgb(0, 0, 255) & 0xFFFFFF);
}

TEST(TexturedPanel, BevelsFollowTheColourComparison) {
  TEZTexturePanel panel;
  panel.resize(40, 30);
  panel.Settings().SetTextureType(ttNone);
  panel.SetColor(0x00FF00);
  panel.grab();
  // Raised outer frame: highlight top-left, shadow bottom-right.
  EXPECT_EQ(Pixel(panel.BackBuffer(), 0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(Pixel(panel.BackBuffer(), 39, 29), Rgb(clBtnShadow));
  panel.SetBevelInner(bvLowered);  // both set: only the inner frame
  EXPECT_EQ(Pixel(panel.BackBuffer(), 0, 0), Rgb(0x00FF00));
  // The inner frame lies one pixel inside the edge, from (1, 1) to (38, 28). Lowered swaps the
  // colours, so the shadow is at the top left.
  EXPECT_EQ(Pixel(panel.BackBuffer(), 1, 1), Rgb(clBtnShadow));
  EXPECT_EQ(Pixel(panel.BackBuffer(), 38, 28), Rgb(clBtnHighlight));
  panel.SetColor(clBtnShadow);  // an inner colour equals Color: neither frame
  // A drawn inner frame would leave the highlight here, and a returning raised outer frame would
  // put it at (0, 0); both pixels must have the panel's own colour.
  EXPECT_EQ(Pixel(panel.BackBuffer(), 38, 28), Rgb(clBtnShadow));
  EXPECT_EQ(Pixel(panel.BackBuffer(), 0, 0), Rgb(clBtnShadow));
}

TEST(TexturedPanel, SizingGripResizesOnRelease) {
  QWidget top;
  auto* panel = new TEZTexturePanel(&top);
  panel->resize(100, 60);
  panel->Settings().SetSizeable(true);
  // Sends the event directly, so the top window need not be shown. A release carries the left
  // button but no held buttons, as Qt reports it.
  auto send = [&](QEvent::Type type, QPoint p) {
    QMouseEvent e(type, p, panel->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
  };
  // The size grows by the distance dragged, 30 right and 20 up: 100 + 30 = 130 and 60 - 20 = 40.
  send(QEvent::MouseButtonPress, {95, 55});
  send(QEvent::MouseButtonRelease, {125, 35});
  EXPECT_EQ(panel->size(), QSize(130, 40));
  send(QEvent::MouseButtonPress, {10, 10});  // not on the grip
  send(QEvent::MouseButtonRelease, {200, 200});
  EXPECT_EQ(panel->size(), QSize(130, 40));
  // The grip has moved with the new 130 x 40 corner. The drag would give a width of 130 - 325 =
  // -195, which is refused, while the height still becomes 40 - 5 = 35.
  send(QEvent::MouseButtonPress, {125, 35});
  send(QEvent::MouseButtonRelease, {-200, 30});  // a width that is not positive is kept
  EXPECT_EQ(panel->size(), QSize(130, 35));
}

TEST(TexturedPanel, RegionFromBitmapCutsKeyColouredRuns) {
  QImage shape(6, 3, QImage::Format_RGB888);
  shape.fill(Qt::white);  // key: the top-left pixel
  shape.setPixel(2, 0, qRgb(0, 0, 0));
  shape.setPixel(3, 1, qRgb(0, 0, 0));
  shape.setPixel(4, 1, qRgb(0, 0, 0));
  const QRegion r = TEZTexturePanel::RegionFromBitmap(shape);
  EXPECT_TRUE(r.contains(QPoint(2, 0)));
  EXPECT_TRUE(r.contains(QPoint(4, 1)));
  EXPECT_FALSE(r.contains(QPoint(0, 0)));
  EXPECT_FALSE(r.contains(QPoint(5, 1)));
  // A row holding nothing but the key colour adds no rectangle to the region.
  EXPECT_TRUE(r.intersected(QRect(0, 2, 6, 1)).isEmpty());
}

TEST(TexturedPanel, SmoothResizeNeedsTwentyFourBits) {
  QImage src(2, 1, QImage::Format_RGB888);
  src.setPixel(0, 0, qRgb(0, 0, 0));
  src.setPixel(1, 0, qRgb(200, 100, 50));
  QImage dst(4, 1, QImage::Format_RGB888);
  dst.fill(Qt::white);
  TEZTexturePanel::SmoothResize(src, dst);
  // Step (2 - 1) * 32768 / 4: positions 0, 1/4, 1/2, 3/4.
  EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);
  // Pixel 2 lies at 2 * 8192 / 32768 = 1/2 between the two source pixels, so each channel of (200,
  // 100, 50) is halved.
  EXPECT_EQ(dst.pixel(2, 0) & 0xFFFFFF, qRgb(100, 50, 25) & 0xFFFFFF);
  QImage other(4, 1, QImage::Format_RGB32);
  other.fill(Qt::white);
  // A target that is not 24-bit is left untouched, so the white fill must survive.
  TEZTexturePanel::SmoothResize(src, other);
  EXPECT_EQ(other.pixel(2, 0) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- drop shades ----

TEST(PanelShades, StreamRoundTripAndPackingWindowBytes) {
  TShadeObjects objects = {{"cxProgressBar", 0, 1, 26, 14, 263, 28, "Window"},
                           {"LabelMessage", 0, 1, 36, 19, 72, 17, "Window"}};
  const std::string stream = WriteShadeObjects(objects);
  // The mark takes 6 bytes and the count 4. A record is two strings, each with a length byte, two
  // single bytes and four 4-byte numbers: 14 + 2 + 16 + 7 = 39 and 13 + 2 + 16 + 7 = 38, in all
  // 87.
  EXPECT_EQ(stream.size(), 87u);
  EXPECT_EQ(stream.substr(0, 6), std::string("EZT14\0", 6));
  // WriteTheData puts a 4-byte size in front, hence 91. ReadTheData checks that size against the
  // bytes that follow it.
  EXPECT_EQ(WriteTheData(stream).size(), 91u);
  EXPECT_EQ(ReadTheData(WriteTheData(stream)), stream);
  EXPECT_EQ(ReadShadeObjects(stream), objects);
  EXPECT_EQ(ReadTheData(std::string("\x10\0\0\0ab", 6)), "") << "a size beyond the data";
}

TEST(PanelShades, OlderFormAndDamagedStreams) {
  EXPECT_TRUE(ReadShadeObjects(std::string(4, '\0')).empty());
  EXPECT_TRUE(ReadShadeObjects("").empty());
  // Older form: count and records without KindName.
  std::string old("\x01\0\0\0\x01" "A\x01\x01", 8);
  // The numbers are stored with the low byte first; the fourth one comes back as Height.
  for (int v : {1, 2, 3, 4}) old += std::string{static_cast<char>(v), 0, 0, 0};
  const TShadeObjects read = ReadShadeObjects(old);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Name, "A");
  EXPECT_EQ(read[0].ShadeKind, 1);
  EXPECT_EQ(read[0].Height, 4);
  EXPECT_EQ(read[0].KindName, "");
  // Cut short or claiming more records than it holds: the whole records only.
  EXPECT_TRUE(ReadShadeObjects(old.substr(0, old.size() - 1)).empty());
  std::string claims = old;
  claims[0] = 5;
  EXPECT_EQ(ReadShadeObjects(claims).size(), 1u);
  // Byte 3 is the high byte of the count, so 0x80 sets its sign. Even the whole record that
  // follows is then not read.
  claims[3] = '\x80';  // negative count
  EXPECT_TRUE(ReadShadeObjects(claims).empty());
}

// The offset starts pointing straight down and turns clockwise on the screen as the angle grows.
// Each part is rounded: 315 degrees and length 5 give 3.54, so 4, while 45 degrees and length 3
// give 2.12, so 2.
TEST(PanelShades, RotateOffset) {
  struct Case {
    int angle, length;
    QPoint want;
  };
  for (const Case c : {Case{315, 5, {4, 4}}, Case{0, 5, {0, 5}}, Case{90, 5, {-5, 0}}, Case{180, 5, {0, -5}},
                       Case{270, 5, {5, 0}}, Case{315, 0, {0, 0}}, Case{45, 3, {-2, 2}}})
    EXPECT_EQ(RotateOffset(c.angle, c.length), c.want) << c.angle << " " << c.length;
}

TEST(PanelShades, GaussianBlur) {
  QImage white(20, 10, QImage::Format_RGB888);
  white.fill(Qt::white);
  // A plain white image must stay white right up to its borders; weights that did not add up to
  // one there would darken the rim.
  GaussianBlur(white, 3);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(white.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
  QImage edge(20, 1, QImage::Format_RGB888);
  edge.fill(Qt::white);
  for (int x = 0; x < 10; ++x) edge.setPixel(x, 0, qRgb(0, 0, 0));
  QImage kept = edge;
  GaussianBlur(kept, 0.001);
  EXPECT_EQ(kept, edge);
  GaussianBlur(edge, 2);
  // The ends lie ten pixels from the step, beyond the reach of a radius of 2, so they keep pure
  // black and white.
  EXPECT_EQ(qRed(edge.pixel(0, 0)), 0);
  EXPECT_GT(qRed(edge.pixel(10, 0)), qRed(edge.pixel(9, 0)));
  EXPECT_EQ(qRed(edge.pixel(19, 0)), 255);
  QImage argb(4, 4, QImage::Format_ARGB32);
  // The exception is caught by hand so that its text can be compared as well as its type.
  try {
    GaussianBlur(argb, 2);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GBlur only works for 24-bit bitmaps");
  }
}

TEST(PanelShades, ApplyShadeMaskMixesFaceAndShade) {
  QImage buffer(10, 10, QImage::Format_RGB888);
  buffer.fill(qRgb(200, 200, 200));
  TShadePainter painter(buffer, QPoint(1, 1), 0, 0x000000FF);  // red shade
  QImage mask(3, 1, QImage::Format_RGB888);
  mask.setPixel(0, 0, qRgb(255, 255, 255));
  mask.setPixel(1, 0, qRgb(0, 0, 0));
  mask.setPixel(2, 0, qRgb(51, 51, 51));
  // The painter adds its own offset of (1, 1), so the mask's first pixel lands at (3, 4).
  painter.ApplyShadeMask(2, 3, mask);
  EXPECT_EQ(buffer.pixel(3, 4) & 0xFFFFFF, qRgb(200, 200, 200) & 0xFFFFFF);
  EXPECT_EQ(buffer.pixel(4, 4) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
  // A mask of 51 keeps 51/255 of the face, 200 * 51 / 255 = 40, and adds 204/255 of the shade,
  // which gives red another 204.
  EXPECT_EQ(buffer.pixel(5, 4) & 0xFFFFFF, qRgb(40 + 204, 40, 40) & 0xFFFFFF);
  painter.ApplyShadeMask(-5, 20, mask);  // outside: nothing
}

TEST(PanelShades, KindNamesAndSanitizing) {
  QLabel label;
  QProgressBar bar;
  TEZTexturePanel panel;
  QObject plain;
  // Labels and textured panels are widgets too, so their own names have to win over the general
  // "Window".
  EXPECT_EQ(ShadeKindName(&label), "Label");
  EXPECT_EQ(ShadeKindName(&bar), "Window");
  EXPECT_EQ(ShadeKindName(&panel), "EZTex");
  EXPECT_EQ(ShadeKindName(&plain), "None");
  // A kind that does not suit the object becomes 0: a window takes 1 but not 2, a label 2 but not
  // 3, and the panel 3 but not 7.
  EXPECT_EQ(SanitizeShadeKind(&bar, 1), 1);
  EXPECT_EQ(SanitizeShadeKind(&bar, 2), 0);
  EXPECT_EQ(SanitizeShadeKind(&label, 2), 2);
  EXPECT_EQ(SanitizeShadeKind(&label, 3), 0);
  EXPECT_EQ(SanitizeShadeKind(&panel, 3), 3);
  EXPECT_EQ(SanitizeShadeKind(&panel, 7), 0);
}

TEST(PanelShades, CollectRewritesTheStreamAndKindZeroDrawsNothing) {
  TEZTexturePanel panel;
  SetUpPackingPanel(panel);
  auto* bar = new QProgressBar(&panel);
  // The object name ties a child to its record and is what SetShadeKind looks up.
  bar->setObjectName("cxProgressBar");
  bar->setGeometry(26, 14, 263, 28);
  auto* label = new QLabel(vela::SjisToQString(SJ("最適化中...")), &panel);
  label->setObjectName("LabelMessage");
  label->setGeometry(36, 19, 72, 17);
  EXPECT_TRUE(panel.CollectShadeObjects()) << "the new panel's empty stream differs in length";
  EXPECT_EQ(panel.Shadeobjects().substr(0, 6), std::string("EZT14\0", 6)) << "rewritten with the format mark";
  ASSERT_EQ(panel.Settings().ShadeObjects.size(), 2u);
  EXPECT_EQ(panel.Settings().ShadeObjects[0], (TShadeObject{"cxProgressBar", 0, 1, 26, 14, 263, 28, "Window"}));
  EXPECT_EQ(panel.Settings().ShadeObjects[1].KindName, "Label");
  // The lambda returns a QImage by value, so this picture stays as it was when the panel renders
  // again.
  const QImage before = [&] {
    panel.grab();
    return panel.BackBuffer();
  }();
  // Kind 0: moving a child is no change and draws no shade.
  bar->move(30, 10);
  EXPECT_FALSE(panel.CollectShadeObjects());
  panel.RenderBackground();
  EXPECT_EQ(panel.BackBuffer(), before);
  // Kind 1: a moved child is a change, and its shade lands offset by (4, 4).
  panel.SetShadeKind("cxProgressBar", 1);
  // Setting the kind leaves nothing for the next collection to report. Only the move after it
  // counts as a change.
  EXPECT_FALSE(panel.CollectShadeObjects());
  bar->move(26, 14);
  EXPECT_TRUE(panel.CollectShadeObjects());
  panel.RenderBackground();
  const TColor grey = clGray;
  // Inside the core (the bar itself is drawn over it on screen).
  EXPECT_EQ(Pixel(panel.BackBuffer(), 26 + 4 + 6 + 100, 14 + 4 + 6 + 5), Rgb(grey));
  // A text shade asked for a non-label becomes none.
  panel.SetShadeKind("cxProgressBar", 2);
  panel.CollectShadeObjects();
  EXPECT_EQ(panel.Settings().ShadeObjects[0].ShadeKind, 0);
  SavePng(&panel, "texturedpanel-children");
}

TEST(PanelShades, OpaqueLabelGetsARectangleShade) {
  TEZTexturePanel panel;
  panel.resize(120, 60);
  panel.SetBevelOuter(bvNone);
  panel.Settings().SetTextureType(ttNone);
  panel.SetColor(clWhite);
  auto* label = new QLabel("Text", &panel);
  label->setObjectName("L");
  label->setGeometry(20, 10, 60, 20);
  // Filling its own background is what makes the label opaque. Its rectangle shade, moved by (4,
  // 4), covers x 24 to 83 and y 14 to 33.
  label->setAutoFillBackground(true);
  panel.SetShadeKind("L", 2);
  panel.grab();
  EXPECT_EQ(Pixel(panel.BackBuffer(), 50, 25), Rgb(clBlack)) << "core of a rectangle shade";
  label->setAutoFillBackground(false);  // transparent: the text's shade only
  panel.RenderBackground();
  // This point lies inside the former rectangle shade but to the right of the short text, so it
  // must be white again.
  EXPECT_EQ(Pixel(panel.BackBuffer(), 75, 27), Rgb(clWhite));
}

TEST(ControlRenders, PanelWithShades) {
  TEZTexturePanel panel;
  panel.resize(240, 110);
  panel.Settings().SetGradientColor1(clWhite);
  panel.Settings().SetGradientColor2(16113353);
  panel.Settings().SetSizeable(true);
  auto* box = new QWidget(&panel);
  box->setObjectName("Box");
  box->setGeometry(20, 20, 80, 50);
  box->setAutoFillBackground(true);
  auto* label = new QLabel("Shade", &panel);
  label->setObjectName("Text");
  QFont f = label->font();
  f.setPixelSize(24);
  label->setFont(f);
  label->setGeometry(130, 30, 90, 40);
  panel.SetShadeKind("Box", 1);
  panel.SetShadeKind("Text", 2);
  panel.grab();  // the first paint collects the shades
  SavePng(&panel, "texturedpanel-shades");
  EXPECT_EQ(panel.Settings().ShadeObjects.size(), 2u);
  // The background holds the box's shade off its lower right corner, none off its upper left,
  // and the text's shade under the label.
  const QImage& back = panel.BackBuffer();
  const auto light = [&](int x, int y) { return QColor(back.pixel(x, y)).lightness(); };
  const auto shaded = [&](const QRect& area) {  // a blurred shade is grey, not dark
    int n = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += light(x, y) < 180;
    return n;
  };
  // The box ends at (99, 69) and its shade, moved by (4, 4), at (103, 73), so (101, 71) lies in
  // the strip that the box leaves uncovered.
  EXPECT_LT(light(20 + 80 + 1, 20 + 50 + 1), 100);
  EXPECT_GT(light(18, 18), 200);
  EXPECT_GT(shaded(label->geometry()), 200);
  EXPECT_EQ(shaded(QRect(130, 80, 90, 25)), 0);
}

TEST(TexturedPanel, BlendTintsWhatLiesBehind) {
  QWidget top;
  top.resize(100, 60);
  // Made before the panel, this sibling lies beneath it and supplies the colour that the panel
  // captures.
  auto* below = new QWidget(&top);
  below->setGeometry(0, 0, 100, 60);
  below->setAutoFillBackground(true);
  QPalette pal = below->palette();
  pal.setColor(QPalette::Window, QColor(200, 100, 0));
  below->setPalette(pal);
  auto* panel = new TEZTexturePanel(&top);
  panel->setGeometry(10, 10, 40, 30);
  panel->SetBevelOuter(bvNone);
  panel->Settings().SetTextureType(ttBlend);
  panel->Settings().SetAlphaBlendColor(clWhite);
  panel->Settings().SetAlphaBlend(51);
  panel->grab();
  // (255 * 51 + captured * 204) div 255 per channel.
  EXPECT_EQ(Pixel(panel->BackBuffer(), 20, 15), qRgb((255 * 51 + 200 * 204) / 255, (255 * 51 + 100 * 204) / 255, 51) & 0xFFFFFF);
  EXPECT_FALSE(panel->Settings().ShadeShow());
}

TEST(TexturedPanel, MoveablePanelFollowsTheMouse) {
  QWidget top;
  top.resize(300, 200);
  auto* panel = new TEZTexturePanel(&top);
  panel->setGeometry(10, 10, 100, 60);
  panel->Settings().SetMoveable(true);
  int downs = 0, ups = 0;
  panel->OnMouseDown = [&](TEZTexturePanel*, QMouseEvent*) { ++downs; };
  panel->OnMouseUp = [&](TEZTexturePanel*, QMouseEvent*) { ++ups; };
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    // Qt reports a move with no button of its own and passes the pressed ones in the held set,
    // which is why that set is a parameter.
    QMouseEvent e(type, p, panel->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
  };
  send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  send(QEvent::MouseMove, {25, 15}, Qt::LeftButton);
  // The panel has already moved by (20, 10), so the same local point now lies further along on the
  // screen. The release must not move the panel again.
  send(QEvent::MouseButtonRelease, {25, 15}, Qt::NoButton);
  EXPECT_EQ(panel->pos(), QPoint(30, 20));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}
