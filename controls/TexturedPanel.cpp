// The textured panel's painting from its back buffer.
#include "controls/TexturedPanel.h"

#include "platform/Sjis.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// ---- settings ----

void TEZTextureSettings::SetTextureType(TTextureType v) {
  // The outgoing type and shade flag are saved before they are overwritten; SettingsChanged
  // compares the saved type with the new one and then brings the two level. Choosing ttBlend
  // switches the shades off, and leaving it does not switch them on again.
  previousType_ = textureType_;
  previousShadeShow_ = shadeShow_;
  textureType_ = v;
  if (v == ttBlend) shadeShow_ = false;
  Changed();
}

void TEZTextureSettings::SetTextureScale(double v) {
  // A factor outside the range is pulled to the nearer end: 0.1 becomes 0.2 and 8 becomes 5.0.
  textureScale_ = std::clamp(v, 0.2, 5.0);
  Changed();
}

void TEZTextureSettings::SetShadeAngle(int v) {
  // Unlike the scale, an angle out of range is ignored rather than clamped: 360 leaves the old
  // angle in place, yet Changed still runs. The diffusion and height setters below work the same
  // way.
  if (v >= 0 && v <= 359) shadeAngle_ = v;
  Changed();
}

void TEZTextureSettings::SetShadeDiffusion(int v) {
  if (v >= 0 && v <= 9) shadeDiffusion_ = v;
  Changed();
}

void TEZTextureSettings::SetShadeHeight(int v) {
  if (v >= 0 && v <= 99) shadeHeight_ = v;
  Changed();
}

void TEZTextureSettings::SetShadeShow(bool v) {
  // A request to show shades is dropped while the type is ttBlend, which keeps the rule set up in
  // SetTextureType.
  shadeShow_ = v && textureType_ != ttBlend;
  Changed();
}

void TEZTextureSettings::SetShape(const QImage& v) {
  shape_ = v.isNull() ? QImage() : v.convertToFormat(QImage::Format_RGB888);
  UpdateShapeRegion();
  Changed();
}

void TEZTextureSettings::UpdateShapeRegion() {
  if (shape_.isNull()) {
    region_ = QRegion();
    if (panel_) panel_->clearMask();
    return;
  }
  // The mask keeps the bitmap's own size and is not stretched, so a panel larger than its shape
  // shows only the part the bitmap covers.
  region_ = TEZTexturePanel::RegionFromBitmap(shape_);
  if (panel_) panel_->setMask(region_);
}

// ---- panel ----

TEZTexturePanel::TEZTexturePanel(QWidget* parent) : QWidget(parent) {
  settings_.panel_ = this;
  resize(228, 100);
  // The gradient centre is taken once from the starting size, (114, 50) for 228 by 100, and does
  // not follow later resizes. The fields are written directly, before OnChange is connected.
  settings_.gradientX0_ = width() / 2;
  settings_.gradientY0_ = height() / 2;
  settings_.OnChange = [this](TEZTextureSettings*) { SettingsChanged(); };
  setAttribute(Qt::WA_OpaquePaintEvent);  // the back buffer covers the face
}

void TEZTexturePanel::SetShadeobjects(const std::string* stream) {
  // Only stores the records; nothing is repainted here. The next paintEvent reads them through
  // CollectShadeObjects.
  shades_ = stream ? *stream : std::string();
}

void TEZTexturePanel::SetShadeKind(const std::string& childName, int kind) {
  TShadeObjects objects = ReadShadeObjects(shades_);
  bool found = false;
  for (auto& o : objects)
    if (o.Name == childName) {
      o.ShadeKind = static_cast<std::uint8_t>(kind);
      found = true;
    }
  if (!found) {
    TShadeObject o;
    o.Name = childName;
    o.ShadeKind = static_cast<std::uint8_t>(kind);
    objects.push_back(o);
  }
  shades_ = WriteShadeObjects(objects);
  // CollectShadeObjects compares position, size and visibility but not the kind, so dirty_ has to
  // force the rendering. It is left to paintEvent because DrawShades works from
  // settings_.ShadeObjects, which must first be reread from the stream.
  dirty_ = true;
  update();
}

void TEZTexturePanel::SetBevelInner(TBevelCut v) { bevelInner_ = v; Invalidate(); }
void TEZTexturePanel::SetBevelOuter(TBevelCut v) { bevelOuter_ = v; Invalidate(); }
void TEZTexturePanel::SetBevelWidth(int v) { bevelWidth_ = std::max(1, v); Invalidate(); }
void TEZTexturePanel::SetCaption(const std::string& v) { caption_ = v; Invalidate(); }
void TEZTexturePanel::SetColor(TColor v) { color_ = v; Invalidate(); }
void TEZTexturePanel::SetCtl3D(bool v) { ctl3D_ = v; Invalidate(); }

void TEZTexturePanel::SettingsChanged() {
  blendCapture_ = settings_.textureType_ == ttBlend && settings_.previousType_ != ttBlend;
  settings_.previousType_ = settings_.textureType_;
  // While dirty_ is set the next paintEvent renders the buffer anyway, so a run of setter calls
  // before the first paint costs no rendering.
  if (!dirty_) Invalidate();
}

// Blends channel by channel, from a at t = 0 to b at t = 1, dropping the fraction: 0 and 255 at t
// = 0.5 give 127. Red is the low byte of a TColor. System colours must be resolved by the caller,
// as PaintGradient does, since the bytes are split as they stand.
QRgb TEZTexturePanel::MixColors(TColor a, TColor b, double t) {
  auto mix = [t](int x, int y) { return std::clamp(static_cast<int>(std::trunc((1 - t) * x + t * y)), 0, 255); };
  return qRgb(mix(a & 0xFF, b & 0xFF), mix((a >> 8) & 0xFF, (b >> 8) & 0xFF), mix((a >> 16) & 0xFF, (b >> 16) & 0xFF));
}

// Bilinear scaling in fixed point with 15 fraction bits. For 3 source columns and 4 target columns
// the step is 2 * 32768 / 4 = 16384, so target column 3 lies at 49152: source column 1 with a
// fraction of 16384, halfway to column 2. Both images must be RGB888 and not empty, otherwise the
// target is left untouched.
void TEZTexturePanel::SmoothResize(const QImage& source, QImage& target) {
  if (source.format() != QImage::Format_RGB888 || target.format() != QImage::Format_RGB888) return;
  const int sw = source.width(), sh = source.height(), tw = target.width(), th = target.height();
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  const long long xs = static_cast<long long>(sw - 1) * 32768 / tw;
  const long long ys = static_cast<long long>(sh - 1) * 32768 / th;
  for (int y = 0; y < th; ++y) {
    const long long sy = y * ys;
    // The limit on the second row, and on the second column below, matters for a source one pixel
    // high or wide, where there is no neighbour to blend with.
    const int iy = static_cast<int>(sy >> 15), iy2 = std::min(iy + 1, sh - 1);
    const long long fy = sy & 0x7FFF;
    const unsigned char* r1 = source.constScanLine(iy);
    const unsigned char* r2 = source.constScanLine(iy2);
    unsigned char* out = target.scanLine(y);
    for (int x = 0; x < tw; ++x) {
      const long long sx = x * xs;
      const int ix = static_cast<int>(sx >> 15), ix2 = std::min(ix + 1, sw - 1);
      const long long fx = sx & 0x7FFF;
      for (int c = 0; c < 3; ++c) {
        const long long top = r1[ix * 3 + c] * (32768 - fx) + r1[ix2 * 3 + c] * fx;
        const long long bottom = r2[ix * 3 + c] * (32768 - fx) + r2[ix2 * 3 + c] * fx;
        out[x * 3 + c] = static_cast<unsigned char>(((top >> 15) * (32768 - fy) + (bottom >> 15) * fy) >> 15);
      }
    }
  }
}

// Builds the region of the pixels that differ from the top left one, whose colour stands for
// transparent. It starts from the full rectangle and takes out each horizontal run of that colour
// as one strip, which needs far fewer region operations than going pixel by pixel.
QRegion TEZTexturePanel::RegionFromBitmap(const QImage& bitmap) {
  const QImage img = bitmap.convertToFormat(QImage::Format_RGB888);
  QRegion region(0, 0, img.width(), img.height());
  if (img.isNull()) return region;
  const QRgb key = img.pixel(0, 0);
  for (int y = 0; y < img.height(); ++y) {
    int x = 0;
    while (x < img.width()) {
      if (img.pixel(x, y) != key) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < img.width() && img.pixel(x, y) == key) ++x;
      region -= QRegion(start, y, x - start, 1);
    }
  }
  return region;
}

void TEZTexturePanel::PaintGradient(TColor c1, TColor c2) {
  c1 = SysColorToRGB(c1);
  c2 = SysColorToRGB(c2);
  const int w = buffer_.width(), h = buffer_.height();
  const int x0 = settings_.gradientX0_, y0 = settings_.gradientY0_;
  double r = 0;
  // The radius reaches the corner farthest from the centre, so the circle's colours run over the
  // whole face wherever the centre lies.
  for (QPoint c : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
    r = std::max(r, std::nearbyint(std::hypot(c.x() - x0, c.y() - y0)));
  // A centre on an edge makes some of the distances below zero; the ratio is then 0 instead of a
  // division by zero.
  auto ratio = [](double num, double den) { return std::fabs(den) < 0.001 ? 0.0 : num / den; };
  // Which side of the line a->b the point p lies on; 0 on it.
  auto side = [](QPointF a, QPointF b, QPointF p) {
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
  };
  auto inTriangle = [&](QPointF p, QPointF a, QPointF b, QPointF c) {
    const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    // A point on an edge counts as inside, so neighbouring triangles overlap along their shared
    // line and leave no gap. Both give the same t there, so it does not matter which one is tested
    // first.
    return !(neg && pos);
  };
  const QPointF centre(x0, y0), tl(0, 0), tr(w, 0), bl(0, h), br(w, h);
  // The longer of the two distances from the centre line to the edges, so that t stays within 1 on
  // both sides. With h = 100 and y0 = 30 it is 70: row 0 gets 30 / 70 = 0.43 and row 99 gets 69 /
  // 70.
  const double hDen = y0 < h / 2 ? h - y0 : y0;
  const double vDen = x0 < w / 2 ? w - x0 : x0;
  for (int y = 0; y < h; ++y) {
    unsigned char* row = buffer_.scanLine(y);
    for (int x = 0; x < w; ++x) {
      // The types with a centre run outwards from c2 to c1; the two straight ones swap the colours
      // and start with c1 at the top or left.
      TColor from = c2, to = c1;
      double t = 0;
      switch (settings_.gradientType_) {
        case gtTopBottom: from = c1; to = c2; t = ratio(y, h); break;
        case gtLeftRight: from = c1; to = c2; t = ratio(x, w); break;
        case gtCircle: t = ratio(std::hypot(x - x0, y - y0), r); break;
        case gtHorizontal: t = ratio(std::abs(y - y0), hDen); break;
        case gtVertical: t = ratio(std::abs(x - x0), vDen); break;
        case gtSquare: {
          const QPointF p(x, y);
          if (inTriangle(p, centre, tl, tr)) t = 1 - std::fabs(ratio(y, y0));
          else if (inTriangle(p, centre, tl, bl)) t = 1 - std::fabs(ratio(x, x0));
          else if (inTriangle(p, centre, tr, br)) t = std::fabs(ratio(x0 - x, w - x0));
          else if (inTriangle(p, centre, bl, br)) t = std::fabs(ratio(y0 - y, h - y0));
          break;
        }
      }
      const QRgb c = MixColors(from, to, t);
      row[x * 3] = static_cast<unsigned char>(qRed(c));
      row[x * 3 + 1] = static_cast<unsigned char>(qGreen(c));
      row[x * 3 + 2] = static_cast<unsigned char>(qBlue(c));
    }
  }
}

void TEZTexturePanel::CaptureBackground() {
  const int w = buffer_.width(), h = buffer_.height();
  QImage captured(w, h, QImage::Format_RGB888);
  // Starting from black defines the pixels that nothing is drawn on, among them the whole face of
  // a panel without a parent.
  captured.fill(Qt::black);
  if (QWidget* parent = parentWidget()) {
    // What the parent shows under the panel: its background and the siblings beneath it.
    parent->render(&captured, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    for (QObject* o : parent->children()) {
      // Qt keeps child widgets in stacking order, lowest first, so the siblings after this panel
      // lie above it and must not show through. Stopping here also keeps the panel from rendering
      // itself.
      if (o == this) break;
      auto* s = qobject_cast<QWidget*>(o);
      if (!s || s->isWindow() || !s->isVisibleTo(parent) || !s->geometry().intersects(geometry())) continue;
      // The offset turns parent coordinates into panel coordinates: a sibling at (30, 20) under a
      // panel at (10, 10) is drawn at (20, 10).
      s->render(&captured, s->pos() - pos());
    }
  }
  const QColor tint = ToQColor(settings_.alphaBlendColor_);
  const int a = settings_.alphaBlend_;
  for (int y = 0; y < h; ++y) {
    const unsigned char* in = captured.constScanLine(y);
    unsigned char* out = buffer_.scanLine(y);
    const int t[3] = {tint.red(), tint.green(), tint.blue()};
    // An alpha of 255 gives the plain tint and 0 the untouched background. With a black tint at
    // 128, a value of 200 becomes 200 * 127 / 255 = 99.
    for (int x = 0; x < w * 3; ++x) out[x] = static_cast<unsigned char>((t[x % 3] * a + in[x] * (255 - a)) / 255);
  }
}

void TEZTexturePanel::PaintBevels(QPainter& p) {
  const int w = buffer_.width(), h = buffer_.height(), bw = bevelWidth_;
  auto colours = [](TBevelCut cut, TColor& topLeft, TColor& bottomRight) {
    topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  auto frame = [&](QRect r, TColor topLeft, TColor bottomRight) {
    // Each pass draws a ring one pixel wide and steps inwards, ending early when a small panel has
    // no room left. The bottom and right lines come last and so take the two corners they share
    // with the top and left lines.
    for (int i = 0; i < bw && r.width() > 0 && r.height() > 0; ++i) {
      p.fillRect(r.left(), r.top(), r.width(), 1, ToQColor(topLeft));
      p.fillRect(r.left(), r.top(), 1, r.height(), ToQColor(topLeft));
      p.fillRect(r.left(), r.bottom(), r.width(), 1, ToQColor(bottomRight));
      p.fillRect(r.right(), r.top(), 1, r.height(), ToQColor(bottomRight));
      r.adjust(1, 1, -1, -1);
    }
  };
  if (bevelOuter_ == bvNone) return;
  TColor innerTL = color_, innerBR = color_;
  if (bevelInner_ != bvNone) colours(bevelInner_, innerTL, innerBR);
  if (innerTL == color_ && innerBR == color_) {
    TColor tl, br;
    colours(bevelOuter_, tl, br);
    frame(QRect(0, 0, w, h), tl, br);
  } else if (innerTL != color_ && innerBR != color_) {
    frame(QRect(bw, bw, w - 2 * bw, h - 2 * bw), innerTL, innerBR);
  }
}

void TEZTexturePanel::RenderBackground() {
  // Before the first paint there is nothing to show, so setters called while a form is being built
  // return here. dirty_ is still set then, and the first paintEvent does the rendering.
  if (paintCount_ == 0) return;
  const int w = std::max(1, width()), h = std::max(1, height());
  if (buffer_.size() != QSize(w, h)) buffer_ = QImage(w, h, QImage::Format_RGB888);
  settings_.UpdateShapeRegion();
  TTextureType type = settings_.textureType_;
  // A type that needs a texture falls back to ttNone for good, not just for this rendering, so the
  // texture must be set before the panel is next rendered. The field is written directly because
  // SetTextureType would call back into this method through OnChange.
  if (settings_.texture_.isNull() && type != ttGradient && type != ttBlend) type = settings_.textureType_ = ttNone;

  if (type == ttCenter || type == ttTile || type == ttStrech || type == ttBlend) {
    const QImage& tex = settings_.texture_;
    if (tex.isNull() || settings_.textureScale_ == 1.0) {
      scaled_ = tex;
    } else {
      // The size is cut to whole pixels, so a texture 4 pixels wide at scale 0.2 comes out as 0
      // and gives a null image.
      const int sw = static_cast<int>(tex.width() * settings_.textureScale_);
      const int sh = static_cast<int>(tex.height() * settings_.textureScale_);
      if (sw <= 0 || sh <= 0) {
        scaled_ = QImage();
      } else if (settings_.textureSmooth_) {
        scaled_ = QImage(sw, sh, QImage::Format_RGB888);
        SmoothResize(tex, scaled_);
      } else {
        scaled_ = tex.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      }
    }
  }

  QPainter p(&buffer_);
  switch (type) {
    case ttNone: p.fillRect(0, 0, w, h, ToQColor(color_)); break;
    case ttCenter:
      // The texture may be smaller than the panel, so the colour fills the face first. A larger
      // one gets a negative origin and is cropped about equally on both sides.
      p.fillRect(0, 0, w, h, ToQColor(color_));
      p.drawImage((w - scaled_.width()) / 2, (h - scaled_.height()) / 2, scaled_);
      break;
    case ttTile:
      // The check also protects the loop bounds, which divide by the scaled size.
      if (!scaled_.isNull())
        for (int i = 0; i <= w / scaled_.width() + 1; ++i)
          for (int j = 0; j <= h / scaled_.height() + 1; ++j)
            p.drawImage(i * scaled_.width(), j * scaled_.height(), scaled_);
      break;
    case ttStrech:
      if (settings_.textureSmooth_) {
        // The pixels are written straight into the buffer, so the painter is closed meanwhile and
        // opened again for the caption and border. The gradient and blend cases do the same.
        p.end();
        SmoothResize(settings_.texture_, buffer_);
        p.begin(&buffer_);
      } else {
        p.drawImage(QRect(0, 0, w, h), settings_.texture_);
      }
      break;
    case ttGradient:
      p.end();
      PaintGradient(settings_.gradientColor1_, settings_.gradientColor2_);
      p.begin(&buffer_);
      break;
    case ttBlend:
      p.end();
      CaptureBackground();
      p.begin(&buffer_);
      break;
  }

  if (!caption_.empty()) {
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter | Qt::TextSingleLine, vela::SjisToQString(caption_));
  }
  if (ctl3D_) {
    PaintBevels(p);
  } else {
    p.setPen(ToQColor(settings_.borderColor_));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one pixel pen reaches one pixel beyond the given width and height,
    // hence the - 1.
    p.drawRect(0, 0, w - 1, h - 1);
  }
  if (settings_.sizeable_) {
    // These 8 by 8 pixels must match the corner tested in mousePressEvent.
    const QRect grip(w - 8, h - 8, 8, 8);
    p.fillRect(grip, ToQColor(clBtnFace));
    if (ctl3D_) {
      p.setPen(ToQColor(clBtnHighlight));
      p.drawLine(grip.topLeft(), grip.topRight());
      p.drawLine(grip.topLeft(), grip.bottomLeft());
      p.setPen(ToQColor(clBtnShadow));
      p.drawLine(grip.bottomLeft(), grip.bottomRight());
      p.drawLine(grip.topRight(), grip.bottomRight());
    } else {
      p.setPen(ToQColor(settings_.borderColor_));
      p.drawRect(grip.adjusted(0, 0, -1, -1));
    }
  }
  p.end();
  // The shades come last, on a face that has just been painted afresh, so repeated rendering does
  // not darken them. The painter is closed first because the shade painter works on the same
  // buffer.
  if (settings_.shadeShow_) DrawShades();
}

// Rebuilds the shade records from the named direct children and keeps only the kind from the old
// ones, matched by name. Records of children that are gone drop out. Returns true when the number
// of records changed or a child with a shade was moved, resized, shown or hidden; paintEvent then
// renders again.
bool TEZTexturePanel::CollectShadeObjects() {
  settings_.ShadeObjects = ReadShadeObjects(shades_);
  const TShadeObjects& stored = settings_.ShadeObjects;
  TShadeObjects fresh;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->objectName().isEmpty() || child->isWindow()) continue;  // records are found by name
    TShadeObject o;
    o.Name = vela::QStringToSjisChecked(child->objectName()).value_or(std::string());
    // A name that cannot be written in Shift-JIS comes back empty and gets no record.
    if (o.Name.empty()) continue;
    o.Visible = child->isVisibleTo(this) ? 1 : 0;
    o.Left = child->x();
    o.Top = child->y();
    o.Width = child->width();
    o.Height = child->height();
    o.KindName = ShadeKindName(child);
    for (const auto& s : stored)
      if (s.Name == o.Name) o.ShadeKind = static_cast<std::uint8_t>(SanitizeShadeKind(child, s.ShadeKind));
    if (auto* panel = dynamic_cast<TEZTexturePanel*>(child); panel && panel->Settings().TextureType() == ttBlend)
      o.ShadeKind = 0;
    fresh.push_back(o);
  }
  // The comparison must come before settings_.ShadeObjects is replaced below, since stored refers
  // to that same list. A child of kind 0 that moves changes no shade and is passed over.
  bool changed = stored.size() != fresh.size();
  for (const auto& s : stored)
    for (const auto& f : fresh)
      if (s.Name == f.Name && s.ShadeKind != 0 &&
          (s.Visible != f.Visible || s.Left != f.Left || s.Top != f.Top || s.Width != f.Width || s.Height != f.Height))
        changed = true;
  shades_ = WriteShadeObjects(fresh);
  settings_.ShadeObjects = ReadShadeObjects(shades_);
  return changed;
}

void TEZTexturePanel::DrawShades() {
  if (buffer_.isNull()) return;
  TShadePainter painter(buffer_, RotateOffset(settings_.shadeAngle_, settings_.shadeHeight_),
                        settings_.shadeDiffusion_, settings_.shadeColor_);
  for (const auto& o : settings_.ShadeObjects) {
    // Kind 0 means no shade; kinds other than 1 to 3 draw nothing either.
    if (o.Visible != 1 || o.ShadeKind == 0) continue;
    QWidget* child = findChild<QWidget*>(vela::SjisToQString(o.Name), Qt::FindDirectChildrenOnly);
    if (!child) continue;  // a control that is gone
    switch (o.ShadeKind) {
      case 1: painter.DrawRectShade(child->geometry()); break;
      case 2: painter.DrawTextShade(child); break;
      case 3:
        if (auto* panel = dynamic_cast<TEZTexturePanel*>(child)) {
          if (panel->Settings().TextureType() != ttBlend)
            painter.DrawShapeShade(child->geometry(), panel->Settings().Shape());
        }
        break;
    }
  }
}

void TEZTexturePanel::paintEvent(QPaintEvent*) {
  // Counting comes first because RenderBackground does nothing while the count is 0, and the
  // buffer would stay null.
  ++paintCount_;
  if (paintCount_ == 1) settings_.UpdateShapeRegion();
  if (dirty_) {
    // The records must be collected before rendering, since DrawShades reads the list this call
    // refreshes.
    CollectShadeObjects();
    RenderBackground();
  } else if (CollectShadeObjects()) {
    RenderBackground();
  }
  dirty_ = false;
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
}

void TEZTexturePanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // While the grip is released the width and height are set in two steps; mouseReleaseEvent
  // renders once after both.
  if (!sizing_) Invalidate();
}

void TEZTexturePanel::RefreshBlendSiblings() {
  if (settings_.textureType_ != ttBlend || !parentWidget()) return;
  // Reaches blended panels at any depth below the parent, this one included. Each holds a copy of
  // what lay behind it, so it has to be captured again, not just repainted.
  for (auto* panel : parentWidget()->findChildren<TEZTexturePanel*>())
    if (panel->Settings().TextureType() == ttBlend) {
      panel->RenderBackground();
      panel->update();
    }
}

void TEZTexturePanel::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // The grip takes precedence over moving, so one press never starts both.
  const bool onGrip = settings_.sizeable_ && pt.x() >= width() - 8 && pt.y() >= height() - 8;
  if (settings_.moveable_ && !onGrip && e->button() == Qt::LeftButton) {
    moving_ = true;
    moveGrab_ = pt;
  }
  if (onGrip) {
    sizing_ = true;
    sizingStart_ = pt;
  }
  if (OnMouseDown) OnMouseDown(this, e);
}

void TEZTexturePanel::mouseMoveEvent(QMouseEvent* e) {
  // Keeps the grabbed point under the cursor. A panel at (50, 50) grabbed at (10, 5), with the
  // cursor now at (13, 9) inside it, moves to (63, 59) - (10, 5) = (53, 54).
  if (moving_) move(mapToParent(e->position().toPoint()) - moveGrab_);
  QWidget::mouseMoveEvent(e);
}

void TEZTexturePanel::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (moving_) {
    moving_ = false;
    // The buffer is not renewed during the drag, so a blended panel carries its old background
    // along until this point.
    SettingsChanged();
    RefreshBlendSiblings();
  }
  if (sizing_) {
    // The size changes only on release, by the distance dragged: pressed at x = 225 and released
    // at 245, a width of 228 becomes 248. A result of 0 or less leaves that side as it was.
    const int w = pt.x() + width() - sizingStart_.x();
    const int h = pt.y() + height() - sizingStart_.y();
    if (w > 0) resize(w, height());
    if (h > 0) resize(width(), h);
    sizing_ = false;
    if (parentWidget()) parentWidget()->update();
    SettingsChanged();
  }
  if (OnMouseUp) OnMouseUp(this, e);
}
