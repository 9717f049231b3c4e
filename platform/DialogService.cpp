#include "platform/DialogService.h"

#include "platform/DateTime.h"
#include "platform/Regional.h"
#include "platform/Sjis.h"

#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include <algorithm>

namespace vela {

namespace {

TDialogHandler& Handler() {
  static TDialogHandler h;
  return h;
}

constexpr int kDateColumn = 3;  // the file system model's "Date Modified"

// "2026/12/17 21:51": the short date, a blank and the time without seconds.
QString FileDateText(const QDateTime& time) {
  if (!time.isValid()) return {};
  return SjisToQString(ShortDateTimeText(LocalTimeSerial(time.toSecsSinceEpoch()), " "));
}

// The file list's dates in the system's own form: the model alone would follow the process's
// locale, which without a Japanese one installed is English and too wide for its column.
class TFileDateModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.column() == kDateColumn && role == Qt::DisplayRole)
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return FileDateText(files->lastModified(mapToSource(index)));
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

std::unique_ptr<QFileDialog> TDialogService::MakeFileDialog(const TFileRequest& r) {
  auto dialog = std::make_unique<QFileDialog>(r.parent, r.caption, r.start, r.filter);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  switch (r.kind) {
    case TFileChoice::Open: dialog->setFileMode(QFileDialog::ExistingFile); break;
    case TFileChoice::Save: dialog->setAcceptMode(QFileDialog::AcceptSave); break;
    case TFileChoice::Folder:
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  dialog->setProxyModel(new TFileDateModel(dialog.get()));
  if (auto* view = dialog->findChild<QTreeView*>()) {
    const int wide = view->fontMetrics().horizontalAdvance(FileDateText(QDateTime(QDate(2000, 12, 28), QTime(20, 58))));
    view->header()->resizeSection(kDateColumn, std::max(view->header()->sectionSize(kDateColumn), wide + 24));
  }
  return dialog;
}

int TDialogService::RunDialog(QDialog& dialog) {
  if (Handler().runDialog) return Handler().runDialog(dialog);
  return dialog.exec();
}

QString TDialogService::ChooseFile(const TFileRequest& r) {
  if (Handler().chooseFile) return Handler().chooseFile(r);
  const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(r);
  if (dialog->exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog->selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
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
