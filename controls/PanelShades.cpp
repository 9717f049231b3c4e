// The textured panel's drop shades: records, stream form, masks and blur.
#include "controls/PanelShades.h"

#include "controls/TexturedPanel.h"
#include "platform/Sjis.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char kMark[6] = {'E', 'Z', 'T', '1', '4', '\0'};

// A cursor over a borrowed view, so the bytes must outlive it. Byte and Int test the bytes left
// first; on failure they change neither the position nor the target.
class Reader {
 public:
  explicit Reader(std::string_view s, std::size_t pos = 0) : s_(s), pos_(pos) {}
  bool Byte(std::uint8_t& v) {
    if (pos_ + 1 > s_.size()) return false;
    v = static_cast<std::uint8_t>(s_[pos_++]);
    return true;
  }
  // Builds the value from the low byte up, so 01 02 00 00 gives 513 on any host. The cast to
  // unsigned char keeps a byte of 0x80 or more from spreading its sign into the higher bits.
  bool Int(std::int32_t& v) {
    if (pos_ + 4 > s_.size()) return false;
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(s_[pos_ + i])) << (8 * i);
    pos_ += 4;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Short(std::string& v) {
    std::uint8_t n = 0;
    if (!Byte(n) || pos_ + n > s_.size()) return false;
    v.assign(s_.substr(pos_, n));
    pos_ += n;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_;
};

void PutInt(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutShort(std::string& out, const std::string& s) {
  // The length has to fit the single byte written next.
  const std::string cut = s.size() <= 255 ? s : vela::SjisTruncate(s, 255);
  out.push_back(static_cast<char>(cut.size()));
  out += cut;
}

}  // namespace

TShadeObjects ReadShadeObjects(std::string_view stream) {
  const std::string_view head = stream.substr(0, std::min<std::size_t>(6, stream.size()));
  // strnlen stops at a zero byte, so "EZT14X" does not match and is read as the older form.
  const bool marked = std::string_view(head.data(), strnlen(head.data(), head.size())) == "EZT14";
  Reader r(stream, marked ? 6 : 0);
  TShadeObjects out;
  std::int32_t count = 0;
  if (!r.Int(count) || count <= 0) return out;
  // The count only bounds the loop and reserves nothing: one that is too high ends at the first
  // failed read, and the record in progress is dropped.
  for (std::int32_t i = 0; i < count; ++i) {
    TShadeObject o;
    if (!r.Short(o.Name) || !r.Byte(o.ShadeKind) || !r.Byte(o.Visible) || !r.Int(o.Left) || !r.Int(o.Top) ||
        !r.Int(o.Width) || !r.Int(o.Height))
      break;
    // Older records have no kind name; reading one here would eat into the next record.
    if (marked && !r.Short(o.KindName)) break;
    out.push_back(std::move(o));
  }
  return out;
}

std::string WriteShadeObjects(const TShadeObjects& objects) {
  // sizeof keeps the closing zero. One record named "A" with the kind name "Label" makes 6 + 4 +
  // 26 bytes: 2 for the name, 2 single bytes, 16 for the bounds and 6 for the kind name.
  std::string out(kMark, sizeof kMark);
  PutInt(out, static_cast<std::int32_t>(objects.size()));
  for (const auto& o : objects) {
    PutShort(out, o.Name);
    out.push_back(static_cast<char>(o.ShadeKind));
    out.push_back(static_cast<char>(o.Visible));
    for (std::int32_t v : {o.Left, o.Top, o.Width, o.Height}) PutInt(out, v);
    PutShort(out, o.KindName);
  }
  return out;
}

std::string WriteTheData(std::string_view stream) {
  std::string out;
  PutInt(out, static_cast<std::int32_t>(stream.size()));
  out += stream;
  return out;
}

std::string ReadTheData(std::string_view data) {
  Reader r(data);
  std::int32_t size = 0;
  // The sign test comes before the cast, which would turn -1 into a huge size. Subtracting 4
  // cannot wrap, because Int succeeds only with 4 bytes present. Bytes after the stated size are
  // ignored.
  if (!r.Int(size) || size < 0 || static_cast<std::size_t>(size) > data.size() - 4) return {};
  return std::string(data.substr(4, static_cast<std::size_t>(size)));
}

std::string ShadeKindName(const QObject* component) {
  const auto* w = qobject_cast<const QWidget*>(component);
  // These are widgets too, so they must be sorted out before the "Window" at the end.
  if (!w || qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w) || qobject_cast<const QSplitter*>(w))
    return "None";
  if (dynamic_cast<const TEZTexturePanel*>(w)) return "EZTex";
  if (qobject_cast<const QLabel*>(w)) return "Label";
  return "Window";
}

// Kinds that the control cannot show fall back to 0: a 2 on a push button becomes 0, while 0 and 1
// pass for every control.
int SanitizeShadeKind(const QObject* control, int kind) {
  switch (kind) {
    case 0:
    case 1: return kind;
    case 2: return qobject_cast<const QLabel*>(control) ? 2 : 0;
    case 3: return dynamic_cast<const TEZTexturePanel*>(control) ? 3 : 0;
    default: return 0;
  }
}

QPoint RotateOffset(int angle, int length) {
  if (length == 0) return {0, 0};
  // The sine is negated because 90 degrees points left. 45 degrees with length 10 gives (-7, 7),
  // each 7.07 rounded to the nearest whole number.
  const double a = angle * M_PI / 180.0;
  return {static_cast<int>(std::nearbyint(-std::sin(a) * length)),
          static_cast<int>(std::nearbyint(std::cos(a) * length))};
}

void GaussianBlur(QImage& bitmap, double radius) {
  // Comes before the format test, so a radius near 0 leaves an image of any format as it is. The
  // weights below divide by radius.
  if (radius <= 0.001) return;
  if (bitmap.format() != QImage::Format_RGB888) throw std::runtime_error("GBlur only works for 24-bit bitmaps");
  constexpr int kMax = 100;
  double w[2 * kMax + 1];
  double sum = 0;
  for (int k = -kMax; k <= kMax; ++k) sum += (w[k + kMax] = std::exp(-(k / radius) * (k / radius) / 2));
  for (double& v : w) v /= sum;
  int n = kMax;
  double tail = 0;
  // Drops weights from both ends until the dropped share reaches 1/510, half a step of 255 levels.
  // Radius 1 ends with n = 2, five weights. The rest is scaled to a sum of 1 again, or plain areas
  // would darken.
  while (tail < 1.0 / 510 && n > 1) {
    tail += 2 * w[n + kMax];
    --n;
  }
  sum = 0;
  for (int k = -n; k <= n; ++k) sum += w[k + kMax];
  for (int k = -n; k <= n; ++k) w[k + kMax] /= sum;

  auto blurLine = [&](std::vector<unsigned char>& line, int len) {
    // Reading from a copy keeps finished pixels from feeding into the ones after them.
    std::vector<unsigned char> in = line;
    for (int i = 0; i < len; ++i)
      for (int c = 0; c < 3; ++c) {
        double acc = 0;
        // Positions outside the line repeat its edge pixel, so the border gets no rim.
        for (int k = -n; k <= n; ++k) acc += w[k + kMax] * in[static_cast<std::size_t>(std::clamp(i - k, 0, len - 1) * 3 + c)];
        // A whole value the sum misses by rounding error stays whole (a white area stays white).
        const double v = std::trunc(acc + 1e-7);
        line[static_cast<std::size_t>(i * 3 + c)] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
      }
  };
  const int wd = bitmap.width(), ht = bitmap.height();
  std::vector<unsigned char> line;
  for (int y = 0; y < ht; ++y) {
    unsigned char* row = bitmap.scanLine(y);
    line.assign(row, row + wd * 3);
    blurLine(line, wd);
    std::copy(line.begin(), line.end(), row);
  }
  // The second pass blurs the columns of the first pass's result, which costs two line sums a
  // pixel instead of a full square of samples.
  for (int x = 0; x < wd; ++x) {
    line.resize(static_cast<std::size_t>(ht) * 3);
    for (int y = 0; y < ht; ++y) std::memcpy(&line[static_cast<std::size_t>(y) * 3], bitmap.scanLine(y) + x * 3, 3);
    blurLine(line, ht);
    for (int y = 0; y < ht; ++y) std::memcpy(bitmap.scanLine(y) + x * 3, &line[static_cast<std::size_t>(y) * 3], 3);
  }
}

// ---- shade painter ----

TShadePainter::TShadePainter(QImage& buffer, QPoint offset, int diffusion, TColor shadeColor)
    : buffer_(buffer), offset_(offset), d_(diffusion), shade_(ToQColor(shadeColor)) {}

QImage TShadePainter::BlankMask(int w, int h) const {
  // The 2d margin on each side is the one ApplyShadeMask subtracts again. RGB888 is the format
  // GaussianBlur accepts.
  QImage mask(std::max(0, w + 4 * d_), std::max(0, h + 4 * d_), QImage::Format_RGB888);
  mask.fill(Qt::white);
  return mask;
}

void TShadePainter::ApplyShadeMask(int x, int y, const QImage& mask) {
  const int sr = shade_.red(), sg = shade_.green(), sb = shade_.blue();
  for (int j = 0; j < mask.height(); ++j) {
    const int by = y + j + offset_.y() - 2 * d_;
    if (by < 0 || by >= buffer_.height()) continue;
    const unsigned char* m = mask.constScanLine(j);
    unsigned char* px = buffer_.scanLine(by);
    for (int i = 0; i < mask.width(); ++i) {
      const int bx = x + i + offset_.x() - 2 * d_;
      if (bx < 0 || bx >= buffer_.width()) continue;
      // Only the first channel counts, so a mask has to be grey.
      const double k = m[i * 3] / 255.0;
      unsigned char* p = px + bx * 3;
      // Both shares are truncated before they are added, so the result may come out a step low:
      // face 100 and shade 100 under mask value 128 give 50 + 49 = 99.
      p[0] = static_cast<unsigned char>(std::trunc(p[0] * k) + std::trunc(sr * (1 - k)));
      p[1] = static_cast<unsigned char>(std::trunc(p[1] * k) + std::trunc(sg * (1 - k)));
      p[2] = static_cast<unsigned char>(std::trunc(p[2] * k) + std::trunc(sb * (1 - k)));
    }
  }
}

void TShadePainter::DrawRectShade(const QRect& bounds) {
  const int l = bounds.x(), t = bounds.y(), w = bounds.width(), h = bounds.height();
  const int a = 2 * d_, e = 4 * d_;
  QImage mask = BlankMask(w, h);
  {
    QPainter p(&mask);
    p.fillRect(a, a, w, h, Qt::black);
  }
  {
    QPainter p(&buffer_);
    // The core is filled flat and only the edges are blurred. With w = 100 and d = 3 the core
    // covers offsets 6 to 93, the left strip -6 to 5 and the right strip 94 to 105.
    p.fillRect(QRect(QPoint(l + offset_.x() + a, t + offset_.y() + a), QPoint(l + w + offset_.x() - a - 1, t + h + offset_.y() - a - 1)),
               shade_);
  }
  auto strip = [&](const QRect& part, int x, int y) {
    if (part.width() <= 0 || part.height() <= 0) return;
    QImage s = mask.copy(part);
    GaussianBlur(s, d_);
    ApplyShadeMask(x, y, s);
  };
  // The side strips include the corners; the top and bottom strips run from e to w, so they do not
  // shade the corners a second time.
  strip(QRect(0, 0, e, mask.height()), l, t);
  if (l + w <= buffer_.width()) strip(QRect(w, 0, e, mask.height()), l + w, t);
  strip(QRect(e, 0, w - e, e), l + e, t);
  if (t + h <= buffer_.height()) strip(QRect(e, h, w - e, e), l + e, t + h);
}

void TShadePainter::DrawTextShade(const QWidget* widget) {
  const auto* label = qobject_cast<const QLabel*>(widget);
  if (!label) return;
  const QRect b = label->geometry();
  if (label->autoFillBackground()) {  // an opaque label casts a rectangle
    DrawRectShade(b);
    return;
  }
  if (label->text().isEmpty()) return;
  QImage mask = BlankMask(b.width(), b.height());
  {
    QPainter p(&mask);
    p.setFont(label->font());
    p.setPen(Qt::black);
    QTextOption opt;
    opt.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    p.drawText(QRectF(2 * d_, 2 * d_, b.width(), b.height()), label->text(), opt);
  }
  GaussianBlur(mask, d_);
  ApplyShadeMask(b.x(), b.y(), mask);
}

void TShadePainter::DrawShapeShade(const QRect& b, const QImage& shapeImage) {
  if (shapeImage.isNull()) {
    DrawRectShade(b);
    return;
  }
  const QImage shape = shapeImage.convertToFormat(QImage::Format_RGB888);
  const int w = std::min(b.width(), shape.width()), h = std::min(b.height(), shape.height());
  QImage mask = BlankMask(w, h);
  // The top-left pixel sets the colour that counts as outside. Pixels of that colour inside the
  // figure cast no shade either.
  const QRgb key = shape.pixel(0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask.setPixel(2 * d_ + x, 2 * d_ + y, shape.pixel(x, y) == key ? 0xFFFFFFFF : 0xFF000000);
  GaussianBlur(mask, d_);
  ApplyShadeMask(b.x(), b.y(), mask);
}
