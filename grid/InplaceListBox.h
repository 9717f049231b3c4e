#pragma once
// The drop-down choice list of an in-place editor. It is a window of its own above the grid that
// is never activated and never takes the focus: the editor keeps the keyboard and hands the
// list its arrow keys, so typing, Enter and Esc stay the editor's.
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

class TInplaceEdit;

class TInplaceListBox : public QListWidget {
  Q_OBJECT

 public:
  // Made hidden; the editor owns it.
  explicit TInplaceListBox(TInplaceEdit* AEditor);

  TInplaceEdit* Editor() const { return fEditor; }
  // The choices, Shift-JIS; the selection is cleared.
  void SetItems(const std::vector<std::string>& AItems);
  const std::vector<std::string>& Items() const { return fItems; }
  int IndexOf(const std::string& AText) const;  // -1 none
  int ItemHeight() const;
  // How many items are seen at once.
  int VisibleItemCount() const;
  // The selected item into the editor, all of it selected; the grid is told as of typing.
  void PickItem();

  // The user selected an item (a press on it, or an arrow key that moved the selection).
  std::function<void()> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TInplaceEdit* fEditor;
  std::vector<std::string> fItems;  // the bytes as given, so a pick stores them unchanged
};
