// The document window's making: its areas, pages, docks and sheets, the areas read when first wanted, and its close.
#include "app/MDIChild.h"

#include "app/CalcMain.h"
#include "app/MainCommands.h"
#include "app/MDIChildHost.h"
#include "app/MDIChildNav.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace fs = std::filesystem;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A page lays its one widget out to fill it (Align client).
QVBoxLayout* PageLayout(QWidget* page) {
  if (auto* box = static_cast<QVBoxLayout*>(page->layout())) return box;
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  return box;
}

QWidget* PageWidget(QWidget* content) {
  auto* page = new QWidget;
  QVBoxLayout* box = PageLayout(page);
  if (content) box->addWidget(content);
  return page;
}

// A top level's page whose sheet is made when its area is read: until then it asks for the room
// a sheet asks for, so that its panel is laid out as it would be with the sheet.
class TSheetPlace : public QWidget {
 public:
  QSize sizeHint() const override {
    if (layout() && layout()->count() > 0) return QWidget::sizeHint();
    static const QSize sheet = QAbstractScrollArea().sizeHint();
    return sheet;
  }
};

struct TAreaText {
  const char* RootTab;
  const char* TreeTab;
};
constexpr TAreaText kAreaTexts[kAreaCount] = {
    {"書類シート", "書類シート"},
    {"参照シート", "参照シート"},
    {"拡張シート", "Ext"},
};

}  // namespace

// What the window adds to the document's tree: its look and its answers to the user.
void TMDIChild::SetupTree(int area) {
  TLevelTree* tree = doc_->TreeWidget(area);
  tree->setHeaderHidden(true);
  tree->SetDragImageShow(tvdisNever);
  tree->setMouseTracking(true);  // HotTrack
  tree->SetOwnerWindow(this);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  tree->OnReBuildAfter = [this, area](TCustomDBTreeView*) { ForgetOwnerNodes(area); };
  tree->OnSyncChange = [this, area](TCustomDBTreeView*, TLevelTree::TNode* node) { TreeSyncChange(area, node); };
  // The whole tree goes when the event before names no node; the event after loses the node it
  // deleted, so it is told by the one before.
  tree->OnTreeDoDelete = [this, area, whole = std::make_shared<bool>(false)](TCustomDBTreeView*,
                                                                            TLevelTree::TNode* node, bool after) {
    if (!after) *whole = node == nullptr;
    TreeStructureChange(area, {.After = after, .WholeTree = *whole});
  };
  tree->OnTreeDoMove = [this, area](TCustomDBTreeView*, TLevelTree::TNode*, TLevelTree::TNode*, bool after) {
    TreeStructureChange(area, {.After = after, .Move = true});
  };
}

TMDIChild::TMDIChild(TMainForm* mainForm, QWidget* parent)
    : QMainWindow(parent),
      doc_(std::make_unique<TDocument>()),
      main_(mainForm) {
  setAttribute(Qt::WA_DeleteOnClose, false);  // the sub-window owns and deletes the window
  // The sub-window's title bar shows it; the main window's copy saves loading the image again.
  setWindowIcon(main_ ? main_->windowIcon() : ProgramIcon());
  if (main_) doc_->SetSystemCtrl(&main_->SystemCtrl());
  // A write fails inside a key or focus event: its message waits until that event is over.
  doc_->OnLateNotice = [this](const TDocNotice& notice) {
    QTimer::singleShot(0, this, [notice] { (void)TDocumentHost().Ask(notice); });
  };
  for (int area = 0; area < kAreaCount; ++area)
    pageViews_[static_cast<std::size_t>(area)] = std::make_unique<TWindowPageView>(*this, area);
  PopupData = new QMenu(this);
  PopupTree = new QMenu(this);
  BuildAreas();
  BuildDocks();
  cxMitPageCtrl->setCurrentIndex(0);
  cxTanPageCtrl->setCurrentIndex(1);
  cxSynPageCtrl->setCurrentIndex(1);
  dxDockSynPanel->hide();

  SetupTitleSheet();
  SetupSheet(MitRootSheet, arMit, 1);
  WireEvents();
  // The trees made so far (the document area's), and each one made later, go on their tabs.
  for (int area = 0; area < kAreaCount; ++area)
    if (doc_->MadeTree(area)) AdoptTree(area);
  doc_->OnTreeMade = [this](int area) { AdoptTree(area); };
  for (int area = 0; area < kAreaCount; ++area) doc_->ShownPages(area).Place(*pageViews_[static_cast<std::size_t>(area)]);
  for (TUndoRedoCtrl* undo : {&doc_->TitleUndoCtrl(), &doc_->UndoCtrlOf(arMit), &doc_->UndoCtrlOf(arTan), &doc_->UndoCtrlOf(arSyn)}) {
    if (main_) undo->SetUndoRedoObject(&main_->UndoRedoObject());
    undo->OnStepChange = [this] {
      if (TMainCommands* commands = main_->Commands()) commands->ScheduleRefresh();
    };
  }
}

TMDIChild::~TMDIChild() {
  doc_->OnChanged = nullptr;  // the bars are not refreshed from a window that goes
  doc_->OnTreeMade = nullptr;
  // The pages go: their last writes are not followed into the levels linked to them.
  doc_->SetLinksFollowed(false);
  for (int area = 0; area < kAreaCount; ++area) doc_->ShownPages(area).Unplace();
  // What fails to be written as the window goes is not told any more (the save has told it).
  doc_->OnLateNotice = [](const TDocNotice&) {};
  // The main window's shared undo object may be gone already when it closes.
  for (TUndoRedoCtrl* undo : {&doc_->TitleUndoCtrl(), &doc_->UndoCtrlOf(arMit), &doc_->UndoCtrlOf(arTan), &doc_->UndoCtrlOf(arSyn)})
    undo->SetUndoRedoObject(nullptr);
  // The page sheets post their pending records into the tables; they go first, and the
  // document's trees and title sheet stay with the document.
  GiveBackDocumentWidgets();
  MitRootSheet = nullptr;
  doc_->DropPageSheets();
  delete takeCentralWidget();
  for (QDockWidget* dock : {dxDockTreePanel, dxDockTanPanel, dxDockSynPanel}) delete dock;
  // The window's refresh of the commands goes with it.
  for (TUndoRedoCtrl* undo : {&doc_->TitleUndoCtrl(), &doc_->UndoCtrlOf(arMit), &doc_->UndoCtrlOf(arTan), &doc_->UndoCtrlOf(arSyn)})
    undo->OnStepChange = nullptr;
  doc_->CloseWorkFolder(vela::NativePath(main_->RootPath(), "EXTRACT"));
}

void TMDIChild::GiveBackDocumentWidgets() {
  GiveBackSheet(doc_->TitleSheet());
  for (int area = 0; area < kAreaCount; ++area) {
    TLevelTree* tree = doc_->MadeTree(area);
    if (!tree) continue;
    tree->disconnect(this);
    if (eventWatch_) tree->viewport()->removeEventFilter(eventWatch_);
    tree->SetOwnerWindow(nullptr);
    tree->OnReBuildAfter = nullptr;
    tree->OnSyncChange = nullptr;
    tree->OnTreeDoDelete = nullptr;
    tree->OnTreeDoMove = nullptr;
    tree->OnDblClick = nullptr;
    tree->setParent(nullptr);
  }
  for (int area = 0; area < kAreaCount; ++area)
    for (int page = 1; page < kLevelPages; ++page)
      if (TDBSheet* sheet = doc_->PageSheet(area, page)) GiveBackPageSheet(sheet);
}

// What the window added to a document's sheet it placed: its answers to the user, its clipboard.
void TMDIChild::GiveBackSheet(TSpreadSheet* sheet) {
  sheet->disconnect(this);
  sheet->SetTabSheet(nullptr);
  sheet->SetOwnerWindow(nullptr);
  sheet->SetClipboardCtrl(nullptr);
  sheet->OnFocusHandler = nullptr;
  sheet->OnSelectChange = nullptr;
  sheet->OnInputChange = nullptr;
  sheet->OnKeyDown = nullptr;
  sheet->OnKeyPress = nullptr;
  sheet->OnMouseDown = nullptr;
  sheet->setParent(nullptr);
}

// A page sheet also leaves the clipboard, and its page's answers go.
void TMDIChild::GiveBackPageSheet(TDBSheet* sheet) {
  if (TClipboardCtrl* clipboard = sheet->ClipboardCtrl()) clipboard->ReleaseSheet(sheet, false);
  GiveBackSheet(sheet);
  sheet->OnChildClose = nullptr;
  sheet->OnDragDrop = nullptr;
  sheet->OnGridDblClick = nullptr;
  sheet->OnColRowSized = nullptr;
  sheet->OnMovingAction = nullptr;
  sheet->OnCanEditCell = nullptr;
}

TDBSheet* TMDIChild::RootSheet(int area) const {
  return LevelSheet(area == arMit || area == arTan ? area : arSyn, 1);
}

QTabWidget* TMDIChild::PageCtrl(int area) const {
  return area == arMit ? cxMitPageCtrl : area == arTan ? cxTanPageCtrl : cxSynPageCtrl;
}

TDBSheet* TMDIChild::LevelSheet(int area, int pageIndex) const {
  if (area < 0 || area >= kAreaCount || pageIndex < 1 || pageIndex >= kLevelPages) return nullptr;
  // Reading the area or making a page's sheet changes nothing the caller can see but the sheets.
  // A sheet is only handed out with its level read: nothing is typed into or read from a page
  // that shows none.
  auto* self = const_cast<TMDIChild*>(this);
  self->ReadPendingArea(area);
  // Still pending only while its tables are closed: the sheet is made, and shows no level.
  if (TDBSheet* made = doc_->PageSheet(area, pageIndex)) return made;
  return pageIndex == 1 ? self->AddRootSheet(area) : self->AddLevelSheet(area, pageIndex);
}

TDBSheet* TMDIChild::MadeLevelSheet(int area, int pageIndex) const {
  // An area not read yet shows no level on any page.
  if (area < 0 || area >= kAreaCount || pageIndex < 1 || pageIndex >= kLevelPages || AreaPending(area)) return nullptr;
  return doc_->PageSheet(area, pageIndex);
}

bool TMDIChild::AreaPending(int area) const {
  return area >= 0 && area < kAreaCount && areaPending_[static_cast<std::size_t>(area)];
}

void TMDIChild::ReadPendingArea(int area) {
  // With its tables closed (a failed reopen) it waits until they are open again.
  if (!AreaPending(area) || !doc_->Table(area).Active()) return;
  areaPending_[static_cast<std::size_t>(area)] = false;
  try {
    (void)doc_->Tree(area);  // its owners' nodes first
    TWindowDocumentHost(*this).ShowTopLevel(area);  // its root sheet made on the way
  } catch (const std::exception& e) {  // a table error or a damaged record
    // Its table passed its check at the open; the sheet stays empty and is not written.
    vela::LogCaught(lcApp(), std::string("area not read: ") + e.what());
    doc_->OnLateNotice(DocNotice(TDocText::DataDamaged));
  }
}

int TMDIChild::PageIndexOf(const TSpreadSheet* sheet) const {
  for (int a = 0; a < kAreaCount; ++a)
    for (int i = 1; i < kLevelPages; ++i)
      if (sheet && doc_->PageSheet(a, i) == sheet) return i;
  return -1;
}

int TMDIChild::AreaOf(const TSpreadSheet* sheet) const {
  if (sheet && sheet == doc_->TitleSheet()) return arMit;
  for (int a = 0; a < kAreaCount; ++a)
    for (int i = 1; i < kLevelPages; ++i)
      if (sheet && doc_->PageSheet(a, i) == sheet) return a;
  return -1;
}

QTabWidget* TMDIChild::MakePageCtrl(int area) {
  auto* pages = new QTabWidget;
  pages->setTabPosition(QTabWidget::South);
  pages->setDocumentMode(true);
  // Page 0: the title page of the document area, an empty hidden placeholder elsewhere.
  pages->addTab(PageWidget(nullptr), QString());
  if (area != arMit) pages->setTabVisible(0, false);
  return pages;
}

// Pages 2..10 get their sheets, and their layouts, when first used: most documents never show
// most of them. The captions come last: each page added lays out the tabs shown, and an empty one
// is quick to measure.
void TMDIChild::FinishPageCtrl(int area, QTabWidget* pages) {
  for (int page = 2; page < kLevelPages; ++page) pages->setTabVisible(pages->addTab(new QWidget, QString()), false);
  if (area == arMit) pages->setTabText(0, U("表題シート"));
  pages->setTabText(1, U(kAreaTexts[area].RootTab));
}

// The document's sheet of page 1, placed on it: the document area's with the window, the
// others' when their area is read.
TDBSheet* TMDIChild::MakeRootSheet(int area) {
  QWidget* page = PageCtrl(area)->widget(1);
  TDBSheet* sheet = doc_->MakePageSheet(area, 1);
  PageLayout(page)->addWidget(sheet);
  if (page->isVisible()) {
    // Shown and laid out at once, not after the event that brought the area in.
    sheet->show();
    PageLayout(page)->activate();
  }
  if (area == arMit) MitRootSheet = sheet;
  return sheet;
}

// A root sheet made after the window: set up as one made with it.
TDBSheet* TMDIChild::AddRootSheet(int area) {
  TDBSheet* sheet = MakeRootSheet(area);
  SetupAddedSheet(sheet, area, 1);
  return sheet;
}

// A sheet made after the window: the page's answers, and what the sheets made with the window
// were given since.
void TMDIChild::SetupAddedSheet(TDBSheet* sheet, int area, int pageIndex) {
  SetupSheet(sheet, area, pageIndex);
  SetSheetColumnCount(sheet, doc_->SheetCtrlOf(area));
  if (main_) {
    sheet->SetIsCellOnCycle(main_->SystemCtrl().CellCycle() == 1);
    sheet->SetLinesDrawing(main_->SystemCtrl().LayoutLines());
  }
  WireSheetMenu(sheet);
}

void TMDIChild::BuildAreas() {
  cxMitPageCtrl = MakePageCtrl(arMit);
  cxTanPageCtrl = MakePageCtrl(arTan);
  cxSynPageCtrl = MakePageCtrl(arSyn);
  for (QTabWidget* pages : {cxMitPageCtrl, cxTanPageCtrl, cxSynPageCtrl}) {
    auto* place = new TSheetPlace;
    PageLayout(place);
    pages->addTab(place, QString());
  }
  // Placed on its page before the page controls hold it: a page sheet counts its scroll thumbs
  // once shown, not at each of its settings.
  (void)MakeRootSheet(arMit);
  for (int area = 0; area < kAreaCount; ++area) FinishPageCtrl(area, PageCtrl(area));
  PageLayout(cxMitPageCtrl->widget(0))->addWidget(doc_->TitleSheet());
  setCentralWidget(cxMitPageCtrl);  // BasePanel
}

void TMDIChild::BuildDocks() {
  setDockNestingEnabled(false);
  cxTreePageCtrl = new QTabWidget;
  cxTreePageCtrl->setTabPosition(QTabWidget::South);
  cxTreePageCtrl->setDocumentMode(true);
  // Each tree comes onto its page as it is made (AdoptTree).
  for (int area = 0; area < kAreaCount; ++area) cxTreePageCtrl->addTab(PageWidget(nullptr), QString());
  for (int area = 0; area < kAreaCount; ++area) cxTreePageCtrl->setTabText(area, U(kAreaTexts[area].TreeTab));
  cxTreePageCtrl->setTabVisible(arSyn, false);

  // The panels that may float also carry the pin that lets them hide automatically.
  auto makeDock = [this](const char* title, QWidget* content, Qt::DockWidgetArea where, bool floatable) {
    auto* dock = new TResizeDockPanel(this);
    dock->setWindowTitle(U(title));
    QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable;
    if (floatable) features |= QDockWidget::DockWidgetFloatable;
    dock->setFeatures(features);
    dock->SetContent(content);
    dock->SetPinnable(floatable);
    addDockWidget(where, dock);
    return dock;
  };
  dxDockTreePanel = makeDock(" ツリー画面", cxTreePageCtrl, Qt::LeftDockWidgetArea, true);
  dxDockTanPanel = makeDock(" 参照シート", cxTanPageCtrl, Qt::BottomDockWidgetArea, true);
  dxDockSynPanel = makeDock("拡張シート", cxSynPageCtrl, Qt::TopDockWidgetArea, false);
  resizeDocks({dxDockTreePanel}, {200}, Qt::Horizontal);
}

// What the window adds to the document's title sheet: the top level's page its formulas read,
// and its answers to the user.
void TMDIChild::SetupTitleSheet() {
  TSpreadSheet* s = doc_->TitleSheet();
  s->SetTabSheet(MitRootSheet);
  TieSheet(s, arMit);
  MitRootSheet->SetTabSheet(s);
}

void TMDIChild::SetupSheet(TDBSheet* sheet, int area, int pageIndex) {
  doc_->ConfigureLevelSheet(*sheet, area, pageIndex);
  TieSheet(sheet, area);
  // What the page adds: the window's answers to the user.
  sheet->OnChildClose = [this, area](QObject* s) { ChildClose(area, s); };
  sheet->OnDragDrop = [this, area](TExtGrid* g, QObject* source, int, int) { SheetDropped(area, g, source); };
  sheet->OnGridDblClick = [this, area](TExtGrid* g, const TGridRect& r) { return GridDblClick(area, g, r); };
  sheet->OnColRowSized = [this, area](TSpreadSheet* s, bool) { SheetColRowSized(area, s); };
  sheet->OnMovingAction = [](TExtGrid*, bool) {};
  sheet->OnCanEditCell = [this](TSpreadSheet* s, int, int) { return SheetCanEditCell(s); };
}

// What the window adds to every document sheet it places (GiveBackSheet takes it back): the
// window as its owner, the clipboard, and its answers to the user.
void TMDIChild::TieSheet(TSpreadSheet* sheet, int area) {
  sheet->SetOwnerWindow(this);
  sheet->SetClipboardCtrl(&main_->ClipboardCtrl());
  sheet->setContextMenuPolicy(Qt::CustomContextMenu);
  sheet->OnFocusHandler = [this](TExtGrid* g, bool update) { return MdiSheetFocusHandler(g, update); };
  sheet->OnSelectChange = [this](TSpreadSheet* s, int col, int row) { SelectCellChange(s, col, row); };
  sheet->OnInputChange = [this](TSpreadSheet* s, int row, int col, std::uint16_t, const std::string& text) {
    InputTextChange(s, row, col, text);
  };
  sheet->OnKeyDown = [this](TExtGrid* g, int& key, Qt::KeyboardModifiers m) { SheetKeyDown(g, key, m); };
  sheet->OnKeyPress = [this](TExtGrid* g, char16_t& key) { SheetKeyPress(g, key); };
  sheet->OnMouseDown = [this, area](TExtGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    SheetMouseDown(area);
  };
}

TDBSheet* TMDIChild::AddLevelSheet(int area, int pageIndex) {
  (void)LevelSheet(area, pageIndex - 1);  // the page above is placed first
  TDBSheet* sheet = doc_->MakePageSheet(area, pageIndex);
  PageLayout(PageCtrl(area)->widget(pageIndex))->addWidget(sheet);
  SetupAddedSheet(sheet, area, pageIndex);
  return sheet;
}

void TMDIChild::SetSheetColumnCount(TDBSheet* sheet, TSheetCtrl& sheetCtrl, bool forcePlain) {
  const int n = forcePlain ? 0 : sheetCtrl.Defines().GetCount();
  const int cols = n > 0 ? n + kFixedCols : kPlainCols;
  sheet->SetColCount(cols);
  if (TLayoutCtrl* layout = sheet->LayoutCtrl()) layout->SetPlainColCount(cols);
}

void TMDIChild::ApplySystemSettings(int area) {
  TSystemCtrl& system = main_->SystemCtrl();
  for (int page = 1; page < kLevelPages; ++page) {
    TDBSheet* sheet = MadeLevelSheet(area, page);
    if (!sheet) continue;
    SetSheetColumnCount(sheet, doc_->SheetCtrlOf(area));
    // The setting switches cycling both ways, so that the environment dialog can turn it off.
    sheet->SetIsCellOnCycle(system.CellCycle() == 1);
    sheet->SetLinesDrawing(system.LayoutLines());
  }
}

void TMDIChild::ApplySystemSettingsToAll() {
  TSystemCtrl& system = main_->SystemCtrl();
  // An area not read yet takes them when it is (ApplySystemSettings).
  for (int area = 0; area < kAreaCount; ++area)
    for (int page = 1; page < kLevelPages; ++page)
      if (TDBSheet* sheet = MadeLevelSheet(area, page)) {
        sheet->SetIsCellOnCycle(system.CellCycle() == 1);
        sheet->SetLinesDrawing(system.LayoutLines());
      }
}

void TMDIChild::ApplyViewOptions(int area, int pageIndex) {
  TDBSheet* sheet = LevelSheet(area, pageIndex);
  if (!sheet) return;
  sheet->SetColCmdDrawing(colCommands_);
  sheet->SetColSideDrawing(colLinks_ ? 2 : 1);
  if (pageIndex >= (area == arMit ? 1 : 2)) sheet->SetRowSideDrawing(rowTotals_ ? 3 : 1);
}

void TMDIChild::ForgetOwnerNodes(int area) {
  // The level sheets look their owner's node up by ID whenever they need it; nothing is cached.
  (void)area;
}

void TMDIChild::RebuildTreesIfRequested() {
  for (int area = 0; area < kAreaCount; ++area)
    for (int page = 1; page < kLevelPages; ++page)
      if (TDBSheet* sheet = MadeLevelSheet(area, page); sheet && sheet->EditorMode()) sheet->CloseEditor(true);
  // A tree not read yet is read whole when it is.
  for (int area = 0; area < kAreaCount; ++area)
    if (TLevelTree* tree = doc_->MadeTree(area); tree && !doc_->TreePending(area)) tree->RebuildIfRequested();
}

void TMDIChild::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->installEventFilter(this);
  if (shownOnce_) return;
  shownOnce_ = true;
  dxDockTanPanel->hide();
  dxDockSynPanel->hide();
  WatchPendingAreas();
}

// A pending area is read as the page of its tree or of its top level comes into view; not before
// the window's first show, with which the panels show until it hides them.
void TMDIChild::WatchPendingAreas() {
  for (int area = 0; area < kAreaCount; ++area) {
    if (!AreaPending(area)) continue;
    cxTreePageCtrl->widget(area)->installEventFilter(this);
    PageCtrl(area)->widget(1)->installEventFilter(this);
  }
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    for (int area = 0; area < kAreaCount; ++area) {
      if (watched != cxTreePageCtrl->widget(area) && watched != PageCtrl(area)->widget(1)) continue;
      // Read once the show is over (a tree filled inside its own show is not repainted), before
      // the paint it has asked for; any getter of the area reads it first meanwhile.
      QMetaObject::invokeMethod(this, [this, area] { ReadPendingArea(area); }, Qt::QueuedConnection);
    }
  }
  if (event->type() == QEvent::WindowStateChange && watched == parentWidget()) {
    const Qt::WindowStates now = parentWidget()->windowState();
    if (now & Qt::WindowMinimized)
      Minimise();
    else if (minimised_)
      Restore();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Floating panels are windows of their own: they hide with the minimised document and come
// back with it only when they were showing.
void TMDIChild::Minimise() {
  if (minimised_) return;
  if (dxDockTreePanel->isFloating()) {
    treePanelWasVisible_ = dxDockTreePanel->isVisible();
    dxDockTreePanel->hide();
  }
  if (dxDockTanPanel->isFloating()) {
    tanPanelWasVisible_ = dxDockTanPanel->isVisible();
    dxDockTanPanel->hide();
  }
  minimised_ = true;
}

void TMDIChild::Restore() {
  if (dxDockTreePanel->isFloating() && treePanelWasVisible_) dxDockTreePanel->show();
  if (dxDockTanPanel->isFloating() && tanPanelWasVisible_) dxDockTanPanel->show();
  minimised_ = false;
}

void TMDIChild::closeEvent(QCloseEvent* event) {
  bool mayClose = true;
  if (saveOnClose_) {
    const bool mayCancel = !main_->EndingSession;
    const TSaveResult saved = SaveDocument(skClose, mayCancel);
    mayClose = saved != TSaveResult::Stopped && !(saved == TSaveResult::Failed && mayCancel);
  } else if (doc_->Modified() || doc_->OpenMode() == TOpenMode::ReopenedFolder) {
    // Without a save road the tables hold the changes: the folder stays for reopening.
    doc_->KeepWorkFolder();
    qCDebug(lcApp) << "document closed unsaved; its work folder is kept:" << doc_->WorkFolder().c_str();
  }
  if (!mayClose) {
    main_->CloseCancelled = true;
    event->ignore();
    return;
  }
  if (dxDockTreePanel->isFloating()) {
    dxDockTreePanel->hide();
    for (int area = 0; area < kAreaCount; ++area)
      if (TLevelTree* tree = doc_->MadeTree(area)) tree->clear();
    dxDockTreePanel->setFloating(false);
  }
  if (dxDockTanPanel->isFloating()) {
    dxDockTanPanel->hide();
    dxDockTanPanel->setFloating(false);
  }
  event->accept();
}
