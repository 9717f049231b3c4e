// Saving a document window: the questions by save kind, open mode and version, the shown levels
// and side files written back into the work folder, the tables closed, the undo-marked rows
// purged and the folder archived over the document file (app/DocumentPack.h).
#include "app/CalcMain.h"
#include "document/DocumentPack.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "document/SavePlan.h"
#include "controls/RecentFilesMenu.h"
#include "controls/StatusProgressBar.h"
#include "data/DBTreeView.h"
#include "foundation/FileHelpers.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QTabWidget>

namespace fs = std::filesystem;
using namespace navsteps;

namespace {

constexpr const char* kExtentFiles[kAreaCount] = {"MITEXTENT.VQV", "TANEXTENT.VQV", "SYNEXTENT.VQV"};
constexpr const char* kUndoFiles[] = {"TITLUNDO.UND", "MITUNDO.UND", "TANUNDO.UND", "SYNUNDO.UND"};

// Whether the area holds at least one live data row.
bool AreaHasRows(TMDIChild& w, int area) {
  if (auto* tree = dynamic_cast<TCustomDBTreeView*>(w.Tree(area))) return tree->HasRows();
  vela::TTable& t = w.Refer(area);
  if (!t.Active()) return false;
  try {
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("UNDO").AsInteger() == 0 && t.FieldByName("LINE").AsInteger() >= 1 &&
          t.FieldByName("PARENT").AsInteger() >= 0)
        return true;
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcApp(), std::string("data rows not counted: ") + e.what());
  }
  return false;
}

enum class TDialogResult { Chosen, Refused, Cancelled };

// The caption of the deepest page whose level could not be written back: a failed write
// leaves the level shown and its sheet modified. Empty when every level was written.
QString UnwrittenLevel(TMDIChild& w, int area) {
  for (int page = kLevelPages - 1; page >= 1; --page) {
    const TDBSheet* sheet = w.MadeLevelSheet(area, page);
    if (!sheet || !sheet->LevelShown() || !sheet->Modified()) continue;
    const QString caption = w.PageCtrl(area)->tabText(page);
    return caption.isEmpty() ? QString("(%1)").arg(page) : caption;
  }
  return {};
}

}  // namespace

fs::path TMDIChild::CaptionPath() const { return fs::path(windowTitle().toStdString()); }

bool TMDIChild::CheckTargetPath(const fs::path& path, bool forSaving) {
  return ::CheckTargetPath(path, forSaving, CaptionPath(),
                           [this](const fs::path& p) { return main_->FindOpenDocument(p, true, false); });
}

void TMDIChild::ArchiveProgress(int percent) {
  if (percent > 0 && percent < main_->ProgressBar()->maximum()) main_->SetProgress(percent);
}

bool TMDIChild::FlushSideFiles(bool full, QString* unwrittenLevel) {
  for (int area = 0; area < kAreaCount; ++area) {
    if (SheetCtrlOf(area).Defines().GetCount() == 0) continue;
    Busy = true;
    ShowLevelPage(area, ActivePage(area), -1, {}, sfTotals | sfWriteBack);
    Busy = false;
    if (!unwrittenLevel) continue;
    *unwrittenLevel = UnwrittenLevel(*this, area);
    if (!unwrittenLevel->isEmpty()) return false;
  }
  TitleUndoCtrl.Clear(nullptr);
  for (int area = 0; area < kAreaCount; ++area) UndoCtrlOf(area).Clear(nullptr);
  for (const char* name : kUndoFiles) {
    std::error_code ec;
    fs::remove(vela::NativePath(WorkFolder, name), ec);
    if (ec) qCWarning(lcApp) << "undo file not deleted:" << name << ec.message().c_str();
  }
  if (!full) return true;
  bool ok = true;
  std::string why;
  for (int area = 0; area < kAreaCount; ++area)
    MDIVelaInfoCtrl.SetDataFlag(area, AreaHasRows(*this, area) ? 1 : 0);
  if (!MDIVelaInfoCtrl.SaveToFile(vela::NativePath(WorkFolder, "VELAINFO.VLZ"), &why)) {
    qCWarning(lcApp) << "information file not written:" << why.c_str();
    ok = false;
  }
  // The title shows the totals the levels have just passed up.
  RecalcTitleSheet(arMit);
  if (!MitTitleSheet->SaveToFile(vela::NativePath(WorkFolder, "MITTITLE.VQV"), &why)) {
    qCWarning(lcApp) << "title sheet not written:" << why.c_str();
    ok = false;
  }
  for (int area = 0; area < kAreaCount; ++area)
    if (!SheetCtrlOf(area).SaveExtentFile(vela::NativePath(WorkFolder, kExtentFiles[area]), &why)) {
      qCWarning(lcApp) << "extent file not written:" << kExtentFiles[area] << why.c_str();
      ok = false;
    }
  return ok;
}

namespace {

// The save dialog once: the chosen name with ".VLQ", through the target check.
TDialogResult RunSaveDialog(TMDIChild& w, TMainForm& main, fs::path& target) {
  const fs::path start = SaveDialogStartName(w.CaptionPath());
  const fs::path folder = main.DialogFolder();
  const fs::path shown = start.empty() ? folder : folder / start.filename();
  const QString filter = QString::fromUtf8("Vela ﾌｧｲﾙ(*.vlq)");
  const QString startText = QString::fromStdString(shown.string());
  const QString chosen = vela::TDialogService::ChooseSaveFile(&w, startText, filter);
  if (chosen.isEmpty()) return TDialogResult::Cancelled;
  // A name already ending in ".vlq" in any case is kept: on a case-sensitive disk ".VLQ" in its
  // place would be another file beside the one chosen.
  const fs::path picked(chosen.toStdString());
  const fs::path path = SaveDialogStartName(picked).empty() ? WithVlqExtension(picked) : picked;
  if (!w.CheckTargetPath(path, true)) return TDialogResult::Refused;
  target = path;
  w.setWindowTitle(QString::fromStdString(path.string()));
  w.OpenMode = TOpenMode::DocumentFile;
  main.SetDialogFolder(path.parent_path());
  return TDialogResult::Chosen;
}

}  // namespace

bool TMDIChild::SaveDocument(TSaveKind kind, bool mayCancel) {
  EndEditingAll(*this);
  const TDocVersion version{MDIVelaInfoCtrl.MajorVersion(), MDIVelaInfoCtrl.MinorVersion(), MDIVelaInfoCtrl.Release()};
  const bool old = IsOldVersion(OpenMode, version);
  int answer = vela::mrNone;
  if (auto q = SaveQuestion(kind, OpenMode, Modified, version, windowTitle().toStdString(), mayCancel))
    answer = ShowMessageDialogUtf8(q->Text, q->DialogType, q->Buttons);
  fs::path target;
  bool newName = false;
  switch (SaveTargetFor(kind, OpenMode, Modified, old, answer)) {
    case TSaveTarget::Stop:
      return false;
    case TSaveTarget::None:
      break;
    case TSaveTarget::Caption:
      target = CaptionPath();
      break;
    case TSaveTarget::Dialog:
      newName = RunSaveDialog(*this, *main_, target) == TDialogResult::Chosen;
      break;
    case TSaveTarget::DialogUntilChosen:
      for (;;) {
        const TDialogResult r = RunSaveDialog(*this, *main_, target);
        if (r == TDialogResult::Chosen) {
          newName = true;
          break;
        }
        if (r == TDialogResult::Cancelled) {
          if (mayCancel) return false;
          // The user asked to keep the edits and the session ends: the folder stays to reopen.
          KeepWorkFolder();
          break;
        }
      }
      break;
  }
  if (kind != skClose && target.empty()) return true;

  bool sideFiles = true;
  int nextTan = -1, nextSyn = -1;
  if (!target.empty()) {
    if (RecalcNeeded) Recalculate(0, {});
    QString unwritten;
    sideFiles = FlushSideFiles(true, &unwritten);
    if (!unwritten.isEmpty()) {
      // An archive without the rows the sheet still holds would be reported as saved: the
      // document file stays as it was and the rows stay in the sheet, to be saved again.
      ArchiveError = true;
      doc_->NoteChange(TDocChange::LevelNotWritten);
      ShowMessageDialogUtf8("「" + unwritten.toStdString() + "」のデータを書き込めません。\r\n\r\n保存を中止しました。",
                            vela::mtError, vela::mbOK);
      if (kind != skClose) return true;
      if (mayCancel) return false;
      KeepWorkFolder();  // the session ends: what was written stays in the folder for a reopening
      return true;
    }
    nextTan = GetNewID(arTan);
    nextSyn = GetNewID(arSyn);
  } else {
    (void)FlushSideFiles(false);  // true: only the full flush or an asked-for level can fail
  }
  CloseTables();
  if (target.empty()) {
    // A reopened folder holds edits no document file has: it stays to be reopened again.
    if (OpenMode == TOpenMode::ReopenedFolder) KeepWorkFolder();
    return true;
  }

  std::string why;
  // Without a readable highest ID nothing of that table may go: -1 would keep none.
  if (nextTan < 0) nextTan = HighestRecordId(WorkFolder, "TANDATA.DB", &why) + 1;
  if (nextSyn < 0) nextSyn = HighestRecordId(WorkFolder, "SYNDATA.DB", &why) + 1;
  if (nextTan < 0 || nextSyn < 0 || !PurgeUndoRows(WorkFolder, -1, nextTan - 1, nextSyn - 1, &why))
    qCWarning(lcApp) << "undo rows not purged:" << why.c_str();  // every reader skips them

  main_->ProgressBar()->setMaximum(100);
  main_->SetProgressSteps(0);
  main_->SetProgress(0);
  ArchiveError = false;
  bool saved = false;
  if (!sideFiles) {
    ArchiveError = true;
    ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), vela::mtError, vela::mbOK);
  } else {
    TPackOptions options;
    options.Kind = TPackKind::Document;
    options.OnProgress = [this](int percent) { ArchiveProgress(percent); };
    saved = SaveWorkFolder(WorkFolder, target, options);
    ArchiveError = !saved;
  }
  main_->SetProgress(100);

  bool result = true;
  if (!saved && kind == skClose) {
    if (mayCancel)
      result = false;
    else
      KeepWorkFolder();  // the session ends: what was typed stays in the folder for a reopening
  }
  if (!(result && (kind == skClose || kind == skOptimise))) {
    std::string reason;
    if (!OpenTables(&reason)) {
      qCWarning(lcApp) << "tables not reopened after the save:" << reason.c_str();
      ShowMessageDialog(vela::SjisFromUtf8("データファイルに異常があります。"), vela::mtError, vela::mbOK);
    }
  }
  if (saved) {
    if (newName || OpenMode == TOpenMode::NewDocument) main_->HistoryMenu()->AddHistory(CaptionPath().string());
    doc_->NoteStored();
    OpenMode = TOpenMode::DocumentFile;
  }
  return result;
}
