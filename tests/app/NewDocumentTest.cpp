// File > New: a document made from the templates the build ships, on a fresh program root.
#include "app/CalcMain.h"
#include "app/MDIChildNav.h"
#include "document/EstimateLayout.h"
#include "app/MDIChild.h"
#include "document/SampleDocument.h"
#include "DocRoot.h"
#include "DocumentFixtures.h"
#include "dialogs/ZoTemplateForm.h"

#include "controls/StatusProgressBar.h"
#include "data/DBSheet.h"
#include "data/DBTreeView.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A program root with the templates the build ships.
struct FreshRoot : docroot::TRoot {
  // ADD_FAILURE, unlike the ASSERT macros, returns nothing and so can stand in a constructor. The
  // test then runs on without its templates, so the reason printed here is the one to read first.
  FreshRoot() {
    std::string why;
    if (!MakeSampleTemplates(app / "TEMPLATE", &why)) ADD_FAILURE() << why;
  }
};

// The template form is given names in Shift-JIS without the extension, while the constants are
// UTF-8 file names, so the extension comes off first and the rest is converted.
std::string TemplateStem(const char* fileName) {
  return vela::SjisFromUtf8(fs::path(fileName).stem().string());
}

// The user picks the template and presses OK; the save dialog answers with `document`.
void DriveNew(testsupport::ScriptedDialogs& dialogs, const std::string& templateStem, const fs::path& document) {
  // Both handlers run later, inside AcFileNewExecute, when DriveNew has long returned. They
  // capture copies because the arguments are mostly temporaries that are gone by then.
  dialogs.OnSaveFile([document](const vela::TFileRequest&) {
    return QString::fromStdString(document.string());
  });
  dialogs.On<TZoTemplateForm>([templateStem](TZoTemplateForm& dialog) {
    dialog.SelectTemplate(templateStem);
    dialog.OKBtnClick();
    // Passes on the result the OK click left in the form instead of a fixed "accepted", so a form
    // that refuses the click is seen as refusing.
    return dialog.result();
  });
}

using docroot::CloseAll;

// A fresh root's main window and a document made there from the standard template.
struct TStandardNew {
  // The order of the members matters: form is built from r.Setup(), so r must come before it, and
  // being destroyed in reverse the window goes before the root folder it works in.
  testsupport::ScriptedDialogs dialogs;
  FreshRoot r;
  TMainForm form{r.Setup()};
  vela::ScriptedMessages msgs;
  // False when no window opened.
  bool Make(const char* fileName) {
    DriveNew(dialogs, TemplateStem(kStandardTemplateName), r.dir / fileName);
    // An empty hook: these tests do not look at the database definition. The first test below
    // counts the calls instead.
    form.DefineDatabase = [](TMDIChild*) {};
    // The answer is queued before the command, since the question comes up while AcFileNewExecute
    // is running.
    msgs.Answer(vela::mrYes);  // "データベースを作成します。よろしいですか？"
    form.AcFileNewExecute();
    // Reports only whether there is exactly one window. Callers assert on it before taking
    // DocumentWindows()[0] and print the messages received, which tell why nothing opened.
    return form.DocumentWindows().size() == 1;
  }
};

}  // namespace

// Goes the whole way through File > New: dialogs, question, window, first row written, close. The
// checks on the window come before any input, so they see the document as the template gave it.
TEST(NewDocument, TheStandardTemplateGivesADocumentThatCanBeFilledAndClosed) {
  testsupport::ScriptedDialogs dialogs;
  FreshRoot r;
  TMainForm form(r.Setup());
  // The extension is in lower case on purpose, for the title check below. The subfolder lets the
  // LastDialogFolder check tell the document's folder from the root.
  const fs::path document = r.dir / "docs" / "新築.vlq";
  fs::create_directories(document.parent_path());
  DriveNew(dialogs, TemplateStem(kStandardTemplateName), document);
  int definitions = 0;
  form.DefineDatabase = [&](TMDIChild*) { ++definitions; };
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);  // "データベースを作成します。よろしいですか？"
  form.AcFileNewExecute();
  // Has to be an ASSERT, because the next line takes the first window. A failure prints the
  // messages shown on the way.
  ASSERT_EQ(form.DocumentWindows().size(), 1u) << ::testing::PrintToString(msgs.Texts());
  TMDIChild& w = *form.DocumentWindows()[0];
  EXPECT_EQ(w.Document().OpenMode(), TOpenMode::NewDocument);
  // The save dialog's name gets the document extension in upper case.
  EXPECT_EQ(w.windowTitle().toStdString(), (document.parent_path() / "新築.VLQ").string());
  // Only the parent is compared: the work folder is a folder of its own under EXTRACT, and its
  // name is not fixed here.
  EXPECT_EQ(w.Document().WorkFolder().parent_path(), r.app / "EXTRACT");
  EXPECT_EQ(definitions, 0);  // the standard template defines its columns
  EXPECT_TRUE(form.ProgressBar()->isHidden());
  EXPECT_EQ(form.LastDialogFolder, document.parent_path());

  ASSERT_NE(w.RootSheet(arMit), nullptr);
  // Three steps bring a row into the document: the text goes into the cell, WriteCell takes the
  // cell over, and WriteLevel writes the level. The row ID above 0 that is checked next shows that
  // the row now has a record.
  w.RootSheet(arMit)->InputCellText(3, 3, vela::SjisFromUtf8("仮設工事"), true);
  w.RootSheet(arMit)->WriteCell(3, 3);
  ASSERT_TRUE(w.RootSheet(arMit)->WriteLevel(true));
  EXPECT_GT(w.RootSheet(arMit)->GetRowId(3), 0);
  EXPECT_EQ(vela::SjisToUtf8(w.RootSheet(arMit)->GetCellText(3, 3)), "仮設工事");

  CloseAll(form);
  EXPECT_TRUE(form.DocumentWindows().empty());
}

// The standard template is a clean estimate: the title sheet's headings without the sample's
// texts, no rows, the 内訳書 layout on its levels, and the columns' formats with separators.
TEST(NewDocument, TheStandardTemplateIsACleanEstimateWithItsLayoutAndColumnFormats) {
  TStandardNew n;
  ASSERT_TRUE(n.Make("clean.vlq")) << ::testing::PrintToString(n.msgs.Texts());
  TMainForm& form = n.form;
  TMDIChild& w = *form.DocumentWindows()[0];
  TSpreadSheet& title = *w.Document().TitleSheet();
  EXPECT_EQ(U8(title.GetCellText(3, 4)), "御　見　積　書");
  EXPECT_EQ(U8(title.GetCellText(6, 3)), "工事場所");
  // Row 7 is not in the list: its column 4 holds the estimate's amount, which the test of the
  // owning rows reads there.
  for (int row : {5, 6, 8, 9, 11, 12}) EXPECT_EQ(title.GetCellText(row, 4), "") << row;
  // Its pages are headed with the name the user gave, not with "(未定)".
  EXPECT_EQ(U8(w.Document().VelaInfo().MitTitle()), "clean");
  EXPECT_EQ(U8(w.RootSheet(arMit)->OnSheetTitle(w.RootSheet(arMit))), "clean");
  TDBSheet& root = *w.RootSheet(arMit);
  int lastCol = 0, lastRow = 0;
  // Fills both variables by reference. A last row below FixedRows() means that nothing but heading
  // rows is in use.
  root.GetUsedExtent(lastCol, lastRow);
  EXPECT_LT(lastRow, root.FixedRows());  // no rows
  EXPECT_TRUE(w.Document().VelaInfo().LayoutExists(kEstimateLayoutId));
  // The layout is checked in three places: it exists in the document, level 1 is assigned to it,
  // and the open sheet really shows it. Any one of them could be missing while the others hold.
  EXPECT_EQ(w.Document().VelaInfo().GetMitLevelLayout(1), kEstimateLayoutId);
  EXPECT_EQ(root.LayoutId(), kEstimateLayoutId);
  EXPECT_TRUE(root.IsLayoutView());

  // Rows count from 0 and the fixed ones come first, so FixedRows() is the first row that takes
  // data.
  const int row = root.FixedRows();
  ASSERT_TRUE(root.InputCellText(row, kFixedCols + sfName, vela::SjisFromUtf8("改修工事一式"), true));
  ASSERT_TRUE(root.InputCellText(row, kFixedCols + sfQuantity, "1234.5", true));
  ASSERT_TRUE(root.InputCellText(row, kFixedCols + sfUnitPrice, "24464000", true));
  EXPECT_EQ(root.GetCellDisplayText(row, kFixedCols + sfQuantity), "1,234.5");
  EXPECT_EQ(root.GetCellDisplayText(row, kFixedCols + sfUnitPrice), "24,464,000");
  // With the quantity back at 1 the amount must equal the unit price, 1 × 24,464,000. The amount
  // is never typed in, so this also shows that it is worked out anew when the quantity changes.
  ASSERT_TRUE(root.InputCellText(row, kFixedCols + sfQuantity, "1", true));
  EXPECT_EQ(root.GetCellDisplayText(row, kFixedCols + sfAmount), "24,464,000");
  CloseAll(form);
}

// A name code page 932 cannot hold heads the tree and the pages as near as the code page can
// write it, not as "(未定)".
TEST(NewDocument, ANameTheCodePageCannotHoldHeadsThePagesAsNearAsItCan) {
  TStandardNew n;
  ASSERT_TRUE(n.Make("Café改装.vlq")) << ::testing::PrintToString(n.msgs.Texts());
  TMDIChild& w = *n.form.DocumentWindows()[0];
  // The window title keeps the é, since it comes from the file's path. Only the strings held in
  // the code page, checked below, turn it into a plain e; 改装 has codes there and stays as it is.
  EXPECT_EQ(w.windowTitle().toStdString(), (n.r.dir / "Café改装.VLQ").string());
  EXPECT_EQ(U8(w.Document().VelaInfo().MitTitle()), "Cafe改装");
  EXPECT_EQ(U8(w.RootSheet(arMit)->OnSheetTitle(w.RootSheet(arMit))), "Cafe改装");
  // topLevelItem(0) gives null on an empty tree, so the count is asserted before it is used.
  ASSERT_GE(w.Document().Tree(arMit)->topLevelItemCount(), 1);
  EXPECT_EQ(w.Document().Tree(arMit)->topLevelItem(0)->text(0).toStdString(), "Cafe改装");
  CloseAll(n.form);
}

// The reference sheet's units and prices read as the levels' do: through the template's 単価表,
// prices with separators at the right, units centred.
TEST(NewDocument, TheStandardTemplatesReferenceSheetFormatsItsPricesAsTheLevelsDo) {
  TStandardNew n;
  ASSERT_TRUE(n.Make("prices.vlq")) << ::testing::PrintToString(n.msgs.Texts());
  TMDIChild& w = *n.form.DocumentWindows()[0];
  EXPECT_EQ(w.Document().VelaInfo().GetTanLevelLayout(1), kPriceListLayoutId);
  TDBSheet& prices = *w.RootSheet(arTan);
  TDBSheet& items = *w.RootSheet(arMit);
  // One row number serves both sheets, which counts on the items sheet having no more fixed rows
  // than the price sheet.
  const int row = prices.FixedRows();
  ASSERT_TRUE(prices.InputCellText(row, kFixedCols + stUnit, vela::SjisFromUtf8("㎡"), true));
  ASSERT_TRUE(prices.InputCellText(row, kFixedCols + stUnitPrice, "3200", true));
  ASSERT_TRUE(items.InputCellText(row, kFixedCols + sfUnit, vela::SjisFromUtf8("㎡"), true));
  ASSERT_TRUE(items.InputCellText(row, kFixedCols + sfUnitPrice, "3200", true));
  EXPECT_EQ(prices.GetCellDisplayText(row, kFixedCols + stUnitPrice), "3,200");
  const TGridCtrl& grid = w.Document().GridCtrl();
  // Looks up the justification through the cell's style index. The justifications are compared and
  // not the indices, as two sheets may use different formats that align alike. The cell must
  // exist, which the input above sees to.
  const auto justify = [&grid](TDBSheet& s, int row, int col) { return grid.GetJustify(s.GetCell(row, col)->StyleIndex); };
  EXPECT_EQ(justify(prices, row, kFixedCols + stUnitPrice), justify(items, row, kFixedCols + sfUnitPrice));
  EXPECT_EQ(justify(prices, row, kFixedCols + stUnit), justify(items, row, kFixedCols + sfUnit));
  // The mask keeps the low four bits. The remaining bits are covered by the comparison with the
  // items sheet just above.
  EXPECT_EQ(justify(prices, row, kFixedCols + stUnit) & 0x0F, 2);  // centred
  w.Document().DiscardChanges();
  CloseAll(n.form);
}

// Two levels made under a named row, as 下位階層へ移動 makes them: each owning row shows the
// amount of the level below it, up to the title's 見積金額, with nothing typed into it but its name.
TEST(NewDocument, OwningRowsOfTheStandardTemplateCarryTheirLevelsAmount) {
  TStandardNew n;
  ASSERT_TRUE(n.Make("levels.vlq")) << ::testing::PrintToString(n.msgs.Texts());
  TMainForm& form = n.form;
  vela::ScriptedMessages& msgs = n.msgs;
  TMDIChild& w = *form.DocumentWindows()[0];
  // Page 0 is the title page, so page n of the tab control shows level n.
  w.PageCtrl(arMit)->setCurrentIndex(1);
  const int name = kFixedCols + sfName, amount = kFixedCols + sfAmount;
  // An ASSERT inside a lambda leaves only the lambda. After a failed input the test itself goes
  // on, and later checks may fail as a consequence.
  auto enter = [](TDBSheet& s, int row, int col, const char* text) {
    ASSERT_TRUE(s.InputCellText(row, col, vela::SjisFromUtf8(text), true)) << text;
    s.WriteCell(row, col);
  };
  // Each round names row 3 of one level and opens the level below it by a double click on the row
  // header: page 1 leads to 2, page 2 to 3. Each new level asks its question once, hence one
  // answer per round.
  for (int page : {1, 2}) {
    enter(*w.LevelSheet(arMit, page), 3, name, page == 1 ? "建築工事" : "仮設工事");
    msgs.Answer(vela::mrYes);  // "下位データを作成します。よろしいですか？"
    docroot::DoubleClickRowHeader(w.LevelSheet(arMit, page), 3);
    // Stops the test if the level did not open, since the next round and the item rows rely on
    // being one page further down.
    ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), page + 1);
  }
  TDBSheet& items = *w.LevelSheet(arMit, 3);
  enter(items, 3, name, "養生");
  enter(items, 3, kFixedCols + sfQuantity, "12");
  enter(items, 3, kFixedCols + sfUnitPrice, "3450");
  enter(items, 4, name, "清掃片付け");
  enter(items, 4, kFixedCols + sfQuantity, "1");
  enter(items, 4, kFixedCols + sfUnitPrice, "15000");
  // 12 × 3450 = 41,400, and with 15,000 it makes 56,400. The same sum must arrive at every level
  // above, as each has a single owning row.
  constexpr double kLevel = 12 * 3450 + 15000;
  // LevelUp takes no area, so the window is told first which one is meant.
  w.SetCurrentArea(arMit);
  // Each step up is checked before the next one, from page 3 to 2, 1 and 0, so a failure shows at
  // which level the amount was lost.
  TDocumentNavigation(w).LevelUp();
  EXPECT_DOUBLE_EQ(static_cast<double>(w.LevelSheet(arMit, 2)->GetCell(3, amount)->Value), kLevel);
  TDocumentNavigation(w).LevelUp();
  EXPECT_DOUBLE_EQ(static_cast<double>(w.RootSheet(arMit)->GetCell(3, amount)->Value), kLevel);
  TDocumentNavigation(w).LevelUp();  // the title page
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(w.Document().TitleSheet()->GetCell(7, 4)->Value), kLevel);
  w.Document().DiscardChanges();
  CloseAll(form);
}

// The counterpart of the standard template: here the definition is expected to be asked for, once
// and for the new window.
TEST(NewDocument, TheBlankTemplateAsksForTheDatabaseDefinition) {
  testsupport::ScriptedDialogs dialogs;
  FreshRoot r;
  TMainForm form(r.Setup());
  const fs::path document = r.dir / "白紙の見積.vlq";
  DriveNew(dialogs, TemplateStem(kBlankTemplateName), document);
  std::vector<TMDIChild*> defined;
  form.DefineDatabase = [&](TMDIChild* w) { defined.push_back(w); };
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);
  form.AcFileNewExecute();
  ASSERT_EQ(form.DocumentWindows().size(), 1u) << ::testing::PrintToString(msgs.Texts());
  // Comparing the whole lists proves more than a count: the hook ran exactly once, and with the
  // window that was opened.
  EXPECT_EQ(defined, form.DocumentWindows());
  CloseAll(form);
}

// Two ways for the command to end without a document, on the same root, so that the last check
// covers what either of them might have left behind.
TEST(NewDocument, NoOnTheQuestionOrAVanishedTemplateOpensNothingAndLeavesNoFolder) {
  testsupport::ScriptedDialogs dialogs;
  FreshRoot r;
  TMainForm form(r.Setup());
  DriveNew(dialogs, TemplateStem(kStandardTemplateName), r.dir / "a.vlq");
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrNo);
  form.AcFileNewExecute();
  EXPECT_TRUE(form.DocumentWindows().empty());

  // Without this the texts of the first attempt would still be in the list that is checked below.
  msgs.Clear();
  // Only the template form is scripted anew; the answer for the save dialog is left as DriveNew
  // set it.
  dialogs.On<TZoTemplateForm>([&](TZoTemplateForm& dialog) {
    dialog.SelectTemplate(TemplateStem(kStandardTemplateName));
    // The file goes between the selection and OK, so the form could still list and select it, and
    // its absence is met only afterwards.
    fs::remove(r.app / "TEMPLATE" / fs::path(kStandardTemplateName));
    dialog.OKBtnClick();
    return dialog.result();
  });
  msgs.Answer(vela::mrYes);
  form.AcFileNewExecute();
  EXPECT_TRUE(form.DocumentWindows().empty());
  ASSERT_FALSE(msgs.Texts().empty());
  EXPECT_EQ(msgs.Texts().back(), "テンプレートファイルが見つかりません。");
  std::error_code ec;
  // With an error code is_empty returns false on failure, so an EXTRACT folder that does not exist
  // fails this check too.
  EXPECT_TRUE(fs::is_empty(r.app / "EXTRACT", ec));
}

TEST(NewDocument, TheFileMenuHasNewFirstWithCtrlN) {
  FreshRoot r;
  TMainForm form(r.Setup());
  // The list is a copy taken before the second AddFileNewAction, so its size can serve as the
  // earlier count.
  const QList<QAction*> actions = form.FileMenu()->actions();
  ASSERT_FALSE(actions.isEmpty());
  EXPECT_EQ(actions.first()->text().toStdString(), "新規作成(&N)...");
  EXPECT_EQ(actions.first()->shortcut(), QKeySequence(QKeySequence::New));
  form.AddFileNewAction();  // a second call adds nothing
  EXPECT_EQ(form.FileMenu()->actions().size(), actions.size());
}

// Registers an open document as a template twice, then makes a new document from it while the
// source is still open, so that both can be compared at the end.
TEST(NewDocument, ARegisteredTemplateKeepsTheTitleAndDropsTheRows) {
  testsupport::ScriptedDialogs dialogs;
  FreshRoot r;
  const fs::path doc = r.dir / "docs" / "見積.vlq";
  fs::create_directories(doc.parent_path());
  docfix::WriteDocument(doc);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  ASSERT_TRUE(form.OpenDocument(doc));
  TMDIChild& source = *form.DocumentWindows()[0];
  // Only 倉庫 is typed in the form; the extension .VQL is added on registering.
  const fs::path target = r.app / "TEMPLATE" / "倉庫.VQL";
  for (int round = 0; round < 2; ++round) {  // the second time over the first
    msgs.Clear();
    msgs.Answer(vela::mrYes);
    dialogs.On<TZoTemplateForm>([](TZoTemplateForm& dialog) {
      dialog.TemplateFileEdit->setText(QString::fromUtf8("倉庫"));
      dialog.OKBtnClick();
      return dialog.result();
    });
    source.RegisterTemplate();
    // Exactly one message per round: the question itself. An error or a second question would
    // raise the count.
    ASSERT_EQ(msgs.Texts().size(), 1u);
    EXPECT_EQ(msgs.Texts()[0], round == 0 ? "テンプレートへコピーします。よろしいですか？"
                                          : "既存のテンプレートへ上書きします。よろしいですか？");
    EXPECT_TRUE(fs::is_regular_file(target));
    // The source must stay usable after its files were copied, so its format table has to be open
    // again.
    EXPECT_TRUE(source.Document().AttribTable().Active());
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(r.app / "TEMPLATE", ec))  // no temporary file left
    EXPECT_EQ(e.path().extension(), ".VQL") << e.path();

  msgs.Clear();
  msgs.Answer(vela::mrYes);
  // Replaces the handler of the registering rounds, so the form now selects the template made
  // above.
  DriveNew(dialogs, vela::SjisFromUtf8("倉庫"), r.dir / "docs" / "新.vlq");
  form.AcFileNewExecute();
  ASSERT_EQ(form.DocumentWindows().size(), 2u) << ::testing::PrintToString(msgs.Texts());
  TMDIChild* made = nullptr;
  // Looks for the window that is not the source, and so does not depend on the order of the list.
  for (TMDIChild* w : form.DocumentWindows())
    if (w != &source) made = w;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(vela::SjisToUtf8(made->Document().TitleSheet()->GetCellText(3, 3)), "御見積書");
  // The same cell holds an item in a filled estimate; empty here means that the source's rows did
  // not come along.
  EXPECT_EQ(made->RootSheet(arMit)->GetCellText(3, 3), "");
  // Its tree and pages are headed with its own name, not the registered document's.
  EXPECT_EQ(U8(made->Document().VelaInfo().MitTitle()), "新");
  EXPECT_EQ(U8(made->RootSheet(arMit)->OnSheetTitle(made->RootSheet(arMit))), "新");
  EXPECT_EQ(U8(source.Document().VelaInfo().MitTitle()), "見積書");
  CloseAll(form);
}
