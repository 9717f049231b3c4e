// Loading a document from its work folder: the information file and the version rule, the
// column definitions, the tables and side files, the trees and the title sheet.
#include "document/Document.h"

#include "document/DefineMark.h"
#include "document/DocumentLog.h"
#include "document/TreeReadsAhead.h"
#include "foundation/RecordStream.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

namespace fs = std::filesystem;

namespace {

// A file of the work folder, found ignoring case as the system names it.
fs::path InFolder(const fs::path& folder, const char* name) { return vela::NativePath(folder, name); }

}  // namespace

void TDocument::Tell(TDocumentHost& host, TDocText id, const std::string& why) {
  if (!why.empty()) qCWarning(lcDocument) << "document not loaded:" << why.c_str();
  (void)host.Ask(DocNotice(id));
}

bool TDocument::VersionAllows(TOpenMode mode, TDocumentHost& host) {
  const int major = velaInfo_.MajorVersion(), minor = velaInfo_.MinorVersion(), release = velaInfo_.Release();
  if (major < 2) {
    (void)host.Ask(DocNotice(TDocText::ConvertFirst, major, minor, release));
    return false;
  }
  if (major > 2 || minor > 0) {
    (void)host.Ask(DocNotice(TDocText::ProgramTooOld, major, minor, release));
    return false;
  }
  if (mode != TOpenMode::NewDocument && release > 1)
    return host.Ask(DocNotice(TDocText::AdditionsMayBeLost, major, minor, release)) == vela::mrYes;
  return true;
}

// Up to the cell formats: the information file, the definitions, the tables and extents.
bool TDocument::ReadSettings(TOpenMode mode, TDocumentHost& host) {
  velaInfo_.ScanLayoutFiles(workFolder_);
  std::string why;
  if (!velaInfo_.LoadFromFile(InFolder(workFolder_, kInfoFile), &why)) {
    tablePrefetch_.reset();  // the files read ahead go before the message
    Tell(host, TDocText::DataDamaged, why);
    return false;
  }
  if (mode == TOpenMode::NewDocument)
    for (int area = 0; area < kAreaCount; ++area) velaInfo_.SetDataFlag(area, 0);
  if (!VersionAllows(mode, host)) {
    tablePrefetch_.reset();
    return false;
  }

  for (int area = 0; area < kAreaCount; ++area)
    // Damaged: no definitions, so the area cannot be edited (missing: none to begin with).
    (void)SheetCtrlOf(area).LoadDefineFile(InFolder(workFolder_, kAreaFiles[area].Define));
  Area(arMit).TreeTitle = velaInfo_.MitTitle();
  Area(arTan).TreeTitle = velaInfo_.TanTitle();
  Area(arSyn).TreeTitle = vela::SjisFromUtf8("(拡張シート)");
  for (int area = 0; area < kAreaCount; ++area) {
    const std::string field = SheetCtrlOf(area).GetTreeFieldName();
    if (!field.empty()) Area(static_cast<std::size_t>(area)).TreeTextField = field;
  }
  if (!OpenTables(&why)) {
    Tell(host, TDocText::DataDamaged, why);
    return false;
  }
  if (!CheckRecordIDs(&why)) {
    CloseTables();
    Tell(host, TDocText::DataDamaged, why);
    return false;
  }
  for (int area = 0; area < kAreaCount; ++area)
    (void)SheetCtrlOf(area).LoadExtentFile(InFolder(workFolder_, kAreaFiles[area].Extent));  // else the defaults
  return true;
}

bool TDocument::Load(const fs::path& folder, TOpenMode mode, TDocumentHost& host) {
  workFolder_ = folder;
  openMode_ = mode;
  if (HasDefineMark(folder)) {
    // A definition step left part way: finished or undone before anything is read, so that
    // definitions and rows match. What was read ahead may be read from files it replaces.
    tablePrefetch_.reset();
    treeReads_.reset();
    std::string why;
    if (SettleDefineMark(folder, false, &why) == TMarkSettled::Failed) {
      Tell(host, TDocText::DataDamaged, why);
      return false;
    }
  }
  if (!ReadSettings(mode, host)) return false;
  const int base = mode == TOpenMode::DocumentFile ? 100 : 0;
  host.LoadProgress(base + 20);
  // An unreadable list keeps its file and stands in with the defaults; a list not written back
  // is written whole with its next entry.
  if (!gridCtrl_.LoadAll(true)) qCWarning(lcDocument) << "font or format list not read or not written back";
  (void)gridCtrl_.LoadRates();  // missing: no rates; damaged: none either
  host.LoadProgress(base + 30);
  try {
    // An area the host shows later is read when first wanted: most sittings never show the
    // reference and extended areas. Its table has passed its check with the others above.
    for (int area = 0; area < kAreaCount; ++area) {
      Area(area).TreePending = host.ReadsAreaLater(area);
      if (!Area(area).TreePending) RebuildTree(area);
      host.LoadProgress(base + 40 + 10 * area);
    }
    ReleaseTreeReadsOnceRead();
    for (int area = 0; area < kAreaCount; ++area) {
      host.ShowTopLevel(area);
      host.LoadProgress(base + 70 + 10 * area);
    }
    if (titleSheet_) {
      TSpreadSheet::TSheetLoadResult title = TSpreadSheet::TSheetLoadResult::Missing;
      // Its formulas are computed as it is read: on the top level, which the load only reads.
      WithTitleTopLevel(TTopLevelAfter::Discard,
                        [&](TTitleTop) { title = titleSheet_->LoadFromFile(InFolder(workFolder_, kTitleSheetFile)); });
      // A damaged title sheet would be saved back empty: the document is not loaded.
      if (title == TSpreadSheet::TSheetLoadResult::Damaged) throw EReadError("MITTITLE.VQV is damaged");
    }
  } catch (const vela::ETableError& e) {
    CloseTables();
    Tell(host, TDocText::DataDamaged, e.what());
    return false;
  } catch (const EReadError& e) {
    CloseTables();
    Tell(host, TDocText::DataDamaged, e.what());
    return false;
  }
  if (titleSheet_) titleSheet_->SetTracking(true);
  const std::vector<fs::path> undo = UndoFiles();
  titleUndoCtrl_.SetUndoFileName(undo[0]);
  for (int area = 0; area < kAreaCount; ++area)
    UndoCtrlOf(area).SetUndoFileName(undo[static_cast<std::size_t>(area) + 1]);
  return true;
}

std::vector<fs::path> TDocument::UndoFiles() const {
  std::vector<std::string_view> names{kTitleUndoFile};
  for (int area = 0; area < kAreaCount; ++area) names.emplace_back(kAreaFiles[area].Undo);
  return vela::NativePaths(workFolder_, names);  // missing ones all from one listing
}

bool TDocument::SettleAfterLoad(TOpenMode mode, TDocumentHost& host) {
  if (mode == TOpenMode::NewDocument) {
    NoteChange(TDocChange::NewDocument);
    return false;
  }
  NoteStored();
  // A folder left by an abnormal end holds every typed cell, but the totals above them (owning
  // rows, the top level, the title) only as far as a level was left or saved.
  bool recalc = mode == TOpenMode::ReopenedFolder || (velaInfo_.Flags() & kVelaInfoRecalcOnOpen) != 0;
  const int program = velaInfo_.ProgNumber();
  if (!recalc && program != kVelaProgram && program >= 1000)
    recalc = host.Ask(DocNotice(TDocText::ForeignProgram)) == vela::mrYes;
  if (!recalc) return false;
  velaInfo_.SetFlags(0);
  std::string why;
  if (!velaInfo_.SaveToFile(InFolder(workFolder_, kInfoFile), &why))
    qCWarning(lcDocument) << "information file not rewritten:" << why.c_str();  // the next save writes it
  return true;
}

void TDocument::RebuildTree(int area) {
  TLevelTree* tree = TreeWidget(area);
  Area(area).TreePending = false;
  if (!tree) return;
  const auto a = static_cast<std::size_t>(area);
  // One rebuild: the setters of the field and the title would each rebuild as well.
  TCustomDBTreeView::TTreeRead read;
  if (treeReads_ && treeReads_->Take(area, Table(area), read))
    tree->RebuildWith(Area(a).TreeTextField, Area(a).TreeTitle, std::move(read));
  else
    tree->RebuildWith(Area(a).TreeTextField, Area(a).TreeTitle);
  // Rows that own each other (or hang below a record no level shows) are reached from no level:
  // the totals would leave them out, so the table is taken for damaged.
  if (const int lost = tree->UnreachableCount(); lost > 0)
    throw EReadError(std::to_string(lost) + " records of " + kAreaFiles[area].Table + " are reached from no level");
}
