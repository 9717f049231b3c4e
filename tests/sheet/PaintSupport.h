/*
 * Renders a sheet off screen by calling its Paint with a region that covers the whole widget.
 * SizeSheet comes first, because the image and the recording device both take their size from the
 * widget. PaintImage yields pixels, read with PixelColor at points found through CellPixels;
 * RecordTexts sends the same paint through an engine that drops shapes and pictures and keeps each
 * text with its position and font.
 */
#pragma once
// Painting a sheet for tests: onto an image (colours at chosen points) or onto a device that
// records every text drawn with where it went.
#include "controls/Colors.h"
#include "sheet/SSheet.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <memory>
#include <vector>

// A sheet with nothing around its client area.
inline void SizeSheet(TSpreadSheet& s, int w, int h) {
  s.SetBorderStyle(TBorderStyle::bsNone);
  s.SetScrollBars(TScrollStyle::ssNone);
  s.resize(w, h);
  s.ensurePolished();  // the fixed extents of the sheet's kind apply from then on
}

inline QImage PaintImage(TSpreadSheet& s) {
  QImage img(s.width(), s.height(), QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so the fill gives spots the paint leaves out a known
  // colour.
  img.fill(Qt::black);
  QPainter p(&img);
  s.Paint(p, QRegion(0, 0, s.width(), s.height()));
  return img;
}

inline TColor PixelColor(const QImage& img, int x, int y) { return FromQColor(QColor(img.pixel(x, y))); }

// The pixel rectangle of a grid cell.
inline QRect CellPixels(TSpreadSheet& s, int col, int row) {
  // Both corners name the same cell, column before row. The size is the plain difference of the
  // edges, so Right and Bottom count as lying just outside the cell.
  const TPixelRect r = s.GridRectToPixels({col, row, col, row}, false);
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

struct TDrawnText {
  QString Text;
  QPointF Pos;  // the base line's left end
  QFont Font;
};

class TRecordingEngine : public QPaintEngine {
 public:
  TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    // The font arrives only when it changes, so it is kept here for the text items that follow.
    if (state.state() & DirtyFont) font_ = state.font();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override { Texts.push_back({item.text(), p, font_}); }
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawRects(const QRect*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  Type type() const override { return QPaintEngine::User; }
  std::vector<TDrawnText> Texts;

 private:
  QFont font_;
};

// Records the texts a paint draws.
class TRecordingDevice : public QPaintDevice {
 public:
  TRecordingDevice(int w, int h) : w_(w), h_(h) {}
  // The base class declares this method const but wants a pointer it can draw through, which is
  // why the engine is mutable.
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<TDrawnText>& Texts() const { return engine_.Texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return w_;
      case PdmHeight: return h_;
      // A constant resolution keeps text sizes independent of the screen the tests run on.
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // Qt expects the ratio multiplied by its own scale factor here, so the bare factor stands
      // for a ratio of 1.
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int w_, h_;
  mutable TRecordingEngine engine_;
};

inline std::vector<TDrawnText> RecordTexts(TSpreadSheet& s) {
  TRecordingDevice dev(s.width(), s.height());
  {
    // The inner block ends the painter before the texts are read, and a painter must not outlive
    // its device.
    QPainter p(&dev);
    s.Paint(p, QRegion(0, 0, s.width(), s.height()));
  }
  return dev.Texts();
}
