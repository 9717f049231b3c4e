// The pop-up menus of the document window: one for its sheets, one for its trees. Their items
// lead to the same operations as the main window's commands; before a menu opens its items
// are enabled by the sheet and the kind of selection, or by the tree's selected node.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Menu captions are UTF-8 literals and become QString here. The message texts in LinkRowTransfer
// go through SjisFromUtf8 instead, as ShowMessageDialog is given Shift-JIS.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Sorts the selection by its top left corner alone. With one fixed row and one fixed column, (row
// 0, column 0) is the whole sheet, (0, 2) columns, (3, 0) rows and (3, 2) cells. The whole-sheet
// test must come first, since such a selection also starts at column 0. A missing sheet, an open
// editor or an area without columns gives skNone.
int TMDIChild::PopupSelectionKind(const TSpreadSheet* sheet, bool editorShown, bool noColumns) {
  if (!sheet || editorShown || noColumns) return skNone;
  const TGridRect r = sheet->GetRecordSelection();
  if (r.Top == 0 && r.Left == 0) return skAll;
  if (r.Top < sheet->FixedRows() || r.Left != 0) return r.Top == 0 && r.Left >= sheet->FixedCols() ? skColumns : skCells;
  return skRows;
}

// The items are made when first wanted: that changes nothing the caller can see but the menus.
void TMDIChild::MakePopupItems() const {
  // The empty map is the sign that nothing has been built. BuildPopups appends to the menus, so a
  // second run would double the entries.
  if (popupItems_.empty()) const_cast<TMDIChild*>(this)->BuildPopups();
}

QMenu* TMDIChild::DataPopup() const {
  MakePopupItems();
  return PopupData;
}

QMenu* TMDIChild::TreePopup() const {
  MakePopupItems();
  return PopupTree;
}

// Gives null for an unregistered name. PopupDataPopup and PopupTreePopup use the result unchecked,
// so a name they use must be one that BuildPopups registers.
QAction* TMDIChild::PopupItem(const std::string& name) const {
  MakePopupItems();
  auto it = popupItems_.find(name);
  return it == popupItems_.end() ? nullptr : it->second;
}

void TMDIChild::BuildPopups() {
  auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> run) {
    QAction* a = menu->addAction(U(caption));
    a->setObjectName(QString::fromLatin1(name));
    // The window is the connection's context, so the connection ends with the window that the
    // handlers capture.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    popupItems_[name] = a;
  };
  auto submenu = [this](QMenu* menu, const char* name, const char* caption) {
    QMenu* m = menu->addMenu(U(caption));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    // The submenu is registered through its menu action, so enabling or hiding that name acts on
    // the whole submenu.
    popupItems_[name] = m->menuAction();
    return m;
  };
  // The main window's editing commands act on the focused sheet.
  auto edit = [this](void (TMainCommands::*run)()) {
    return [this, run] {
      // Looked up when the item is triggered, not when the menu is built; without commands the
      // item does nothing.
      TMainCommands* commands = main_->Commands();
      if (!commands) return;
      // An open cell editor keeps the focus, so that cut, copy and paste can act on its text;
      // otherwise the sheet takes it before the command runs.
      if (TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, true); sheet && !sheet->EditorMode()) sheet->setFocus();
      (commands->*run)();
    };
  };
  QMenu* m = PopupData;
  item(m, "VPEditCut", "切り取り(&T)", edit(&TMainCommands::AcEditCutExecute));
  item(m, "VPEditCopy", "コピー(&C)", edit(&TMainCommands::AcEditCopyExecute));
  item(m, "VPEditPaste", "貼り付け(&P)", edit(&TMainCommands::AcEditPasteExecute));
  item(m, "VPSelPaste", "形式を選択して貼り付け(&S)...", edit(&TMainCommands::AcSelPasteExecute));
  m->addSeparator();
  // The same code serves rows and columns: PopupDataPopup changes only the caption, so
  // RowColCommand has to tell the two apart itself.
  item(m, "VPRCInsert", "行の挿入(&I)", [this] { RowColCommand(10); });
  item(m, "VPRCDelete", "行の削除(&D)", [this] { RowColCommand(11); });
  QMenu* clear = submenu(m, "VPClear", "クリア(&A)");
  item(clear, "VPClearAll", "全て(&A)", [this] { RowColCommand(7); });
  item(clear, "VPClearAttrib", "書式のクリア(&F)", [this] { RowColCommand(9); });
  item(clear, "VPClearValue", "値のクリア(&V)", [this] { RowColCommand(8); });
  m->addSeparator();
  item(m, "VPCellAttrib", "セルのプロパティ(&R)...", [this] { EditCellAttributes(); });
  QMenu* sizes = submenu(m, "VPRCSizeInfo", "行高の設定(&H)");
  item(sizes, "VPRCSize", "高さ(&H)...", [this] { SizeRowsCols(11); });
  item(sizes, "VPRCDefaultSize", "標準の高さ(&S)", [this] { SizeRowsCols(12); });
  sizes->addSeparator();
  item(sizes, "VPRCHide", "表示しない(&D)", [this] { SizeRowsCols(13); });
  item(sizes, "VPRCShow", "再表示(&U)", [this] { SizeRowsCols(14); });
  m->addSeparator();
  item(m, "VPMergeON", "セルの連結(&M)", [this] { MergeSelection(true); });
  item(m, "VPMergeOFF", "セル連結の解除(&L)", [this] { MergeSelection(false); });
  // Registered under a name so that it can be hidden together with the row items below it.
  popupItems_["VPRowSeparator"] = m->addSeparator();
  QMenu* rows = submenu(m, "VPSetRowAttr", "行属性の設定(&O)");
  // The code is captured by value because the action runs long after this walk over the row types
  // has ended.
  ForEachRowTypeCommand(
      [&](const TRowTypeInfo& t) { item(rows, t.PopupItem, t.Caption, [this, v = t.Code] { SetRowAttribute(v); }); },
      [rows] { rows->addSeparator(); });
  rows->addSeparator();
  for (const TRowFlagInfo& t : kRowFlagCommands)
    item(rows, t.PopupItem, t.Caption, [this, v = t.Flags] { SetRowAddAttribute(v); });
  item(m, "VPDefaultRow", "行属性の設定クリア(&B)", [this] { SetRowAttribute(rtEmpty); });
  item(m, "VPLinkRow", "参照データの転送(&V)", [this] { LinkRowTransfer(); });

  QMenu* t = PopupTree;
  // The area is read at the click, so one tree menu serves whichever area is current then.
  item(t, "VPShowCurNode", "明細データの表示(&M)", [this] {
    if (CanNavigate(currentArea_, npTreeOrRow)) NavigateTree(currentArea_, tnNodeRow);
  });
  item(t, "VPShowDownNode", "下位明細データの表示(&S)", [this] {
    if (CanNavigate(currentArea_, npTreeOrRow)) NavigateTree(currentArea_, tnNodeLevel);
  });
  t->addSeparator();
  // The tree's own deletion, with its questions, runs once the menu has closed.
  item(t, "VPTreeDelete", "明細データの削除(&D)", [this] {
    // The event queue owns the posted event and deletes it after delivery, so it must be created
    // with new and not deleted here.
    if (TLevelTree* tree = doc_->Tree(currentArea_))
      QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
  });
  t->addSeparator();
  item(t, "VPTreeFullItem", "ツリーノードの表示切換(&N)", [this] { ToggleFullItemView(); });
  item(t, "VPTreeHideView", "ツリー画面の非表示(&V)", [this] { ShowTreePanel(pmHide); });
}

// Run before each opening, since the items keep their state and captions from the last one.
// Visibility follows the kind of sheet, enabling follows the selection.
void TMDIChild::PopupDataPopup() {
  auto on = [this](const char* name, bool enabled) { PopupItem(name)->setEnabled(enabled); };
  auto text = [this](const char* name, const char* caption) { PopupItem(name)->setText(U(caption)); };
  TMainCommands* commands = main_->Commands();
  const std::pair<const char*, const char*> mirrored[] = {
      {"VPEditCut", "AcEditCut"}, {"VPEditCopy", "AcEditCopy"}, {"VPEditPaste", "AcEditPaste"}, {"VPSelPaste", "VMSelPaste"}};
  for (auto [item, action] : mirrored) {
    QAction* a = commands ? commands->Action(action) : nullptr;
    // The state is copied from the main window's action, so that one has to be up to date before
    // the menu opens.
    on(item, a && a->isEnabled());
  }

  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, true);
  const bool level = dynamic_cast<TDBSheet*>(sheet) != nullptr;
  const bool title = sheet && sheet == doc_->TitleSheet();
  for (const char* name : {"VPRowSeparator", "VPSetRowAttr", "VPDefaultRow", "VPLinkRow"})
    PopupItem(name)->setVisible(level);
  for (const char* name : {"VPMergeON", "VPMergeOFF"}) PopupItem(name)->setVisible(!level);
  // The caption names the area the rows come from, the opposite of the current one, as
  // LinkRowTransfer chooses it.
  if (level && currentArea_ != arSyn)
    text("VPLinkRow", currentArea_ == arMit ? "参照データの転送(&V)" : "書類データの転送(&V)");

  const bool editorShown = sheet && sheet->EditorMode() && sheet->InplaceEditor() && sheet->InplaceEditor()->isVisible();
  const int kind = PopupSelectionKind(sheet, editorShown, level && !AreaHasColumns(AreaOf(sheet)));
  const bool rows = kind == skRows, columns = kind == skColumns;
  // Row captions are set again here because an earlier opening may have left the column ones. For
  // cells or the whole sheet they stay as they were, with both items disabled.
  if (kind == skNone || rows) {
    text("VPRCInsert", "行の挿入(&I)");
    text("VPRCDelete", "行の削除(&D)");
  } else if (columns) {
    text("VPRCInsert", "列の挿入(&I)");
    text("VPRCDelete", "列の削除(&D)");
  }
  // Columns can be inserted or deleted on the title sheet only; rows on a level sheet too.
  on("VPRCInsert", rows || (columns && title));
  on("VPRCDelete", rows || (columns && title));
  on("VPClear", kind != skNone);
  on("VPCellAttrib", kind == skCells || rows || columns);
  // A kind of rows or columns implies a sheet, so the pointer needs no further check here.
  const bool sized = (rows && sheet->CanSizeExtents(true)) || (columns && sheet->CanSizeExtents(false));
  if (sized) {
    text("VPRCSizeInfo", rows ? "行高の設定(&H)" : "列幅の設定(&W)");
    text("VPRCSize", rows ? "高さ(&H)..." : "幅(&W)...");
    text("VPRCDefaultSize", rows ? "標準の高さ(&U)" : "標準の幅(&U)");
  }
  // The hide and show items need no entry of their own: disabling VPRCSizeInfo closes the submenu
  // that holds them.
  for (const char* name : {"VPRCSizeInfo", "VPRCSize", "VPRCDefaultSize"}) on(name, sized);
  for (const char* name : {"VPMergeON", "VPMergeOFF"}) on(name, kind == skCells && title);
  for (const char* name : {"VPSetRowAttr", "VPDefaultRow", "VPLinkRow"}) on(name, rows);
}

void TMDIChild::PopupTreePopup() {
  TLevelTree* tree = doc_->Tree(currentArea_);
  TLevelTree::TNode* node = tree ? tree->Selected() : nullptr;
  PopupItem("VPShowCurNode")->setEnabled(node != nullptr);
  PopupItem("VPTreeDelete")->setEnabled(node != nullptr);
  // The same test NavigateTree makes before going down, so the item is enabled only where that
  // step is accepted. It is false for a null node.
  PopupItem("VPShowDownNode")->setEnabled(navsteps::OwnsLevel(node));
}

// Pulls rows into the current area from the other one: arMit takes from arTan and arTan from
// arMit. Both areas need an active level sheet with whole rows selected.
void TMDIChild::LinkRowTransfer() {
  if (currentArea_ != arMit && currentArea_ != arTan) return;
  const int from = currentArea_ == arMit ? arTan : arMit;
  TDBSheet* source = ActiveLevelSheet(from, false);
  TDBSheet* target = ActiveLevelSheet(currentArea_, false);
  if (!source || !target) return;
  auto wholeRows = [](const TSpreadSheet* s) {
    const TGridRect r = s->GetRecordSelection();
    // Top 3, Left 0 passes; Top 0, Left 0, the whole sheet, does not.
    return r.Top >= 1 && r.Left == 0;
  };
  auto refuse = [](int area) {
    ShowMessageDialog(vela::SjisFromUtf8(area == arTan ? "参照データの行が選択されていません。"
                                                       : "書類データの行が選択されていません。"),
                      vela::mtConfirmation, vela::mbOK);
  };
  // The source is checked first, so when both selections are missing only the source's message
  // appears.
  if (!wholeRows(source)) return refuse(from);
  if (!wholeRows(target)) return refuse(currentArea_);
  // As the row drag leaves it when it reaches the target.
  target->SetDragSource(source);
  target->SetSharedState(2);
  // A menu command has no drop position, so a default point (0, 0) is passed. The drag source and
  // shared state have to be set before this call.
  target->DropSiteDragDrop(source, QPoint());
}
