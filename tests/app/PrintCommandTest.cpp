// The choices of the print commands: default target, the parameters read from the print
// dialog, what page setup offers per sheet, the title sheet's print range.
#include "app/PrintCommand.h"

#include "controls/QeNumEdit.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoPrintSetupForm.h"
#include "foundation/GridCtrl.h"
#include "sheet/SSheet.h"

#include <QRadioButton>
#include <gtest/gtest.h>

// The layout view folds later pages into one target, so pages 1 and 2 both give 2, while the plain
// view goes on counting: 3, 4, 5. Without a level sheet the target is 0.
TEST(PrintCommand, DefaultTarget) {
  struct Case {
    bool level, layout;
    int page, target;
  };
  const Case cases[] = {{false, false, 0, 0}, {true, true, 0, 1}, {true, true, 1, 2}, {true, true, 2, 2},
                        {true, false, 0, 3},  {true, false, 1, 4}, {true, false, 2, 5}};
  // Only the page is streamed on failure. Page 0 occurs in three rows, so the row is found by page
  // and expected target together.
  for (const Case& c : cases) EXPECT_EQ(DefaultPrintTarget(c.level, c.layout, c.page), c.target) << c.page;
}

TEST(PrintCommand, ReadsTheDialogBack) {
  TPrinterObject printer;
  // A fixed list of one PDF printer keeps the form independent of the printers installed on the
  // machine.
  printer.ListPrinters = [] { return std::vector<vela::TPrinterChoice>{{vela::PdfPrinterName(), true}}; };
  TGridCtrl ctrl;
  TSpreadSheet sheet;
  sheet.SetGridCtrl(&ctrl);
  sheet.SetColCount(8);
  sheet.SetRowCount(20);
  TZoPrintSetupForm form(printer);
  form.OfferedSheets = {&sheet, nullptr, nullptr};
  form.Prepare(1);
  form.SelectPageMode(1);
  form.StartPageEdit->SetText("3");
  form.StopPageEdit->SetText("4");
  form.UserPageEdit->SetText("7");
  form.PrintLevelBtn->setChecked(true);
  TPrintParams p = ReadPrintParams(form, &sheet, 42);
  EXPECT_EQ(p.Target, 1);
  EXPECT_EQ(p.PageMode, 1);
  EXPECT_EQ(p.FirstPage, 3);
  EXPECT_EQ(p.LastPage, 4);
  EXPECT_EQ(p.UseLayout, 1);
  EXPECT_EQ(p.LevelOrder, 1);
  EXPECT_EQ(p.OwnerID, -1);  // only the current-sheet mode names an owner
  EXPECT_EQ(StartPageNumber(form), 7);
  // The same form is used again with 3 and 4 still in its edits; FirstPage of -1 shows that they
  // count only in page mode 1.
  form.SelectPageMode(2);
  p = ReadPrintParams(form, &sheet, 42);
  EXPECT_EQ(p.FirstPage, -1);
  EXPECT_EQ(p.OwnerID, 42);
  EXPECT_EQ(p.PrintCurrentSheet, 1);
  EXPECT_EQ(p.PrintLowerLevels, 0);
  // The edit still holds 7, but target 0 takes no start number and gives -1.
  form.SelectTarget(0);
  EXPECT_EQ(StartPageNumber(form), -1);
}

TEST(PrintCommand, PageSetupOffers) {
  // The three margin sets differ, so the result tells which source was taken. Likewise paper 8 is
  // the sheet's own, 12 the layout's, and 9 what comes back when neither applies.
  const std::array<int, 4> own{100, 200, 300, 400}, layout{1, 2, 3, 4}, area{500, 500, 500, 500};
  TPageSetupOffer o = PageSetupOfferOf(TPageSetupSheet::Title, own, 8, 2, false, layout, 12, 1, area);
  EXPECT_EQ(o.Margins, own);
  EXPECT_TRUE(o.MarginsEditable && o.PaperSaveAllowed);
  EXPECT_EQ(o.PaperCode, 8);
  EXPECT_EQ(o.Orientation, 2);
  // With orientation 0 the sheet's own paper code 8 is passed over as well, and 9 is offered.
  o = PageSetupOfferOf(TPageSetupSheet::Title, own, 8, 0, false, layout, 12, 1, area);
  EXPECT_EQ(o.PaperCode, 9);
  EXPECT_EQ(o.Orientation, 0);
  o = PageSetupOfferOf(TPageSetupSheet::LevelLayoutView, own, 8, 2, true, layout, 12, 1, area);
  EXPECT_EQ(o.Margins, layout);
  EXPECT_FALSE(o.MarginsEditable || o.PaperSaveAllowed);
  EXPECT_EQ(o.PaperCode, 12);
  EXPECT_TRUE(o.PaperFixed);  // the layout's paper, whatever the printer is set to
  EXPECT_FALSE(PageSetupOfferOf(TPageSetupSheet::LevelLayoutView, own, 8, 2, true, layout, 12, 0, area).PaperFixed);
  // A layout view without a layout has nothing to fix the paper: margins are zero and the code is
  // 9.
  o = PageSetupOfferOf(TPageSetupSheet::LevelLayoutView, own, 8, 2, false, layout, 12, 1, area);
  EXPECT_FALSE(o.PaperFixed);
  EXPECT_EQ(o.Margins, (std::array<int, 4>{}));
  EXPECT_EQ(o.PaperCode, 9);
  // The plain view ignores the layout even though one is present; its margins come from the area.
  o = PageSetupOfferOf(TPageSetupSheet::LevelPlainView, own, 8, 2, true, layout, 12, 1, area);
  EXPECT_EQ(o.Margins, area);
  EXPECT_TRUE(o.MarginsEditable);
  EXPECT_FALSE(o.PaperSaveAllowed || o.PaperFixed);
}

TEST(PrintCommand, PrintRangeOfTheWholeSheetClears) {
  EXPECT_EQ(PrintRangeFromSelection({0, 0, 62, 1002}), (TGridRect{0, 0, 0, 0}));
  EXPECT_EQ(PrintRangeFromSelection({3, 4, 8, 20}), (TGridRect{3, 4, 8, 20}));
  // Full width alone is not the whole sheet: this selection starts at row 5, so it is kept as a
  // range.
  EXPECT_EQ(PrintRangeFromSelection({0, 5, 62, 9}), (TGridRect{0, 5, 62, 9}));
}
