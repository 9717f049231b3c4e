#pragma once
// The toolbar's cell-edit box, in which the text of the current cell is typed.
#include <QLineEdit>
#include <functional>
#include <string>

class TExtEdit97 : public QLineEdit {
 public:
  explicit TExtEdit97(QWidget* parent = nullptr);

  // Shift-JIS text; SetText of bytes that are not valid code page 932 shows U+FFFD.
  std::string Text() const;
  void SetText(const std::string& sjis);

  // Set when the box gains the focus; the document window reads and clears it.
  bool SettingText() const { return settingText_; }  // SetText is under way
  bool FocusArrived() const { return focusArrived_; }
  void ClearFocusArrived() { focusArrived_ = false; }
  void ClearUndo();

  // Every character typed; set key to 0 to drop it. Enter (13) comes here and is then dropped.
  std::function<void(TExtEdit97*, char16_t& key)> OnKeyPress;

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool focusArrived_ = false;
  bool settingText_ = false;
};
