// A unit price typed into the reference panel reaches the document rows linked to it: on the page
// that shows them at once, on a level no page shows in its records, owners and the title's
// amount, and the saved file holds an amount its rows give.
#include "DocRoot.h"

#include "app/MDIChildNav.h"
#include "app/MDIChildView.h"
#include "document/StoredDocument.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

using namespace docroot;
using docmodel::StoredValue;

namespace {

constexpr int kName = kFixedCols + sfName;
constexpr int kPrice = kFixedCols + stUnitPrice;
constexpr int kLinkedPrice = kFixedCols + sfUnitPrice;
constexpr int kAmount = kFixedCols + sfAmount;
// 内装工事's level: row 5 links 18.5 ㎡ of 複合フローリング at 6,800; at 7,000 its amount is
// 129,500 and the level's 計 (row 9) 506,060; the estimate's total grows by 3,700 and 10 %.
constexpr int kLinkedRow = 5;
constexpr double kLevelTotal = 506060;
constexpr double kEstimate = static_cast<double>(kSampleTotal) + 3700 + 370;

double Value(TSpreadSheet& s, int row, int col) { return static_cast<double>(s.GetCell(row, col)->Value); }
double TitleAmount(TMDIChild& w) { return Value(*w.Document().TitleSheet(), 7, 4); }

// Typed as a user types: a click into the sheet, the cell made current, the keys, Enter.
void TypeInto(TDBSheet& s, int col, int row, const char* text) {
  const TPixelRect r = s.RecordRectToPixels({col, 3, col, 3});
  QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::NoModifier, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  s.SetCurrentCell(col, row, false, true);
  s.setFocus();
  QTest::keyClicks(&s, QString::fromUtf8(text));
  QApplication::processEvents();
  ASSERT_TRUE(s.EditorMode());
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Return);
  QApplication::processEvents();
}

}  // namespace

TEST(LinkFollow, APriceTypedInTheReferencePanelReachesTheLinkedRowsAndTheSavedAmount) {
  for (const bool levelShown : {true, false}) {
    SCOPED_TRACE(levelShown ? "the linked level shown" : "the title shown");
    TOpenSample sample;
    TMDIChild& w = sample.w;
    TDBSheet* level = ShowRowLevels(w, {3, 4}, kName, 3);  // 建築工事 / 内装工事
    ASSERT_EQ(level->GetRowType(kLinkedRow), rtLinkTan);
    const int linked = level->GetRowId(kLinkedRow);
    const int price = level->GetRowLinkId(kLinkedRow);
    if (!levelShown)
      for (int up = 0; up < 3; ++up) TDocumentNavigation(w).LevelUp();
    ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), levelShown ? 3 : 0);
    TDocumentView(w).ShowReferencePanel(pmShow, false);
    TDBSheet& reference = *w.RootSheet(arTan);
    const int row = reference.FindRowById(price);
    ASSERT_GT(row, 2);
    TypeInto(reference, kPrice, row, "7000");
    ASSERT_EQ(w.CurrentArea(), arTan);
    ASSERT_EQ(reference.GetCellInputText(row, kPrice), "7000");

    if (levelShown) {
      EXPECT_DOUBLE_EQ(Value(*level, kLinkedRow, kLinkedPrice), 7000);
      EXPECT_DOUBLE_EQ(Value(*level, kLinkedRow, kAmount), 129500);
      EXPECT_DOUBLE_EQ(Value(*level, 9, kAmount), kLevelTotal);
      // The owners follow once the level is left, as after a typed quantity.
      w.SetCurrentArea(arMit);
      TDocumentNavigation(w).LevelUp();
      EXPECT_DOUBLE_EQ(Value(*w.LevelSheet(arMit, 2), 4, kAmount), kLevelTotal);
    } else {
      EXPECT_FALSE(level->LevelShown());
      EXPECT_DOUBLE_EQ(StoredValue(w.Document().Refer(arMit), linked, sfAmount), 129500);
      EXPECT_DOUBLE_EQ(static_cast<double>(w.LevelSheet(arMit, 1)->GetSumValue(2, kAmount)), kEstimate);
      EXPECT_DOUBLE_EQ(TitleAmount(w), kEstimate);
    }

    ASSERT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
    CloseAll(sample.form);
    TMDIChild& again = Open(sample.form, sample.doc);
    EXPECT_DOUBLE_EQ(StoredValue(again.Document().Refer(arMit), linked, sfAmount), 129500);
    EXPECT_DOUBLE_EQ(TitleAmount(again), kEstimate);
    EXPECT_DOUBLE_EQ(static_cast<double>(again.LevelSheet(arMit, 1)->GetSumValue(2, kAmount)), kEstimate);
    EXPECT_TRUE(sample.msgs.Texts().empty());
  }
}
