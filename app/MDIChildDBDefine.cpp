// The database definition command: the dialog of dialogs/ZoDBDefineForm.h run on the document's
// column definitions, and a confirmed change applied to the whole document: every level of each
// area restructured column by column, the definition and layout files rewritten, the trees
// renamed after their display column, then a recalculation of the whole document.
//
// The restructuring runs inside one transaction over the three level tables, which commit as
// one, and the side files are staged and written only after every level has been replayed. A
// failure anywhere, a table's commit too, puts back the tables, the side files already written
// and what the window holds in memory (definitions, widths, the title sheet), so that the work
// folder is as it was before.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "document/SideFileBatch.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/ZoDBDefineForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/LayoutCtrl.h"
#include "platform/BinStream.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefineFiles[kAreaCount] = {"MITDEFINE.VQV", "TANDEFINE.VQV", "SYNDEFINE.VQV"};
constexpr const char* kApplyFailed =
    "データベース設定を反映できませんでした。ディスクを確認してください。\r\n\r\n"
    "データは設定を変更する前の状態に戻しました。";
constexpr const char* kApplyFailedNotBack =
    "データベース設定を反映できませんでした。ディスクを確認してください。\r\n\r\n"
    "データを設定を変更する前の状態に戻せませんでした。";

// A step of the restructuring that cannot go on; the whole run is put back.
class EDefineApply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int NodeCount(const QTreeWidget* tree) {
  int n = 0;
  if (tree)
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) ++n;
  return n;
}

template <class TWrite>
std::string StreamBytes(TWrite write, const char* what) {
  vela::TMemoryStream m;
  if (!write(m)) throw EDefineApply(std::string(what) + " not serialised");
  return m.TakeData();
}

}  // namespace

// What the window holds in memory that a run changes before it knows whether it succeeds.
struct TMDIChild::TDefineSnapshot {
  std::array<std::string, kAreaCount> Defines, Extents;
  std::string Title;
  bool TitleModified = false;
  std::array<std::string, kAreaCount> TreeFields;
};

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
  SuspendTreeSync();
  RefreshAllAreas(true);
  std::string why;
  bool putBack = true;
  if (!RestructureDocument(dialog, why, putBack)) {
    qCWarning(lcApp) << "database definition not applied:" << why.c_str();
    ResumeTreeSync();
    ShowMessageDialog(vela::SjisFromUtf8(putBack ? kApplyFailed : kApplyFailedNotBack), vela::mtError, vela::mbOK);
    return false;
  }
  FinishDefine();
  return true;
}

bool TMDIChild::RestructureDocument(TZoDBDefineForm& dialog, std::string& why, bool& putBack) {
  TDefineSnapshot snapshot;
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    TSheetCtrl& ctrl = doc_->SheetCtrlOf(a);
    snapshot.Defines[i] = StreamBytes([&](vela::TStream& s) { return ctrl.WriteDefines(s); }, "definitions");
    snapshot.Extents[i] = StreamBytes([&](vela::TStream& s) { return ctrl.WriteExtents(s); }, "extents");
  }
  {
    vela::TMemoryStream m;
    doc_->TitleSheet()->WriteSheetStream(m);
    snapshot.Title = m.TakeData();
  }
  snapshot.TitleModified = doc_->TitleSheet()->Modified();
  snapshot.TreeFields = doc_->TreeTextFields;

  int steps = 0;
  for (int a = 0; a < kAreaCount; ++a) {
    if (dialog.SheetModified(a)) steps += NodeCount(doc_->Tree(a));
    if (dialog.ChangeFlags[static_cast<std::size_t>(a)] != 0) steps += NodeCount(doc_->Tree(a));
  }
  main_->ProgressBar()->setMaximum(100);
  main_->SetProgressSteps(steps);
  main_->SetProgress(0);

  // A level that cannot be read or written stops the run instead of being reported by the sheet.
  std::array<std::function<void(TCustumDBSheet*, const std::string&)>, kAreaCount> writeErrors;
  std::array<std::function<void(TCustumDBSheet*, bool)>, kAreaCount> tableWrites;
  doc_->DefineWriteError.reset();
  for (int a = 0; a < kAreaCount; ++a) {
    TDBSheet* root = LevelSheet(a, 1);
    writeErrors[static_cast<std::size_t>(a)] = root->OnWriteError;
    tableWrites[static_cast<std::size_t>(a)] = std::exchange(root->OnTableWrite, nullptr);
    root->OnWriteError = [this](TCustumDBSheet*, const std::string& reason) {
      if (!doc_->DefineWriteError) doc_->DefineWriteError = reason;
    };
  }

  TSideFileBatch files;
  bool ok = false;
  std::unique_ptr<vela::TTableCommitGroup> tables;
  try {
    tables = std::make_unique<vela::TTableCommitGroup>(
        std::vector<vela::TTable*>{&doc_->Table(arMit), &doc_->Table(arTan), &doc_->Table(arSyn)});
    for (int a : {arMit, arTan, arSyn}) {
      const TStrokeList& log = dialog.ColumnStrokes[static_cast<std::size_t>(a)];
      if (log.GetCount() > 0) {
        doc_->Tree(a)->RebuildTree(true);
        doc_->SheetCtrlOf(a).Widths().Clear();
        ApplyColumnStrokes(a, log);
      } else if (dialog.ChangeFlags[static_cast<std::size_t>(a)] != 0) {
        doc_->Tree(a)->RebuildTree(true);
      }
    }
    for (int a : {arSyn, arTan, arMit}) {
      const auto i = static_cast<std::size_t>(a);
      dialog.CollectValueStrokes(a, dialog.ChangeFlags[i]);
      TSheetCtrl& ctrl = doc_->SheetCtrlOf(a);
      dialog.ReadDefinitions(a, ctrl.Defines());
      // Serialising also settles the tree-display column and the link state of the area.
      std::string bytes = StreamBytes([&](vela::TStream& s) { return ctrl.WriteDefines(s); }, "definitions");
      if (!files.Stage(vela::NativePath(doc_->WorkFolder, kDefineFiles[a]), std::move(bytes), &why))
        throw EDefineApply(why);
      if (a != arSyn) {
        if (dialog.FieldStrokes[i].GetCount() > 0) RemapLayoutFiles(a, dialog.FieldStrokes[i], files);
        ResetAreaLayouts(a);
      }
      if (dialog.ColumnStrokes[i].GetCount() > 0) ApplyColumnStrokes(a, dialog.ColumnStrokes[i]);
    }
    if (!files.Commit(&why)) throw EDefineApply("side file not written: " + why);
    tables->Commit();
    ok = true;
  } catch (const std::runtime_error& e) {
    // Table, stream and our own failures alike: everything below puts the document back.
    vela::LogCaught(lcApp(), "database definition stopped");
    why = e.what();
  }
  for (int a = 0; a < kAreaCount; ++a) {
    TDBSheet* root = LevelSheet(a, 1);
    if (!ok) root->DiscardLevel();  // what it shows is half replayed and goes with the rollback
    root->OnWriteError = writeErrors[static_cast<std::size_t>(a)];
    root->OnTableWrite = tableWrites[static_cast<std::size_t>(a)];
  }
  doc_->DefineWriteError.reset();
  putBack = !tables || tables->Intact();
  tables.reset();  // rolls back what was not committed
  if (!ok) {
    std::string back;
    if (!files.Restore(&back)) {
      qCWarning(lcApp) << "side files not restored:" << back.c_str();
      putBack = false;
    }
    RestoreAfterFailedDefine(snapshot);
  }
  return ok;
}

void TMDIChild::RestoreAfterFailedDefine(const TDefineSnapshot& snapshot) {
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    vela::TMemoryStream defines(snapshot.Defines[i]), extents(snapshot.Extents[i]);
    // Our own snapshot of before the definition.
    (void)doc_->SheetCtrlOf(a).ReadDefines(defines);
    (void)doc_->SheetCtrlOf(a).ReadExtents(extents);
  }
  doc_->TreeTextFields = snapshot.TreeFields;
  doc_->VelaInfo.ScanLayoutFiles(doc_->WorkFolder);
  for (int a = 0; a < kAreaCount; ++a) {
    TDBSheet* root = LevelSheet(a, 1);
    root->SetReplaying(false);
    root->SelectLayout(-1);
    root->SetSheetLevel(1);
    if (a == arMit) root->SetSheetReference(3);
    ResetAreaLayouts(a);
    ApplySystemSettings(a);
    TLevelTree* tree = doc_->Tree(a);
    tree->RecordList().Clear();
    try {
      tree->SetTableTextField(doc_->TreeTextFields[static_cast<std::size_t>(a)]);
      tree->RebuildTree();
    } catch (const vela::ETableError&) {
      vela::LogCaught(lcApp(), "tree not rebuilt after the failed definition");
    }
    LoadRootSheet(a, true);
  }
  // After the root levels, which its references read.
  vela::TMemoryStream title(snapshot.Title);
  doc_->TitleSheet()->SetTracking(false);
  (void)doc_->TitleSheet()->ReadSheetStream(title);  // our own snapshot
  doc_->TitleSheet()->SetTracking(true);
  doc_->TitleSheet()->SetModified(snapshot.TitleModified);
  main_->SetProgress(main_->ProgressBar()->maximum());
  main_->SetProgressSteps(0);
  update();
}

void TMDIChild::FinishDefine() {
  doc_->VelaInfo.ScanLayoutFiles(doc_->WorkFolder);
  for (int a = 0; a < kAreaCount; ++a) doc_->Tree(a)->RecordList().Clear();
  for (int a = 0; a < kAreaCount; ++a) ApplySystemSettings(a);
  try {
    for (int a : {arSyn, arTan, arMit}) {
      const std::string field = doc_->SheetCtrlOf(a).GetTreeFieldName();
      if (field.empty() || field == doc_->Tree(a)->TableTextField()) continue;
      doc_->TreeTextFields[static_cast<std::size_t>(a)] = field;
      doc_->Tree(a)->SetTableTextField(field);
    }
    RebuildTreesIfRequested();
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcApp(), "tree not rebuilt after the definition");
  }
  main_->SetProgress(main_->ProgressSteps != 0 ? main_->ProgressSteps : main_->ProgressBar()->maximum());
  main_->SetProgressSteps(0);
  // Kept set should the recalculation stop early, so that the next save recalculates first.
  doc_->RecalcNeeded = true;
  Recalculate(0, {});
  ResumeTreeSync();
  ClearUndo();
  doc_->NoteChange(TDocChange::Definition);
}

void TMDIChild::CheckDefineWrites() {
  if (doc_->DefineWriteError) throw EDefineApply("level not written: " + *doc_->DefineWriteError);
}

void TMDIChild::ApplyColumnStrokes(int area, const TStrokeList& strokes) {
  TDBSheet* root = LevelSheet(area, 1);
  if (!root || PageCtrl(area)->count() < 2) return;
  TLevelTree* tree = doc_->Tree(area);
  root->SetReplaying(true);
  SetSheetColumnCount(root, doc_->SheetCtrlOf(area), true);
  const TDBTvRecordList& records = tree->RecordList();
  // The tree's own root item has no owner (-1) and is skipped; each further owner is a level.
  int previous = -1;
  for (int i = 0; i < records.Count(); ++i) {
    const TDBTvRecordItem& rec = *records.GetItem(i);
    if (rec.Parent == previous) {
      if (tree->FullItemView()) main_->StepProgress();
      continue;
    }
    previous = rec.Parent;
    // Only the top level moves the title sheet's references, so they shift once.
    if (area == arMit) root->SetSheetReference(rec.Parent == 0 ? 3 : 1);
    root->SetSheetLevel(std::clamp(static_cast<int>(rec.Level), 1, kLevelCount));
    if (!root->ShowLevel(rec.Parent)) throw EDefineApply("level before " + std::to_string(rec.Parent) + " not written");
    CheckDefineWrites();
    if (root->IsLayoutView()) {
      if (root->EditorMode()) root->CloseEditor(true);
      root->SwitchLayoutView(false, false);
    }
    ApplyStrokesToSheet(strokes, root);
    CheckDefineWrites();
    if (!root->ShowLevel(-1)) throw EDefineApply("level " + std::to_string(rec.Parent) + " not written");
    CheckDefineWrites();
    main_->StepProgress();
  }
  if (!root->ShowLevel(-1)) throw EDefineApply("root level not written");
  root->SelectLayout(-1);
  if (area == arMit) root->SetSheetReference(3);
  root->SetSheetLevel(1);
  SetSheetColumnCount(root, doc_->SheetCtrlOf(area));
  root->SetReplaying(false);
  tree->RequestRebuild();
}

void TMDIChild::ApplyStrokesToSheet(const TStrokeList& strokes, TDBSheet* sheet) {
  for (int i = 0; i < strokes.GetCount(); ++i) {
    const TStrokeItem* s = strokes.GetItem(i);
    if (!s) continue;
    switch (s->Action) {
      case saColsInserted:
        sheet->InsertColumns(s->SrcIndex, s->AcCount);
        break;
      case saColsDeleted:
        sheet->DeleteColumns(s->SrcIndex, s->AcCount);
        break;
      case saColsMoved:
        sheet->ColumnsMoved(s->SrcIndex, s->DesIndex, s->AcCount);
        break;
      case saColsCleared:
        sheet->ClearColumns(s->SrcIndex, s->AcCount, false);
        break;
      case saColFormulaSet:
      case saColFormulaRemoved:
        sheet->SetColumnFormulaCells(s->SrcIndex, std::max(s->AcCount, 1), s->Action, false);
        break;
      case saRoundingApplied:
        if (sheet->SheetLevel() == s->AcCount) sheet->ApplyColumnRounding(s->SrcIndex, 1);
        break;
      default:
        break;
    }
  }
}

void TMDIChild::RemapLayoutFiles(int area, const TStrokeList& fieldStrokes, TSideFileBatch& batch) {
  const TLayoutInfoList& layouts = doc_->VelaInfo.Layouts();
  for (int i = 0; i < layouts.Count(); ++i) {
    const TLayoutInfoItem* item = layouts.GetItem(i);
    if (!item || item->Kind != area) continue;
    const fs::path file = vela::NativePath(doc_->WorkFolder, item->FileName);
    const std::optional<std::string> bytes = vela::ReadWholeFile(file);
    if (!bytes) throw EDefineApply("layout file not read: " + file.string());
    vela::TMemoryStream source(*bytes), target;
    if (!RemapLayoutStream(source, target, fieldStrokes)) continue;
    std::string why;
    if (!batch.Stage(file, target.TakeData(), &why)) throw EDefineApply(why);
  }
}

void TMDIChild::ResetAreaLayouts(int area) {
  if (area != arMit && area != arTan) return;
  for (int page = 2; page < kLevelPages; ++page)
    if (TDBSheet* sheet = MadeLevelSheet(area, page)) sheet->SelectLayout(-1);
}

