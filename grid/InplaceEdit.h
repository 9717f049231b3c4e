#pragma once
// The grid's in-place editor: a frameless line edit over the current cell. Its text is held as
// Shift-JIS where it meets the grid; the length limit counts code-page-932 bytes, and text that
// code page 932 cannot hold is refused as it is typed or pasted.
#include <QLineEdit>

#include <string>

class TExtGrid;

class TInplaceEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TInplaceEdit(TExtGrid* AGrid);

  TExtGrid* Grid() const { return fGrid; }
  void SetGrid(TExtGrid* AGrid) { fGrid = AGrid; }
  // The time of the last left-button press on the grid (ms, 0 none), for the double-click.
  qint64 ClickTime = 0;

  // Sets the text inset (2 pixels left, top and right) and keeps the caret in view.
  virtual void BoundsChanged();
  // Text, mask and length limit of the grid's edit cell; the undo history is cleared.
  virtual void UpdateContents();
  virtual bool EditCanModify();

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  std::string SjisText() const;
  void SetSjisText(const std::string& AText);
  // A chosen text (from a list or the application): set, all of it selected, and the grid is
  // told as it is of typing.
  void TakeText(const std::string& AText);
  int EditLimit() const { return fLimit; }  // 0 no limit, -1 read-only, else bytes
  void SetEditLimit(int ALimit) { fLimit = ALimit; }
  const std::string& EditMask() const { return fMask; }
  void SetEditMask(const std::string& AMask) { fMask = AMask; }
  void CaretToEnd();
  const QString& AcceptedText() const { return fAccepted; }  // the text before a change
  bool SettingText() const { return fSettingText; }           // SetSjisText is under way
  bool CaretAtEnd() const;
  bool CaretAtStart() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TExtGrid* fGrid;
  int fLimit = 0;
  std::string fMask;
  QString fAccepted;
  bool fSettingText = false;
};
