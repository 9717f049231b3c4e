/*
 * Takes over dialogs and file choosers by installing itself as the process's dialog handler, and
 * puts back the handler it replaced when destroyed. Instances therefore nest and must end in
 * reverse order. Run and Choose note each request before they look for an answer, so an unanswered
 * one is listed too.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs() {
  previous_ = vela::TDialogService::SetDialogHandler(
      {[this](QDialog& d) { return Run(d); }, [this](const vela::TFileRequest& r) { return Choose(r); }});
}

ScriptedDialogs::~ScriptedDialogs() { vela::TDialogService::SetDialogHandler(std::move(previous_)); }

int ScriptedDialogs::Run(QDialog& dialog) {
  const char* name = dialog.metaObject()->className();
  if (std::string(name) == "QDialog") name = typeid(dialog).name();
  shown_.emplace_back(name);
  for (std::size_t i = answers_.size(); i-- > 0;) {
    // This copy keeps the running answer alive if it scripts another and the vector grows, which
    // moves its elements.
    const std::shared_ptr<TAnswer> answer = answers_[i];
    bool matched = false;
    const int result = (*answer)(dialog, matched);
    if (matched) return result;
  }
  ADD_FAILURE() << "unexpected dialog " << name << " \"" << dialog.windowTitle().toStdString() << "\"";
  return QDialog::Rejected;
}

QString ScriptedDialogs::Choose(const vela::TFileRequest& request) {
  requests_.push_back(request);
  const TFileAnswer answer = files_[static_cast<int>(request.kind)];  // it may script another
  if (answer) return answer(request);
  static const char* const kinds[] = {"open", "save", "folder"};
  ADD_FAILURE() << "unexpected " << kinds[static_cast<int>(request.kind)] << " file chooser \""
                << request.caption.toStdString() << "\" at \"" << request.start.toStdString() << "\"";
  return {};
}

}  // namespace testsupport
