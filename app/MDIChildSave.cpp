// Saving a document window: the questions by save kind, open mode and version, the save dialog,
// the shown levels written back; the document writes its side files, closes its tables, purges
// and archives the work folder and opens the tables again (document/DocumentSave.cpp).
#include "app/CalcMain.h"
#include "document/DocumentHost.h"
#include "document/DocumentPack.h"
#include "app/MDIChild.h"
#include "app/MDIChildHost.h"
#include "app/MDIChildNav.h"
#include "document/SavePlan.h"
#include "document/WorkFolders.h"
#include "controls/RecentFilesMenu.h"
#include "controls/StatusProgressBar.h"
#include "data/DBTreeView.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QTabWidget>

namespace fs = std::filesystem;
using namespace navsteps;

namespace {

enum class TDialogResult { Chosen, Refused, Cancelled };

}  // namespace

fs::path TMDIChild::CaptionPath() const { return fs::path(windowTitle().toStdString()); }

fs::path TMDIChild::DocumentFile() const {
  return doc_->OpenMode() == TOpenMode::ReopenedFolder ? SourceDocumentOf(doc_->WorkFolder()) : CaptionPath();
}

bool TMDIChild::CheckTargetPath(const fs::path& path, bool forSaving) {
  return ::CheckTargetPath(path, forSaving, CaptionPath(),
                           [this](const fs::path& p) { return main_->FindOpenDocument(p, true, false); });
}

void TMDIChild::ArchiveProgress(int percent) {
  if (percent > 0 && percent < main_->ProgressBar()->maximum()) main_->SetProgress(percent);
}

bool TMDIChild::FlushSideFiles(bool full, bool* levelUnwritten) {
  busy_ = true;  // the page changes of the write-back are its own
  TWindowDocumentHost host(*this);
  const bool written = doc_->WriteBackShownLevels(host, levelUnwritten != nullptr);
  busy_ = false;
  if (levelUnwritten) *levelUnwritten = !written;
  if (!written) return false;
  // The title shows the totals the levels have just passed up.
  if (full) RecalcTitleSheet(arMit);
  return doc_->FlushSideFiles(full);
}

namespace {

// The save dialog once: the chosen name with ".VLQ", through the target check. shownPath: the
// document file the window shows.
TDialogResult RunSaveDialog(TMDIChild& w, TMainForm& main, const fs::path& shownPath, const fs::path& documentFile,
                            fs::path& target) {
  const fs::path start = SaveDialogStartName(shownPath);
  const fs::path folder = main.DialogFolderFor(documentFile);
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
  w.Document().SetOpenMode(TOpenMode::DocumentFile);
  if (!MarkSourceDocument(w.Document().WorkFolder(), path))
    qCWarning(lcApp) << "document name not kept in its work folder:" << w.Document().WorkFolder().c_str();
  main.SetDialogFolder(path.parent_path());
  return TDialogResult::Chosen;
}

}  // namespace

TSaveResult TMDIChild::SaveDocument(TSaveKind kind, bool mayCancel) {
  EndEditingAll(*this);
  doc_->FollowDueLinks();  // what was just written reaches its linked rows before they are saved
  const TDocVersion version{doc_->VelaInfo().MajorVersion(), doc_->VelaInfo().MinorVersion(), doc_->VelaInfo().Release()};
  const bool old = IsOldVersion(doc_->OpenMode(), version);
  int answer = vela::mrNone;
  if (auto q = SaveQuestion(kind, doc_->OpenMode(), doc_->Modified(), version, windowTitle().toStdString(), mayCancel))
    answer = ShowMessageDialogUtf8(q->Text, q->DialogType, q->Buttons);
  fs::path target;
  bool newName = false;
  switch (SaveTargetFor(kind, doc_->OpenMode(), doc_->Modified(), old, answer)) {
    case TSaveTarget::Stop:
      return TSaveResult::Stopped;
    case TSaveTarget::None:
      break;
    case TSaveTarget::Caption:
      target = CaptionPath();
      break;
    case TSaveTarget::Dialog:
      newName = RunSaveDialog(*this, *main_, CaptionPath(), DocumentFile(), target) == TDialogResult::Chosen;
      break;
    case TSaveTarget::DialogUntilChosen:
      for (;;) {
        const TDialogResult r = RunSaveDialog(*this, *main_, CaptionPath(), DocumentFile(), target);
        if (r == TDialogResult::Chosen) {
          newName = true;
          break;
        }
        if (r == TDialogResult::Cancelled) {
          if (mayCancel) return TSaveResult::Stopped;
          // The user asked to keep the edits and the session ends: the folder stays to reopen.
          doc_->KeepWorkFolder();
          break;
        }
      }
      break;
  }
  if (kind != skClose && target.empty()) return TSaveResult::Unsaved;

  bool sideFiles = true;
  if (!target.empty()) {
    if (doc_->RecalcNeeded()) Recalculate(0, {});
    bool unwritten = false;
    sideFiles = FlushSideFiles(true, &unwritten);
    if (unwritten) {
      // A session that ends keeps what was written in the folder for a reopening.
      if (kind == skClose && !mayCancel) doc_->KeepWorkFolder();
      return TSaveResult::Failed;
    }
  } else {
    (void)FlushSideFiles(false);  // true: only the full flush or an asked-for level can fail
    doc_->CloseTables();
    // No gives the edits up (a reopened folder is always asked about: it was recalculated on
    // opening), and the folder goes with a clean close; one kept for a reopening keeps them.
    if (!doc_->WorkFolderKept()) doc_->DiscardChanges();
    return TSaveResult::Unsaved;
  }

  const bool history = newName || doc_->OpenMode() == TOpenMode::NewDocument;
  TSaveOptions options;
  options.SideFilesWritten = sideFiles;
  if (kind == skOptimise)
    options.Tables = TTablesAfterSave::Closed;
  else if (kind == skClose)
    options.Tables = mayCancel ? TTablesAfterSave::ReopenedIfFailed : TTablesAfterSave::Closed;
  TWindowDocumentHost host(*this);
  const TSaveResult result = doc_->Save(target, options, host);
  if (result == TSaveResult::Saved && history) main_->AddRecentFile(CaptionPath());
  // The session ends: what was typed stays in the folder for a reopening.
  if (result == TSaveResult::Failed && kind == skClose && !mayCancel) doc_->KeepWorkFolder();
  return result;
}
