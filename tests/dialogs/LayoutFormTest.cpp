// The layout designer: a layout made, saved, catalogued and opened again; its files read back
// as written; the id and result-flag rules of saving; the checks before a save; hiding rows;
// the layout file dialog driven by keys; the sample page printed as PDF.
#include "dialogs/LayoutFormFixture.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include "data/VelaInfoCtrl.h"
#include "controls/QeNumEdit.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoLayoutFileForm.h"
#include "dialogs/ZoPageSetupForm.h"
#include "dialogs/ZoPreviewForm.h"
#include "dialogs/ZoPrintEasySetForm.h"
#include "dialogs/ZoPrintingForm.h"
#include "dialogs/ZoLayoutForm.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using layouttest::FileBytes;
using layouttest::LayoutForm;
using testsupport::SJ;
using testsupport::U8;
using testsupport::SaveShot;

namespace {

TEST_F(LayoutForm, NewLayoutSavedIsCataloguedAndReopensTheSame) {
  auto f = Designer();
  Design(*f);
  EXPECT_EQ(U8(f->windowTitle().toStdString().empty() ? "" : vela::QStringToSjisChecked(f->windowTitle()).value()),
            "レイアウト設定 - [見積]");
  f->AcFileSave->trigger();
  EXPECT_TRUE(messages.Texts().empty());
  const std::filesystem::path file = dir.Path() / std::filesystem::path(u"見積.VQM");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(f->ReportSheet().LayoutFileId, 0);  // the first of an empty catalogue
  EXPECT_EQ(f->ResultFlags(), lrSavedChanged);
  ASSERT_EQ(info.Layouts().Count(), 1);
  EXPECT_EQ(info.Layouts().GetItem(0)->LayoutId, 0);
  EXPECT_EQ(info.Layouts().GetItem(0)->FileName, file.filename().string());

  // A second layout gets the next id; the catalogue lists both by id and name.
  Choose("参照", 1);
  ASSERT_TRUE(f->OpenLayoutFile(1));
  f->ReportSheet().SetCellString(11, 1, "[" + SJ("金額") + "]");
  f->AcFileSave->trigger();
  ASSERT_EQ(info.Layouts().Count(), 2);
  EXPECT_EQ(info.LayoutIdOfFile(file.filename().string()), 0);
  EXPECT_EQ(info.LayoutIdOfFile(std::filesystem::path(u"参照.VQT").string()), 1);
  SaveShot(*f, "layout-designer");
  f.reset();

  auto g = Designer();
  EXPECT_EQ(g->NextLayoutId(), 1);
  Choose("見積");
  ASSERT_TRUE(g->OpenLayoutFile(0));
  TReportSheet& s = g->ReportSheet();
  EXPECT_EQ(s.HeaderCount(), 2);
  EXPECT_EQ(s.DetailCount(), 2);
  EXPECT_EQ(s.FooterCount(), 1);
  EXPECT_EQ(U8(s.GetCellText(1, 1)), "御見積書");
  EXPECT_EQ(U8(s.GetCellText(12, 2)), "[金額]");
  EXPECT_EQ(s.PageTotalMode, 2);
  EXPECT_EQ(U8(s.PageTotalTitle), "頁計");
  EXPECT_EQ(s.LayoutFileId, 0);
  EXPECT_FALSE(s.Modified());
  SaveShot(*g, "layout-designer-reopened");

  // Opened and saved unchanged, the file keeps its bytes, and so it does again.
  const std::string before = FileBytes(file);
  g->AcFileSave->trigger();
  EXPECT_EQ(g->ResultFlags(), lrSavedUnchanged);
  EXPECT_EQ(FileBytes(file), before);
  ASSERT_TRUE(g->OpenLayoutFile(0));
  g->AcFileSave->trigger();
  EXPECT_EQ(FileBytes(file), before);
}

TEST_F(LayoutForm, ResultFlagsAreCombinedOverSaves) {
  auto f = Designer();
  Design(*f);
  f->AcFileSave->trigger();
  auto g = Designer();
  Choose("見積");
  ASSERT_TRUE(g->OpenLayoutFile(0));
  // A detail row height of an older layout: flag 4; the later unchanged save keeps it.
  g->ReportSheet().SetRowMmmHeight(11, 950);
  g->ReportSheet().DetailBandChanged = true;
  g->ReportSheet().SetModified(true);
  g->AcFileSave->trigger();
  EXPECT_EQ(g->ResultFlags(), lrDetailChanged);
  g->AcFileSave->trigger();
  EXPECT_EQ(g->ResultFlags(), lrDetailChanged);
  // Outside the detail band: 2, and a later unchanged save does not hide it.
  auto h = Designer();
  Choose("見積");
  ASSERT_TRUE(h->OpenLayoutFile(0));
  h->ReportSheet().InputCellText(1, 2, SJ("様"), true);
  h->AcFileSave->trigger();
  EXPECT_EQ(h->ResultFlags(), lrSavedChanged);
  h->AcFileSave->trigger();
  EXPECT_EQ(h->ResultFlags(), lrSavedChanged | lrSavedUnchanged);
}

TEST_F(LayoutForm, SaveAsGivesANewIdAndRaisesNothingBelowTheFirstNewId) {
  auto f = Designer();
  Design(*f);
  f->AcFileSave->trigger();
  Choose("見積2");
  f->VMFileSaveAs->trigger();
  EXPECT_EQ(f->ReportSheet().LayoutFileId, 1);
  EXPECT_EQ(f->FileName(), std::filesystem::path(u"見積2.VQM").string());
  EXPECT_EQ(f->ResultFlags() & lrDetailChanged, 0);  // layouts created here never report 4
}

TEST_F(LayoutForm, ChecksBeforeSaving) {
  struct Case {
    const char* cell1;
    const char* cell2;
    const char* message;
    int row, col;
  } cases[] = {
      {"[品名]", "[品名]", "項目名が重複しています。保存できません。", 12, 2},
      {"[品名]", "[単価]", "項目名が正しくありません。保存できません。", 12, 2},
      {"", "", "明細データが設定されていません。", -1, -1},
      {"[品名]", "ab", nullptr, -1, -1},  // two characters are not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell2);
    auto f = Designer();
    Choose("x");
    ASSERT_TRUE(f->OpenLayoutFile(1));
    Count(f->VMDetailCount, 2);
    f->ReportSheet().SetCellString(11, 1, SJ(c.cell1));
    f->ReportSheet().SetCellString(12, 2, SJ(c.cell2));
    messages.Clear();
    EXPECT_EQ(f->SaveLayoutFile(0), c.message == nullptr);
    if (c.message) {
      ASSERT_EQ(messages.Texts().size(), 1u);
      EXPECT_EQ(messages.Texts()[0], c.message);
      if (c.row > 0) {
        EXPECT_EQ(f->ReportSheet().CurrentCell().Top, c.row);
        EXPECT_EQ(f->ReportSheet().CurrentCell().Left, c.col);
      }
    }
    std::filesystem::remove(dir.Path() / "x.VQM");
  }
}

TEST_F(LayoutForm, RowsHideOnlyWhileEveryBandKeepsAShownRow) {
  auto f = Designer();
  Choose("x");
  ASSERT_TRUE(f->OpenLayoutFile(1));
  Count(f->VMDetailCount, 3);
  Count(f->VMHeaderCount, 0);
  Count(f->VMFooterCount, 0);
  EXPECT_EQ(f->ReportSheet().HeaderCount(), 0);
  // A band with no shown row (here header and footer with a count of 0) refuses any hiding.
  EXPECT_FALSE(f->CanHideRows(12, 12));
  Count(f->VMHeaderCount, 1);
  EXPECT_FALSE(f->CanHideRows(12, 12));
  Count(f->VMFooterCount, 1);
  EXPECT_TRUE(f->CanHideRows(12, 12));
  EXPECT_FALSE(f->CanHideRows(11, 13));  // the detail band keeps a shown row
  EXPECT_FALSE(f->CanHideRows(1, 1));    // and so does the header
}

TEST_F(LayoutForm, DetailCellsOfferEachItemOnce) {
  auto f = Designer();
  Design(*f);
  TReportSheet& s = f->ReportSheet();
  EXPECT_EQ(s.GetInplaceKind(11, 1), 2);  // a list of the items only
  EXPECT_EQ(s.GetInplaceKind(1, 1), 0);
  // 品名, 数量 and 金額 are placed; a free cell is offered none, a placed one its own.
  EXPECT_TRUE(f->DetailItemList(12, 1).empty());
  EXPECT_EQ(f->DetailItemList(11, 2), std::vector<std::string>{"[" + SJ("数量") + "]"});
  s.SetCellString(12, 2, "");
  std::vector<std::string> list;
  s.FillChoiceList(list, 13, 3);
  EXPECT_EQ(list, std::vector<std::string>{"[" + SJ("金額") + "]"});
}

TEST_F(LayoutForm, MergesStayInsideTheirBandAndBandCountsUndo) {
  auto f = Designer();
  Design(*f);  // header 2, detail 2, footer 1 rows
  TReportSheet& s = f->ReportSheet();
  s.SetCurrentCell(1, 1, true, true);
  s.ExtendSelection({2, 11, 2, 11});
  EXPECT_FALSE(f->MergeSelection());  // across the header and the detail band
  s.SetCurrentCell(1, 11, true, true);
  s.ExtendSelection({2, 15, 2, 15});
  ASSERT_TRUE(f->MergeSelection());
  ASSERT_EQ(s.Merges().Count(), 1);
  EXPECT_EQ(s.Merges().GetItem(0)->Bottom, 12);  // cut at the detail band's last row

  Count(f->VMFooterCount, 3);
  EXPECT_EQ(s.FooterCount(), 3);
  f->AcUndo->trigger();
  EXPECT_EQ(s.FooterCount(), 1);
}

TEST_F(LayoutForm, PrintsTheSamplePageAsPdf) {
  auto f = Designer();
  Design(*f);
  const auto pdf = dir.Path() / "sample.pdf";
  std::string error;
  ASSERT_TRUE(f->PrintToPdf(pdf, &error)) << error;
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
  EXPECT_EQ(FileBytes(pdf).rfind("%PDF", 0), 0u);
}

// A printer object that offers the PDF printer only, writing into the test's folder.
struct PdfOnly {
  TPrinterObject printer;
  explicit PdfOnly(const std::filesystem::path& file) {
    printer.ListPrinters = [] { return std::vector<vela::TPrinterChoice>{{vela::PdfPrinterName(), true}}; };
    printer.SetPdfFile(file);
    printer.Refresh();
    printer.CapturePrinterSettings();
  }
};

TEST_F(LayoutForm, PageSetupKeepsThePaperOnlyWhenAsked) {
  PdfOnly pdf(dir.Path() / "x.pdf");
  auto f = Designer();
  f->SetPrinter(&pdf.printer);
  Design(*f);
  TReportSheet& s = f->ReportSheet();
  struct Case {
    bool keepPaper;
    int paper, orientation;
  } cases[] = {{true, 9, 2}, {false, 9, 0}};
  for (const Case& c : cases) {
    dialogs.On<TZoPageSetupForm>([&](TZoPageSetupForm& d) {
      EXPECT_EQ(d.PaperSave->isChecked(), s.PaperOrientation() != 0);
      d.LeftMarginEdit->SetText("12.5");
      d.LandscapeBtn->setChecked(true);
      d.OrientationChange();
      d.PaperSave->setChecked(c.keepPaper);
      d.show();
      SaveShot(d, "layout-page-setup");
      d.OKBtnClick();
      return d.result();
    });
    s.SetModified(false);
    ASSERT_TRUE(f->EditPageSetup());
    EXPECT_TRUE(s.Modified());
    EXPECT_EQ(s.PrintMargins()[0], 1250);
    EXPECT_EQ(s.PaperSize(), c.paper);
    EXPECT_EQ(s.PaperOrientation(), c.orientation);
  }
  f->AcFileSave->trigger();
  Choose("見積");
  ASSERT_TRUE(f->OpenLayoutFile(0));
  EXPECT_EQ(f->ReportSheet().PrintMargins()[0], 1250);
}

TEST_F(LayoutForm, PreviewPrintsThroughItsPrintButton) {
  const auto file = dir.Path() / "layout.pdf";
  PdfOnly pdf(file);
  auto f = Designer();
  f->SetPrinter(&pdf.printer);
  messages.Clear();
  f->AcPreview->setEnabled(true);
  f->PreviewCommand();  // nothing open
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"対象データがありません。"});
  Design(*f);
  dialogs.On<TZoPreviewForm>([](TZoPreviewForm& d) {
    d.show();
    EXPECT_EQ(d.PageText(), QStringLiteral("1/1"));
    SaveShot(d, "layout-preview");
    QTest::mouseClick(d.PrintBtn, Qt::LeftButton);
    return d.result();
  });
  f->AcPreview->trigger();
  ASSERT_TRUE(std::filesystem::exists(file));
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(file.string()), "-"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QString::fromUtf8("御見積書")));
}

// A PDF whose folder is missing is told with its file and why; a PDF name not given (the
// save dialog cancelled) is the user's choice and says nothing.
TEST_F(LayoutForm, APdfThatCannotBeWrittenIsToldAndOneNotNamedIsNot) {
  const auto file = dir.Path() / "missing" / "layout.pdf";
  PdfOnly pdf(file);
  auto f = Designer();
  f->SetPrinter(&pdf.printer);
  Design(*f);
  dialogs.On<TZoPrintEasySetForm>([](TZoPrintEasySetForm& c) {
    c.OKBtnClick();
    return c.result();
  });
  messages.Clear();
  f->AcPrint->trigger();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"PDFファイルに印刷できません。\r\n\r\n[" + file.string() +
                                                       "]\r\n\r\n保存先のフォルダがありません。"});
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));

  pdf.printer.SetPdfFile({});
  pdf.printer.AsksPdfFileName = true;
  dialogs.OnSaveFile([](const vela::TFileRequest&) { return QString(); });
  messages.Clear();
  f->AcPrint->trigger();
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// The print command offers the printer choice first; its Cancel prints nothing. OK runs the
// job in the printing window, which counts the pages and whose キャンセル stops the job.
TEST_F(LayoutForm, PrintGoesThroughThePrinterChoiceAndThePrintingWindow) {
  const auto file = dir.Path() / "print.pdf";
  PdfOnly pdf(file);
  auto f = Designer();
  f->SetPrinter(&pdf.printer);
  Design(*f);
  TReportSheet& s = f->ReportSheet();
  s.PageTotalMode = 1;  // a second page down, without the page-total line
  int choices = 0;
  dialogs.On<TZoPrintEasySetForm>([&](TZoPrintEasySetForm& c) {
    ++choices;
    EXPECT_EQ(c.PrinterNameBox->currentText(), vela::PdfPrinterName());
    return static_cast<int>(QDialog::Rejected);
  });
  f->AcPrint->trigger();
  EXPECT_EQ(choices, 1);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Counted pages, and Cancel once the first has been counted.
  struct TWatch : QObject {
    std::vector<QString> counts;
    bool cancelAtFirst = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o->objectName() == QStringLiteral("PrintingNumber")) {
        const QString text = static_cast<QLabel*>(o)->text();
        if (!text.isEmpty() && (counts.empty() || counts.back() != text)) counts.push_back(text);
        if (cancelAtFirst && text == QStringLiteral("(1)"))
          if (auto* form = qobject_cast<TZoPrintingForm*>(static_cast<QWidget*>(o)->window()))
            QTest::mouseClick(form->PrintCancelBtn, Qt::LeftButton);
      }
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  dialogs.On<TZoPrintEasySetForm>([](TZoPrintEasySetForm& c) {
    c.OKBtnClick();
    return c.result();
  });
  f->AcPrint->trigger();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(watch.counts, (std::vector<QString>{"(1)", "(2)"}));
  QProcess info;
  info.start("pdfinfo", {QString::fromStdString(file.string())});
  ASSERT_TRUE(info.waitForFinished(60000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\b")));

  const auto cancelled = dir.Path() / "cancelled.pdf";
  pdf.printer.SetPdfFile(cancelled);
  watch.counts.clear();
  watch.cancelAtFirst = true;
  f->AcPrint->trigger();
  qApp->removeEventFilter(&watch);
  EXPECT_EQ(watch.counts, std::vector<QString>{"(1)"});
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  EXPECT_FALSE(pdf.printer.Printing);
}

TEST_F(LayoutForm, FileDialogDrivenByKeys) {
  std::ofstream(dir.Path() / "old.VQM") << "x";
  TZoLayoutFileForm form;
  form.SetFolder(dir.Path());
  form.SetMode(1);
  form.SetKind(0);
  ASSERT_EQ(form.LayoutFileList->count(), 1);
  form.show();
  QTest::keyClicks(form.LayoutFileEdit, "old");
  QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "既にレイアウトが作成されています。");
  form.LayoutFileEdit->setText(QString::fromUtf8("sub/新規"));
  EXPECT_EQ(form.CheckLayoutName(), "");
  EXPECT_EQ(U8(LayoutFileNamePart(form.LayoutName())), "新規");
  SaveShot(form, "layout-file-dialog");
  form.LayoutFileList->setCurrentRow(0);
  EXPECT_EQ(form.LayoutFileEdit->text(), "old");
  EXPECT_TRUE(form.DeleteSelected());  // the first button (Yes) answers
  EXPECT_TRUE(form.Deleted());
  EXPECT_EQ(form.LayoutFileList->count(), 0);
}

TEST_F(LayoutForm, DeletingInTheDialogReportsEvenWhenCancelled) {
  auto f = Designer();
  std::ofstream(dir.Path() / "old.VQM") << "x";
  next = {false, "", 0, true};
  EXPECT_FALSE(f->OpenLayoutFile(0));
  EXPECT_EQ(f->ResultFlags(), lrDetailChanged);
}

}  // namespace
