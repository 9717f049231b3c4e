// The database definition command: the dialog of dialogs/ZoDBDefineForm.h run on the document's
// column definitions, and a confirmed change handed to the document (document/DocumentDefine.h),
// which restructures every level of each area and rewrites the definition and layout files, or
// puts everything back when it fails part way. The window closes its pages first, shows them
// again afterwards and recalculates the whole document.
#include "app/CalcMain.h"
#include "app/DefineUserView.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/ZoDBDefineForm.h"
#include "document/DocumentDefine.h"
#include "foundation/FileHelpers.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "foundation/WorkFolderNames.h"

#include <QTreeWidgetItemIterator>

#include <functional>
#include <utility>

namespace {

constexpr const char* kApplyFailed =
    "データベース設定を反映できませんでした。ディスクを確認してください。\r\n\r\n"
    "データは設定を変更する前の状態に戻しました。";
constexpr const char* kApplyFailedNotBack =
    "データベース設定を反映できませんでした。ディスクを確認してください。\r\n\r\n"
    "データを設定を変更する前の状態に戻せませんでした。";
constexpr const char* kRowsNotWritten =
    "入力したデータをディスクに書き込めないため、データベース設定を反映できませんでした。"
    "ディスクの空き容量を確認してください。\r\n\r\n"
    "入力したデータは画面に残っています。ディスクに書き込めるようになると書き込まれます。";

int NodeCount(const QTreeWidget* tree) {
  int n = 0;
  if (tree)
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) ++n;
  return n;
}

// The window as the run's host: the levels counted on the main window's bar, the top levels
// shown again on the first pages after a failed run.
class TWindowDefineHost : public TDefineHost {
 public:
  // resetLayouts: the window's own step that has the level pages read their layouts again.
  TWindowDefineHost(TMDIChild& w, std::function<void(int)> resetLayouts) : w_(w), resetLayouts_(std::move(resetLayouts)) {}
  void Step() override { w_.MainForm()->StepProgress(); }
  void ShowTopLevel(int area) override {
    TDBSheet* root = w_.LevelSheet(area, 1);
    // Rows a top level still shown could not write stay in it, to be written when they can.
    if (root->LevelShown() && !root->ShowLevel(-1)) return;
    root->SelectLayout(-1);
    resetLayouts_(area);
    w_.ApplySystemSettings(area);
    w_.LoadRootSheet(area, true);
  }

 private:
  TMDIChild& w_;
  std::function<void(int)> resetLayouts_;
};

// The dialog's confirmed result as the document takes it.
TDefineChange DefineChangeOf(TMDIChild& w, TZoDBDefineForm& dialog) {
  TDefineChange change;
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    change.ChangeFlags[i] = dialog.ChangeFlags[i];
    change.ColumnStrokes[i] = std::move(dialog.ColumnStrokes[i]);
    change.FieldStrokes[i] = std::move(dialog.FieldStrokes[i]);
  }
  // Both read the definitions as stored before the change.
  for (int a : kRecalcOrder) {
    const auto i = static_cast<std::size_t>(a);
    dialog.CollectValueStrokes(a, dialog.ChangeFlags[i]);
    change.ValueStrokes[i] = std::move(dialog.ColumnStrokes[i]);
    dialog.ReadDefinitions(a, change.Defines[i]);
  }
  // A level the walk back could not write is tried once more, the deepest first; one still
  // held stops a replay of its area, and its rows stay in its sheet.
  for (int a = 0; a < kAreaCount; ++a)
    change.LevelHeld[static_cast<std::size_t>(a)] = !TDocumentNavigation(w).CloseAreaLevels(a);
  return change;
}

}  // namespace

bool TMDIChild::AreaHoldsData(int area) const {
  if (NodeCount(doc_->Tree(area)) > 1) return true;
  const TDBSheet* root = LevelSheet(area, 1);
  return root && root->Cells().Rows.Count() >= 3;
}

bool TMDIChild::ApplyDBDefine() {
  EndEditOthers(-1);
  TZoDBDefineForm dialog(this);
  for (int a = 0; a < kAreaCount; ++a) {
    dialog.Defines[static_cast<std::size_t>(a)] = &doc_->SheetCtrlOf(a).Defines();
    dialog.HasData[static_cast<std::size_t>(a)] = AreaHoldsData(a);
  }
  dialog.LoadDefinitions();
  if (vela::TDialogService::RunDialog(dialog) != QDialog::Accepted) return false;
  bool modified = false;
  for (int a = 0; a < kAreaCount; ++a) modified = modified || dialog.SheetModified(a);
  if (!modified) {
    update();
    return false;
  }
  TDefineUserView view(*this);
  SuspendTreeSync();
  RefreshAllAreas(true);
  int steps = 0;
  for (int a = 0; a < kAreaCount; ++a) {
    if (dialog.SheetModified(a)) steps += NodeCount(doc_->Tree(a));
    if (dialog.ChangeFlags[static_cast<std::size_t>(a)] != 0) steps += NodeCount(doc_->Tree(a));
  }
  TDefineChange change = DefineChangeOf(*this, dialog);
  view.NoteAddedColumns(change);
  std::array<bool, kAreaCount> replayed{};
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    replayed[i] = change.ColumnStrokes[i].GetCount() > 0 || change.ValueStrokes[i].GetCount() > 0;
  }
  main_->ProgressBar()->setMaximum(100);
  main_->SetProgressSteps(steps);
  main_->SetProgress(0);
  TWindowDefineHost host(*this, [this](int area) { ResetAreaLayouts(area); });
  const TDefineResult result = ApplyDefinition(*doc_, std::move(change), host);
  if (!result.Applied) {
    main_->SetProgress(main_->ProgressBar()->maximum());
    main_->SetProgressSteps(0);
    update();
    qCWarning(lcApp) << "database definition not applied:" << result.Why.c_str();
    ResumeTreeSync();
    const char* text = result.RowsHeld ? kRowsNotWritten : result.PutBack ? kApplyFailed : kApplyFailedNotBack;
    ShowMessageDialog(vela::SjisFromUtf8(text), vela::mtError, vela::mbOK);
    return false;
  }
  FinishDefine(replayed, view);
  return true;
}

void TMDIChild::FinishDefine(const std::array<bool, kAreaCount>& replayed, TDefineUserView& view) {
  // Layouts are read again when next shown: their files may be renumbered.
  for (int a = 0; a < kAreaCount; ++a)
    if (replayed[static_cast<std::size_t>(a)]) LevelSheet(a, 1)->SelectLayout(-1);
  ResetAreaLayouts(arMit);
  ResetAreaLayouts(arTan);
  for (int a = 0; a < kAreaCount; ++a) ApplySystemSettings(a);
  main_->SetProgress(main_->ProgressSteps != 0 ? main_->ProgressSteps : main_->ProgressBar()->maximum());
  main_->SetProgressSteps(0);
  // Kept set should the recalculation stop early, so that the next save recalculates first.
  doc_->SetRecalcNeeded(true);
  view.FormatAddedColumns();
  Recalculate(0, {});
  ResumeTreeSync();
  ClearUndo();
  doc_->NoteChange(TDocChange::Definition);
  view.GiveBack();
}

void TMDIChild::ResetAreaLayouts(int area) {
  if (area != arMit && area != arTan) return;
  for (int page = 2; page < kLevelPages; ++page)
    if (TDBSheet* sheet = MadeLevelSheet(area, page)) sheet->SelectLayout(-1);
}

