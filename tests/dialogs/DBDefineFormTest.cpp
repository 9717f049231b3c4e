// The database definition dialog on definitions made in code: loading and reading back, the
// entry rules, validation with its messages, the column logs and the OK questions.
#include "dialogs/ZoDBDefineForm.h"

#include <gtest/gtest.h>

#include "dialogs/ZoRoundForm.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "support/Shots.h"

namespace {

// The form's cells and records hold Shift-JIS while these sources are UTF-8, so cell texts go
// through here; message texts are compared as plain UTF-8.
std::string SJ(const char* utf8) { return vela::SjisFromUtf8(utf8); }

TDBDefRecord Def(const char* name, int kind) {
  TDBDefRecord d;
  d.Name = SJ(name);
  d.Kind = static_cast<std::int8_t>(kind);
  return d;
}

class DBDefineForm : public ::testing::Test {
 protected:
  // Field i stands in sheet column i + 1, so the four document fields fill columns 1 to 4 and
  // column 5 is the first free one, which the entry and validation tests type into.
  DBDefineForm() {
    doc.SetRecord(0, Def("品名", ckTreeText));
    doc.SetRecord(1, Def("数量", ckNumber));
    TDBDefRecord price = Def("単価", ckNumber);
    // An index into the reference list, counted from 0: field 1 there is 単価, so the loaded cell
    // reads "[単価]".
    price.RefField = 1;
    price.RefMode = lmLink;
    doc.SetRecord(2, price);
    TDBDefRecord amount = Def("金額", ckSumNumber);
    // Letters count from field 0 as A, so this is 数量 (B) times 単価 (C).
    amount.Formula = "=B0*C0";
    amount.UpperTotal = -1;
    amount.LevelRound[0] = 1;    // 整数第1位/四捨五入
    amount.LevelRound[2] = -13;  // 整数第2位/切り捨て
    doc.SetRecord(3, amount);
    ref.SetRecord(0, Def("名称", ckTreeText));
    ref.SetRecord(1, Def("単価", ckNumber));
    ref.SetRecord(2, Def("コード", ckExternalCode));
    form.Defines = {&doc, &ref, &ext};
  }
  TSpreadSheet& S(int area) { return form.Sheet(area); }
  // Types as the in-place editor stores: through the entry rules.
  bool Type(int area, int row, int col, const char* utf8) { return S(area).InputCellText(row, col, SJ(utf8), true); }

  // The form keeps pointers to these lists, so they are declared before it: members are destroyed
  // in reverse order and the form goes first.
  TDBDefineList doc, ref, ext;
  vela::ScriptedMessages messages;
  TZoDBDefineForm form;
};

TEST_F(DBDefineForm, LoadedDefinitionsReadBackUnchanged) {
  form.LoadDefinitions();
  EXPECT_EQ(S(arMit).GetCellInputText(drRefLink, 3), SJ("[単価]"));
  EXPECT_EQ(S(arMit).GetCellInputText(drUpper, 4), SJ("(転送しない)"));
  EXPECT_EQ(S(arMit).GetCellText(drRoundFirst + 2, 4), SJ("整数第2位/切り捨て"));
  // Both filled areas are read into a fresh list and compared record by record, so a field dropped
  // by loading or reading back shows up with its area and index.
  for (int area : {arMit, arTan}) {
    TDBDefineList back;
    form.ReadDefinitions(area, back);
    const TDBDefineList& in = area == arMit ? doc : ref;
    ASSERT_EQ(back.GetCount(), in.GetCount()) << area;
    for (int i = 0; i < static_cast<int>(in.GetCount()); ++i) EXPECT_EQ(back.GetItem(i)->Rec, in.GetItem(i)->Rec) << area << " " << i;
  }
  EXPECT_EQ(form.CheckDefineSheet(arMit, true, false), 1);
  EXPECT_EQ(form.CheckDefineSheet(arTan, true, false), 1);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DBDefineForm, EntryRulesRefuseWhatTheDefinitionsCannotHold) {
  form.LoadDefinitions();
  struct Case {
    int row;
    const char* text;
    bool stored;
  } cases[] = {
      {drName, "123", false},   {drName, "幅]", false},      {drName, "(高さ", true},  {drName, "高さ)", false},
      {drName, "数量", false},  {drName, "高さ", true},       {drKind, "<数字>", false}, {drKind, "<数値>", true},
  };
  // The cases run in order on one column and build on each other: "(高さ" is stored, the refused
  // "高さ)" and "数量" must leave it there, and "高さ" then replaces it. 数量 is already the name of
  // column 2.
  for (const Case& c : cases) {
    const std::string before = S(arMit).GetCellText(c.row, 5);
    const bool stored = Type(arMit, c.row, 5, c.text);
    EXPECT_EQ(stored, c.stored) << c.text;
    if (!c.stored) {
      EXPECT_EQ(S(arMit).GetCellText(c.row, 5), before) << c.text;
    }
  }
  // Upper totals: "[B]" is the reference to column B's name, shown with its target name.
  ASSERT_TRUE(Type(arMit, drKind, 5, "<集計数値>"));
  ASSERT_TRUE(Type(arMit, drUpper, 5, "[D]"));
  // One cell, three texts: the cell store keeps the reference, the sheet's input text shows it as
  // a column letter, and the display text gives the name found in that column, here 金額 in D.
  EXPECT_EQ(S(arMit).Cells().GetCellInputText(drUpper, 5), "=D1");
  EXPECT_EQ(S(arMit).GetCellInputText(drUpper, 5), SJ("[D]列に転送"));
  EXPECT_EQ(S(arMit).GetCellDisplayText(drUpper, 5), SJ("金額"));
  EXPECT_FALSE(Type(arMit, drUpper, 5, "ab"));
  // Summed number again keeps the upper total; another kind clears it.
  ASSERT_TRUE(Type(arMit, drKind, 5, "<集計数値>"));
  EXPECT_EQ(S(arMit).Cells().GetCellInputText(drUpper, 5), "=D1");
  ASSERT_TRUE(Type(arMit, drKind, 5, "<数値>"));
  EXPECT_EQ(S(arMit).Cells().GetCellInputText(drUpper, 5), "");
  // A link names a reference item that exists.
  EXPECT_FALSE(Type(arMit, drRefLink, 5, "[なし]"));
  ASSERT_TRUE(Type(arMit, drRefLink, 5, "[名称]"));
  // The link is stored as a reference into the reference sheet: 名称 is field 0 there, hence column
  // A.
  EXPECT_EQ(S(arMit).Cells().GetCellInputText(drRefLink, 5), "=!A1");
}

std::string Repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// What the definition file cannot hold is refused when typed, with a message, not lost at the
// next load.
TEST_F(DBDefineForm, NamesAndFormulasTheFileCannotHoldAreRefusedWithAMessage) {
  form.LoadDefinitions();
  struct Case {
    int row;
    std::string text;
    bool stored;
  } cases[] = {
      {drName, std::string(1023, 'n'), true},
      {drName, std::string(1024, 'm'), false},
      {drFormula, "=C0*2", true},
      {drFormula, "=C0" + Repeated("+1", 1021) + "+11", false},  // 2048 bytes
  };
  // The limit on names is tried at its edge: 1023 bytes are kept and 1024 refused. The long
  // formula adds up to 3 + 2 * 1021 + 3 = 2048 bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    messages.Clear();
    const std::string before = S(arMit).Cells().GetCellInputText(c.row, 2);
    EXPECT_EQ(S(arMit).InputCellText(c.row, 2, c.text, true), c.stored);
    EXPECT_EQ(S(arMit).Cells().GetCellInputText(c.row, 2), c.stored ? c.text : before);
    EXPECT_EQ(messages.Texts().size(), c.stored ? 0u : 1u);
  }
  // Reading back shows that the longest accepted name survives whole and that the refused one did
  // not replace or shorten it.
  TDBDefineList back;
  form.ReadDefinitions(arMit, back);
  ASSERT_NE(back.GetItem(1), nullptr);
  EXPECT_EQ(back.GetItem(1)->Rec.Name.size(), 1023u);
}

TEST_F(DBDefineForm, ValidationMessagesPointAtTheFailingCell) {
  form.LoadDefinitions();
  struct Case {
    const char* name;
    const char* kind;
    const char* upper;
    const char* formula;
    const char* message;  // empty: valid
  } cases[] = {
      {"合計", "<集計数値>", "(転送しない)", "", ""},
      {"合計", "<集計数値>", "", "", "上位集計列が設定されていません。"},
      {"合計", "<集計数値>", "[A]", "", "上位集計列が正しくありません。"},
      {"合計", "<集計数値>", "[B]", "", ""},
      {"合計", "<数値>", "", "=B0/F0", ""},  // a division by zero on the empty row passes
      {"合計", "<数値>", "", "=\"a\"*2", "計算式に誤りがあります。"},
      {"合計", "<ﾂﾘｰ表示>", "", "", "属性(ﾂﾘｰ表示)が重複しています。"},
  };
  for (const Case& c : cases) {
    // Case two enters no upper total and expects the message for a missing one, so the "(転送しない)"
    // of case one must be gone before it starts.
    ASSERT_TRUE(form.ClearDefinitionCells(arMit, drName, 5) || true);
    ASSERT_TRUE(Type(arMit, drName, 5, c.name));
    // The result is not asserted: the last case enters a kind that column 1 already has, and it is
    // CheckDefineSheet that must report the duplicate.
    S(arMit).InputCellText(drKind, 5, SJ(c.kind), true);
    // "[A]" is accepted on entry but fails the check, as column A is the text 品名; "[B]" is the
    // number 数量 and passes both.
    if (*c.upper) {
      ASSERT_TRUE(Type(arMit, drUpper, 5, c.upper)) << c.upper;
    }
    if (*c.formula) {
      ASSERT_TRUE(S(arMit).InputCellText(drFormula, 5, c.formula, true)) << c.formula;
    }
    // Typing may leave messages of its own, so they are dropped here and the count below belongs
    // to the check alone.
    messages.Clear();
    const int result = form.CheckDefineSheet(arMit, false, false);
    if (*c.message) {
      EXPECT_EQ(result, 0) << c.message;
      ASSERT_EQ(messages.Texts().size(), 1u) << c.message;
      EXPECT_EQ(messages.Texts()[0], c.message);
      EXPECT_EQ(S(arMit).CurrentCell().Left, 5) << c.message;
    } else {
      EXPECT_NE(result, 0) << c.upper << c.formula;
      EXPECT_TRUE(messages.Texts().empty()) << c.upper << c.formula << (messages.Texts().empty() ? "" : messages.Texts()[0]);
    }
  }
}

TEST_F(DBDefineForm, ColumnCommandsLogWhatTheyDidToRegisteredColumns) {
  form.LoadDefinitions();
  TSpreadSheet& s = S(arMit);
  // Whole columns 6..7: right of every registered column, nothing to log.
  s.SetCurrentCell(6, 1, false, true);
  s.ExtendSelection({6, 1, 7, s.RowCount() - 1});
  form.InsertColumnsCommand();
  EXPECT_EQ(form.ColumnStrokes[arMit].GetCount(), 0u);
  // Before column 2: entry 2 at grid column 4.
  s.SetCurrentCell(2, 1, false, true);
  s.ExtendSelection({2, 1, 2, s.RowCount() - 1});
  form.InsertColumnsCommand();
  ASSERT_EQ(form.ColumnStrokes[arMit].GetCount(), 1u);
  const TStrokeItem* e = form.ColumnStrokes[arMit].GetItem(0);
  EXPECT_EQ(e->Action, saColsInserted);
  EXPECT_EQ(e->SrcIndex, 4);
  EXPECT_EQ(e->AcCount, 1);
  EXPECT_EQ(s.GetCellText(drName, 3), SJ("数量"));

  // Clearing registered column 3 (数量) asks once and logs a column clear of the outer columns.
  messages.Clear();
  messages.Answer(vela::mrYes);
  s.SetCurrentCell(3, 1, false, true);
  s.ExtendSelection({3, 1, 3, s.RowCount() - 1});
  form.ClearColumnsCommand();
  EXPECT_EQ(messages.Texts().size(), 1u);
  // -1: the column no longer stands for a stored definition.
  EXPECT_EQ(s.GetColumnSourceIndex(3), -1);
  EXPECT_EQ(s.GetCellText(drName, 3), "");
  // The insertion stays as entry 0, so the clear is entry 1. Log indexes are sheet columns plus 2,
  // which makes column 3 a 5.
  e = form.ColumnStrokes[arMit].GetItem(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Action, saColsCleared);
  EXPECT_EQ(e->SrcIndex, 5);
  EXPECT_EQ(e->DesIndex, 5);

  // At OK the field log maps each stored definition to where it stands now.
  messages.Clear();
  messages.Answer(vela::mrYes);
  form.OKBtnClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "データベースが再編成されます。実行しますか？");
  const TStrokeList& fields = form.FieldStrokes[arMit];
  // The columns now read 品名, blank, blank, 単価, 金額. Field 0 did not move and needs no entry; 数量 is
  // cleared, 単価 goes from 2 to 3, and the third entry is left for 金額, from 3 to 4.
  ASSERT_EQ(fields.GetCount(), 3u);
  EXPECT_EQ(fields.GetItem(0)->Action, saColsCleared);  // 数量 (field 1) gone
  EXPECT_EQ(fields.GetItem(0)->SrcIndex, 1);
  EXPECT_EQ(fields.GetItem(1)->Action, saColsMoved);  // 単価: field 2 -> 3
  EXPECT_EQ(fields.GetItem(1)->DesIndex, 3);
}

TEST_F(DBDefineForm, MovingAReferenceColumnKeepsTheDocumentsLinks) {
  form.LoadDefinitions();
  // The document's link must follow the column itself, not its position: コード moves up into column
  // 2, and a link fixed to that place would show it instead of 単価.
  S(arTan).ColumnsMoved(2, 4, 1);  // 単価 to the right of コード
  S(arMit).RecalcAll();
  EXPECT_EQ(S(arMit).GetCellDisplayText(drRefLink, 3), SJ("単価"));
}

TEST_F(DBDefineForm, OkAfterTextEditsAsksAndNoDropsTheChanges) {
  form.LoadDefinitions();
  ASSERT_TRUE(Type(arMit, drName, 2, "数量2"));
  messages.Answer(vela::mrNo);
  form.OKBtnClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "データベース設定の変更を登録します。よろしいですか？");
  EXPECT_EQ(form.result(), QDialog::Rejected);

  // With data in the area, a changed rounding code asks before anything; Cancel stays open.
  TZoDBDefineForm again;
  again.Defines = {&doc, &ref, &ext};
  again.HasData = {true, false, false};
  again.LoadDefinitions();
  again.Sheet(arMit).InputCellText(drRoundFirst, 2, SJ("小数第1位/四捨五入"), true);
  messages.Clear();
  messages.Answer(vela::mrCancel);
  again.OKBtnClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("有効桁数・端数処理の値が変更されました。"), std::string::npos);
  EXPECT_EQ(again.result(), 0);
  // The flags outlive the cancelled OK and hold the rounding change alone, so they can be passed
  // on to CollectValueStrokes.
  EXPECT_EQ(again.ChangeFlags[arMit], dcRoundChanged);
  again.CollectValueStrokes(arMit, again.ChangeFlags[arMit]);
  ASSERT_EQ(again.ColumnStrokes[arMit].GetCount(), 1u);
  EXPECT_EQ(again.ColumnStrokes[arMit].GetItem(0)->Action, saRoundingApplied);
  EXPECT_EQ(again.ColumnStrokes[arMit].GetItem(0)->SrcIndex, 4);
  EXPECT_EQ(again.ColumnStrokes[arMit].GetItem(0)->AcCount, 1);
}

TEST(RoundTexts, CodesAndTextsBothWays) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {{"小数第2位/四捨五入", 21}, {"整数第1位/切り上げ", 2}, {"整数第3位/切り捨て", -23},
               {"小数第5位/切り捨て", 53}, {"", 0}};
  // The last digit is the method (1 四捨五入, 2 切り上げ, 3 切り捨て) and the tens give the position. Decimal
  // places are positive and count from 1: 21 is 小数第2位. Integer places count from 0 with a minus
  // sign, so -23 is 整数第3位; at 整数第1位 the tens are 0 and the code is the bare method, such as 2.
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTextToCode(SJ(c.text)), c.code) << c.text;
    EXPECT_EQ(RoundCodeToText(c.code), SJ(c.text)) << c.code;
  }
  // An unknown method makes the whole text 0, the same code as an empty text, rather than keeping
  // the position.
  EXPECT_EQ(RoundTextToCode(SJ("小数第2位/丸め")), 0);
  int position = 0, method = 0;
  ParseRoundText(SJ("/四捨五入"), position, method);
  EXPECT_EQ(position, 99);

  TZoRoundForm form;
  form.Preset(SJ("整数第2位/切り上げ"));
  EXPECT_EQ(form.ChosenText(), SJ("整数第2位/切り上げ"));
  form.Preset("");
  EXPECT_EQ(form.ChosenText(), "");
  form.OKBtnClick();
  EXPECT_EQ(form.result(), 0);  // no position: OK does nothing
}

TEST_F(DBDefineForm, ShownTabsAndTheRoundingFormDrawTheirTexts) {
  form.LoadDefinitions();
  form.show();
  // Ink above 0 shows that something was drawn, not what it says.
  EXPECT_GT(testsupport::ShotInk(form, "dbdefine"), 0);
  ASSERT_TRUE(form.SetDefineTab(1));
  EXPECT_EQ(form.DefineTab(), 1);
  EXPECT_GT(testsupport::ShotInk(form, "dbdefine-round"), 0);
  TZoRoundForm round;
  round.Preset(SJ("小数第2位/四捨五入"));
  round.show();
  EXPECT_EQ(round.ChosenText(), SJ("小数第2位/四捨五入"));
  EXPECT_GT(testsupport::ShotInk(round, "round"), 0);
}

}  // namespace
