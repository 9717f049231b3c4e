// The print dialog, the printer choice, the printing window, page setup and the preview, on the
// printer object with the PDF printer only.
#include "dialogs/PrintJob.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoPageSetupForm.h"
#include "dialogs/ZoPreviewForm.h"
#include "dialogs/ZoPrintEasySetForm.h"
#include "dialogs/ZoPrintSetupForm.h"
#include "dialogs/ZoPrintingForm.h"

#include "controls/QeNumEdit.h"
#include "dialogs/DialogSupport.h"
#include "foundation/GridCtrl.h"
#include "platform/MessageService.h"
#include "sheet/PrintSupport.h"
#include "sheet/SSheet.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::SJ;

namespace {

// A printer object offering a PDF printer and, when asked, one more that stops working.
struct PdfPrinter {
  testsupport::TempDir dir;
  TPrinterObject printer;
  bool second = false;
  bool failList = false;
  PdfPrinter() {
    // The lambda keeps the address of this object, so a PdfPrinter must not be copied or moved. It
    // reads the two flags at each call, which lets a test set them later and have the next refresh
    // see them.
    printer.ListPrinters = [this] {
      if (failList) throw EPrinterError("printer list not readable");
      std::vector<vela::TPrinterChoice> list{{vela::PdfPrinterName(), true}};
      if (second) list.push_back({QStringLiteral("PDF2"), true});
      return list;
    };
    // The order matters: Refresh reads the list through the function set above, and the capture
    // then records the settings that the dialogs compare with later.
    printer.SetPdfFile(dir.Path() / "out.pdf");
    printer.Refresh();
    printer.CapturePrinterSettings();
  }
};

// A plain sheet with `records` numbered records in columns 3 and 4.
struct NumberSheet {
  // Declared before the sheet, which holds a pointer to it, so that it is destroyed after the
  // sheet.
  TGridCtrl ctrl;
  TSpreadSheet sheet;
  explicit NumberSheet(int records) {
    sheet.SetGridCtrl(&ctrl);
    sheet.SetColCount(8);
    // Records start at row 3, so the ten extra rows leave room above and below them.
    sheet.SetRowCount(records + 10);
    sheet.resize(600, 400);
    // Qt normally polishes a widget when it is first shown; this sheet may be printed without
    // that, so its style and font are settled here.
    sheet.ensurePolished();
    // Row 3 holds record 1, so row 7 gets 5 in column 3 and 50 in column 4.
    for (int r = 3; r < 3 + records; ++r) {
      sheet.SetCellValue(r, 3, r - 2);
      sheet.SetCellValue(r, 4, (r - 2) * 10);
    }
  }
};

}  // namespace

// ---- the print dialog ----

TEST(PrintSetupForm, TitleSheetDisablesCurrentSheetPagesAndOrder) {
  PdfPrinter p;
  NumberSheet doc(5);
  TZoPrintSetupForm form(p.printer);
  // Only the first area has a sheet. The null entries are what keep the targets of the other two
  // areas disabled.
  form.OfferedSheets = {&doc.sheet, nullptr, nullptr};
  form.Prepare(3);
  EXPECT_EQ(form.GetTarget(), 3);
  form.SelectPageMode(2);
  EXPECT_EQ(form.GetPageMode(), 2);
  EXPECT_TRUE(form.CurrentAllBtn->isEnabled());
  form.SelectTarget(0);
  EXPECT_EQ(form.GetTarget(), 0);
  EXPECT_EQ(form.GetPageMode(), 0);  // the current-sheet mode falls back to all pages
  // The element type is spelled out because the pointers are of different widget classes, from
  // which no common type would be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{form.PrintPageSelBtn, form.UserPageEdit, form.PrintTreeBtn,
                                                    form.PrintLevelBtn, form.CurrentAllBtn, form.StartPageEdit})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // The reference area offers nothing: its targets are disabled and choosing one changes nothing.
  EXPECT_FALSE(form.TanLayoutFormBtn->isEnabled());
  EXPECT_FALSE(form.TanDBFormBtn->isEnabled());
  form.SelectTarget(4);
  EXPECT_EQ(form.GetTarget(), 0);
  EXPECT_TRUE(form.SynDBFormBtn->isHidden());
}

// "Selected rows" needs whole rows to be selected. The lower levels need a row of type 4, inside
// the selection when whole rows are selected and anywhere in the data otherwise.
TEST(PrintSetupForm, SelectedRowsAndLowerLevelsFollowTheCurrentSheet) {
  struct Case {
    bool wholeRows;
    int ownerRow;  // a row of type 4 (0: none)
    bool rowBtn;
    bool lowerBox;
  };
  const Case cases[] = {
      {false, 0, false, false},
      {true, 0, true, false},
      {true, 5, true, true},   // the owner lies in the selected rows
      {true, 9, true, false},  // ... outside them
      {false, 9, false, true}, // cells selected: every data row counts
  };
  for (const Case& c : cases) {
    PdfPrinter p;
    dialogtest::PooledSheet doc;
    // Row 0 in a case means that no row is made an owner, and the sheet keeps its types.
    if (c.ownerRow) doc.sheet.SetRowType(c.ownerRow, 4);
    if (c.wholeRows)
      doc.SelectRows(4, 6);
    else
      doc.Select(3, 4, 4, 6);
    TZoPrintSetupForm form(p.printer);
    form.OfferedSheets = {&doc.sheet, nullptr, nullptr};
    form.Prepare(1);
    // The current-sheet mode has to be on before the checks, since its controls are the ones
    // compared.
    form.SelectPageMode(2);
    EXPECT_EQ(form.CurrentRowBtn->isEnabled(), c.rowBtn) << c.wholeRows << c.ownerRow;
    EXPECT_EQ(form.CurrentLowerBox->isEnabled(), c.lowerBox) << c.wholeRows << c.ownerRow;
  }
}

TEST(PrintSetupForm, ChoosingSelectedRowsUnchecksTheCurrentSheet) {
  PdfPrinter p;
  dialogtest::PooledSheet doc;
  doc.SelectRows(4, 6);
  TZoPrintSetupForm form(p.printer);
  form.OfferedSheets = {&doc.sheet, nullptr, nullptr};
  form.Prepare(1);
  form.SelectPageMode(2);
  // A real click and not setChecked, so that the button's click handling runs and takes the check
  // off the other box.
  QTest::mouseClick(form.CurrentRowBtn, Qt::LeftButton);
  EXPECT_TRUE(form.CurrentRowBtn->isChecked());
  EXPECT_FALSE(form.CurrentUpperBox->isChecked());
  vela::ScriptedMessages messages;
  // With the current sheet unchecked there is nothing named to print, so OK shows its message and
  // doesn't accept.
  form.OKBtnClick();
  ASSERT_EQ(messages.Texts(), std::vector<std::string>{"印刷シートの指定がされていません。"});
  EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST(PrintSetupForm, PageRangeEndingBeforeItStartsIsRefused) {
  struct Case {
    const char* start;
    const char* stop;
    bool refused;
  };
  // Only an end below the start is refused; equal pages pass as a range of one. A 0 at either side
  // is exempt, so 5-0 is accepted although 0 is less than 5.
  const Case cases[] = {{"5", "3", true}, {"3", "3", false}, {"3", "5", false}, {"5", "0", false}, {"0", "3", false}};
  for (const Case& c : cases) {
    PdfPrinter p;
    NumberSheet doc(5);
    TZoPrintSetupForm form(p.printer);
    form.OfferedSheets = {&doc.sheet, nullptr, nullptr};
    form.Prepare(3);
    form.SelectPageMode(1);
    form.StartPageEdit->SetText(c.start);
    form.StopPageEdit->SetText(c.stop);
    // Created for each case, so the count of messages belongs to this range alone.
    vela::ScriptedMessages messages;
    const int result = dialogtest::Drive(form, [&] { form.OKBtnClick(); });
    EXPECT_EQ(result == QDialog::Accepted, !c.refused) << c.start << "-" << c.stop;
    EXPECT_EQ(messages.Shown().size(), c.refused ? 1u : 0u) << c.start << "-" << c.stop;
    if (c.refused) {
      EXPECT_EQ(messages.Shown()[0].type, vela::mtWarning);
    }
  }
}

TEST(PrintSetupForm, AChangedPaperIsShownOnceThenAccepted) {
  PdfPrinter p;
  TZoPrintSetupForm form(p.printer);
  form.Prepare(0);
  // Set after Prepare, so that the printer's paper differs from the stored one when OK is pressed.
  p.printer.SetPaperCode(8);  // the printer dialog chose A3
  vela::ScriptedMessages messages;
  // The first OK warns and keeps the dialog open, the second accepts. The single message expected
  // below shows that the second press doesn't warn again.
  const int result = dialogtest::Drive(form, [&] {
    form.OKBtnClick();
    EXPECT_TRUE(form.isVisible());
    form.OKBtnClick();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"用紙サイズが変わりました。プリンタ設定で確認してください。"});
  // Accepting also stores the new paper, which becomes the one later changes are compared with.
  EXPECT_EQ(p.printer.StoredPaperCode, 8);
}

TEST(PrintSetupForm, PrinterListFailureDisablesTheBox) {
  PdfPrinter p;
  // The test calls no Refresh on the printer object itself: the dialog reads the list anew, and so
  // finds both printers.
  p.second = true;
  TZoPrintSetupForm form(p.printer);
  form.Prepare(0);
  EXPECT_EQ(form.PrinterNameBox->count(), 2);
  // For a PDF printer the port label shows the path of the file to be written.
  EXPECT_EQ(form.PortNameLabel->text().toStdString(), (p.dir.Path() / "out.pdf").string());
  form.PrinterNameBox->setCurrentIndex(1);
  EXPECT_EQ(p.printer.PrinterName(), QStringLiteral("PDF2"));
  // From here the listing throws EPrinterError. RefreshPrinters has to catch it and turn it into a
  // disabled box and an empty port label.
  p.failList = true;
  form.RefreshPrinters();
  EXPECT_FALSE(form.PrinterNameBox->isEnabled());
  EXPECT_TRUE(form.PortNameLabel->text().isEmpty());
  vela::ScriptedMessages messages;
  form.PrinterBtnClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"有効なプリンタが登録されていません。"});
}

TEST(PrintSetupForm, ShownWithOneAreaOfferedItDrawsItsTexts) {
  PdfPrinter p;
  NumberSheet doc(5);
  TZoPrintSetupForm form(p.printer);
  form.OfferedSheets = {&doc.sheet, nullptr, nullptr};
  form.Prepare(3);
  form.show();
  EXPECT_EQ(form.GetTarget(), 3);
  EXPECT_TRUE(form.MitLayoutFormBtn->isEnabled());
  for (QRadioButton* b : {form.TanLayoutFormBtn, form.TanDBFormBtn, form.SynDBFormBtn}) EXPECT_FALSE(b->isEnabled());
  EXPECT_GT(testsupport::ShotInk(form, "print-setup"), 0);
}

// ---- the printer choice before a layout prints ----

TEST(PrintEasySetForm, LayoutPaperIsCheckedAgainstTheStoredPaper) {
  PdfPrinter p;  // stores A4 portrait
  TZoPrintEasySetForm form(p.printer);
  // Paper 9 equals the stored paper and only the orientation differs, 2 against 1, so the message
  // is the one about orientation.
  form.Prepare(9, 2);  // the layout lies in landscape
  vela::ScriptedMessages messages;
  const int result = dialogtest::Drive(form, [&] {
    form.OKBtnClick();
    form.OKBtnClick();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"用紙の向きが変わりました。プリンタ設定で確認してください。"});
  EXPECT_EQ(p.printer.StoredOrientation, 2);
}

// ---- the printing window ----

TEST(PrintingForm, RunsTheJobOnceShownAndClosesWithOK) {
  PdfPrinter p;
  TZoPrintingForm form(p.printer);
  TPrintParams params;
  params.Target = 3;
  int runs = 0;
  bool visibleWhileRunning = false;
  // The job is only handed over here and runs inside exec(). The locals it captures by reference
  // must therefore live until exec() returns.
  form.SetPrintJob(params, [&](const TPrintParams& got) {
    ++runs;
    EXPECT_EQ(got.Target, 3);
    EXPECT_TRUE(p.printer.Printing);
    // Recorded here because the window is already closed when exec() has returned.
    visibleWhileRunning = form.isVisible();
    form.ShowPageNumber(7);
  });
  // Nothing in the test closes the window: exec() returns because the form accepts by itself when
  // the job is done.
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(visibleWhileRunning);
  EXPECT_EQ(form.PrintingNumber->text(), QStringLiteral("(7)"));
  EXPECT_FALSE(p.printer.Printing);
}

TEST(PrintingForm, CancelStopsAfterTheCurrentPageAndLeavesNoFile) {
  PdfPrinter p;
  TZoPrintingForm form(p.printer);
  TPrintJob job(p.printer);
  int pages = 0;
  form.SetPrintMethod([&] {
    // ASSERT_TRUE leaves only this lambda when Begin fails; the test goes on after exec() and
    // fails at the page count.
    ASSERT_TRUE(job.Begin(QStringLiteral("Vela Sheet")));
    while (p.printer.Printing) {
      // Without this the window would get no events while the loop runs, and a user's click on
      // Cancel would not be seen.
      QApplication::processEvents();
      // Checked again because the events just handled may include the cancel, after which no
      // further page may be started.
      if (!p.printer.Printing) break;
      // Begin already provides the first page, so a new one is asked for only from the second on.
      if (pages > 0) job.NewPage();
      job.Canvas().drawText(100, 100, QString::number(++pages));
      form.ShowPageNumber(pages);
      // The click is delivered at once and clears Printing, so the loop ends with page 2 complete
      // and page 3 never begun.
      if (pages == 2) QTest::mouseClick(form.PrintCancelBtn, Qt::LeftButton);
    }
    job.Abort();
  });
  // A cancelled job still closes the window with Accepted; a caller can't tell from this result
  // that printing was stopped.
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(job.Written().empty());
  EXPECT_FALSE(std::filesystem::exists(p.dir.Path() / "out.pdf"));
  // Neither the finished file nor the partial one may remain after Abort.
  EXPECT_FALSE(std::filesystem::exists(p.dir.Path() / "out.pdf.part"));
}

TEST(PrintJob, FinishedJobsWriteNumberedFiles) {
  PdfPrinter p;
  TPrintJob job(p.printer);
  // Both jobs start from the same file name, out.pdf. The second must not overwrite the first, so
  // it is written as out-2.pdf.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(job.Begin(QStringLiteral("Vela DBSheet")));
    job.Canvas().drawText(100, 100, QStringLiteral("job %1").arg(i + 1));
    ASSERT_TRUE(job.End());
  }
  ASSERT_EQ(job.Written().size(), 2u);
  EXPECT_EQ(job.Written()[0], p.dir.Path() / "out.pdf");
  EXPECT_EQ(job.Written()[1], p.dir.Path() / "out-2.pdf");
  EXPECT_TRUE(PdfText(job.Written()[1]).contains("job 2"));
}

TEST(PrintJob, PdfWithoutAFileNameAsksAndMayBeRefused) {
  PdfPrinter p;
  // An empty path together with AsksPdfFileName makes Begin ask for a name.
  p.printer.SetPdfFile({});
  int asked = 0;
  testsupport::ScriptedDialogs dialogs;
  p.printer.AsksPdfFileName = true;
  dialogs.OnSaveFile([&](const vela::TFileRequest& r) {
    EXPECT_EQ(r.filter, QStringLiteral("PDF (*.pdf)"));
    ++asked;
    // An empty name is what a file dialog returns when the user cancels it.
    return QString();
  });
  TPrintJob job(p.printer);
  std::string why;
  // Begin fails here without giving a reason: Declined() tells the user's refusal apart from an
  // error, and why stays empty so that no message is shown.
  EXPECT_FALSE(job.Begin(QStringLiteral("Vela Sheet"), &why));
  EXPECT_EQ(asked, 1);
  // The user's own choice: nothing to tell.
  EXPECT_TRUE(job.Declined());
  EXPECT_TRUE(why.empty());
  EXPECT_FALSE(job.Open());
}

// ---- page setup ----

namespace {

// The form refers to p.printer, so p has to be declared before it. Both are built before Prepare
// fills the controls.
struct PageSetup {
  PdfPrinter p;
  TZoPageSetupForm form{p.printer};
  explicit PageSetup(TPageSetupStart start = {}) {
    // Overwrites whatever margins the caller passed, so a test can choose only the other fields.
    // The order is left, right, top, bottom in hundredths of a millimetre: 500 appears as 5 in the
    // left edit.
    start.Margins = {500, 600, 700, 800};
    form.Prepare(start);
  }
};

}  // namespace

TEST(PageSetupForm, PreparesMarginsAndPrinterControls) {
  PageSetup s;
  EXPECT_EQ(s.form.LeftMarginEdit->GetTextExtended(), 5);
  EXPECT_EQ(s.form.Margins(), (std::array<int, 4>{500, 600, 700, 800}));
  EXPECT_EQ(s.form.MarginGroup->title(), QString::fromUtf8(" 余白（ミリ） "));
  EXPECT_EQ(s.form.PaperSizeBox->currentIndex(), s.p.printer.PaperIndex());
  // The PDF printer has no paper sources, so there is nothing to choose from.
  EXPECT_FALSE(s.form.PaperBinBox->isEnabled());
  EXPECT_TRUE(s.form.PortraitBtn->isChecked());
  // The click reaches the printer object at once, before OK, which is why reject() has to put the
  // orientation back to 1.
  s.form.LandscapeBtn->click();
  EXPECT_EQ(s.p.printer.Orientation(), 2);
  s.form.reject();
  EXPECT_EQ(s.p.printer.Orientation(), 1);  // not confirmed: discarded
  testsupport::SaveShot(s.form, "page-setup");
}

TEST(PageSetupForm, MarginChecks) {
  struct Case {
    bool inch;
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
    const char* bad;  // object name of the edit refused, "" none
  };
  // The margins are judged in hundredths of a millimetre in both units: 4.00 inches are 4 × 2540 =
  // 10160. With top and bottom both 0 the top edit is the one reported. 99.9 on each side takes
  // 199.8 mm, which still leaves 10.2 mm of a 210 mm width.
  const Case cases[] = {
      {false, "5.0", "5.0", "5.0", "5.0", ""},
      {false, "0.0", "5.0", "5.0", "5.0", "LeftMarginEdit"},
      {false, "5.0", "5.0", "0", "0", "TopMarginEdit"},
      {true, "1.00", "1.00", "1.00", "1.00", ""},
      {true, "4.00", "1.00", "1.00", "1.00", "LeftMarginEdit"},  // 10160 is past 9999
      // A4 is 210 mm wide and 297 mm high: margins that cover it leave nothing to print.
      {false, "99.9", "99.9", "5.0", "5.0", ""},
  };
  for (const Case& c : cases) {
    PageSetup s({.Inch = c.inch});
    s.form.LeftMarginEdit->SetText(c.left);
    s.form.RightMarginEdit->SetText(c.right);
    s.form.TopMarginEdit->SetText(c.top);
    s.form.BottomMarginEdit->SetText(c.bottom);
    // A null pointer means that no edit is refused; it is compared below as the empty name.
    TQeNumEdit* bad = s.form.FirstBadMargin();
    EXPECT_EQ(bad ? bad->objectName().toStdString() : "", c.bad) << c.left << " " << c.right;
  }
  PageSetup inch({.Inch = true});
  inch.form.LeftMarginEdit->SetText("1.00");
  // One inch is 25.4 mm, so the result stays in hundredths of a millimetre whatever unit the edits
  // show.
  EXPECT_EQ(inch.form.Margins()[0], 2540);
  EXPECT_EQ(inch.form.MarginGroup->title(), QString::fromUtf8(" 余白（インチ） "));
}

TEST(PageSetupForm, MarginsLeavingNoPrintableAreaAreRefused) {
  PageSetup s;
  s.form.LandscapeBtn->click();  // 210 mm high
  s.form.TopMarginEdit->SetText("99.9");
  s.form.BottomMarginEdit->SetText("99.9");
  // 99.9 + 99.9 = 199.8 mm, which is just under the 210 mm height of A4 in landscape.
  EXPECT_EQ(s.form.FirstBadMargin(), nullptr);
  s.form.TopMarginEdit->SetText("99.9");
  s.form.BottomMarginEdit->SetText("99.9");
  // The same 199.8 mm now exceed the height of 148 mm, so no printable area is left and OK has to
  // refuse.
  s.p.printer.SetPaperCode(11);  // A5 landscape: 148 mm high
  vela::ScriptedMessages messages;
  const int result = dialogtest::Drive(s.form, [&] { s.form.OKBtnClick(); });
  EXPECT_NE(result, QDialog::Accepted);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"マージンの値が正しくありません。"});
}

TEST(PageSetupForm, DisabledMarginsAreNeverChecked) {
  PageSetup s({.PaperSaveAllowed = false, .MarginsEditable = false});
  // 0 would be refused as a left margin if the margins could be edited, as the cases above show.
  s.form.LeftMarginEdit->SetText("0");
  EXPECT_EQ(s.form.FirstBadMargin(), nullptr);
  EXPECT_FALSE(s.form.PaperSave->isEnabled());
  vela::ScriptedMessages messages;
  EXPECT_EQ(dialogtest::Drive(s.form, [&] { s.form.OKBtnClick(); }), QDialog::Accepted);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(PageSetupForm, UserDefinedPaperCannotBeSaved) {
  PageSetup s;
  const auto papers = s.p.printer.Papers();
  // The place of the user-defined paper in the list isn't fixed here, so it is looked up by its
  // code. The index found also serves for the box, which lists the papers in the same order.
  int user = -1;
  for (int i = 0; i < static_cast<int>(papers.size()); ++i)
    if (papers[i].Code == kUserPaperCode) user = i;
  // Stops the test when the printer offers no such paper; index -1 would merely clear the box.
  ASSERT_GE(user, 0);
  s.form.PaperSave->setChecked(true);
  s.form.PaperSizeBox->setCurrentIndex(user);
  vela::ScriptedMessages messages;
  EXPECT_NE(dialogtest::Drive(s.form, [&] { s.form.OKBtnClick(); }), QDialog::Accepted);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"当用紙サイズは選択できません。"});
}

TEST(PageSetupForm, ChangedPaperIsConfirmedThenSaved) {
  PageSetup s;
  s.form.PaperSave->setChecked(true);
  // Orientation and size both change, yet a single message is expected, the one about the size.
  s.form.LandscapeBtn->click();
  int a3 = -1;
  const auto papers = s.p.printer.Papers();
  for (int i = 0; i < static_cast<int>(papers.size()); ++i)
    if (papers[i].Code == 8) a3 = i;
  s.form.PaperSizeBox->setCurrentIndex(a3);
  vela::ScriptedMessages messages;
  // As in the print dialog, the first OK asks for a look at the change and the second one accepts
  // it.
  const int result = dialogtest::Drive(s.form, [&] {
    s.form.OKBtnClick();
    s.form.OKBtnClick();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"用紙サイズが変わりました。確認してください。"});
  EXPECT_EQ(s.form.PaperCode(), 8);
  EXPECT_EQ(s.form.Orientation(), 2);
  // PaperSave is checked, so the accepted paper is also stored in the printer object.
  EXPECT_EQ(s.p.printer.StoredPaperCode, 8);
}

// An installed printer's paper sources fill "給紙方法"; the one chosen goes to the jobs. The
// PDF printer has none: the list stays empty and disabled.
TEST(PageSetupForm, PaperBinsOfTheChosenPrinterAreListedAndUsed) {
  PdfPrinter p;
  p.printer.ListPrinters = [] {
    return std::vector<vela::TPrinterChoice>{{QStringLiteral("Office"), false}, {vela::PdfPrinterName(), true}};
  };
  std::vector<QString> asked;
  // Notes each query, so that the test can tell how often and for which printer the sources were
  // asked for.
  p.printer.ListBins = [&asked](const QString& name) {
    asked.push_back(name);
    return std::vector<QString>{QStringLiteral("auto"), QStringLiteral("tray-1"), QStringLiteral("manual")};
  };
  // The list was replaced after PdfPrinter's own set-up, so it must be read again before index 0
  // can mean "Office". Capturing last makes this printer the recorded choice.
  p.printer.Refresh();
  p.printer.SetPrinterIndex(0);
  p.printer.CapturePrinterSettings();
  TZoPageSetupForm form(p.printer);
  form.Prepare({.Margins = {500, 600, 700, 800}, .PaperSaveAllowed = false});
  ASSERT_TRUE(form.PaperBinBox->isEnabled());
  ASSERT_EQ(form.PaperBinBox->count(), 3);
  EXPECT_EQ(form.PaperBinBox->itemText(1), QStringLiteral("tray-1"));
  form.PaperBinBox->setCurrentIndex(1);
  EXPECT_EQ(p.printer.BinIndex(), 1);
  // BinIndex() already follows the box, while AppliedBin() gives what the jobs would use and
  // changes only with OK.
  EXPECT_EQ(p.printer.AppliedBin(), QString());  // pending until OK
  EXPECT_EQ(dialogtest::Drive(form, [&] { form.OKBtnClick(); }), QDialog::Accepted);
  EXPECT_EQ(p.printer.AppliedBin(), QStringLiteral("tray-1"));
  // The sources are read once and kept: filling the box, choosing a tray and pressing OK cause no
  // second query.
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Office")});  // asked once

  // Back on the PDF printer, the tray chosen for the other printer must not carry over to its
  // jobs.
  p.printer.SetPrinterIndex(1);
  form.RefreshPrinterControls();
  EXPECT_FALSE(form.PaperBinBox->isEnabled());
  EXPECT_EQ(form.PaperBinBox->count(), 0);
  EXPECT_EQ(p.printer.AppliedBin(), QString());
}

// ---- the preview ----

TEST(PreviewForm, StepsAndZooms) {
  PdfPrinter p;
  NumberSheet doc(120);  // more records than one A4 page holds
  TZoPreviewForm form(p.printer);
  form.resize(900, 700);
  ASSERT_TRUE(form.StartPreview(&doc.sheet, 9, 1));
  EXPECT_EQ(form.PreviewMetrics().ResolutionY, 600);
  ASSERT_GT(doc.sheet.PageCount(), 1);
  // Read after StartPreview, since the pages depend on the paper and orientation given there.
  const int pages = doc.sheet.PageCount();
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.PageText(), QStringLiteral("1/%1").arg(pages));
  EXPECT_FALSE(form.PagePriorBtn->isEnabled());
  EXPECT_TRUE(form.PageNextBtn->isEnabled());
  // The width at 100 percent is the base for the zoom check further down.
  const int width100 = form.PagePanel->width();
  testsupport::SaveShot(form, "preview-page1");
  QTest::mouseClick(form.PageNextBtn, Qt::LeftButton);
  EXPECT_EQ(form.PageText(), QStringLiteral("2/%1").arg(pages));
  EXPECT_TRUE(form.PagePriorBtn->isEnabled());
  QTest::mouseClick(form.PagePriorBtn, Qt::LeftButton);
  EXPECT_EQ(form.PageText(), QStringLiteral("1/%1").arg(pages));
  // Each click adds 20 percent, and 160 is the upper end, where the button goes off.
  for (int zoom : {120, 140, 160}) {
    ASSERT_TRUE(form.ZoomInBtn->isEnabled());
    QTest::mouseClick(form.ZoomInBtn, Qt::LeftButton);
    EXPECT_EQ(form.Zoom(), zoom);
  }
  EXPECT_FALSE(form.ZoomInBtn->isEnabled());
  // Two pixels are allowed for rounding the page to whole pixels.
  EXPECT_NEAR(form.PagePanel->width(), width100 * 1.6, 2);
  testsupport::SaveShot(form, "preview-zoom160");
  // Five steps of 20 lead from 160 down to 60, the lower end.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(form.ZoomOutBtn, Qt::LeftButton);
  EXPECT_EQ(form.Zoom(), 60);
  EXPECT_FALSE(form.ZoomOutBtn->isEnabled());
  EXPECT_TRUE(form.ZoomInBtn->isEnabled());
  form.reject();
  EXPECT_TRUE(doc.sheet.OnScreen());  // the close ended the print mode
}

TEST(PreviewForm, PrintButtonClosesWithOK) {
  PdfPrinter p;
  NumberSheet doc(5);
  TZoPreviewForm form(p.printer);
  ASSERT_TRUE(form.StartPreview(&doc.sheet, 0, 0));
  EXPECT_EQ(dialogtest::Drive(form, [&] { QTest::mouseClick(form.PrintBtn, Qt::LeftButton); }), QDialog::Accepted);
  // Without a sheet the preview doesn't start and says so by its result.
  EXPECT_FALSE(form.StartPreview(nullptr, 9, 1));
}

// The preview's pages are the PDF's pages: the same ink in the same places.
TEST(PreviewForm, ShowsThePagesThePdfHolds) {
  PdfPrinter p;
  NumberSheet doc(120);
  const std::filesystem::path pdf = p.dir.Path() / "sheet.pdf";
  {
    // The printer lives only in this block, so it is gone and the file complete before pdftoppm
    // reads it.
    auto printer = vela::MakePdfPrinter(pdf);
    ASSERT_GT(PrintSheetPages(doc.sheet, *printer, vela::PageMetricsOf(*printer)), 1);
  }
  TZoPreviewForm form(p.printer);
  form.resize(900, 1100);
  ASSERT_TRUE(form.StartPreview(&doc.sheet, 9, 1));
  form.show();
  QApplication::processEvents();
  for (int page = 1; page <= 2; ++page) {
    const QImage shown = form.PageImage();
    // The preview is drawn at 96 dpi times its scale, so a scale of 1.5 asks for 144 dpi and both
    // images come out at about the same size in pixels.
    const int dpi = static_cast<int>(std::lround(96.0L * form.Scale()));
    const QString stem = QString::fromStdString((p.dir.Path() / "page").string());
    // With -singlefile the tool writes page.png without a page number, so the second page replaces
    // the first image.
    RunTool("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                         "-singlefile", QString::fromStdString(pdf.string()), stem});
    const QImage printed(stem + ".png");
    ASSERT_FALSE(printed.isNull());
    testsupport::SaveShot(shown, page == 1 ? "preview-vs-pdf-shown1" : "preview-vs-pdf-shown2");
    testsupport::SaveShot(printed, page == 1 ? "preview-vs-pdf-printed1" : "preview-vs-pdf-printed2");
    // Bands of the page: ink in the preview and the PDF agree within a tolerance of rendering.
    for (int band = 0; band < 4; ++band) {
      // Whole-number division: at a height of 1001 the bands start at 0, 250, 500 and 750 and are
      // 250 high, which leaves out the last row.
      const QRect area(0, shown.height() * band / 4, shown.width(), shown.height() / 4);
      const int a = testsupport::InkIn(shown, area), b = testsupport::InkIn(printed, area);
      // A quarter of the larger count plus 20 is allowed: for 1000 and 900 that is 270. The fixed
      // 20 keeps nearly empty bands from failing over a few pixels.
      EXPECT_NEAR(a, b, std::max(a, b) / 4 + 20) << "page " << page << " band " << band;
    }
    // Moves the preview on for the next round, so that it shows the same page number as the one
    // taken from the PDF.
    form.PageNextBtnClick();
  }
}
