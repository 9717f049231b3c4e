// The layout designer's totals, upper-column and input-order dialogs: what the detail band
// offers them, their checks, and what their answers leave in the layout and its file.
#include "support/LayoutAnswers.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include "data/VelaInfoCtrl.h"
#include "dialogs/ZoInputOrderForm.h"
#include "dialogs/ZoLayoutForm.h"
#include "dialogs/ZoLayoutSumForm.h"
#include "dialogs/ZoUpColumnForm.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::SJ;
using testsupport::U8;
using testsupport::SaveShot;

namespace {

// Items stand in layout cells as their name in square brackets, so Ref("品名") gives the bytes of
// "[品名]" in the encoding SJ produces.
std::string Ref(const char* utf8) { return "[" + SJ(utf8) + "]"; }

// A radio button takes a click on its mark or text, not anywhere along its width.
void Click(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Keeps the box's own order, so comparing the list checks the order of the entries as well as
// their names.
QStringList Entries(const QComboBox& box) {
  QStringList list;
  for (int i = 0; i < box.count(); ++i) list << box.itemText(i);
  return list;
}

class LayoutSideDialogs : public ::testing::Test {
 protected:
  // The definitions, the pointers and the scripted answers must be in place before OpenLayoutFile
  // and the menu action run, because those calls may open the dialogs answered here.
  void SetUp() override {
    // An upper of -1 means the item has no column in the upper row; only 原価 passes another value,
    // 4.
    auto def = [this](int field, const char* utf8, int kind, int upper = -1) {
      TDBDefRecord r;
      r.Name = SJ(utf8);
      r.Kind = static_cast<std::int8_t>(kind);
      r.UpperTotal = static_cast<std::int16_t>(upper);
      // The field number given here is the number the tests later read back as a total column or
      // map entry, for example 4 for 単価.
      items.Defines().SetRecord(field, r);
    };
    def(0, "品名", ckTreeText);
    def(1, "数量", ckNumber);
    def(2, "金額", ckSumNumber);        // summed, no upper total: untransferred
    def(3, "原価", ckSumNumber, 4);     // summed into column 4 of the upper row
    def(4, "単価", ckNumber);
    f.ReportSheet().SetGridCtrl(&pool);
    f.SetVelaInfo(&info);
    f.SetLayoutFolder(dir.Path(), -1);
    f.SetAreaDefinitions(&items, &items);
    dialogs.On<TZoLayoutFileForm>(
        [](TZoLayoutFileForm& d) { return testsupport::ChooseLayout(d, {true, "x", 0, false}); });
    dialogs.On<TZoValueForm>([](TZoValueForm& d) { return testsupport::EnterValue(d, 3); });
    ASSERT_TRUE(f.OpenLayoutFile(1));
    f.VMDetailCount->trigger();
    TReportSheet& s = f.ReportSheet();
    // Scan order is column by column: 品名, 単価 (column 1), 数量 (2), 金額, 原価 (3).
    s.SetCellString(11, 1, Ref("品名"));
    s.SetCellString(13, 1, Ref("単価"));
    s.SetCellString(11, 2, Ref("数量"));
    s.SetCellString(11, 3, Ref("金額"));
    s.SetCellString(12, 3, Ref("原価"));
    // Clears the flag after the set-up, so that Modified() in a test reports only what the dialog
    // under test has changed.
    s.SetModified(false);
  }
  // Values read after this come from the saved file and not from memory. An ASSERT that fails in
  // here leaves only this helper, so the test itself would go on. The tests fetch f.ReportSheet()
  // again afterwards.
  void Reopen() {
    ASSERT_TRUE(f.SaveLayoutFile(0));
    f.CloseLayout();
    ASSERT_TRUE(f.OpenLayoutFile(0));
  }

  testsupport::TempDir dir;
  vela::ScriptedMessages messages;
  testsupport::ScriptedDialogs dialogs;
  TGridCtrl pool;
  TSheetCtrl items;
  TVelaInfoCtrl info;
  // Declared last and so destroyed first: the form holds pointers to pool, items and info, which
  // must outlive it.
  TZoLayoutForm f;
};

TEST_F(LayoutSideDialogs, TotalsOfferTheUnsummedItemsAndKeepWhatOkStores) {
  TReportSheet& s = f.ReportSheet();
  s.SheetTotalCol = 1;  // 数量
  dialogs.On<TZoLayoutSumForm>([&](TZoLayoutSumForm& d) {
    // 金額 and 原価 are missing because they are of kind ckSumNumber. The other three keep the scan
    // order, which puts 単価 before 数量 although its field number is higher.
    EXPECT_EQ(Entries(*d.PageComboBox), (QStringList{"[品名]", "[単価]", "[数量]"}));
    EXPECT_EQ(d.PageComboBox->currentIndex(), -1);
    EXPECT_EQ(d.SheetComboBox->currentText(), QString::fromUtf8("[数量]"));
    EXPECT_TRUE(d.PageBtn[0]->isChecked());
    EXPECT_TRUE(d.SheetBtn[0]->isChecked());
    EXPECT_TRUE(d.Untransferred.empty());  // not in detail mode
    EXPECT_TRUE(d.UpperBtn->isHidden());
    d.show();
    Click(d.PageBtn[1]);
    Click(d.SheetBtn[3]);
    d.SheetEdit->setText(QString::fromUtf8("合計"));
    d.RoundEdit->setText(QString::fromUtf8("改め計"));
    messages.Clear();
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);  // no page-total position yet
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"ページ計の印刷位置が設定されていません。"});
    // Entry 1 is [単価], whose field number is 4. The layout therefore stores 4 as PageTotalCol, not
    // the position in the list.
    d.PageComboBox->setCurrentIndex(1);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    return d.result();
  });
  EXPECT_TRUE(f.EditSheetTotals(false));
  EXPECT_TRUE(s.Modified());
  EXPECT_EQ(s.PageTotalMode, 1);
  EXPECT_EQ(s.SheetTotalMode, 3);
  EXPECT_EQ(s.PageTotalCol, 4);
  EXPECT_EQ(s.SheetTotalCol, 1);
  Reopen();
  EXPECT_EQ(f.ReportSheet().PageTotalCol, 4);
  EXPECT_EQ(f.ReportSheet().SheetTotalMode, 3);
  EXPECT_EQ(U8(f.ReportSheet().SheetTotalTitle), "合計");
  EXPECT_EQ(U8(f.ReportSheet().RestatedTotalTitle), "改め計");

  // OK with nothing changed leaves the layout unmodified.
  dialogs.On<TZoLayoutSumForm>([](TZoLayoutSumForm& d) {
    d.accept();
    return d.result();
  });
  EXPECT_FALSE(f.EditSheetTotals(false));
  EXPECT_FALSE(f.ReportSheet().Modified());
}

TEST_F(LayoutSideDialogs, TheChecksOfTheTotalsDialog) {
  struct Case {
    // A mode of -1 stands for a choice never made. Each refused row holds a single fault, so the
    // expected text doesn't depend on which check comes first.
    int page, sheet;
    bool pagePos, sheetPos;
    const char* fault;
  } cases[] = {
      {-1, 0, false, false, "ページ計の印刷指定が設定されていません。"},
      {0, -1, false, false, "シート計の印刷指定が設定されていません。"},
      {2, 0, false, false, "ページ計の印刷位置が設定されていません。"},
      {0, 4, false, false, "シート計の印刷位置が設定されていません。"},
      {0, 0, false, false, ""},  // nothing printed needs no position
      {2, 1, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new dialog for each case, so that no mode chosen in one row is still set in the next.
    TZoLayoutSumForm d;
    d.PageComboBox->addItem("[a]");
    d.SheetComboBox->addItem("[a]");
    d.PageComboBox->setCurrentIndex(c.pagePos ? 0 : -1);
    d.SheetComboBox->setCurrentIndex(c.sheetPos ? 0 : -1);
    if (c.page >= 0) d.SetPageMode(c.page);
    if (c.sheet >= 0) d.SetSheetMode(c.sheet);
    EXPECT_EQ(U8(d.CheckSettings()), c.fault);
  }
}

TEST_F(LayoutSideDialogs, DetailModeSetsTheUpperColumnsOfUntransferredItems) {
  TReportSheet& s = f.ReportSheet();
  // Mode 2 has a restated total, so the upper-column button is enabled from the start.
  s.SheetTotalMode = 2;
  dialogs.On<TZoLayoutSumForm>([&](TZoLayoutSumForm& d) {
    // Only 金額 is summed without an upper total of its own.
    EXPECT_EQ(d.Untransferred.size(), 1u);
    // at() throws on an empty list, so a failed size check above can't lead to a read past the
    // end.
    EXPECT_EQ(d.Untransferred.at(0).DetailCol, 2);
    EXPECT_EQ(d.Untransferred.at(0).Upper, "");
    EXPECT_EQ(d.AllItems.size(), 5u);
    // The dialog isn't shown yet, so isVisible() would be false in either case; isVisibleTo asks
    // whether the button would appear with it.
    EXPECT_TRUE(d.UpperBtn->isVisibleTo(&d));
    EXPECT_TRUE(d.UpperBtn->isEnabled());
    Click(d.SheetBtn[1]);  // 合計のみ: no restated total
    EXPECT_FALSE(d.UpperBtn->isEnabled());
    Click(d.SheetBtn[2]);
    EXPECT_TRUE(d.UpperBtn->isEnabled());
    // Registered before UpperBtnClick, which opens this second dialog while the first is still
    // being answered.
    dialogs.On<TZoUpColumnForm>([](TZoUpColumnForm& u) {
      TSpreadSheet& sheet = u.UpperSheet();
      // The row id carries the detail field, so row 1 stands for field 2, 金額.
      EXPECT_EQ(sheet.GetRowId(1), 2);
      EXPECT_EQ(sheet.GetInplaceKind(1, 1), 1);  // a list
      sheet.SetCurrentCell(1, 1, true, true);
      sheet.InputCellText(1, 1, Ref("原価"), true);
      u.show();
      SaveShot(u, "layout-upper-column-dialog");
      u.accept();
      return u.result();
    });
    d.UpperBtnClick();
    EXPECT_TRUE(d.Edited);
    EXPECT_EQ(d.Untransferred.at(0).Upper, Ref("原価"));
    // Mode 2 prints a sheet total, and OK refuses that without a position, so one is chosen first.
    d.SheetComboBox->setCurrentIndex(0);
    d.accept();
    return d.result();
  });
  EXPECT_TRUE(f.EditSheetTotals(true));
  // The entry pairs detail field 2 (金額) with field 3 (原価), the item typed into the list;
  // GetUpperColumn(2) looks up the same pair.
  EXPECT_EQ(s.UpperColumns, (std::vector<TLayoutMapEntry>{{2, 3}}));
  Reopen();
  EXPECT_EQ(f.ReportSheet().UpperColumns, (std::vector<TLayoutMapEntry>{{2, 3}}));
  EXPECT_EQ(f.ReportSheet().GetUpperColumn(2), 3);
}

TEST_F(LayoutSideDialogs, InputOrderPutsOrderedItemsFirstAndSkipsProtectedCells) {
  TReportSheet& s = f.ReportSheet();
  // Works on a copy of attribute 0, so the cells sharing that attribute stay unprotected;
  // AddAttrib gives the number of the changed copy.
  TAttribRecord locked = pool.GetAttrib(0);
  locked.BitInfo |= biProtected;
  s.SetCellStyle(11, 2, true, pool.AddAttrib(locked));  // 数量 is protected
  s.InputOrders = {{2, 0}};                            // 金額 first
  // 金額 leads through its stored order. The others follow in scan order, with 数量 left out as
  // protected.
  const std::vector<std::string> expected{Ref("金額"), Ref("品名"), Ref("単価"), Ref("原価")};
  EXPECT_EQ(f.CollectInputItems(), expected);

  dialogs.On<TZoInputOrderForm>([&](TZoInputOrderForm& d) {
    EXPECT_EQ(d.Items(), expected);
    // Four items and the heading row.
    EXPECT_EQ(d.OrderSheet().RowCount(), 5);
    d.OrderSheet().RecordsMoved(4, 1, 1);  // 原価 dragged to the top
    d.show();
    SaveShot(d, "layout-input-order-dialog");
    d.accept();
    return d.result();
  });
  // The style and order set above are the test's own edits; clearing the flag leaves the menu
  // action to set it.
  s.SetModified(false);
  f.VMSetInpOrder->trigger();
  EXPECT_TRUE(s.Modified());
  // Each entry is a field and its place. Moving 原価 up turns 金額, 品名, 単価, 原価 into 原価, 金額, 品名, 単価,
  // hence fields 3, 2, 0, 4 at places 0 to 3.
  EXPECT_EQ(s.InputOrders, (std::vector<TLayoutMapEntry>{{3, 0}, {2, 1}, {0, 2}, {4, 3}}));
  Reopen();
  // 数量 has no stored place and would be added at the end if its protection had not come back from
  // the file.
  EXPECT_EQ(f.CollectInputItems(), (std::vector<std::string>{Ref("原価"), Ref("金額"), Ref("品名"), Ref("単価")}));

  f.VMClearInpOrder->trigger();
  EXPECT_TRUE(f.ReportSheet().InputOrders.empty());
  EXPECT_TRUE(f.ReportSheet().Modified());
  f.ReportSheet().SetModified(false);
  f.VMClearInpOrder->trigger();  // nothing to clear
  EXPECT_FALSE(f.ReportSheet().Modified());
}

}  // namespace
