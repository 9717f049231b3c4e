// What a saved document holds against what its sheets show: every level table read straight
// from the document file after a whole-document recalculation and a save, and a save whose
// level cannot be written, through a document window as a user drives it.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "document/ComputeChain.h"
#include "document/SavePlan.h"

#include "DocRoot.h"
#include "DocumentFixtures.h"

#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/SSheetCells.h"
#include "support/LevelFileRead.h"
#include "support/TableDamage.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using docroot::CloseAll;
using docroot::Open;

// Value texts by record ID and data field of every live data row (empty values left out).
using TValues = std::map<int, std::map<int, std::string>>;

struct TStoredArea {
  TValues Values;
  std::multimap<int, std::pair<int, int>> Owners;  // PARENT -> (LINE, ID) of rows owning a level
};

TStoredArea ReadStored(const fs::path& folder, const char* table) {
  TStoredArea a;
  vela::TTable t(folder, table);
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName("UNDO").AsInteger() != 0 || t.FieldByName("LINE").AsInteger() < 1) continue;
    const int id = t.FieldByName("ID").AsInteger();
    auto& row = a.Values[id];
    for (int f = 0; f < kLevelDataFields; ++f) {
      TBlobCellRecord rec;
      ReadCellBlob(t.FieldByName(std::to_string(f)), rec);
      if (!rec.ValueText.empty()) row[f] = rec.ValueText;
    }
    const int type = t.FieldByName("ATTR").AsInteger() & 0xFF;
    if (type == rtLowerEmpty || type == rtLowerData)
      a.Owners.emplace(t.FieldByName("PARENT").AsInteger(), std::pair{t.FieldByName("LINE").AsInteger(), id});
  }
  return a;
}

// Every level of the area shown in tree order, as the whole-document recalculation shows it;
// after each step the shown pages pass their totals up, and every shown row's values are
// taken. A row's last values are those it shows with its lower levels all passed up.
TValues ShownValues(TMDIChild& w, int area, const TStoredArea& stored) {
  TValues shown;
  w.SetBusy(true);
  TDocumentNavigation(w).ShowLevelPage(area, 1, -1, {}, sfWriteBack | sfDrop);
  std::vector<TChainStep> chain{{0, {}}};
  std::function<void()> visit = [&] {
    navsteps::ShowChain(w, area, chain, sfTotals);
    const int depth = static_cast<int>(chain.size());
    for (int page = depth; page >= 2; --page)
      (void)w.Document().LeaveLevel(*w.LevelSheet(area, page), w.LevelSheet(area, page - 1), true, TDocument::TLeave::Stay);
    for (int page = 1; page <= depth; ++page) {
      TDBSheet* s = w.LevelSheet(area, page);
      for (int row = s->FixedRows(); row <= s->LastRecord(); ++row) {
        if (s->GetRowId(row) == -1) continue;
        auto& values = shown[s->GetRowId(row)];
        values.clear();
        for (int col = s->FixedCols(); col < s->FixedCols() + kLevelDataFields; ++col) {
          if (!s->HasTableField(col)) continue;
          const std::string v = s->GetCell(row, col)->GetStoreValueText();
          if (!v.empty()) values[col - s->FixedCols()] = v;
        }
      }
    }
    if (depth >= 10) return;
    std::vector<std::pair<int, int>> kids;
    auto [first, last] = stored.Owners.equal_range(chain.back().Id);
    for (auto it = first; it != last; ++it) kids.push_back(it->second);
    std::sort(kids.begin(), kids.end());
    for (const auto& [line, id] : kids) {
      chain.push_back({id, std::to_string(line)});
      visit();
      chain.pop_back();
    }
  };
  visit();
  w.SetBusy(false);
  TDocumentNavigation(w).ShowLevelPage(area, 1, -1, {}, sfTotals | sfWriteBack);
  return shown;
}

// The sample with the amount 養生 stores out of date, as a recalculation not written back
// leaves it.
void StaleAmount(const fs::path& work) {
  vela::TTable t(work, kAreaFiles[arMit].Table);
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    TBlobCellRecord name, amount;
    ReadCellBlob(t.FieldByName(std::to_string(sfName)), name);
    if (name.InputText != vela::SjisFromUtf8("養生")) continue;
    ReadCellBlob(t.FieldByName(std::to_string(sfAmount)), amount);
    ASSERT_EQ(amount.ValueText, "15750");
    amount.ValueText = "1";
    t.Edit();
    WriteCellBlob(t.FieldByName(std::to_string(sfAmount)), amount);
    t.Post();
    return;
  }
  ADD_FAILURE() << "no row 養生";
}

// The row of the level sheet whose name is the text; -1 when none is.
int RowNamed(const TSpreadSheet& s, const char* utf8) {
  for (int row = s.FixedRows(); row < s.RowCount(); ++row)
    if (s.GetCellText(row, kFixedCols + sfName) == vela::SjisFromUtf8(utf8)) return row;
  return -1;
}

// The same edits on a document: a text on its title sheet and a quantity on its top level.
void EditTitleAndTopLevel(TSpreadSheet& title, TDBSheet& top) {
  ASSERT_TRUE(title.InputCellText(5, 4, vela::SjisFromUtf8("別邸　外装工事"), true));
  const int row = RowNamed(top, "電気設備工事");
  ASSERT_GT(row, 0);
  ASSERT_TRUE(top.InputCellText(row, kFixedCols + sfQuantity, "2", true));
}

struct TRoundTrip {
  const char* Name;
  std::function<void(const fs::path& work)> Prepare;
};

}  // namespace

// After a whole-document recalculation and a save, every level table of the document file
// holds what the sheets show.
TEST(DocStore, TheSavedTablesHoldWhatTheSheetsShowAfterARecalculation) {
  const TRoundTrip cases[] = {
      {"sample", {}},
      {"sample with a stale amount", StaleAmount},
      {"ten levels", docfix::MakeTenLevels},
  };
  for (const TRoundTrip& k : cases) {
    SCOPED_TRACE(k.Name);
    docroot::TRoot r;
    const fs::path doc = r.Sample("doc.vlq", k.Prepare);
    TMainForm form(r.Setup());
    vela::ScriptedMessages msgs;
    TMDIChild& w = Open(form, doc);
    EXPECT_EQ(w.Recalculate(0, {.SuspendTrees = true}), 0);
    ASSERT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
    ASSERT_TRUE(msgs.Texts().empty()) << msgs.Texts().front();

    TempDir folder;
    docroot::Extract(doc, folder.Path());
    for (int area = 0; area < kAreaCount; ++area) {
      SCOPED_TRACE(area);
      const TStoredArea stored = ReadStored(folder.Path(), kAreaFiles[area].Table);
      const TValues shown = ShownValues(w, area, stored);
      int wrong = 0;
      for (const auto& [id, values] : stored.Values) {
        const auto it = shown.find(id);
        ASSERT_NE(it, shown.end()) << "record " << id << " is on no level";
        if (it->second != values && ++wrong <= 3) ADD_FAILURE() << "record " << id << " stores other values";
      }
      EXPECT_EQ(wrong, 0);
      if (area == arMit) {
        EXPECT_GT(stored.Values.size(), 10u);
      }
    }
    EXPECT_TRUE(msgs.Texts().empty());
    w.Document().DiscardChanges();
    CloseAll(form);
  }
}

// A new row whose level cannot be written (no record ID given): the save stops with a message
// naming the level, the document file stays as it was, the window stays modified and the row
// stays in the sheet; once IDs are given again the next save stores it.
TEST(DocStore, ASaveStopsAtALevelThatCannotBeWrittenAndTheNextOneStoresItsRow) {
  docroot::TRoot r;
  const fs::path doc = r.Sample();
  const std::string bytes = ReadFile(doc);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  w.PageCtrl(arMit)->setCurrentIndex(1);
  TDBSheet* root = w.RootSheet(arMit);
  const auto ids = root->OnGetNewID;
  root->OnGetNewID = [](QObject*) { return -1; };  // as for a closed table
  const int row = root->LastRecord() + 1;
  const int line = row - root->FixedRows() + 1;
  const std::string name = vela::SjisFromUtf8("追加工事");
  ASSERT_TRUE(root->InputCellText(row, kFixedCols + sfName, name, true));
  root->SetCurrentCell(kFixedCols + sfName, row + 1, false, true);  // the row is left

  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Failed);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"「書類シート」のデータを書き込めません。\r\n\r\n保存を中止しました。"});
  EXPECT_EQ(ReadFile(doc), bytes);
  EXPECT_TRUE(w.Document().Modified());
  EXPECT_EQ(root->GetCellText(row, kFixedCols + sfName), name);
  EXPECT_TRUE(w.Document().Refer(arMit).Active());

  // Closing asks again; cancelled, the window stays.
  msgs.Clear();
  msgs.Answer(vela::mrCancel);
  CloseAll(form);
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0].rfind("データが変更されています。上書保存しますか？", 0), 0u);
  ASSERT_EQ(form.DocumentWindows().size(), 1u);

  root->OnGetNewID = ids;
  msgs.Clear();
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  EXPECT_TRUE(msgs.Texts().empty()) << msgs.Texts().front();
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_NE(ReadFile(doc), bytes);
  CloseAll(form);
  EXPECT_TRUE(msgs.Texts().empty());

  TempDir folder;
  docroot::Extract(doc, folder.Path());
  vela::TTable t(folder.Path(), kAreaFiles[arMit].Table);
  t.Open();
  int found = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    TBlobCellRecord rec;
    ReadCellBlob(t.FieldByName(std::to_string(sfName)), rec);
    if (rec.InputText != name) continue;
    ++found;
    EXPECT_EQ(t.FieldByName("PARENT").AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("LINE").AsInteger(), line);
    EXPECT_EQ(t.FieldByName("UNDO").AsInteger(), 0);
    EXPECT_GT(t.FieldByName("ID").AsInteger(), 0);
  }
  EXPECT_EQ(found, 1);
}

// Edits in a window over the sample, each in its file before the save.
class DocStoreEdits : public docroot::TSampleTest {
 protected:
  fs::path WorkFile(const char* name) const { return w.Document().WorkFolder() / name; }
};

// As the user types it: 5 into C1 of the 書類シート, Enter. The cursor stays in the row, and the 5
// is in the table file, as another connection (or the next start after an abnormal end) reads it.
TEST_F(DocStoreEdits, ACellTypedAndEnteredIsInTheTableFileWhileItsRowIsCurrent) {
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SetFocusArea(arMit, fkMit);
  TDBSheet& s = *w.RootSheet(arMit);
  const int row = s.FixedRows(), col = kFixedCols + sfQuantity;
  ASSERT_NE(testsupport::CommittedCellInput(WorkFile("MITDATA.DB"), 0, 1, sfQuantity), "5");
  s.SetCurrentCell(col, row, false, true);
  s.setFocus();
  QTest::keyClicks(&s, QStringLiteral("5"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(s.EditorMode());
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.GetCellText(row, col), "5");
  EXPECT_EQ(s.CurrentRecord(), row);
  EXPECT_EQ(testsupport::CommittedCellInput(WorkFile("MITDATA.DB"), 0, 1, sfQuantity), "5");
  EXPECT_TRUE(msgs.Texts().empty());
}

// The work folder's disk refuses a typed cell: the user is told as soon as the event that typed
// it is over, not at the next save.
TEST_F(DocStoreEdits, AFailingDiskIsToldOnceTheEditsEventIsOver) {
  w.PageCtrl(arMit)->setCurrentIndex(1);
  TDBSheet* root = w.RootSheet(arMit);
  const int row = root->LastRecord() + 1;
  vela::TFileFaultHook old = vela::SetFileFaultHook([](vela::TFileStep step, const fs::path& path) {
    return step == vela::TFileStep::Commit && path.filename() == "MITDATA.DB" ? ENOSPC : 0;
  });
  root->SetCurrentCell(kFixedCols + sfName, row, false, true);
  ASSERT_TRUE(root->InputCellText(row, kFixedCols + sfName, "x", true));
  EXPECT_TRUE(msgs.Texts().empty());  // no modal question inside the key's event
  QCoreApplication::processEvents();
  vela::SetFileFaultHook(std::move(old));
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_NE(msgs.Texts()[0].find(w.Document().WorkFolder().string()), std::string::npos) << msgs.Texts()[0];
  EXPECT_EQ(root->GetCellText(row, kFixedCols + sfName), "x");
}

// A cell typed into the title sheet is in its file once the event that typed it is over, as a
// work folder reopened after an abnormal end reads it.
TEST_F(DocStoreEdits, ATitleSheetEditIsInItsFileBeforeTheSave) {
  w.PageCtrl(arMit)->setCurrentIndex(0);
  TSpreadSheet* title = w.Document().TitleSheet();
  const int row = title->FixedRows() + 40, col = title->FixedCols() + 2;
  title->SetCurrentCell(col, row, false, true);
  ASSERT_TRUE(title->InputCellText(row, col, "5", true));
  QCoreApplication::processEvents();
  TSpreadSheet reopened;
  reopened.SetGridDrawMode(2);
  reopened.SetColCount(title->ColCount());
  reopened.SetRowCount(title->RowCount());
  ASSERT_EQ(reopened.LoadFromFile(WorkFile("MITTITLE.VQV")), TSpreadSheet::TSheetLoadResult::Loaded);
  EXPECT_EQ(reopened.GetCellText(row, col), "5");
  EXPECT_TRUE(msgs.Texts().empty());
}

// A table found damaged by a typed row's write, past the check: the user is told of the damage,
// not of a full disk, and the save that stops names the table with the level.
TEST_F(DocStoreEdits, ATableFoundDamagedByATypedRowIsNamedWhenTheSaveStops) {
  const std::string bytes = ReadFile(doc);
  w.PageCtrl(arMit)->setCurrentIndex(1);
  TDBSheet* root = w.RootSheet(arMit);
  testsupport::DamageBelowTheFileSystem(WorkFile(kAreaFiles[arMit].Table));
  const int row = root->FixedRows();
  ASSERT_TRUE(root->InputCellText(row, kFixedCols + sfName, vela::SjisFromUtf8("追加工事"), true));
  root->SetCurrentCell(kFixedCols + sfName, row + 1, false, true);  // the row is left
  QCoreApplication::processEvents();  // the notice waits for the event that wrote

  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Failed);
  const std::vector<std::string> told = msgs.Texts();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].rfind("作業フォルダのデータファイル「MITDATA.DB」に異常があります。", 0), 0u) << told[0];
  EXPECT_EQ(told[1], "データファイル「MITDATA.DB」に異常があります。\r\n\r\n「書類シート」のデータを書き込めません。"
                     "\r\n\r\n保存を中止しました。");
  EXPECT_EQ(ReadFile(doc), bytes);
  w.Document().DiscardChanges();
}

// A save with no window writes the title sheet with the bytes a window's save of the same
// document and edits writes.
TEST(DocStore, ASaveWithoutAWindowWritesTheTitleSheetAsTheWindowsSaveDoes) {
  docroot::TRoot r;
  const fs::path windowDoc = r.Sample("window.vlq");
  const fs::path modelDoc = r.Sample("model.vlq");
  vela::ScriptedMessages msgs;
  TempDir loaded, byWindow, byModel;
  docroot::Extract(modelDoc, loaded.Path());
  const std::string asLoaded = ReadFile(loaded / "MITTITLE.VQV");
  {
    TMainForm form(r.Setup());
    TMDIChild& w = Open(form, windowDoc);
    EditTitleAndTopLevel(*w.Document().TitleSheet(), *w.RootSheet(arMit));
    ASSERT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
    CloseAll(form);
  }
  {
    TDocumentHost host;
    TDocument doc;
    ASSERT_TRUE(doc.Load(loaded.Path(), TOpenMode::DocumentFile, host));
    TComputeChain chain(doc, arMit);
    TDBSheet* top = chain.HoldTopLevel();
    ASSERT_NE(top, nullptr);
    EditTitleAndTopLevel(*doc.TitleSheet(), *top);
    chain.Close(true);
    ASSERT_TRUE(doc.FlushSideFiles(true));
    ASSERT_EQ(doc.Save(modelDoc, {}, host), TSaveResult::Saved);
  }
  EXPECT_TRUE(msgs.Texts().empty()) << msgs.Texts().front();
  docroot::Extract(windowDoc, byWindow.Path());
  docroot::Extract(modelDoc, byModel.Path());
  const std::string written = ReadFile(byWindow / "MITTITLE.VQV");
  EXPECT_NE(written, asLoaded);
  EXPECT_EQ(ReadFile(byModel / "MITTITLE.VQV"), written);
}
