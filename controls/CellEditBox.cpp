// The cell-edit box of the toolbar.
#include "controls/CellEditBox.h"

#include "platform/Sjis.h"

#include <QKeyEvent>
#include <QValidator>

namespace {

// Refuses typed or pasted text that code page 932 cannot hold; control characters (a pasted
// TAB or line break) are dropped from it, as the cell's own editor drops them. A cell's text
// set by the program is shown as it stands.
class SjisValidator : public QValidator {
 public:
  explicit SjisValidator(TExtEdit97* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int& pos) const override {
    if (!edit_->SettingText()) vela::DropControlChars(input, &pos);
    return vela::QStringToSjisChecked(input) ? Acceptable : Invalid;
  }

 private:
  TExtEdit97* edit_;
};

}  // namespace

TExtEdit97::TExtEdit97(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setValidator(new SjisValidator(this));
}

std::string TExtEdit97::Text() const { return vela::QStringToSjisChecked(text()).value_or(std::string()); }

void TExtEdit97::SetText(const std::string& sjis) {
  settingText_ = true;
  setText(vela::SjisToQString(sjis));
  settingText_ = false;
}

void TExtEdit97::ClearUndo() {
  // Setting the text anew empties the edit's undo history; keep cursor and selection.
  const int cursor = cursorPosition();
  const int selStart = selectionStart();
  const int selLength = selectedText().size();
  const bool wasBlocked = blockSignals(true);
  settingText_ = true;
  setText(text());
  settingText_ = false;
  blockSignals(wasBlocked);
  if (selStart >= 0) {
    setSelection(selStart, selLength);
    if (cursor == selStart) setSelection(selStart + selLength, -selLength);
  } else {
    setCursorPosition(cursor);
  }
}

void TExtEdit97::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  ClearUndo();
  focusArrived_ = true;
}

void TExtEdit97::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  ClearUndo();
}

void TExtEdit97::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const QString t = e->text();
  if (enter || (t.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))) {
    char16_t key = enter ? u'\r' : t.at(0).unicode();
    if (OnKeyPress) OnKeyPress(this, key);
    if (enter || key == 0) {
      e->accept();
      return;
    }
    if (key != t.at(0).unicode()) {
      QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(QChar(key)));
      QLineEdit::keyPressEvent(&changed);
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}
