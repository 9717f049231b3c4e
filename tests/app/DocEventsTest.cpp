// The document window's events driven as a user drives them, against the sample estimate:
// page tabs, trees, dock panels, double clicks in the row header and the pop-up menus, each
// checked in the sheets and in the level tables.
#include "CommandsFixture.h"
#include "app/MDIChildNav.h"
#include "app/MDIChildPopup.h"
#include "app/MDIChildView.h"
#include "controls/CellEditBox.h"
#include "dialogs/ZoCellAttribForm.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace cmdfix;

namespace {

class DocEvents : public Commands {
 protected:
  bool Item(TMDIChild& w, const char* name) { return TDocumentPopups(w).PopupItem(name)->isEnabled(); }
  bool Shown(TMDIChild& w, const char* name) { return TDocumentPopups(w).PopupItem(name)->isVisible(); }
  std::string Text(TMDIChild& w, const char* name) { return TDocumentPopups(w).PopupItem(name)->text().toStdString(); }
  // A right click on the current area's active sheet (on its tree): the menu opens with its
  // items refreshed and is closed again.
  static void RightClick(QAbstractScrollArea& view, QMenu& menu) {
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    menu.hide();
  }
  void SheetMenu(TMDIChild& w) { RightClick(*w.ActiveAreaSheet(w.CurrentArea(), false), *TDocumentPopups(w).DataPopup()); }
  void TreeMenu(TMDIChild& w) { RightClick(*w.Document().Tree(w.CurrentArea()), *TDocumentPopups(w).TreePopup()); }
};

void ClickTab(QTabWidget* pages, int index) {
  QTabBar* bar = pages->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// The LINE and UNDO of a record as the table holds them.
std::pair<int, int> StoredLineAndUndo(vela::TTable& t, int id) {
  t.First();
  while (!t.Eof()) {
    if (t.FieldByName("ID").AsInteger() == id)
      return {t.FieldByName("LINE").AsInteger(), t.FieldByName("UNDO").AsInteger()};
    t.Next();
  }
  return {-100, -100};
}

TLevelTree::TNode* NodeNamed(TLevelTree* tree, const char* utf8) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (Utf8(TLevelTree::NodeText(*it)) == utf8) return *it;
  return nullptr;
}

}  // namespace

TEST_F(DocEvents, TheFirstWindowOpensMaximised) {
  ASSERT_TRUE(form_->OpenDocument(*dir_ / "docs" / "SAMPLE.VLQ"));
  EXPECT_TRUE(form_->MdiArea()->subWindowList().at(0)->isMaximized());
}

TEST_F(DocEvents, TheSheetPopupFollowsTheSheetAndTheKindOfSelection) {
  TMDIChild& w = Open();
  struct TCase {
    bool Title;
    int Kind;
    bool Insert, Clear, CellAttrib, Sizes, Merge, RowAttr;
    const char* InsertCaption;
  };
  const TCase cases[] = {
      {false, skCells, false, true, true, false, false, false, "行の挿入(&I)"},
      {false, skRows, true, true, true, true, false, true, "行の挿入(&I)"},
      {false, skColumns, false, true, true, true, false, false, "列の挿入(&I)"},
      {false, skAll, false, true, false, false, false, false, "列の挿入(&I)"},
      {true, skCells, false, true, true, false, true, false, "列の挿入(&I)"},
      {true, skColumns, true, true, true, true, false, false, "列の挿入(&I)"},
      {true, skRows, true, true, true, true, false, false, "行の挿入(&I)"},
  };
  for (const TCase& c : cases) {
    w.PageCtrl(arMit)->setCurrentIndex(c.Title ? 0 : 1);
    TSpreadSheet& s = *w.ActiveAreaSheet(arMit, false);
    SelectKind(s, c.Kind);
    SheetMenu(w);
    const std::string at = std::to_string(c.Title) + "/" + std::to_string(c.Kind);
    EXPECT_EQ(Item(w, "VPRCInsert"), c.Insert) << at;
    EXPECT_EQ(Item(w, "VPRCDelete"), c.Insert) << at;
    EXPECT_EQ(Text(w, "VPRCInsert"), c.InsertCaption) << at;
    EXPECT_EQ(Item(w, "VPClear"), c.Clear) << at;
    EXPECT_EQ(Item(w, "VPCellAttrib"), c.CellAttrib) << at;
    EXPECT_EQ(Item(w, "VPRCSizeInfo"), c.Sizes) << at;
    EXPECT_EQ(Item(w, "VPMergeON"), c.Merge) << at;
    EXPECT_EQ(Item(w, "VPSetRowAttr"), c.RowAttr) << at;
    EXPECT_EQ(Item(w, "VPLinkRow"), c.RowAttr) << at;
    // Row attributes belong to level sheets, merging to the title sheet.
    EXPECT_EQ(Shown(w, "VPSetRowAttr"), !c.Title) << at;
    EXPECT_EQ(Shown(w, "VPDefaultRow"), !c.Title) << at;
    EXPECT_EQ(Shown(w, "VPMergeON"), c.Title) << at;
    if (c.Kind == skColumns) {
      EXPECT_EQ(Text(w, "VPRCDefaultSize"), "標準の幅(&U)") << at;
    }
    if (c.Kind == skRows) {
      EXPECT_EQ(Text(w, "VPRCSize"), "高さ(&H)...") << at;
    }
  }
  // An open editor: nothing to work on.
  w.PageCtrl(arMit)->setCurrentIndex(1);
  TDBSheet& s = *w.RootSheet(arMit);
  SelectRows(s, 4, 4);
  s.SetCurrentCell(kName, 4, false, true);
  s.setFocus();
  QTest::keyClick(&s, Qt::Key_F2);
  ASSERT_TRUE(s.EditorMode());
  SheetMenu(w);
  for (const char* name : {"VPRCInsert", "VPClear", "VPCellAttrib", "VPRCSizeInfo", "VPSetRowAttr"})
    EXPECT_FALSE(Item(w, name)) << name;
  EXPECT_EQ(Text(w, "VPRCInsert"), "行の挿入(&I)");
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
}

TEST_F(DocEvents, ARightClickOpensThePopupOfTheSheetOrTheTree) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  const QPoint at = CellCentre(s, kName, 4);
  QContextMenuEvent sheetMenu(QContextMenuEvent::Mouse, at, s.viewport()->mapToGlobal(at));
  QApplication::sendEvent(s.viewport(), &sheetMenu);
  EXPECT_TRUE(TDocumentPopups(w).DataPopup()->isVisible());
  TDocumentPopups(w).DataPopup()->hide();
  QContextMenuEvent treeMenu(QContextMenuEvent::Mouse, QPoint(5, 5),
                             w.Document().Tree(arMit)->viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w.Document().Tree(arMit)->viewport(), &treeMenu);
  EXPECT_TRUE(TDocumentPopups(w).TreePopup()->isVisible());
  TDocumentPopups(w).TreePopup()->hide();
}

TEST_F(DocEvents, TheTransferItemIsNamedByTheArea) {
  TMDIChild& w = Open();
  SheetMenu(w);
  EXPECT_EQ(Text(w, "VPLinkRow"), "参照データの転送(&V)");
  TDocumentView(w).ShowReferencePanel(pmShow, false);
  QTest::mouseClick(w.RootSheet(arTan)->viewport(), Qt::LeftButton, Qt::NoModifier,
                    CellCentre(*w.RootSheet(arTan), 4, 3));
  ASSERT_EQ(w.CurrentArea(), arTan);
  EXPECT_EQ(w.FocusKindNow(), fkTan);
  EXPECT_EQ(F().CellPoint->text().left(3).toStdString(), "S: ");
  SheetMenu(w);
  EXPECT_EQ(Text(w, "VPLinkRow"), "書類データの転送(&V)");
  // Cut and copy follow the main window's commands: off while a tree has the focus.
  EXPECT_TRUE(Item(w, "VPEditCopy"));
  QTest::mouseClick(w.Document().Tree(arMit)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(w.FocusKindNow(), fkTree);
  EXPECT_EQ(w.CurrentArea(), arMit);
  SheetMenu(w);
  EXPECT_FALSE(Item(w, "VPEditCopy"));
  EXPECT_FALSE(Item(w, "VPEditCut"));
}

TEST_F(DocEvents, PopupItemsEditTheSheetAndTheTable) {
  testsupport::ScriptedDialogs dialogs;
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  const int electric = s.GetRowId(4);
  // Copy a name and paste it into the note column.
  SelectCells(s, kName, 3, kName, 3);
  TDocumentPopups(w).PopupItem("VPEditCopy")->trigger();
  SelectCells(s, kName + 6, 4, kName + 6, 4);
  C().ApplicationIdle();
  SheetMenu(w);
  ASSERT_TRUE(Item(w, "VPEditPaste"));
  TDocumentPopups(w).PopupItem("VPEditPaste")->trigger();
  EXPECT_EQ(Utf8(s.GetCellText(4, kName + 6)), "建築工事");
  // Values cleared from a cell.
  SelectCells(s, kName + 6, 4, kName + 6, 4);
  TDocumentPopups(w).PopupItem("VPClearValue")->trigger();
  EXPECT_EQ(s.GetCellText(4, kName + 6), "");
  // A row inserted before 電気設備工事 moves its record one line down in the table.
  const std::pair<int, int> before = StoredLineAndUndo(w.Document().Table(arMit), electric);
  SelectRows(s, 4, 4);
  SheetMenu(w);
  TDocumentPopups(w).PopupItem("VPRCInsert")->trigger();
  EXPECT_EQ(s.GetRowId(5), electric);
  EXPECT_EQ(StoredLineAndUndo(w.Document().Table(arMit), electric).first, before.first + 1);
  // Deleting it again stamps nothing; deleting the electrical row stamps it with the area's
  // next undo generation, and undo revives it.
  SelectRows(s, 4, 4);
  TDocumentPopups(w).PopupItem("VPRCDelete")->trigger();
  EXPECT_EQ(StoredLineAndUndo(w.Document().Table(arMit), electric), before);
  SelectRows(s, 4, 4);
  const int generation = w.Document().GetUndoCount(arMit, false) - 1;
  TDocumentPopups(w).PopupItem("VPRCDelete")->trigger();
  EXPECT_NE(s.GetRowId(4), electric);
  EXPECT_EQ(StoredLineAndUndo(w.Document().Table(arMit), electric).second, generation);
  s.setFocus();
  C().AcUndoExecute();
  EXPECT_EQ(s.GetRowId(4), electric);
  EXPECT_EQ(StoredLineAndUndo(w.Document().Table(arMit), electric).second, 0);
  // A page break flag through the row-attribute sub-menu.
  SelectRows(s, 20, 20);
  TDocumentPopups(w).PopupItem("VPAddLFRow")->trigger();
  EXPECT_NE(s.GetRowFlags(20) & raLF, 0);
  // The cell properties item opens the dialog.
  bool asked = false;
  dialogs.On<TZoCellAttribForm>([&](TZoCellAttribForm&) {
    asked = true;
    return QDialog::Rejected;
  });
  SelectCells(s, kName, 3, kName, 3);
  TDocumentPopups(w).PopupItem("VPCellAttrib")->trigger();
  EXPECT_TRUE(asked);
}

TEST_F(DocEvents, ADoubleClickInTheRowHeaderShowsTheLevelOrTheLinkedRow) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  const int building = s.GetRowId(3);
  // A data cell is the grid's own: the editor opens, no level is shown.
  QTest::mouseDClick(s.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(s, kQuantity, 3));
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 1);
  if (s.EditorMode()) QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
  // The row header: the row's level on page 2.
  QTest::mouseDClick(s.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(s, 1, 3));
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  TDBSheet& level2 = *w.LevelSheet(arMit, 2);
  EXPECT_EQ(level2.OwnerId(), building);
  EXPECT_TRUE(w.PageCtrl(arMit)->isTabVisible(2));
  EXPECT_EQ(Utf8(level2.GetCellText(3, kName)), "仮設工事");
  // Down once more, then the linked labourer row: the reference panel shows its row.
  level2.SetCurrentCell(kName, 3, false, true);
  QTest::mouseDClick(level2.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(level2, 1, 3));
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 3);
  TDBSheet& level3 = *w.LevelSheet(arMit, 3);
  level3.SetCurrentCell(kName, 3, false, true);
  ASSERT_EQ(level3.GetRowType(5), rtLinkTan);
  const int linked = level3.GetRowLinkId(5);
  QTest::mouseDClick(level3.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(level3, 1, 5));
  EXPECT_TRUE(TDocumentView(w).ReferencePanel()->isVisible());
  TDBSheet* tan = w.ActiveLevelSheet(arTan, false);
  ASSERT_NE(tan, nullptr);
  EXPECT_EQ(tan->GetRowId(tan->CurrentRecord()), linked);
  EXPECT_EQ(Utf8(tan->GetCellText(tan->CurrentRecord(), kFixedCols + stName)), "普通作業員");
}

TEST_F(DocEvents, APageChangeEndsTheEditAndClearsTheAreasUndoButIsRefusedWhileAnEditorStaysOpen) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  s.SetCurrentCell(kName + 6, 3, false, true);
  s.setFocus();
  QTest::keyClicks(&s, QStringLiteral("x"));
  QApplication::processEvents();
  ASSERT_TRUE(s.EditorMode());
  // The page control refuses to turn while the editor is open.
  QTest::keyClick(w.PageCtrl(arMit), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 1);
  ASSERT_TRUE(s.EditorMode());
  QWheelEvent wheel(QPointF(5, 5), w.PageCtrl(arMit)->tabBar()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.PageCtrl(arMit)->tabBar(), &wheel);
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 1);
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Return);
  ASSERT_FALSE(s.EditorMode());
  ASSERT_NE(s.GetUndoKind(), ukNone);
  // A click on the tab ends the next edit, keeping its text, and turns the page.
  s.SetCurrentCell(kName + 6, 4, false, true);
  s.setFocus();
  QTest::keyClicks(&s, QStringLiteral("y"));
  QApplication::processEvents();
  ASSERT_TRUE(s.EditorMode());
  ClickTab(w.PageCtrl(arMit), 0);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(s.GetCellText(4, kName + 6), "y");
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);
  EXPECT_EQ(s.GetUndoKind(), ukNone);
  EXPECT_EQ(w.FocusKindNow(), fkMit);
  // The title sheet's cell shows in the cell-edit box.
  w.Document().TitleSheet()->SetCurrentCell(3, 3, false, true);
  QApplication::processEvents();
  EXPECT_EQ(F().CellPoint->text().left(3).toStdString(), "M: ");
}

// Typed at once after a double click in the tree, the keys go into the level it opened (the
// node's own, or its owner's with the node's row current when the tree shows every row).
TEST_F(DocEvents, KeysTypedRightAfterATreeDoubleClickGoIntoTheLevelItOpened) {
  TMDIChild& w = Open();
  TLevelTree* tree = w.Document().Tree(arMit);
  for (const bool everyRow : {false, true}) {
    if (everyRow) TDocumentView(w).ToggleFullItemView();
    ASSERT_EQ(tree->FullItemView(), everyRow);
    TLevelTree::TNode* building = NodeNamed(tree, "建築工事");
    ASSERT_NE(building, nullptr);
    tree->expandItem(building->parent());
    tree->scrollToItem(building);
    const QPoint at = tree->visualItemRect(building).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    const int page = everyRow ? 1 : 2;
    ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), page) << everyRow;
    TDBSheet* level = w.LevelSheet(arMit, page);
    const int record = level->CurrentRecord(), col = level->CurrentCell().Left;
    if (everyRow) {
      EXPECT_EQ(level->GetRowId(level->CurrentCell().Top), TCustomDBTreeView::GetNodeID(building));
    }
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Utf8(level->GetCellText(record, col)), "99") << everyRow;
    EXPECT_EQ(w.FocusKindNow(), fkMit) << everyRow;
    EXPECT_TRUE(C().Action("AcEditCut")->isEnabled()) << everyRow;
  }
  // The shared sample stays as it was.
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrNo);
  form_->MdiArea()->subWindowList()[0]->close();
  EXPECT_EQ(msgs.Texts().size(), 1u);
}

TEST_F(DocEvents, TheTreesShowLevelsAndKeepTheirImagesAndPopup) {
  TMDIChild& w = Open();
  TLevelTree* tree = w.Document().Tree(arMit);
  TLevelTree::TNode* building = NodeNamed(tree, "建築工事");
  ASSERT_NE(building, nullptr);
  TLevelTree::TNode* root = building->parent();
  ASSERT_NE(root, nullptr);
  const int rootImage = TLevelTree::NodeImage(root);
  // Expanded level nodes show image 5, collapsed ones 4; the root item keeps its own.
  tree->expandItem(building);
  EXPECT_EQ(TLevelTree::NodeImage(building), 5);
  tree->collapseItem(building);
  EXPECT_EQ(TLevelTree::NodeImage(building), rtLowerData);
  tree->collapseItem(root);
  tree->expandItem(root);
  EXPECT_EQ(TLevelTree::NodeImage(root), rootImage);
  // A double click on a node shows its level.
  tree->expandItem(root);
  tree->scrollToItem(building);
  const QPoint at = tree->visualItemRect(building).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(w.FocusKindNow(), fkTree);
  EXPECT_FALSE(C().Action("AcEditCut")->isEnabled());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  EXPECT_EQ(w.LevelSheet(arMit, 2)->OwnerId(), TCustomDBTreeView::GetNodeID(building));
  // The tree pop-up: a node that owns a level offers its lower level.
  TLevelTree::TNode* temporary = NodeNamed(tree, "仮設工事");
  ASSERT_NE(temporary, nullptr);
  tree->SetSelected(temporary);
  TreeMenu(w);
  EXPECT_TRUE(Item(w, "VPShowCurNode"));
  EXPECT_TRUE(Item(w, "VPShowDownNode"));
  EXPECT_TRUE(Item(w, "VPTreeDelete"));
  TDocumentPopups(w).PopupItem("VPShowDownNode")->trigger();
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 3);
  EXPECT_EQ(w.LevelSheet(arMit, 3)->OwnerId(), TCustomDBTreeView::GetNodeID(temporary));
  TDocumentPopups(w).PopupItem("VPShowCurNode")->trigger();
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  EXPECT_EQ(Utf8(w.LevelSheet(arMit, 2)->GetCellText(w.LevelSheet(arMit, 2)->CurrentRecord(), kName)), "仮設工事");
  // Delete asks the tree's question; cancelled, the node stays.
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrCancel);
  TDocumentPopups(w).PopupItem("VPTreeDelete")->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(msgs.Texts().empty());
  EXPECT_NE(NodeNamed(tree, "仮設工事"), nullptr);
  // Without a selected node nothing is offered.
  tree->SetSelected(nullptr);
  tree->clearSelection();
  TreeMenu(w);
  EXPECT_FALSE(Item(w, "VPShowCurNode"));
  EXPECT_FALSE(Item(w, "VPShowDownNode"));
  // The full-item view and hiding the panel.
  const bool full = tree->FullItemView();
  TDocumentPopups(w).PopupItem("VPTreeFullItem")->trigger();
  EXPECT_NE(tree->FullItemView(), full);
  TDocumentPopups(w).PopupItem("VPTreeHideView")->trigger();
  EXPECT_FALSE(TDocumentView(w).TreePanel()->isVisible());
}

TEST_F(DocEvents, TheReferenceTreeTabMakesItsAreaCurrent) {
  TMDIChild& w = Open();
  ClickTab(w.TreePageCtrl(), 1);
  EXPECT_EQ(w.CurrentArea(), arTan);
  EXPECT_TRUE(TDocumentView(w).ReferencePanel()->isVisible());
  ClickTab(w.TreePageCtrl(), 0);
  EXPECT_EQ(w.CurrentArea(), arMit);
}

TEST_F(DocEvents, HidingTheReferencePanelStoresItsEdit) {
  TMDIChild& w = Open();
  TDocumentView(w).ShowReferencePanel(pmShow, false);
  TDBSheet& tan = *w.RootSheet(arTan);
  QTest::mouseClick(tan.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(tan, kFixedCols + stStandard, 3));
  ASSERT_EQ(w.CurrentArea(), arTan);
  tan.setFocus();
  QTest::keyClicks(&tan, QStringLiteral("A"));
  QApplication::processEvents();
  ASSERT_TRUE(tan.EditorMode());
  TDocumentView(w).ReferencePanel()->hide();
  EXPECT_FALSE(tan.EditorMode());
  EXPECT_EQ(tan.GetCellText(3, kFixedCols + stStandard), "A");
}

TEST_F(DocEvents, TransferringReferenceRowsNeedsWholeRowsOnBothSides) {
  TMDIChild& w = Open();
  TDBSheet& mit = *w.RootSheet(arMit);
  TDBSheet& tan = *w.RootSheet(arTan);
  vela::ScriptedMessages msgs;
  SelectCells(tan, kFixedCols, 3, kFixedCols, 3);
  SelectRows(mit, 20, 20);
  TDocumentPopups(w).PopupItem("VPLinkRow")->trigger();
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"参照データの行が選択されていません。"}));
  msgs.Clear();
  SelectRows(tan, 3, 3);
  SelectCells(mit, kName, 20, kName, 20);
  TDocumentPopups(w).PopupItem("VPLinkRow")->trigger();
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"書類データの行が選択されていません。"}));
  msgs.Clear();
  // Both whole rows: the reference row arrives linked.
  SelectRows(mit, 20, 20);
  TDocumentPopups(w).PopupItem("VPLinkRow")->trigger();
  ASSERT_FALSE(msgs.Texts().empty());
  EXPECT_EQ(msgs.Texts()[0], "データを転送します。よろしいですか？");
  EXPECT_EQ(mit.GetRowType(20), rtLinkTan);
  EXPECT_EQ(mit.GetRowLinkId(20), tan.GetRowId(3));
  EXPECT_EQ(mit.GetCellText(20, kName), tan.GetCellText(3, kFixedCols + stName));
  // The extended area transfers nothing.
  msgs.Clear();
  w.SetCurrentArea(arSyn);
  TDocumentPopups(w).PopupItem("VPLinkRow")->trigger();
  EXPECT_TRUE(msgs.Texts().empty());
}

TEST_F(DocEvents, Screenshot) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  SelectRows(s, 4, 5);
  SheetMenu(w);
  TDocumentPopups(w).DataPopup()->popup(s.viewport()->mapToGlobal(CellCentre(s, kName, 4)));
  QApplication::processEvents();
  SaveShot(WithOverlays(*form_, {TDocumentPopups(w).DataPopup()}), "events-main-window-popup");
  SaveShot(*TDocumentPopups(w).DataPopup(), "events-sheet-popup");
  TDocumentPopups(w).DataPopup()->hide();
  w.Document().Tree(arMit)->SetSelected(NodeNamed(w.Document().Tree(arMit), "建築工事"));
  TreeMenu(w);
  TDocumentPopups(w).TreePopup()->popup(w.Document().Tree(arMit)->viewport()->mapToGlobal(QPoint(20, 20)));
  QApplication::processEvents();
  SaveShot(*TDocumentPopups(w).TreePopup(), "events-tree-popup");
  TDocumentPopups(w).TreePopup()->hide();
  EXPECT_FALSE(TDocumentPopups(w).DataPopup()->grab().isNull());
}

TEST_F(DocEvents, TypingInALowerLevelSheetCellStoresItAndEscDropsIt) {
  TMDIChild& w = Open();
  w.Document().Tree(arMit)->SetSelected(NodeNamed(w.Document().Tree(arMit), "仮設工事"));
  TDocumentPopups(w).PopupItem("VPShowDownNode")->trigger();
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 3);
  TDBSheet& s = *w.LevelSheet(arMit, 3);
  ASSERT_EQ(Utf8(s.GetCellText(3, kName)), "養生");
  const int id = s.GetRowId(3);
  s.SetCurrentCell(kQuantity, 3, false, true);
  s.setFocus();
  QTest::keyClicks(&s, QStringLiteral("50"));
  QApplication::processEvents();
  ASSERT_TRUE(s.EditorMode());
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(static_cast<double>(s.GetCell(3, kAmount)->Value), 50 * 350);
  EXPECT_TRUE(w.Document().Modified());
  s.SetCurrentCell(kQuantity, 5, false, true);
  EXPECT_EQ(StoredInput(w.Document().Table(arMit), id, sfQuantity), "50");
  // F2 opens the editor on the cell's text; Esc leaves the cell as it was.
  s.SetCurrentCell(kQuantity, 3, false, true);
  s.setFocus();
  QTest::keyClick(&s, Qt::Key_F2);
  ASSERT_TRUE(s.EditorMode());
  EXPECT_EQ(s.InplaceEditor()->SjisText(), "50");
  QTest::keyClicks(s.InplaceEditor(), QStringLiteral("0"));
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(s.GetCellInputText(3, kQuantity), "50");
}

TEST_F(DocEvents, RecalculationFromTheViewMenuAsksAboutTheRoundingCheckFirst) {
  TMDIChild& w = Open();
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrCancel);
  C().Action("AcCalculate")->trigger();
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0].rfind("表示上の数値と計算上の数値とのチェックを含めて再計算しますか？", 0), 0u);
  EXPECT_EQ(msgs.Shown()[0].type, vela::mtConfirmation);
  msgs.Clear();
  msgs.Answer(vela::mrNo);
  w.Document().SetRecalcNeeded(true);
  C().Action("AcCalculate")->trigger();
  EXPECT_EQ(msgs.Texts().size(), 1u);
  EXPECT_FALSE(w.Document().RecalcNeeded());
}

TEST_F(DocEvents, DeletingATreeNodeFromThePopupStampsItsRecordsAndAsksToRecalculate) {
  TMDIChild& w = Open();
  TLevelTree::TNode* node = NodeNamed(w.Document().Tree(arMit), "解体撤去工事");
  ASSERT_NE(node, nullptr);
  const int id = TCustomDBTreeView::GetNodeID(node);
  w.Document().Tree(arMit)->SetSelected(node);
  w.SetFocusArea(arMit, fkTree);
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrOk);  // delete
  msgs.Answer(vela::mrNo);  // no recalculation now
  TreeMenu(w);
  ASSERT_TRUE(Item(w, "VPTreeDelete"));
  TDocumentPopups(w).PopupItem("VPTreeDelete")->trigger();
  QApplication::processEvents();
  ASSERT_FALSE(msgs.Texts().empty());
  EXPECT_EQ(msgs.Texts().back(), "ツリー構造が変更されました。再計算しますか？");
  EXPECT_EQ(NodeNamed(w.Document().Tree(arMit), "解体撤去工事"), nullptr);
  EXPECT_TRUE(w.Document().RecalcNeeded());
  EXPECT_TRUE(w.Document().Modified());
  // The tree stamps with the current generation; it never counts up itself.
  EXPECT_EQ(w.Document().GetUndoCount(arMit, false), -1);
  EXPECT_EQ(StoredLineAndUndo(w.Document().Table(arMit), id).second, -1);
}

TEST_F(DocEvents, AClickInAFloatingTreePanelBringsItsWindowForward) {
  fs::copy_file(*dir_ / "docs" / "SAMPLE.VLQ", root_ / "OTHER.VLQ");
  TMDIChild& first = Open();
  ASSERT_TRUE(form_->OpenDocument(root_ / "OTHER.VLQ"));
  ASSERT_EQ(form_->DocumentWindows().size(), 2u);
  TMDIChild* second = form_->DocumentWindows().at(1);
  TDocumentView(first).TreePanel()->setFloating(true);
  form_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
  ASSERT_EQ(C().ActiveChild(), second);
  QTest::mouseClick(first.Document().Tree(arMit)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(C().ActiveChild(), &first);
  EXPECT_EQ(first.FocusKindNow(), fkTree);
  // Docked, a panel is part of its window and brings nothing forward by itself.
  TDocumentView(first).TreePanel()->setFloating(false);
  form_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
  TDocumentView(first).ActivateFromTreePanel(first.Document().Tree(arMit));
  EXPECT_EQ(C().ActiveChild(), second);
}

namespace {

// The pointer somewhere over the given widget, away from any panel.
void PointAt(QWidget* w) { QCursor::setPos(w->mapToGlobal(w->rect().center())); }

}  // namespace

TEST_F(DocEvents, TheTreePanelsPinLetsItHideAutomaticallyAndItsCommandsLeaveItSo) {
  TMDIChild& w = Open();
  TResizeDockPanel& tree = *TDocumentView(w).TreePanel();
  QApplication::processEvents();
  const int outWidth = tree.width();
  ASSERT_NE(tree.PinButton(), nullptr);
  ASSERT_TRUE(tree.PinButton()->isVisible());
  QTest::mouseClick(tree.PinButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(tree.AutoHide());
  EXPECT_FALSE(tree.IsShownOut());
  EXPECT_TRUE(tree.isVisible());  // its strip
  EXPECT_FALSE(w.Document().Tree(arMit)->isVisible());
  EXPECT_LT(tree.width(), 40);
  EXPECT_GT(w.PageCtrl(arMit)->width(), w.width() - 60);
  // Neither the show command nor the pop-up's hide item touches it.
  C().Action("AcTreeView")->trigger();
  TDocumentPopups(w).PopupItem("VPTreeHideView")->trigger();
  EXPECT_TRUE(tree.AutoHide());
  EXPECT_TRUE(tree.isVisible());
  EXPECT_FALSE(tree.IsShownOut());
  // A click on the strip brings it out with the tree to work in.
  QTest::mouseClick(tree.Strip(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(tree.IsShownOut());
  EXPECT_TRUE(w.Document().Tree(arMit)->isVisible());
  EXPECT_GT(tree.width(), 100);
  // While the focus stays in it, it stays out; once pointer and focus have gone, so does it.
  PointAt(w.RootSheet(arMit));
  tree.HideIfLeft();
  EXPECT_TRUE(tree.IsShownOut());
  w.RootSheet(arMit)->setFocus();
  tree.HideIfLeft();
  EXPECT_FALSE(tree.IsShownOut());
  // Out again and pinned: it stays, at the width it had, and the commands work on it again.
  QTest::mouseClick(tree.Strip(), Qt::LeftButton);
  QTest::mouseClick(tree.PinButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(tree.AutoHide());
  EXPECT_TRUE(tree.IsShownOut());
  EXPECT_NEAR(tree.width(), outWidth, 4);
  w.RootSheet(arMit)->setFocus();
  tree.HideIfLeft();
  EXPECT_TRUE(tree.IsShownOut());
  TDocumentPopups(w).PopupItem("VPTreeHideView")->trigger();
  EXPECT_TRUE(tree.isHidden());
  C().Action("AcTreeView")->trigger();
  EXPECT_FALSE(tree.isHidden());
}

TEST_F(DocEvents, AReferencePanelThatHidesAutomaticallyComesOutPinnedOnlyWhereAsked) {
  TMDIChild& w = Open();
  TResizeDockPanel& tan = *TDocumentView(w).ReferencePanel();
  TDocumentView(w).ShowReferencePanel(pmShow, false);
  QApplication::processEvents();
  QTest::mouseClick(tan.PinButton(), Qt::LeftButton);
  ASSERT_TRUE(tan.AutoHide());
  // Choosing the area, pressing in its sheet, the side-panel command and a whole refresh leave
  // it behind its strip.
  w.SelectArea(arTan, true, false);
  w.SetFocusArea(arTan, fkTan);
  C().Action("AcShowAllData")->trigger();
  TDocumentNavigation(w).RefreshAllAreas(true);
  EXPECT_TRUE(tan.AutoHide());
  EXPECT_TRUE(tan.isVisible());
  EXPECT_FALSE(tan.IsShownOut());
  // A faulty reference cell found by the check of the shown sheets pins it.
  for (int area : {arMit, arTan, arSyn}) w.LoadRootSheet(area, true);
  TDBSheet& ref = *w.RootSheet(arTan);
  ref.InputCellText(3, kFixedCols + 1, "=1/0", false);
  w.SelectArea(arTan, true, false);
  {
    vela::ScriptedMessages msgs;
    msgs.Answer(vela::mrNo);  // no rounding check
    C().Action("AcCalculate")->trigger();
    ASSERT_EQ(msgs.Texts().size(), 2u);
    EXPECT_EQ(msgs.Texts().back().rfind("セルの計算値に誤りがあります。", 0), 0u);  // an error value
  }
  EXPECT_FALSE(tan.AutoHide());
  EXPECT_TRUE(tan.IsShownOut());
  EXPECT_TRUE(tan.isVisible());
  ref.InputCellText(3, kFixedCols + 1, "", false);
  // Hiding automatically again, a double click on a row linked to a reference row pins it.
  QTest::mouseClick(tan.PinButton(), Qt::LeftButton);
  ASSERT_TRUE(tan.AutoHide());
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SelectArea(arMit, true, true);
  TDBSheet& s = *w.RootSheet(arMit);
  s.SetCurrentCell(kName, 3, false, true);
  QTest::mouseDClick(s.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(s, 1, 3));
  TDBSheet& level2 = *w.LevelSheet(arMit, 2);
  level2.SetCurrentCell(kName, 3, false, true);
  QTest::mouseDClick(level2.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(level2, 1, 3));
  TDBSheet& level3 = *w.LevelSheet(arMit, 3);
  level3.SetCurrentCell(kName, 3, false, true);
  ASSERT_EQ(level3.GetRowType(5), rtLinkTan);
  EXPECT_TRUE(tan.AutoHide());
  QTest::mouseDClick(level3.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(level3, 1, 5));
  EXPECT_FALSE(tan.AutoHide());
  EXPECT_TRUE(tan.IsShownOut());
  EXPECT_TRUE(tan.isVisible());
  SaveShot(WithOverlays(*form_, {}), "docpanels-reference-pinned");
}

// However a level comes to be shown, the tree highlights the node that owns it.
TEST_F(DocEvents, TheTreeHighlightsTheLevelTheLevelButtonsShow) {
  TMDIChild& w = Open();
  TDBSheet& top = *w.RootSheet(arMit);
  TLevelTree* tree = w.Document().Tree(arMit);
  TLevelTree::TNode* building = NodeNamed(tree, "建築工事");
  ASSERT_NE(building, nullptr);
  const int id = TCustomDBTreeView::GetNodeID(building);
  int row = -1;
  for (int r = top.FixedRows(); r <= top.LastRecord() && row < 0; ++r)
    if (top.GetRowId(r) == id) row = r;
  ASSERT_GT(row, 0);
  tree->SetSelected(NodeNamed(tree, "仮設工事"));
  top.SetCurrentCell(kName, row, false, true);
  top.setFocus();
  TDocumentNavigation(w).LevelDown();
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  ASSERT_EQ(w.LevelSheet(arMit, 2)->OwnerId(), id);
  EXPECT_EQ(tree->Selected(), building);
  // One level up: the top level, which the root item stands for.
  w.LevelSheet(arMit, 2)->setFocus();
  TDocumentNavigation(w).LevelUp();
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 1);
  EXPECT_EQ(tree->Selected(), building->parent());
  // A click on a page tab of the chain shows that level again.
  TDocumentNavigation(w).LevelDown();
  ClickTab(w.PageCtrl(arMit), 1);
  EXPECT_EQ(tree->Selected(), building->parent());
}
