#include "platform/DialogService.h"

#include <QDialog>
#include <QFileDialog>

namespace vela {

namespace {

TDialogHandler& Handler() {
  static TDialogHandler h;
  return h;
}

}  // namespace

int TDialogService::RunDialog(QDialog& dialog) {
  if (Handler().runDialog) return Handler().runDialog(dialog);
  return dialog.exec();
}

QString TDialogService::ChooseFile(const TFileRequest& r) {
  if (Handler().chooseFile) return Handler().chooseFile(r);
  switch (r.kind) {
    case TFileChoice::Open: return QFileDialog::getOpenFileName(r.parent, r.caption, r.start, r.filter);
    case TFileChoice::Save: return QFileDialog::getSaveFileName(r.parent, r.caption, r.start, r.filter);
    case TFileChoice::Folder:
      return QFileDialog::getExistingDirectory(r.parent, r.caption, r.start, QFileDialog::ShowDirsOnly);
  }
  return {};
}

QString TDialogService::ChooseOpenFile(QWidget* parent, const QString& start, const QString& filter,
                                       const QString& caption) {
  return ChooseFile({TFileChoice::Open, parent, caption, start, filter});
}

QString TDialogService::ChooseSaveFile(QWidget* parent, const QString& start, const QString& filter,
                                       const QString& caption) {
  return ChooseFile({TFileChoice::Save, parent, caption, start, filter});
}

QString TDialogService::ChooseFolder(QWidget* parent, const QString& start, const QString& caption) {
  return ChooseFile({TFileChoice::Folder, parent, caption, start, {}});
}

TDialogHandler TDialogService::SetDialogHandler(TDialogHandler handler) {
  TDialogHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

}  // namespace vela
