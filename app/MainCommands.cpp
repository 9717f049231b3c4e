// The command actions, the menus and toolbars built from them, and their dispatch to the active window.
#include "app/MainCommands.h"

#include "app/CalcMain.h"
#include "dialogs/CommandIcons.h"
#include "app/FormatToolBar.h"
#include "app/MDIChild.h"
#include "app/MDIChildFind.h"
#include "app/MDIChildNav.h"
#include "app/MDIChildPrint.h"
#include "app/MDIChildView.h"
#include "controls/CellEditBox.h"
#include "controls/RecentFilesMenu.h"
#include "controls/StatusProgressBar.h"
#include "controls/ZoomScaleBox.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoPasteForm.h"
#include "dialogs/ZoSystemEnvForm.h"
#include "dialogs/ZoUnitNameForm.h"
#include "dialogs/ZoVelaAboutForm.h"
#include "grid/InplaceEdit.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/RowTypes.h"
#include "sheet/SSheetClipboard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps a QAction for each command under its name, where the menus, the toolbars and the enabling
// code find it. The constructor builds the actions first, then the menus, then the toolbars,
// because each stage looks up what an earlier one registered. A triggered document command finds
// the active window at that moment, runs on it and then has the commands refreshed. Window
// activation, the end of a window, clipboard changes and focus changes drive the command state
// from outside. Whether an action can be enabled also depends on a property set when it is
// registered.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Name of the property that says a command has something to run. Add sets it from run; submenus
// and AcFileOpen, which are made without Add, get it by hand, because SetEnabled does not enable
// an action that lacks it.
constexpr const char* kAvailable = "velaAvailable";

// The document commands that open and close of documents switch together.
const char* const kDocumentCommands[] = {
    "AcFileClose", "AcFileSave", "VMFileSaveAs", "VMFileSavePack", "VMDataImport", "VMDataExport", "VMPageSetup", "VMPrintSel",
    "AcPreview", "AcPrint", "AcUndo", "VMRCInsert", "VMRCDelete", "VMClear", "VMClearAll", "VMClearAttrib",
    "VMClearValue", "AcFind", "VMReplace", "AcLevelUp", "AcLevelDown", "AcTreeView", "AcShowAllData", "AcShowLayout",
    "VMTreeViewMenu", "VMSheetViewMenu", "VMShowTreeItem", "AcShowLines", "VMShowColCmd", "VMShowColLink",
    "VMShowRowTotal", "VMSyncTreeView", "AcCalculate", "VMShowFormulas", "VMSetDBDefine", "VMSetLayout",
    "VMSetLevelInfo", "VMSetPercent", "VMTemplateCopy"};
// What the last close disables besides.
const char* const kCellCommands[] = {
    "AcEditCut", "AcEditCopy", "AcEditPaste", "VMSelPaste", "VMChangeLayout", "VMDefaultLayout", "VMCellAttrib",
    "VMRowHeightMenu", "VMColWidthMenu", "VMBaseON", "VMBaseOFF", "VMRowAttrMenu", "VMDefaultRow"};

// The row-type commands, then the row-flag commands, as the row menus and toolbar list them.
const std::vector<const char*>& RowCommands() {
  // Built on first use and kept, so the span from RowCommandNames stays valid. The separator
  // callback is empty, which leaves a flat list. The flags have to stay at the end: BuildToolbars
  // counts back from there to place its separator.
  static const std::vector<const char*> names = [] {
    std::vector<const char*> list;
    ForEachRowTypeCommand([&](const TRowTypeInfo& t) { list.push_back(t.Command); }, [] {});
    for (const TRowFlagInfo& t : kRowFlagCommands) list.push_back(t.Command);
    return list;
  }();
  return names;
}

}  // namespace

std::span<const char* const> DocumentCommandNames() { return kDocumentCommands; }
std::span<const char* const> CellCommandNames() { return kCellCommands; }
std::span<const char* const> RowCommandNames() { return RowCommands(); }

TMainCommands::TMainCommands(TMainForm* form) : QObject(form), form_(form) {
  // Has to exist before BuildToolbars, which places its toolbar, zoom box and cell fields.
  format_ = std::make_unique<TFormatToolBar>(form);
  BuildActions();
  BuildMenus();
  BuildToolbars();
  QMdiArea* area = form_->MdiArea();
  connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    const std::size_t count = form_->DocumentWindows().size();
    // Runs with exactly one document window and idleInstalled_ unset; otherwise an activation
    // leaves the document commands as they are.
    if (count == 1 && !idleInstalled_) EnableDocumentCommands(true);
    if (sub)
      if (auto* child = qobject_cast<TMDIChild*>(sub->widget())) {
        // insert reports true only for a child not yet in the set, so coming back to a window does
        // not connect destroyed a second time.
        if (watched_.insert(child).second)
          connect(child, &QObject::destroyed, this, [this, child] {
            // The pointer serves only as a key here. It has to leave the set, because a later
            // window may get the same address and would then not be watched.
            watched_.erase(child);
          // destroyed is emitted from within the destructor, so the window list is read in a later
          // pass of the event loop.
          QTimer::singleShot(0, this, [this] {
            if (form_->DocumentWindows().empty() && idleInstalled_) {
              idleInstalled_ = false;  // the window is gone: switch off without the count check
              for (const char* name : kDocumentCommands) SetEnabled(Action(name), false);
              for (const char* name : kCellCommands) SetEnabled(Action(name), false);
              format_->DisableAll();
              ClearCellPanels();
            }
          });
        });
        child->UpdateCellStatus(usAll, true);
      }
  });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ApplicationIdle(); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    ApplicationIdle();
    WatchEditor(now);
    ScheduleRefresh();
  });
}

TMainCommands::~TMainCommands() = default;

// Gives null for a name that is not registered; find, unlike operator[], adds no empty entry. The
// setShortcut calls in BuildActions rely on the action having been added just before.
QAction* TMainCommands::Action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

bool TMainCommands::Available(const std::string& name) const {
  QAction* a = Action(name);
  return a && a->property(kAvailable).toBool();
}

// Asking for on leaves an unavailable action disabled. Null has to be accepted: VMClear, for one,
// is in kDocumentCommands but gets its action only in BuildMenus, after BuildActions has gone
// through that list.
void TMainCommands::SetEnabled(QAction* action, bool on) {
  if (!action) return;
  action->setEnabled(on && action->property(kAvailable).toBool());
}

// Makes an action owned by the form and registers it under name, which is also its object name and
// the key to its icon. An empty run makes it unavailable whatever the last argument says. Adding a
// name again replaces the entry in actions_ but does not remove the earlier action, so names have
// to be unique.
QAction* TMainCommands::Add(const char* name, const char* caption, const char* hint, std::function<void()> run,
                            bool available) {
  auto* a = new QAction(U(caption), form_);
  a->setObjectName(QString::fromLatin1(name));
  if (hint && *hint) {
    a->setToolTip(U(hint));
    a->setStatusTip(U(hint));
  }
  a->setProperty(kAvailable, available && run != nullptr);
  const QIcon icon = CommandIcon(name);
  if (!icon.isNull()) a->setIcon(icon);
  // A command changes what the others depend on (a step to undo, the selection, the sheet).
  if (run)
    connect(a, &QAction::triggered, this, [this, run] {
      // run comes first so that the refresh sees its effects. It is captured by value because Add
      // has long returned by then.
      run();
      RefreshCommands();
    });
  actions_[name] = a;
  return a;
}

// Wraps a command for a document window. The active window is looked up at each trigger, so the
// action is not tied to one window and does nothing without one. An empty run leaves go empty,
// which Add takes as unavailable.
void TMainCommands::AddChild(const char* name, const char* caption, const char* hint,
                             std::function<void(TMDIChild&)> run) {
  std::function<void()> go;
  if (run)
    go = [this, run] {
      if (TMDIChild* child = ActiveChild()) run(*child);
    };
  Add(name, caption, hint, go);
}

// The program-wide dialogs read what the files hold: a name being typed goes into its row first.
void TMainCommands::EndActiveDocumentEdits() {
  if (TMDIChild* child = ActiveChild()) child->EndEditOthers(-1);
}

void TMainCommands::BuildActions() {
  // File. Commands carried out by the save, print, import and template roads come with them.
  Add("AcFileNew", "新規作成(&N)...", "新規作成", [this] { form_->AcFileNewExecute(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
  // The document sits inside a QMdiSubWindow. Closing that one asks the document to close as well,
  // so it can still refuse, and otherwise takes the frame away with it.
  AddChild("AcFileClose", "閉じる(&C)", "閉じる", [](TMDIChild& c) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(c.parentWidget())) sub->close();
  });
  AddChild("AcFileSave", "上書き保存(&S)", "上書き保存", [](TMDIChild& c) { (void)c.SaveDocument(skSave, false); });  // it tells its own failure
  Action("AcFileSave")->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  AddChild("VMFileSaveAs", "名前をつけて保存(&A)...", "", [](TMDIChild& c) { (void)c.SaveDocument(skSaveAs, false); });  // it tells its own failure
  AddChild("VMFileSavePack", "保存（最適化）して閉じる(&Z)", "", [](TMDIChild& c) { c.SavePackAndClose(); });
  AddChild("VMDataImport", "他形式からのデータ読込(&I)...", "", [](TMDIChild& c) { c.ImportData(); });
  AddChild("VMDataExport", "他形式へのデータ出力(&E)...", "", [](TMDIChild& c) { c.ExportData(); });
  AddChild("VMPageSetup", "ページ設定(&U)...", "", [](TMDIChild& c) { TDocumentPrinting(c).PageSetup(); });
  AddChild("VMPrintSelON", "印刷範囲の設定(&S)", "", [](TMDIChild& c) { TDocumentPrinting(c).SetPrintRange(true); });
  AddChild("VMPrintSelOFF", "印刷範囲のクリア(&C)", "", [](TMDIChild& c) { TDocumentPrinting(c).SetPrintRange(false); });
  AddChild("AcPreview", "印刷プレビュー(&V)...", "印刷プレビュー", [](TMDIChild& c) { TDocumentPrinting(c).Preview(); });
  AddChild("AcPrint", "印刷(&P)...", "印刷", [](TMDIChild& c) { TDocumentPrinting(c).Print(); });
  Action("AcPrint")->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  // Edit.
  Add("AcUndo", "元に戻す(&U)", "元に戻す", [this] { AcUndoExecute(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  Add("AcEditCut", "切り取り(&T)", "切り取り", [this] { AcEditCutExecute(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
  Add("AcEditCopy", "コピー(&C)", "コピー", [this] { AcEditCopyExecute(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  Add("AcEditPaste", "貼り付け(&P)", "貼り付け", [this] { AcEditPasteExecute(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  Add("VMSelPaste", "形式を選択して貼り付け(&S)...", "", [this] { AcSelPasteExecute(); });
  // The number tells RowColCommand which operation to run. The codes do not follow the menu order:
  // clearing the format passes 9 and clearing the values, listed after it, passes 8.
  AddChild("VMRCInsert", "行の挿入(&I)", "", [](TMDIChild& c) { c.RowColCommand(10); });
  AddChild("VMRCDelete", "行の削除(&D)", "", [](TMDIChild& c) { c.RowColCommand(11); });
  AddChild("VMClearAll", "全て(&A)", "", [](TMDIChild& c) { c.RowColCommand(7); });
  AddChild("VMClearAttrib", "書式のクリア(&F)", "", [](TMDIChild& c) { c.RowColCommand(9); });
  AddChild("VMClearValue", "値のクリア(&V)", "", [](TMDIChild& c) { c.RowColCommand(8); });
  AddChild("AcFind", "検索(&F)...", "検索", [](TMDIChild& c) { TDocumentFind(c).FindReplace(fmFind); });
  AddChild("VMReplace", "置換(&E)...", "", [](TMDIChild& c) { TDocumentFind(c).FindReplace(fmReplace); });
  // View.
  AddChild("AcLevelUp", "上位階層へ移動(&U)", "上位階層へ移動", [](TMDIChild& c) { TDocumentNavigation(c).LevelUp(); });
  AddChild("AcLevelDown", "下位階層へ移動(&D)", "下位階層へ移動", [](TMDIChild& c) { TDocumentNavigation(c).LevelDown(); });
  AddChild("AcTreeView", "ツリー画面表示(&V)", "ツリー画面表示", [](TMDIChild& c) { TDocumentView(c).ShowTreePanel(pmToggle); });
  AddChild("VMShowTreeItem", "ツリーノードの表示切換(&N)", "", [](TMDIChild& c) { TDocumentView(c).ToggleFullItemView(); });
  AddChild("AcShowLayout", "レイアウト表示(&M)", "レイアウト表示", [](TMDIChild& c) { TDocumentView(c).ToggleLayoutView(); });
  AddChild("AcShowLines", "罫線表示(&B)", "罫線表示", [](TMDIChild& c) { TDocumentView(c).ToggleLines(); });
  AddChild("VMShowColCmd", "行属性表示(&A)", "", [](TMDIChild& c) { TDocumentView(c).ToggleColumnCommands(); });
  AddChild("VMShowColLink", "リンク情報表示(&N)", "", [](TMDIChild& c) { TDocumentView(c).ToggleColumnLinks(); });
  AddChild("VMShowRowTotal", "シート計表示(&T)", "", [](TMDIChild& c) { TDocumentView(c).ToggleRowTotals(); });
  AddChild("VMSyncTreeView", "ツリー画面との連動(&S)", "", [](TMDIChild& c) { TDocumentView(c).ToggleTreeSync(); });
  AddChild("AcShowAllData", "参照シート画面の表示(&S)", "参照シート画面の表示", [](TMDIChild& c) { TDocumentView(c).ShowSidePanels(pmToggle); });
  AddChild("AcCalculate", "再計算(&C)", "再計算", [](TMDIChild& c) { c.RecalculateWithCheck(rpRecalculation, true, true); });
  AddChild("VMShowFormulas", "計算式の表示(&F)", "", [](TMDIChild& c) { TDocumentView(c).ToggleFormulas(); });
  Add("VMStatusBar", "ステータスバー(&B)", "", [this] { ToggleStatusBar(); })->setCheckable(true);
  // Settings.
  AddChild("VMCellAttrib", "セルのプロパティ(&R)...", "", [](TMDIChild& c) { c.EditCellAttributes(); });
  const char* rowSizes[4] = {"高さ(&H)...", "標準の高さ(&S)", "表示しない(&D)", "再表示(&U)"};
  const char* rowNames[4] = {"VMRowHeight", "VMRowDefaultHeight", "VMRowHide", "VMRowShow"};
  const char* colSizes[4] = {"幅(&W)...", "標準の幅(&S)", "表示しない(&D)", "再表示(&U)"};
  const char* colNames[4] = {"VMColWidth", "VMColDefaultWidth", "VMColHide", "VMColShow"};
  // Rows take the codes 1 to 4 and columns 5 to 8, in the order of the arrays above: at i = 2,
  // hiding rows passes 3 and hiding columns passes 7. Names and captions are paired by index, so
  // the arrays have to be reordered together.
  for (int i = 0; i < 4; ++i) {
    AddChild(rowNames[i], rowSizes[i], "", [i](TMDIChild& c) { c.SizeRowsCols(1 + i); });
    AddChild(colNames[i], colSizes[i], "", [i](TMDIChild& c) { c.SizeRowsCols(5 + i); });
  }
  // A row type without a command name gets no action. The code is copied into the lambda, since
  // the action is used long after the loop.
  for (const TRowTypeInfo& t : kRowTypes)
    if (t.Command) AddChild(t.Command, t.Caption, t.Caption, [v = t.Code](TMDIChild& c) { c.SetRowAttribute(v); });
  for (const TRowFlagInfo& t : kRowFlagCommands)
    AddChild(t.Command, t.Caption, t.Caption, [v = t.Flags](TMDIChild& c) { c.SetRowAddAttribute(v); });
  AddChild("VMDefaultRow", "行属性の設定クリア(&B)", "", [](TMDIChild& c) { c.SetRowAttribute(rtEmpty); });
  AddChild("VMSetDBDefine", "データベース設定(&D)...", "", [](TMDIChild& c) { c.ApplyDBDefine(); });
  // Gives the form the same database command for a window of its choice, without going by the
  // active one.
  form_->DefineDatabase = [](TMDIChild* window) { window->ApplyDBDefine(); };
  AddChild("VMSetLayout", "レイアウト設定(&L)...", "", [](TMDIChild& c) { c.EditLayouts(); });
  AddChild("VMSetLevelInfo", "階層情報設定(&Y)...", "", [](TMDIChild& c) { c.EditLevelInfo(); });
  AddChild("VMSetPercent", "シミュレーション設定(&M)...", "", [](TMDIChild& c) { c.EditSimulation(); });
  AddChild("VMChangeLayout", "レイアウトの変更(&G)...", "", [](TMDIChild& c) { c.ChangeLayout(); });
  AddChild("VMDefaultLayout", "レイアウトの属性に戻す(&U)", "", [](TMDIChild& c) { c.ResetToLayout(); });
  AddChild("VMTemplateCopy", "テンプレートへ登録(&T)...", "", [](TMDIChild& c) { c.RegisterTemplate(); });
  Add("VMUnitName", "名称マスタ設定(&N)...", "", [this] {
    EndActiveDocumentEdits();
    TZoUnitNameForm dialog(form_->SystemCtrl(), &form_->ClipboardCtrl(), form_);
    dialog.LoadAll();
    vela::TDialogService::RunDialog(dialog);
  });
  Add("VMSystemEnv", "システム環境設定(&E)...", "", [this] {
    EndActiveDocumentEdits();
    // Stores the settings and writes SYSENV.VQV (saying so when it cannot) before applying them.
    (void)RunSystemEnvDialog(form_->SystemCtrl(), form_, [this] {
      // The settings are shared by the open documents, so every window gets them, not just the
      // active one.
      for (TMDIChild* child : form_->DocumentWindows()) child->ApplySystemSettingsToAll();
    });
  });
  // Window.
  QMdiArea* area = form_->MdiArea();
  Add("AcWindowCascade", "重ねて表示(&C)", "", [area] { area->cascadeSubWindows(); });
  Add("AcWindowTileHorizontal", "水平に並べて表示(&H)", "", [this] { TileWindows(true); });
  Add("AcWindowTileVertical", "垂直に並べて表示(&V)", "", [this] { TileWindows(false); });
  Add("AcWindowArrange", "アイコンの整列(&A)", "", [area] { area->tileSubWindows(); });
  Add("AcWindowMinimizeAll", "すべてを最小化(&M)", "", [this] { AcWindowMinimizeAllExecute(); });
  Add("VMBaseON", "ウィンドウ枠固定(&F)", "", [this] { VMBaseONClick(); });
  Add("VMBaseOFF", "ウィンドウ枠固定の解除(&U)", "", [this] { VMBaseOFFClick(); });
  // Help.
  Add("VMVelaHelp", "Qs Vela ヘルプ(&H)...", "", [this] { VMVelaHelpClick(); });
  Add("VMHelpAbout", "バージョン情報(&A)...", "", [this] {
    TZoVelaAboutForm dialog(form_);
    vela::TDialogService::RunDialog(dialog);
  });
  // Every document command starts disabled.
  for (const char* name : kDocumentCommands) SetEnabled(Action(name), false);
  // A new QAction is enabled and SetEnabled finds it only once it is registered, so the disabling
  // has to follow the last Add of a listed command.
  for (const char* name : kCellCommands) SetEnabled(Action(name), false);
}

// Places registered actions in the menus and adds the submenus' own actions to actions_, so that
// they can be switched by name like commands. It needs BuildActions to have run, and has to run
// before BuildToolbars, which uses AcFileOpen and ToolbarMenu.
void TMainCommands::BuildMenus() {
  QMenuBar* bar = form_->menuBar();
  auto topMenu = [bar](const char* title) -> QMenu* {
    // A menu the form already has is reused. The whole title is compared, mnemonic included, so a
    // different letter after the & would give a second menu.
    for (QAction* a : bar->actions())
      if (a->menu() && a->text() == U(title)) return a->menu();
    return bar->addMenu(U(title));
  };
  // A submenu is registered through its menuAction. That action has no run of its own, so it is
  // marked available here; otherwise SetEnabled could not switch it on.
  auto sub = [this](QMenu* parent, const char* name, const char* title) {
    QMenu* m = parent->addMenu(U(title));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setProperty(kAvailable, true);
    actions_[name] = m->menuAction();
    return m;
  };
  // An empty name stands for a separator. Other names must be registered already, since the result
  // of Action is not tested here.
  auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (!*n)
        m->addSeparator();
      else
        m->addAction(Action(n));
    }
  };

  // File: the opening road's items stay; the others go round them.
  QMenu* file = form_->FileMenu();
  // Copied before anything is inserted, so that first and last below still mean the form's own
  // items.
  const QList<QAction*> existing = file->actions();
  QAction* open = existing.isEmpty() ? nullptr : existing.first();
  if (open) {
    open->setObjectName(QStringLiteral("AcFileOpen"));
    open->setProperty(kAvailable, true);
    open->setIcon(CommandIcon("AcFileOpen"));
    open->setToolTip(U("開く"));
    actions_["AcFileOpen"] = open;
  }
  file->insertAction(open, Action("AcFileNew"));
  // Anchor for the insertions: the item before the last, so index 3 of 5. Putting each command
  // ahead of the same anchor keeps them in the order listed. With fewer than three items the
  // anchor is null and they go to the end.
  QAction* beforeExit = existing.size() >= 3 ? existing[existing.size() - 2] : nullptr;  // the separator
  for (const char* n : {"AcFileClose", "", "AcFileSave", "VMFileSaveAs", "VMFileSavePack", "", "VMDataImport",
                        "VMDataExport", "", "VMPageSetup"}) {
    if (!*n)
      file->insertSeparator(beforeExit);
    else
      file->insertAction(beforeExit, Action(n));
  }
  // Made by hand rather than with sub, which would append it at the end of the menu instead of
  // placing it ahead of the anchor.
  PrintRangeMenu = new QMenu(U("印刷範囲(&T)"), file);
  PrintRangeMenu->menuAction()->setObjectName(QStringLiteral("VMPrintSel"));
  PrintRangeMenu->menuAction()->setProperty(kAvailable, true);
  actions_["VMPrintSel"] = PrintRangeMenu->menuAction();
  add(PrintRangeMenu, {"VMPrintSelON", "VMPrintSelOFF"});
  file->insertMenu(beforeExit, PrintRangeMenu);
  file->insertAction(beforeExit, Action("AcPreview"));
  file->insertAction(beforeExit, Action("AcPrint"));
  if (!existing.isEmpty()) actions_["VMFileExit"] = existing.last();
  connect(file, &QMenu::aboutToShow, this, [this] { MenuFileClick(); });

  EditMenu = topMenu("編集(&E)");
  add(EditMenu, {"AcUndo", "", "AcEditCut", "AcEditCopy", "AcEditPaste", "VMSelPaste", "", "VMRCInsert", "VMRCDelete"});
  ClearMenu = sub(EditMenu, "VMClear", "クリア(&A)");
  add(ClearMenu, {"VMClearAll", "VMClearAttrib", "VMClearValue"});
  add(EditMenu, {"", "AcFind", "VMReplace"});
  connect(EditMenu, &QMenu::aboutToShow, this, [this] { MenuEditClick(); });

  ViewMenu = topMenu("表示(&V)");
  add(ViewMenu, {"AcLevelUp", "AcLevelDown", ""});
  TreeViewMenu = sub(ViewMenu, "VMTreeViewMenu", "ツリー画面の表示(&V)");
  add(TreeViewMenu, {"AcTreeView", "VMShowTreeItem"});
  SheetViewMenu = sub(ViewMenu, "VMSheetViewMenu", "明細画面の表示(&M)");
  add(SheetViewMenu, {"AcShowLayout", "AcShowLines", "", "VMShowColCmd", "VMShowColLink", "VMShowRowTotal", "",
                      "VMSyncTreeView"});
  add(ViewMenu, {"AcShowAllData", "", "AcCalculate", "VMShowFormulas", ""});
  // Left empty here; BuildToolbars adds a switch for each toolbar.
  ToolbarMenu = ViewMenu->addMenu(U("ツールバー(&T)"));
  add(ViewMenu, {"VMStatusBar"});

  SetMenu = topMenu("設定(&O)");
  add(SetMenu, {"VMCellAttrib"});
  RowHeightMenu = sub(SetMenu, "VMRowHeightMenu", "行高の設定(&H)");
  add(RowHeightMenu, {"VMRowHeight", "VMRowDefaultHeight", "", "VMRowHide", "VMRowShow"});
  ColWidthMenu = sub(SetMenu, "VMColWidthMenu", "列幅の設定(&W)");
  add(ColWidthMenu, {"VMColWidth", "VMColDefaultWidth", "", "VMColHide", "VMColShow"});
  SetMenu->addSeparator();
  RowAttrMenu = sub(SetMenu, "VMRowAttrMenu", "行属性の設定(&O)");
  // The second callback puts in the separators that RowCommands drops from the same walk.
  ForEachRowTypeCommand([this](const TRowTypeInfo& t) { RowAttrMenu->addAction(Action(t.Command)); },
                        [this] { RowAttrMenu->addSeparator(); });
  RowAttrMenu->addSeparator();
  for (const TRowFlagInfo& t : kRowFlagCommands) RowAttrMenu->addAction(Action(t.Command));
  add(SetMenu, {"VMDefaultRow", "", "VMSetDBDefine", "VMSetLayout", "VMSetLevelInfo", "VMSetPercent", "",
                "VMChangeLayout", "VMDefaultLayout", "", "VMTemplateCopy", "", "VMUnitName", "VMSystemEnv"});
  connect(SetMenu, &QMenu::aboutToShow, this, [this] { MenuSetClick(); });

  // Window: the frame lists its windows when the menu opens; the commands go above them.
  QMenu* window = form_->WindowMenu();
  // Runs at each opening. An action already in the menu would only be moved, but separators would
  // be added again, so this relies on the frame having rebuilt its list first.
  connect(window, &QMenu::aboutToShow, this, [this, window] {
    QAction* first = window->actions().isEmpty() ? nullptr : window->actions().first();
    for (const char* n : {"AcWindowCascade", "AcWindowTileHorizontal", "AcWindowTileVertical", "AcWindowArrange",
                          "AcWindowMinimizeAll", "", "VMBaseON", "VMBaseOFF", ""}) {
      if (!*n) {
        if (first) window->insertSeparator(first);
        continue;
      }
      window->insertAction(first, Action(n));
    }
    MenuWindowClick();
  });

  HelpMenu = topMenu("ヘルプ(&H)");
  add(HelpMenu, {"VMVelaHelp", "", "VMHelpAbout"});
}

void TMainCommands::BuildToolbars() {
  // Unlike the menus, a toolbar skips a name that is not registered: AcFileOpen is missing if the
  // file menu was empty.
  auto make = [this](const char* title, const char* name, const std::vector<const char*>& names) {
    QToolBar* bar = form_->addToolBar(U(title));
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFloatable(false);
    bar->setMovable(true);
    for (const char* n : names) {
      if (!*n)
        bar->addSeparator();
      else if (QAction* a = Action(n))
        bar->addAction(a);
    }
    return bar;
  };
  MainToolbar = make("標準", "MainToolbar",
                     {"AcFileNew", "AcFileOpen", "AcFileSave", "", "AcPreview", "AcPrint", "", "AcEditCut",
                      "AcEditCopy", "AcEditPaste"});
  form_->addToolBar(format_->CellToolbar);
  // The main and cell format toolbars stay in the row above; those added from here on begin a new
  // one.
  form_->addToolBarBreak();
  ShowToolbar = make("表示", "ShowToolbar",
                     {"AcLevelUp", "AcLevelDown", "", "AcTreeView", "AcShowAllData", "AcShowLayout", "AcShowLines",
                      "", "AcCalculate", ""});
  ShowToolbar->addWidget(format_->ZoomScaleBox);
  // The row types, a separator, then the row flags.
  std::vector<const char*> rowNames = RowCommands();
  // rowNames is a copy, so the shared list is not changed. Counting back by the number of flags
  // finds the border: with 10 types and 3 flags the empty name goes in at index 10, ahead of the
  // first flag.
  rowNames.insert(rowNames.end() - static_cast<std::ptrdiff_t>(std::size(kRowFlagCommands)), "");
  RowToolbar = make("行属性", "RowToolbar", rowNames);
  EditToolbar = make("ﾃﾞｰﾀ編集", "EditToolbar", {});
  EditToolbar->addWidget(format_->CellPoint);
  EditToolbar->addWidget(format_->CellEdit);

  struct TSwitch {
    const char* Name;
    const char* Caption;
    QToolBar* Bar;
  };
  const TSwitch switches[] = {{"VTMain", "標準(&S)", MainToolbar},
                              {"VTCell", "セル書式(&F)", format_->CellToolbar},
                              {"VTShow", "表示(&D)", ShowToolbar},
                              {"VTRow", "行属性(&A)", RowToolbar},
                              {"VTEdit", "編集(&E)", EditToolbar}};
  for (const TSwitch& s : switches) {
    // The lambda below needs its own copy of the pointer, because the table that s refers to is
    // gone when the switch is used.
    QToolBar* bar = s.Bar;
    QAction* a = Add(s.Name, s.Caption, "", [this, bar] { ToggleToolbar(bar); });
    a->setCheckable(true);
    // Matches the toolbars, which are visible when made. setChecked does not emit triggered, so
    // ToggleToolbar is not run by it.
    a->setChecked(true);
    ToolbarMenu->addAction(a);
  }
  Action("VMStatusBar")->setChecked(true);
}
