#pragma once
// Answers the dialogs run through vela::TDialogService from the test's script while it lives:
//   testsupport::ScriptedDialogs d;
//   d.On<TZoSearchForm>([](TZoSearchForm& f) { ...; return 1; });
// The newest answer for a dialog's class (or a base of it) wins; a dialog or a file chooser the
// script has no answer for fails the test. The previous handler comes back on destruction.
#include "platform/DialogService.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  template <class T, class F>
  void On(F answer) {
    auto run = [answer = std::move(answer)](QDialog& d, bool& matched) mutable -> int {
      T* dialog = dynamic_cast<T*>(&d);
      matched = dialog != nullptr;
      return matched ? static_cast<int>(answer(*dialog)) : 0;
    };
    answers_.push_back(std::make_shared<TAnswer>(std::move(run)));
  }
  // The dialog runs as it would for the user (one that closes itself).
  template <class T>
  void Exec() {
    On<T>([](T& d) { return d.exec(); });
  }
  // Answers the file choosers of one kind; a kind without an answer fails the test.
  using TFileAnswer = std::function<QString(const vela::TFileRequest&)>;
  void OnOpenFile(TFileAnswer answer) { files_[0] = std::move(answer); }
  void OnSaveFile(TFileAnswer answer) { files_[1] = std::move(answer); }
  void OnFolder(TFileAnswer answer) { files_[2] = std::move(answer); }

  // The dialogs run so far, by class name, and the file choosers.
  const std::vector<std::string>& Shown() const { return shown_; }
  const std::vector<vela::TFileRequest>& FileRequests() const { return requests_; }

 private:
  int Run(QDialog& dialog);
  QString Choose(const vela::TFileRequest& request);

  // Shared, so an answer may script further answers while it runs.
  using TAnswer = std::function<int(QDialog&, bool&)>;
  std::vector<std::shared_ptr<TAnswer>> answers_;
  TFileAnswer files_[3];
  std::vector<std::string> shown_;
  std::vector<vela::TFileRequest> requests_;
  vela::TDialogHandler previous_;
};

}  // namespace testsupport
