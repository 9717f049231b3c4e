#pragma once
// The one modal message box of the system. Tests replace the handler, so no window opens.
#include <QString>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vela {

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Button set bits.
enum TMsgDlgBtn : unsigned {
  mbYes = 0x01,
  mbNo = 0x02,
  mbOK = 0x04,
  mbCancel = 0x08,
  mbAbort = 0x10,
  mbRetry = 0x20,
  mbIgnore = 0x40,
  mbAll = 0x80,
  mbNoToAll = 0x100,
  mbYesToAll = 0x200,
};

// Results.
enum TModalResult {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

struct MessageRequest {
  std::string text;     // Shift-JIS bytes, or UTF-8 when utf8 is set
  int type = mtInformation;
  unsigned buttons = mbOK;
  std::string caption;  // Shift-JIS; empty gives the application title
  int helpContext = 0;
  // Captions of single buttons in place of the standard ones (button bit, Shift-JIS caption).
  std::vector<std::pair<unsigned, std::string>> captions;
  // What closing the window answers, when it differs from the Esc key's button; mrNone
  // leaves the close to the Esc key's button (see CloseResult).
  int closeResult = mrNone;
  // The text is UTF-8: it names a path, which code page 932 may not hold.
  bool utf8 = false;
  // Shown above every window and activated: a box that no window of its own program stands
  // behind (a refused start), which another program's windows would otherwise hide.
  bool onTop = false;
};

// The request's text as shown.
QString MessageText(const MessageRequest& request);

using MessageHandler = std::function<int(const MessageRequest&)>;

// Installs a handler; returns the one it replaces. An empty handler restores the window.
MessageHandler SetMessageHandler(MessageHandler handler);
int RunMessage(const MessageRequest& request);
// The calling thread's messages go to relay in place of the handler or the window (a worker's
// questions are asked on the thread that shows windows); returns the relay it replaces.
MessageHandler SetThreadMessageRelay(MessageHandler relay);

// The result of the first button of a set, in the order Yes, No, OK, Cancel, Abort, ...
int FirstButtonResult(unsigned buttons);
// What closing the request's window answers: its closeResult, else Cancel, No or Abort when
// the set has one (in that order), else the first button.
int CloseResult(const MessageRequest& request);

// Records every message and answers from a script; installed for its lifetime.
class ScriptedMessages {
 public:
  ScriptedMessages();
  ~ScriptedMessages();
  ScriptedMessages(const ScriptedMessages&) = delete;
  ScriptedMessages& operator=(const ScriptedMessages&) = delete;

  // Answering Closed closes the window instead of pressing a button.
  static constexpr int Closed = -1;
  // Answers given in order; when the script is empty, the first button of the set.
  void Answer(int result) { answers_.push_back(result); }
  const std::vector<MessageRequest>& Shown() const { return shown_; }
  std::vector<std::string> Texts() const;  // as UTF-8
  void Clear() { shown_.clear(); answers_.clear(); }

 private:
  std::vector<MessageRequest> shown_;
  std::deque<int> answers_;
  MessageHandler previous_;
};

}  // namespace vela
