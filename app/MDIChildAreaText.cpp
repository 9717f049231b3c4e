// The document window's side of the area-text import and export (dialogs/AreaTextCommands.h):
// the sheets its areas show and their tables, the main window's file dialogs and progress bar,
// and what follows an import: the area's levels reloaded, its tree rebuilt, the document
// recalculated.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/AreaTextCommands.h"
#include "document/DocumentImport.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/SSheetCells.h"

#include <QDialog>
#include <QTabWidget>
#include <functional>

namespace fs = std::filesystem;

namespace {

QString PathText(const fs::path& p) { return QString::fromStdString(p.string()); }

class TDocumentTextHost final : public TAreaTextHost {
 public:
  // The window's own steps the host runs: the trees' sync held or let go, the user brought
  // back to a place.
  struct TWindowSteps {
    std::function<void(bool)> SuspendSync;
    std::function<void(const TMDIChild::TPlace&)> ReturnTo;
  };
  TDocumentTextHost(TMDIChild& w, TWindowSteps steps) : w_(w), main_(*w.MainForm()), steps_(std::move(steps)) {}

  fs::path Root() const override { return main_.RootPath(); }
  void EndEditing() override { w_.EndEditOthers(-1); }
  int CurrentArea() const override {
    const int a = w_.CurrentArea();
    return a >= 0 && a < kAreaCount && w_.ActiveLevelSheet(a, false) ? a + 1 : 0;
  }
  TAreaSheetInfo AreaSheet(int area) override;
  TSpreadSheet* TitleSheet() override { return w_.Document().TitleSheet(); }
  const TGridCtrl* GridCtrl() const override { return &w_.Document().GridCtrl(); }
  std::optional<fs::path> AskImportFile() override;
  std::optional<fs::path> AskExportFile(bool tabSeparated) override;
  void SetDialogFolder(const fs::path& folder) override { main_.SetDialogFolder(folder); }
  bool CheckTargetPath(const fs::path& path) override { return w_.CheckTargetPath(path, false); }
  void SuspendSync(bool suspend) override { steps_.SuspendSync(suspend); }
  TImportRunResult ImportRows(int area, const TAreaTextSource& source, const TImportOptions& options,
                              const TImportMapping& mapping, const std::function<void()>& step) override {
    return ImportAreaText(w_.Document(), area - 1, main_.RootPath(), source, options, mapping, step);
  }
  void BeforeImport(int area) override;
  void AfterImport(int area) override;
  bool Recalculate() override;
  void ClearUndo() override { w_.Document().ClearUndoSteps(); }
  void OpenWithAssociation(const fs::path& path) override {
    (void)main_.OpenWithAssociation(".txt", path.string(), true, false);  // unopened, the log stays in its file
  }
  void SetProgressSteps(int total) override {
    main_.ProgressBar()->setMaximum(100);
    main_.SetProgressSteps(total);
    main_.SetProgress(0);
  }
  void StepProgress() override { main_.StepProgress(); }
  void EndProgress() override {
    main_.SetProgress(main_.ProgressSteps != 0 ? main_.ProgressSteps : main_.ProgressBar()->maximum());
    main_.SetProgressSteps(0);
  }

 private:
  TMDIChild& w_;
  TMainForm& main_;
  TWindowSteps steps_;
  // Where the user stood before the import closed the area's levels.
  TMDIChild::TPlace place_;
};

// The level sheet an area shows; for the document area its root sheet while the title page
// is up.
TAreaSheetInfo TDocumentTextHost::AreaSheet(int area) {
  TAreaSheetInfo i;
  const int a = area - 1;
  if (a < 0 || a >= kAreaCount) return i;
  TDBSheet* root = w_.LevelSheet(a, 1);
  TDBSheet* sheet = w_.ActiveLevelSheet(a, false);
  if (!sheet && a == arMit) sheet = root;
  i.Defs = &w_.Document().SheetCtrlOf(a);
  i.Table = w_.Document().Table(a).Active() ? &w_.Document().Table(a) : nullptr;
  i.RootLastRow = root ? root->LastRecord() : 0;
  const TLevelTree* tree = w_.Document().Tree(a);
  i.HasData = (tree && tree->HasRows()) || i.RootLastRow >= 3;
  if (!sheet || !sheet->LevelShown()) return i;
  i.IsLevelSheet = true;
  i.ShownParentID = sheet->OwnerId();
  i.ShownLevel = std::max(w_.PageIndexOf(sheet), 1);
  i.ShownLastRow = sheet->LastRecord();
  for (int r = sheet->FixedRows(); r <= sheet->LastRecord() && !i.ShownHasOwnerRows; ++r)
    i.ShownHasOwnerRows = sheet->GetRowType(r) == rtLowerData;
  return i;
}

std::optional<fs::path> TDocumentTextHost::AskImportFile() {
  const QString filter = QString::fromUtf8("CSV ﾌｧｲﾙ(*.csv);;TEXT ﾌｧｲﾙ(*.txt);;すべてのﾌｧｲﾙ(*)");
  const QString start = PathText(main_.DialogFolderFor(w_.DocumentFile()));
  const QString chosen = vela::TDialogService::ChooseOpenFile(&w_, start, filter);
  if (chosen.isEmpty()) return std::nullopt;
  return fs::path(chosen.toStdString());
}

std::optional<fs::path> TDocumentTextHost::AskExportFile(bool tabSeparated) {
  const QString filter = QString::fromUtf8(tabSeparated ? "TEXT ﾌｧｲﾙ(*.txt)" : "CSV ﾌｧｲﾙ(*.csv)");
  const QString start = PathText(main_.DialogFolderFor(w_.DocumentFile()));
  const QString chosen = vela::TDialogService::ChooseSaveFile(&w_, start, filter);
  if (chosen.isEmpty()) return std::nullopt;
  return fs::path(chosen.toStdString());
}

// The area's levels are written back and closed, so that no sheet holds rows over the new
// ones; the window stays busy until the tree is rebuilt.
void TDocumentTextHost::BeforeImport(int area) {
  const int a = area - 1;
  if (a < 0 || a >= kAreaCount) return;
  place_ = TDocumentNavigation(w_).CurrentPlace();
  const bool titleShown = a == arMit && w_.PageCtrl(a)->currentIndex() == 0;
  TDocumentNavigation(w_).CloseAreaLevels(a);
  if (!titleShown) w_.PageCtrl(a)->setCurrentIndex(1);
  w_.SetBusy(true);
}

void TDocumentTextHost::AfterImport(int area) {
  w_.Document().NoteChange(TDocChange::Imported);
  const int a = area - 1;
  if (a < 0 || a >= kAreaCount) {
    if (w_.Document().TitleSheet()) w_.Document().TitleSheet()->update();
    return;
  }
  w_.SetBusy(false);
  if (TLevelTree* tree = w_.Document().Tree(a)) {
    try {
      tree->RebuildTree();
    } catch (const vela::ETableError&) {
      vela::LogCaught(lcApp(), "tree not rebuilt after the import");
    }
  }
  w_.LoadRootSheet(a, true);
  w_.Recalculate(w_.PageCtrl(arMit)->currentIndex() == 0 ? 0 : 1);
  if (TDBSheet* root = w_.LevelSheet(a, 1)) root->update();
  steps_.ReturnTo(place_);
}

bool TDocumentTextHost::Recalculate() {
  // The refresh shows the top levels: the recalculation brings the user back.
  const TMDIChild::TPlace place = TDocumentNavigation(w_).CurrentPlace();
  TDocumentNavigation(w_).RefreshAllAreas(true);
  w_.EndEditOthers(-1);
  return w_.RecalculateWithCheck(rpExport, false, false, &place) == 0;
}

}  // namespace

bool TMDIChild::ImportData() { return RunAreaText(true); }

bool TMDIChild::ExportData() { return RunAreaText(false); }

bool TMDIChild::RunAreaText(bool import) {
  TDocumentTextHost host(*this, {[this](bool suspend) {
                                   if (suspend)
                                     SuspendTreeSync();
                                   else
                                     ResumeTreeSync();
                                 },
                                 [this](const TPlace& place) { ReturnToPlace(place); }});
  return import ? ::ImportData(host) : ::ExportData(host);
}
