#include "document/DocumentDefine.h"

#include "data/DBSheet.h"
#include "document/ComputeChain.h"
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
  void Restructure();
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

  TDocument& doc_;
  TDefineChange& change_;
  TDefineHost& host_;
  TSnapshot snapshot_;
  TSideFileBatch files_;
  std::array<std::unique_ptr<TComputeChain>, kAreaCount> chains_;
  TSpreadSheet* titleTab_ = nullptr;  // the title sheet's tab sheet before the run
  // The first level write that failed during the run.
  std::optional<std::string> writeError_;
};

TDefineResult TDefineRun::Run() {
  TDefineResult result;
  TakeSnapshot();
  titleTab_ = doc_.TitleSheet()->TabSheet();
  std::unique_ptr<vela::TTableCommitGroup> tables;
  try {
    tables = std::make_unique<vela::TTableCommitGroup>(
        std::vector<vela::TTable*>{&doc_.Table(arMit), &doc_.Table(arTan), &doc_.Table(arSyn)});
    Restructure();
    if (!files_.Commit(&result.Why)) throw EDefineApply("side file not written: " + result.Why);
    tables->Commit();
    result.Applied = true;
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
  std::string back;
  if (!files_.Restore(&back)) {
    qCWarning(lcDocument) << "side files not restored:" << back.c_str();
    result.PutBack = false;
  }
  Restore();
  return result;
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
    std::string why;
    if (!files_.Stage(vela::NativePath(doc_.WorkFolder(), kAreaFiles[a].Define), std::move(bytes), &why))
      throw EDefineApply(why);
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
    if (change_.TopLevelHeld[static_cast<std::size_t>(area)] || !root.ShowLevel(rec.Parent))
      throw EDefineApply("level before " + std::to_string(rec.Parent) + " not written");
    CheckWrites();
    if (root.IsLayoutView()) {
      if (root.EditorMode()) root.CloseEditor(true);
      root.SwitchLayoutView(false, false);
    }
    ApplyStrokesToSheet(strokes, root);
    CheckWrites();
    if (!root.ShowLevel(-1)) throw EDefineApply("level " + std::to_string(rec.Parent) + " not written");
    CheckWrites();
    host_.Step();
  }
  if (!root.ShowLevel(-1)) throw EDefineApply("root level not written");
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
    std::string why;
    if (!files_.Stage(file, target.TakeData(), &why)) throw EDefineApply(why);
  }
}

}  // namespace

TDefineResult ApplyDefinition(TDocument& doc, TDefineChange change, TDefineHost& host) {
  return TDefineRun(doc, change, host).Run();
}
