#pragma once
// Dockable panels of the colour and line palettes.
#include <QDockWidget>
#include <functional>

class TResizeDockPanel : public QDockWidget {
 public:
  explicit TResizeDockPanel(QWidget* parent = nullptr);

  // Called before every change of the panel's visibility.
  std::function<void(TResizeDockPanel*)> OnVisibleChanged;

  // Size of the panel's floating window; the panel's size when never set.
  int UndockWidth() const;
  int UndockHeight() const;
  void SetUndockWidth(int w) { undockWidth_ = w; }
  void SetUndockHeight(int h) { undockHeight_ = h; }

  // Left / top become point.x / point.y when positive; then the panel floats there.
  void FloatAt(QPoint point);

  void setVisible(bool visible) override;

 private:
  int undockWidth_ = 0;
  int undockHeight_ = 0;
};

// A panel whose size stays as set; it still moves.
class TStaticDockPanel : public TResizeDockPanel {
 public:
  explicit TStaticDockPanel(QWidget* parent = nullptr);
  // The one way to give it another size.
  void SetPanelSize(QSize size);
};
