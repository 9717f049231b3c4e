// The database definition applied to an open document: the dialog driven as a user drives it,
// then the level tables, the level sheets, the formulas, the layouts, the undo steps and the
// definition files checked, and a failing disk that must leave the work folder as it was.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"

#include "DocRoot.h"

#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "dialogs/ZoDBDefineForm.h"
#include "foundation/LayoutFile.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetFormula.h"
#include "support/LevelRows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <tuple>

using namespace testsupport;
using vela::TFileStep;
namespace fs = std::filesystem;

namespace {

using docroot::CloseAll;
using docroot::Open;

constexpr const char* kReorganise = "データベースが再編成されます。実行しますか？";
constexpr const char* kRegister = "データベース設定の変更を登録します。よろしいですか？";

// The sample estimate with, in place of the layout it ships, a document layout whose heading
// names 金額 and one naming 規格; no level shows it.
void AddHeadingLayout(const fs::path& work) {
  docroot::WithoutShippedLayout(work);
  TLayoutContents layout;
  layout.LayoutId = kEstimateLayoutId + 1;
  layout.CellAt(1, 1).ValueKind = 3;
  layout.CellAt(1, 1).Text = "=TITLE(!F0)";
  layout.CellAt(1, 2).ValueKind = 3;
  layout.CellAt(1, 2).Text = "=TITLE(!B0)";
  std::string error;
  EXPECT_TRUE(SaveLayoutFile(work / "A.VQM", layout, nullptr, &error)) << error;
}

// The sample opened in a main window, closed again at the end.
struct TSession : docroot::TOpenSample {
  TSession() : TOpenSample(AddHeadingLayout) {}
  std::tuple<TMainForm&, vela::ScriptedMessages&, TMDIChild&> Parts() { return {form, msgs, w}; }
};

// Every file of the folder with its bytes (the lock file aside).
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().filename().string().rfind("VELAOPEN", 0) != 0)
      files[e.path().filename().string()] = ReadFile(e.path());
  return files;
}

std::string LayoutText(const fs::path& file, int col) {
  TLayoutContents l;
  TLayoutReadOptions o;
  o.CallOwnPrint = false;
  EXPECT_TRUE(LoadLayout(file, l, o));
  const TLayoutCell* c = l.FindCell(1, col);
  return c ? c->Text : std::string();
}

void SelectColumn(TSpreadSheet& s, int col) {
  s.SetCurrentCell(col, 1, false, true);
  s.ExtendSelection({col, 1, col, s.RowCount() - 1});
}

// A formula text with every column reference ("C0", "F1") renumbered by the field map.
std::string Renumbered(const std::string& text, const std::function<int(int)>& map) {
  if (text.empty() || text[0] != '=') return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && text[j] >= 'A' && text[j] <= 'Z') ++j;
    if (j > i && j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      int field = 0;
      for (std::size_t k = i; k < j; ++k) field = field * 26 + (text[k] - 'A' + 1);
      out += ColumnLetters(map(field - 1) + 1);
    } else {
      out.append(text, i, j - i);
    }
    if (j == i) out += text[j++];
    i = j;
  }
  return out;
}

// A definition column gets its item name and kind as typed.
void NameColumn(TSpreadSheet& s, int col, const char* utf8Name, const char* utf8Kind) {
  s.InputCellText(drName, col, SJ(utf8Name), false);
  s.InputCellText(drKind, col, SJ(utf8Kind), false);
}

// The dialog run as the user runs it: `edit` works on it, then OK is pressed.
void Drive(testsupport::ScriptedDialogs& dialogs, const std::function<void(TZoDBDefineForm&)>& edit) {
  dialogs.On<TZoDBDefineForm>([edit](TZoDBDefineForm& d) {
    d.show();
    edit(d);
    QPushButton* ok = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("ＯＫ")) ok = b;
    EXPECT_NE(ok, nullptr);
    if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    return d.result();
  });
}

// A column メーカー inserted before 数量.
void InsertMaker(TZoDBDefineForm& d) {
  SelectColumn(d.Sheet(arMit), sfQuantity + 1);
  d.InsertColumnsCommand();
  NameColumn(d.Sheet(arMit), sfQuantity + 1, "メーカー", "<ﾃｷｽﾄ>");
}

double Num(TSpreadSheet* s, int row, int col) { return static_cast<double>(s->GetCell(row, col)->Value); }

constexpr int kTitleTotalRow = 7, kTitleTotalCol = 4;

}  // namespace

TEST(DBDefineApply, DeletingAColumnMovesEveryLevelsFieldsFormulasAndLayoutsAndSurvivesASave) {
  testsupport::ScriptedDialogs dialogs;
  TSession session;
  auto [form, msgs, w] = session.Parts();
  // An undoable edit before the command.
  w.PageCtrl(arMit)->setCurrentIndex(1);
  ASSERT_TRUE(w.RootSheet(arMit)->InputCellText(3, kFixedCols + sfNote, SJ("メモ"), true));
  w.RootSheet(arMit)->ClearRange({kFixedCols + sfNote, 3, kFixedCols + sfNote, 3}, 8);
  ASSERT_EQ(w.Document().UndoCtrlOf(arMit).Kind(), ukRange);
  w.Document().DiscardChanges();
  TDocumentNavigation(w).RefreshAllAreas(true);
  const TRows before = ReadRows(w.Document().Refer(arMit));
  ASSERT_FALSE(before.empty());

  Drive(dialogs, [](TZoDBDefineForm& d) {
    SelectColumn(d.Sheet(arMit), sfStandard + 1);
    d.DeleteColumnsCommand();
  });
  msgs.Answer(vela::mrYes);  // the registered column's data goes
  msgs.Answer(vela::mrYes);  // reorganise
  EXPECT_TRUE(w.ApplyDBDefine());
  const auto texts = msgs.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], kReorganise);

  // Definitions: 規格 gone, the fields right of it one to the left, the column formula too.
  EXPECT_EQ(U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(sfStandard)), "数量");
  EXPECT_EQ(U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(sfAmount - 1)), "金額");
  EXPECT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldFormula(sfAmount - 1), "=B0*D0");
  EXPECT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldUpperTotal(sfAmount - 1), sfAmount - 1);
  EXPECT_FALSE(w.Document().SheetCtrlOf(arMit).IsFieldDefined(sfNote));

  // Every level's rows: field f now holds what field f + 1 held.
  const TRows after = ReadRows(w.Document().Refer(arMit));
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [id, fields] : before) {
    SCOPED_TRACE(id);
    const auto map = [](int f) { return f > sfStandard ? f - 1 : f; };
    std::map<int, std::string> want;
    // Explicit formulas follow their columns.
    for (const auto& [f, text] : fields)
      if (f != sfStandard) want[map(f)] = Renumbered(text, map);
    EXPECT_EQ(after.at(id), want);
  }
  // The totals are what they were.
  EXPECT_DOUBLE_EQ(Num(w.Document().TitleSheet(), kTitleTotalRow, kTitleTotalCol), static_cast<double>(kSampleTotal));

  // The layout's heading follows 金額; the one naming the removed field shows "ZZ".
  EXPECT_EQ(LayoutText(w.Document().WorkFolder() / "A.VQM", 1), "=TITLE(!E0)");
  EXPECT_EQ(LayoutText(w.Document().WorkFolder() / "A.VQM", 2), "=TITLE(!ZZ0)");

  // The level sheets take the new columns; undo is gone, the document is modified.
  EXPECT_EQ(w.RootSheet(arMit)->ColCount(), 6 + kFixedCols);
  EXPECT_EQ(w.Document().UndoCtrlOf(arMit).Sheet(), nullptr);
  EXPECT_EQ(w.Document().UndoCtrlOf(arMit).Kind(), ukNone);
  EXPECT_TRUE(w.Document().Modified());
  EXPECT_FALSE(w.RootSheet(arMit)->Replaying());

  msgs.Clear();
  ASSERT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  CloseAll(form);
  TMDIChild& again = Open(form, session.doc);
  EXPECT_EQ(U8(again.Document().SheetCtrlOf(arMit).GetFieldTitle(sfStandard)), "数量");
  EXPECT_EQ(ReadRows(again.Document().Refer(arMit)), after);
  CloseAll(form);
}

TEST(DBDefineApply, InsertedMovedAndRenamedColumnsReachTheTablesAndTheTree) {
  testsupport::ScriptedDialogs dialogs;
  struct Case {
    const char* name;
    std::function<void(TZoDBDefineForm&)> edit;
    const char* question;
    // Old data field -> new data field of each value (-1: gone).
    std::function<int(int)> map;
  };
  const Case cases[] = {
      {"insert before 数量", InsertMaker, kReorganise, [](int f) { return f >= sfQuantity ? f + 1 : f; }},
      {"move 備考 before 規格",
       [](TZoDBDefineForm& d) { d.Sheet(arMit).ColumnsMoved(sfNote + 1, sfStandard + 1, 1); },
       kReorganise,
       [](int f) { return f == sfNote ? sfStandard : f >= sfStandard && f < sfNote ? f + 1 : f; }},
      {"rename 備考", [](TZoDBDefineForm& d) { d.Sheet(arMit).InputCellText(drName, sfNote + 1, SJ("摘要"), false); },
       kRegister, [](int f) { return f; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSession session;
    auto [form, msgs, w] = session.Parts();
    const TRows before = ReadRows(w.Document().Refer(arMit));
    Drive(dialogs, k.edit);
    msgs.Answer(vela::mrYes);
    EXPECT_TRUE(w.ApplyDBDefine());
    ASSERT_FALSE(msgs.Texts().empty());
    EXPECT_EQ(msgs.Texts().back(), k.question);
    TRows want;
    for (const auto& [id, fields] : before)
      for (const auto& [f, text] : fields) {
        want[id][k.map(f)] = Renumbered(text, k.map);
      }
    EXPECT_EQ(ReadRows(w.Document().Refer(arMit)), want);
    EXPECT_DOUBLE_EQ(Num(w.Document().TitleSheet(), kTitleTotalRow, kTitleTotalCol), static_cast<double>(kSampleTotal));
    // The tree still names its nodes after 品名.
    EXPECT_EQ(w.Document().Tree(arMit)->TableTextField(), std::to_string(k.map(sfName)));
  }
}

TEST(DBDefineApply, CancelOrNoChangeLeavesTheFolderAndUndoAlone) {
  testsupport::ScriptedDialogs dialogs;
  TSession session;
  auto [form, msgs, w] = session.Parts();
  const auto bytes = FolderBytes(w.Document().WorkFolder());
  dialogs.On<TZoDBDefineForm>([](TZoDBDefineForm&) { return int(QDialog::Rejected); });
  EXPECT_FALSE(w.ApplyDBDefine());
  Drive(dialogs, [](TZoDBDefineForm&) {});
  EXPECT_FALSE(w.ApplyDBDefine());
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_EQ(FolderBytes(w.Document().WorkFolder()), bytes);
  EXPECT_FALSE(w.Document().Modified());
}

// A disk that fails while the new layouts are written beside the old ones, after the new
// definition file was, at the commit of the second level table, after the first one's went
// through, or while the levels are rewritten (a full disk ends the table's transaction, and its
// room is free again): nothing of the work folder changes, the user is told, and the document
// goes on working.
TEST(DBDefineApply, AFailedWriteLeavesTheWorkFolderAsItWas) {
  testsupport::ScriptedDialogs dialogs;
  struct Case {
    TFileStep step;
    std::function<bool(const std::string& name)> fails;
  };
  const auto layout = [](const std::string& name) { return name == "A.VQM.NEW" || name.rfind(".A.VQM.", 0) == 0; };
  const Case cases[] = {{TFileStep::Write, layout},
                        {TFileStep::Sync, layout},
                        {TFileStep::Rename, layout},
                        {TFileStep::Commit, [](const std::string& name) { return name == "TANDATA.DB"; }},
                        {TFileStep::Row, [n = 0](const std::string& name) mutable {
                           return name == "MITDATA.DB" && ++n == 2;
                         }}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.step));
    TSession session;
    auto [form, msgs, w] = session.Parts();
    w.PageCtrl(arMit)->setCurrentIndex(1);
    const double total = Num(w.Document().TitleSheet(), kTitleTotalRow, kTitleTotalCol);
    const std::string shown = w.RootSheet(arMit)->GetCellInputText(3, kFixedCols + sfQuantity);
    ASSERT_FALSE(shown.empty());
    for (int area : {arTan, arSyn}) (void)w.RootSheet(area);  // the user has looked at every area
    // What the levels hold is written back first: that is the folder the user had.
    TDocumentNavigation(w).RefreshAllAreas(true);
    const auto bytes = FolderBytes(w.Document().WorkFolder());
    const TRows rows = ReadRows(w.Document().Refer(arMit));

    Drive(dialogs, [](TZoDBDefineForm& d) {
      SelectColumn(d.Sheet(arMit), sfStandard + 1);
      d.DeleteColumnsCommand();
    });
    msgs.Answer(vela::mrYes);
    msgs.Answer(vela::mrYes);
    bool definitionWritten = false;
    std::vector<std::string> commits;
    vela::TFileFaultHook old = vela::SetFileFaultHook([&](TFileStep s, const fs::path& p) {
      const std::string name = p.filename().string();
      if (name == "MITDEFINE.VQV.NEW" && s == TFileStep::Rename) definitionWritten = true;
      if (s == TFileStep::Commit && name.find("DATA.DB") != std::string::npos) commits.push_back(name);
      return s == k.step && k.fails(name) ? ENOSPC : 0;
    });
    EXPECT_FALSE(w.ApplyDBDefine());
    vela::SetFileFaultHook(std::move(old));
    EXPECT_EQ(definitionWritten, k.step != TFileStep::Row);
    if (k.step == TFileStep::Commit) {
      EXPECT_EQ(commits, (std::vector<std::string>{"MITDATA.DB", "TANDATA.DB"}));
    }

    ASSERT_EQ(msgs.Texts().size(), 3u);
    EXPECT_EQ(msgs.Texts()[2],
              "データベース設定を反映できませんでした。ディスクを確認してください。\r\n\r\n"
              "データは設定を変更する前の状態に戻しました。");
    EXPECT_EQ(FolderBytes(w.Document().WorkFolder()), bytes);
    EXPECT_EQ(U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(sfStandard)), "規格");
    EXPECT_EQ(ReadRows(w.Document().Refer(arMit)), rows);
    EXPECT_FALSE(w.RootSheet(arMit)->Replaying());
    EXPECT_EQ(w.RootSheet(arMit)->ColCount(), 7 + kFixedCols);
    EXPECT_EQ(w.RootSheet(arMit)->GetCellInputText(3, kFixedCols + sfQuantity), shown)
        << "the root level shows its rows again";
    EXPECT_DOUBLE_EQ(Num(w.Document().TitleSheet(), kTitleTotalRow, kTitleTotalCol), total);

    // Still usable: the same change goes through once the disk works.
    msgs.Clear();
    msgs.Answer(vela::mrYes);
    msgs.Answer(vela::mrYes);
    EXPECT_TRUE(w.ApplyDBDefine());
    EXPECT_EQ(U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(sfStandard)), "数量");
    EXPECT_EQ(LayoutText(w.Document().WorkFolder() / "A.VQM", 1), "=TITLE(!E0)");
  }
}

// Rows typed into a top level that the disk cannot take when the change begins: the area to be
// replayed holding them stops the change before anything is touched, another area holding them
// keeps them through a change that fails at a table's commit. Either way they stay in the sheet
// and reach the table once the disk works again.
TEST(DBDefineApply, AFailedChangeKeepsTheTopLevelsUnwrittenRows) {
  testsupport::ScriptedDialogs dialogs;
  struct Case {
    const char* name;
    int area;              // the area whose rows cannot be written
    const char* failedAt;  // a table whose commit fails too
    const char* message;
  };
  const Case cases[] = {
      {"the replayed area", arMit, nullptr,
       "入力したデータをディスクに書き込めないため、データベース設定を反映できませんでした。"
       "ディスクの空き容量を確認してください。\r\n\r\n"
       "入力したデータは画面に残っています。ディスクに書き込めるようになると書き込まれます。"},
      {"another area", arTan, "TANDATA.DB",
       "データベース設定を反映できませんでした。ディスクを確認してください。\r\n\r\n"
       "データは設定を変更する前の状態に戻しました。"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSession session;
    auto [form, msgs, w] = session.Parts();
    const std::string table = k.area == arMit ? "MITDATA.DB" : "TANDATA.DB";
    const int field = k.area == arMit ? sfNote : stUnitPrice;
    w.PageCtrl(k.area)->setCurrentIndex(1);
    TDocument& doc = w.Document();  // a lambda cannot take the structured binding itself
    const auto typed = [&] {
      int n = 0;
      for (const auto& [id, fields] : ReadRows(doc.Refer(k.area))) n += fields.count(field) && fields.at(field) == "99";
      return n;
    };
    ASSERT_EQ(typed(), 0);
    // The disk is full from the typing on.
    vela::TFileFaultHook old = vela::SetFileFaultHook([&](TFileStep s, const fs::path& p) {
      const std::string name = p.filename().string();
      if (s == TFileStep::Row && name == table) return ENOSPC;
      return s == TFileStep::Commit && k.failedAt && name == k.failedAt ? ENOSPC : 0;
    });
    TDBSheet* root = w.RootSheet(k.area);
    root->InputCellText(3, kFixedCols + field, "99", true);

    Drive(dialogs, [](TZoDBDefineForm& d) {
      SelectColumn(d.Sheet(arMit), sfStandard + 1);
      d.DeleteColumnsCommand();
    });
    msgs.Answer(vela::mrYes);
    msgs.Answer(vela::mrYes);
    EXPECT_FALSE(w.ApplyDBDefine());
    vela::SetFileFaultHook(std::move(old));
    ASSERT_FALSE(msgs.Texts().empty());
    EXPECT_EQ(msgs.Texts().back(), k.message);
    EXPECT_EQ(U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(sfStandard)), "規格");
    EXPECT_EQ(root->GetCellInputText(3, kFixedCols + field), "99") << "the rows stay in the sheet";

    TDocumentNavigation(w).RefreshAllAreas(true);
    EXPECT_EQ(typed(), 1);
  }
}

// The Settings menu's "データベース設定(&D)..." runs the dialog on the active document, and a
// new document without columns gets the same command.
TEST(DBDefineApply, TheMenuCommandRunsTheDialogOnTheActiveDocument) {
  testsupport::ScriptedDialogs dialogs;
  TSession session;
  auto [form, msgs, w] = session.Parts();
  form.MdiArea()->setActiveSubWindow(form.MdiArea()->subWindowList().back());
  int runs = 0;
  Drive(dialogs, [&](TZoDBDefineForm& d) {
    ++runs;
    // Typed into the item-name cell as the user types.
    TSpreadSheet& s = d.Sheet(arMit);
    d.activateWindow();
    (void)QTest::qWaitForWindowActive(&d);
    s.setFocus();
    s.SetCurrentCell(sfNote + 1, drName, true, true);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Memo"));
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  });
  QAction* action = form.Commands()->Action("VMSetDBDefine");
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  msgs.Answer(vela::mrYes);
  action->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldTitle(sfNote), "Memo");
  EXPECT_TRUE(w.Document().Modified());
  ASSERT_TRUE(form.DefineDatabase);
  form.DefineDatabase(&w);
  EXPECT_EQ(runs, 2);
}

// A new column with a formula: Yes to the period question puts "." into the empty cells of the
// column on every level's item rows, No leaves them empty.
TEST(DBDefineApply, AnAddedColumnFormulaFillsTheEmptyCellsOnlyWhenAsked) {
  testsupport::ScriptedDialogs dialogs;
  for (int answer : {vela::mrYes, vela::mrNo}) {
    SCOPED_TRACE(answer);
    TSession session;
    auto [form, msgs, w] = session.Parts();
    constexpr int kTax = sfNote + 1;
    Drive(dialogs, [](TZoDBDefineForm& d) {
      NameColumn(d.Sheet(arMit), kTax + 1, "税込", "<数値>");
      d.Sheet(arMit).InputCellText(drFormula, kTax + 1, "=F0*2", false);
    });
    msgs.Answer(answer);       // the period question
    msgs.Answer(vela::mrYes);  // register
    EXPECT_TRUE(w.ApplyDBDefine());
    ASSERT_EQ(msgs.Texts().size(), 2u);
    EXPECT_EQ(msgs.Texts()[0].rfind("計算式が追加されました。", 0), 0u);
    EXPECT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldFormula(kTax), "=F0*2");
    int items = 0, marked = 0;
    for (const auto& [id, fields] : ReadRows(w.Document().Refer(arMit))) {
      if (!fields.count(sfAmount) || fields.at(sfAmount) != ".") continue;  // an item row
      ++items;
      if (fields.count(kTax) && fields.at(kTax) == ".") ++marked;
    }
    EXPECT_GT(items, 10);
    EXPECT_EQ(marked, answer == vela::mrYes ? items : 0);
  }
}

TEST(DBDefineApply, ChangingTheTreeDisplayColumnRenamesTheNodes) {
  testsupport::ScriptedDialogs dialogs;
  TSession session;
  auto [form, msgs, w] = session.Parts();
  constexpr int kCode = sfNote + 1;
  Drive(dialogs, [](TZoDBDefineForm& d) {
    NameColumn(d.Sheet(arMit), kCode + 1, "コード", "<ﾃｷｽﾄ>");
    d.Sheet(arMit).InputCellText(drKind, sfName + 1, SJ("<ﾃｷｽﾄ>"), false);
    d.Sheet(arMit).InputCellText(drKind, kCode + 1, SJ("<ﾂﾘｰ表示>"), false);
  });
  msgs.Answer(vela::mrYes);
  EXPECT_TRUE(w.ApplyDBDefine());
  EXPECT_EQ(w.Document().Tree(arMit)->TableTextField(), std::to_string(kCode));
  // No row has a code yet: every node shows its LINE.
  const QTreeWidgetItem* top = w.Document().Tree(arMit)->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->childCount(), 0);
  EXPECT_EQ(top->child(0)->text(0).toStdString(), "(1)");
}

// The document tree is built once to walk the levels for a replay and once after it, or once
// for a new display column; a change that touches no row leaves it alone.
TEST(DBDefineApply, TheTreeIsBuiltOnceAfterTheChange) {
  testsupport::ScriptedDialogs dialogs;
  struct Case {
    const char* name;
    std::function<void(TZoDBDefineForm&)> edit;
    int builds;
    int questions = 1;
  };
  const Case cases[] = {
      {"a column inserted", InsertMaker, 2},
      {"the tree display column changed",
       [](TZoDBDefineForm& d) {
         NameColumn(d.Sheet(arMit), sfNote + 2, "コード", "<ﾃｷｽﾄ>");
         d.Sheet(arMit).InputCellText(drKind, sfName + 1, SJ("<ﾃｷｽﾄ>"), false);
         d.Sheet(arMit).InputCellText(drKind, sfNote + 2, SJ("<ﾂﾘｰ表示>"), false);
       },
       1},
      {"a column renamed",
       [](TZoDBDefineForm& d) { d.Sheet(arMit).InputCellText(drName, sfNote + 1, SJ("摘要"), false); }, 0},
      {"a column formula added",
       [](TZoDBDefineForm& d) {
         NameColumn(d.Sheet(arMit), sfNote + 2, "税込", "<数値>");
         d.Sheet(arMit).InputCellText(drFormula, sfNote + 2, "=F0*2", false);
       },
       2, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSession session;
    auto [form, msgs, w] = session.Parts();
    TLevelTree* tree = w.Document().Tree(arMit);
    int built = 0;
    const auto kept = tree->OnReBuildAfter;
    tree->OnReBuildAfter = [&](TCustomDBTreeView* t) {
      ++built;
      if (kept) kept(t);
    };
    Drive(dialogs, k.edit);
    for (int i = 0; i < k.questions; ++i) msgs.Answer(vela::mrYes);
    EXPECT_TRUE(w.ApplyDBDefine());
    EXPECT_EQ(built, k.builds);
    tree->OnReBuildAfter = kept;
  }
}

// Moving a reference column renumbers the reference rows, and the document's links keep
// pointing at the same reference items.
TEST(DBDefineApply, MovingAReferenceColumnKeepsTheDocumentsLinks) {
  testsupport::ScriptedDialogs dialogs;
  TSession session;
  auto [form, msgs, w] = session.Parts();
  const TRows before = ReadRows(w.Document().Refer(arTan));
  std::map<std::string, std::string> linkedBefore;  // document item -> reference item
  for (int f = 0; f < 7; ++f)
    if (const int field = w.Document().SheetCtrlOf(arMit).GetRefLinkField(f + kFixedCols, false); field >= 0)
      linkedBefore[U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(f))] = U8(w.Document().SheetCtrlOf(arTan).GetFieldTitle(field));
  ASSERT_FALSE(linkedBefore.empty());
  Drive(dialogs, [](TZoDBDefineForm& d) {
    ASSERT_TRUE(d.SetPage(arTan));
    d.Sheet(arTan).ColumnsMoved(stUnitPrice + 1, stStandard + 1, 1);
  });
  msgs.Answer(vela::mrYes);
  EXPECT_TRUE(w.ApplyDBDefine());
  EXPECT_EQ(U8(w.Document().SheetCtrlOf(arTan).GetFieldTitle(stStandard)), "単価");
  const auto map = [](int f) { return f == stUnitPrice ? stStandard : f >= stStandard && f < stUnitPrice ? f + 1 : f; };
  TRows want;
  for (const auto& [id, fields] : before)
    for (const auto& [f, text] : fields) want[id][map(f)] = Renumbered(text, map);
  EXPECT_EQ(ReadRows(w.Document().Refer(arTan)), want);
  std::map<std::string, std::string> linkedAfter;
  for (int f = 0; f < 7; ++f)
    if (const int field = w.Document().SheetCtrlOf(arMit).GetRefLinkField(f + kFixedCols, false); field >= 0)
      linkedAfter[U8(w.Document().SheetCtrlOf(arMit).GetFieldTitle(f))] = U8(w.Document().SheetCtrlOf(arTan).GetFieldTitle(field));
  EXPECT_EQ(linkedAfter, linkedBefore);
  EXPECT_DOUBLE_EQ(Num(w.Document().TitleSheet(), kTitleTotalRow, kTitleTotalCol), static_cast<double>(kSampleTotal));
}

// A rounding changed for level 3 re-rounds that column in the level-3 rows only.
TEST(DBDefineApply, ARoundingChangedForOneLevelReachesOnlyThatLevel) {
  testsupport::ScriptedDialogs dialogs;
  TSession session;
  auto [form, msgs, w] = session.Parts();
  // Level of every live data record, and the rounding code and value its 金額 cell holds.
  struct TAmount {
    int Level = 0;
    int Round = 0;
    std::string Value;
  };
  vela::TTable& mit = w.Document().Refer(arMit);  // a lambda may not name a structured binding (clang)
  const auto amounts = [&] {
    std::map<int, int> parents;
    std::map<int, TAmount> out;
    vela::TTable& t = mit;
    for (t.First(); !t.Eof(); t.Next()) {
      if (t.FieldByName("UNDO").AsInteger() != 0 || t.FieldByName("LINE").AsInteger() < 1) continue;
      const int id = t.FieldByName("ID").AsInteger();
      parents[id] = t.FieldByName("PARENT").AsInteger();
      TBlobCellRecord rec;
      ReadCellBlob(t.FieldByName(std::to_string(sfAmount)), rec);
      out[id] = {0, rec.RoundCode, rec.ValueText};
    }
    for (auto& [id, a] : out)
      for (int p = id; p != 0 && a.Level < 20; p = parents[p]) ++a.Level;
    return out;
  };
  const auto before = amounts();
  Drive(dialogs, [](TZoDBDefineForm& d) {
    ASSERT_TRUE(d.SetDefineTab(1));
    d.Sheet(arMit).InputCellText(drRoundFirst + 2, sfAmount + 1, SJ("整数第2位/切り捨て"), false);
  });
  msgs.Answer(vela::mrYes);  // values may change
  msgs.Answer(vela::mrYes);  // register
  EXPECT_TRUE(w.ApplyDBDefine());
  EXPECT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldLevelRound(sfAmount, 3), -13);
  EXPECT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldLevelRound(sfAmount, 2), 1);
  int third = 0;
  for (const auto& [id, a] : amounts()) {
    SCOPED_TRACE(id);
    if (a.Level == 3) {
      ++third;
      EXPECT_EQ(a.Round, -13);
    } else {
      EXPECT_EQ(a.Round, before.at(id).Round);
    }
  }
  EXPECT_GT(third, 5);
}

// A value in the last data field of a row falls off the edge when a column is inserted before
// it; a later deletion in the same definition does not bring it back, as the definitions do
// not come back either.
TEST(DBDefineApply, AReplayedInsertDropsWhatPassesTheLastDataField) {
  testsupport::ScriptedDialogs dialogs;
  constexpr int kLast = kDataFieldCount - 1;
  int id = -1;
  docroot::TOpenSample s([&id](const fs::path& work) {
    vela::TTable t(work, kAreaFiles[arMit].Table);
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      TBlobCellRecord name;
      ReadCellBlob(t.FieldByName(std::to_string(sfName)), name);
      if (name.InputText != SJ("養生")) continue;
      id = t.FieldByName("ID").AsInteger();
      TBlobCellRecord last;
      last.Kind = 3;
      last.InputText = last.ValueText = "edge";
      t.Edit();
      WriteCellBlob(t.FieldByName(std::to_string(kLast)), last);
      t.FieldByName("COUNT").SetAsInteger(kLast + kFixedCols);
      t.Post();
      return;
    }
    ADD_FAILURE() << "no row 養生";
  });
  ASSERT_GT(id, 0);
  ASSERT_EQ(ReadRows(s.w.Document().Refer(arMit)).at(id).at(kLast), "edge");
  Drive(dialogs, [](TZoDBDefineForm& d) {
    SelectColumn(d.Sheet(arMit), sfQuantity + 1);
    d.InsertColumnsCommand();
    NameColumn(d.Sheet(arMit), sfQuantity + 1, "メーカー", "<ﾃｷｽﾄ>");
    SelectColumn(d.Sheet(arMit), sfQuantity + 1);
    d.DeleteColumnsCommand();
  });
  s.msgs.Answer(vela::mrYes);
  s.msgs.Answer(vela::mrYes);
  EXPECT_TRUE(s.w.ApplyDBDefine());
  const auto row = ReadRows(s.w.Document().Refer(arMit)).at(id);
  EXPECT_EQ(row.count(kLast), 0u);
  EXPECT_EQ(row.at(sfName), SJ("養生"));
}
