// The document's making, its areas' tables, trees, controllers and title sheet, and its work folder.
#include "document/Document.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "data/DBSheet.h"
#include "data/LevelTables.h"
#include "document/ComputeChain.h"
#include "document/DocumentLog.h"
#include "document/LevelPages.h"
#include "foundation/FileHelpers.h"
#include "foundation/SystemCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "sheet/RowTypes.h"
#include "sheet/SSheet.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/TableCheck.h"

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(lcDocument, "vela.document", QtInfoMsg)

namespace {

// The back colour of a text that stands where a number belongs.
constexpr TColor kTextInNumberColor = 0xD0D0FF;

// A typed text or date in a number column is taken as it is, but no sum or product counts it:
// the screen shows it apart, so that "2O" is not read as 20, nor "1/2" as a day.
bool TextInNumberColumn(TSpreadSheet& sheet, int row, int col) {
  const TssCellView cell = sheet.GetCell(row, col);
  return sheet.CountsAsNoNumber(row, col, cell->Kind, cell->RateId);
}

// The back colour of a number that stands where the column's formula would: typed or
// imported, it overrides the formula, and the screen says so.
constexpr TColor kNumberOverFormulaColor = 0xCFFFFF;

bool NumberOverFormula(TSpreadSheet& sheet, int row, int col) {
  if (row < sheet.FixedRows() || col < sheet.FixedCols() || sheet.GetCell(row, col)->Kind != cvNumber ||
      !sheet.HasColumnFormula(col))
    return false;
  // Owner rows take their level's total, total rows their sum.
  const int type = sheet.GetRowType(row);
  return !IsOwnerRowType(type) && !IsTotalRowType(type);
}

}  // namespace

TDocument::TDocument() {
  velaInfo_.SetVelaSysVers(20000);
  velaInfo_.SetVelaSysProg(kVelaProgram);
  gridCtrl_.SetAttribTable(&attribTable_);
  // The trees are made when first asked for: a window builds the widgets of the areas it shows.
  MakeTitleSheet();
  for (int area = 0; area < kAreaCount; ++area)
    shownPages_[static_cast<std::size_t>(area)] = std::make_unique<TShownPages>(*this, area);
}

TDocument::~TDocument() {
  // What the sheets fail to write as they go is not told: no question comes up in a destructor.
  OnLateNotice = [](const TDocNotice&) {};
  // The recalculation's sheets follow the trees; the trees and the title sheet read the tables.
  DropPageSheets();
  for (auto& chain : chains_) chain.reset();
  titleSheet_.reset();
  for (TArea& a : areas_) a.Tree.reset();
  CloseTables();
}

// What the tree needs to show and change the area's table: the window adds its look and its
// answers to the user.
void TDocument::MakeTree(int area) {
  auto tree = std::make_unique<TLevelTree>();
  tree->SetRootID(-1);
  tree->SetNodeLevelMaximum(kLevelCount);
  tree->SetTableTextField("0");
  tree->SetDataSource(&Table(area));
  tree->OnGetNewID = [this, area](QObject*) { return GetNewID(area); };
  tree->OnGetNewUndo = [this, area](QObject*, bool up) { return GetUndoCount(area, up); };
  tree->OnSetNewUndo = [this, area](QObject*, int undo) { SetUndoCount(area, undo); };
  Area(area).Tree = std::move(tree);
  if (OnTreeMade) OnTreeMade(area);
}

void TDocument::MakeTitleSheet() {
  titleSheet_ = std::make_unique<TSpreadSheet>();
  TSpreadSheet& s = *titleSheet_;
  s.SetThumbsWhenShown(true);  // its thumbs are seen only in the window
  s.SetGridDrawMode(2);
  s.SetColCount(kPlainCols);
  s.SetRowCount(kSheetRows);
  s.SetOptions({goRangeSelect, goRowSizing, goColSizing, goEditing, goTabs});
  s.SetUndoRedoCtrl(&titleUndoCtrl_);
  s.SetGridCtrl(&gridCtrl_);
  s.SetSheetReference(2);
  s.SetShowZeroValues(true);
  s.SetDisplayFormulas(false);
  s.OnSheetUpdated = [this](TSpreadSheet*) {
    NoteChange(TDocChange::SheetEdited);
    ScheduleTitleWrite();
  };
  s.OnColRowSized = [this](TSpreadSheet* sheet, bool) { NoteSheetChange(*sheet, TDocChange::SheetSized); };
}

TDBSheet* TDocument::MakePageSheet(int area, int page) {
  if (area < 0 || area >= kAreaCount || page < 1 || page >= kLevelPages) return nullptr;
  auto& made = pageSheets_[static_cast<std::size_t>(area)][static_cast<std::size_t>(page)];
  if (made) return made.get();
  made = std::make_unique<TDBSheet>();
  TDBSheet& sheet = *made;
  sheet.SetThumbsWhenShown(true);  // counted on its page, once shown
  if (page > 1) {
    if (area != arSyn) sheet.SetLayoutCtrl(LayoutCtrlOf(area, page));
    sheet.SetParentSheet(PageSheet(area, page - 1));
    return made.get();
  }
  sheet.SetGridDrawMode(1);
  sheet.SetColCount(kPlainCols);
  sheet.SetRowCount(kSheetRows);
  sheet.SetOptions(sheet.Options().With(goRowMoving));
  sheet.SetIsCellOnCycle(true);
  sheet.SetSheetReference(area == arMit ? 3 : 1);
  sheet.SetRowSideDrawing(area == arMit ? 3 : 0);
  if (area != arSyn) {
    sheet.OnSheetTitle = [this, area](TSpreadSheet*) { return RootSheetTitle(area); };
    sheet.SetLayoutCtrl(LayoutCtrlOf(area, 1));
  } else {
    sheet.SetSheetExtentsUsed(true);
  }
  return made.get();
}

TDBSheet* TDocument::PageSheet(int area, int page) const {
  if (area < 0 || area >= kAreaCount || page < 1 || page >= kLevelPages) return nullptr;
  return pageSheets_[static_cast<std::size_t>(area)][static_cast<std::size_t>(page)].get();
}

void TDocument::DropPageSheets() {
  // Each area's top page first, as a window's pages went with it.
  for (auto& area : pageSheets_)
    for (auto& sheet : area) sheet.reset();
}

void TDocument::WithTitleTopLevel(TTopLevelAfter after, const std::function<void(TTitleTop)>& fn) {
  if (ShownTopPage()) {
    fn(TTitleTop::Kept);
    return;
  }
  TSpreadSheet& title = *titleSheet_;
  TComputeChain& chain = ComputeChainOf(arMit);
  chain.Attach();
  TDBSheet* top = nullptr;
  try {
    top = chain.HoldTopLevel();
    title.SetTabSheet(top);
    fn(top ? TTitleTop::Held : TTitleTop::Missing);
  } catch (...) {
    title.SetTabSheet(nullptr);
    if (top) top->DiscardLevel();
    chain.Detach();
    throw;
  }
  title.SetTabSheet(nullptr);
  if (top && after == TTopLevelAfter::Discard) top->DiscardLevel();
  chain.Detach();
}

void TDocument::RecalcTitleWithoutWindow() {
  try {
    WithTitleTopLevel(TTopLevelAfter::WriteBack, [this](TTitleTop top) {
      // The window recalculates its title page itself; pointing from the title leaves it as it is.
      if (top == TTitleTop::Held && gridCtrl_.SharedState() != 1) titleSheet_->RecalcAll();
    });
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("title sheet not recalculated: ") + e.what());
  }
}

void TDocument::SetSystemCtrl(TSystemCtrl* system) {
  system_ = system;
  titleSheet_->SetSystemCtrl(system);
}

vela::TTable& TDocument::Table(int area) { return Area(area).Table; }
vela::TTable& TDocument::Refer(int area) { return Area(area).Refer; }
TSheetCtrl& TDocument::SheetCtrlOf(int area) { return Area(area).SheetCtrl; }
TUndoRedoCtrl& TDocument::UndoCtrlOf(int area) { return Area(area).UndoCtrl; }

void TDocument::ClearUndoSteps() {
  titleUndoCtrl_.Clear(nullptr);
  for (TArea& a : areas_) a.UndoCtrl.Clear(nullptr);
}

TLevelTree* TDocument::MadeTree(int area) const {
  return area >= 0 && area < kAreaCount ? areas_[static_cast<std::size_t>(area)].Tree.get() : nullptr;
}

TLevelTree* TDocument::TreeWidget(int area) const {
  if (area < 0 || area >= kAreaCount) return nullptr;
  // Making it changes nothing the caller can see but the tree itself.
  if (!MadeTree(area)) const_cast<TDocument*>(this)->MakeTree(area);
  return MadeTree(area);
}

bool TDocument::TreePending(int area) const {
  return area >= 0 && area < kAreaCount && areas_[static_cast<std::size_t>(area)].TreePending;
}

TLevelTree* TDocument::Tree(int area) const {
  // Reading it changes nothing the caller can see but the tree itself.
  if (TreePending(area)) const_cast<TDocument*>(this)->ReadPendingTree(area);
  return TreeWidget(area);
}

void TDocument::ReadPendingTree(int area) {
  TArea& a = Area(area);
  if (!a.Table.Active()) return;  // closed for a save, or going: read once they are open again
  a.TreePending = false;
  try {
    RebuildTree(area);
  } catch (const std::exception& e) {
    // The tables passed their check at the load; what fails now is the disk or the memory. The
    // tree stays empty, the table as it is.
    vela::LogCaught(lcDocument(), std::string("tree not read: ") + e.what());
    TellLater(DocNotice(TDocText::DataDamaged));
  }
  ReleaseTreeReadsOnceRead();
}

void TDocument::ReleaseTreeReadsOnceRead() {
  // What was read ahead serves the trees still to be read.
  if (std::none_of(areas_.begin(), areas_.end(), [](const TArea& a) { return a.TreePending; })) treeReads_.reset();
}

TLayoutCtrl* TDocument::LayoutCtrlOf(int area, int page) {
  if (area != arMit && area != arTan) return nullptr;
  if (page < 1 || page >= kLevelPages) return nullptr;
  auto& slot = layouts_[static_cast<std::size_t>(area * kLevelPages + page)];
  if (!slot) slot = MakeLayoutCtrl();
  return slot.get();
}

std::unique_ptr<TLayoutCtrl> TDocument::MakeLayoutCtrl() {
  auto layout = std::make_unique<TLayoutCtrl>();
  layout->OnGetLayoutName = [this](TLayoutCtrl*, int id, int& revision) { return LayoutFileName(id, revision); };
  return layout;
}

void TDocument::ConfigureLevelSheet(TDBSheet& sheet, int area, int page) {
  sheet.SetSheetCtrl(&SheetCtrlOf(area));
  sheet.SetUndoRedoCtrl(&UndoCtrlOf(area));
  sheet.SetTable(&Table(area));
  sheet.SetDBTree(Tree(area));
  sheet.SetLinkTanTable(area == arMit ? &Refer(arTan) : nullptr);
  sheet.SetLinkSynTable(area != arSyn ? &Refer(arSyn) : nullptr);
  sheet.SetDataBaseType(area);
  sheet.OnGetNewID = [this, area](QObject*) { return NewRowID(area); };
  sheet.OnGetNewUndo = [this, area](TSpreadSheet*, bool up) { return GetUndoCount(area, up); };
  if (area != arSyn)
    sheet.OnGetLayoutID = [this, area, &sheet](QObject*) { return DefaultLayoutID(area, sheet.SheetLevel()); };
  else
    sheet.OnGetLayoutID = nullptr;
  sheet.OnDataBaseRestore = [this, area](QObject*, int undo) { return DataBaseRestore(area, undo); };
  // The rows stay in the sheet, marked changed; the next write tries again.
  sheet.OnWriteError = [this](TCustumDBSheet* s, const std::string& why) {
    qCWarning(lcDocument) << "level rows not written:" << why.c_str();
    NoteHeldSheet(s);
    NoteChange(TDocChange::LevelNotWritten);
  };
  sheet.OnTableWrite = [this, area](TCustumDBSheet*, bool written) {
    // A damaged table is no full disk: room on it writes nothing.
    if (!written && TellTableDamaged(kAreaFiles[area].Table)) return;
    NoteFolderWrite(written);
  };
  if (area == arTan || area == arSyn)
    sheet.OnRowsWritten = [this, area](TCustumDBSheet* s, const std::vector<int>& ids) {
      // A recalculation or a column replay reads every level's links itself.
      if (!s->Replaying() && !gridCtrl_.Recalculating()) NoteLinkTargetsWritten(area, ids);
    };
  if (area == arSyn) {
    sheet.SetSheetExtentsUsed(true);
    sheet.SetLinesDrawing(0);
  }
  sheet.SetSheetLevel(page);
  sheet.SetRowCount(kSheetRows);
  sheet.SetGridCtrl(&gridCtrl_);
  sheet.SetSystemCtrl(system_);
  sheet.SetDefaultDrawing(false);
  sheet.SetIsCellOnCycle(true);
  sheet.OnSheetUpdated = [this](TSpreadSheet*) { NoteChange(TDocChange::SheetEdited); };
  sheet.OnBackedColor = [](TSpreadSheet* s, int row, int col, TColor& color) {
    if (TextInNumberColumn(*s, row, col)) {
      color = kTextInNumberColor;
      return true;
    }
    if (NumberOverFormula(*s, row, col)) {
      color = kNumberOverFormulaColor;
      return true;
    }
    return false;
  };
}

int TDocument::LevelColumnCount(int area, bool forcePlain) {
  const int n = forcePlain ? 0 : SheetCtrlOf(area).Defines().GetCount();
  return n > 0 ? n + kFixedCols : kPlainCols;
}

void TDocument::NoteChange(TDocChange what) {
  SetModified(true);
  if (OnChanged) OnChanged(what);
}

void TDocument::NoteHeldSheet(TCustumDBSheet* sheet) {
  if (std::none_of(heldSheets_.begin(), heldSheets_.end(), [sheet](const auto& s) { return s == sheet; }))
    heldSheets_.emplace_back(sheet);
}

// Once the event that wrote is over: a sheet's write in the middle of its pass is not entered.
void TDocument::ScheduleHeldWrites() {
  if (heldWritesDue_ || heldSheets_.empty()) return;
  heldWritesDue_ = true;
  QTimer::singleShot(0, titleSheet_.get(), [this] {
    heldWritesDue_ = false;
    (void)WriteHeldRows();
  });
}

bool TDocument::WriteHeldRows() {
  // A sheet's write can note a sheet, itself or another, while the list is walked: the walk
  // takes the list, and what fails again is noted anew.
  const std::vector<QPointer<TCustumDBSheet>> sheets = std::exchange(heldSheets_, {});
  for (const QPointer<TCustumDBSheet>& sheet : sheets)
    if (sheet && !sheet->WriteHeldRows() && sheet->HoldsUnwritten()) NoteHeldSheet(sheet);
  std::erase_if(heldSheets_, [](const QPointer<TCustumDBSheet>& s) { return !s || !s->HoldsUnwritten(); });
  return heldSheets_.empty();
}

void TDocument::NoteFolderWrite(bool written) {
  const bool told = WritesFailing();
  writesFailing_ = !written;
  // The disk takes writes again: what the sheets hold goes in, as the failure's notice promised.
  if (written) ScheduleHeldWrites();
  if (written || told) return;
  const TDocNotice notice = WriteFailureNotice(workFolder_);
  TellLater(notice);
}

void TDocument::TellLater(const TDocNotice& notice) {
  if (OnLateNotice)
    OnLateNotice(notice);
  else
    (void)TDocumentHost().Ask(notice);
}

bool TDocument::TellTableDamaged(const std::string& table) {
  if (!vela::IsFoundDamagedTable(vela::NativePath(workFolder_, table))) return false;
  if (damageTold_.insert(table).second) TellLater(DamagedTableNotice(workFolder_, table));
  return true;
}

std::string TDocument::DamagedTable() const {
  for (const TAreaFiles& files : kAreaFiles)
    if (vela::IsFoundDamagedTable(vela::NativePath(workFolder_, files.Table))) return files.Table;
  return {};
}

void TDocument::ReleaseWorkFolderLock() {
  if (folderLock_) folderLock_->Release();
}

void TDocument::CloseWorkFolder(const fs::path& extractFolder) {
  CloseTables();
  const bool remove = !WorkFolderKept();
  ReleaseWorkFolderLock();
  try {
    for (const fs::path& folder : {workFolder_, secondWorkFolder_}) {
      if (!remove || folder.empty() || !LiesUnder(folder, extractFolder)) continue;
      if (!MarkCleanClose(folder)) qCWarning(lcDocument) << "close mark not written:" << folder.c_str();
      if (!RemoveWorkFolder(folder, extractFolder)) qCWarning(lcDocument) << "work folder not removed:" << folder.c_str();
    }
  } catch (const std::exception& e) {
    vela::LogCaught(lcDocument(), std::string("work folder not removed: ") + e.what());
  }
}

namespace {

struct TTableOpen {
  int Area;    // -1: the cell-format table
  bool Refer;  // the ID-order cursor
  const char* File;
  const char* IndexFields;  // or null for the index name
  const char* IndexName;
};

const TTableOpen kTableOpens[] = {
    {-1, false, kAttribTableFile, "INDEX", nullptr},
    {arMit, true, kAreaFiles[arMit].Table, "ID", nullptr},
    {arMit, false, kAreaFiles[arMit].Table, nullptr, "I_PLINE"},
    {arTan, true, kAreaFiles[arTan].Table, "ID", nullptr},
    {arTan, false, kAreaFiles[arTan].Table, nullptr, "I_PLINE"},
    {arSyn, true, kAreaFiles[arSyn].Table, "ID", nullptr},
    {arSyn, false, kAreaFiles[arSyn].Table, nullptr, "I_PLINE"},
};

}  // namespace

std::vector<fs::path> TDocument::TableFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  const char* last = "";  // a file's cursors stand together
  for (const TTableOpen& o : kTableOpens) {
    if (std::string_view(o.File) != last) files.push_back(vela::NativePath(folder, o.File));
    last = o.File;
  }
  return files;
}

bool TDocument::OpenTables(std::string* errorText) {
  // Whatever it has read ahead is in the registry now or is read again below.
  const std::unique_ptr<vela::TTablePrefetch> prefetch = std::move(tablePrefetch_);
  for (const TTableOpen& o : kTableOpens) {
    vela::TTable& table = o.Area < 0 ? attribTable_ : o.Refer ? Refer(o.Area) : Table(o.Area);
    try {
      table.Close();
      table.SetDatabaseName(workFolder_);
      table.SetTableName(vela::NativePath(workFolder_, o.File).filename().string());
      if (o.IndexFields)
        table.SetIndexFieldNames(o.IndexFields);
      else
        table.SetIndexName(o.IndexName);
      table.Open();
    } catch (const vela::ETableError& e) {
      if (errorText) *errorText = std::string(o.File) + ": " + e.what();
      CloseTables();
      return false;
    }
  }
  return true;
}

void TDocument::CloseTables() {
  tablePrefetch_.reset();
  treeReads_.reset();
  std::vector<vela::TTable*> tables;
  for (TArea& a : areas_) tables.push_back(&a.Table);
  for (TArea& a : areas_) tables.push_back(&a.Refer);
  tables.push_back(&attribTable_);
  for (vela::TTable* t : tables) {
    try {
      t->Close();
    } catch (const vela::ETableError& e) {
      vela::LogCaught(lcDocument(), std::string("table not closed: ") + e.what());
    }
  }
}

int TDocument::HighestID(int area) {
  vela::TTable& t = Refer(area);
  if (!t.Active()) return -1;
  try {
    t.Last();
    if (t.Eof() && t.Bof()) return 0;  // an empty table
    return std::max(0, t.FieldByName("ID").AsInteger());
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("highest record ID not read: ") + e.what());
    return -1;
  }
}

int TDocument::GetNewID(int area) {
  const int highest = HighestID(area);
  if (highest < 0) return -1;
  // Past the largest ID a record would take a negative one, which the next insert repeats.
  return highest < std::numeric_limits<int>::max() ? highest + 1 : -1;
}

int TDocument::NewRowID(int area) {
  const int id = GetNewID(area);
  if (id > 0 || HighestID(area) < std::numeric_limits<int>::max()) return id;
  // The rows stay in the sheet; the user is told once that the table is damaged.
  qCWarning(lcDocument) << "no record ID left in" << kAreaFiles[area].Table;
  if (!idsSpentTold_) {
    idsSpentTold_ = true;
    TellLater(DocNotice(TDocText::RecordIdsSpent));
  }
  return -1;
}

bool TDocument::CheckRecordIDs(std::string* errorText) {
  for (int area = 0; area < kAreaCount; ++area) {
    if (HighestID(area) < std::numeric_limits<int>::max()) continue;
    if (errorText) *errorText = std::string(kAreaFiles[area].Table) + ": its highest record ID leaves none for a new row";
    return false;
  }
  return true;
}

int TDocument::GetUndoCount(int area, bool countUp) {
  std::int32_t& counter = Area(area).UndoCounter;
  if (countUp) --counter;
  return counter;
}

void TDocument::SetUndoCount(int area, int undo) {
  std::int32_t& counter = Area(area).UndoCounter;
  if (undo < counter) counter = undo;
}

bool TDocument::DataBaseRestore(int area, int undo) {
  if (undo == 0) return true;
  vela::TTable& t = Refer(area);
  bool ok = true;
  try {
    t.Close();
    t.SetIndexFieldNames("UNDO");
    t.Open();
    // All or none: a refused undo leaves the records as the move left them.
    vela::TTableTransaction revive(t);
    while (t.FindKey({undo})) {
      t.Edit();
      t.FieldByName("UNDO").SetAsInteger(0);
      t.Post();
    }
    revive.Commit();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("undone rows not revived: ") + e.what());
    ok = false;
  }
  try {
    if (t.State() == vela::TDataSetState::Edit || t.State() == vela::TDataSetState::Insert) t.Cancel();
    t.Close();
    t.SetIndexFieldNames("ID");
    t.Open();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("table not reopened in ID order: ") + e.what());
    ok = false;
  }
  return ok;
}

int TDocument::DefaultLayoutID(int area, int page) const {
  if (page < 1 || page >= kLevelPages) return -1;
  return area == arMit ? velaInfo_.GetMitLevelLayout(page) : velaInfo_.GetTanLevelLayout(page);
}

std::string TDocument::RootSheetTitle(int area) const {
  return area == arMit ? velaInfo_.MitTitle() : velaInfo_.TanTitle();
}

void TDocument::ResetLevelSettings(int area, int id, bool reset) {
  if (area != arMit && area != arTan) return;
  try {
    (void)ResetLevelSettingsRecord(Table(area), id, reset);  // false: no settings record, so defaults anyway
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), "level settings of " + std::to_string(id) + " not reset: " + e.what());
  }
}

fs::path TDocument::LayoutFileName(int id, int& revision) const {
  std::string name;
  std::int32_t rev = 0;
  if (!velaInfo_.FindLayout(id, rev, name)) return {};
  revision = rev;
  return workFolder_ / name;
}

bool TDocument::FindLiveRecord(int area, int id, int& parent, int& line) {
  parent = line = -1;
  vela::TTable& t = Refer(area);
  if (!t.Active()) return false;
  try {
    if (!t.FindKey({id}) || t.FieldByName("UNDO").AsInteger() != 0) return false;
    parent = t.FieldByName("PARENT").AsInteger();
    line = t.FieldByName("LINE").AsInteger();
    return true;
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("linked record not read: ") + e.what());
    parent = line = -1;
    return false;
  }
}
