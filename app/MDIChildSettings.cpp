// The document's simulation rates and its level information (tree titles, default layouts per
// level), edited in their dialogs and applied to the document.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "controls/StatusProgressBar.h"
#include "data/DBTreeView.h"
#include "data/LevelTables.h"
#include "dialogs/ZoPercentForm.h"
#include "dialogs/ZoVelaInfoForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QLineEdit>
#include <QTabWidget>
#include <array>

using namespace navsteps;

namespace {

// Runs two settings dialogs over the open document and carries accepted changes into its sheets.
// Each dialog's method ends open edits first, stores what changed and, where sheets are affected,
// reworks them with tree synchronisation suspended. EditSimulation recalculates at once or, if the
// user declines, marks the document as needing it. EditLevelInfo turns changed level layouts into
// record ids through OwnersOfChangedLevels, resets each of them and recalculates. A failed store
// is reported but does not stop the rest, so the sheets follow the values in memory.
bool HasSimulationColumn(const TSheetCtrl& ctrl) {
  const TDBDefineList& defs = ctrl.Defines();
  for (int i = 0; i < defs.GetCount(); ++i)
    if (const TDBDefineItem* d = defs.GetItem(i); d && d->Rec.Kind == ckSimulation) return true;
  return false;
}

bool IsLevelRow(const TLevelTree::TNode* node) {
  return TCustomDBTreeView::IsLevelNode(node) || node->childCount() > 0;
}

// Collapsed nodes count too, since the iterator walks them as well. OwnersOfChangedLevels visits
// the same nodes and calls its step once for each, so this count is the number of progress steps.
int CountNodes(TLevelTree* tree) {
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) ++n;
  return n;
}

}  // namespace

void TMDIChild::EditSimulation() {
  EndEditingAll(*this);
  // The dialog's own formats live in a pool of their own, never in the document's table.
  TGridCtrl formats;
  TZoPercentForm dialog(&formats, &main_->ClipboardCtrl(), this);
  // Extended simulation needs both the arSyn data flag and a simulation column there. It also
  // means that an accepted change is recalculated below without asking.
  dialog.ExtendedSimulation = doc_->VelaInfo().DataFlag(arSyn) != 0 && HasSimulationColumn(doc_->SheetCtrlOf(arSyn));
  dialog.LoadRates(doc_->GridCtrl().Rates());
  const int result = vela::TDialogService::RunDialog(dialog);
  if (result != QDialog::Accepted || !dialog.Modified()) return;

  // A new early exit from here on has to call ResumeTreeSync first, or synchronisation stays
  // suspended.
  SuspendTreeSync();
  RefreshAllAreas(true);
  dialog.StoreRates(doc_->GridCtrl().Rates());
  if (!doc_->StoreRates()) {
    ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), vela::mtError, vela::mbOK);
  }
  if (dialog.RateRemoved || dialog.ExtendedSimulation) {
    Recalculate(0, {});
  } else if (ShowMessageDialog(vela::SjisFromUtf8("シミュレーション情報が変更されました。再計算しますか？"),
                               vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes) {
    Recalculate(0, {});
  } else {
    // Declined: the root sheets are loaded again in recalculation order, and the document is
    // marked so that the calculation still due is not forgotten.
    for (int area : kRecalcOrder) LoadRootSheet(area, true);
    doc_->SetRecalcNeeded(true);
  }
  ResumeTreeSync();
  ClearUndo();
  doc_->NoteChange(TDocChange::Settings);
}

// Walks the tree from top to bottom and returns the record ids whose level is marked in changed.
// Neighbouring nodes of one record give one entry: ids 5, 5, 7, 5 on a marked level give 5, 7, 5,
// since only the node just before is compared. The list is complete before the caller resets
// anything, so no reset happens under the iterator.
std::vector<int> TMDIChild::OwnersOfChangedLevels(TLevelTree* tree, const std::array<bool, kLevelPages>& changed,
                                                 const std::function<void()>& step) {
  std::vector<int> owners;
  int before = -2;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const TLevelTree::TNode* node = *it;
    const int id = NodeRecordId(node);
    const int level = TCustomDBTreeView::TreeLevel(node);
    // Tree levels count from 0 and layout pages from 1, so a node at level 2 is checked against
    // changed[3]. Negative ids are passed over.
    if (id >= 0 && id != before && level >= 0 && level <= 9 && IsLevelRow(node) &&
        changed[static_cast<std::size_t>(level + 1)])
      owners.push_back(id);
    before = id;
    if (step) step();
  }
  return owners;
}

void TMDIChild::ResetMitLevelSettings(int id, bool reset) { doc_->ResetLevelSettings(arMit, id, reset); }
void TMDIChild::ResetTanLevelSettings(int id, bool reset) { doc_->ResetLevelSettings(arTan, id, reset); }

void TMDIChild::EditLevelInfo() {
  EndEditOthers(-1);
  EndEditingAll(*this);
  TZoVelaInfoForm dialog(this);
  dialog.ShowInfo(&doc_->VelaInfo());
  const int result = vela::TDialogService::RunDialog(dialog);
  if (result != QDialog::Accepted) return;

  bool titles = false;
  const auto title = [&](QLineEdit* edit, const std::string& now, void (TVelaInfoCtrl::*set)(const std::string&)) {
    // A title the document's code page cannot hold is refused: the stored one stays.
    const auto text = vela::QStringToSjisChecked(edit->text());
    if (!text) {
      ShowMessageDialog(vela::SjisFromUtf8("タイトルに使用できない文字が含まれています。"), vela::mtWarning, vela::mbOK);
      return;
    }
    if (*text == now) return;
    (doc_->VelaInfo().*set)(*text);
    titles = true;
  };
  title(dialog.MitTreeTitle, doc_->VelaInfo().MitTitle(), &TVelaInfoCtrl::SetMitTitle);
  title(dialog.TanTreeTitle, doc_->VelaInfo().TanTitle(), &TVelaInfoCtrl::SetTanTitle);
  std::array<bool, kLevelPages> mitChanged{}, tanChanged{};
  bool layouts = false;
  // Slot 0 stays false because the pages start at 1. Both dialog calls run for each level ahead of
  // the || below, so neither is cut short.
  for (int level = 1; level <= kLevelCount; ++level) {
    mitChanged[static_cast<std::size_t>(level)] = dialog.MitLayoutChanged(level, true);
    tanChanged[static_cast<std::size_t>(level)] = dialog.TanLayoutChanged(level, true);
    layouts = layouts || mitChanged[static_cast<std::size_t>(level)] || tanChanged[static_cast<std::size_t>(level)];
  }
  if (titles || layouts) {
    if (!doc_->StoreInfo()) {
      ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), vela::mtError,
                        vela::mbOK);
    }
  }
  if (titles) {
    doc_->SetTreeTitle(arMit, doc_->VelaInfo().MitTitle());
    doc_->SetTreeTitle(arTan, doc_->VelaInfo().TanTitle());
    doc_->Tree(arMit)->SetRootTitle(doc_->TreeTitle(arMit));
    doc_->Tree(arTan)->SetRootTitle(doc_->TreeTitle(arTan));
  }
  // With only titles changed, the sheets and the undo steps stay as they are.
  if (!layouts) return;

  SuspendTreeSync();
  RefreshAllAreas(false);
  const bool anyMit = std::find(mitChanged.begin(), mitChanged.end(), true) != mitChanged.end();
  const bool anyTan = std::find(tanChanged.begin(), tanChanged.end(), true) != tanChanged.end();
  const int steps = (anyMit ? CountNodes(doc_->Tree(arMit)) : 0) + (anyTan ? CountNodes(doc_->Tree(arTan)) : 0);
  main_->ProgressBar()->setMaximum(100);
  main_->SetProgressSteps(steps);
  main_->SetProgress(0);
  const auto walk = [&](TLevelTree* tree, const std::array<bool, kLevelPages>& changed, bool mit) {
    for (const int id : OwnersOfChangedLevels(tree, changed, [this] { main_->StepProgress(); })) {
      if (mit)
        ResetMitLevelSettings(id, dialog.ResetAttributes);
      else
        ResetTanLevelSettings(id, dialog.ResetAttributes);
    }
  };
  if (anyTan) walk(doc_->Tree(arTan), tanChanged, false);
  if (anyMit) walk(doc_->Tree(arMit), mitChanged, true);
  doc_->VelaInfo().ScanLayoutFiles(doc_->WorkFolder());
  ResetAreaLayouts(arMit);
  ResetAreaLayouts(arTan);
  // steps is 0 only if the trees walked hold no nodes; the bar is then filled to its maximum.
  main_->SetProgress(steps > 0 ? steps : main_->ProgressBar()->maximum());
  Recalculate(0, {});
  ResumeTreeSync();
  ClearUndo();
}
