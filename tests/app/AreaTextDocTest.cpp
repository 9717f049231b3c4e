// Import and export of area text from the menus of a document window over the sample: the
// dialogs answered as a user answers them, the files written, the tables filled.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"

#include "AreaTextSteps.h"
#include "DocRoot.h"

#include "data/LevelTables.h"
#include "dialogs/ImportSheet.h"
#include "dialogs/ZoExportForm.h"
#include "dialogs/ZoImportForm.h"
#include "dialogs/ZoImportSelectForm.h"
#include "foundation/WorkFolderNames.h"
#include "platform/FileAssociation.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheetCells.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <gtest/gtest.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using docroot::CloseAll;
using docroot::Open;
using docroot::TRoot;
using areatext::AnswerDialogs;
using areatext::ExportFromMenu;
using areatext::ImportFromMenu;
using areatext::Trigger;

int LiveRows(vela::TTable& t) {
  int n = 0;
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("LINE").AsInteger() >= 1 && t.FieldByName("UNDO").AsInteger() == 0) ++n;
  return n;
}

// Every row of the area deleted, as a user empties its sheets.
void DeleteAllRows(TMDIChild& w, int area) {
  TDocumentNavigation(w).CloseAreaLevels(area);
  vela::TTable& t = w.Document().Table(area);
  t.First();
  while (!t.Eof()) {
    if (t.FieldByName("LINE").AsInteger() >= 1)
      t.Delete();
    else
      t.Next();
  }
  w.Document().Tree(area)->RebuildTree();
  w.LoadRootSheet(area, true);
}

// The text carries no links: a row linked to a reference row (type 6) comes back as a normal
// row with its values.
std::string WithoutLinks(const std::string& text) {
  std::string out;
  for (std::size_t from = 0, at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
    std::string line = text.substr(from, at - from);
    const std::size_t a = line.find(',');
    const std::size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    if (b != std::string::npos && line[a + 1] != '"') {
      const int attr = std::stoi(line.substr(a + 1, b - a - 1));
      if ((attr & 0xFF) == 6) line.replace(a + 1, b - a - 1, std::to_string((attr & ~0xFF) | 2));
    }
    out += line + "\r\n";
  }
  return out;
}

double Num(TSpreadSheet* s, int row, int col) { return static_cast<double>(s->GetCell(row, col)->Value); }

}  // namespace

// Both areas of the sample leave through the menu, come back into a copy whose rows were all
// deleted, and leave again byte for byte the same but for the links; the totals come back.
TEST(AreaTextDocument, TheSampleLeavesAndComesBackUnchanged) {
  testsupport::ScriptedDialogs dialogs;
  TRoot r;
  const fs::path doc = r.Sample("sample.vlq");
  const fs::path copy = r.Sample("copy.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;

  TMDIChild& w = Open(form, doc);
  const double total = Num(w.Document().TitleSheet(), 7, 4);
  ASSERT_DOUBLE_EQ(total, static_cast<double>(kSampleTotal));
  std::string first[2];
  int rows[2];
  for (int area = 1; area <= 2; ++area) {
    SCOPED_TRACE(area);
    first[area - 1] = ExportFromMenu(form, dialogs, msgs, area, r.Docs() / ("AREA" + std::to_string(area)));
    rows[area - 1] = LiveRows(w.Document().Table(area - 1));
    EXPECT_TRUE(fs::exists(r.Docs() / ("AREA" + std::to_string(area) + ".CSV")));
    const std::string& text = first[area - 1];
    ASSERT_EQ(text.rfind("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",", 0), 0u) << U8(text);
    // Header and one line per row, each with the area's Mode.
    int lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, rows[area - 1] + 1);
    EXPECT_NE(text.find("," + std::to_string(area) + ",,,"), std::string::npos);
  }
  EXPECT_GT(rows[0], 10);
  EXPECT_FALSE(w.Document().Modified());

  TMDIChild& c = Open(form, copy);
  for (int area = 0; area < 2; ++area) DeleteAllRows(c, area);
  ASSERT_EQ(LiveRows(c.Document().Table(arMit)), 0);
  c.PageCtrl(arTan)->setCurrentIndex(1);
  for (int area = 1; area <= 2; ++area) {
    SCOPED_TRACE(area);
    ImportFromMenu(form, dialogs, msgs, r.Docs() / ("AREA" + std::to_string(area) + ".CSV"));
    ASSERT_EQ(msgs.Texts().size(), 1u);
    EXPECT_EQ(msgs.Texts()[0], std::string(area == 1 ? "書類" : "参照") + "シートにデータを追加します。\r\n\r\nよろしいですか？");
    EXPECT_EQ(LiveRows(c.Document().Table(area - 1)), rows[area - 1]);
    EXPECT_TRUE(c.Document().Modified());
    EXPECT_FALSE(c.Busy());
  }
  EXPECT_TRUE(c.Document().Tree(arMit)->HasRows());
  EXPECT_DOUBLE_EQ(Num(c.Document().TitleSheet(), 7, 4), total);
  for (int area = 1; area <= 2; ++area) {
    SCOPED_TRACE(area);
    EXPECT_EQ(U8(ExportFromMenu(form, dialogs, msgs, area, r.Docs() / ("BACK" + std::to_string(area) + ".CSV"))),
              U8(WithoutLinks(first[area - 1])));
  }
  msgs.Clear();
  msgs.Answer(vela::mrNo);  // the copy is not saved
  CloseAll(form);
}

namespace {

struct TStoredRow {
  int Id = 0, Parent = 0, Line = 0, Attr = 0;
  std::string Name;
};

std::vector<TStoredRow> RowsUnder(vela::TTable& t, int parent) {
  std::vector<TStoredRow> out;
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName("PARENT").AsInteger() != parent || t.FieldByName("LINE").AsInteger() < 1) continue;
    TBlobCellRecord rec;
    ReadCellBlob(t.FieldByName("0"), rec);
    out.push_back({t.FieldByName("ID").AsInteger(), parent, t.FieldByName("LINE").AsInteger(),
                   t.FieldByName("ATTR").AsInteger(), rec.InputText});
  }
  return out;
}

}  // namespace

// The level shown leaves alone (level order, refused by the import) and takes new rows below
// its last one; a bad line is logged and the log shown.
TEST(AreaTextDocument, TheShownLevelLeavesAloneAndTakesRowsBelowItsLast) {
  testsupport::ScriptedDialogs dialogs;
  TRoot r;
  const fs::path doc = r.Sample("sample.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  w.PageCtrl(arMit)->setCurrentIndex(1);
  docroot::DoubleClickRowHeader(w.LevelSheet(arMit, 1), 3);  // 建築工事
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  w.SetCurrentArea(arMit);
  TDBSheet* shown = w.LevelSheet(arMit, 2);
  const int owner = shown->OwnerId();
  const int lastRow = shown->LastRecord();
  const std::size_t before = RowsUnder(w.Document().Table(arMit), owner).size();

  const std::string level = ExportFromMenu(form, dialogs, msgs, 4, r.Docs() / "LEVEL.CSV");
  // Written level by level: the question says the file is not read back as the program's own text.
  EXPECT_EQ(msgs.Texts()[0], "書類シートの 2階層のデータをエクスポートします。\r\n\r\n" +
                                 testsupport::U8(TZoExportForm::LevelOrderNote()) + "\r\n\r\nよろしいですか？");
  int lines = 0;
  for (std::size_t at = level.find("\r\n"); at != std::string::npos; at = level.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, static_cast<int>(before) + 1);
  EXPECT_NE(level.find("\r\n2,4,,,-1,,,"), std::string::npos) << U8(level);

  dialogs.OnOpenFile([&r](const vela::TFileRequest&) {
    return QString::fromStdString((r.Docs() / "LEVEL.CSV").string());
  });
  AnswerDialogs(dialogs);
  msgs.Clear();
  Trigger(form, "VMDataImport");
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0], "階層順出力されたデータはインポートはできません。");
  EXPECT_EQ(RowsUnder(w.Document().Table(arMit), owner).size(), before);

  const fs::path in = r.Docs() / "IN.CSV";
  WriteFile(in, SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"品名\",\"数量\"\r\n"
                   "1,2,,,1,,,\"追加工事\",3\r\n1,2,,,1,,,\"閉じない\r\n2,2,,,1,,,\"明細\",2\r\n"));
  dialogs.OnOpenFile([in](const vela::TFileRequest&) { return QString::fromStdString(in.string()); });
  AnswerDialogs(dialogs, 0, 4);
  std::vector<QUrl> opened;
  const vela::TUrlOpener old = vela::SetUrlOpener([&opened](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  const int col = kFixedCols + sfQuantity;
  w.SetFocusArea(arMit, fkMit);
  shown->SetCurrentCell(col, 4, true, true);
  msgs.Clear();
  msgs.Answer(vela::mrYes);  // add the rows
  msgs.Answer(vela::mrYes);  // show the log
  Trigger(form, "VMDataImport");
  vela::SetUrlOpener(old);
  // The area's levels were closed for the rows; the user is back on their level and cell
  // (before the table is read below: the sheet follows its current record).
  docroot::ExpectOnCell(w, shown, 2, owner, col, 4, "imported");
  ASSERT_EQ(msgs.Texts().size(), 2u);
  EXPECT_EQ(msgs.Texts()[0], "書類シートの 2階層にデータを追加します。\r\n\r\nよろしいですか？");
  EXPECT_EQ(msgs.Texts()[1], "一部のデータがインポートできませんでした。\r\n\r\nエラーデータを表示しますか？");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), r.app / "LOG" / "IMPORT.TXT");
  EXPECT_NE(ReadFile(r.app / "LOG" / "IMPORT.TXT").find(SJ("閉じない")), std::string::npos);

  const std::vector<TStoredRow> level2 = RowsUnder(w.Document().Table(arMit), owner);
  ASSERT_EQ(level2.size(), before + 1);
  const TStoredRow& added = level2.back();
  EXPECT_EQ(added.Name, SJ("追加工事"));
  EXPECT_EQ(added.Line, lastRow - 2 + 1);
  EXPECT_EQ(added.Attr, rtLowerData);  // the next line went below it
  const std::vector<TStoredRow> level3 = RowsUnder(w.Document().Table(arMit), added.Id);
  ASSERT_EQ(level3.size(), 1u);
  EXPECT_EQ(level3[0].Name, SJ("明細"));
  EXPECT_EQ(level3[0].Line, 1);
  EXPECT_FALSE(w.Busy());
  EXPECT_EQ(form.ProgressSteps, 0);
  msgs.Clear();
  msgs.Answer(vela::mrNo);
  CloseAll(form);
}

// "再計算しますか？": Yes recalculates (with the window's own question) before writing, Cancel
// writes nothing.
TEST(AreaTextDocument, TheExportsRecalculationQuestion) {
  testsupport::ScriptedDialogs dialogs;
  TRoot r;
  const fs::path doc = r.Sample("sample.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  AnswerDialogs(dialogs, 2);
  const fs::path file = r.Docs() / "TAN.CSV";
  dialogs.OnSaveFile([file](const vela::TFileRequest&) { return QString::fromStdString(file.string()); });

  // Asked from a cell three levels down, which the user is on again afterwards.
  const int col = kFixedCols + sfQuantity;
  TDBSheet* level = docroot::ShowRowLevels(w, {3, 3}, col, 4);
  const int owner = level->OwnerId();
  auto onTheCell = [&] {
    EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 3);
    EXPECT_EQ(level->OwnerId(), owner);
    EXPECT_EQ(w.ActiveAreaSheet(w.CurrentArea(), false), level);
    EXPECT_EQ(level->CurrentCell().Left, col);
    EXPECT_EQ(level->CurrentCell().Top, 4);
  };
  msgs.Answer(vela::mrYes);
  msgs.Answer(vela::mrCancel);
  Trigger(form, "VMDataExport");
  EXPECT_EQ(msgs.Texts().size(), 2u);
  EXPECT_FALSE(fs::exists(file));
  onTheCell();

  msgs.Clear();
  msgs.Answer(vela::mrYes);
  msgs.Answer(vela::mrYes);
  msgs.Answer(vela::mrNo);  // without the rounding check
  Trigger(form, "VMDataExport");
  ASSERT_EQ(msgs.Texts().size(), 3u);
  EXPECT_EQ(msgs.Texts()[1], "再計算しますか？");
  EXPECT_EQ(msgs.Texts()[2].rfind("表示上の数値と計算上の数値とのチェックを含めて再計算しますか？", 0), 0u);
  onTheCell();
  EXPECT_EQ(ReadFile(file).rfind("\"Level\",", 0), 0u);
  EXPECT_NE(ReadFile(file).find("\r\n1,2,,,2,,,"), std::string::npos) << U8(ReadFile(file));

  // Cancel at the rounding question: nothing is written, the user is back on the cell too.
  fs::remove(file);
  msgs.Clear();
  msgs.Answer(vela::mrYes);
  msgs.Answer(vela::mrYes);
  msgs.Answer(vela::mrCancel);
  Trigger(form, "VMDataExport");
  EXPECT_EQ(msgs.Texts().size(), 3u);
  EXPECT_FALSE(fs::exists(file));
  onTheCell();
  CloseAll(form);
}

// The document area leaves through the menu and comes back into a copy emptied of its rows:
// 内装工事's amounts are their column formula again, and a changed quantity changes the amount.
// An amount that other text brings where the formula would stand is a number, shown apart.
TEST(AreaTextDocument, TheImportedEstimateComputesAsTheExportedOne) {
  testsupport::ScriptedDialogs dialogs;
  TRoot r;
  const fs::path doc = r.Sample("sample.vlq");
  const fs::path copy = r.Sample("copy.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  Open(form, doc);
  ExportFromMenu(form, dialogs, msgs, 1, r.Docs() / "AREA1");
  TMDIChild& c = Open(form, copy);
  DeleteAllRows(c, arMit);
  ImportFromMenu(form, dialogs, msgs, r.Docs() / "AREA1.CSV");
  EXPECT_DOUBLE_EQ(Num(c.Document().TitleSheet(), 7, 4), static_cast<double>(kSampleTotal));

  constexpr int kQty = kFixedCols + sfQuantity, kAmount = kFixedCols + sfAmount;
  TDBSheet* items = docroot::ShowRowLevels(c, {3, 4}, kQty, 3);  // 建築工事 / 内装工事
  ASSERT_EQ(items->GetCellInputText(3, kQty), "32");               // 石膏ボード, 680 a sheet
  EXPECT_EQ(items->GetCellInputText(3, kAmount), ".");
  ASSERT_TRUE(items->InputCellText(3, kQty, "10", true));
  EXPECT_DOUBLE_EQ(Num(items, 3, kAmount), 6800);
  TColor color = 0;
  const auto marked = [&](TSpreadSheet* s, int row) { return s->OnBackedColor(s, row, kAmount, color); };
  EXPECT_FALSE(marked(items, 3));
  // A number typed over the formula overrides it: shown apart.
  ASSERT_TRUE(items->InputCellText(4, kAmount, "5000", true));
  EXPECT_TRUE(marked(items, 4));
  EXPECT_EQ(color, 0xCFFFFFu);

  const fs::path other = r.Docs() / "OTHER.CSV";
  testsupport::WriteFile(other, SJ("床,3,100,300\r\n"));
  ImportFromMenu(form, dialogs, msgs, other, {"品名", "数量", "単価", "金額"});
  c.PageCtrl(arMit)->setCurrentIndex(1);
  TDBSheet* top = c.LevelSheet(arMit, 1);
  const int row = top->LastRecord();
  ASSERT_EQ(top->GetCellInputText(row, kFixedCols + sfName), SJ("床"));
  EXPECT_EQ(top->GetCellInputText(row, kAmount), "300");
  EXPECT_TRUE(marked(top, row));
  c.Document().DiscardChanges();
  msgs.Clear();
  msgs.Answer(vela::mrNo);
  CloseAll(form);
}
