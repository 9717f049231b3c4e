#pragma once
// Drop shades of the textured panel: the shade records of its children, their stream form,
// the shade masks and the Gaussian blur.
#include "controls/Colors.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QWidget;

struct TShadeObject {
  std::string Name;  // the child's object name, at most 255 bytes
  std::uint8_t ShadeKind = 0;  // 0 none, 1 rectangle, 2 text (labels), 3 outline (shaped panels)
  std::uint8_t Visible = 0;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::string KindName;  // "None", "Shape", "Label", "Window" or "EZTex"
  bool operator==(const TShadeObject&) const = default;
};
using TShadeObjects = std::vector<TShadeObject>;

// The stream: "EZT14\0", a 32-bit count and the records; without the mark, the older form
// (count and records without KindName). A stream that ends early yields the records read
// completely before its end.
TShadeObjects ReadShadeObjects(std::string_view stream);
std::string WriteShadeObjects(const TShadeObjects& objects);  // always with the mark
// The form's binary property "TheData": the stream's size (32-bit) and its bytes.
std::string WriteTheData(std::string_view stream);
std::string ReadTheData(std::string_view data);  // empty when the size does not fit

std::string ShadeKindName(const QObject* component);
int SanitizeShadeKind(const QObject* control, int kind);

// Shade offset for an angle in degrees (0 down, 90 left, 180 up, 270 right) and a length.
QPoint RotateOffset(int angle, int length);

// Blurs a 24-bit (RGB888) image in place; throws std::runtime_error
// "GBlur only works for 24-bit bitmaps" for any other format.
void GaussianBlur(QImage& bitmap, double radius);

// Paints shades into a back buffer (RGB888).
class TShadePainter {
 public:
  TShadePainter(QImage& buffer, QPoint offset, int diffusion, TColor shadeColor);

  // Mask pixel (i, j) lands on (x + i + ox - 2d, y + j + oy - 2d); white keeps the face,
  // black gives the shade colour.
  void ApplyShadeMask(int x, int y, const QImage& mask);
  void DrawRectShade(const QRect& bounds);
  void DrawTextShade(const QWidget* label);
  void DrawShapeShade(const QRect& bounds, const QImage& shape);

  // A white (w + 4d) x (h + 4d) mask.
  QImage BlankMask(int w, int h) const;

 private:
  QImage& buffer_;
  QPoint offset_;
  int d_;
  QColor shade_;
};
