#pragma once
// One open document without its window: the work folder with its tables and side files, the
// three areas (document, reference and extended sheets), each with its two table cursors,
// column definitions, undo controller and level layout controllers, the cell-format pool, the
// information file, each area's tree and the title sheet, and whether the document has changed
// since it was loaded or saved. The trees and the title sheet are widgets made without a parent:
// the document window (app/TMDIChild) places them in its docks and pages while it shows the
// document and drives it; tests and benchmarks drive it alone and never show them.
#include "data/DBTreeView.h"
#include "data/VelaInfoCtrl.h"
#include "document/DocumentHost.h"
#include "document/SavePlan.h"
#include "document/WorkFolders.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "document/LevelWalk.h"
#include "grid/ExtGrid.h"
#include "platform/Table.h"
#include "platform/TableChanges.h"
#include "platform/TablePrefetch.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TComputeChain;
class TLevelPages;
class TShownPages;
struct TChainMove;
class TCustumDBSheet;
class TDBSheet;
class TSpreadSheet;
class TSystemCtrl;
class TTreeReadsAhead;

// The tree of an area's levels.
using TLevelTree = TDBTreeView;

// The cell field whose text captions a tree's nodes when the area's definitions name none.
inline constexpr const char* kDefaultTreeTextField = "0";
constexpr int kSheetRows = 1003;
constexpr int kPlainCols = 63;
// The program number this program writes into the information file.
constexpr std::int16_t kVelaProgram = 600;

// What changed a document: each edit that the document's change notice hears of.
enum class TDocChange {
  SheetEdited,       // a sheet's cells or rows (the sheet's own update notice)
  SheetSized,        // a column width or row height
  SheetCommand,      // a row or column command of the sheet commands
  LevelNotWritten,   // rows a level could not write back stay in its sheet, to be written again
  TreeStructure,     // records of a tree deleted or moved
  Imported,          // area text brought in
  Layout,            // a level's layout chosen, reset or edited
  Settings,          // simulation rates or level information
  PrintSettings,     // page setup or the title sheet's print range
  Definition,        // the database definition applied
  NewDocument,       // made from a template, never saved
  RecalculatedOnOpen,
};

// What a whole-document recalculation does besides recalculating.
struct TRecalcOptions {
  bool SearchFaults = false;   // stops at the first level holding a fault and shows it
  bool RoundingCheck = false;  // numbers their display rounds count as faults too
  bool SuspendTrees = false;   // the trees do not follow the walk over the levels
};

// Where a whole-document recalculation stopped: the fault (0 none, 1 an error value, 2 a
// number rounded by its display, 3 a column total so rounded), the area, the chain of owners
// down to the level that holds it and its cell.
struct TRecalcResult {
  int Fault = 0;
  int Area = -1;
  TLevelChain Chain;
  TGridRect Rect{-1, -1, -1, -1};
};

// An area's levels as read for a recalculation, with the state of its table then.
struct TAreaLevels {
  std::vector<TLevelChain> Levels;
  std::optional<vela::TChangeMark> Mark;
  std::string TreeField;  // the captions' field when read
};

// What becomes of the tables after a save (document/DocumentSave.cpp).
enum class TTablesAfterSave {
  Reopened,         // the document stays open
  Closed,           // the document closes (or is optimised) after it
  ReopenedIfFailed, // a close the user may still cancel: open again when the save failed
};

// What a save did: the document file written; nothing written, by the user's answer or as
// nothing needed it (a close goes on); a write failed, the user told and the document file left
// as it was; the user stopped the command (a close does not go on).
enum class TSaveResult { Saved, Unsaved, Failed, Stopped };

struct TSaveOptions {
  // False: a side file could not be written; nothing is archived and the user is told.
  bool SideFilesWritten = true;
  TTablesAfterSave Tables = TTablesAfterSave::Reopened;
};

class TDocument {
 public:
  TDocument();
  // Closes the tables.
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // The cell-format pool's table, the title sheet's undo steps, the cell-format pool and the
  // information file.
  vela::TTable& AttribTable() { return attribTable_; }
  TUndoRedoCtrl& TitleUndoCtrl() { return titleUndoCtrl_; }
  TGridCtrl& GridCtrl() { return gridCtrl_; }
  const TGridCtrl& GridCtrl() const { return gridCtrl_; }
  TVelaInfoCtrl& VelaInfo() { return velaInfo_; }
  const TVelaInfoCtrl& VelaInfo() const { return velaInfo_; }

  // An area's level table in PARENT;LINE order (index "I_PLINE") and its cursor in ID order.
  vela::TTable& Table(int area);
  vela::TTable& Refer(int area);
  TSheetCtrl& SheetCtrlOf(int area);
  TUndoRedoCtrl& UndoCtrlOf(int area);
  // The undo steps of the title sheet and of every area cleared.
  void ClearUndoSteps();
  // The tree of an area's levels (null for another area); built from the table by the load, or
  // for an area the load's host reads later, here when first asked for.
  TLevelTree* Tree(int area) const;
  // The same as it stands, read or not, made when first asked for: for placing and clearing it.
  TLevelTree* TreeWidget(int area) const;
  // The same, null while it is not made yet.
  TLevelTree* MadeTree(int area) const;
  // The area's tree waits to be read from its table.
  bool TreePending(int area) const;
  // Told of each tree as it is made, for a window to place and wire it.
  std::function<void(int area)> OnTreeMade;
  // The program's settings the level sheets and the title sheet follow; none without a program.
  TSystemCtrl* SystemCtrl() const { return system_; }
  void SetSystemCtrl(TSystemCtrl* system);
  // The layout controller of a level page (1..10) of the document or reference area, made on
  // first use; null for the extended area (its levels have no layouts) and other pages.
  TLayoutCtrl* LayoutCtrlOf(int area, int page);
  // A layout controller of the document's own for a sheet that is not a level page's.
  std::unique_ptr<TLayoutCtrl> MakeLayoutCtrl();
  // What a level sheet of the area on page 1..10 needs from the document: its tables, column
  // definitions, undo controller, tree, cell formats and settings, new record IDs and undo
  // generations, its layout, and the change notice for its updates and failed writes. The
  // window adds what its pages show and answer on top; the recalculation's sheets take it alone.
  void ConfigureLevelSheet(TDBSheet& sheet, int area, int page);
  // The columns a level sheet of the area has: its data fields after the fixed columns, or the
  // plain sheet's (also with forcePlain).
  int LevelColumnCount(int area, bool forcePlain = false);

  // Recalculates an area of the document (document/DocumentRecalc.cpp); a whole document is
  // recalculated area by area in kRecalcOrder: the extended area, then the reference area (which
  // the document rows link to), then the document area. Each level of an area is computed once
  // on a sheet that is never shown, in tree order, so that its totals reach its owning row when
  // the walk leaves it; what changed is written back. With SearchFaults the walk stops at the
  // first level holding a fault. step: after each level.
  TRecalcResult RecalculateArea(int area, const TRecalcOptions& options, const std::function<void()>& step = {});
  // The same over a walk the caller read (LevelWalkOf) for the area.
  TRecalcResult RecalculateArea(int area, const std::vector<TLevelChain>& walk, const TRecalcOptions& options,
                                const std::function<void()>& step = {});
  // The levels of the area in the order a recalculation walks them.
  std::vector<TLevelChain> LevelWalkOf(int area);
  TAreaLevels ReadAreaLevels(int area);
  // Reads them again when the area's table may have been written since.
  void RefreshAreaLevels(int area, TAreaLevels& levels);

  // Loads the document of a work folder (document/DocumentLoad.cpp): the information file and
  // its version rule (the host asks where the rule asks), the column definitions, the tables,
  // the extents, the cell formats and rates, the trees and the title sheet where the document
  // has them (the host showing each area's top level between), the undo files' names. False
  // when it may not or cannot be loaded: the host has told the user why, the tables are closed.
  [[nodiscard]] bool Load(const std::filesystem::path& folder, TOpenMode mode, TDocumentHost& host);
  // After the load the document is as stored (a new one: changed), unless it is to be
  // recalculated at once: it is a work folder reopened after an abnormal end, its information
  // file asks for it, or the user does for a document another program wrote. True then, the
  // request cleared from the information file; the caller recalculates and notes
  // RecalculatedOnOpen, before the document is shown.
  [[nodiscard]] bool SettleAfterLoad(TOpenMode mode, TDocumentHost& host);
  // The area's tree built again from its table, with the title and node field of the load.
  // Throws EReadError when live records are reached from no level (rows that own each other).
  void RebuildTree(int area);
  // The title sheet of the document area. Its formulas read the top level's totals through
  // its tab sheet: the top level's page of the window that shows it, or with no window the
  // top level held on the document area's compute chain while the title is loaded,
  // recalculated and saved.
  TSpreadSheet* TitleSheet() const { return titleSheet_.get(); }
  // An area's sheet of a level page (1..10) as a window shows it, made without a parent for
  // the window to place, wire and give back as it does the trees and the title sheet: page 1 as
  // the top level's page, a deeper one under the page above, which is made first. The one made
  // already when it is.
  TDBSheet* MakePageSheet(int area, int page);
  // The same, null while it is not made.
  TDBSheet* PageSheet(int area, int page) const;
  // The top page of the document area's shown chain: it keeps the top level held between the
  // document's operations, and the title sheet reads it there. Null while no page sheets are
  // made: the top level is then held only for an operation, on the area's own sheets.
  TDBSheet* ShownTopPage() const { return PageSheet(arMit, 1); }
  // The page sheets go, posting the rows they still hold: a window's pages go with it, before
  // its work folder closes.
  void DropPageSheets();
  // The title sheet's edits go into its file at once, as a level's rows go into their table,
  // so that a work folder reopened after an abnormal end has them; only while a window shows
  // it (with none, the save writes it). False when the file could not be written.
  bool WriteTitleThrough();

  // Writes the side files back into the work folder once the level sheets are written back
  // (document/DocumentSave.cpp): the undo steps cleared and their files removed; full, also the
  // information file with the areas' data flags, the title sheet and the extents. False when
  // one of those could not be written.
  [[nodiscard]] bool FlushSideFiles(bool full);
  // Saves the work folder into target after FlushSideFiles: the tables closed, the undo-marked
  // rows purged, the folder archived over target (the host shows progress; the messages of a
  // failure are told), the tables opened again as options say. Saved or Failed; once saved the
  // document is as stored, a document file.
  [[nodiscard]] TSaveResult Save(const std::filesystem::path& target, const TSaveOptions& options, TDocumentHost& host);
  // Whether the area holds at least one live data row.
  bool AreaHasRows(int area);

  // ---- a user's edits ----
  // Each stores, writes through to the work folder, passes totals up where a level is left and
  // notes the change here, whether the level sheet is a window's page or one of the document's
  // own. A cell typed into a level sheet, a row command on it, is stored and written through by
  // the sheet itself: the document ties its write-through, its update notice and its failed
  // writes to the document (ConfigureLevelSheet), and the commands note their change
  // (NoteSheetChange).
  // The area's own level sheets that are never shown: a recalculation walks the area on them,
  // and with no window the title sheet reads the top level held there.
  TComputeChain& ComputeChainOf(int area);
  // The pages an area's levels are shown on: its page sheets, which a window shows through its
  // view while it shows the document (TShownPages::Place).
  TShownPages& ShownPages(int area);
  // The one rule for moving along a chain of levels (document/LevelPages.h, TChainMove): the
  // pages settled from the deepest up, their totals passed up, deeper pages closed, the walk
  // stopped where the owners are held, the chain's levels then shown top down.
  void SettleAndShowChain(TLevelPages& pages, const TLevelChain& chain, const TChainMove& move);
  // Before a save: the shown levels of every area with definitions written back, each deeper
  // page's totals passed up first. False when a level could not be written: its rows stay in
  // its sheet, the change is noted and the host told, naming the level; nothing is to be saved.
  // stopOnUnwritten false: written back as far as they go, nothing told.
  [[nodiscard]] bool WriteBackShownLevels(TDocumentHost& host, bool stopOnUnwritten);
  // What becomes of a level that is left.
  enum class TLeave { Stay, WriteBack, Close };
  // A level left: with an upper level (the one holding its owning row) its totals pass into the
  // owning row first (withTotals: the summed columns too); then it is written back or closed as
  // then says. False when it could not be written: its rows stay in the sheet, marked.
  bool LeaveLevel(TDBSheet& level, TDBSheet* upper, bool withTotals, TLeave then);
  // The title sheet recalculated on the top level's totals, when it reads a top level that is
  // shown and no reference is being pointed.
  void RefreshTitle();
  // The rates and the information file, changed by the settings dialogs, written into the work
  // folder (the information file's change noted); false when the file could not be written.
  [[nodiscard]] bool StoreRates();
  [[nodiscard]] bool StoreInfo();
  // A sheet's settings changed by a command (sizes, print settings, a range action): the sheet is
  // to be written back and the document is modified.
  void NoteSheetChange(TSpreadSheet& sheet, TDocChange what);

  // The work folder the document's tables and side files are in; the second one an optimise
  // builds beside it.
  const std::filesystem::path& WorkFolder() const { return workFolder_; }
  void SetWorkFolder(const std::filesystem::path& folder) { workFolder_ = folder; }
  const std::filesystem::path& SecondWorkFolder() const { return secondWorkFolder_; }
  void SetSecondWorkFolder(const std::filesystem::path& folder) { secondWorkFolder_ = folder; }
  // How the document came to be open; a save under a name makes it a document file.
  TOpenMode OpenMode() const { return openMode_; }
  void SetOpenMode(TOpenMode mode) { openMode_ = mode; }
  // Whether the document must be recalculated before it is saved (a tree or settings change
  // left it so).
  bool RecalcNeeded() const { return recalcNeeded_; }
  void SetRecalcNeeded(bool needed) { recalcNeeded_ = needed; }
  // The tree's root title and the field its nodes show, as the load found them.
  const std::string& TreeTitle(int area) const { return Area(area).TreeTitle; }
  void SetTreeTitle(int area, const std::string& title) { Area(area).TreeTitle = title; }
  const std::string& TreeTextField(int area) const { return Area(area).TreeTextField; }
  void SetTreeTextField(int area, const std::string& field) { Area(area).TreeTextField = field; }

  // Whether the document holds changes its file does not: set only by the change notice,
  // cleared when the document is loaded or saved, or its changes are given up.
  bool Modified() const { return modified_; }
  void NoteChange(TDocChange what);
  // The tables and side files match the document's file (loaded, or saved).
  void NoteStored() { SetModified(false); }
  // The changes are given up: closing the document does not offer to save them.
  void DiscardChanges() { SetModified(false); }
  // Told of every change, after Modified is set (the window's reaction, a test's count).
  std::function<void(TDocChange)> OnChanged;
  // The level table ("MITDATA.DB") a read or write found damaged; empty when none was.
  std::string DamagedTable() const;
  // A notice for the host to show once the key or focus event it came in is over: the work
  // folder's disk refused a write (a level's rows, the title sheet) and the user has not been
  // told since the last write that reached its file, a level table was found damaged (told
  // once for each), or an area read when first wanted could not be. Unset: shown at once
  // through the message service.
  std::function<void(const TDocNotice&)> OnLateNotice;
  // Whether the work folder's writes have failed since the last one that reached its file.
  bool WritesFailing() const { return writesFailing_; }
  // The rows the level sheets hold since a refused write, written now (a sheet that is writing
  // or busy is passed by); true when no sheet holds any. Run by itself once the event after a
  // write that reached a file is over.
  bool WriteHeldRows();

  // Ownership of the work folder: held while the document is open, so that another start
  // never takes the folder for a stale one.
  void AdoptWorkFolderLock(std::unique_ptr<TWorkFolderLock> lock) { folderLock_ = std::move(lock); }
  void ReleaseWorkFolderLock();
  // The work folder stays in place when the document goes (a reopened folder whose load
  // failed, a document closed without being saved).
  void KeepWorkFolder() { keepWorkFolder_ = true; }
  bool WorkFolderKept() const { return keepWorkFolder_; }
  // As the document goes: the tables closed, the lock let go, and unless the folder is kept,
  // the work folder and the second one (an optimise's) marked closed and removed, each only
  // when it lies under extractFolder (the program root's EXTRACT).
  void CloseWorkFolder(const std::filesystem::path& extractFolder);

  // The seven cursors over the work folder's tables; false with the failing file and reason
  // (every table closed again).
  [[nodiscard]] bool OpenTables(std::string* errorText);
  void CloseTables();
  // The work folder's table files, each once, in the order OpenTables opens them.
  static std::vector<std::filesystem::path> TableFiles(const std::filesystem::path& folder);
  // The title sheet's undo file, then each area's, in the work folder.
  std::vector<std::filesystem::path> UndoFiles() const;
  // Those files being read ahead of OpenTables; let go once it has opened the tables (or they
  // are closed).
  void AdoptTablePrefetch(std::unique_ptr<vela::TTablePrefetch> prefetch) { tablePrefetch_ = std::move(prefetch); }
  // The trees' reads that prefetch makes; taken by the load's rebuilds.
  void AdoptTreeReads(std::shared_ptr<TTreeReadsAhead> reads) { treeReads_ = std::move(reads); }
  // The next record ID of the area's table; 1 for an empty table, -1 when it cannot be read or
  // its highest ID is the largest there is.
  int GetNewID(int area);
  // GetNewID for a level sheet's new row: a table without IDs left is told once.
  int NewRowID(int area);
  // The highest record ID of the area's table; 0 for an empty table, -1 when it cannot be read.
  int HighestID(int area);
  // False with the table's name when a table's highest ID leaves no ID for a new row.
  [[nodiscard]] bool CheckRecordIDs(std::string* errorText);
  // The undo generation last stamped on the area's moved or copied records (-1 none; countUp: a
  // new one).
  int GetUndoCount(int area, bool countUp);
  void SetUndoCount(int area, int undo);
  // Revives the records an undone row move or copy had stamped with its generation. False when
  // they are not all revived or the table is not back in ID order: the undo is then refused.
  [[nodiscard]] bool DataBaseRestore(int area, int undo);
  // The default layout of a level page (1..10) of the area; -1 for other pages.
  int DefaultLayoutID(int area, int page) const;
  // The title the top level of the document or reference area prints under.
  std::string RootSheetTitle(int area) const;
  // The level the record owns in the document or reference area takes its default layout when
  // next shown (with reset its cells' display attributes go too); nothing when it owns none.
  void ResetLevelSettings(int area, int id, bool reset);
  // The layout file catalogued under id, in the work folder; empty when none is.
  std::filesystem::path LayoutFileName(int id, int& revision) const;
  // PARENT and LINE of a live record; false when the table is closed or the record missing,
  // removed or unreadable.
  bool FindLiveRecord(int area, int id, int& parent, int& line);

  // ---- rows linked to reference and extended rows (document/DocumentLinks.cpp) ----
  // Rows of the reference or extended area were written: the levels holding rows linked to
  // them copy them anew at once. A shown level is read again (its owners take its totals when it
  // is left); any other is computed on sheets of its own and its totals pass up to the deepest
  // owner shown, or into the table to the top level; the title follows. Off while a window goes.
  // While the document's page sheets are shown (ShownTopPage) a sheet's written rows are
  // followed once the event that wrote them is over, so that a command's other steps (the other side of an
  // undo or a transfer) come first; else at once. FollowDueLinks follows what waits now.
  void FollowLinkTargets(int targetArea, const std::vector<int>& recordIds);
  void FollowDueLinks();
  void SetLinksFollowed(bool on) { linksFollowed_ = on; }

 private:
  void MakeTree(int area);
  void ReadPendingTree(int area);
  void ReleaseTreeReadsOnceRead();
  void MakeTitleSheet();
  // What becomes of the top level the title sheet read with no window.
  enum class TTopLevelAfter { WriteBack, Discard };
  // Where the title sheet reads the top level: on the page that keeps it (a window's), held on
  // the document area's own sheets for the operation, or nowhere (it could not be held).
  enum class TTitleTop { Kept, Held, Missing };
  // Runs fn with the title sheet reading the top level: on the page that keeps it, else held on
  // the document area's compute chain for fn's time. A table error may throw.
  void WithTitleTopLevel(TTopLevelAfter after, const std::function<void(TTitleTop)>& fn);
  // The title sheet recalculated reading the top level on top.
  void RecalcTitleOn(TDBSheet& top);
  // With no window, the title sheet recalculated on the top level as the window's title page
  // is after a recalculation.
  void RecalcTitleWithoutWindow();
  [[nodiscard]] bool SaveTitleSheet(std::string* why);
  // The sheet holding the level ownerId owns: a page, or one of the area's own sheets during a
  // walk; null when none holds it.
  TDBSheet* HeldLevelSheet(int area, int ownerId);
  void FollowLinkedLevel(int area, int ownerId);
  void NoteLinkTargetsWritten(int area, const std::vector<int>& recordIds);
  bool linksFollowed_ = true;
  bool linkFollowDue_ = false;
  std::array<std::vector<int>, kAreaCount> linkTargetsDue_;
  // pass: the area's transaction, whose end by SQLite (a full disk) ends the walk.
  TRecalcResult WalkArea(TComputeChain& sheets, int area, const std::vector<TLevelChain>& walk,
                         const TRecalcOptions& options, const std::function<void()>& step,
                         const vela::TTableTransaction* pass);

  // What the document keeps of each area.
  struct TArea {
    vela::TTable Table;  // PARENT;LINE order
    vela::TTable Refer;  // ID order
    TSheetCtrl SheetCtrl;
    TUndoRedoCtrl UndoCtrl;
    std::unique_ptr<TLevelTree> Tree;
    bool TreePending = false;  // left by the load until first asked for
    std::string TreeTitle;
    std::string TreeTextField = kDefaultTreeTextField;
    std::int32_t UndoCounter = -1;
  };
  // Any other number is the extended area, as the system has always taken it.
  TArea& Area(int area) { return areas_[static_cast<std::size_t>(area == arMit ? arMit : area == arTan ? arTan : arSyn)]; }
  const TArea& Area(int area) const { return const_cast<TDocument*>(this)->Area(area); }

  vela::TTable attribTable_;
  std::array<TArea, kAreaCount> areas_;
  TUndoRedoCtrl titleUndoCtrl_;
  TGridCtrl gridCtrl_;
  TVelaInfoCtrl velaInfo_;
  std::filesystem::path workFolder_;
  std::filesystem::path secondWorkFolder_;
  TOpenMode openMode_ = TOpenMode::DocumentFile;
  bool recalcNeeded_ = false;
  std::array<std::unique_ptr<TLayoutCtrl>, kAreaCount * kLevelPages> layouts_;
  std::unique_ptr<TWorkFolderLock> folderLock_;
  std::unique_ptr<vela::TTablePrefetch> tablePrefetch_;
  std::shared_ptr<TTreeReadsAhead> treeReads_;  // until the trees are read
  bool keepWorkFolder_ = false;
  TSystemCtrl* system_ = nullptr;
  std::unique_ptr<TSpreadSheet> titleSheet_;
  std::array<std::array<std::unique_ptr<TDBSheet>, kLevelPages>, kAreaCount> pageSheets_;
  bool modified_ = false;
  // The recalculation's sheets of each area, kept between walks; gone before the tables close.
  std::array<std::unique_ptr<TComputeChain>, kAreaCount> chains_;
  std::array<std::unique_ptr<TShownPages>, kAreaCount> shownPages_;

  [[nodiscard]] bool ReadSettings(TOpenMode mode, TDocumentHost& host);
  [[nodiscard]] bool VersionAllows(TOpenMode mode, TDocumentHost& host);
  void Tell(TDocumentHost& host, TDocText id, const std::string& why);
  void TellLater(const TDocNotice& notice);
  // A write the table refused because its file was found damaged: told once for each table.
  // False when the file was not found damaged.
  bool TellTableDamaged(const std::string& table);
  std::set<std::string> damageTold_;

  void SetModified(bool modified) { modified_ = modified; }
  // Whether a write into the work folder (a level table, the title sheet) reached its file. A
  // failing disk is told once: the episode lasts until a write reaches a file again.
  void NoteFolderWrite(bool written);
  bool writesFailing_ = false;
  bool idsSpentTold_ = false;
  // Level sheets holding rows a refused write left: written once a write reaches a file again.
  void NoteHeldSheet(TCustumDBSheet* sheet);
  void ScheduleHeldWrites();
  std::vector<QPointer<TCustumDBSheet>> heldSheets_;
  bool heldWritesDue_ = false;
  bool titleWriteDue_ = false;
  void ScheduleTitleWrite();
};
