#pragma once
// The one road by which modal dialogs and the file choosers run. Tests replace the handler,
// so no window opens and every dialog is answered by the test's script.
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QWidget;

namespace vela {

enum class TFileChoice { Open, Save, Folder };

struct TFileRequest {
  TFileChoice kind = TFileChoice::Open;
  QWidget* parent = nullptr;
  QString caption;  // empty: the platform's own
  QString start;    // the folder, or the file proposed
  QString filter;   // none for a folder
};

struct TDialogHandler {
  std::function<int(QDialog&)> runDialog;                    // empty: exec()
  std::function<QString(const TFileRequest&)> chooseFile;    // empty: QFileDialog
};

class TDialogService {
 public:
  // The dialog's result (QDialog::Accepted, Rejected or what done() was given).
  static int RunDialog(QDialog& dialog);
  // The chosen path; empty when cancelled.
  static QString ChooseOpenFile(QWidget* parent, const QString& start, const QString& filter,
                                const QString& caption = {});
  static QString ChooseSaveFile(QWidget* parent, const QString& start, const QString& filter,
                                const QString& caption = {});
  static QString ChooseFolder(QWidget* parent, const QString& start, const QString& caption);
  static QString ChooseFile(const TFileRequest& request);
  // The chooser ChooseFile shows without a handler: the platform's widgets, not a desktop's,
  // with its dates in the system's short date and time, whatever the locale.
  static std::unique_ptr<QFileDialog> MakeFileDialog(const TFileRequest& request);
  // Installs a handler; returns the one it replaces. An empty handler restores the windows.
  static TDialogHandler SetDialogHandler(TDialogHandler handler);
};

}  // namespace vela
