// Find and replace driven through the dialog from a document window over the sample estimate.
#include "DocRoot.h"

#include "app/MDIChildFind.h"
#include "app/MDIChildNav.h"
#include "dialogs/ZoSearchForm.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace docroot;

namespace {
class FindReplace : public TSampleTest {};
}  // namespace
using testsupport::U8;

namespace {

constexpr const char* kEnd = "ドキュメントの検索が終わりました。";
constexpr int kName = kFixedCols + sfName;

struct THit {
  int Area;
  int Owner;
  std::string Text;  // UTF-8
};

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Opens the level a row of the page owns on the next page.
void Down(TMDIChild& w, int page, int row) {
  docroot::DoubleClickRowHeader(w.LevelSheet(arMit, page), row);
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), page + 1);
}

std::string Name(TMDIChild& w, int page, int row) { return U8(w.LevelSheet(arMit, page)->GetCellInputText(row, kName)); }

}  // namespace

TEST_F(FindReplace, FindOverTheWholeDocumentGoesTitleDocumentThenReferenceOwnerByOwner) {
  testsupport::ScriptedDialogs dialogs;
  std::vector<THit> hits;
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromUtf8("工"));
    for (int i = 0; i < 80 && msgs.Texts().empty(); ++i) {
      Click(f.FindBtn);
      if (!msgs.Texts().empty()) break;
      TSpreadSheet* s = w.ActiveAreaSheet(w.CurrentArea(), false);
      EXPECT_EQ(s->CurrentRecord(), f.MatchRow);
      hits.push_back({w.CurrentArea(), static_cast<int>(s->GetSheetKey()), U8(s->GetCellInputText(f.MatchRow, f.MatchCol))});
    }
    return 0;
  });
  TDocumentFind(w).FindReplace(fmFind);
  ASSERT_EQ(msgs.Texts(), std::vector<std::string>{kEnd});
  ASSERT_GE(hits.size(), 5u);
  // The title sheet first, row by row.
  ASSERT_EQ(hits[0].Owner, -1);
  EXPECT_EQ(hits[0].Text, "工事名称");
  EXPECT_EQ(hits[1].Text, "○○様邸　内装改修工事");
  EXPECT_EQ(hits[2].Text, "工事場所");
  std::vector<std::pair<int, int>> runs;  // (area, owner) in the order first met
  for (const THit& h : hits) {
    EXPECT_NE(h.Text.find("工"), std::string::npos) << h.Text;
    if (runs.empty() || runs.back() != std::pair{h.Area, h.Owner}) runs.emplace_back(h.Area, h.Owner);
  }
  // Each sheet is searched once in a pass, the areas one after another.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (std::size_t j = i + 1; j < runs.size(); ++j) {
      EXPECT_NE(runs[i], runs[j]);
    }
    if (i > 0) {
      EXPECT_LE(runs[i - 1].first, runs[i].first);
    }
  }
  EXPECT_EQ(runs.front().first, arMit);
  EXPECT_EQ(runs.back().first, arTan);  // 内装工 of the unit prices
  EXPECT_EQ(hits.back().Text, "内装工");
  // Tree order in the document area: 建築工事's level before 仮設工事's, 電気設備工事's last.
  const int top = runs[1].second;
  EXPECT_EQ(top, 0);
  EXPECT_EQ(hits[3].Text, "建築工事");
}

// Each match's level is highlighted in its area's tree: its owner's node, the root item for
// the top level.
TEST_F(FindReplace, TheTreeHighlightsTheLevelOfEachMatch) {
  testsupport::ScriptedDialogs dialogs;
  int levels = 0;
  std::vector<std::string> missed;
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromUtf8("工"));
    for (int i = 0; i < 80 && msgs.Texts().empty(); ++i) {
      Click(f.FindBtn);
      if (!msgs.Texts().empty()) break;
      auto* level = dynamic_cast<TDBSheet*>(w.ActiveAreaSheet(w.CurrentArea(), false));
      if (!level) continue;
      ++levels;
      TLevelTree::TNode* node = w.Document().Tree(w.CurrentArea())->Selected();
      const int owner = level->OwnerId();
      const bool highlighted = node && (owner == 0 ? node->parent() == nullptr : TCustomDBTreeView::GetNodeID(node) == owner);
      if (!highlighted) missed.push_back(std::to_string(w.CurrentArea()) + "/" + std::to_string(owner));
    }
    return 0;
  });
  TDocumentFind(w).FindReplace(fmFind);
  ASSERT_EQ(msgs.Texts(), std::vector<std::string>{kEnd});
  EXPECT_GE(levels, 3);
  EXPECT_EQ(missed, std::vector<std::string>{});
}

TEST_F(FindReplace, ReplaceAllOverTheShownLevelAndItsLowerLevelsTouchesOnlyEditableCellsThere) {
  testsupport::ScriptedDialogs dialogs;
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SetCurrentArea(arMit);
  Down(w, 1, 3);  // 建築工事
  ASSERT_EQ(Name(w, 2, 4), "内装工事");
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromUtf8("工"));
    f.CharDesEdit->setText(QString::fromUtf8("X"));
    f.CharSelectBox->setCurrentIndex(2);
    Click(f.ReplaceAllBtn);
    return 0;
  });
  TDocumentFind(w).FindReplace(fmReplace);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{kEnd});
  EXPECT_EQ(form.SearchInfo.Scope, 2);
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);  // back at the start level
  EXPECT_EQ(Name(w, 2, 3), "仮設X事");
  EXPECT_EQ(Name(w, 2, 4), "内装X事");
  Down(w, 2, 4);
  bool sawFitter = false;
  for (int row = 3; row <= w.LevelSheet(arMit, 3)->LastRecord(); ++row)
    sawFitter = sawFitter || Name(w, 3, row) == "内装工";  // a linked name is not the user's to edit
  EXPECT_TRUE(sawFitter);
  TDocumentNavigation(w).LevelUp();
  TDocumentNavigation(w).LevelUp();
  EXPECT_EQ(Name(w, 1, 3), "建築工事");  // the start level's owner row lies above it
  EXPECT_EQ(Name(w, 1, 4), "電気設備工事");
  EXPECT_EQ(U8(w.Document().TitleSheet()->GetCellInputText(5, 3)), "工事名称");
  EXPECT_TRUE(w.Document().Modified());

  // Written through: the reopened document holds the replaced texts.
  msgs.Clear();
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  CloseAll(form);
  TMDIChild& again = Open(form, doc);
  again.PageCtrl(arMit)->setCurrentIndex(1);
  Down(again, 1, 3);
  EXPECT_EQ(Name(again, 2, 3), "仮設X事");
}

TEST_F(FindReplace, ReplaceWorksOnInputTextsNeverOnAFormulasValue) {
  testsupport::ScriptedDialogs dialogs;
  const std::string total = U8(w.Document().TitleSheet()->GetCell(7, 4)->GetSearchText());
  ASSERT_FALSE(total.empty());
  int foundRow = -1;
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromStdString(total));
    f.CharValueBox->setCurrentIndex(1);
    f.WholeCheck->setChecked(true);
    Click(f.FindBtn);  // the shown value is found
    foundRow = w.CurrentArea() == arMit && w.ActiveAreaSheet(arMit, false) == w.Document().TitleSheet() ? f.MatchRow : -1;
    Click(f.ReplaceBtn);  // now the replace dialog
    EXPECT_TRUE(f.CharValueBox->isHidden());
    f.CharDesEdit->setText("1");
    Click(f.ReplaceAllBtn);
    return 0;
  });
  TDocumentFind(w).FindReplace(fmFind);
  EXPECT_EQ(foundRow, 7);
  EXPECT_EQ(U8(w.Document().TitleSheet()->GetCellInputText(7, 4)), "=!F0");
  EXPECT_EQ(U8(w.Document().TitleSheet()->GetCell(7, 4)->GetSearchText()), total);
}

TEST_F(FindReplace, CurrentSheetOnlyReportsTheEndAfterItsLastMatch) {
  testsupport::ScriptedDialogs dialogs;
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SetCurrentArea(arMit);
  Down(w, 1, 3);  // 建築工事: 仮設工事, 内装工事, 解体撤去工事
  std::vector<int> rows;
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromUtf8("工事"));
    f.CharSelectBox->setCurrentIndex(1);
    for (int i = 0; i < 6 && msgs.Texts().empty(); ++i) {
      Click(f.FindBtn);
      if (msgs.Texts().empty()) rows.push_back(f.MatchRow);
    }
    return 0;
  });
  TDocumentFind(w).FindReplace(fmFind);
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{kEnd});
  EXPECT_FALSE(w.LevelSheet(arMit, 3)->LevelShown());  // no other level was loaded
  EXPECT_FALSE(w.Document().Modified());
}

TEST_F(FindReplace, TheFirstReplaceAfterAResetOnlyFindsTheNextReplacesAndMovesOn) {
  testsupport::ScriptedDialogs dialogs;
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SetCurrentArea(arMit);
  Down(w, 1, 3);  // 建築工事: 仮設工事, 内装工事, 解体撤去工事
  std::vector<std::pair<int, std::string>> seen;  // the match shown, and row 3's name then
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    f.CharSrcEdit->setText(QString::fromUtf8("工事"));
    f.CharDesEdit->setText(QString::fromUtf8("作業"));
    f.CharSelectBox->setCurrentIndex(1);
    for (int i = 0; i < 2; ++i) {
      Click(f.ReplaceBtn);
      seen.emplace_back(f.MatchRow, Name(w, 2, 3));
    }
    return 0;
  });
  TDocumentFind(w).FindReplace(fmReplace);
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{3, "仮設工事"}, {4, "仮設作業"}}));
  EXPECT_EQ(Name(w, 2, 4), "内装工事");
  EXPECT_TRUE(msgs.Texts().empty());
}

TEST_F(FindReplace, SelectedColumnsOnlyAreOfferedForWholeColumnsAndSearchNoOther) {
  testsupport::ScriptedDialogs dialogs;
  w.PageCtrl(arMit)->setCurrentIndex(1);
  w.SetCurrentArea(arMit);
  Down(w, 1, 3);  // owners: quantity 1, unit 式
  TDBSheet* sheet = w.LevelSheet(arMit, 2);
  const int unit = kFixedCols + sfUnit;
  std::vector<int> offered;
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    offered = f.ColumnList;
    return 0;
  });
  TDocumentFind(w).FindReplace(fmFind);
  EXPECT_TRUE(offered.empty());  // a cell, not whole columns

  sheet->SetCurrentCell(unit, 3, true, true);
  sheet->ExtendSelection(TGridRect{unit, 0, unit, 0});
  ASSERT_EQ(sheet->GetSelection().Top, 0);
  std::vector<int> rows;
  dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
    offered = f.ColumnList;
    f.CharSelectBox->setCurrentIndex(1);
    f.CharColumnsBox->setCurrentIndex(1);
    f.CharSrcEdit->setText("1");  // the quantities, outside the column
    Click(f.FindBtn);
    f.CharSrcEdit->setText(QString::fromUtf8("式"));
    for (int i = 0; i < 4 && msgs.Texts().size() < 2; ++i) {
      Click(f.FindBtn);
      if (msgs.Texts().size() < 2) rows.push_back(f.MatchCol == unit ? f.MatchRow : -1);
    }
    return 0;
  });
  TDocumentFind(w).FindReplace(fmFind);
  EXPECT_EQ(offered, std::vector<int>{unit});
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{kEnd, kEnd}));
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 5}));
}

namespace {

// A cell of a record as its area's table holds it, read on the cursor in ID order.
std::string StoredInput(vela::TTable& byId, int id, int field) {
  if (!byId.FindKey({id})) return "<no record>";
  TBlobCellRecord rec;
  ReadCellBlob(byId.FieldByName(std::to_string(field)), rec);
  return U8(rec.InputText);
}

}  // namespace

// 大工 of the unit prices is linked from 内装工事's level, row 7; a replace of the reference
// row's name reaches the linked copy and its record, whichever sheets the replace covers.
TEST(FindReplaceLinks, AReplacedReferenceNameReachesTheDocumentRowsLinkedToIt) {
  struct TCase {
    const char* Name;
    int Scope;             // 0 the whole document, 1 the reference sheet alone
    bool All;              // 全て置換, else 置換 on the match found first
    bool LevelStaysShown;  // the linked level is shown once the replace has ended
  };
  // 全て置換 over the whole document walks every level and comes back to the user's.
  for (const TCase& c : {TCase{"whole document", 0, true, true}, TCase{"reference sheet only", 1, true, true},
                         TCase{"one replace in the reference sheet", 1, false, true}}) {
    SCOPED_TRACE(c.Name);
    TOpenSample sample;
    TMDIChild& win = sample.w;
    testsupport::ScriptedDialogs dialogs;
    TDBSheet* level = ShowRowLevels(win, {3, 4}, kName, 3);  // 建築工事 / 内装工事
    ASSERT_EQ(level->GetRowType(7), rtLinkTan);
    ASSERT_EQ(Name(win, 3, 7), "大工");
    const int linkId = level->GetRowLinkId(7);
    const int rowId = level->GetRowId(7);
    if (c.Scope == 1) win.SetCurrentArea(arTan);
    sample.form.SearchInfo.Scope = c.Scope;  // a reset under "全て" would take the search to the document area
    dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
      f.CharSrcEdit->setText(QString::fromUtf8("大工"));
      f.CharDesEdit->setText(QString::fromUtf8("大工手間"));
      if (c.All) {
        Click(f.ReplaceAllBtn);
      } else {
        Click(f.ReplaceBtn);
        EXPECT_EQ(U8(win.ActiveAreaSheet(arTan, false)->GetCellInputText(f.MatchRow, f.MatchCol)), "大工");
        Click(f.ReplaceBtn);
      }
      return 0;
    });
    TDocumentFind(win).FindReplace(fmReplace);
    EXPECT_EQ(sample.msgs.Texts(), std::vector<std::string>{kEnd});
    EXPECT_EQ(StoredInput(win.Document().Refer(arTan), linkId, stName), "大工手間");
    EXPECT_EQ(level->LevelShown(), c.LevelStaysShown);
    if (c.LevelStaysShown) {
      EXPECT_EQ(Name(win, 3, 7), "大工手間");
      // A level read again in place writes its refreshed copies at once; one the walk showed
      // afresh writes them when it is left (below).
      if (c.Scope == 1) {
        EXPECT_EQ(StoredInput(win.Document().Refer(arMit), rowId, sfName), "大工手間");
      }
    }
    ShowRowLevels(win, {3, 4}, kName, 3);
    EXPECT_EQ(Name(win, 3, 7), "大工手間");
    TDocumentNavigation(win).LevelUp();
    EXPECT_EQ(StoredInput(win.Document().Refer(arMit), rowId, sfName), "大工手間");

    // Opened later from the saved file.
    sample.msgs.Clear();
    ASSERT_EQ(win.SaveDocument(skSave, false), TSaveResult::Saved);
    CloseAll(sample.form);
    TMDIChild& again = Open(sample.form, sample.doc);
    EXPECT_EQ(StoredInput(again.Document().Refer(arMit), rowId, sfName), "大工手間");
    ShowRowLevels(again, {3, 4}, kName, 3);
    EXPECT_EQ(Name(again, 3, 7), "大工手間");
  }
}

// 全て置換 walks every level of its scope; afterwards the user is on the level and cell they
// were on, whatever the scope.
TEST_F(FindReplace, ReplaceAllBringsTheUserBackToTheirLevelAndCell) {
  testsupport::ScriptedDialogs dialogs;
  const int col = kFixedCols + sfQuantity;
  TDBSheet* level = docroot::ShowRowLevels(w, {3, 3}, col, 4);
  const int owner = level->OwnerId();
  for (const int scope : {0, 2}) {
    msgs.Clear();
    dialogs.On<TZoSearchForm>([&](TZoSearchForm& f) {
      f.CharSrcEdit->setText(QString::fromUtf8(scope == 0 ? "工" : "X"));
      f.CharDesEdit->setText(QString::fromUtf8("X"));
      f.CharSelectBox->setCurrentIndex(scope);
      Click(f.ReplaceAllBtn);
      return 0;
    });
    TDocumentFind(w).FindReplace(fmReplace);
    EXPECT_EQ(msgs.Texts(), std::vector<std::string>{kEnd}) << scope;
    docroot::ExpectOnCell(w, level, 3, owner, col, 4, "scope " + std::to_string(scope));
  }
  EXPECT_EQ(U8(w.Document().TitleSheet()->GetCellInputText(5, 3)), "X事名称");  // the whole document was walked
}
