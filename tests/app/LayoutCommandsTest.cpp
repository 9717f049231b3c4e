// The layout commands of the document window against the sample estimate: a layout designed
// from the menu, saved, chosen for a level, shown and printed through; the designer's result
// flags brought into the document; the attributes of the layout given back.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"
#include "CommandsFixture.h"
#include "DocRoot.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoLayoutFileForm.h"
#include "dialogs/ZoLayoutForm.h"
#include "dialogs/ZoLayoutSumForm.h"
#include "dialogs/ZoPrintEasySetForm.h"

#include "foundation/GridCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"
#include "sheet/ReportSheet.h"
#include "support/LayoutAnswers.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using cmdfix::Utf8;
// Field references in a layout are the field's name in square brackets: Ref("品名") gives "[品名]",
// which printing replaces with the record's value.
std::string Ref(const char* utf8) { return "[" + SJ(utf8) + "]"; }

// Gives the tool's standard output, or an empty string when it cannot start, runs past 60 seconds
// or ends with a nonzero exit code. Callers that look for text in the result therefore fail on an
// absent tool as well.
QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Layouts designed in a document whose levels have none yet.
class LayoutCommands : public cmdfix::Commands {
 protected:
  // The sample is built once for the suite, without a layout of its own, so the first layout a
  // test designs gets id 0.
  static void SetUpTestSuite() { BuildSample(docroot::WithoutShippedLayout); }
  TMDIChild& Open() {
    TMDIChild& w = OpenSample();
    ShowRoot(w);
    return w;
  }
  // Brings page 1 of arMit to the front, makes it the focused area and sets the current cell,
  // because the layout commands act on the level the user is on. The pending events are handled
  // last, so the window has settled before a command runs.
  void ShowRoot(TMDIChild& w) {
    w.PageCtrl(arMit)->setCurrentIndex(1);
    w.SetFocusArea(arMit, fkMit);
    w.RootSheet(arMit)->setFocus();
    w.RootSheet(arMit)->SetCurrentCell(3, 3, true, true);
    QApplication::processEvents();
  }
  // Runs a command as the Settings menu offers it.
  void Run(const char* name) {
    // The menu's opening handler runs first, so the enabled state checked below is the one it
    // leaves. A failed assertion here ends just this helper; the calling test goes on.
    form_->Commands()->MenuSetClick();
    QAction* a = form_->Commands()->Action(name);
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }

  // In the designer: a new layout "明細" with a title row, two detail rows and a footer that
  // prints a page total under 品名, saved.
  void DesignLayout(TZoLayoutForm& f) {
    dialogs.On<TZoLayoutFileForm>([](TZoLayoutFileForm& d) { return ChooseLayout(d, {true, SJ("明細"), 0, false}); });
    // The three value dialogs share one handler whose counter lives in the closure, so the answers
    // follow the order of the triggers: header 1, detail 2, footer 1. A fourth dialog would make
    // at() throw.
    std::vector<long double> counts{1, 2, 1};
    dialogs.On<TZoValueForm>([counts, i = 0](TZoValueForm& d) mutable { return EnterValue(d, counts.at(i++)); });
    f.AcFileNew->trigger();
    f.VMHeaderCount->trigger();
    f.VMDetailCount->trigger();
    f.VMFooterCount->trigger();
    TReportSheet& s = f.ReportSheet();
    s.InputCellText(1, 1, SJ("工事明細書"), true);
    s.SetCellString(11, 1, Ref("品名"));
    s.SetCellString(11, 2, Ref("数量"));
    s.SetCellString(11, 3, Ref("金額"));
    s.SetCellString(12, 1, Ref("規格"));
    dialogs.On<TZoLayoutSumForm>([](TZoLayoutSumForm& d) {
      d.show();
      // The click goes near the left edge because the middle of a wide button can lie beyond its
      // text. The index 2 chosen here is read back as PageTotalMode 2 when the layout is reopened.
      QTest::mouseClick(d.PageBtn[2], Qt::LeftButton, {}, QPoint(6, d.PageBtn[2]->height() / 2));
      d.PageComboBox->setCurrentIndex(d.PageComboBox->findText(QString::fromUtf8("[品名]")));
      d.PageEdit->setText(QString::fromUtf8("頁計"));
      SaveShot(d, "layout-sum-dialog");
      QTest::mouseClick(d.OKBtn, Qt::LeftButton);
      return d.result();
    });
    f.VMSheetTotal->trigger();
    f.show();
    SaveShot(f, "layout-designer-window");
    f.AcFileSave->trigger();
  }

  // A handler stays in force for later dialogs of its form until another On for that form replaces
  // it. Tests rely on both: one file-dialog handler serves two VMChangeLayout runs, and a new one
  // turns choosing into deleting.
  testsupport::ScriptedDialogs dialogs;
  vela::ScriptedMessages msgs_;
};

TEST_F(LayoutCommands, ADesignedLayoutIsChosenShownPrintedAndReopened) {
  TMDIChild& w = Open();
  dialogs.On<TZoLayoutForm>([this](TZoLayoutForm& f) {
    DesignLayout(f);
    return QDialog::Accepted;
  });
  msgs_.Answer(vela::mrNo);  // "レイアウト情報が変更されました。再計算しますか？"
  Run("VMSetLayout");
  ASSERT_EQ(msgs_.Texts(), std::vector<std::string>{"レイアウト情報が変更されました。再計算しますか？"});
  const fs::path file = w.Document().WorkFolder() / fs::path(u"明細.VQM");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(w.Document().VelaInfo().LayoutIdOfFile(file.filename().string()), 0);
  // The answer was No, yet the document counts as changed: adding a layout is a change by itself.
  EXPECT_TRUE(w.Document().Modified());

  // The level takes the layout: the file dialog lists it, the two questions are answered.
  ShowRoot(w);
  dialogs.On<TZoLayoutFileForm>([](TZoLayoutFileForm& d) {
    d.show();
    EXPECT_TRUE(d.cxLayoutTabControl->isHidden());
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("レイアウト変更"));
    EXPECT_EQ(d.LayoutFileList->count(), 1);
    d.LayoutFileList->setCurrentRow(0);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    return d.result();
  });
  msgs_.Clear();
  msgs_.Answer(vela::mrYes);
  msgs_.Answer(vela::mrOk);
  Run("VMChangeLayout");
  EXPECT_EQ(msgs_.Texts().size(), 2u);
  TDBSheet& sheet = *w.RootSheet(arMit);
  EXPECT_EQ(sheet.LayoutId(), 0);
  sheet.ReloadLayoutView(true);
  // The layout's two detail rows give a record two sheet rows.
  EXPECT_EQ(sheet.RowsPerRecord(), 2);
  SaveShot(w, "layout-level-sheet");

  // Choosing it again asks nothing.
  msgs_.Clear();
  // The file dialog handler from above picks row 0 again, the layout the level already has. No
  // answer is queued, and a question would be recorded in Texts.
  Run("VMChangeLayout");
  EXPECT_TRUE(msgs_.Texts().empty());

  // The level keeps its layout after it is left and shown again.
  TDocumentNavigation(w).RefreshAllAreas(false);
  w.LoadRootSheet(arMit, true);
  EXPECT_EQ(w.RootSheet(arMit)->LayoutId(), 0);

  // Printed through the layout: its title, the rows and the page total on the page.
  TReportSheet hidden;
  sheet.SetPrintLayoutSheet(&hidden);
  sheet.OnGetLayoutName = [&](TCustumDBSheet*) { return file; };
  const fs::path pdf = root_ / "level.pdf";
  int drawn = 0;
  {
    // The inner scope destroys the printer before pdftotext opens the file, since a PDF is
    // complete only once its writer has finished.
    auto printer = vela::MakePdfPrinter(pdf);
    vela::ApplyPaper(*printer, 9, 1);
    drawn = PrintSheetPages(sheet, *printer, vela::PageMetricsOf(*printer));
  }
  ASSERT_GE(drawn, 1);
  const QString text = RunTool("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
  EXPECT_TRUE(text.contains(QString::fromUtf8("工事明細書"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("頁計")));
  // This name comes from the sample's rows and not from the layout, so it proves that [品名] was
  // replaced by data.
  EXPECT_TRUE(text.contains(QString::fromUtf8("直接工事費")));
  if (const QByteArray shots = qgetenv("VELA_TEST_SHOTS"); !shots.isEmpty())
    RunTool("pdftoppm", {"-png", "-r", "60", QString::fromStdString(pdf.string()),
                         QString::fromLocal8Bit(shots) + "/layout-level-print"});

  // The designer opened again shows the same layout; closing it unsaved changes nothing.
  w.Document().DiscardChanges();
  dialogs.On<TZoLayoutForm>([this](TZoLayoutForm& f) {
    dialogs.On<TZoLayoutFileForm>([](TZoLayoutFileForm& d) { return ChooseLayout(d, {true, SJ("明細"), 0, false}); });
    EXPECT_TRUE(f.OpenLayoutFile(0));
    TReportSheet& s = f.ReportSheet();
    EXPECT_EQ(s.HeaderCount(), 1);
    EXPECT_EQ(s.DetailCount(), 2);
    EXPECT_EQ(s.FooterCount(), 1);
    EXPECT_EQ(s.GetCellText(11, 3), Ref("金額"));
    EXPECT_EQ(s.GetCellText(12, 1), Ref("規格"));
    EXPECT_EQ(Utf8(s.GetCellText(1, 1)), "工事明細書");
    EXPECT_EQ(s.PageTotalMode, 2);
    EXPECT_EQ(s.PageTotalCol, sfName);
    EXPECT_EQ(Utf8(s.PageTotalTitle), "頁計");
    return QDialog::Accepted;
  });
  msgs_.Clear();
  Run("VMSetLayout");
  EXPECT_TRUE(msgs_.Texts().empty());
  EXPECT_FALSE(w.Document().Modified());
}

TEST_F(LayoutCommands, ADeletedLayoutRecalculatesWithoutAsking) {
  TMDIChild& w = Open();
  dialogs.On<TZoLayoutForm>([this](TZoLayoutForm& f) {
    DesignLayout(f);
    return QDialog::Accepted;
  });
  msgs_.Answer(vela::mrNo);
  Run("VMSetLayout");
  ShowRoot(w);
  w.RootSheet(arMit)->SetCurrentCell(kFixedCols + sfQuantity, 3, true, true);
  dialogs.On<TZoLayoutForm>([&](TZoLayoutForm& f) {
    // The flags now ask the file dialog to delete the layout instead of opening it, so
    // OpenLayoutFile returns false and the file is gone while the designer is still open.
    dialogs.On<TZoLayoutFileForm>([](TZoLayoutFileForm& d) { return ChooseLayout(d, {false, SJ("明細"), 0, true}); });
    EXPECT_FALSE(f.OpenLayoutFile(0));
    EXPECT_FALSE(fs::exists(w.Document().WorkFolder() / fs::path(u"明細.VQM")));
    return QDialog::Accepted;
  });
  msgs_.Clear();
  w.Document().DiscardChanges();
  Run("VMSetLayout");
  // The deletion question is the sole message, which shows that nobody was asked about
  // recalculating.
  EXPECT_EQ(msgs_.Texts(), std::vector<std::string>{"レイアウトデータを削除します。よろしいですか？"});
  EXPECT_EQ(w.Document().VelaInfo().Layouts().Count(), 0);
  EXPECT_TRUE(w.Document().Modified());
}

// Closing the designer reloads or recalculates the levels; the user is back on the level and
// cell they were on, whether the document was recalculated or not.
TEST_F(LayoutCommands, ClosingTheDesignerBringsTheUserBackToTheirLevelAndCell) {
  TMDIChild& w = Open();
  const int col = kFixedCols + sfQuantity;
  TDBSheet* level = docroot::ShowRowLevels(w, {3, 3}, col, 4);
  // The owner's id is noted before the designer runs, because the level is reloaded afterwards and
  // the check has to recognise the same level by its id.
  const int owner = level->OwnerId();
  auto onTheCell = [&](const char* step) { docroot::ExpectOnCell(w, level, 3, owner, col, 4, step); };
  dialogs.On<TZoLayoutForm>([this](TZoLayoutForm& f) {
    DesignLayout(f);
    return QDialog::Accepted;
  });
  msgs_.Answer(vela::mrNo);  // "レイアウト情報が変更されました。再計算しますか？"
  Run("VMSetLayout");
  ASSERT_EQ(msgs_.Texts().size(), 1u);
  onTheCell("reloaded");

  // A deleted layout recalculates the document.
  dialogs.On<TZoLayoutForm>([&](TZoLayoutForm& f) {
    dialogs.On<TZoLayoutFileForm>([](TZoLayoutFileForm& d) { return ChooseLayout(d, {false, SJ("明細"), 0, true}); });
    EXPECT_FALSE(f.OpenLayoutFile(0));
    return QDialog::Accepted;
  });
  msgs_.Clear();
  Run("VMSetLayout");
  EXPECT_EQ(w.Document().VelaInfo().Layouts().Count(), 0);
  onTheCell("recalculated");
}

TEST_F(LayoutCommands, ResetToLayoutAsksAndGivesTheLayoutsAttributesBack) {
  TMDIChild& w = Open();
  TDBSheet& sheet = *w.RootSheet(arMit);
  const int col = kFixedCols + sfName;
  const int plain = sheet.Cells().FindCell(3, col) ? sheet.Cells().FindCell(3, col)->StyleIndex : 0;
  TAttribRecord bold = w.Document().GridCtrl().GetAttrib(plain);
  bold.FontStyle = 1;
  sheet.SetCellStyle(3, col, true, w.Document().GridCtrl().AddAttrib(bold));
  ASSERT_NE(sheet.Cells().FindCell(3, col)->StyleIndex, plain);

  w.Document().DiscardChanges();
  msgs_.Answer(vela::mrCancel);
  Run("VMDefaultLayout");
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_NE(sheet.Cells().FindCell(3, col)->StyleIndex, plain);
  msgs_.Answer(vela::mrOk);
  Run("VMDefaultLayout");
  EXPECT_EQ(msgs_.Texts().back(), "レイアウトの属性に戻します。よろしいですか？\r\n\r\n※表示属性は全てレイアウトの情報に戻ります。");
  EXPECT_TRUE(w.Document().Modified());
  // The cell gets the style of its column, and this need not equal the index it had before it was
  // made bold.
  EXPECT_EQ(sheet.Cells().FindCell(3, col)->StyleIndex, sheet.GetColumnStyle(col));
}

}  // namespace

namespace {

// The designer prints on the program's printer with the paper chosen there (A3 landscape here),
// not on a printer of its own.
TEST_F(LayoutCommands, TheDesignerPrintsOnTheProgramsPrinter) {
  Open();
  TPrinterObject& printer = ProgramPrinter();
  // The program's printer object is shared beyond this test, so the destructor puts its lister
  // back even when an assertion leaves early. p has to stay before list, since list is initialised
  // from it.
  struct TRestore {
    TPrinterObject& p;
    decltype(p.ListPrinters) list = p.ListPrinters;
    ~TRestore() { p.ListPrinters = list; }
  } restore{printer};
  // With the PDF printer as the sole choice the test needs no installed printer. The list is
  // refreshed from this function before index 0 is selected.
  printer.ListPrinters = [] { return std::vector<vela::TPrinterChoice>{{vela::PdfPrinterName(), true}}; };
  printer.Refresh();
  printer.SetPrinterIndex(0);
  printer.ApplyPaperSettings(8, 2);
  printer.CapturePrinterSettings();
  const fs::path pdf = root_ / "designer.pdf";
  dialogs.OnSaveFile([&](const vela::TFileRequest&) { return QString::fromStdString(pdf.string()); });
  dialogs.On<TZoLayoutForm>([&](TZoLayoutForm& f) {
    EXPECT_EQ(&f.Printer(), &printer);
    DesignLayout(f);
    dialogs.On<TZoPrintEasySetForm>([](TZoPrintEasySetForm& c) {
      c.OKBtnClick();
      return c.result();
    });
    f.PrintCommand();
    return QDialog::Accepted;
  });
  msgs_.Answer(vela::mrNo);  // "レイアウト情報が変更されました。再計算しますか？"
  Run("VMSetLayout");
  ASSERT_TRUE(fs::exists(pdf));
  const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf.string())});
  // A3 landscape is 420 by 297 mm; at 72 points to 25.4 mm that is 1190.55 by 841.89, or 1191 by
  // 842 rounded.
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+1191(\\.\\d+)? x 842(\\.\\d+)? pts"))) << info.toStdString();
}

}  // namespace
