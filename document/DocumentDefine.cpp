// A database definition applied to every level of an area, with its snapshot and restore.
#include "document/DocumentDefine.h"

#include "data/DBSheet.h"
#include "document/ComputeChain.h"
#include "document/DefineMark.h"
#include "document/DocumentLog.h"
#include "document/SideFileBatch.h"
#include "foundation/LayoutCtrl.h"
#include "platform/BinStream.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "foundation/WorkFolderNames.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace {


// A step of the restructuring that cannot go on; the whole run is put back.
class EDefineApply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class TWrite>
std::string StreamBytes(TWrite write, const char* what) {
  vela::TMemoryStream m;
  if (!write(m)) throw EDefineApply(std::string(what) + " not serialised");
  return m.TakeData();
}

// Replays the log on the level the sheet shows (grid columns of the level sheet).
void ApplyStrokesToSheet(const TStrokeList& strokes, TDBSheet& sheet) {
  for (int i = 0; i < strokes.GetCount(); ++i) {
    const TStrokeItem* s = strokes.GetItem(i);
    if (!s) continue;
    switch (s->Action) {
      case saColsInserted:
        sheet.InsertColumns(s->SrcIndex, s->AcCount);
        break;
      case saColsDeleted:
        sheet.DeleteColumns(s->SrcIndex, s->AcCount);
        break;
      case saColsMoved:
        sheet.ColumnsMoved(s->SrcIndex, s->DesIndex, s->AcCount);
        break;
      case saColsCleared:
        sheet.ClearColumns(s->SrcIndex, s->AcCount, false);
        break;
      case saColFormulaSet:
      case saColFormulaRemoved:
        sheet.SetColumnFormulaCells(s->SrcIndex, std::max(s->AcCount, 1), s->Action, false);
        break;
      case saRoundingApplied:
        if (sheet.SheetLevel() == s->AcCount) sheet.ApplyColumnRounding(s->SrcIndex, 1);
        break;
      default:
        break;
    }
  }
}

class TDefineRun {
 public:
  TDefineRun(TDocument& doc, TDefineChange& change, TDefineHost& host) : doc_(doc), change_(change), host_(host) {}
  TDefineResult Run();

 private:
  // What the document holds in memory that a run changes before it knows whether it succeeds.
  struct TSnapshot {
    std::array<std::string, kAreaCount> Defines, Extents;
    std::string Title;
    bool TitleModified = false;
    std::array<std::string, kAreaCount> TreeFields;
  };

  void TakeSnapshot();
  // The first area that is to be replayed while it holds a level with unwritten rows.
  std::optional<int> HeldArea() const;
  void Restructure();
  // The title sheet and the widths of the areas whose columns moved.
  void StageMovedFiles();
  // The side files beside the old ones, the mark, the tables' commit, the side files in place and
  // the mark removed. Applied once the tables have committed.
  void CommitStep(vela::TTableCommitGroup& tables, TDefineResult& result);
  // A step that did not go through: the new side files go, and with the tables put back the
  // mark and the table copies too (else the next open puts the tables back from them).
  void EndFailedStep(bool tablesPutBack);
  void Restore();
  void Finish();
  // The area's replay sheet, made on first use: a top-level sheet as the area's first page,
  // whose failed level writes stop the run instead of being reported.
  TDBSheet& ReplaySheet(int area);
  void SetColumnCount(TDBSheet& sheet, int area, bool forcePlain);
  // Replays a column-operation log over every level of the area (the tree's kept record list)
  // and writes each level back.
  void ApplyColumnStrokes(int area, const TStrokeList& strokes);
  // Stages every catalogued layout file of the area (0 document, 1 reference) whose data
  // columns the field remap log renumbers. A file that cannot be read or remapped throws.
  void RemapLayoutFiles(int area, const TStrokeList& fieldStrokes);
  void CheckWrites();
  // The sheet shows the level ownerId owns (-1: none), its writes checked; a level it could not
  // write stops the run, named by what.
  void ShowLevelOrStop(TDBSheet& sheet, int ownerId, const std::string& what);

  TDocument& doc_;
  TDefineChange& change_;
  TDefineHost& host_;
  TSnapshot snapshot_;
  TSideFileBatch files_;
  TDefineMark mark_;
  bool marked_ = false;  // the mark is in the work folder
  std::array<std::unique_ptr<TComputeChain>, kAreaCount> chains_;
  TSpreadSheet* titleTab_ = nullptr;  // the title sheet's tab sheet before the run
  // The first level write that failed during the run.
  std::optional<std::string> writeError_;
};

TDefineResult TDefineRun::Run() {
  TDefineResult result;
  if (const std::optional<int> held = HeldArea()) {
    result.RowsHeld = true;
    result.Why = "rows of a shown level of area " + std::to_string(*held) + " not written";
    return result;
  }
  // A step an earlier run could not finish is finished (or undone) first: its mark is the only
  // record of it.
  if (SettleDefineMark(doc_.WorkFolder(), true, &result.Why) == TMarkSettled::Failed) {
    result.Why = "an earlier definition step is not settled: " + result.Why;
    return result;
  }
  TakeSnapshot();
  titleTab_ = doc_.TitleSheet()->TabSheet();
  std::unique_ptr<vela::TTableCommitGroup> tables;
  try {
    tables = std::make_unique<vela::TTableCommitGroup>(
        std::vector<vela::TTable*>{&doc_.Table(arMit), &doc_.Table(arTan), &doc_.Table(arSyn)});
    Restructure();
    StageMovedFiles();
    CommitStep(*tables, result);
  } catch (const std::runtime_error& e) {
    // Table, stream and our own failures alike: everything below puts the document back.
    vela::LogCaught(lcDocument(), "database definition stopped");
    result.Why = e.what();
  }
  for (auto& chain : chains_)
    if (chain && !result.Applied) chain->Sheet(1)->DiscardLevel();  // half replayed, goes with the rollback
  doc_.TitleSheet()->SetTabSheet(titleTab_);
  chains_ = {};
  result.PutBack = !tables || tables->Intact();
  tables.reset();  // rolls back what was not committed
  if (result.Applied) {
    Finish();
    return result;
  }
  EndFailedStep(result.PutBack);
  Restore();
  return result;
}

std::optional<int> TDefineRun::HeldArea() const {
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    const bool replayed = change_.ColumnStrokes[i].GetCount() > 0 || change_.ValueStrokes[i].GetCount() > 0;
    if (replayed && change_.LevelHeld[i]) return a;
  }
  return std::nullopt;
}

void TDefineRun::StageMovedFiles() {
  for (int a = 0; a < kAreaCount; ++a) {
    if (change_.ColumnStrokes[static_cast<std::size_t>(a)].GetCount() == 0) continue;
    TSheetCtrl& ctrl = doc_.SheetCtrlOf(a);
    files_.Stage(vela::NativePath(doc_.WorkFolder(), kAreaFiles[a].Extent),
                 StreamBytes([&](vela::TStream& s) { return ctrl.WriteExtents(s); }, "extents"));
  }
  if (change_.ColumnStrokes[arMit].GetCount() == 0) return;
  // Its references to the top level have shifted with the columns.
  vela::TMemoryStream title;
  doc_.TitleSheet()->WriteSheetStream(title);
  files_.Stage(vela::NativePath(doc_.WorkFolder(), kTitleSheetFile), title.TakeData());
}

void TDefineRun::CommitStep(vela::TTableCommitGroup& tables, TDefineResult& result) {
  const fs::path& folder = doc_.WorkFolder();
  std::string why;
  if (!files_.Prepare(&why)) throw EDefineApply("side file not written: " + why);
  for (const fs::path& file : files_.Prepared()) {
    std::error_code ec;
    if (!fs::equivalent(file.parent_path(), folder, ec))
      throw EDefineApply("side file not in the work folder: " + file.string());
    mark_.Files.push_back(file.filename().string());
  }
  if (!MarkTables(tables, folder, mark_, &why)) throw EDefineApply("tables not marked: " + why);
  if (!WriteDefineMark(folder, mark_, &why)) throw EDefineApply("definition mark not written: " + why);
  marked_ = true;
  tables.Commit();
  result.Applied = true;
  // The step stands from here: a file that does not reach its place now is put there by the next
  // open or save, which find the mark.
  if (!files_.Install(&why)) {
    result.Why = "side file not in place: " + why;
    qCWarning(lcDocument) << "database definition:" << result.Why.c_str();
    return;
  }
  RemoveDefineMark(folder, mark_);
  marked_ = false;
}

void TDefineRun::EndFailedStep(bool tablesPutBack) {
  files_.Discard();
  if (tablesPutBack) {
    if (marked_ || !mark_.Tables.empty()) RemoveDefineMark(doc_.WorkFolder(), mark_);
    marked_ = false;
  } else if (marked_) {
    qCWarning(lcDocument) << "tables not put back: the definition mark stays for the next open";
  }
}

void TDefineRun::TakeSnapshot() {
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    TSheetCtrl& ctrl = doc_.SheetCtrlOf(a);
    snapshot_.Defines[i] = StreamBytes([&](vela::TStream& s) { return ctrl.WriteDefines(s); }, "definitions");
    snapshot_.Extents[i] = StreamBytes([&](vela::TStream& s) { return ctrl.WriteExtents(s); }, "extents");
  }
  vela::TMemoryStream m;
  doc_.TitleSheet()->WriteSheetStream(m);
  snapshot_.Title = m.TakeData();
  snapshot_.TitleModified = doc_.TitleSheet()->Modified();
  for (int a = 0; a < kAreaCount; ++a) snapshot_.TreeFields[static_cast<std::size_t>(a)] = doc_.TreeTextField(a);
}

void TDefineRun::Restructure() {
  for (int a : {arMit, arTan, arSyn}) {
    const auto i = static_cast<std::size_t>(a);
    const TStrokeList& log = change_.ColumnStrokes[i];
    if (log.GetCount() > 0) {
      doc_.Tree(a)->RebuildTree(true);
      doc_.SheetCtrlOf(a).Widths().Clear();
      ApplyColumnStrokes(a, log);
    } else if (change_.ChangeFlags[i] != 0) {
      doc_.Tree(a)->RebuildTree(true);
    }
  }
  for (int a : kRecalcOrder) {
    const auto i = static_cast<std::size_t>(a);
    TSheetCtrl& ctrl = doc_.SheetCtrlOf(a);
    ctrl.Defines() = std::move(change_.Defines[i]);
    // Serialising also settles the tree-display column and the link state of the area.
    std::string bytes = StreamBytes([&](vela::TStream& s) { return ctrl.WriteDefines(s); }, "definitions");
    files_.Stage(vela::NativePath(doc_.WorkFolder(), kAreaFiles[a].Define), std::move(bytes));
    if (a != arSyn && change_.FieldStrokes[i].GetCount() > 0) RemapLayoutFiles(a, change_.FieldStrokes[i]);
    if (change_.ValueStrokes[i].GetCount() > 0) ApplyColumnStrokes(a, change_.ValueStrokes[i]);
  }
}

void TDefineRun::Restore() {
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    vela::TMemoryStream defines(snapshot_.Defines[i]), extents(snapshot_.Extents[i]);
    // Our own snapshot of before the definition.
    (void)doc_.SheetCtrlOf(a).ReadDefines(defines);
    (void)doc_.SheetCtrlOf(a).ReadExtents(extents);
  }
  for (int a = 0; a < kAreaCount; ++a) doc_.SetTreeTextField(a, snapshot_.TreeFields[static_cast<std::size_t>(a)]);
  doc_.VelaInfo().ScanLayoutFiles(doc_.WorkFolder());
  for (int a = 0; a < kAreaCount; ++a) {
    TLevelTree* tree = doc_.Tree(a);
    tree->RecordList().Clear();
    try {
      tree->SetTableTextField(doc_.TreeTextField(a));
      tree->RebuildTree();
    } catch (const vela::ETableError&) {
      vela::LogCaught(lcDocument(), "tree not rebuilt after the failed definition");
    }
    host_.ShowTopLevel(a);
  }
  // After the top levels, which its references read.
  TSpreadSheet* title = doc_.TitleSheet();
  vela::TMemoryStream stream(snapshot_.Title);
  title->SetTracking(false);
  (void)title->ReadSheetStream(stream);  // our own snapshot
  title->SetTracking(true);
  title->SetModified(snapshot_.TitleModified);
}

void TDefineRun::Finish() {
  doc_.VelaInfo().ScanLayoutFiles(doc_.WorkFolder());
  for (int a = 0; a < kAreaCount; ++a) doc_.Tree(a)->RecordList().Clear();
  try {
    for (int a : kRecalcOrder) {
      const std::string field = doc_.SheetCtrlOf(a).GetTreeFieldName();
      if (field.empty() || field == doc_.Tree(a)->TableTextField()) continue;
      doc_.SetTreeTextField(a, field);
      doc_.Tree(a)->SetTableTextField(field);
    }
    for (int a = 0; a < kAreaCount; ++a) doc_.Tree(a)->RebuildIfRequested();
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcDocument(), "tree not rebuilt after the definition");
  }
}

TDBSheet& TDefineRun::ReplaySheet(int area) {
  auto& chain = chains_[static_cast<std::size_t>(area)];
  if (chain) return *chain->Sheet(1);
  chain = std::make_unique<TComputeChain>(doc_, area);
  TDBSheet& sheet = *chain->Sheet(1);
  sheet.OnWriteError = [this](TCustumDBSheet*, const std::string& reason) {
    if (!writeError_) writeError_ = reason;
  };
  sheet.OnTableWrite = nullptr;
  if (area == arMit) {
    // The title sheet's references to the top level shift with its columns.
    sheet.SetTabSheet(doc_.TitleSheet());
    doc_.TitleSheet()->SetTabSheet(&sheet);
  }
  return sheet;
}

void TDefineRun::SetColumnCount(TDBSheet& sheet, int area, bool forcePlain) {
  const int cols = doc_.LevelColumnCount(area, forcePlain);
  sheet.SetColCount(cols);
  if (TLayoutCtrl* layout = sheet.LayoutCtrl()) layout->SetPlainColCount(cols);
}

void TDefineRun::CheckWrites() {
  if (writeError_) throw EDefineApply("level not written: " + *writeError_);
}

void TDefineRun::ShowLevelOrStop(TDBSheet& sheet, int ownerId, const std::string& what) {
  const bool shown = sheet.ShowLevel(ownerId);
  CheckWrites();
  if (!shown) throw EDefineApply(what + " not written");
}

void TDefineRun::ApplyColumnStrokes(int area, const TStrokeList& strokes) {
  TDBSheet& root = ReplaySheet(area);
  TLevelTree* tree = doc_.Tree(area);
  root.SetReplaying(true);
  SetColumnCount(root, area, true);
  const TDBTvRecordList& records = tree->RecordList();
  // The tree's own root item has no owner (-1) and is skipped; each further owner is a level.
  int previous = -1;
  for (int i = 0; i < records.Count(); ++i) {
    const TDBTvRecordItem& rec = *records.GetItem(i);
    if (rec.Parent == previous) {
      if (tree->FullItemView()) host_.Step();
      continue;
    }
    previous = rec.Parent;
    // Only the top level moves the title sheet's references, so they shift once.
    if (area == arMit) root.SetSheetReference(rec.Parent == 0 ? 3 : 1);
    root.SetSheetLevel(std::clamp(static_cast<int>(rec.Level), 1, kLevelCount));
    ShowLevelOrStop(root, rec.Parent, "level before " + std::to_string(rec.Parent));
    if (root.IsLayoutView()) {
      if (root.EditorMode()) root.CloseEditor(true);
      root.SwitchLayoutView(false, false);
    }
    ApplyStrokesToSheet(strokes, root);
    CheckWrites();
    ShowLevelOrStop(root, -1, "level " + std::to_string(rec.Parent));
    host_.Step();
  }
  if (!root.ShowLevel(-1)) {
    CheckWrites();
    throw EDefineApply("root level not written");
  }
  root.SelectLayout(-1);
  if (area == arMit) root.SetSheetReference(3);
  root.SetSheetLevel(1);
  SetColumnCount(root, area, false);
  root.SetReplaying(false);
  tree->RequestRebuild();
}

void TDefineRun::RemapLayoutFiles(int area, const TStrokeList& fieldStrokes) {
  const TLayoutInfoList& layouts = doc_.VelaInfo().Layouts();
  for (int i = 0; i < layouts.Count(); ++i) {
    const TLayoutInfoItem* item = layouts.GetItem(i);
    if (!item || item->Kind != area) continue;
    const fs::path file = vela::NativePath(doc_.WorkFolder(), item->FileName);
    const std::optional<std::string> bytes = vela::ReadWholeFile(file);
    if (!bytes) throw EDefineApply("layout file not read: " + file.string());
    vela::TMemoryStream source(*bytes), target;
    if (!RemapLayoutStream(source, target, fieldStrokes)) continue;
    files_.Stage(file, target.TakeData());
  }
}

}  // namespace

TDefineResult ApplyDefinition(TDocument& doc, TDefineChange change, TDefineHost& host) {
  return TDefineRun(doc, change, host).Run();
}
