#pragma once
// A progress bar that sits over one panel of a status bar, and the panelled status bar it
// sits in.
#include <QProgressBar>
#include <QPointer>
#include <QStatusBar>
#include <string>
#include <vector>

// A status bar of panels side by side; the last panel takes the rest of the width. A
// temporary message (showMessage, e.g. a hint) is shown in the first panel.
class TStatusBar : public QStatusBar {
 public:
  struct TPanel {
    int Width = 50;
    std::string Text;  // Shift-JIS
  };
  explicit TStatusBar(QWidget* parent = nullptr);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  const TPanel& Panel(int i) const { return panels_.at(static_cast<std::size_t>(i)); }
  void SetPanels(std::vector<TPanel> panels);
  void SetPanelWidths(const std::vector<int>& widths);
  void SetPanelText(int i, std::string text);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<TPanel> panels_;
};

class TStatusProgressBar : public QProgressBar {
 public:
  explicit TStatusProgressBar(QWidget* parent = nullptr);

  TStatusBar* StatusBar() const { return statusBar_; }
  // Places the bar over panel 0 of the new bar (PanelIndex becomes 0); the same bar again
  // changes nothing. While loading (between BeginLoading and EndLoading) the stored
  // PanelIndex is kept and used.
  void SetStatusBar(TStatusBar* bar);
  int PanelIndex() const { return panelIndex_; }
  void SetPanelIndex(int index);

  void BeginLoading() { loading_ = true; }
  void EndLoading();

  // The bounds over panel i of bar s, in s's coordinates.
  static QRect PanelBounds(const TStatusBar& s, int i);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceOver(int index);

  QPointer<TStatusBar> statusBar_;
  QPointer<QWidget> form_;  // the parent before a status bar took the bar
  int panelIndex_ = 0;
  bool loading_ = false;
};
