// Modal dialogs and file choosers run through one replaceable handler.
#include "platform/DialogService.h"

#include "platform/DateTime.h"
#include "platform/Regional.h"
#include "platform/Sjis.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace vela {

namespace {

TDialogHandler& Handler() {
  static TDialogHandler h;
  return h;
}

// The file system model's columns.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;  // "Date Modified"

// "2026/12/17 21:51": the short date, a blank and the time without seconds.
QString FileDateText(const QDateTime& time) {
  if (!time.isValid()) return {};
  return SjisToQString(ShortDateTimeText(LocalTimeSerial(time.toSecsSinceEpoch()), " "));
}

// "475 バイト", "11.3 KB".
QString FileSizeText(qint64 bytes) {
  return QLocale(QLocale::Japanese, QLocale::Japan).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Qt's own translation of a file dialog text, and the same Japanese when it is not installed.
QString DialogText(const char* source, const char* japanese) {
  const QString text = QCoreApplication::translate("QFileDialog", source);
  return text == QLatin1String(source) ? QString::fromUtf8(japanese) : text;
}

QString FolderTypeText() { return DialogText("File Folder", "ファイルフォルダ"); }

// "CSV ファイル", a type named by its extension: the desktop's names follow the process's
// locale, not the program's.
QString FileTypeText(const QFileInfo& file) {
  const QString ext = file.suffix().toUpper();
  return ext.isEmpty() ? DialogText("File", "ファイル") : DialogText("%1 File", "%1 ファイル").arg(ext);
}

// The file list's sizes, types and dates in Japanese and in the system's own form: the model
// alone would follow the process's locale, which without a Japanese one installed is English
// and too wide for its columns.
class TFileColumnsModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole)
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
          case kSizeColumn:
            return files->isDir(source) ? QString() : FileSizeText(files->size(source));
          case kTypeColumn:
            return files->isDir(source) ? FolderTypeText() : FileTypeText(files->fileInfo(source));
          case kDateColumn:
            return FileDateText(files->lastModified(source));
          default:
            break;
        }
      }
    return QIdentityProxyModel::data(index, role);
  }
};

// Columns and the side bar wide enough for the longest texts they commonly show.
void WidenFileColumns(QFileDialog& dialog) {
  if (auto* view = dialog.findChild<QTreeView*>()) {
    const QFontMetrics metrics = view->fontMetrics();
    auto widest = [&](std::initializer_list<QString> texts) {
      int w = 0;
      for (const QString& t : texts) w = std::max(w, metrics.horizontalAdvance(t));
      return w + 24;
    };
    QHeaderView* header = view->header();
    auto widen = [&](int column, int wide) { header->resizeSection(column, std::max(header->sectionSize(column), wide)); };
    widen(kSizeColumn, widest({FileSizeText(1023), FileSizeText(1023 * 1024 + 900 * 1024)}));
    widen(kTypeColumn, widest({FolderTypeText(), DialogText("%1 File", "%1 ファイル").arg("XLSX")}));
    widen(kDateColumn, widest({FileDateText(QDateTime(QDate(2000, 12, 28), QTime(20, 58)))}));
  }
  auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (!sidebar || !splitter || !sidebar->model() || splitter->count() < 2) return;
  int wide = 0;
  for (int row = 0; row < sidebar->model()->rowCount(); ++row)
    wide = std::max(wide, sidebar->fontMetrics().horizontalAdvance(sidebar->model()->index(row, 0).data().toString()));
  wide += sidebar->iconSize().width() + 32;
  QList<int> sizes = splitter->sizes();
  if (sizes[0] >= wide) return;
  const int total = std::max(sizes[0] + sizes[1], wide * 4);
  sizes[0] = wide;
  sizes[1] = total - wide;
  splitter->setSizes(sizes);
}

// Once the dialog is laid out on showing, it grows (within the screen) until the list shows
// every column without scrolling sideways.
class TFitOnShow : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    auto* view = dialog ? dialog->findChild<QTreeView*>() : nullptr;
    if (!view || !view->isVisible()) return false;
    const int lacking = view->header()->length() - view->viewport()->width();
    if (lacking <= 0) return false;
    int wide = dialog->width() + lacking;
    if (const QScreen* screen = dialog->screen()) wide = std::min(wide, screen->availableGeometry().width());
    dialog->resize(wide, dialog->height());
    return false;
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
  dialog->setProxyModel(new TFileColumnsModel(dialog.get()));
  WidenFileColumns(*dialog);
  dialog->installEventFilter(new TFitOnShow(dialog.get()));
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
