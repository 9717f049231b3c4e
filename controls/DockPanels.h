#pragma once
// Dockable panels: the colour and line palettes, and the tree and reference panels of a
// document window, which can also hide automatically behind a strip along their edge.
#include <QDockWidget>
#include <QTimer>
#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;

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

  // The panel's content, held under its title bar (or behind its strip).
  void SetContent(QWidget* content);
  QWidget* Content() const { return content_; }

  // "Hide automatically" (a docked panel whose pin is out): the panel shrinks to a strip
  // along its edge and comes out while the pointer or the keyboard focus is in it. The pin
  // of the title bar switches it; only panels given a pin (SetPinnable) offer it.
  void SetPinnable(bool on);
  bool Pinnable() const { return pinnable_; }
  bool AutoHide() const { return autoHide_; }
  void SetAutoHide(bool on);
  // Out of its strip: always for a panel that does not hide automatically.
  bool IsShownOut() const { return !collapsed_; }
  void ShowOut();
  // Back behind the strip unless the pointer or the focus is still in the panel (what the
  // leave timer runs).
  void HideIfLeft();
  std::function<void(TResizeDockPanel*)> OnAutoHideChanged;

  QToolButton* PinButton() const { return pin_; }
  QWidget* Strip() const { return strip_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void Collapse();
  void BuildTitleBar();
  bool HoldsPointerOrFocus() const;
  Qt::DockWidgetArea Area() const;

  int undockWidth_ = 0;
  int undockHeight_ = 0;
  bool pinnable_ = false;
  bool autoHide_ = false;
  bool collapsed_ = false;
  int outExtent_ = 0;  // width or height the panel had out of its strip
  QWidget* content_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* title_ = nullptr;
  QLabel* caption_ = nullptr;
  QToolButton* pin_ = nullptr;
  QTimer leave_;
};

// A panel whose size stays as set; it still moves.
class TStaticDockPanel : public TResizeDockPanel {
 public:
  explicit TStaticDockPanel(QWidget* parent = nullptr);
  // The one way to give it another size.
  void SetPanelSize(QSize size);
};
