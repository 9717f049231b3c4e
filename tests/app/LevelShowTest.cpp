// Where a level sheet stands when it shows a level: at its first data row, scrolled to the top,
// whatever the level shown before it left behind.
#include "DocRoot.h"
#include "app/MDIChildNav.h"
#include "app/MDIChildPopup.h"
#include "document/EstimateLayout.h"
#include "document/SampleDocument.h"
#include "foundation/WorkFolderNames.h"
#include "sheet/ReportSheet.h"

#include <QFontMetrics>
#include <QTabWidget>

using namespace docroot;

namespace {

class LevelShow : public TSampleTest {
 protected:
  using TSampleTest::TSampleTest;
  // Opens the row's level on the next page, as a double click on its row header does.
  void Down(int page, int row) {
    docroot::DoubleClickRowHeader(w.LevelSheet(arMit, page), row);
    ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), page + 1);
  }
  // The current cell moved far down, the view scrolled with it.
  static void Wander(TDBSheet& s) {
    s.SetCurrentCell(s.FixedCols() + 1, 14, true, true);
    s.ScrollTo(s.FixedCols() + 1, 12);
    ASSERT_EQ(s.CurrentRecord(), 14);
    ASSERT_EQ(s.TopLeft().Y, 12);
  }
  static void ExpectAtStart(TDBSheet& s) {
    QCoreApplication::processEvents();
    EXPECT_EQ(s.CurrentRecord(), s.FixedRows());
    EXPECT_EQ(s.TopLeft().Y, s.FixedRows());
    EXPECT_EQ(s.TopLeft().X, s.FixedCols());
  }
};

}  // namespace

TEST_F(LevelShow, AnotherLevelStartsAtItsFirstRow) {
  w.PageCtrl(arMit)->setCurrentIndex(1);
  Down(1, 3);  // 建築工事
  TDBSheet& level2 = *w.LevelSheet(arMit, 2);
  const int first = level2.OwnerId();
  Wander(level2);
  Down(1, 4);
  ASSERT_NE(level2.OwnerId(), first);
  ExpectAtStart(level2);
}

TEST_F(LevelShow, ALevelShownAfterTheSheetWasEmptiedStartsAtItsFirstRow) {
  w.PageCtrl(arMit)->setCurrentIndex(1);
  Down(1, 3);
  TDBSheet& level2 = *w.LevelSheet(arMit, 2);
  const int first = level2.OwnerId();
  Wander(level2);
  ASSERT_TRUE(level2.ShowLevel(-1));
  ASSERT_TRUE(level2.ShowLevel(first));
  ExpectAtStart(level2);
}

TEST_F(LevelShow, ALevelOpenedFromTheTreeStartsAtItsFirstRow) {
  w.PageCtrl(arMit)->setCurrentIndex(1);
  Down(1, 3);
  TDBSheet& level2 = *w.LevelSheet(arMit, 2);
  const int first = level2.OwnerId();
  Wander(level2);
  TLevelTree::TNode* node = TDocumentNavigation(w).FindNodeById(arMit, w.LevelSheet(arMit, 1)->GetRowId(4));
  ASSERT_NE(node, nullptr);
  w.Document().Tree(arMit)->SetSelected(node);
  TDocumentPopups(w).PopupItem("VPShowDownNode")->trigger();
  ASSERT_NE(level2.OwnerId(), first);
  ExpectAtStart(level2);
}

// A level's columns take the shipped layout's widths, or without a layout the area's, until the
// level stores its own; the title sheet's heading row is tall enough for its 18 pt text.
class LevelWidths : public LevelShow, public ::testing::WithParamInterface<bool> {
 protected:
  LevelWidths() : LevelShow(GetParam() ? std::function<void(const fs::path&)>{} : WithoutShippedLayout) {}
};

TEST_P(LevelWidths, LevelColumnsTakeTheAreaWidthsAndTheTitleHeadingItsHeight) {
  const TSheetCtrl& area = w.Document().SheetCtrlOf(arMit);
  ASSERT_NE(area.GetColExtent(3), 2000);
  w.PageCtrl(arMit)->setCurrentIndex(1);
  Down(1, 3);
  TReportSheet layout;
  if (GetParam()) {
    layout.SetGridCtrl(&w.Document().GridCtrl());
    ASSERT_TRUE(layout.LoadLayout(w.Document().WorkFolder() / kEstimateLayoutFile, 0));
  }
  for (int page : {1, 2}) {
    TDBSheet& s = *w.LevelSheet(arMit, page);
    ASSERT_EQ(s.LayoutId() >= 0, GetParam());
    for (int c = s.FixedCols(); c < s.FixedCols() + (GetParam() ? 7 : 8); ++c)
      EXPECT_EQ(s.GetColMmmWidth(c), GetParam() ? layout.GetColMmmWidth(c - 2) : area.GetColExtent(c))
          << "page " << page << " column " << c;
  }
  // A width the user gives a level is its own and comes back with the level.
  TDBSheet& level2 = *w.LevelSheet(arMit, 2);
  const int owner = level2.OwnerId();
  level2.SetColMmmWidth(4, 3000);
  level2.SetColMmmWidth(5, 2000);
  level2.SetModified(true);
  ASSERT_TRUE(level2.ShowLevel(-1));
  ASSERT_TRUE(level2.ShowLevel(owner));
  EXPECT_EQ(level2.GetColMmmWidth(4), 3000);
  EXPECT_EQ(level2.GetColMmmWidth(5), 2000);
  EXPECT_EQ(level2.GetColMmmWidth(3), GetParam() ? layout.GetColMmmWidth(1) : area.GetColExtent(3));

  TSpreadSheet& title = *w.Document().TitleSheet();
  QFont heading = title.font();
  heading.setPointSize(18);
  heading.setBold(true);
  EXPECT_GT(title.RowPixelHeight(3), QFontMetrics(heading, &title).height() + 4);
}

INSTANTIATE_TEST_SUITE_P(Layout, LevelWidths, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Shipped" : "None"; });
