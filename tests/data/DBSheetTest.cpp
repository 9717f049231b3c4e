// Level sheets over a level table made by CreateSheetTable: showing a level, write-through of
// typed cells, writing a level back, and failed writes that lose nothing.
#include "data/DBSheet.h"
#include "data/DBTreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include <cerrno>
#include <csignal>
#include <limits>
#include <map>
#include <sys/resource.h>

#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Table.h"
#include "platform/TableChanges.h"
#include "support/LevelFileRead.h"
#include "support/PaintRecorder.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;

namespace {

TDBDefRecord Def(int kind, const char* title) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  return r;
}

struct TCellText {
  int Field;
  std::string Input;
};

class DBSheetTest : public ::testing::Test {
 protected:
  DBSheetTest() {
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
    table.SetIndexName("I_PLINE");
    table.Open();
    byId.Open();
    defs.Defines().SetRecord(0, Def(ckNumber, "qty"));
    defs.Defines().SetRecord(1, Def(ckSumNumber, "amount"));
    defs.Defines().SetRecord(2, Def(ckText, "name"));
    sheet.SetSheetCtrl(&defs);
    sheet.SetColCount(8);
    sheet.SetRowCount(1003);
    sheet.SetTable(&table);
    // As the document window answers: the table's highest ID + 1, unless a test fixes one.
    sheet.OnGetNewID = [this](QObject*) {
      if (nextId != 0) return nextId;
      byId.Refresh();
      byId.Last();
      return byId.Eof() && byId.Bof() ? 1 : byId.FieldByName("ID").AsInteger() + 1;
    };
    sheet.OnWriteError = [this](TCustumDBSheet*, const std::string& why) { errors.push_back(why); };
  }

  // A record written the way the level sheets write them.
  void AddRecord(int id, int parent, int line, int attr, std::vector<TCellText> cells, int undo = 0) {
    table.Insert();
    table.FieldByName("ID").SetAsInteger(id);
    table.FieldByName("PARENT").SetAsInteger(parent);
    table.FieldByName("LINE").SetAsInteger(line);
    table.FieldByName("IDLINK").SetAsInteger(-1);
    table.FieldByName("UNDO").SetAsInteger(undo);
    table.FieldByName("ATTR").SetAsInteger(attr);
    int count = 0;
    for (const TCellText& c : cells) {
      TBlobCellRecord rec;
      rec.Kind = 9;
      rec.InputText = c.Input;
      WriteCellBlob(table.FieldByName(std::to_string(c.Field)), rec);
      count = std::max(count, c.Field + 3);
    }
    table.FieldByName("COUNT").SetAsInteger(count);
    table.Post();
  }

  struct TStored {
    int Parent, Line, Undo, Attr, Count;
    std::string Input(int field) const { return inputs.at(static_cast<std::size_t>(field)); }
    std::vector<std::string> inputs;
  };
  // The record of an ID as the table holds it now.
  std::optional<TStored> Stored(int id) {
    byId.Refresh();
    if (!byId.Locate("ID", {id})) return std::nullopt;
    TStored s{byId.FieldByName("PARENT").AsInteger(), byId.FieldByName("LINE").AsInteger(),
              byId.FieldByName("UNDO").AsInteger(),   byId.FieldByName("ATTR").AsInteger(),
              byId.FieldByName("COUNT").AsInteger(),  {}};
    for (int f = 0; f < 4; ++f) {
      TBlobCellRecord rec;
      ReadCellBlob(byId.FieldByName(std::to_string(f)), rec);
      s.inputs.push_back(rec.InputText);
    }
    return s;
  }

  void Type(int row, int col, const std::string& text) {
    sheet.SetCurrentCell(col, row, false, true);
    ASSERT_TRUE(sheet.InputCellText(row, col, text, true)) << text;
  }
  void Leave(int row) { sheet.SetCurrentCell(3, row, false, true); }

  TempDir dir;
  TTable table{dir.Path(), kAreaFiles[arMit].Table};
  TTable byId{dir.Path(), kAreaFiles[arMit].Table};
  TSheetCtrl defs;
  TDBSheet sheet;
  int nextId = 0;
  std::vector<std::string> errors;
};

TEST_F(DBSheetTest, ShowLevelPutsTheLevelsLiveRecordsInTheirRows) {
  AddRecord(1, 0, -9, 0, {});
  AddRecord(2, 0, 1, rtNormal, {{0, "2"}, {1, "100"}, {2, "nails"}});
  AddRecord(3, 0, 2, rtNormal, {{1, "=1+2"}});
  AddRecord(4, 0, 3, rtTotal, {});
  AddRecord(5, 0, 4, rtNormal, {{1, "7"}}, -1);    // removed
  AddRecord(6, 9, 1, rtNormal, {{1, "99"}});       // another level
  AddRecord(7, 0, 2000, rtNormal, {{1, "5"}});     // out of range
  AddRecord(8, 0, 5, rtLinkTan, {{1, "=TTL(A0)"}});  // a link the area cannot hold
  EXPECT_TRUE(sheet.ShowLevel(0));

  EXPECT_EQ(sheet.OwnerId(), 0);
  EXPECT_EQ(sheet.GetRowId(2), 1);  // the settings record lives in the totals row
  EXPECT_EQ(sheet.GetRowId(3), 2);
  EXPECT_EQ(sheet.GetRowId(4), 3);
  EXPECT_EQ(sheet.GetRowId(5), 4);
  EXPECT_EQ(sheet.GetRow(6), nullptr);
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(3, 4)->Value), 100);
  EXPECT_EQ(sheet.GetCellText(3, 5), "nails");
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(4, 4)->Value), 3);
  // The total shows at once, without a change first.
  EXPECT_EQ(sheet.GetCellInputText(5, 4).substr(0, 4), "=TTL");
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(5, 4)->Value), 103);
  EXPECT_NE(sheet.GetCell(5, 4)->GetSearchText(), "!REF");
  // The unheld link became a normal row and its "=TTL" text outside a total cell was dropped.
  EXPECT_EQ(sheet.GetRowType(7), rtNormal);
  EXPECT_EQ(sheet.GetCellInputText(7, 4), "");
  EXPECT_TRUE(sheet.GetRow(7)->IsChanged());
  EXPECT_FALSE(sheet.Modified());
}

// A stored table that breaks the record rules is input: it loads and is written back without
// a check stopping the program, and what the sheet writes keeps the rules.
TEST_F(DBSheetTest, ATableBreakingTheRecordRulesIsReadAsInput) {
  AddRecord(1, 0, -9, 0, {});
  AddRecord(2, 0, 1, 0x3FF, {{0, "4"}});           // a row type no row has
  AddRecord(3, 0, 0, rtNormal, {{0, "5"}});        // LINE 0 in a level
  AddRecord(4, 0, -3, rtNormal, {{0, "6"}});       // a LINE below the settings record's
  AddRecord(5, kIDMarkParent, 1, rtNormal, {});    // a row under the ID mark's PARENT
  AddRecord(6, kIDMarkParent, kIDMarkLine, 0, {});
  AddRecord(7, kIDMarkParent, kIDMarkLine, 0, {});  // a second mark
  AddRecord(8, 50, 1, rtNormal, {{0, "7"}});       // an owner not stored
  for (const int owner : {0, 50}) {
    SCOPED_TRACE(owner);
    ASSERT_TRUE(sheet.ShowLevel(owner));
    Type(4, 3, "9");
    Leave(6);
    sheet.ForceRow(3).Changed |= rcWriteBack;
    ASSERT_TRUE(sheet.WriteLevel(false));
    const int id = sheet.GetRowId(4);
    ASSERT_TRUE(Stored(id));
    EXPECT_EQ(Stored(id)->Parent, owner);
    EXPECT_EQ(Stored(id)->Line, 2);
    ASSERT_TRUE(sheet.ShowLevel(-1));
  }
  EXPECT_EQ(Stored(5)->Parent, kIDMarkParent);
  EXPECT_EQ(Stored(3)->Line, 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(DBSheetTest, TypingWritesThroughAndLeavingTheRowPostsWithTheBatchsIds) {
  nextId = 41;
  EXPECT_TRUE(sheet.ShowLevel(0));
  Type(3, 3, "12");
  // The record is in the table from the first typed cell, with its ID, before the row is left.
  EXPECT_EQ(table.State(), TDataSetState::Browse);
  ASSERT_TRUE(Stored(41));
  EXPECT_EQ(Stored(41)->Input(0), "12");
  Type(3, 5, "bolts");
  EXPECT_EQ(Stored(41)->Input(2), "bolts");
  Leave(6);
  EXPECT_EQ(table.State(), TDataSetState::Browse);
  auto rec = Stored(41);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Parent, 0);
  EXPECT_EQ(rec->Line, 1);
  EXPECT_EQ(rec->Undo, 0);
  EXPECT_EQ(rec->Input(0), "12");
  EXPECT_EQ(rec->Input(2), "bolts");
  EXPECT_EQ(sheet.GetRowId(3), 41);

  // A level write gives new records consecutive IDs from one OnGetNewID.
  nextId = 50;
  sheet.SetTracking(false);
  sheet.InputCellText(8, 3, "1", true);
  sheet.InputCellText(9, 3, "2", true);
  sheet.SetTracking(true);
  sheet.ForceRow(8).Changed |= rcWriteBack;
  sheet.ForceRow(9).Changed |= rcWriteBack;
  ASSERT_TRUE(sheet.WriteLevel(false));
  EXPECT_EQ(sheet.GetRowId(2), 50);  // the settings record first
  EXPECT_EQ(sheet.GetRowId(8), 51);
  EXPECT_EQ(sheet.GetRowId(9), 52);
  EXPECT_EQ(Stored(52)->Line, 7);
  EXPECT_EQ(Stored(50)->Line, -9);
  EXPECT_TRUE(errors.empty());
}

TEST_F(DBSheetTest, ATypedCellIsInTheTableFileBeforeItsRowIsLeft) {
  AddRecord(2, 0, 1, rtNormal, {{0, "1"}});
  ASSERT_TRUE(sheet.ShowLevel(0));
  const struct {
    int Row, Col;
    const char* Text;
  } edits[] = {{3, 5, "5"}, {3, 3, "8"}, {4, 4, "=2*3"}, {4, 3, "nails"}, {3, 5, ""}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Text);
    Type(e.Row, e.Col, e.Text);  // as Enter stores it: the cursor stays in the row
    // What a second connection, or the next start after an abnormal end, reads.
    EXPECT_EQ(testsupport::CommittedCellInput(dir / "MITDATA.DB", 0, e.Row - 2, e.Col - 3), e.Text);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(DBSheetTest, EscAndTheWindowLosingTheActivationPostThePendingRecord) {
  ASSERT_TRUE(sheet.ShowLevel(0));
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    const int row = escape ? 3 : 4;
    // A record left open by a write of its own: the typed cells are posted at once.
    sheet.SetWriteSuspended(true);
    Type(row, 3, "12");
    sheet.SetWriteSuspended(false);
    sheet.WriteCell(row, 3);
    ASSERT_EQ(table.State(), TDataSetState::Insert);
    if (escape) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&sheet, &esc);
    } else {
      QEvent deactivated(QEvent::ActivationChange);  // the sheet's window is not the active one
      QCoreApplication::sendEvent(&sheet, &deactivated);
    }
    EXPECT_EQ(table.State(), TDataSetState::Browse);
    EXPECT_NE(sheet.GetRowId(row), -1);
  }
}

TEST_F(DBSheetTest, AnEmptiedRowKeepsItsRecordMarkedRemoved) {
  AddRecord(2, 0, 1, rtNormal, {{0, "2"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  Type(3, 3, "");
  Leave(5);
  EXPECT_EQ(Stored(2)->Undo, -1);
  EXPECT_EQ(sheet.GetRow(3), nullptr);
}

TEST_F(DBSheetTest, ARowWithoutIdStaysAndIsWrittenByTheNextWrite) {
  EXPECT_TRUE(sheet.ShowLevel(0));
  nextId = -1;
  Type(4, 3, "7");
  Leave(8);
  EXPECT_FALSE(errors.empty());
  ASSERT_NE(sheet.GetRow(4), nullptr);
  EXPECT_EQ(sheet.GetCellText(4, 3), "7");
  EXPECT_EQ(sheet.GetRowId(4), -1);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_FALSE(sheet.WriteLevel(true));
  EXPECT_TRUE(sheet.Modified());

  nextId = 0;
  errors.clear();
  ASSERT_TRUE(sheet.WriteLevel(true));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Stored(sheet.GetRowId(4))->Input(0), "7");
  EXPECT_FALSE(sheet.Modified());
}

TEST_F(DBSheetTest, AnOpenRecordOfAnotherRowIsCompletedBeforeACellGoesIn) {
  AddRecord(2, 0, 1, rtNormal, {{0, "1"}});
  AddRecord(3, 0, 2, rtNormal, {{0, "2"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  Type(3, 3, "10");
  // The write-through of row 4 must not land in row 3's open record.
  sheet.SetWriteSuspended(true);
  sheet.InputCellText(4, 3, "20", true);
  sheet.SetWriteSuspended(false);
  sheet.WriteCell(4, 3);
  EXPECT_TRUE(sheet.PostPendingRecord());
  EXPECT_EQ(Stored(2)->Input(0), "10");
  EXPECT_EQ(Stored(3)->Input(0), "20");
}

TEST_F(DBSheetTest, ClosingAndShowingAgainGivesTheSameSheet) {
  EXPECT_TRUE(sheet.ShowLevel(0));
  Type(3, 3, "3");
  Type(3, 4, "=2*5");
  Type(5, 5, "washer");
  EXPECT_TRUE(sheet.ShowLevel(-1));
  EXPECT_EQ(sheet.GetRow(3), nullptr);
  EXPECT_TRUE(sheet.ShowLevel(0));
  EXPECT_EQ(sheet.GetCellText(3, 3), "3");
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "=2*5");
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(3, 4)->Value), 10);
  EXPECT_EQ(sheet.GetCellText(5, 5), "washer");
  EXPECT_NE(sheet.GetRowId(2), -1);
}

TEST_F(DBSheetTest, AFullDiskLosesNoTypedRowAndReports) {
  EXPECT_TRUE(sheet.ShowLevel(0));
  sheet.SetTracking(false);
  for (int r = 3; r < 13; ++r) {
    sheet.InputCellText(r, 5, std::string(2000, 'x'), true);
    sheet.ForceRow(r).Changed |= rcWriteBack;
  }
  sheet.SetTracking(true);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = std::filesystem::file_size(dir / "MITDATA.DB");
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = sheet.WriteLevel(true);
  const bool left = sheet.ShowLevel(-1);  // leaving would drop the rows: refused
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(written);
  EXPECT_FALSE(left);
  EXPECT_EQ(sheet.OwnerId(), 0);
  EXPECT_FALSE(errors.empty());
  for (int r = 3; r < 13; ++r) {
    ASSERT_NE(sheet.GetRow(r), nullptr);
    EXPECT_EQ(sheet.GetRowId(r), -1) << r;  // the IDs of the rolled-back pass are taken back
    EXPECT_TRUE(sheet.GetRow(r)->IsChanged());
  }
  ASSERT_TRUE(sheet.WriteLevel(true));
  EXPECT_TRUE(sheet.ShowLevel(-1));
  EXPECT_TRUE(sheet.ShowLevel(0));
  for (int r = 3; r < 13; ++r) EXPECT_EQ(sheet.GetCellText(r, 5), std::string(2000, 'x')) << r;
}

TEST_F(DBSheetTest, LinkChecksReadTheLinkTablesState) {
  ASSERT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arTan].Table));
  TTable tan(dir.Path(), kAreaFiles[arTan].Table);
  EXPECT_EQ(sheet.CheckTanLink(5), -1);  // no table
  sheet.SetLinkTanTable(&tan);
  EXPECT_EQ(sheet.CheckTanLink(5), -1);  // not open
  tan.Open();
  for (auto [id, undo] : {std::pair{5, 0}, std::pair{6, -4}}) {
    tan.Insert();
    tan.FieldByName("ID").SetAsInteger(id);
    tan.FieldByName("PARENT").SetAsInteger(0);
    tan.FieldByName("LINE").SetAsInteger(id);
    tan.FieldByName("IDLINK").SetAsInteger(-1);
    tan.FieldByName("UNDO").SetAsInteger(undo);
    tan.FieldByName("ATTR").SetAsInteger(2);
    tan.Post();
  }
  EXPECT_EQ(sheet.CheckTanLink(5), 1);
  EXPECT_EQ(sheet.CheckTanLink(6), 0);
  EXPECT_EQ(sheet.CheckTanLink(7), 0);
}

}  // namespace

namespace {

TEST_F(DBSheetTest, OnlyDefinedUnlinkedCellsAreEditable) {
  AddRecord(2, 0, 1, rtNormal, {{0, "1"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  EXPECT_TRUE(sheet.CanEditCell(3, 3));
  EXPECT_FALSE(sheet.CanEditCell(3, 6));  // field 3 is not defined
  EXPECT_TRUE(sheet.CanSizeOrMove());
  TSheetCtrl none;
  sheet.SetSheetCtrl(&none);
  EXPECT_FALSE(sheet.CanSizeOrMove());
  sheet.SetSheetCtrl(&defs);
}

TEST_F(DBSheetTest, PointedCellsAreNamedByTheirLine) {
  struct TCase {
    int row, ownRow, mark;
    bool onlyCol;
    const char* text;
  } cases[] = {
      {5, 8, 0, false, "A3"},      {5, 5, 0, false, "A0"},   {5, 8, 0, true, "A0"},
      {5, 8, rmTab, false, "!A3"}, {2, 8, rmTab, false, "!A0"}, {5, 8, rmSecond, false, "!A0"},
  };
  for (const TCase& c : cases) {
    sheet.SetOnlyColRefer(c.onlyCol);
    EXPECT_EQ(sheet.CellReferenceText(c.row, 3, c.ownRow, c.mark), c.text) << c.row << " " << c.mark;
  }
}

TEST_F(DBSheetTest, OwnerRowsAndCaptions) {
  AddRecord(2, 0, 1, rtLowerEmpty, {});
  AddRecord(3, 0, 2, rtLowerData, {});
  EXPECT_TRUE(sheet.ShowLevel(0));
  EXPECT_FALSE(sheet.HasLowerData(3, 3, false));
  EXPECT_TRUE(sheet.HasLowerData(3, 3, true));
  EXPECT_TRUE(sheet.HasLowerData(3, 4, false));
  EXPECT_EQ(sheet.GetRowCaption(9, true), "(7)");
}

TEST_F(DBSheetTest, ApplyColumnRoundingWritesTheRowsItReRounds) {
  TDBDefRecord qty = Def(ckNumber, "qty");
  qty.LevelRound[0] = 3;
  defs.Defines().SetRecord(0, qty);
  sheet.SetSheetLevel(1);
  AddRecord(2, 0, 1, rtNormal, {{0, "1.25"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  sheet.GetRow(3)->Changed = 0;
  sheet.Cells().FindCell(3, 3)->SetRoundCode(3, 3, 0);
  sheet.ApplyColumnRounding(3, 1);
  EXPECT_EQ(sheet.GetCell(3, 3)->RoundCode, 3);
  EXPECT_FALSE(sheet.GetRow(3)->IsChanged());
  EXPECT_TRUE(sheet.ShowLevel(-1));
  EXPECT_TRUE(sheet.ShowLevel(0));
  EXPECT_EQ(sheet.GetCell(3, 3)->RoundCode, 3);
}

}  // namespace

namespace {

// Three levels: 50 rows at the top (an owner row, a rate row, a subtotal and a total among
// them), 10 under the owner row, 3 under one of those.
TEST_F(DBSheetTest, ThreeLevelsShowAndComeBackUnchanged) {
  AddRecord(1, 0, -9, 0, {});
  for (int line = 1; line <= 50; ++line) {
    int type = rtNormal;
    std::vector<TCellText> cells{{1, std::to_string(line)}, {2, "item"}};
    if (line == 1) type = rtLowerData;
    if (line == 20) type = rtSubTotal, cells.clear();
    if (line == 50) type = rtTotal, cells.clear();
    AddRecord(100 + line, 0, line, type, cells);
  }
  for (int line = 1; line <= 10; ++line)
    AddRecord(200 + line, 101, line, line == 1 ? rtLowerData : rtNormal, {{1, std::to_string(10 * line)}});
  for (int line = 1; line <= 3; ++line) AddRecord(300 + line, 201, line, rtNormal, {{1, "1"}});
  // A rate row keeps its factor.
  table.Locate("ID", {130});
  table.Edit();
  table.FieldByName("ATTR").SetAsInteger(rtPercent);
  table.FieldByName("PERCENT").SetAsFloat(0.25);
  table.Post();
  const std::int64_t records = table.RecordCount();

  ASSERT_TRUE(sheet.ShowLevel(0));
  EXPECT_EQ(sheet.GetRowType(3), rtLowerData);
  EXPECT_EQ(sheet.GetRowType(32), rtPercent);
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetRowFactor(32)), 0.25);
  // Lines 1..19 summed by the subtotal on line 20.
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(22, 4)->Value), 190);
  EXPECT_EQ(sheet.GetCellText(10, 5), "item");
  ASSERT_TRUE(sheet.ShowLevel(101));
  EXPECT_EQ(sheet.GetRowId(12), 210);
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(12, 4)->Value), 100);
  ASSERT_TRUE(sheet.ShowLevel(201));
  EXPECT_EQ(sheet.GetRowId(5), 303);
  ASSERT_TRUE(sheet.ShowLevel(0));
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(22, 4)->Value), 190);
  EXPECT_EQ(sheet.GetRowId(52), 150);
  // Levels 101 and 201 got their settings records; nothing else was added or removed.
  EXPECT_EQ(table.RecordCount(), records + 2);
  for (int id : {101, 130, 150, 210, 303}) EXPECT_EQ(Stored(id)->Undo, 0) << id;
  EXPECT_TRUE(errors.empty());
}

}  // namespace

namespace {

TEST_F(DBSheetTest, AFailedPostKeepsTheChangeForTheNextWrite) {
  AddRecord(2, 0, 1, rtNormal, {{0, "1"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  const std::string big(2000, 'y');
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;  // the rollback journal cannot be written
  setrlimit(RLIMIT_FSIZE, &small);
  Type(3, 5, big);
  Leave(8);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(sheet.GetCellText(3, 5), big);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(Stored(2)->Input(2), "");
  EXPECT_TRUE(sheet.GetRow(3)->IsChanged());
  ASSERT_TRUE(sheet.WriteLevel(true));
  EXPECT_EQ(Stored(2)->Input(2), big);
}

// A write the table refuses leaves the cursor where the user typed: the table's cursor, moved
// back by the cancel, does not take the sheet's current row with it.
TEST_F(DBSheetTest, ARefusedWriteLeavesTheCursorOnTheTypedRow) {
  AddRecord(2, 0, 1, rtNormal, {{0, "1"}});
  AddRecord(3, 0, 2, rtNormal, {{0, "2"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  const vela::TFileFaultHook old = vela::SetFileFaultHook([](vela::TFileStep step, const std::filesystem::path&) {
    return step == vela::TFileStep::Row ? ENOSPC : 0;
  });
  Type(8, 3, "item");
  vela::SetFileFaultHook(old);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(sheet.CurrentCell().Top, 8);
  EXPECT_EQ(sheet.GetCellText(8, 3), "item");
  EXPECT_TRUE(sheet.GetRow(8)->IsChanged());
}

// IDs end at the largest there is: the pass's batch gives it and no more, so that no row takes
// a negative ID (which the next insert would repeat); the rows without one stay in the sheet.
TEST_F(DBSheetTest, NoRowTakesAnIdPastTheLargest) {
  constexpr int kTop = std::numeric_limits<int>::max();
  AddRecord(kTop - 1, 0, 0, rtNormal, {}, -1);
  sheet.OnGetNewID = [this](QObject*) { return NextRecordID(table); };
  EXPECT_TRUE(sheet.ShowLevel(0));
  sheet.SetTracking(false);
  for (int r = 3; r < 6; ++r) {
    sheet.InputCellText(r, 3, std::to_string(r), true);
    sheet.ForceRow(r).Changed |= rcWriteBack;
  }
  sheet.SetTracking(true);
  EXPECT_FALSE(sheet.WriteLevel(true));
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(sheet.GetRowId(2), kTop);  // the level settings record, written first
  for (int r = 3; r < 6; ++r) {
    EXPECT_EQ(sheet.GetRowId(r), -1) << r;
    EXPECT_EQ(sheet.GetCellText(r, 3), std::to_string(r));
  }
  for (table.First(); !table.Eof(); table.Next()) EXPECT_GT(table.FieldByName("ID").AsInteger(), 0);
  EXPECT_EQ(NextRecordID(table), -1);
}

// A write the table refused is not left for the save: the next write of the sheet that reaches
// the table writes it too, and a row deleted meanwhile leaves no live record on the line the
// rows below it took.
TEST_F(DBSheetTest, WhatARefusedWriteLeftGoesInWithTheNextWriteThatReachesTheTable) {
  for (int i = 0; i < 5; ++i) AddRecord(10 + i, 0, i + 1, rtNormal, {{0, std::to_string(i + 1)}});
  int generation = -7;
  sheet.OnGetNewUndo = [&](TSpreadSheet*, bool countUp) { return countUp ? --generation : generation; };
  EXPECT_TRUE(sheet.ShowLevel(0));
  bool full = true;
  const vela::TFileFaultHook old = vela::SetFileFaultHook([&](vela::TFileStep step, const std::filesystem::path&) {
    return full && (step == vela::TFileStep::Row || step == vela::TFileStep::Commit) ? ENOSPC : 0;
  });
  Type(9, 3, "held");      // line 7
  sheet.DeleteRows(4, 1);  // line 2, record 11
  full = false;
  Type(12, 3, "next");  // line 10
  vela::SetFileFaultHook(old);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(Stored(11)->Undo, -8);
  std::map<int, int> liveByLine;  // LINE -> live records
  for (table.First(); !table.Eof(); table.Next())
    if (table.FieldByName("UNDO").AsInteger() == 0 && table.FieldByName("LINE").AsInteger() >= 1)
      ++liveByLine[table.FieldByName("LINE").AsInteger()];
  EXPECT_EQ(liveByLine, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {10, 1}}));
  for (const auto& [id, line] : std::vector<std::pair<int, int>>{{10, 1}, {12, 2}, {13, 3}, {14, 4}})
    EXPECT_EQ(Stored(id)->Line, line) << id;
  ASSERT_TRUE(table.FindKey({0, 6}));
  TBlobCellRecord rec;
  ReadCellBlob(table.FieldByName("0"), rec);
  EXPECT_EQ(rec.InputText, "held");
  EXPECT_FALSE(sheet.HoldsUnwritten());
}

}  // namespace

// Structure actions rewrite the rows they touched when they end; removed records keep the
// action's undo generation.
TEST_F(DBSheetTest, DeletedRowsKeepTheActionsGenerationAndRowsBelowTakeTheirNewLines) {
  for (int i = 0; i < 5; ++i) AddRecord(10 + i, 0, i + 1, rtNormal, {{0, std::to_string(i + 1)}});
  int generation = -7;
  sheet.OnGetNewUndo = [&](TSpreadSheet*, bool countUp) { return countUp ? --generation : generation; };
  EXPECT_TRUE(sheet.ShowLevel(0));
  sheet.DeleteRows(4, 3);  // lines 2, 3, 4
  for (int id : {11, 12, 13}) EXPECT_EQ(Stored(id)->Undo, -8) << id;
  EXPECT_EQ(Stored(10)->Line, 1);
  EXPECT_EQ(Stored(14)->Line, 2);
  EXPECT_EQ(Stored(14)->Undo, 0);
  EXPECT_EQ(sheet.GetRowId(4), 14);
  EXPECT_EQ(table.State(), TDataSetState::Browse);
  EXPECT_TRUE(errors.empty());
}

TEST_F(DBSheetTest, InsertedRowsShiftTheRecordsBelowAndNewRowsGetTheBatchsIds) {
  for (int i = 0; i < 3; ++i) AddRecord(10 + i, 0, i + 1, rtNormal, {{0, std::to_string(i + 1)}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  ASSERT_TRUE(sheet.InsertRows(4, 2));
  EXPECT_EQ(Stored(10)->Line, 1);
  EXPECT_EQ(Stored(11)->Line, 4);
  EXPECT_EQ(Stored(12)->Line, 5);
  // The blank rows get no record; typing into one and leaving it writes one.
  EXPECT_EQ(sheet.GetRowId(4), -1);
  nextId = 41;
  Type(4, 3, "9");
  Leave(8);
  EXPECT_EQ(Stored(41)->Line, 2);
  EXPECT_EQ(Stored(41)->Input(0), "9");
  nextId = 0;  // leaving writes the level's settings record, which takes an ID of its own

  // Shown again, the level is the sheet as it was left.
  EXPECT_TRUE(sheet.ShowLevel(-1));
  EXPECT_TRUE(sheet.ShowLevel(0));
  EXPECT_EQ(sheet.GetCellText(4, 3), "9");
  EXPECT_EQ(sheet.GetCellText(6, 3), "2");
  EXPECT_EQ(sheet.GetCellText(7, 3), "3");
}

TEST_F(DBSheetTest, AColumnInsertRewritesEveryColumnOfTheTouchedRows) {
  AddRecord(10, 0, 1, rtNormal, {{0, "1"}, {2, "a"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  sheet.InsertColumns(3, 1);
  auto rec = Stored(10);
  EXPECT_EQ(rec->Input(0), "");
  EXPECT_EQ(rec->Input(1), "1");
  EXPECT_EQ(rec->Input(3), "a");
  EXPECT_TRUE(errors.empty());
}

TEST_F(DBSheetTest, UndoingADeleteBringsTheRecordsBackOnlyForTheLastStep) {
  for (int i = 0; i < 4; ++i) AddRecord(10 + i, 0, i + 1, rtNormal, {{0, std::to_string(i + 1)}});
  int generation = -1;
  sheet.OnGetNewUndo = [&](TSpreadSheet*, bool countUp) { return countUp ? --generation : generation; };
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  undo.SetUndoFileName(dir.Path() / "UNDO.VUD");
  undo.SetUndoRedoObject(&shared);
  sheet.SetUndoRedoCtrl(&undo);
  EXPECT_TRUE(sheet.ShowLevel(0));

  sheet.DeleteRows(4, 2);
  ASSERT_EQ(Stored(11)->Undo, -2);
  ASSERT_TRUE(sheet.Undo());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Stored(10 + i)->Undo, 0) << i;
    EXPECT_EQ(Stored(10 + i)->Line, i + 1) << i;
    EXPECT_EQ(sheet.GetCellText(3 + i, 3), std::to_string(i + 1)) << i;
  }

  // Another area's step drew a generation in between: the sheet refuses and nothing changes.
  sheet.DeleteRows(3, 1);
  const int deleted = generation;
  --generation;
  sheet.Undo();
  EXPECT_EQ(Stored(10)->Undo, deleted);
  EXPECT_EQ(sheet.GetCellText(3, 3), "2");
  sheet.SetUndoRedoCtrl(nullptr);
}

TEST_F(DBSheetTest, RestoringTheLayoutsAttributesRewritesTheRestyledRows) {
  AddRecord(10, 0, 1, rtNormal, {{0, "1"}});
  AddRecord(11, 0, 2, rtNormal, {{0, "2"}});
  EXPECT_TRUE(sheet.ShowLevel(0));
  // The same layout again is no step at all.
  int steps = 0;
  sheet.OnGetNewUndo = [&](TSpreadSheet*, bool countUp) { return countUp ? -(++steps) : -steps; };
  sheet.ChangeLayout(sheet.LayoutId(), false);
  EXPECT_EQ(steps, 0);

  sheet.SetCellStyle(3, 3, true, 5);
  sheet.ForceRow(3).Changed |= rcWriteBack;
  ASSERT_TRUE(sheet.WriteLevel(true));
  EXPECT_TRUE(sheet.ShowLevel(-1));
  EXPECT_TRUE(sheet.ShowLevel(0));
  ASSERT_EQ(sheet.GetCell(3, 3)->StyleIndex, 5);
  steps = 0;
  sheet.RestoreLayoutAttributes();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(sheet.GetCell(3, 3)->StyleIndex, sheet.GetColumnStyle(3));
  EXPECT_FALSE(sheet.GetRow(3)->IsChanged());  // written by the action's pass
  EXPECT_TRUE(sheet.ShowLevel(-1));
  EXPECT_TRUE(sheet.ShowLevel(0));
  EXPECT_EQ(sheet.GetCell(3, 3)->StyleIndex, sheet.GetColumnStyle(3));
  EXPECT_TRUE(errors.empty());
}

// A shown level starts at its first data row, whatever the level before left behind and
// wherever the load left the table, also when that row holds no record.
TEST_F(DBSheetTest, AShownLevelStartsAtItsFirstDataRow) {
  AddRecord(1, 0, -9, 0, {});
  for (int line = 1; line <= 12; ++line) AddRecord(1 + line, 0, line, rtNormal, {{0, std::to_string(line)}});
  AddRecord(20, 9, -9, 0, {});
  AddRecord(21, 9, 5, rtNormal, {{0, "5"}});
  AddRecord(22, 9, 12, rtNormal, {{0, "12"}});  // the table's last record
  for (int level : {0, 9}) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(sheet.ShowLevel(level == 0 ? 9 : 0));
    sheet.SetCurrentCell(4, 14, true, true);
    sheet.ScrollTo(4, 12);
    ASSERT_EQ(sheet.CurrentRecord(), 14);
    EXPECT_TRUE(sheet.ShowLevel(level));
    sheet.DataSetChanged();  // as the data link tells of a later change of the table
    EXPECT_EQ(sheet.CurrentRecord(), sheet.FixedRows());
    EXPECT_EQ(sheet.TopLeft(), (TGridCoord{sheet.FixedCols(), sheet.FixedRows()}));
  }
}

// While the document is recalculated a row without change marks is written when what it holds
// differs from its record, read, as the load read it or, for a level loaded before, as one select
// of the level read it: a value changed only by the recalculation, a record another cursor wrote
// after the load; an unchanged row is not rewritten.
TEST_F(DBSheetTest, ARecalculatedLevelWritesExactlyTheRowsThatDifferFromTheirRecords) {
  TGridCtrl gc;
  sheet.SetGridCtrl(&gc);
  for (const bool loadedRecalculating : {true, false}) {
    SCOPED_TRACE(loadedRecalculating);
    const int owner = loadedRecalculating ? 0 : 9, first = loadedRecalculating ? 1 : 11;
    gc.SetRecalculating(true);
    AddRecord(first, owner, -9, 0, {});
    AddRecord(first + 1, owner, 1, rtNormal, {{0, "2"}});
    AddRecord(first + 2, owner, 2, rtNormal, {{0, "=1+2"}});
    AddRecord(first + 3, owner, 3, rtNormal, {{0, "5"}});
    // The records as the sheet writes them (those above lack the value kinds).
    ASSERT_TRUE(sheet.ShowLevel(owner));
    ASSERT_TRUE(sheet.ShowLevel(-1));
    gc.SetRecalculating(loadedRecalculating);
    ASSERT_TRUE(sheet.ShowLevel(owner));
    gc.SetRecalculating(true);
    byId.Refresh();
    auto place = [&](int id) {
      EXPECT_TRUE(byId.Locate("ID", {id}));
      return byId.GetBookmark();
    };
    const TBookmark a = place(first + 1), b = place(first + 2), c = place(first + 3);
    // Another cursor writes the last record after the load, with a cell beyond those its row
    // holds; the recalculation changes row 3 unmarked.
    ASSERT_TRUE(byId.Locate("ID", {first + 3}));
    byId.Edit();
    TBlobCellRecord six;
    six.Kind = 9;
    six.InputText = "6";
    WriteCellBlob(byId.FieldByName("0"), six);
    WriteCellBlob(byId.FieldByName("4"), six);
    byId.FieldByName("COUNT").SetAsInteger(sheet.FixedCols() + 5);
    byId.Post();
    const TChangeMark before = ChangeMark(byId);
    sheet.SetTracking(false);
    ASSERT_TRUE(sheet.InputCellText(3, 3, "3", true));
    sheet.SetTracking(true);
    ASSERT_FALSE(sheet.GetRow(3)->IsChanged());

    ASSERT_TRUE(sheet.WriteLevel(true));
    EXPECT_TRUE(ChangedSince(byId, a, before));
    EXPECT_FALSE(ChangedSince(byId, b, before));
    EXPECT_TRUE(ChangedSince(byId, c, before));
    EXPECT_EQ(Stored(first + 1)->Input(0), "3");
    EXPECT_EQ(Stored(first + 2)->Input(0), "=1+2");
    EXPECT_EQ(Stored(first + 3)->Input(0), "5");
    // Written now, a row is compared by reading: nothing differs any more.
    const TChangeMark after = ChangeMark(byId);
    ASSERT_TRUE(sheet.WriteLevel(true));
    for (const TBookmark& r : {a, b, c}) EXPECT_FALSE(ChangedSince(byId, r, after));
    ASSERT_TRUE(sheet.ShowLevel(-1));
  }
  sheet.SetGridCtrl(nullptr);
}

namespace {

// A column operation replayed on every level (a definition applied) leaves the recalculation
// to the document: re-rounding a column then recalculates nothing.
TEST_F(DBSheetTest, ApplyColumnRoundingRecalculatesOnlyOutsideAReplay) {
  AddRecord(2, 0, 1, rtNormal, {{0, "1.25"}, {1, "5"}});
  AddRecord(3, 0, 2, rtTotal, {});
  EXPECT_TRUE(sheet.ShowLevel(0));
  ASSERT_EQ(sheet.GetCellDisplayText(4, 4), "5");
  // An amount changed behind the formulas' back: only a recalculation brings it into the total.
  sheet.Cells().FindCell(3, 4)->Value = 7;
  for (const bool replaying : {true, false}) {
    sheet.SetReplaying(replaying);
    sheet.ApplyColumnRounding(3, 1);
    sheet.SetReplaying(false);
    EXPECT_EQ(sheet.GetCellDisplayText(4, 4), replaying ? "5" : "7") << replaying;
  }
}

// The side cell of a row written with a new ID is repainted in the reference and extended
// sheets while their side column shows; a document sheet's is not.
TEST_F(DBSheetTest, ARowGivenANewIdRepaintsItsSideCellWhereTheSideColumnShows) {
  struct TCase {
    int base, side;
    bool repainted;
  };
  const TCase cases[] = {{1, 2, true}, {2, 2, true}, {0, 2, false}, {1, 1, false}};
  sheet.resize(700, 500);
  sheet.show();
  EXPECT_TRUE(sheet.ShowLevel(0));
  testsupport::PaintRecorder recorder;
  sheet.viewport()->installEventFilter(&recorder);
  int row = 3;
  for (const TCase& c : cases) {
    sheet.SetDataBaseType(c.base);
    sheet.SetColSideDrawing(c.side);
    sheet.SetWriteSuspended(true);  // typed now, written below
    Type(row, 3, "12");
    sheet.SetWriteSuspended(false);
    QApplication::processEvents();
    recorder.painted = QRegion();
    ASSERT_TRUE(sheet.WriteLevel(true));
    QApplication::processEvents();
    EXPECT_GT(sheet.GetRowId(row), 0) << c.base;
    const TPixelRect side = sheet.RecordRectToPixels(TGridRect{2, row, 2, row});
    const QPoint centre((side.Left + side.Right) / 2, (side.Top + side.Bottom) / 2);
    EXPECT_EQ(recorder.painted.contains(centre), c.repainted) << c.base << " " << c.side;
    ++row;
  }
}

}  // namespace
