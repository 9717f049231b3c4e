/*
 * Keeps a panel's look in a settings object and its finished face in an image, so that an ordinary
 * paint only copies the image. A settings setter calls OnChange, which the panel connects to
 * SettingsChanged; that renders the buffer and schedules a paint. The panel's own setters take the
 * same path through Invalidate. paintEvent first rereads the child widgets' shade records and
 * renders again if they changed or dirty_ is set. Nothing is rendered before the first paint, so
 * properties may be set in advance at little cost.
 */
#pragma once
// A container panel that paints its whole face from a back buffer: a colour, a texture, a
// gradient or a tint over what lies behind it, then caption, border, grip and drop shades.
#include "controls/Colors.h"
#include "controls/PanelShades.h"

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>

// The types from ttCenter to ttStrech need a texture and turn into ttNone when rendered without
// one. ttBlend tints what lies behind the panel and excludes shades.
enum TTextureType { ttNone, ttCenter, ttTile, ttStrech, ttGradient, ttBlend };
enum TGradType { gtTopBottom, gtLeftRight, gtCircle, gtHorizontal, gtVertical, gtSquare };
// As drawn, bvLowered has its dark side at the top left; the other cuts that are drawn, bvSpace
// included, have it at the bottom right.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TEZTexturePanel;

// The panel's appearance. Work on the reference that Settings() returns: a copy would take
// OnChange and panel_ along, and its setters would then repaint the original panel without
// changing its look.
class TEZTextureSettings {
 public:
  TColor AlphaBlendColor() const { return alphaBlendColor_; }
  void SetAlphaBlendColor(TColor v) { alphaBlendColor_ = v; Changed(); }
  std::uint8_t AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(std::uint8_t v) { alphaBlend_ = v; Changed(); }
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor v) { borderColor_ = v; Changed(); }
  bool Moveable() const { return moveable_; }
  void SetMoveable(bool v) { moveable_ = v; Changed(); }
  bool Sizeable() const { return sizeable_; }
  void SetSizeable(bool v) { sizeable_ = v; Changed(); }
  TColor GradientColor1() const { return gradientColor1_; }
  void SetGradientColor1(TColor v) { gradientColor1_ = v; Changed(); }
  TColor GradientColor2() const { return gradientColor2_; }
  void SetGradientColor2(TColor v) { gradientColor2_ = v; Changed(); }
  TGradType GradientType() const { return gradientType_; }
  void SetGradientType(TGradType v) { gradientType_ = v; Changed(); }
  int GradientX0() const { return gradientX0_; }
  void SetGradientX0(int v) { gradientX0_ = v; Changed(); }
  int GradientY0() const { return gradientY0_; }
  void SetGradientY0(int v) { gradientY0_ = v; Changed(); }
  const QImage& Texture() const { return texture_; }
  // The fixed format is what SmoothResize requires of its source. A null image stays null and so
  // removes the texture.
  void SetTexture(const QImage& v) { texture_ = v.convertToFormat(QImage::Format_RGB888); Changed(); }
  TTextureType TextureType() const { return textureType_; }
  void SetTextureType(TTextureType v);
  double TextureScale() const { return textureScale_; }
  void SetTextureScale(double v);
  bool TextureSmooth() const { return textureSmooth_; }
  void SetTextureSmooth(bool v) { textureSmooth_ = v; Changed(); }
  int ShadeAngle() const { return shadeAngle_; }
  void SetShadeAngle(int v);
  TColor ShadeColor() const { return shadeColor_; }
  void SetShadeColor(TColor v) { shadeColor_ = v; Changed(); }
  int ShadeDiffusion() const { return shadeDiffusion_; }
  void SetShadeDiffusion(int v);
  int ShadeHeight() const { return shadeHeight_; }
  void SetShadeHeight(int v);
  bool ShadeShow() const { return shadeShow_; }
  void SetShadeShow(bool v);
  const QImage& Shape() const { return shape_; }
  void SetShape(const QImage& v);

  // The panel's constructor puts its own repaint handler here; replacing it cuts the settings off
  // from the screen.
  std::function<void(TEZTextureSettings*)> OnChange;

  TTextureType PreviousType() const { return previousType_; }
  bool PreviousShadeShow() const { return previousShadeShow_; }
  TShadeObjects ShadeObjects;  // as last read from the panel's stream

  // Recomputes the region from the shape and sets it as the panel's mask, or clears the mask when
  // there is no shape.
  void UpdateShapeRegion();
  const QRegion& Region() const { return region_; }

 private:
  friend class TEZTexturePanel;
  void Changed() {
    if (OnChange) OnChange(this);
  }
  TColor alphaBlendColor_ = clBlack;
  std::uint8_t alphaBlend_ = 128;
  TColor borderColor_ = clWindowFrame;
  bool moveable_ = false, sizeable_ = false;
  TColor gradientColor1_ = clGray, gradientColor2_ = clBtnFace;
  TGradType gradientType_ = gtTopBottom;
  // In panel pixels. The panel's constructor replaces these zeros with its middle.
  int gradientX0_ = 0, gradientY0_ = 0;
  QImage texture_;
  TTextureType textureType_ = ttGradient;
  double textureScale_ = 1.0;
  bool textureSmooth_ = false;
  int shadeAngle_ = 315;
  TColor shadeColor_ = clBlack;
  int shadeDiffusion_ = 3, shadeHeight_ = 5;
  bool shadeShow_ = true;
  QImage shape_;
  TTextureType previousType_ = ttGradient;
  bool previousShadeShow_ = true;
  // Not owned; it points back to the panel that holds these settings as a member, and is set in
  // that panel's constructor.
  TEZTexturePanel* panel_ = nullptr;
  QRegion region_;
};

// The settings hold a pointer to this object and a handler that captures it.
class TEZTexturePanel : public QWidget {
 public:
  explicit TEZTexturePanel(QWidget* parent = nullptr);

  TEZTextureSettings& Settings() { return settings_; }
  const TEZTextureSettings& Settings() const { return settings_; }

  // The shade records' stream ("TheData" of the form).
  const std::string& Shadeobjects() const { return shades_; }
  void SetShadeobjects(const std::string* stream);  // nullptr empties it
  // Chooses the shade kind of one child, as the form's designer does.
  void SetShadeKind(const std::string& childName, int kind);

  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  const std::string& Caption() const { return caption_; }  // Shift-JIS
  void SetCaption(const std::string& v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v);

  // Called at the end of the mouse handlers, when the move or resize state is already up to date.
  std::function<void(TEZTexturePanel*, QMouseEvent*)> OnMouseDown;
  std::function<void(TEZTexturePanel*, QMouseEvent*)> OnMouseUp;

  void RenderBackground();
  // Must run before a rendering that is to show current shades; the result says whether the buffer
  // is out of date.
  bool CollectShadeObjects();
  void DrawShades();
  void SettingsChanged();
  void RefreshBlendSiblings();
  const QImage& BackBuffer() const { return buffer_; }
  int PaintCount() const { return paintCount_; }

  static QRgb MixColors(TColor a, TColor b, double t);
  static void SmoothResize(const QImage& source, QImage& target);
  static QRegion RegionFromBitmap(const QImage& bitmap);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void PaintGradient(TColor c1, TColor c2);
  void PaintBevels(QPainter& p);
  void CaptureBackground();
  // Renders at once, not at the next paint; update() then only has the finished buffer copied to
  // the screen.
  void Invalidate() {
    RenderBackground();
    update();
  }

  TEZTextureSettings settings_;
  std::string shades_ = std::string(4, '\0');
  TBevelCut bevelInner_ = bvNone, bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  std::string caption_;
  TColor color_ = clBtnFace;
  bool ctl3D_ = true;
  QImage buffer_;
  // The texture at textureScale_, made anew at each rendering that uses it; ttStrech draws from
  // the unscaled texture instead.
  QImage scaled_;
  // Zero until the first paintEvent, which is what holds RenderBackground back.
  int paintCount_ = 0;
  // Set when the next paintEvent must render whether or not the shade records changed; cleared
  // there.
  bool dirty_ = true;
  bool blendCapture_ = true;
  // True from pressing the grip until the new size is set, so that resizeEvent does not render in
  // between.
  bool sizing_ = false;
  QPoint sizingStart_;
  bool moving_ = false;
  // The point inside the panel where the drag began.
  QPoint moveGrab_;
};
