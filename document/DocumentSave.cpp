// Saving a document: the side files written back into the work folder, the tables closed, the
// undo-marked rows purged, the folder archived over the document file, the tables reopened.
#include "document/Document.h"

#include "document/DefineMark.h"
#include "document/DocumentLog.h"
#include "document/DocumentPack.h"
#include "document/LevelPages.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "sheet/SSheet.h"

namespace fs = std::filesystem;

bool TDocument::AreaHasRows(int area) {
  // A tree built from the table knows; one never built (the tables opened without a load, or
  // an area not read yet) does not.
  if (const TLevelTree* tree = MadeTree(area); tree && tree->topLevelItemCount() > 0) return tree->HasRows();
  vela::TTable& t = Refer(area);
  if (!t.Active()) return false;
  try {
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("UNDO").AsInteger() == 0 && t.FieldByName("LINE").AsInteger() >= 1 &&
          t.FieldByName("PARENT").AsInteger() >= 0)
        return true;
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("data rows not counted: ") + e.what());
  }
  return false;
}

bool TDocument::WriteBackShownLevels(TDocumentHost& host, bool stopOnUnwritten) {
  for (int area = 0; area < kAreaCount; ++area) {
    TShownPages& pages = ShownPages(area);
    // An area never read has nothing to write back: its table is as it was stored.
    if (SheetCtrlOf(area).Defines().GetCount() == 0 || !pages.MadeSheet(1)) continue;
    SettleAndShowChain(pages, {}, {.Level = pages.CurrentPage(), .WriteBack = true});
    const int page = stopOnUnwritten ? pages.UnwrittenPage() : 0;
    if (page == 0) continue;
    // An archive without the rows the sheet still holds would be reported as saved: the
    // document file stays as it was and the rows stay in the sheet, to be saved again.
    NoteChange(TDocChange::LevelNotWritten);
    const std::string caption = pages.Caption(page);
    (void)host.Ask(LevelNotSavedNotice(caption.empty() ? "(" + std::to_string(page) + ")" : caption, DamagedTable()));
    return false;
  }
  return true;
}

bool TDocument::FlushSideFiles(bool full) {
  ClearUndoSteps();
  for (const fs::path& file : UndoFiles()) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) qCWarning(lcDocument) << "undo file not deleted:" << file.filename().c_str() << ec.message().c_str();
  }
  if (!full) return true;
  // The archive made from them next is synced before it replaces the document file: until then
  // the document file is the copy that counts.
  vela::TUnsyncedReplaces unsynced(workFolder_);
  bool ok = true;
  std::string why;
  // A definition whose side files did not all reach their place: put there now, or nothing is
  // archived.
  if (SettleDefineMark(workFolder_, true, &why) == TMarkSettled::Failed) {
    qCWarning(lcDocument) << "definition step not finished:" << why.c_str();
    ok = false;
  }
  for (int area = 0; area < kAreaCount; ++area) velaInfo_.SetDataFlag(area, AreaHasRows(area) ? 1 : 0);
  if (!velaInfo_.SaveToFile(vela::NativePath(workFolder_, kInfoFile), &why)) {
    qCWarning(lcDocument) << "information file not written:" << why.c_str();
    ok = false;
  }
  if (!SaveTitleSheet(&why)) {
    qCWarning(lcDocument) << "title sheet not written:" << why.c_str();
    ok = false;
  }
  for (int area = 0; area < kAreaCount; ++area)
    if (!SheetCtrlOf(area).SaveExtentFile(vela::NativePath(workFolder_, kAreaFiles[area].Extent), &why)) {
      qCWarning(lcDocument) << "extent file not written:" << kAreaFiles[area].Extent << why.c_str();
      ok = false;
    }
  return ok;
}

bool TDocument::SaveTitleSheet(std::string* why) {
  const fs::path file = vela::NativePath(workFolder_, kTitleSheetFile);
  bool ok = true;
  try {
    WithTitleTopLevel(TTopLevelAfter::WriteBack, [&](TTitleTop top) {
      // A title that cannot read the top level keeps its file as it was loaded; the window has
      // recalculated its title page on the levels it wrote back.
      if (top == TTitleTop::Missing) return;
      if (top == TTitleTop::Held && gridCtrl_.SharedState() != 1) titleSheet_->RecalcAll();
      ok = titleSheet_->SaveToFile(file, why);
    });
  } catch (const vela::ETableError& e) {
    // The top level not read: the file keeps the title as it was loaded.
    vela::LogCaught(lcDocument(), std::string("top level not read for the title sheet: ") + e.what());
  }
  return ok;
}

// Only while a page keeps the top level the title reads: with none, the save writes it.
bool TDocument::WriteTitleThrough() {
  if (!ShownTopPage()) return true;
  // Not synced, as the save's side files are not: the rename leaves the old file or the new one
  // whole, and the save syncs what it archives.
  vela::TUnsyncedReplaces unsynced(workFolder_);
  std::string why;
  const bool ok = titleSheet_->SaveToFile(vela::NativePath(workFolder_, kTitleSheetFile), &why);
  if (!ok) qCWarning(lcDocument) << "title sheet not written:" << why.c_str();
  NoteFolderWrite(ok);
  return ok;
}

TSaveResult TDocument::Save(const fs::path& target, const TSaveOptions& options, TDocumentHost& host) {
  int keepTan = HighestID(arTan);
  int keepSyn = HighestID(arSyn);
  // The files stay connected while closed: opened again below, they are not read and checked
  // whole a second time.
  vela::TTableFilesKept kept({&attribTable_, &Refer(arMit), &Refer(arTan), &Refer(arSyn)});
  CloseTables();
  std::string why;
  // Without a readable highest ID nothing of that table may go: -1 would keep none.
  if (keepTan < 0) keepTan = HighestRecordId(workFolder_, kAreaFiles[arTan].Table, &why);
  if (keepSyn < 0) keepSyn = HighestRecordId(workFolder_, kAreaFiles[arSyn].Table, &why);
  if (keepTan < 0 || keepSyn < 0 || !PurgeUndoRows(workFolder_, -1, keepTan, keepSyn, &why))
    qCWarning(lcDocument) << "undo rows not purged:" << why.c_str();  // every reader skips them

  host.SaveProgress(0);
  bool saved = false;
  if (!options.SideFilesWritten) {
    (void)host.Ask(DocNotice(TDocText::SideFilesNotSaved));
  } else {
    TPackOptions pack;
    pack.Kind = TPackKind::Document;
    pack.OnProgress = [&host](int percent) { host.SaveProgress(percent); };
    saved = SaveWorkFolder(workFolder_, target, pack);
  }
  host.SaveProgress(100);

  const bool reopen = options.Tables == TTablesAfterSave::Reopened ||
                      (options.Tables == TTablesAfterSave::ReopenedIfFailed && !saved);
  if (reopen && !OpenTables(&why)) {
    qCWarning(lcDocument) << "tables not reopened after the save:" << why.c_str();
    (void)host.Ask(DocNotice(TDocText::TablesNotReopened));
  }
  if (saved) {
    NoteStored();
    openMode_ = TOpenMode::DocumentFile;
  }
  return saved ? TSaveResult::Saved : TSaveResult::Failed;
}
