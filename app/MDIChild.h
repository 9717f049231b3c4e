#pragma once
// The document window: one MDI child of the main window per open document. It owns the
// document (document/Document.h: the work folder with the tables and side files, the areas'
// table cursors, column definitions and undo controllers, the cell-format pool, the
// information file, the trees and the title sheet) and shows it: each area's tree in its dock,
// ten level sheets per area, the title sheet on the document area's page 0. The document's
// parts are reached through Document().
//
// The public part is what the main window, its commands and the dialogs call; the handlers the
// window wires to its own sheets, trees, page controls and docks are private. The groups the
// commands call are reached by small helpers over the window, each in the header of its file:
// TDocumentPrinting (MDIChildPrint.h), TDocumentFind (MDIChildFind.h), TDocumentPopups
// (MDIChildPopup.h), TDocumentView (MDIChildView.h: view options, dock panels) and
// TDocumentNavigation (MDIChildNav.h).
//
// Members spread over files by concern:
//   MDIChild.cpp          structure: areas, pages, docks, sheets and trees wired; show, minimise, close
//   MDIChildLoad.cpp      loading from the work folder; the top levels and the title sheet shown
//   MDIChildHandlers.cpp  the sheets' and trees' events (clicks, keys, typing, tree changes)
//   MDIChildEvents.cpp    the page controls', trees' and dock panels' events
//   MDIChildPopup.cpp     the pop-up menus of the sheets and the trees
//   MDIChildNavigate.cpp  moving along an area's chain of levels, the place the user stands
//   MDIChildRecalc.cpp    the whole document's recalculation and the fault check of the shown sheets
//   MDIChildSave.cpp      saving: the questions, the save dialog, the side files
//   MDIChildGlue.cpp      the main window's toolbars, menus and cell-edit box on the active sheet
//   MDIChildFind.cpp      find and replace over the document's sheets
//   MDIChildPrint.cpp     printing, page setup, the title sheet's print range, the preview
//   MDIChildAreaText.cpp  import and export of area text
//   MDIChildSettings.cpp  the simulation rates and the level information
//   MDIChildLayout.cpp    the layout commands and the layout designer
//   MDIChildDBDefine.cpp  the database definition command
//   MDIChildPack.cpp      optimise and close
//   MDIChildTemplate.cpp  registering the document as a template
// and the headers beside it: MDIChildParams.h (the named arguments of its calls), MDIChildNav.h
// (navigation, and the steps shared by those files), MDIChildHost.h (the window as its document's
// host) and the helpers' headers named above.
#include "app/MDIChildParams.h"
#include "controls/DockPanels.h"
#include "data/DBSheet.h"
#include "data/DBTreeView.h"
#include "data/VelaInfoCtrl.h"
#include "document/Document.h"
#include "document/SavePlan.h"
#include "document/WorkFolders.h"
#include "foundation/Flags.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QDockWidget;
class QMenu;
class QTabWidget;
class TMainForm;
class TZoCellAttribForm;
class TZoLayoutFileForm;
class TZoLayoutForm;
class TZoValueForm;
class TPrintRun;
class TPrinterObject;
class TReportSheet;
class TZoPageSetupForm;
class TZoPreviewForm;
class TZoPrintSetupForm;
class TDefineUserView;
struct TPrintParams;
class TZoSearchForm;
class TZoPercentForm;
class TZoVelaInfoForm;
class TFrmCnvtPack;
struct TSearchInfo;
class TMDIChild;
struct TChainStep;
class TWindowPageView;

// Where the keyboard works: a tree, or the sheets of an area (numbered as the areas).
enum TFocusKind { fkTree = -1, fkMit = 0, fkTan = 1, fkSyn = 2 };
inline TFocusKind FocusOfArea(int area) { return static_cast<TFocusKind>(area); }
// How the level pages are settled when another level is shown: sfTotals passes each deeper
// page's totals up into its owning row, sfWriteBack writes the pages that stay back to their
// table, sfDrop closes the top level's page too.
enum TShowFlag : unsigned { sfTotals = 1, sfWriteBack = 2, sfDrop = 4 };
using TShowFlags = TFlags<TShowFlag>;
constexpr TShowFlags operator|(TShowFlag a, TShowFlag b) { return TShowFlags(a) | b; }

// The navigation steps of app/MDIChildNav.h that show and activate a level page.
namespace navsteps {
void ShowChain(TMDIChild& w, int area, const std::vector<TChainStep>& chain, TShowFlags flags);
void ActivateLevelPage(TMDIChild& w, int area, int level, bool alreadyActive);
}  // namespace navsteps

class TMDIChild : public QMainWindow {
  Q_OBJECT

  std::unique_ptr<TDocument> doc_;

 public:
  explicit TMDIChild(TMainForm* mainForm, QWidget* parent = nullptr);
  // Frees the sheets and closes the tables, then deletes the work folder and the second work
  // folder when they lie under the program root's EXTRACT folder.
  ~TMDIChild() override;

  TMainForm* MainForm() const { return main_; }
  TDocument& Document() { return *doc_; }
  const TDocument& Document() const { return *doc_; }

  // ---- by area ----
  QTabWidget* PageCtrl(int area) const;
  // The tab control of the trees (a tab per area but the extended one).
  QTabWidget* TreePageCtrl() const { return cxTreePageCtrl; }
  // The level sheet on page 1 of the area: the top level for the reference and extended areas,
  // the document area's first level.
  TDBSheet* RootSheet(int area) const;
  // The level sheet on a page 1..10, null elsewhere. A page's sheet is made when first asked for.
  TDBSheet* LevelSheet(int area, int pageIndex) const;
  // The same, null for a page whose sheet is not made yet and in an area not read yet (it shows
  // no level then).
  TDBSheet* MadeLevelSheet(int area, int pageIndex) const;
  // The reference and extended areas are read (their trees and top levels) when first shown or
  // asked for: until then the area is pending. RootSheet and LevelSheet read it first.
  bool AreaPending(int area) const;
  // The page a level sheet stands on, -1 for any other sheet.
  int PageIndexOf(const TSpreadSheet* sheet) const;
  int AreaOf(const TSpreadSheet* sheet) const;
  // The active sheet of an area (0..2; any other value: the current area); pointingAware with
  // the shared state 1 gives the document area's title page.
  TSpreadSheet* ActiveAreaSheet(int area, bool pointingAware) const;
  TDBSheet* ActiveLevelSheet(int area, bool pointingAware) const;
  bool AreaHasColumns(int area) const;

  // ---- window state ----
  // The area the commands work on and where the keyboard works. The setter changes only the
  // state (no tab, no focus, no status): for setting up a place.
  int CurrentArea() const { return currentArea_; }
  void SetCurrentArea(int area) { currentArea_ = area; }
  TFocusKind FocusKindNow() const { return focusKind_; }
  bool Minimised() const { return minimised_; }
  // The active sheet has a current cell the format tool bar works on (set by UpdateCellStatus).
  bool CurrentCellIsData() const { return currentCellIsData_; }
  // Set while a walk over the pages (recalculation, printing, saving) runs: the pages it shows
  // are not activated on the way.
  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  // Closing saves (save kind 2, its questions included); off, the document closes unsaved and
  // a changed document keeps its work folder.
  void SetSaveOnClose(bool save) { saveOnClose_ = save; }
  // Where the user stands: the current area, its page and the level shown there, the current
  // cell and the scroll position.
  struct TPlace {
    int Area = 0;
    TFocusKind FocusKind = fkMit;
    int Page = -1;
    int OwnerId = -1;
    int Col = -1, Row = -1;
    int TopCol = -1, TopRecord = -1;
  };

  // ---- structure and loading (MDIChild.cpp, MDIChildLoad.cpp) ----
  void ApplySystemSettings(int area);
  void ApplySystemSettingsToAll();
  // forcePlain: 63 columns whatever the definitions say (the database definition run).
  void SetSheetColumnCount(TDBSheet* sheet, TSheetCtrl& sheetCtrl, bool forcePlain = false);
  [[nodiscard]] bool LoadDocument(const std::filesystem::path& workFolder, TOpenMode openMode);
  void LoadRootSheet(int area, bool force);
  // The whole document (returnPage: the document area's page to show afterwards), without
  // fault search or rounding check, the trees left running.
  void Recalculate(int returnPage);

  // ---- recalculation (MDIChildRecalc.cpp) ----
  // The results are fault codes (0 none, 1 an error value, 2 a number rounded by its display,
  // 3 a column total so rounded).
  int Recalculate(int returnPage, TRecalcOptions options);
  // 1 when the opening question is cancelled.
  // Unless a fault is shown, the user is brought back to `back` (default: where the call found
  // them), which the walk over the pages left.
  // checkShownFirst: the shown sheets are checked (and refreshed) before the walk.
  int RecalculateWithCheck(TRecalcPurpose purpose, bool checkShownFirst, bool suspendTrees, const TPlace* back = nullptr);

  // ---- saving (MDIChildSave.cpp) ----
  // What the save did; a close goes on unless it was stopped, or failed where the user may still
  // cancel the close (mayCancel).
  [[nodiscard]] TSaveResult SaveDocument(TSaveKind saveKind, bool mayCancel);
  bool CheckTargetPath(const std::filesystem::path& path, bool forSaving);
  // The document's own file: the caption's, or for a reopened work folder the one the folder
  // holds when it knows it (else empty).
  std::filesystem::path DocumentFile() const;

  // ---- the commands' editing glue (MDIChildGlue.cpp) ----
  void EndEditOthers(int area);
  void SelectArea(int area, bool showTreeTab, bool focusSheet);
  void SetFocusArea(int area, TFocusKind focusKind);
  // Enter (13) and Esc (27) typed into the main window's cell-edit box, or into a sheet while
  // a reference is pointed or a row dragged.
  void RouteEditKey(int key, bool pass, bool focus);
  void UpdateCellStatus(TCellStatusPart part, bool withZoom);
  // 0 clear, 2 normal, 8..13 totals.
  void SetRowAttribute(int rowType);
  // 0 clear, 1 summation start, 2 non-added, 0x10 page break.
  void SetRowAddAttribute(int flags);
  // The sheet commands of dialogs/SheetCommands.h on the current area's active sheet.
  bool RowColCommand(int code);
  bool SizeRowsCols(int code);
  bool EditCellAttributes();

  // ---- the document commands ----
  // Asks for a template name and archives the document's settings without its rows as
  // TEMPLATE/<name>.VQL under the program root. The document does not change
  // (MDIChildTemplate.cpp).
  void RegisterTemplate();
  // Import and export of area text through the dialogs (MDIChildAreaText.cpp). Import: true
  // when rows or cells came in; export: true when the chosen file was written.
  bool ImportData();
  bool ExportData();
  // Simulation rates and level information (MDIChildSettings.cpp).
  void EditSimulation();
  void EditLevelInfo();
  // The owners, in tree order, of the levels whose flag is set (changed[n]: level n, 1..10).
  static std::vector<int> OwnersOfChangedLevels(TLevelTree* tree, const std::array<bool, kLevelPages>& changed,
                                                const std::function<void()>& step = {});
  // Optimise and close (MDIChildPack.cpp).
  void SavePackAndClose();
  // The database definition command (MDIChildDBDefine.cpp): runs the definition dialog on the
  // document's column definitions and applies a confirmed change to every level of each area,
  // the definition files and the layout files, then recalculates the whole document. When the
  // restructuring fails part way, the tables and side files are put back as they were and
  // the user is told; false then (also when the dialog was cancelled or nothing changed).
  bool ApplyDBDefine();
  // Layout commands (MDIChildLayout.cpp): the active level sheet shown through another layout
  // file, its columns and cells given their layout's attributes again, and the layout designer
  // run with its result brought into the document.
  void ChangeLayout();
  void ResetToLayout();
  void EditLayouts();


 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Minimise and restore of the sub-window that holds the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The navigation steps set a page's view options and refresh the title page on the way.
  friend void navsteps::ShowChain(TMDIChild& w, int area, const std::vector<TChainStep>& chain, TShowFlags flags);
  friend void navsteps::ActivateLevelPage(TMDIChild& w, int area, int level, bool alreadyActive);
  // A database definition run gives the user back the place it took them from.
  friend class TDefineUserView;

  // ---- structure (MDIChild.cpp) ----
  void BuildAreas();
  void BuildDocks();
  QTabWidget* MakePageCtrl(int area);
  TDBSheet* MakeRootSheet(int area);
  TDBSheet* AddRootSheet(int area);
  void SetupAddedSheet(TDBSheet* sheet, int area, int pageIndex);
  void FinishPageCtrl(int area, QTabWidget* pages);
  void SetupTitleSheet();
  // The window's ties to a document sheet it places, the mirror of GiveBackSheet (area: the one
  // a press on the sheet focuses).
  void TieSheet(TSpreadSheet* sheet, int area);
  // The document's widgets taken back from the window's docks and page 0, every tie to the
  // window undone: the document deletes them.
  void GiveBackDocumentWidgets();
  void GiveBackSheet(TSpreadSheet* sheet);
  void GiveBackPageSheet(TDBSheet* sheet);
  void WireEvents();
  void WireSheetMenu(TSpreadSheet* sheet);
  void BuildPopups();
  void MakePopupItems() const;
  void DecideRecalculation(TOpenMode openMode);
  void Minimise();
  void Restore();
  void SetupTree(int area);
  void AdoptTree(int area);
  // Reads each pending area as its tree's or its top level's page first shows.
  void WatchPendingAreas();
  void ReadPendingArea(int area);
  void SetupSheet(TDBSheet* sheet, int area, int pageIndex);
  // Makes the sheet of page 2..10 (and of the pages above it that have none).
  TDBSheet* AddLevelSheet(int area, int pageIndex);
  void ApplyViewOptions(int area, int pageIndex);
  void ForgetOwnerNodes(int area);
  // Ends editing, then lets each tree rebuild that was asked to.
  void RebuildTreesIfRequested();

  // ---- the sheets' and trees' events (MDIChildHandlers.cpp) ----
  bool SheetCanEditCell(TSpreadSheet* sheet);
  void SheetColRowSized(int area, TSpreadSheet* sheet);
  // Before and after a delete or move of the tree's records.
  struct TTreeChange {
    bool After = false;      // told once the records changed, else before
    bool WholeTree = false;  // every record of the tree deleted
    bool Move = false;       // records moved, else deleted
  };
  void TreeStructureChange(int area, const TTreeChange& change);
  void ChildClose(int area, QObject* sender);
  void SheetMouseDown(int area);
  // Rows of another area dropped on a level sheet: that level is where the user works on.
  void SheetDropped(int area, TExtGrid* target, QObject* source);
  bool GridDblClick(int area, TExtGrid* grid, const TGridRect& rect);
  bool MdiSheetFocusHandler(TExtGrid* grid, bool update);
  void SelectCellChange(TSpreadSheet* sheet, int col, int row);
  void InputTextChange(TSpreadSheet* sheet, int row, int col, const std::string& text);
  void SheetKeyDown(TExtGrid* grid, int& key, Qt::KeyboardModifiers shift);
  void SheetKeyPress(TExtGrid* grid, char16_t& key);
  void TreeSyncChange(int area, TLevelTree::TNode* node);

  // ---- navigation (MDIChildNavigate.cpp; reached by app/MDIChildNav.h) ----
  friend class TDocumentNavigation;
  // A page n shows the level owned by a row of page n - 1; closing a deeper page passes its
  // totals up into that row (sfTotals).
  // ownerId -1: only the pages around pageIndex are settled; caption: the page's tab (Shift-JIS).
  void ShowLevelPage(int area, int pageIndex, int ownerId, const std::string& caption, TShowFlags flags);
  void ShowLinkedRow(int area, int linkedId);
  void LevelUp();
  void LevelDown();
  void RefreshAllAreas(bool totals);
  void RefreshUpperLevelExtents(int area, int pageIndex);
  TPlace CurrentPlace() const;
  TDBSheet* FindLevelSheet(int area, int ownerId, int* pageIndex = nullptr) const;
  TLevelTree::TNode* FindNodeById(int area, int id) const;
  // Writes back and closes every level of the area, the root level too (MDIChildHandlers.cpp);
  // false when a level could not be written and stays shown.
  bool CloseAreaLevels(int area);
  int ActivePage(int area) const;

  // True when a level (the node's own, or its owner's for its row) is shown.
  bool NavigateTree(int area, TTreeNavigation kind);
  void ShowNodeSheet(int area, TLevelTree::TNode* node, TShowFlags flags);
  // The level a row owns shown, the row made an owner first (asked) when it owns none.
  void CreateLowerLevel(TDBSheet* sheet, int area, int row);
  void ShowParentNodeSheet(int area, TLevelTree::TNode* node, TShowFlags flags);
  // Shows the level the record ownerId owns (0: the top level), its owners taken from the tree,
  // else from the table.
  void ShowOwnerLevel(int area, int ownerId);
  // Back to a place that a walk over the pages (recalculation, printing) left.
  void ReturnToPlace(const TPlace& place);
  // The tree's selection moves to the owner of the level on the area's active page.
  void SelectShownLevelNode(int area);
  void RecalcTitleSheet(int area);
  // The record ID a tree node stands for: 0 for the tree's root item, -1 when it carries none.
  static int NodeRecordId(const TLevelTree::TNode* node);
  // The area becomes the current one, its tree tab shown.
  void MakeAreaCurrent(int area);

  // ---- recalculation (MDIChildRecalc.cpp) ----
  int RecalcAllAreas(int returnPage, const TRecalcOptions& options, std::array<TAreaLevels, kAreaCount>& levels);
  int RecalcArea(int area, const TRecalcOptions& options, int returnPage, TAreaLevels& levels);
  int CheckShownSheets(bool roundingCheck);
  int FindFaultInShownSheets(bool roundingCheck);
  void SuspendTreeSync();
  void ResumeTreeSync();

  // The document file the window shows (its caption; MDIChildSave.cpp).
  std::filesystem::path CaptionPath() const;
  // The archive's progress on the main window's bar, told by the document's host.
  friend class TWindowDocumentHost;
  void ArchiveProgress(int percent);
  // False when a side file could not be written (the save then fails). With levelUnwritten
  // a level that could not be written back stops it (TDocument::WriteBackShownLevels).
  [[nodiscard]] bool FlushSideFiles(bool full, bool* levelUnwritten = nullptr);

  // ---- editing glue (MDIChildGlue.cpp) ----
  int ActiveAreaPage(int area, bool pointingAware) const;
  bool CanNavigate(int area, TNavigatePurpose purpose) const;
  // UpdateCellStatus once control is back in the event loop, after a change of the document:
  // the cell-edit box and the bars show what the current cell holds now, whichever command
  // changed it (one refresh for the many changes of one command).
  void ScheduleCellStatus();
  void ShowExtendedPanel(TPanelMode mode) { (void)mode; }
  bool MergeSelection(bool on);
  // The undo steps of the title sheet and of every area.
  void ClearUndo();

  // ---- view options and dock panels (MDIChildGlue.cpp, MDIChildEvents.cpp; reached by
  // app/MDIChildView.h) ----
  friend class TDocumentView;
  // The dock panels of the trees, of the reference area and of the extended area.
  TResizeDockPanel* TreePanel() const { return dxDockTreePanel; }
  TResizeDockPanel* ReferencePanel() const { return dxDockTanPanel; }
  TResizeDockPanel* ExtendedPanel() const { return dxDockSynPanel; }
  // A floating tree panel of a window that is not the active one brings that window forward
  // (a press in the tree).
  void ActivateFromTreePanel(QWidget* clicked);
  // The column link row shown (ToggleColumnLinks).
  bool ColLinks() const { return colLinks_; }
  void ToggleLayoutView();
  void ToggleLines();
  void ToggleColumnCommands();
  void ToggleColumnLinks();
  void ToggleRowTotals();
  void ToggleFullItemView();
  void ToggleTreeSync();
  void ToggleFormulas();
  void ShowTreePanel(TPanelMode mode);
  void ShowReferencePanel(TPanelMode mode, bool pin);
  void ShowSidePanels(TPanelMode mode);

  // ---- printing (MDIChildPrint.cpp; reached by app/MDIChildPrint.h) ----
  friend class TDocumentPrinting;
  void Print();
  void PageSetup();
  void SetPrintRange(bool set);
  void Preview();
  // Run by the printing window with its copy of the parameters.
  void PrintCallback(const TPrintParams& params);
  void RunPrintJob(const TPrintParams& params);
  // The offered sheet of an area for the print dialog; null when the area offers none.
  TDBSheet* OfferedPrintSheet(int area) const;
  // A level sheet prints its layout through the window's hidden print-layout sheet.
  void PrepareLevelPrint(TCustumDBSheet& sheet);
  // The program's printer, its PDF file asked for in this document's folder.
  TPrinterObject& DocumentPrinter();

  // ---- search and replace (MDIChildFind.cpp; reached by app/MDIChildFind.h) ----
  friend class TDocumentFind;
  void FindReplace(TFindMode mode);
  // One step of the dialog: action 0 find next, 1 replace, 2 replace all. -1 close the dialog,
  // 0 nothing more found, 1 a match is shown.
  int SearchCallback(TZoSearchForm& form, const TSearchInfo& settings, int action);
  bool FindNextMatch(TZoSearchForm& form, const TSearchInfo& settings, int action);
  // What a replace changed in a level sheet goes into its table at once.
  void WriteReplacedRows(TSpreadSheet* sheet);

  // Import (true) or export through the area text dialogs (MDIChildAreaText.cpp).
  bool RunAreaText(bool import);

  // ---- settings (MDIChildSettings.cpp) ----
  // The level settings record of the level the record owns: its layout taken again from the
  // level's default (-3 dropping the cells' display attributes, -2 keeping them).
  void ResetMitLevelSettings(int id, bool reset);
  void ResetTanLevelSettings(int id, bool reset);

  // ---- the database definition's apply (MDIChildDBDefine.cpp) ----
  bool AreaHoldsData(int area) const;
  // After the document applied it: the pages' layouts read again (replayed: the areas whose
  // levels were restructured), the settings, the recalculation, the undo steps gone, and the
  // user back where they stood.
  void FinishDefine(const std::array<bool, kAreaCount>& replayed, TDefineUserView& view);
  // Level pages 2..10 of the area (0 or 1; others: nothing) select no layout, so that each
  // reads its layout again when it next shows a level.
  void ResetAreaLayouts(int area);

  // ---- page controls, trees and dock panels (MDIChildEvents.cpp) ----
  // False refuses the change (a cell editor is open).
  bool PageCtrlChanging(int area, int newIndex) const;
  void PageCtrlChange(int area);
  void PageCtrlMouseDown(int area);
  void TreePageCtrlChange();
  void TreeMouseDown(int area);
  void TreeDblClick(int area);
  // Image 5 for an expanded level node, 4 for a collapsed one; the root item keeps its own.
  void TreeNodeExpanded(TLevelTree::TNode* node, bool expanded);
  void DockPanelVisibleChanged(int area);
  void ActivateFromReferencePanel(QWidget* clicked);
  void ActivateFromExtendedPanel(QWidget*) {}

  // ---- pop-up menus (MDIChildPopup.cpp; reached by app/MDIChildPopup.h) ----
  friend class TDocumentPopups;
  QMenu* DataPopup() const;
  QMenu* TreePopup() const;
  QAction* PopupItem(const std::string& name) const;
  // The items are refreshed before a menu opens.
  void PopupDataPopup();
  void PopupTreePopup();
  // "参照データの転送(&V)" / "書類データの転送(&V)": the rows selected in the other area's sheet
  // go into the current area's sheet as if dragged there.
  void LinkRowTransfer();
  // The kind of selection the sheet pop-up works on (TSelectionKind of app/MainCommands.h):
  // none without a sheet, while its editor shows or for a level sheet of an area without columns.
  static int PopupSelectionKind(const TSpreadSheet* sheet, bool editorShown, bool noColumns);

  TMainForm* main_;
  QTabWidget* cxTreePageCtrl = nullptr;
  QTabWidget* cxMitPageCtrl = nullptr;
  QTabWidget* cxTanPageCtrl = nullptr;
  QTabWidget* cxSynPageCtrl = nullptr;
  TDBSheet* MitRootSheet = nullptr;  // the document area's page 1 sheet the window placed
  std::int32_t currentArea_ = 0;
  TFocusKind focusKind_ = fkTree;
  bool minimised_ = false;
  bool treePanelWasVisible_ = true;
  bool tanPanelWasVisible_ = true;
  bool colCommands_ = true;
  bool colLinks_ = false;
  bool rowTotals_ = true;
  bool currentCellIsData_ = false;
  bool busy_ = false;
  bool cellStatusPending_ = false;
  bool saveOnClose_ = true;
  TResizeDockPanel* dxDockTreePanel = nullptr;
  TResizeDockPanel* dxDockTanPanel = nullptr;
  TResizeDockPanel* dxDockSynPanel = nullptr;
  QMenu* PopupData = nullptr;
  QMenu* PopupTree = nullptr;
  // Placed with the document while the window shows it.
  std::array<std::unique_ptr<TWindowPageView>, kAreaCount> pageViews_;
  std::array<bool, kAreaCount> areaPending_{};
  bool shownOnce_ = false;
  std::map<std::string, QAction*> popupItems_;
  QObject* eventWatch_ = nullptr;
  TPrintRun* printRun_ = nullptr;
  TReportSheet* printLayout_ = nullptr;  // the sheet level layouts print through (a hidden child)
};
