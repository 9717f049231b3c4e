// Rows carried between the areas of the sample estimate, or copied inside a level, and the one
// undo command afterwards: both sheets and both level tables come back as they were.
#include "CommandsFixture.h"
#include "app/MDIChildPopup.h"
#include "app/MDIChildView.h"
#include "foundation/WorkFolderNames.h"
#include "grid/DragManager.h"
#include "platform/MessageService.h"
#include "platform/Table.h"

#include <QLabel>
#include <map>

using namespace cmdfix;

namespace {

// Every field of every record, by ID.
std::map<int, std::string> Records(const vela::TTable& area, bool liveOnly) {
  vela::TTable t(area.DatabaseName(), area.TableName());
  t.Open();
  std::map<int, std::string> out;
  for (t.First(); !t.Eof(); t.Next()) {
    if (liveOnly && t.FieldByName("UNDO").AsInteger() != 0) continue;
    std::string rec;
    for (int i = 0; i < t.FieldCount(); ++i) rec += t.Fields(i).FieldName() + "=" + t.Fields(i).AsString() + ";";
    out[t.FieldByName("ID").AsInteger()] = rec;
  }
  return out;
}

// The sheet's rows as the user sees them: type, link and every cell's input.
std::string Rows(TSpreadSheet& s) {
  std::string out;
  for (int r = s.FixedRows(); r <= s.LastRecord(); ++r) {
    out += std::to_string(r) + ":" + std::to_string(s.GetRowType(r)) + "/" + std::to_string(s.GetRowLinkId(r));
    for (int c = s.FixedCols(); c < s.RealColCount(); ++c) out += "|" + s.GetCellInputText(r, c);
    out += "\n";
  }
  return out;
}

class DocTransferUndo : public Commands {
 protected:
  struct TState {
    std::map<int, std::string> mit, tan;
    std::string mitRows, tanRows;
  };
  TState Take(TMDIChild& w) {
    return {Records(w.Document().Table(arMit), true), Records(w.Document().Table(arTan), true), Rows(*w.RootSheet(arMit)),
            Rows(*w.RootSheet(arTan))};
  }
  void ExpectSame(TMDIChild& w, const TState& before) {
    const TState now = Take(w);
    EXPECT_EQ(now.mitRows, before.mitRows);
    EXPECT_EQ(now.tanRows, before.tanRows);
    EXPECT_EQ(Differing(now.mit, before.mit), "");
    EXPECT_EQ(Differing(now.tan, before.tan), "");
  }
  // The IDs of the records that are not byte for byte the same, with what they hold now.
  static std::string Differing(const std::map<int, std::string>& now, const std::map<int, std::string>& before) {
    std::string out;
    for (const auto& [id, rec] : now)
      if (auto it = before.find(id); it == before.end() || it->second != rec) out += "now " + rec.substr(0, 60) + "\n";
    for (const auto& [id, rec] : before)
      if (!now.count(id)) out += "gone " + rec.substr(0, 60) + "\n";
    return out;
  }
  // The reference rows first..last carried onto the document level at row `at` by the pop-up.
  void Pull(TMDIChild& w, int first, int last, int at) {
    SelectRows(*w.RootSheet(arTan), first, last);
    SelectRows(*w.RootSheet(arMit), at, at);
    w.SetCurrentArea(arMit);
    TDocumentPopups(w).PopupItem("VPLinkRow")->trigger();
  }
};

TEST_F(DocTransferUndo, ThreeReferenceRowsPulledIntoTheDocumentLevelAreUndoneInBothTables) {
  TMDIChild& w = Open();
  TDBSheet& mit = *w.RootSheet(arMit);
  const TState before = Take(w);
  vela::ScriptedMessages msgs;
  Pull(w, 3, 5, 3);
  ASSERT_EQ(msgs.Texts(), std::vector<std::string>{"データを転送します。よろしいですか？"});
  ASSERT_NE(mit.GetRowId(3), -1);
  const int added = mit.GetRowId(3);
  EXPECT_EQ(Records(w.Document().Table(arMit), true).size(), before.mit.size() + 3);
  mit.setFocus();
  C().ApplicationIdle();
  C().MenuEditClick();
  ASSERT_TRUE(On("AcUndo"));
  C().AcUndoExecute();
  ExpectSame(w, before);
  // The copies stay only as removed records, for the save to purge.
  EXPECT_NE(Records(w.Document().Table(arMit), false).count(added), 0u);
  EXPECT_EQ(Records(w.Document().Table(arMit), true).count(added), 0u);
}

TEST_F(DocTransferUndo, ReferenceRowsDraggedOntoTheDocumentLevelLeaveThatLevelCurrentAndCtrlZTakesThemBack) {
  TMDIChild& w = Open();
  TDBSheet& mit = *w.RootSheet(arMit);
  TDBSheet& tan = *w.RootSheet(arTan);
  const TState before = Take(w);
  TDocumentView(w).ShowReferencePanel(pmShow, false);
  QApplication::processEvents();
  // A row is chosen in the reference sheet's row header, grabbed there and carried onto record 3.
  const QPoint grab = CellCentre(tan, 1, 4);
  QTest::mouseClick(tan.viewport(), Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mousePress(tan.viewport(), Qt::LeftButton, Qt::NoModifier, grab);
  ASSERT_EQ(w.CurrentArea(), arTan);
  QTest::mouseMove(tan.viewport(), grab + QPoint(200, 0));
  vela::TDragManager& drag = vela::TDragManager::Instance();
  ASSERT_EQ(drag.Source(), &tan);
  drag.DragMoveOver(mit.viewport(), CellCentre(mit, kName, 3));
  ASSERT_TRUE(drag.Accepted());
  vela::ScriptedMessages msgs;
  QTest::mouseRelease(tan.viewport(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(200, 0));
  QApplication::processEvents();
  ASSERT_EQ(msgs.Texts(), std::vector<std::string>{"データを転送します。よろしいですか？"});
  ASSERT_NE(mit.GetRowId(3), -1);
  EXPECT_EQ(w.CurrentArea(), arMit);
  EXPECT_EQ(w.FocusKindNow(), fkMit);
  EXPECT_EQ(w.TreePageCtrl()->currentIndex(), arMit);
  EXPECT_EQ(F().CellPoint->text().left(3).toStdString(), "M: ");
  EXPECT_TRUE(mit.hasFocus());
  C().MenuEditClick();
  EXPECT_TRUE(On("AcUndo"));
  QTest::keyClick(&mit, Qt::Key_Z, Qt::ControlModifier);
  QApplication::processEvents();
  ExpectSame(w, before);
}

TEST_F(DocTransferUndo, WhileAColumnOperationIsReplayedTheCopyIsNotUndone) {
  TMDIChild& w = Open();
  TDBSheet& mit = *w.RootSheet(arMit);
  mit.RecordsCopied(4, 3, 1);
  ASSERT_EQ(mit.GetUndoKind(), ukStructureLast);
  mit.GetNewUndo(true);  // as the undo itself draws one
  mit.SetReplaying(true);
  EXPECT_FALSE(mit.CanUndoStructure());
  mit.SetReplaying(false);
  EXPECT_TRUE(mit.CanUndoStructure());
  w.Document().DiscardChanges();  // closing must not save the copy into the suite's sample
}

TEST_F(DocTransferUndo, RowsCopiedInsideALevelAreUndoneInTheTable) {
  TMDIChild& w = Open();
  TDBSheet& mit = *w.RootSheet(arMit);
  const TState before = Take(w);
  // Two owner rows copied up to LINE 1: new normal rows with records of their own.
  mit.RecordsCopied(4, 3, 2);
  ASSERT_EQ(mit.GetRowType(3), rtNormal);
  ASSERT_NE(mit.GetRowId(3), -1);
  EXPECT_EQ(Records(w.Document().Table(arMit), true).size(), before.mit.size() + 2);
  mit.setFocus();
  C().AcUndoExecute();
  ExpectSame(w, before);
}

TEST_F(DocTransferUndo, DocumentRowsPushedIntoTheReferenceAreaAndLinkedBackAreUndoneOnBothSides) {
  TMDIChild& w = Open();
  TDBSheet& mit = *w.RootSheet(arMit);
  TDBSheet& tan = *w.RootSheet(arTan);
  // A plain row of the document, written, to be carried over.
  mit.SetCurrentCell(kName, 20, false, true);
  ASSERT_TRUE(mit.InputCellText(20, kName, SJ("養生材"), true));
  ASSERT_TRUE(mit.WriteLevel(false));
  const TState before = Take(w);
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrOk);
  msgs.Answer(vela::mrYes);
  SelectRows(mit, 20, 20);
  SelectRows(tan, 3, 3);
  w.SetCurrentArea(arTan);
  TDocumentPopups(w).PopupItem("VPLinkRow")->trigger();
  ASSERT_EQ(msgs.Texts().size(), 2u);
  ASSERT_EQ(mit.GetRowType(20), rtLinkTan);
  ASSERT_EQ(mit.GetRowLinkId(20), tan.GetRowId(3));
  tan.setFocus();
  C().AcUndoExecute();
  ExpectSame(w, before);
}

}  // namespace
