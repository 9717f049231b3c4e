#pragma once
// The document window: one MDI child of the main window per open document. It owns what one
// document needs while it is open: the work folder with the tables and side files, the three
// areas (document, reference and extended sheets), each with its two table cursors, column
// definitions, undo controller, tree and ten level sheets, the title sheet, the cell-format
// pool and the information file.
//
// Members spread over files by concern: MDIChild.cpp (structure, settings, show, minimise,
// close), MDIChildLoad.cpp (loading), MDIChildHandlers.cpp (the sheets' and trees' events).
#include "app/WorkFolders.h"
#include "data/DBSheet.h"
#include "data/DBTreeView.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "platform/Table.h"

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QDockWidget;
class QMenu;
class QTabWidget;
class TMainForm;

// The tree of an area's levels.
using TLevelTree = TDBTreeView;

// Areas, numbered as everywhere in the system.
enum : int { arMit = 0, arTan = 1, arSyn = 2, kAreaCount = 3 };
// Pages of an area's page control: 0 the title page (a hidden placeholder outside the
// document area), 1 the top level, up to 10.
constexpr int kLevelPages = 11;
constexpr int kSheetRows = 1003;
constexpr int kPlainCols = 63;
// The program number this program writes into the information file.
constexpr std::int16_t kVelaProgram = 600;

class TMDIChild : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMDIChild(TMainForm* mainForm, QWidget* parent = nullptr);
  // Frees the sheets and closes the tables, then deletes the work folder and the second work
  // folder when they lie under the program root's EXTRACT folder.
  ~TMDIChild() override;

  TMainForm* MainForm() const { return main_; }

  // ---- components ----
  vela::TTable AttribTable;
  vela::TTable MitTable, TanTable, SynTable;  // PARENT;LINE order (index "I_PLINE")
  vela::TTable MitRefer, TanRefer, SynRefer;  // ID order
  TSheetCtrl MitSheetCtrl, TanSheetCtrl, SynSheetCtrl;
  TUndoRedoCtrl TitleUndoCtrl, MitUndoCtrl, TanUndoCtrl, SynUndoCtrl;
  TGridCtrl MDIGridCtrl;
  TVelaInfoCtrl MDIVelaInfoCtrl;
  TLevelTree* MitTree = nullptr;
  TLevelTree* TanTree = nullptr;
  TLevelTree* SynTree = nullptr;
  QTabWidget* cxTreePageCtrl = nullptr;
  QTabWidget* cxMitPageCtrl = nullptr;
  QTabWidget* cxTanPageCtrl = nullptr;
  QTabWidget* cxSynPageCtrl = nullptr;
  TSpreadSheet* MitTitleSheet = nullptr;
  TDBSheet* MitRootSheet = nullptr;
  TDBSheet* TanRootSheet = nullptr;
  TDBSheet* SynRootSheet = nullptr;
  QDockWidget* dxDockTreePanel = nullptr;
  QDockWidget* dxDockTanPanel = nullptr;
  QDockWidget* dxDockSynPanel = nullptr;
  QMenu* PopupData = nullptr;
  QMenu* PopupTree = nullptr;

  // ---- by area ----
  vela::TTable& Table(int area);
  vela::TTable& Refer(int area);
  TSheetCtrl& SheetCtrlOf(int area);
  TUndoRedoCtrl& UndoCtrlOf(int area);
  TLevelTree* Tree(int area) const;
  QTabWidget* PageCtrl(int area) const;
  // The level sheet on a page 1..10, null elsewhere.
  TDBSheet* LevelSheet(int area, int pageIndex) const;
  // The page a level sheet stands on, -1 for any other sheet.
  int PageIndexOf(const TSpreadSheet* sheet) const;
  int AreaOf(const TSpreadSheet* sheet) const;

  // ---- fields ----
  std::filesystem::path WorkFolder;
  std::filesystem::path SecondWorkFolder;
  std::int32_t OpenMode = 0;  // 0 document file, 1 new document, 2 reopened work folder
  bool Modified = false;
  bool Minimised = false;
  bool TreePanelWasVisible = true;
  bool TanPanelWasVisible = true;
  std::int32_t CurrentArea = 0;
  std::int32_t FocusKind = -1;  // -1 a tree, 0..2 the sheets of that area
  bool ColCommands = true;
  bool ColLinks = false;
  bool RowTotals = true;
  bool CurrentCellIsData = false;
  std::array<std::int32_t, kAreaCount> UndoCounters{-1, -1, -1};
  bool Busy = false;
  bool RecalcNeeded = false;
  bool ArchiveError = false;

  // Ownership of the work folder: held while the window lives, so that another start never
  // takes the folder for a stale one. The opening road hands it over.
  void AdoptWorkFolderLock(std::unique_ptr<TWorkFolderLock> lock) { folderLock_ = std::move(lock); }
  const TWorkFolderLock* WorkFolderLock() const { return folderLock_.get(); }
  // The window leaves its work folder in place when it goes (a reopened folder whose load
  // failed, a document closed without being saved).
  void KeepWorkFolder() { keepWorkFolder_ = true; }
  bool WorkFolderKept() const { return keepWorkFolder_; }

  // ---- structure (MDIChild.cpp) ----
  void SetupSheet(TDBSheet* sheet, int area, int pageIndex);
  TDBSheet* AddLevelSheet(int area, TDBSheet* parentSheet);
  void ApplySystemSettings(int area);
  void ApplySystemSettingsToAll();
  // forcePlain: 63 columns whatever the definitions say (the database definition run).
  void SetSheetColumnCount(TDBSheet* sheet, TSheetCtrl& sheetCtrl, bool forcePlain = false);
  void ApplyViewOptions(int area, int pageIndex);
  void ForgetOwnerNodes(int area);
  // Ends editing, then lets each tree rebuild that was asked to.
  void RebuildTreesIfRequested();

  // ---- loading (MDIChildLoad.cpp) ----
  bool LoadDocument(const std::filesystem::path& workFolder, int openMode);
  void LoadRootSheet(int area, bool force);
  // The whole document; today the title sheet and the shown root levels (returnPage: the
  // document area's page to show afterwards).
  void Recalculate(int returnPage);

  // ---- handlers (MDIChildHandlers.cpp) ----
  int GetNewID(int area);
  int GetUndoCount(int area, bool countUp);
  void SetUndoCount(int area, int undo);
  bool DataBaseRestore(int area, int undo);
  int DefaultLayoutID(int area, QObject* sender);
  std::filesystem::path MdiGetLayoutName(int id, int& revision);
  std::string RootSheetTitle(int area) const;
  bool SheetCanEditCell(TSpreadSheet* sheet);
  void MdiSheetUpdated(TSpreadSheet* sheet);
  void SheetColRowSized(int area, TSpreadSheet* sheet);
  void ChildClose(int area, QObject* sender);
  void SheetMouseDown(int area);
  bool GridDblClick(int area, TExtGrid* grid, const TGridRect& rect);
  bool MdiSheetFocusHandler(TExtGrid* grid, bool update);
  void SelectCellChange(TSpreadSheet* sheet, int col, int row);
  void InputTextChange(TSpreadSheet* sheet, int row, int col, const std::string& text);
  void SheetKeyDown(TExtGrid* grid, int& key, Qt::KeyboardModifiers shift);
  void SheetKeyPress(TExtGrid* grid, char16_t& key);
  void SheetWriteError(TCustumDBSheet* sheet, const std::string& reason);
  void TreeSyncChange(int area, TLevelTree::TNode* node);
  // Before (after false) and after a delete or move of the tree's records.
  void TreeStructureChange(int area, bool after, bool wholeTree);
  // Writes back and closes every level of the area, the root level too.
  void CloseAreaLevels(int area);

  // ---- template registration (MDIChildTemplate.cpp) ----
  // Asks for a template name and archives the document's settings without its rows as
  // TEMPLATE/<name>.VQL under the program root. The document does not change.
  void RegisterTemplate();
  // ---- end of template registration ----

  // The close question was answered to close (set by the save road; until then closing asks
  // nothing and discards, the tables holding every typed change already).
  std::function<bool(TMDIChild*, bool mayCancel)> OnSaveOnClose;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Minimise and restore of the sub-window that holds the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildAreas();
  void BuildDocks();
  QTabWidget* MakePageCtrl(int area);
  TDBSheet* MakeRootSheet(int area, QTabWidget* pages);
  void SetupTitleSheet();
  void RebuildAreaTree(int area);
  void DecideRecalculation(int openMode);
  bool OpenTables(std::string* errorText);
  void CloseTables();
  void Minimise();
  void Restore();
  TLevelTree* MakeLevelTree(int area);

  TMainForm* main_;
  std::array<std::array<TDBSheet*, kLevelPages>, kAreaCount> sheets_{};
  std::array<std::unique_ptr<TLayoutCtrl>, kAreaCount * kLevelPages> layouts_;
  std::unique_ptr<TWorkFolderLock> folderLock_;
  bool shownOnce_ = false;
  bool keepWorkFolder_ = false;
  std::array<std::string, kAreaCount> treeTitles_;
  std::array<std::string, kAreaCount> treeTextFields_{"0", "0", "0"};
};
