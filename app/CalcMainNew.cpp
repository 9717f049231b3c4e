// File > New: a new document prepared from a template by the template dialog, opened from the
// work folder the dialog made.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/ZoTemplateForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QAction>
#include <QMenu>

namespace fs = std::filesystem;

namespace {

QString PathText(const fs::path& p) { return QString::fromStdString(p.string()); }

// Neither the document nor the reference area defines a column: the new document has no
// database yet.
bool DefinesNoColumn(TMDIChild& w) {
  // One defined field in either area is enough to answer false, so true comes back only after both
  // areas were searched through kDataFieldCount - 1.
  for (int area : {arMit, arTan})
    for (int field = 0; field < kDataFieldCount; ++field)
      if (w.Document().SheetCtrlOf(area).IsFieldDefined(field)) return false;
  return true;
}

}  // namespace

TTemplateHost TMainForm::TemplateHost() {
  // The callbacks hold this window's bare pointer, so the host must not be used after the window
  // is gone.
  TTemplateHost host;
  host.DialogFolder = [this] { return DialogFolder(); };
  host.SetDialogFolder = [this](const fs::path& folder) { SetDialogFolder(folder); };
  host.NewWorkFolderName = [this](const fs::path& name) { return NewWorkFolderName(name); };
  // Compares with the captions, passing over reopened folders, and leaves the active window as it
  // is.
  host.IsOpenDocument = [this](const fs::path& path) { return FindOpenDocument(path, true, false); };
  host.AskDocumentName = [this](const fs::path& preset) -> std::optional<fs::path> {
    // Only the preset's file name counts: its own folder gives way to DialogFolder().
    const fs::path start = preset.empty() ? DialogFolder() : DialogFolder() / preset.filename();
    const QString filter = QString::fromUtf8("Vela ﾌｧｲﾙ(*.vlq)");
    const QString chosen = vela::TDialogService::ChooseSaveFile(this, PathText(start), filter);
    if (chosen.isEmpty()) return std::nullopt;
    return fs::path(chosen.toStdString());
  };
  // Both ends are held back: SetProgress starts the bar afresh at 0 and, with no step count set,
  // hides it at the maximum.
  host.OnProgress = [this](int percent) {
    if (percent > 0 && percent < ProgressBar()->maximum()) SetProgress(percent);
  };
  return host;
}

void TMainForm::AddFileNewAction() {
  // The shortcut is the test, not the text, so a second call adds nothing.
  for (QAction* a : FileMenu()->actions())
    if (a->shortcut() == QKeySequence::New) return;
  auto* action = new QAction(QString::fromUtf8("新規作成(&N)..."), FileMenu());
  action->setShortcut(QKeySequence::New);
  connect(action, &QAction::triggered, this, [this] { AcFileNewExecute(); });
  const QList<QAction*> actions = FileMenu()->actions();
  FileMenu()->insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
}

void TMainForm::AcFileNewExecute() {
  // Refused before the dialog runs, so no work folder is prepared for a document that could not be
  // shown.
  if (DocumentWindows().size() >= static_cast<std::size_t>(kMaxDocuments)) {
    ShowMessageDialog(vela::SjisFromUtf8("データファイルは最大５物件まで表示可能です。"), vela::mtInformation, vela::mbOK);
    return;
  }
  fs::path path;
  fs::path prepared;
  {
    TZoTemplateForm dialog(TemplateHost(), RootPath() / "TEMPLATE", RootPath() / "MASTER" / "TEMPLATE.ICO", this);
    dialog.SetMode(1);
    const bool ok = vela::TDialogService::RunDialog(dialog) == QDialog::Accepted;
    // An empty folder must stop here too: OpenDocument would take the name for an existing file to
    // open.
    if (!ok || dialog.PreparedFolder().empty()) return;
    path = dialog.NameText();
    prepared = dialog.PreparedFolder();
  }
  SetProgress(ProgressBar()->maximum());  // the extraction's progress ends with the dialog
  if (!OpenDocument(path, prepared)) return;
  std::vector<TMDIChild*> windows = DocumentWindows();
  TMDIChild* window = nullptr;
  // OpenDocument tells only success, so the new window is found by its work folder; the path is
  // just its caption.
  for (TMDIChild* w : windows)
    if (w->Document().WorkFolder() == prepared) window = w;
  if (!window || !DefinesNoColumn(*window)) return;
  if (DefineDatabase)
    DefineDatabase(window);
  else
    qCInfo(lcApp) << "a new document without columns; no database definition command to run";
}
