// Printing from a document window as a user does: the File menu's print, preview, page setup
// and print range on the sample estimate, into PDF files read back as text and page counts.
#include "DocRoot.h"
#include "FormSetup.h"
#include "app/CalcMain.h"
#include "app/MDIChildNav.h"
#include "document/DocumentPack.h"
#include "document/EstimateLayout.h"
#include "app/MDIChild.h"
#include "app/MDIChildPopup.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"
#include "DocRoot.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "sheet/ReportSheet.h"
#include "controls/QeNumEdit.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoPageSetupForm.h"
#include "dialogs/ZoPreviewForm.h"
#include "dialogs/ZoPrintSetupForm.h"
#include "dialogs/ZoPrintingForm.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/PrintSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The sample estimate's document sheets, in tree order: the top level (the document's title), 建築工事 with its
// three sections, 電気設備工事 with its one.
const char* const kTreeOrder[] = {"内装改修工事", "建築工事", "仮設工事", "内装工事", "解体撤去工事", "電気設備工事", "電灯設備工事"};
const char* const kLevelOrder[] = {"内装改修工事", "建築工事", "電気設備工事", "仮設工事", "内装工事", "解体撤去工事", "電灯設備工事"};

// A layout for every document level in place of the shipped one: the level's title and the
// column titles above, the page number below, a page total on every page and a sheet total, as
// an estimator designs one.
void AddLayout(const fs::path& work) {
  docroot::WithoutShippedLayout(work);
  TGridCtrl ctrl;
  TSheetCtrl defs;
  ASSERT_TRUE(defs.LoadDefineFile(work / kAreaFiles[arMit].Define));
  TReportSheet designer;
  designer.SetGridCtrl(&ctrl);
  designer.DetailSheetCtrl = &defs;
  designer.SetTracking(true);
  designer.SetHeaderCount(2);
  designer.SetFooterCount(1);
  const char* const titles[] = {"品名", "規格", "数量", "単位", "単価", "金額"};
  const int widths[] = {5000, 3500, 1800, 1200, 2400, 2800};
  for (int c = 0; c < 6; ++c) {
    designer.SetColMmmWidth(c + 1, widths[c]);
    designer.InputCellText(2, c + 1, vela::SjisFromUtf8(titles[c]), true);
    designer.SetCellString(11, c + 1, "[" + vela::SjisFromUtf8(titles[c]) + "]");
  }
  designer.InputCellText(1, 1, "=TREE()", true);
  designer.InputCellText(1, 5, vela::SjisFromUtf8("御見積内訳書"), true);
  designer.InputCellText(21, 6, "=PAGE()", true);
  designer.LayoutFileId = 0;
  designer.PageTotalCol = 0;
  designer.SheetTotalCol = 0;
  designer.PageTotalMode = 2;
  designer.SheetTotalMode = 1;
  designer.PageTotalTitle = vela::SjisFromUtf8("頁計");
  designer.SheetTotalTitle = vela::SjisFromUtf8("合計");
  ASSERT_TRUE(designer.SaveToFile(work / "UCHIWAKE.VQM"));
  TVelaInfoCtrl info;
  info.ScanLayoutFiles(work);
  ASSERT_TRUE(info.LoadFromFile(work / kInfoFile));
  for (int level = 1; level <= 3; ++level) info.SetMitLevelLayout(level, 0);
  ASSERT_TRUE(info.SaveToFile(work / kInfoFile));
}

class PrintWindow : public ::testing::Test {
 protected:
  // Without the shipped layout its levels print as lists.
  virtual void Prepare(const fs::path& work) { docroot::WithoutShippedLayout(work); }
  void SetUp() override {
    app_ = dir_ / "App";
    fs::create_directories(app_ / "BIN");
    fs::create_directories(app_ / "MASTER");
    WriteFile(app_ / "BIN" / "velakt3", "");
    std::string error;
    const fs::path work = dir_ / "sample-src";
    ASSERT_TRUE(BuildSampleWorkFolder(work, &error)) << error;
    Prepare(work);
    TPackOptions options;
    options.AskOnFileError = false;
    ASSERT_EQ(PackWorkFolder(work, dir_ / "sample.vlq", options, &error), TPackResult::Saved) << error;
    form_ = std::make_unique<TMainForm>(formsetup::SetupFor(app_ / "BIN" / "velakt3", dir_ / "share"));
    form_->show();
    ASSERT_TRUE(form_->OpenDocument(dir_ / "sample.vlq"));
    w_ = form_->DocumentWindows().back();
    TPrinterObject& printer = ProgramPrinter();
    printer.ListPrinters = [] { return std::vector<vela::TPrinterChoice>{{vela::PdfPrinterName(), true}}; };
    printer.Refresh();
    printer.SetPrinterIndex(0);
    printer.CapturePrinterSettings();
    dialogs.OnSaveFile([this](const vela::TFileRequest&) { return QString::fromStdString(pdf_.string()); });
  }
  void TearDown() override {
    ProgramPrinter().ListPrinters = vela::AvailablePrinters;
    for (QMdiSubWindow* sub : form_->MdiArea()->subWindowList()) sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form_.reset();
  }
  void Trigger(const char* command) { form_->Commands()->Action(command)->trigger(); }
  // Prints with the dialog's choices set by choose; answers No to the recalculation.
  void PrintWith(const std::function<void(TZoPrintSetupForm&)>& choose, const char* file) {
    pdf_ = dir_ / file;
    dialogs.On<TZoPrintSetupForm>([&choose](TZoPrintSetupForm& f) {
      choose(f);
      return static_cast<int>(QDialog::Accepted);
    });
    messages_.Answer(vela::mrNo);
    Trigger("AcPrint");
  }
  // The document sheets printed from the top level, shown through its layout; each page's text.
  QStringList PrintFromTheTopLevel(const char* file) {
    w_->SelectArea(arMit, true, false);
    w_->PageCtrl(arMit)->setCurrentIndex(1);
    EXPECT_TRUE(w_->LevelSheet(arMit, 1)->IsLayoutView());
    PrintWith([](TZoPrintSetupForm& f) { EXPECT_EQ(f.GetTarget(), 1); }, file);
    return Pages(dir_ / file);
  }
  // Each page's text (pdftotext separates pages by form feeds).
  static QStringList Pages(const fs::path& file) {
    QStringList pages = PdfText(file).split(QChar('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
  }
  // The title each page's header starts with.
  static QStringList Titles(const QStringList& pages) {
    QStringList out;
    for (const QString& p : pages) {
      const QString first = p.trimmed().section('\n', 0, 0).trimmed();
      out << first.section(' ', 0, 0);
    }
    return out;
  }

  TempDir dir_;
  fs::path app_, pdf_;
  vela::ScriptedMessages messages_;
  testsupport::ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form_;
  TMDIChild* w_ = nullptr;
};

QStringList Utf8List(const char* const (&texts)[7]) {
  QStringList out;
  for (const char* t : texts) out << QString::fromUtf8(t);
  return out;
}

TEST_F(PrintWindow, TheDocumentSheetsPrintAsListsInTreeOrderAndInLevelOrder) {
  const int startPage = w_->PageCtrl(arMit)->currentIndex();
  for (const bool levelOrder : {false, true}) {
    const char* file = levelOrder ? "level.pdf" : "tree.pdf";
    PrintWith(
        [levelOrder](TZoPrintSetupForm& f) {
          f.SelectTarget(3);
          (levelOrder ? f.PrintLevelBtn : f.PrintTreeBtn)->setChecked(true);
        },
        file);
    ASSERT_TRUE(fs::exists(dir_ / file)) << file;
    EXPECT_FALSE(fs::exists(dir_ / (std::string(file) + ".part")));
    const QStringList pages = Pages(dir_ / file);
    // The 備考 column does not fit beside the others: the two sections with notes print it on
    // a page of their own beside their first.
    EXPECT_EQ(PdfPageCount(dir_ / file), 9);
    QStringList sheets = Titles(pages);
    sheets.removeDuplicates();
    EXPECT_EQ(sheets, Utf8List(levelOrder ? kLevelOrder : kTreeOrder));
    // Running page numbers from 1; each sheet's first page has the column titles, the typed
    // texts and the total row.
    for (int i = 0; i < pages.size(); ++i) {
      EXPECT_TRUE(pages[i].trimmed().section('\n', 0, 0).endsWith(QString::number(i + 1))) << i;
      if (i > 0 && Titles(pages)[i] == Titles(pages)[i - 1]) {
        EXPECT_TRUE(pages[i].contains(QString::fromUtf8("備考"))) << i;
        continue;
      }
      EXPECT_TRUE(pages[i].contains(QString::fromUtf8("品名"))) << i;
      EXPECT_TRUE(pages[i].contains(QString::fromUtf8("計"))) << i;
    }
    const QString all = pages.join('\n');
    EXPECT_TRUE(all.contains(QString::fromUtf8("既存床撤去")));
    EXPECT_TRUE(all.contains(QString::fromUtf8("床・壁")));
    EXPECT_TRUE(all.contains(QString::fromUtf8("搬入・養生")));
    EXPECT_TRUE(all.contains(QStringLiteral("861,311")) || all.contains(QStringLiteral("861311")));
    KeepPdfPages(dir_ / file, levelOrder ? "window-level-order" : "window-tree-order");
  }
  // The run walks the levels; the user ends where they started.
  EXPECT_EQ(w_->PageCtrl(arMit)->currentIndex(), startPage);
}

TEST_F(PrintWindow, PrintingFromALevelAsksWhatItMustAndComesBackToTheCell) {
  const int col = kFixedCols + sfQuantity;
  TDBSheet* level = docroot::ShowRowLevels(*w_, {3, 3}, col, 4);
  const int owner = level->OwnerId();
  for (const int answer : {vela::mrYes, vela::mrNo}) {
    messages_.Clear();
    pdf_ = dir_ / (answer == vela::mrYes ? "recalculated.pdf" : "as-is.pdf");
    dialogs.On<TZoPrintSetupForm>([](TZoPrintSetupForm& f) {
      f.SelectTarget(3);
      return static_cast<int>(QDialog::Accepted);
    });
    messages_.Answer(answer);
    if (answer == vela::mrYes) messages_.Answer(vela::mrNo);  // without the rounding check
    Trigger("AcPrint");
    EXPECT_TRUE(fs::exists(pdf_)) << answer;
    ASSERT_EQ(messages_.Texts().size(), answer == vela::mrYes ? 2u : 1u);
    EXPECT_EQ(messages_.Texts()[0], "再計算しますか？");
    if (answer == vela::mrYes) {
      EXPECT_EQ(messages_.Texts()[1].rfind("表示上の数値と計算上の数値とのチェックを含めて再計算しますか？", 0), 0u);
    }
    EXPECT_EQ(w_->CurrentArea(), arMit) << answer;
    EXPECT_EQ(w_->PageCtrl(arMit)->currentIndex(), 3) << answer;
    EXPECT_EQ(level->OwnerId(), owner) << answer;
    EXPECT_EQ(level->CurrentCell().Left, col) << answer;
    EXPECT_EQ(level->CurrentCell().Top, 4) << answer;
  }
}

TEST_F(PrintWindow, APageRangePrintsOnlyThosePagesNumberedFromTheStartNumber) {
  PrintWith(
      [](TZoPrintSetupForm& f) {
        f.SelectTarget(3);
        f.SelectPageMode(1);
        f.StartPageEdit->SetText("3");
        f.StopPageEdit->SetText("4");
        f.UserPageEdit->SetText("10");
      },
      "range.pdf");
  const QStringList pages = Pages(dir_ / "range.pdf");
  ASSERT_EQ(pages.size(), 2);
  // The third page is 仮設工事's first, the fourth the same rows' 備考 column.
  EXPECT_EQ(Titles(pages), (QStringList{QString::fromUtf8("仮設工事"), QString::fromUtf8("仮設工事")}));
  EXPECT_TRUE(pages[1].contains(QString::fromUtf8("搬入・養生")));
  EXPECT_TRUE(pages[0].trimmed().section('\n', 0, 0).endsWith(QStringLiteral("10")));
  EXPECT_TRUE(pages[1].trimmed().section('\n', 0, 0).endsWith(QStringLiteral("11")));
}

// The current sheet's selected rows, then the levels below them: 建築工事's row 仮設工事 and
// the sheet it owns, nothing of 内装工事 or 解体撤去工事.
TEST_F(PrintWindow, TheCurrentSheetsSelectedRowsPrintWithTheLevelsBelowThem) {
  TLevelTree::TNode* building = w_->Document().Tree(arMit)->GetFirstNode()->child(0);  // 建築工事
  w_->SelectArea(arMit, true, false);
  w_->Document().Tree(arMit)->SetSelected(building);
  TDocumentPopups(*w_).PopupItem("VPShowDownNode")->trigger();
  w_->PageCtrl(arMit)->setCurrentIndex(2);
  TDBSheet* sheet = w_->LevelSheet(arMit, 2);
  sheet->ExtendSelection(TGridRect{0, 3, sheet->ColCount() - 1, 3});
  ASSERT_EQ(sheet->GetRecordSelection().Left, 0);
  PrintWith(
      [](TZoPrintSetupForm& f) {
        EXPECT_EQ(f.GetTarget(), 1);
        f.SelectTarget(3);
        f.SelectPageMode(2);
        ASSERT_TRUE(f.CurrentRowBtn->isEnabled());
        ASSERT_TRUE(f.CurrentLowerBox->isEnabled());
        f.CurrentRowBtn->click();
        f.CurrentUpperBox->setChecked(true);
        f.CurrentLowerBox->setChecked(true);
      },
      "current.pdf");
  const QStringList pages = Pages(dir_ / "current.pdf");
  EXPECT_EQ(Titles(pages),
            (QStringList{QString::fromUtf8("建築工事"), QString::fromUtf8("仮設工事"), QString::fromUtf8("仮設工事")}));
  ASSERT_FALSE(pages.isEmpty());
  EXPECT_TRUE(pages[0].contains(QString::fromUtf8("仮設工事")));
  EXPECT_FALSE(pages[0].contains(QString::fromUtf8("内装工事")));
  EXPECT_FALSE(pages.join('\n').contains(QString::fromUtf8("石膏ボード")));  // 内装工事's rows
  // The run ends on the page it started from.
  EXPECT_EQ(w_->PageCtrl(arMit)->currentIndex(), 2);
}

TEST_F(PrintWindow, TheTitleSheetPrintsAsAJobOfItsOwn) {
  PrintWith([](TZoPrintSetupForm& f) { f.SelectTarget(0); }, "title.pdf");
  ASSERT_TRUE(fs::exists(dir_ / "title.pdf"));
  EXPECT_EQ(PdfPageCount(dir_ / "title.pdf"), 1);
  const QString text = PdfText(dir_ / "title.pdf");
  EXPECT_TRUE(text.contains(QString::fromUtf8("工事名称")));
  EXPECT_TRUE(text.contains(QStringLiteral("861,311")));
  KeepPdfPages(dir_ / "title.pdf", "window-title");
}

// The PDF's name is asked for beside the document, not in the program's folders or wherever
// the program was started.
TEST_F(PrintWindow, ThePdfsNameIsAskedForInTheDocumentsFolder) {
  QString offered;
  dialogs.OnSaveFile([&](const vela::TFileRequest& request) {
    offered = request.start;
    return QString::fromStdString(pdf_.string());
  });
  PrintWith([](TZoPrintSetupForm& f) { f.SelectTarget(0); }, "where.pdf");
  EXPECT_TRUE(fs::exists(dir_ / "where.pdf"));
  EXPECT_EQ(offered, QString::fromStdString(dir_.Path().string()));
}

TEST_F(PrintWindow, CancelStopsTheRunAndLeavesNoFile) {
  // キャンセル is pressed once the second page has been counted.
  struct TCancelAtSecondPage : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o->objectName() == QStringLiteral("PrintingNumber"))
        if (static_cast<QLabel*>(o)->text() == QStringLiteral("(2)"))
          if (auto* form = qobject_cast<TZoPrintingForm*>(static_cast<QWidget*>(o)->window()))
            QTest::mouseClick(form->PrintCancelBtn, Qt::LeftButton);
      return false;
    }
  } cancel;
  qApp->installEventFilter(&cancel);
  PrintWith([](TZoPrintSetupForm& f) { f.SelectTarget(3); }, "cancelled.pdf");
  qApp->removeEventFilter(&cancel);
  EXPECT_FALSE(fs::exists(dir_ / "cancelled.pdf"));
  EXPECT_FALSE(fs::exists(dir_ / "cancelled.pdf.part"));
  EXPECT_FALSE(ProgramPrinter().Printing);
  EXPECT_FALSE(w_->Busy());
}

// The PDF's name chosen in a folder that is not there: the print says so, and no page of it
// goes anywhere; the window is as before.
TEST_F(PrintWindow, APdfInAMissingFolderIsToldWithItsFileAndWhy) {
  PrintWith([](TZoPrintSetupForm& f) { f.SelectTarget(3); }, "missing/x.pdf");
  ASSERT_EQ(messages_.Texts().size(), 2u);  // the recalculation question, then the failure
  EXPECT_EQ(messages_.Texts()[1], "PDFファイルに印刷できません。\r\n\r\n[" + pdf_.string() +
                                      "]\r\n\r\n保存先のフォルダがありません。");
  EXPECT_EQ(messages_.Shown()[1].type, vela::mtError);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_FALSE(ProgramPrinter().Printing);
  EXPECT_FALSE(w_->Busy());
}

TEST_F(PrintWindow, CancelInThePrintDialogPrintsNothing) {
  pdf_ = dir_ / "none.pdf";
  dialogs.On<TZoPrintSetupForm>([](TZoPrintSetupForm&) { return static_cast<int>(QDialog::Rejected); });
  Trigger("AcPrint");
  EXPECT_FALSE(fs::exists(pdf_));
  EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(PrintWindow, ThePreviewStepsAndZoomsAndItsPrintButtonPrints) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(1);
  int steps = 0;
  QString firstText, lastText;
  dialogs.On<TZoPreviewForm>([&](TZoPreviewForm& f) {
    f.resize(900, 700);
    f.show();
    QApplication::processEvents();
    firstText = f.PageText();
    EXPECT_FALSE(f.PagePriorBtn->isEnabled());
    for (int z : {120, 140, 160}) {
      QTest::mouseClick(f.ZoomInBtn, Qt::LeftButton);
      EXPECT_EQ(f.Zoom(), z);
    }
    EXPECT_FALSE(f.ZoomInBtn->isEnabled());
    while (f.PageNextBtn->isEnabled() && steps < 20) {
      QTest::mouseClick(f.PageNextBtn, Qt::LeftButton);
      ++steps;
    }
    lastText = f.PageText();
    const QImage page = f.PageImage();
    EXPECT_FALSE(page.isNull());
    f.PrintBtnClick();
    return f.result();
  });
  pdf_ = dir_ / "from-preview.pdf";
  dialogs.On<TZoPrintSetupForm>([](TZoPrintSetupForm& f) {
    EXPECT_EQ(f.GetTarget(), 1);  // the shown level sheet, ruled on screen: through its layout
    return static_cast<int>(QDialog::Accepted);
  });
  messages_.Answer(vela::mrNo);
  Trigger("AcPreview");
  EXPECT_EQ(firstText, QStringLiteral("1/%1").arg(steps + 1));
  EXPECT_EQ(lastText, QStringLiteral("%1/%1").arg(steps + 1));
  EXPECT_TRUE(fs::exists(pdf_));
}

TEST_F(PrintWindow, PageSetupStoresTheTitleSheetsMarginsAndPaper) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(0);
  w_->Document().DiscardChanges();
  dialogs.On<TZoPageSetupForm>([](TZoPageSetupForm& f) {
    EXPECT_TRUE(f.LeftMarginEdit->isEnabled());
    EXPECT_TRUE(f.PaperSave->isEnabled());
    f.LeftMarginEdit->SetText("25.0");
    f.TopMarginEdit->SetText("0");
    f.OKBtnClick();  // a margin of 0 is refused, the dialog stays
    EXPECT_EQ(f.result(), 0);
    f.TopMarginEdit->SetText("12.5");
    f.LandscapeBtn->click();
    f.PaperSave->setChecked(true);
    f.OKBtnClick();
    return f.result();
  });
  Trigger("VMPageSetup");
  EXPECT_EQ(messages_.Texts().front(), "マージンの値が正しくありません。");
  EXPECT_EQ(w_->Document().TitleSheet()->PrintMargins()[0], 2500);
  EXPECT_EQ(w_->Document().TitleSheet()->PrintMargins()[1], 1250);
  EXPECT_EQ(w_->Document().TitleSheet()->PaperOrientation(), 2);
  EXPECT_TRUE(w_->Document().Modified());
}

// A level sheet in the plain view edits the area's margins and stores no paper; in the
// layout view the layout's margins are shown and not editable.
TEST_F(PrintWindow, PageSetupOfALevelSheetEditsTheAreasMargins) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(1);
  dialogs.On<TZoPageSetupForm>([](TZoPageSetupForm& f) {
    EXPECT_FALSE(f.PaperSave->isEnabled());
    EXPECT_TRUE(f.LeftMarginEdit->isEnabled());
    f.LeftMarginEdit->SetText("30.0");
    f.OKBtnClick();
    return f.result();
  });
  Trigger("VMPageSetup");
  EXPECT_EQ(w_->Document().SheetCtrlOf(arMit).Margins().Left, 3000);
  EXPECT_EQ(w_->Document().TitleSheet()->PrintMargins()[0], 500);
}

TEST_F(PrintWindow, ThePrintRangeIsSetFromTheSelectionAndClearedByAWholeSheetOrTheClearCommand) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(0);
  TSpreadSheet& title = *w_->Document().TitleSheet();
  title.ExtendSelection(TGridRect{3, 3, 5, 8});
  Trigger("VMPrintSelON");
  EXPECT_EQ(title.PrintArea(), (TGridRect{3, 3, 5, 8}));
  Trigger("VMPrintSelOFF");
  EXPECT_EQ(title.PrintArea(), (TGridRect{0, 0, 0, 0}));
  title.ExtendSelection(TGridRect{3, 3, 5, 8});
  Trigger("VMPrintSelON");
  title.ExtendSelection(TGridRect{0, 0, 10, 20});
  Trigger("VMPrintSelON");
  EXPECT_EQ(title.PrintArea(), (TGridRect{0, 0, 0, 0}));
}

class PrintLayoutWindow : public PrintWindow {
 protected:
  void Prepare(const fs::path& work) override { AddLayout(work); }
};

TEST_F(PrintLayoutWindow, TheDocumentSheetsPrintThroughTheirLayoutWithPageTotalsAndPageNumbers) {
  const QStringList pages = PrintFromTheTopLevel("layout.pdf");
  ASSERT_EQ(pages.size(), 7);
  for (int i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8("御見積内訳書"))) << i;
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8("頁計"))) << i;
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8("合計"))) << i;
    EXPECT_TRUE(pages[i].trimmed().endsWith(QString::number(i + 1))) << i;
  }
  EXPECT_TRUE(pages[2].contains(QString::fromUtf8("仮設工事")));
  EXPECT_TRUE(pages[2].contains(QString::fromUtf8("養生")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("861,311")));
  KeepPdfPages(dir_ / "layout.pdf", "window-layout");
}

// The sample as it ships: its levels print as a 内訳書.
class PrintSampleWindow : public PrintWindow {
 protected:
  void Prepare(const fs::path&) override {}
};

// Where the first page is inked across, in rows top..bottom (fractions of the height): the
// first and the last inked column as fractions of the width.
std::pair<double, double> InkSpan(const QImage& image, double top, double bottom) {
  const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
  int left = g.width(), right = -1;
  for (int y = static_cast<int>(top * g.height()); y < static_cast<int>(bottom * g.height()); ++y)
    for (int x = 0; x < g.width(); ++x)
      if (qGray(g.pixel(x, y)) < 160) left = std::min(left, x), right = std::max(right, x);
  return {static_cast<double>(left) / g.width(), static_cast<double>(right + 1) / g.width()};
}

// A4 across with margins of 12 and 10 mm: the ruled table runs from margin to margin, and the
// heading stands in the middle of it.
void ExpectTheFormFillsThePage(const fs::path& pdf) {
  const fs::path png = pdf.parent_path() / "first-page";
  RunTool("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdf.string()),
                       QString::fromStdString(png.string())});
  const QImage page(QString::fromStdString(png.string() + ".png"));
  ASSERT_FALSE(page.isNull());
  ASSERT_GT(page.width(), page.height());  // landscape
  const auto [left, right] = InkSpan(page, 0.15, 0.9);
  EXPECT_NEAR(left, 12.0 / 297, 0.01);
  EXPECT_NEAR(right, 287.0 / 297, 0.01);
  const auto [headLeft, headRight] = InkSpan(page, 0.0, 0.1);
  EXPECT_NEAR((headLeft + headRight) / 2, (left + right) / 2, 0.01);
}

TEST_F(PrintSampleWindow, TheDocumentSheetsPrintAsAnEstimateBreakdownWithHeadingsTotalsAndPageNumbers) {
  const QStringList pages = PrintFromTheTopLevel("estimate.pdf");
  ASSERT_EQ(pages.size(), 7);  // one page a level
  // The text without its spaces: the PDF places the letters of "内　訳　書" apart, it holds no space.
  const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
  const char* const headings[] = {"内訳書", "名称", "規格", "数量", "単位", "単価", "金額", "備考", "頁計", "合計"};
  for (int i = 0; i < pages.size(); ++i) {
    const QString text = squeezed(pages[i]);
    for (const char* h : headings) EXPECT_TRUE(text.contains(QString::fromUtf8(h))) << i << " " << h;
    EXPECT_TRUE(text.endsWith(QStringLiteral("-%1-").arg(i + 1))) << i;  // the page number at the foot
  }
  // The top level under the estimate's title, its amounts with separators; a level below under
  // its owning row's name with its quantities as typed.
  EXPECT_TRUE(pages[0].contains(QString::fromUtf8("内装改修工事")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("861,311")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("783,010")));
  const int interior = static_cast<int>(std::find_if(pages.begin(), pages.end(), [](const QString& p) {
                                          return p.contains(QString::fromUtf8("石膏ボード"));
                                        }) - pages.begin());
  ASSERT_LT(interior, pages.size());
  EXPECT_TRUE(pages[interior].contains(QString::fromUtf8("内装工事")));
  EXPECT_TRUE(pages[interior].contains(QStringLiteral("18.5")));
  EXPECT_TRUE(pages[interior].contains(QStringLiteral("125,800")));  // 18.5 × 6,800
  KeepPdfPages(dir_ / "estimate.pdf", "window-estimate");
  ExpectTheFormFillsThePage(dir_ / "estimate.pdf");
}

// A level printed through the 内訳書 prints on the layout's paper across: the dialog shows that
// orientation without offering 縦, and says why; a level printed as a list offers both.
TEST_F(PrintSampleWindow, PageSetupOfALayoutLevelSaysItsPaperIsTheLayouts) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(1);
  ASSERT_TRUE(w_->RootSheet(arMit)->IsLayoutView());
  bool shown = false;
  dialogs.On<TZoPageSetupForm>([&shown](TZoPageSetupForm& f) {
    shown = true;
    EXPECT_FALSE(f.PaperFixedNote->isHidden());
    EXPECT_TRUE(f.PaperFixedNote->text().contains(QString::fromUtf8("拡大・縮小されない")));
    EXPECT_TRUE(f.PaperFixedNote->text().contains(QString::fromUtf8("レイアウト設定")));
    EXPECT_FALSE(f.OrientationGroup->isEnabled());
    EXPECT_FALSE(f.PaperSizeBox->isEnabled());
    EXPECT_TRUE(f.LandscapeBtn->isChecked());
    f.OKBtnClick();
    return f.result();
  });
  Trigger("VMPageSetup");
  EXPECT_TRUE(shown);
}

TEST_F(PrintWindow, PageSetupOfAListLevelOffersBothOrientations) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(1);
  ASSERT_FALSE(w_->RootSheet(arMit)->IsLayoutView());
  dialogs.On<TZoPageSetupForm>([](TZoPageSetupForm& f) {
    EXPECT_TRUE(f.PaperFixedNote->isHidden());
    EXPECT_TRUE(f.OrientationGroup->isEnabled());
    return static_cast<int>(QDialog::Rejected);
  });
  Trigger("VMPageSetup");
}

// Where a page is dark, in bands across and down: the share of dark pixels in each.
std::vector<double> InkProfile(const QImage& image, bool rows, int bands) {
  const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<double> out(static_cast<std::size_t>(bands), 0);
  std::vector<int> count(static_cast<std::size_t>(bands), 0);
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x) {
      const int band = (rows ? y * bands / g.height() : x * bands / g.width());
      ++count[static_cast<std::size_t>(band)];
      if (qGray(g.pixel(x, y)) < 128) out[static_cast<std::size_t>(band)] += 1;
    }
  for (int i = 0; i < bands; ++i) out[static_cast<std::size_t>(i)] /= std::max(1, count[static_cast<std::size_t>(i)]);
  return out;
}

TEST_F(PrintLayoutWindow, PageSetupShowsTheLayoutsMarginsWithoutEditingThem) {
  w_->SelectArea(arMit, true, false);
  w_->PageCtrl(arMit)->setCurrentIndex(1);
  const TRect before = w_->Document().SheetCtrlOf(arMit).Margins();
  dialogs.On<TZoPageSetupForm>([](TZoPageSetupForm& f) {
    EXPECT_FALSE(f.LeftMarginEdit->isEnabled());
    EXPECT_FALSE(f.PaperSave->isEnabled());
    f.OKBtnClick();
    return f.result();
  });
  Trigger("VMPageSetup");
  EXPECT_EQ(w_->Document().SheetCtrlOf(arMit).Margins(), before);
}

TEST_F(PrintLayoutWindow, ThePreviewShowsThePagesThePdfHolds) {
  w_->SelectArea(arMit, true, false);
  TLevelTree::TNode* building = w_->Document().Tree(arMit)->GetFirstNode()->child(0);  // 建築工事
  w_->Document().Tree(arMit)->SetSelected(building);
  TDocumentPopups(*w_).PopupItem("VPShowDownNode")->trigger();
  w_->PageCtrl(arMit)->setCurrentIndex(2);
  ASSERT_EQ(w_->ActiveAreaSheet(arMit, false), TDocumentNavigation(*w_).FindLevelSheet(arMit, TCustomDBTreeView::GetNodeID(building)));
  QImage preview;
  dialogs.On<TZoPreviewForm>([&](TZoPreviewForm& f) {
    // Sized after it is shown: a dialog is fitted into the (small offscreen) screen when it
    // shows, and the comparison needs a page large enough for its rules.
    f.show();
    f.resize(1000, 1300);
    QSize last;
    for (int i = 0; i < 100; ++i) {
      QTest::qWait(10);
      const QSize now = f.PageImage().size();
      if (now == last && now.width() > 200) break;
      last = now;
    }
    preview = f.PageImage();
    f.PrintBtnClick();
    return f.result();
  });
  pdf_ = dir_ / "previewed.pdf";
  dialogs.On<TZoPrintSetupForm>([](TZoPrintSetupForm& f) {
    f.SelectPageMode(2);  // the current sheet only
    return static_cast<int>(QDialog::Accepted);
  });
  messages_.Answer(vela::mrNo);
  Trigger("AcPreview");
  ASSERT_FALSE(preview.isNull());
  ASSERT_EQ(PdfPageCount(pdf_), 1);
  const fs::path png = dir_ / "previewed";
  RunTool("pdftoppm", {"-png", "-r", "100", "-singlefile", QString::fromStdString(pdf_.string()),
                       QString::fromStdString(png.string())});
  QImage printed(QString::fromStdString(png.string() + ".png"));
  ASSERT_FALSE(printed.isNull());
  printed = printed.scaled(preview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  for (const bool rows : {true, false}) {
    const std::vector<double> a = InkProfile(preview, rows, 12), b = InkProfile(printed, rows, 12);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.02) << (rows ? "row band " : "column band ") << i;
  }
  EXPECT_TRUE(PdfText(pdf_).contains(QString::fromUtf8("仮設工事")));
  if (const QByteArray shots = qgetenv("VELA_TEST_SHOTS"); !shots.isEmpty())
    preview.save(QString::fromLocal8Bit(shots) + "/window-preview.png");
}

}  // namespace
