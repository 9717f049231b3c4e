// The grid's in-place editor.
#include "grid/InplaceEdit.h"

#include "grid/ExtGrid.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QValidator>

namespace {

// Edits the text of the grid's current cell and shares the keyboard with the grid. UpdateContents
// loads the cell, and from then on each edit by the user passes the validator and is sent to the
// grid through SetEditText. keyPressEvent offers a key first to the grid and the application's
// handler, then as a character to GridKeyPress, and what is left goes to the line edit. Input
// method text takes a path of its own with the same checks. Handlers called on the way may destroy
// the editor, so the key and input method code tests a guarded pointer after such calls.
constexpr QChar kUndecodable(0xFFFD);  // what bytes that are no CP932 text were shown as

// Refuses a change that holds a character code page 932 cannot hold, or that makes the text
// longer than the limit in code-page-932 bytes (a text already longer may still be shortened).
class TSjisValidator : public QValidator {
 public:
  explicit TSjisValidator(TInplaceEdit* edit) : QValidator(edit), fEdit(edit) {}
  // Control characters (a pasted TAB or line break, DEL) are dropped from what is typed or
  // pasted: a cell takes none. The cell's own text is shown as it is.
  State validate(QString& input, int& pos) const override {
    // The flag is set while SetSjisText runs, which keeps control characters in the cell's own
    // text.
    if (!fEdit->SettingText()) vela::DropControlChars(input, &pos);
    return Check(fEdit, input);
  }

  static State Check(const TInplaceEdit* fEdit, const QString& input) {
    QString probe = input;
    // These characters have no CP932 form, so without this a cell that shows one would refuse
    // every edit.
    probe.remove(kUndecodable);
    const auto bytes = vela::QStringToSjisChecked(probe);
    if (!bytes) return Invalid;
    const int limit = fEdit->EditLimit();
    // Limits of 0 and -1 both skip the length test; read-only is enforced through EditCanModify.
    if (limit > 0 && static_cast<int>(bytes->size()) > limit) {
      QString now = fEdit->AcceptedText();  // the line edit already holds the changed text
      now.remove(kUndecodable);
      const auto nowBytes = vela::QStringToSjisChecked(now);
      // With limit 10 and an accepted text of 14 bytes, a change to 13 passes and one to 15 is
      // refused.
      if (!nowBytes || bytes->size() > nowBytes->size()) return Invalid;
    }
    return Acceptable;
  }

 private:
  TInplaceEdit* fEdit;
};

}  // namespace

TInplaceEdit::TInplaceEdit(TExtGrid* AGrid) : QLineEdit(AGrid ? AGrid->viewport() : nullptr), fGrid(AGrid) {
  setFrame(false);
  setFocusPolicy(Qt::ClickFocus);  // no tab stop
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled);
  setValidator(new TSjisValidator(this));
  hide();
  // Holds the last text that was taken, which the validator needs for its comparison.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { fAccepted = t; });
  // Qt sends textEdited for the user's edits but not for setText, so loading a cell is not
  // reported back to the grid as typing.
  connect(this, &QLineEdit::textEdited, this, [this]() {
    // The sheet follows the typing.
    if (fGrid && fGrid->fEditorMode && fGrid->fEditCol >= 0)
      fGrid->SetEditText(fGrid->fEditCol, fGrid->fEditRow, true, SjisText());
  });
}

void TInplaceEdit::BoundsChanged() {
  setTextMargins(2, 2, 2, 0);
  // Setting the cursor position would drop a selection, so it is left out while there is one.
  if (!hasSelectedText()) setCursorPosition(cursorPosition());
}

void TInplaceEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const QRect r(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
  if (geometry() != r) {
    // The parent repaints the area the editor is about to leave.
    if (isVisible() && parentWidget()) parentWidget()->update(geometry());
    setGeometry(r);
  }
  BoundsChanged();
}

void TInplaceEdit::UpdateContents() {
  clear();
  if (!fGrid) return;
  const int col = fGrid->fEditCol, row = fGrid->fEditRow;
  fMask = fGrid->GetEditMask(col, row);
  fLimit = 0;  // the text is the cell's, whatever its length
  SetSjisText(fGrid->GetEditText(col, row));
  // The limit is set after the text, so it applies to the user's edits and not to the loaded text.
  fLimit = fGrid->GetEditLimit();
}

bool TInplaceEdit::EditCanModify() { return fGrid ? fGrid->CanEditModify() : true; }

std::string TInplaceEdit::SjisText() const {
  QString t = text();
  t.remove(kUndecodable);
  // Text that cannot be converted gives an empty string.
  return vela::QStringToSjisChecked(t).value_or(std::string());
}

void TInplaceEdit::SetSjisText(const std::string& AText) {
  fSettingText = true;
  setText(vela::SjisToQString(AText));  // setText starts a new undo history
  fSettingText = false;
}

void TInplaceEdit::TakeText(const std::string& AText) {
  SetSjisText(AText);
  selectAll();
  // setText sends no textEdited, so the grid has to be told here.
  if (fGrid && fGrid->fEditorMode && fGrid->fEditCol >= 0)
    fGrid->SetEditText(fGrid->fEditCol, fGrid->fEditRow, true, SjisText());
}

void TInplaceEdit::CaretToEnd() {
  deselect();
  setCursorPosition(static_cast<int>(text().size()));
}

bool TInplaceEdit::CaretAtEnd() const {
  const int len = static_cast<int>(text().size());
  if (!hasSelectedText()) return cursorPosition() == len;
  // With a selection, only one that covers the whole text counts, so a fully selected text is at
  // its start and at its end at once. The same is true of an empty text.
  return selectionEnd() == len && selectionStart() == 0;
}

bool TInplaceEdit::CaretAtStart() const {
  const int len = static_cast<int>(text().size());
  if (!hasSelectedText()) return cursorPosition() == 0;
  return selectionStart() == 0 && selectionEnd() == len;
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  TExtGrid* g = fGrid;
  if (!g) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QPointer<TInplaceEdit> self(this);
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool always = g->fOptions.Contains(goAlwaysShowEditor);
  const int original = event->key();
  int key = original;
  bool cleared = false;
  // Gives the grid a copy of the key, so key keeps its value here, and marks the event as used up.
  const auto toGrid = [&]() {
    int k = key;
    g->GridKeyDown(k, mods);
    cleared = true;
  };
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: g->EndPointing(); break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      g->EndPointing();
      if (!mods.testFlag(Qt::AltModifier)) toGrid();
      break;
    case Qt::Key_Escape:
      g->EndPointing();
      toGrid();
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
      toGrid();
      if (self && g->fPointingMode == 1) CaretToEnd();
      break;
    case Qt::Key_Home:
      // Home leaves the editor only when the editor is always shown and Ctrl is held or the caret
      // is already at the start; End works the same way at the other end.
      if (always && (ctrl || CaretAtStart())) toGrid();
      break;
    case Qt::Key_End:
      if (always && (ctrl || CaretAtEnd())) toGrid();
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (g->fPointingMode == 1 || CaretAtEnd()) {
        const bool pointing = g->fPointingMode == 1;
        int k = key;
        g->GridKeyDown(k, mods);
        if (pointing) {
          cleared = true;
          if (self) CaretToEnd();
        } else {
          // Outside pointing the grid has had the key, and the editor goes on with Home or End in
          // its place; the replaced key is sent as a new event at the end.
          key = key == Qt::Key_Left ? Qt::Key_Home : Qt::Key_End;
        }
      }
      break;
    case Qt::Key_Insert:
      g->EndPointing();
      if (mods == Qt::NoModifier)
        toGrid();
      else if (mods == Qt::ShiftModifier && !EditCanModify())
        cleared = true;
      break;
    case Qt::Key_F2: {
      g->EndPointing();
      int k = key;
      if (g->OnKeyDown) g->OnKeyDown(g, k, mods);
      // The handler may change the key; the caret moves only if it is still F2.
      if (self && k == Qt::Key_F2) CaretToEnd();
      return;
    }
    default: break;
  }
  if (!self) return;
  if (key == Qt::Key_Delete && !EditCanModify()) cleared = true;
  if (cleared) {
    event->accept();
    return;
  }
  if (g->OnKeyDown) {
    g->OnKeyDown(g, key, mods);
    // The handler can stop the key by setting it to 0, or replace it, in which case the new key is
    // the one that goes on.
    if (key == 0 || !self) return;
  }
  // The character the key types, as the grid's key press sees it.
  char16_t ch = 0;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ch = u'\r'; break;
    case Qt::Key_Escape: ch = 27; break;
    case Qt::Key_Tab: ch = 9; break;
    case Qt::Key_Backspace: ch = 8; break;
    default:
      // Delete's DEL is an editing key here, no character.
      if (key == original && !event->text().isEmpty() && !vela::IsControlChar(event->text().at(0).unicode()))
        ch = event->text().at(0).unicode();
      break;
  }
  if (ch != 0) {
    g->GridKeyPress(ch);
    if (!self) return;
    // GridKeyPress can take the character by setting it to 0.
    if (ch == 0) {
      event->accept();
      return;
    }
    if (ch >= 32 && !g->CanEditAcceptKey(ch)) {
      QApplication::beep();
      return;
    }
    if ((ch == 8 || ch >= 32) && !EditCanModify()) return;
    if (ch == u'\r') {  // reaches the editor only when it always shows
      // Enter on a partial selection selects the whole text; with no selection or a full one, it
      // puts the caret at the end.
      if (selectionStart() > 0 || (hasSelectedText() && selectionEnd() < text().size()))
        selectAll();
      else
        CaretToEnd();
      return;
    }
    if (ch == 9 || ch == 27) return;
  }
  if (!EditCanModify() && (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
                           event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
                           event->matches(QKeySequence::DeleteEndOfWord) ||
                           event->matches(QKeySequence::DeleteStartOfWord)))
    return;
  if (key != original) {
    // The replacement carries no modifiers and no text, so it acts as a plain editing key.
    QKeyEvent moved(QEvent::KeyPress, key, Qt::NoModifier);
    QLineEdit::keyPressEvent(&moved);
  } else {
    QLineEdit::keyPressEvent(event);
  }
}

void TInplaceEdit::keyReleaseEvent(QKeyEvent* event) { QLineEdit::keyReleaseEvent(event); }

void TInplaceEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  // While text is still being composed there is nothing to check.
  if (!fGrid || commit.isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QPointer<TInplaceEdit> self(this);
  char16_t first = commit.at(0).unicode();
  if (first >= 32) fGrid->GridKeyPress(first);  // ends pointing, as a typed character does
  if (!self) return;
  QString kept;
  if (EditCanModify())
    for (QChar c : commit) {
      if (vela::IsControlChar(c.unicode())) continue;
      if (!fGrid->CanEditAcceptKey(c.unicode())) {
        QApplication::beep();
        continue;
      }
      kept += c;
    }
  // Committed text is held to the same rules as typed text (the line edit does not check it).
  QString result = text();
  // Builds the text as it would be after the commit, so that Check can judge it as a whole.
  if (hasSelectedText())
    result.replace(selectionStart(), selectedText().size(), kept);
  else
    result.insert(cursorPosition(), kept);
  if (!kept.isEmpty() && TSjisValidator::Check(this, result) == QValidator::Invalid) {
    QApplication::beep();
    // If the result breaks a rule, the whole commit is dropped, not cut to fit.
    kept.clear();
  }
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  // The event is passed on even with nothing kept, so the line edit still follows the state of the
  // composition.
  filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
}

void TInplaceEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A press here soon after one on the grid completes a double-click. With an interval of 400
    // ms, presses at 1000 and 1250 do so, while 1000 and 1450 do not. The time is then cleared, so
    // a further press does not count again.
    const bool dbl = ClickTime != 0 && now - ClickTime < QApplication::doubleClickInterval();
    ClickTime = 0;
    if (dbl) {
      mouseDoubleClickEvent(event);
      return;
    }
  }
  QLineEdit::mousePressEvent(event);
}

void TInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // Outside pointing the application's handler comes first; if it returns true, the line edit does
  // not select a word.
  if (fGrid && fGrid->fPointingMode == 0 && fGrid->OnGridDblClick &&
      fGrid->OnGridDblClick(fGrid, fGrid->CurrentCell()))
    return;
  QLineEdit::mouseDoubleClickEvent(event);
}

void TInplaceEdit::wheelEvent(QWheelEvent* event) {
  if (fGrid)
    fGrid->wheelEvent(event);
  else
    QLineEdit::wheelEvent(event);
}

void TInplaceEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (fGrid && fGrid->fPointingMode == 1) CaretToEnd();
}

void TInplaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup, such as the context menu, takes the focus for a while and leaves the editor mode as
  // it is.
  if (!fGrid || event->reason() == Qt::PopupFocusReason) return;
  // Leaving the grid for another control of the window ends the editor mode.
  QWidget* next = QApplication::focusWidget();
  fGrid->fRefocusEditor = fGrid->fPointingMode == 1 && next == fGrid && event->reason() == Qt::MouseFocusReason;
  // If no widget has the focus or it went to another window, the editor mode stays.
  if (next && next->window() == window() && !fGrid->FocusInGrid(next) && !fGrid->KeepsEditorModeOnExit())
    fGrid->LeaveEditorMode();
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent* event) {
  // When the text cannot be changed there is no menu; accepting the event keeps it from going on
  // to the parent widget.
  if (EditCanModify())
    QLineEdit::contextMenuEvent(event);
  else
    event->accept();
}
