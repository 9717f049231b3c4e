// The simulation rates and the level information of a document, driven through their dialogs
// from a document window over the sample estimate.
#include "AreaTextSteps.h"
#include "DocRoot.h"

#include "app/MDIChildFind.h"
#include "app/MDIChildNav.h"
#include "controls/IndexComboBox.h"
#include "data/VelaInfoCtrl.h"
#include "dialogs/ZoDBDefineForm.h"
#include "dialogs/ZoPercentForm.h"
#include "dialogs/ZoSearchForm.h"
#include "dialogs/ZoVelaInfoForm.h"
#include "foundation/LayoutFile.h"
#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "platform/MessageService.h"
#include "support/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace docroot;
using testsupport::U8;

namespace {

// Works on the sample unchanged; tests that need another define file or layout take one of the
// fixtures below.
class DocSettings : public TSampleTest {};

// A data field's sheet column comes after the fixed columns, so kFixedCols is added to the field
// number. Cell calls take the record first, then the column.
constexpr int kQty = kFixedCols + sfQuantity;
constexpr int kNote = kFixedCols + sfNote;
constexpr int kRate = 2;  // the rate column of the dialog's sheet

// Read from the title sheet (record 7, column 4) at the moment of the call, so a test takes it
// before and after a change and compares the two.
long double Total(TMDIChild& w) { return w.Document().TitleSheet()->GetCell(7, 4)->Value; }

// The sample with its note column made a simulation column.
void MakeNoteSimulation(const fs::path& work) {
  // Runs on the work folder before it is packed, so the document already opens with the changed
  // definition. The record is copied, changed and set back, which leaves the column's other
  // settings as they were.
  TSheetCtrl defs;
  ASSERT_TRUE(defs.LoadDefineFile(work / kAreaFiles[arMit].Define));
  TDBDefRecord note = defs.Defines().GetItem(sfNote)->Rec;
  note.Kind = ckSimulation;
  defs.Defines().SetRecord(sfNote, note);
  ASSERT_TRUE(defs.SaveDefineFile(work / kAreaFiles[arMit].Define));
}

class SimulationDoc : public TSampleTest {
 protected:
  // The change has to go in through the constructor: the base's member s builds, packs and opens
  // the sample while it is being constructed, so a SetUp would come too late.
  SimulationDoc() : TSampleTest(MakeNoteSimulation) {}
};

// The sample with a document-sheet layout "内訳" of id 4.
class LayoutDoc : public TSampleTest {
 protected:
  LayoutDoc()
      : TSampleTest([](const fs::path& work) {
          // Saved into the work folder before packing, so the layout travels inside the document
          // file. The tests pick it by its id, 4.
          TLayoutContents layout;
          layout.LayoutId = 4;
          layout.Revision = 1;
          ASSERT_TRUE(SaveLayoutFile(work / "内訳.VQM", layout, nullptr));
        }) {}
};

// 養生 (45 × 350) takes its quantity from the rate its note names: 諸経費率, the factor 0.10, in percent.
void QuantityFromRate(TMDIChild& w, int* recordId = nullptr) {
  // Goes down two levels: record 3 of the top level opens page 2, and record 3 there opens page 3,
  // which holds the items. The name check below stops the helper if the sample's rows have moved.
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SetCurrentArea(arMit);
  docroot::DoubleClickRowHeader(w.LevelSheet(arMit, 1), 3);
  docroot::DoubleClickRowHeader(w.LevelSheet(arMit, 2), 3);
  TDBSheet* items = w.LevelSheet(arMit, 3);
  ASSERT_EQ(U8(items->GetCellText(3, kFixedCols + sfName)), "養生");
  ASSERT_TRUE(items->InputCellText(3, kNote, vela::SjisFromUtf8("諸経費率"), true));
  // The formula multiplies the value of the note column by 100. The note stands for the rate 0.10,
  // so the quantity becomes 0.10 × 100 = 10, and 20 once the rate is 0.20.
  ASSERT_TRUE(items->InputCellText(3, kQty, "=" + items->GetColumnLetters(kNote) + "0*100", true));
  ASSERT_DOUBLE_EQ(static_cast<double>(items->GetCell(3, kQty)->Value), 10);
  if (recordId) *recordId = items->GetRowId(3);
  // Brings the totals in line with the new quantity, so that a total read after this helper is a
  // valid starting point for a comparison.
  w.Recalculate(0, {});
}

// The value a record's data field holds in a level table, as stored.
std::string StoredValue(vela::TTable& t, int id, int field) {
  // Scans from the first record and leaves the table's cursor on the match, or at the end when
  // there is none.
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("ID").AsInteger() == id) {
      // Data fields are named by their number and hold a packed cell, so the text has to be
      // decoded from the blob before it can be compared.
      TBlobCellRecord rec;
      ReadCellBlob(t.FieldByName(std::to_string(field)), rec);
      return rec.ValueText;
    }
  // A missing record fails the test here, and the empty text returned then also differs from the
  // value the caller expects.
  ADD_FAILURE() << "no record " << id;
  return {};
}

// The rate dialog with 諸経費率 changed to 20, the recalculation question answered.
void ChangeRate(testsupport::ScriptedDialogs& dialogs, TMDIChild& w, vela::ScriptedMessages& msgs, int answer) {
  // The handler and the answer are set up before EditSimulation, because the dialog and the
  // question both come up inside that call. The rate is typed in percent: 20 is kept as 0.20.
  dialogs.On<TZoPercentForm>([](TZoPercentForm& f) {
    EXPECT_TRUE(f.Sheet().InputCellText(1, kRate, "20", true));
    f.OKBtnClick();
    return f.result();
  });
  msgs.Clear();
  msgs.Answer(answer);
  w.EditSimulation();
}

// The line of an exported text that holds the text.
std::string LineWith(const std::string& text, const std::string& part) {
  // Takes the first occurrence of the part and cuts at the line breaks around it. In
  // "a\r\nb5\r\nc" the part "5" is at 4, the break before it at 1 and the one after it at 5, so
  // two characters from 3 are returned: "b5".
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return {};
  const std::size_t from = text.rfind("\r\n", at);
  // The first line has no break before it and starts at 0. On a last line without a break the
  // second find gives npos, and the oversized count makes substr run to the end of the text.
  return text.substr(from == std::string::npos ? 0 : from + 2, text.find("\r\n", at) - (from == std::string::npos ? 0 : from + 2));
}

}  // namespace

TEST_F(SimulationDoc, ARateChangedInPercentIsStoredKeepsItsIdAndTheTotalsFollow) {
  testsupport::ScriptedDialogs dialogs;
  QuantityFromRate(w);
  // Taken after the helper has recalculated, so the difference further down measures the rate
  // change alone: 10 more units × 350 = 3,500, plus 350 overhead = 3,850.
  const long double before = Total(w);
  // Remembered to show that a changed value updates the existing rate instead of replacing it with
  // a new one, both in memory and after reopening.
  const int id = w.Document().GridCtrl().Rates().GetItem(0)->Id;
  dialogs.On<TZoPercentForm>([&](TZoPercentForm& f) {
    EXPECT_DOUBLE_EQ(static_cast<double>(f.Sheet().GetCell(1, kRate)->Value), 10);  // 0.10 shown as 10 %
    EXPECT_EQ(f.Sheet().GetCellDisplayText(1, kRate), "10.00%");
    EXPECT_TRUE(f.Sheet().InputCellText(1, kRate, "20", true));
    f.OKBtnClick();
    return f.result();
  });
  msgs.Clear();
  // Yes recalculates inside EditSimulation, which is why RecalcNeeded is expected to be false
  // afterwards although the document is modified.
  msgs.Answer(vela::mrYes);
  w.EditSimulation();
  ASSERT_EQ(msgs.Texts(), std::vector<std::string>{"シミュレーション情報が変更されました。再計算しますか？"});
  // 養生's quantity 10 → 20: 3,500 more direct cost and 10 % overhead on it.
  EXPECT_DOUBLE_EQ(static_cast<double>(Total(w) - before), 3850);
  EXPECT_TRUE(w.Document().Modified());
  EXPECT_FALSE(w.Document().RecalcNeeded());
  ASSERT_EQ(w.Document().GridCtrl().Rates().GetCount(), 1);
  EXPECT_EQ(w.Document().GridCtrl().Rates().GetItem(0)->Id, id);
  EXPECT_DOUBLE_EQ(w.Document().GridCtrl().Rates().GetItem(0)->Value, 0.20);

  msgs.Clear();
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  // CloseAll also delivers the deferred deletions, so from here on the test uses the window that
  // Open returns and no longer w.
  CloseAll(form);
  TMDIChild& again = Open(form, doc);
  ASSERT_EQ(again.Document().GridCtrl().Rates().GetCount(), 1);
  EXPECT_EQ(again.Document().GridCtrl().Rates().GetItem(0)->Id, id);
  EXPECT_DOUBLE_EQ(again.Document().GridCtrl().Rates().GetItem(0)->Value, 0.20);
  EXPECT_DOUBLE_EQ(static_cast<double>(Total(again) - before), 3850);
}

// A recalculated value reaches the table even in a row nothing else changed: the export reads
// it, and the document file holds it without being recalculated again. The rate question
// answered Yes recalculates at once; answered No, the calculate command or a database
// definition does it later.
class RecalculatedRate : public SimulationDoc, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecalculatedRate, IsStoredExportedAndSaved) {
  testsupport::ScriptedDialogs dialogs;
  int id = -1;
  QuantityFromRate(w, &id);
  // Pins the stored value before the change, so the 20 found later must come from the
  // recalculation.
  ASSERT_EQ(StoredValue(w.Document().Refer(arMit), id, sfQuantity), "10");
  const std::string name = vela::SjisFromUtf8("養生");
  // The name is converted to Shift-JIS to match the bytes of the export. The commas around the
  // number keep 10 from matching inside a longer one such as 100.
  ASSERT_NE(LineWith(areatext::ExportFromMenu(form, dialogs, msgs, 1, s.r.Docs() / "before.csv"), name).find(",10,"),
            std::string::npos);
  // Wrapped in std::string for the comparisons below, since == on two char pointers would compare
  // addresses and not the text.
  const char* how = GetParam();
  // Yes is the whole of the "AtOnce" case. The other two answer No, which leaves the recalculation
  // to the branches below.
  ChangeRate(dialogs, w, msgs, std::string(how) == "AtOnce" ? vela::mrYes : vela::mrNo);
  if (std::string(how) == "Calculate") {
    msgs.Clear();
    msgs.Answer(vela::mrNo);  // no rounding check
    EXPECT_EQ(w.RecalculateWithCheck(rpRecalculation, true, true), 0);
  } else if (std::string(how) == "Definition") {
    // Changes the caption of one field and confirms with the OK button, found by its full-width
    // label. The result is read after the click, as the click is what sets it.
    dialogs.On<TZoDBDefineForm>([](TZoDBDefineForm& d) {
      d.show();
      d.Sheet(arMit).InputCellText(drName, sfStandard + 1, vela::SjisFromUtf8("仕様"), false);
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("ＯＫ")) QTest::mouseClick(b, Qt::LeftButton);
      return d.result();
    });
    msgs.Clear();
    msgs.Answer(vela::mrYes);  // register
    EXPECT_TRUE(w.ApplyDBDefine());
  }
  // The three ways meet here and must leave the same state: nothing pending, the table holding 20,
  // and the export showing 20 with the amount 20 × 350 = 7,000.
  EXPECT_FALSE(w.Document().RecalcNeeded());
  EXPECT_EQ(StoredValue(w.Document().Refer(arMit), id, sfQuantity), "20");
  const std::string line = LineWith(areatext::ExportFromMenu(form, dialogs, msgs, 1, s.r.Docs() / "after.csv"), name);
  EXPECT_NE(line.find(",20,"), std::string::npos) << testsupport::U8(line);
  EXPECT_NE(line.find(",7000,"), std::string::npos) << testsupport::U8(line);

  msgs.Clear();
  msgs.Answer(vela::mrYes);  // save on close
  CloseAll(form);
  // Reads the table straight from the unpacked file without opening a document window, so no
  // recalculation on opening could supply the 20.
  testsupport::TempDir stored;
  Extract(doc, stored.Path());
  vela::TTable t(stored.Path(), kAreaFiles[arMit].Table);
  t.Open();
  EXPECT_EQ(StoredValue(t, id, sfQuantity), "20");
}

// The parameter doubles as the test name's suffix, so a new value has to be made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(From, RecalculatedRate, ::testing::Values("AtOnce", "Calculate", "Definition"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(DocSettings, NoToTheRateQuestionLeavesTheDocumentToRecalculateAndTheNextFindAsks) {
  testsupport::ScriptedDialogs dialogs;
  // Cancel changes nothing.
  dialogs.On<TZoPercentForm>([](TZoPercentForm& f) {
    // The value is typed but OKBtnClick is not called, so the rate must still be 0.10 afterwards.
    EXPECT_TRUE(f.Sheet().InputCellText(1, kRate, "5", true));
    return static_cast<int>(QDialog::Rejected);
  });
  w.EditSimulation();
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_DOUBLE_EQ(w.Document().GridCtrl().Rates().GetItem(0)->Value, 0.10);

  dialogs.On<TZoPercentForm>([](TZoPercentForm& f) {
    EXPECT_TRUE(f.Sheet().InputCellText(1, kRate, "5", true));
    f.OKBtnClick();
    return f.result();
  });
  // No puts off the recalculation but not the change itself: the rate is already 0.05 and the
  // document is marked as both modified and in need of recalculation.
  msgs.Answer(vela::mrNo);
  w.EditSimulation();
  EXPECT_EQ(msgs.Texts().size(), 1u);
  EXPECT_TRUE(w.Document().RecalcNeeded());
  EXPECT_TRUE(w.Document().Modified());
  EXPECT_DOUBLE_EQ(w.Document().GridCtrl().Rates().GetItem(0)->Value, 0.05);

  msgs.Clear();
  // Starting a search is enough to raise the pending question, and Cancel answers it. The message
  // list was cleared before, so the text found afterwards comes from the find.
  dialogs.On<TZoSearchForm>([](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromUtf8("工事"));
    QTest::mouseClick(f.FindBtn, Qt::LeftButton);
    return 0;
  });
  msgs.Answer(vela::mrCancel);
  TDocumentFind(w).FindReplace(fmFind);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"再計算しますか？"});
}

TEST_F(DocSettings, AnEmptiedRateIsRemovedAndRecalculatesWithoutAsking) {
  testsupport::ScriptedDialogs dialogs;
  dialogs.On<TZoPercentForm>([](TZoPercentForm& f) {
    // Empties both column 1 and the rate, so the row has nothing left to keep and the rate list
    // ends up with no entries.
    f.Sheet().ClearCell(1, 1, true, false);
    f.Sheet().ClearCell(1, kRate, true, false);
    f.Sheet().SetModified(true);
    f.OKBtnClick();
    return f.result();
  });
  w.EditSimulation();
  // No answer was queued: unlike a changed value, a removed rate brings up no question, and the
  // document still ends with no recalculation pending.
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_EQ(w.Document().GridCtrl().Rates().GetCount(), 0);
  EXPECT_FALSE(w.Document().RecalcNeeded());
}

TEST_F(DocSettings, ATitleChangeIsWrittenAndShownInTheTreeWithoutAQuestion) {
  testsupport::ScriptedDialogs dialogs;
  dialogs.On<TZoVelaInfoForm>([](TZoVelaInfoForm& f) {
    f.MitTreeTitle->setText(QString::fromUtf8("内装改修見積"));
    f.OKBtnClick();
    return f.result();
  });
  w.EditLevelInfo();
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_TRUE(w.Document().Modified());
  ASSERT_GT(w.Document().Tree(arMit)->topLevelItemCount(), 0);
  EXPECT_EQ(U8(TLevelTree::NodeText(w.Document().Tree(arMit)->topLevelItem(0))), "内装改修見積");
  // A separate object loads the information file again, which shows that the title was written to
  // the work folder and not just changed in memory.
  TVelaInfoCtrl file;
  ASSERT_TRUE(file.LoadFromFile(w.Document().WorkFolder() / kInfoFile));
  EXPECT_EQ(U8(file.MitTitle()), "内装改修見積");

  // A title the code page cannot hold is refused with a message.
  w.Document().DiscardChanges();
  dialogs.On<TZoVelaInfoForm>([](TZoVelaInfoForm& f) {
    f.MitTreeTitle->setText(QString::fromUtf8("見積\U0001F600"));
    f.OKBtnClick();
    return f.result();
  });
  w.EditLevelInfo();
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"タイトルに使用できない文字が含まれています。"});
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_EQ(U8(w.Document().VelaInfo().MitTitle()), "内装改修見積");

  // Cancel changes nothing.
  dialogs.On<TZoVelaInfoForm>([](TZoVelaInfoForm& f) {
    f.MitTreeTitle->setText("X");
    return static_cast<int>(QDialog::Rejected);
  });
  w.EditLevelInfo();
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_EQ(U8(TLevelTree::NodeText(w.Document().Tree(arMit)->topLevelItem(0))), "内装改修見積");
}

TEST_F(DocSettings, ANewDefaultLayoutIsStoredAfterBothQuestions) {
  testsupport::ScriptedDialogs dialogs;
  // This sample ships no layout with id 4, so one is registered by hand to give the dialog's list
  // an entry that SelectByKey can find.
  w.Document().VelaInfo().Layouts().AddItem(4, 1, lkMitLayout, vela::SjisFromUtf8("内訳.VQM"));
  dialogs.On<TZoVelaInfoForm>([](TZoVelaInfoForm& f) {
    // The dialog's boxes count from 0 and the levels from 1: index 1 here is level 2 in
    // GetMitLevelLayout below.
    f.MitLayout[1]->SelectByKey(4);
    f.OKBtnClick();
    return f.result();
  });
  // Answers are used up in the order they are queued: No goes to the first question and Yes to the
  // second. The new default is stored in spite of the No.
  msgs.Answer(vela::mrNo);
  msgs.Answer(vela::mrYes);
  w.EditLevelInfo();
  EXPECT_EQ(msgs.Texts().size(), 2u);
  EXPECT_EQ(w.Document().VelaInfo().GetMitLevelLayout(2), 4);
  TVelaInfoCtrl file;
  // The layout has to be registered before loading, because loading drops the defaults of layouts
  // the object does not know.
  file.Layouts().AddItem(4, 1, lkMitLayout, vela::SjisFromUtf8("内訳.VQM"));
  ASSERT_TRUE(file.LoadFromFile(w.Document().WorkFolder() / kInfoFile));
  EXPECT_EQ(file.GetMitLevelLayout(2), 4);
  EXPECT_TRUE(w.Document().Modified());
}

TEST_F(DocSettings, ResettingALevelsSettingsRecordMarksItToTakeTheDefaultLayout) {
  // The owners of the top level's lower levels, and which of them hold a settings record.
  w.PageCtrl(arMit)->setCurrentIndex(1);
  // Levels are tied to the id of the row that owns them, not to its position, so the id is taken
  // here while the top level is shown.
  const int owner = w.LevelSheet(arMit, 1)->GetRowId(3);
  docroot::DoubleClickRowHeader(w.LevelSheet(arMit, 1), 3);
  TDocumentNavigation(w).LevelUp();  // written back with its settings record
  // A settings record is the one whose LINE is -9 under the owning PARENT, and its IDLINK holds
  // the layout mark. Without such a record the result is empty, which differs from any number and
  // so fails the comparisons below.
  const auto settings = [&](int parent) -> std::optional<int> {
    vela::TTable& t = w.Document().Table(arMit);
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("PARENT").AsInteger() == parent && t.FieldByName("LINE").AsInteger() == -9)
        return t.FieldByName("IDLINK").AsInteger();
    return std::nullopt;
  };
  ASSERT_TRUE(settings(owner).has_value());
  w.Document().ResetLevelSettings(arMit, owner, true);
  // The flag decides the mark: true writes -3 and false writes -2, and the second call overwrites
  // what the first one left.
  EXPECT_EQ(settings(owner), -3);
  w.Document().ResetLevelSettings(arMit, owner, false);
  EXPECT_EQ(settings(owner), -2);
  w.Document().ResetLevelSettings(arMit, 999999, true);  // nothing owned: nothing happens
}

TEST_F(LayoutDoc, ANewDefaultForLevelTwoIsShownByTheLevelsOwnedFromTheTopLevelOnly) {
  testsupport::ScriptedDialogs dialogs;
  // Starts from the top level and opens one level per row given, returning the sheet of the last:
  // {3, 3} goes through pages 1 and 2 and returns page 3, while an empty list returns the top
  // level on page 1.
  const auto show = [&](std::initializer_list<int> rows) {
    w.PageCtrl(arMit)->setCurrentIndex(1);
    w.SetCurrentArea(arMit);
    int page = 1;
    for (int row : rows) docroot::DoubleClickRowHeader(w.LevelSheet(arMit, page++), row);
    return w.LevelSheet(arMit, page);
  };
  // Every level shown once, so each has its settings record.
  show({3, 3});
  show({4, 3});
  dialogs.On<TZoVelaInfoForm>([](TZoVelaInfoForm& f) {
    EXPECT_EQ(f.MitLayout[1]->count(), 3);  // none, the shipped 内訳書 and 内訳
    f.MitLayout[1]->SelectByKey(4);
    f.OKBtnClick();
    return f.result();
  });
  // Both questions are answered Yes here, so that levels which already have a settings record take
  // the new default too.
  msgs.Answer(vela::mrYes);
  msgs.Answer(vela::mrYes);
  w.EditLevelInfo();
  EXPECT_EQ(msgs.Texts().size(), 2u);
  EXPECT_EQ(show({3})->LayoutId(), 4);   // 建築工事's level
  EXPECT_EQ(show({4})->LayoutId(), 4);   // 電気設備工事's level
  EXPECT_NE(show({3, 3})->LayoutId(), 4);  // 仮設工事's level, one further down
  EXPECT_NE(show({})->LayoutId(), 4);      // the top level

  // The settings records reset are those of the levels the top level's rows own.
  std::array<bool, 11> changed{};
  // The flags are indexed by level number counted from 1, so entry 2 is level two. Its levels
  // belong to rows of the top level, hence the two row ids expected.
  changed[2] = true;
  const int building = w.LevelSheet(arMit, 1)->GetRowId(3), electric = w.LevelSheet(arMit, 1)->GetRowId(4);
  EXPECT_EQ(TMDIChild::OwnersOfChangedLevels(w.Document().Tree(arMit), changed), (std::vector<int>{building, electric}));
  // Emptied first so that level one stands alone. The top level belongs to no row, and its owner
  // is given as 0.
  changed = {};
  changed[1] = true;
  EXPECT_EQ(TMDIChild::OwnersOfChangedLevels(w.Document().Tree(arMit), changed), std::vector<int>{0});
}
