// The modal message box, through one replaceable handler.
#include "platform/MessageService.h"

#include "platform/Sjis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <cstdio>

namespace vela {

namespace {

// Created on first use, so it is ready even when called while other statics are being set up. All
// threads share this one handler.
MessageHandler& Handler() {
  static MessageHandler h;
  return h;
}

// Each thread has its own relay, empty until SetThreadMessageRelay is called on that thread.
MessageHandler& ThreadRelay() {
  thread_local MessageHandler relay;
  return relay;
}

struct ButtonMap {
  unsigned bit;
  int result;
  QMessageBox::StandardButton qt;
};

// The order matters: FirstButtonResult returns the first row whose bit is in the set. mbAll and
// mbYesToAll share one Qt button, so the bit has to be checked along with the button to tell mrAll
// from mrYesToAll.
constexpr ButtonMap kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes},          {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},             {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},    {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore}, {mbAll, mrAll, QMessageBox::YesToAll},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
};

// Tells a close of the window from a press of the Esc key, which presses a button.
class TMessageBox : public QMessageBox {
 public:
  TMessageBox(int closeResult, bool onTop) : closeResult_(closeResult), onTop_(onTop) {}
  bool Closed() const { return closed_; }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!onTop_) return;
    raise();
    activateWindow();
  }
  void closeEvent(QCloseEvent* event) override {
    // With no separate close answer, QMessageBox does its usual work and treats the close as its
    // escape button.
    if (closeResult_ == mrNone) {
      QMessageBox::closeEvent(event);
      return;
    }
    closed_ = true;
    // Goes past QMessageBox::closeEvent, which would record the escape button as clicked.
    QDialog::closeEvent(event);  // leaves no button clicked
  }

 private:
  int closeResult_;
  bool onTop_;
  bool closed_ = false;
};

int ShowWindow(const MessageRequest& r) {
  // The cast also fails for an application object without widgets, where a message box cannot be
  // created.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // No user interface to ask: say it on stderr and take the first button.
    std::fprintf(stderr, "%s\n", MessageText(r).toStdString().c_str());
    return FirstButtonResult(r.buttons);
  }
  TMessageBox box(r.closeResult, r.onTop);
  switch (r.type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  box.setWindowTitle(r.caption.empty() ? QApplication::applicationDisplayName() : SjisToQString(r.caption));
  box.setText(MessageText(r));
  QMessageBox::StandardButtons set;
  for (const auto& b : kButtons)
    if (r.buttons & b.bit) set |= b.qt;
  // An empty set still needs a button to press. Its OK matches no bit in the loop at the end, so
  // the answer comes from CloseResult, which is mrOk when closeResult is mrNone.
  if (!set) set = QMessageBox::Ok;
  box.setStandardButtons(set);
  for (const auto& [bit, caption] : r.captions)
    for (const auto& b : kButtons)
      if (b.bit == bit)
        if (QAbstractButton* button = box.button(b.qt)) button->setText(SjisToQString(caption));
  box.setWindowModality(Qt::ApplicationModal);
  // Set before exec shows the box, because changing window flags hides a window that is already
  // visible.
  if (r.onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  if (box.Closed()) return r.closeResult;
  QAbstractButton* clicked = box.clickedButton();
  QMessageBox::StandardButton sb = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
  for (const auto& b : kButtons)
    if ((r.buttons & b.bit) && b.qt == sb) return b.result;
  // Closed by the window frame while Esc has no button to press.
  return CloseResult(r);
}

}  // namespace

QString MessageText(const MessageRequest& r) {
  return r.utf8 ? QString::fromStdString(r.text) : SjisToQString(r.text);
}

int FirstButtonResult(unsigned buttons) {
  // Follows the table, not the bit values: mbNo with mbOK gives mrNo, as No stands before OK.
  for (const auto& b : kButtons)
    if (buttons & b.bit) return b.result;
  return mrOk;
}

int CloseResult(const MessageRequest& request) {
  if (request.closeResult != mrNone) return request.closeResult;
  // For Yes and No this gives mrNo; for OK alone nothing matches and the first button, mrOk, is
  // the answer.
  for (auto [bit, result] : {std::pair{mbCancel, mrCancel}, std::pair{mbNo, mrNo}, std::pair{mbAbort, mrAbort}})
    if (request.buttons & bit) return result;
  return FirstButtonResult(request.buttons);
}

MessageHandler SetMessageHandler(MessageHandler handler) {
  MessageHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

int RunMessage(const MessageRequest& request) {
  // The relay comes before the handler, so an installed handler sees this thread's messages only
  // if the relay passes them on.
  if (ThreadRelay()) return ThreadRelay()(request);
  if (Handler()) return Handler()(request);
  return ShowWindow(request);
}

MessageHandler SetThreadMessageRelay(MessageHandler relay) {
  MessageHandler old = std::move(ThreadRelay());
  ThreadRelay() = std::move(relay);
  return old;
}

ScriptedMessages::ScriptedMessages() {
  // The lambda holds this, so the object must stay where it is while installed; its copy
  // operations are deleted.
  previous_ = SetMessageHandler([this](const MessageRequest& r) {
    shown_.push_back(r);
    if (answers_.empty()) return FirstButtonResult(r.buttons);
    int a = answers_.front();
    answers_.pop_front();
    // Closed is -1, outside the modal results, and is turned into what closing this request would
    // answer.
    return a == Closed ? CloseResult(r) : a;
  });
}

// Puts back the handler found at construction, so nested instances must end in reverse order.
ScriptedMessages::~ScriptedMessages() { SetMessageHandler(std::move(previous_)); }

std::vector<std::string> ScriptedMessages::Texts() const {
  std::vector<std::string> out;
  for (const auto& r : shown_) out.push_back(MessageText(r).toStdString());
  return out;
}

}  // namespace vela
