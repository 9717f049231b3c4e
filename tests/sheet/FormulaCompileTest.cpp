/*
 * Exercises the formula compiler from the text of a cell formula to its normalised text, infix
 * tokens, reference list and postfix tokens. Many tests send a text through Compile and check the
 * result: 0 for an accepted formula, otherwise the position where compiling stopped. A host object
 * supplies the sheet's limits and modes, so its fields are set before compiling. Later tests take
 * single parts: the function table, column letters, moving references by an offset, shared token
 * blocks, the reference list, and the memo for a formula repeated down a column.
 */
#include "FormulaFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using testsupport::SJ;

namespace {

constexpr int kRow = 5, kCol = 9;  // the formula cell

// One compile's outcome. The result is 0 for an accepted formula, otherwise a 1-based position
// counted without the leading "=".
struct Compiled {
  int result = 0;
  std::string normalised;
  TExprArray infix;
  TssRefList refs;
};

// Strips one leading "=" because CompileCellFormula takes the body alone, yet the normalised text
// comes back with its "=". Positions therefore run one lower than in the text a test writes: in
// "=1,2" the refused comma is position 2.
Compiled Compile(TFormulaHost& host, std::string_view formula, int row = kRow, int col = kCol) {
  Compiled c;
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  c.result = CompileCellFormula(host, row, col, formula, c.normalised, &c.infix, c.refs);
  return c;
}

// Postfix kinds, with literal numbers and references spelled out.
std::string PostfixText(TFormulaHost& host, std::string_view formula) {
  TssFormula f;
  EXPECT_EQ(CompileFormula(host, kRow, kCol, formula, f), 0) << formula;
  std::string s;
  for (int i = 0; i < f.Expr.Count(); ++i) {
    const TExprToken& t = f.Expr.Get(i);
    if (!s.empty()) s += ' ';
    if (t.Kind == 'n') s += FloatToPlainText(t.Number);
    else if (t.Kind == 'c' || t.Kind == 'r') {
      // The token holds an index into the formula's own reference list. Just the top left corner
      // is printed, row before column, so A1:A3 shows as r1,1.
      const TssRefItem& r = f.RefList[t.Index];
      s += t.Kind + std::to_string(r.Top) + "," + std::to_string(r.Left);
    } else if (t.Kind == 'f') s += std::string("f") + FunctionInfo(t.Index).Name;
    else s += t.Kind;
  }
  return s;
}

}  // namespace

// The position is that of the character that cannot be taken: in "=SUM(A1,)" the closing
// parenthesis is the eighth of the body. A text that ends too early gives one past its end, as
// "=A1+" gives 4. A complete name or reference that is not allowed gives its last character: 5 for
// "=A1001".
TEST(FormulaCompile, ErrorPositionsAndNormalisedTexts) {
  // Normalising writes names in capitals, drops spaces and line breaks, adds "()" to PI and TODAY,
  // puts range corners in order and gives row 0 the formula's own row, so A0 becomes A5. A tab is
  // refused instead of dropped.
  struct Case {
    const char* formula;
    int result;
    const char* normalised;  // when accepted
  } cases[] = {
      {"=", 1, ""},
      {"=A1+", 4, ""},
      {"=A1)", 3, ""},
      {"=(A1", 4, ""},
      {"= sum( a1 , b2 )", 0, "=SUM(A1,B2)"},
      {"=1+\r\n2", 0, "=1+2"},
      {"=PI", 0, "=PI()"},
      {"=PI()", 0, "=PI()"},
      {"=TODAY", 0, "=TODAY()"},
      {"=TRUE", 0, "=TRUE"},
      {"=TRUE()", 5, ""},
      {"=SUM()", 5, ""},
      {"=SUM(A1,)", 8, ""},
      {"=1,2", 2, ""},
      {"=PMT(0.01,12,1000,,1)", 0, "=PMT(0.01,12,1000,,1)"},
      {"=SEARCHB(\"a\",,3)", 0, "=SEARCHB(\"a\",,3)"},
      {"=LOG(8,)", 7, ""},
      {"=SUM(1,,2)", 7, ""},
      {"=2*-3", 3, ""},
      {"=A1>-1", 4, ""},
      {"=--1", 2, ""},
      {"=-2*3", 0, "=-2*3"},
      {"=2*(-3)", 0, "=2*(-3)"},
      {"=A1:B2", 0, "=A1:B2"},
      {"=A1:B2+1", 6, ""},
      {"=\"abc", 5, ""},
      {"=1=<2", 3, ""},
      {"=1==2", 3, ""},
      {"=1<>2", 0, "=1<>2"},
      {"=1%", 2, ""},
      {"=1$", 2, ""},
      {"=1\t+2", 2, ""},
      {"=A1(2)", 3, ""},
      {"=1E5+.5", 0, "=1E5+.5"},
      {"=1E", 2, ""},
      {"=1.2.3", 5, ""},
      {"=B3:A1", 0, "=A1:B3"},
      {"=A0+AX1", 0, "=A5+AX1"},
      {"=A1001", 5, ""},
      {"=BI1", 3, ""},
      {"=ABC1", 4, ""},
      {"=A1:B2:C3", 8, ""},
      {"=_1", 2, ""},
      {"=SUM1", 4, ""},
      {"=A1:A1", 0, "=A1"},
      {"=CHS(1)", 3, ""},
      {"=TRIM(\"a\")", 4, ""},
      {"=!A1", 1, ""},
      {"=TTL(A0)", 3, ""},
      {"=PAGE()", 4, ""},
      {"=IF(1,2)", 7, ""},
      {"=IF(1,2,3,4)", 9, ""},
  };
  TestHost host;
  for (const auto& c : cases) {
    Compiled r = Compile(host, c.formula);
    EXPECT_EQ(r.result, c.result) << c.formula;
    if (c.result == 0) {
      EXPECT_EQ(r.normalised, c.normalised) << c.formula;
    }
  }
}

TEST(FormulaCompile, ReferencesResolveToGridRowsAndColumns) {
  TestHost host;
  Compiled c = Compile(host, "=A1+A0+B3:A1+AX1+A1");
  // "B3:A1+..." is refused (a range cannot take part in an operation); use a function.
  EXPECT_NE(c.result, 0);
  c = Compile(host, "=SUM(A1,A0,B3:A1,AX1,A1)");
  ASSERT_EQ(c.result, 0);
  ASSERT_EQ(c.refs.Count(), 4);  // A1 twice shares one entry
  // Corners are compared after ordering: B3:A1 is stored as rows 1 to 3 and columns 1 to 2. AX is
  // column 1 * 26 + 24 = 50.
  auto is = [](const TssRefItem& r, int t, int l, int b, int rt) {
    return r.Top == t && r.Left == l && r.Bottom == b && r.Right == rt && r.Mark == 0;
  };
  EXPECT_TRUE(is(c.refs[0], 1, 1, 1, 1));
  EXPECT_TRUE(is(c.refs[1], kRow, 1, kRow, 1));
  EXPECT_TRUE(is(c.refs[2], 1, 1, 3, 2));
  EXPECT_TRUE(is(c.refs[3], 1, 50, 1, 50));
  EXPECT_EQ(c.normalised, "=SUM(A1,A5,A1:B3,AX1,A1)");

  // Other fixed rows and columns move the grid coordinates.
  host.fixedRows = 3;
  // Written numbers count from the last fixed row and column: B2 is grid row 2 + 3 - 1 = 4 and
  // grid column 2 + 2 - 1 = 3. Writing back undoes the same shift, so the text stays B2.
  host.fixedCols = 2;
  c = Compile(host, "=B2");
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.refs[0].Top, 4);
  EXPECT_EQ(c.refs[0].Left, 3);
  EXPECT_EQ(c.normalised, "=B2");
}

TEST(FormulaCompile, TabAndSecondValueReferences) {
  TestHost host;
  // With this setting "!" names a cell of the tab sheet, and the mark keeps it apart from an
  // own-sheet reference with the same coordinates.
  host.sheetReference = 2;
  Compiled c = Compile(host, "=!A1+!A0+A1");
  ASSERT_EQ(c.result, 0);
  ASSERT_EQ(c.refs.Count(), 3);  // A1 and !A1 are different entries
  EXPECT_EQ(c.refs[0].Mark, rmTab);
  EXPECT_EQ(c.refs[1].Top, 2);  // the column-total row of the tab sheet
  EXPECT_EQ(c.refs[1].Mark, rmTab);
  EXPECT_EQ(c.refs[2].Mark, rmOwn);
  EXPECT_EQ(c.normalised, "=!A1+!A2+A1");
  EXPECT_NE(Compile(host, "=SUM(!A0:A1)").result, 0);  // row 0 beside a row number
  EXPECT_EQ(Compile(host, "=SUM(!A0:B0)").result, 0);

  // In a record sheet "!" reads the second value of the own row, and is written with its "!".
  TestHost record;
  record.gridDrawMode = 1;
  // The second value is read in the own row, so the written row 7 is lost and the text comes back
  // with 0.
  c = Compile(record, "=!B7*2");
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.refs[0].Mark, rmSecond);
  EXPECT_EQ(c.refs[0].Top, kRow);
  EXPECT_EQ(c.normalised, "=!B0*2");
  EXPECT_EQ(Compile(record, c.normalised).normalised, c.normalised);

  // "!" is no name character elsewhere.
  TestHost plain;
  EXPECT_EQ(Compile(plain, "=1+!A1").result, 3);
}

TEST(FormulaCompile, SheetModesAndPlacementRules) {
  TestHost none;
  // Without sheet references a cell name is refused, while literals, functions and constants still
  // compile.
  none.sheetReference = 0;
  EXPECT_EQ(Compile(none, "=A1").result, 2);
  EXPECT_EQ(Compile(none, "=SUM(1,2)*PI").result, 0);

  TestHost record;
  record.gridDrawMode = 1;
  // TTL needs a total cell; row type 8 together with column kind 6 makes I5 one.
  record.rowTypes[kRow] = 8;  // subtotal row
  record.columnKinds[kCol] = 6;
  Compiled c = Compile(record, "=ttl(a0)");
  ASSERT_EQ(c.result, 0);
  ASSERT_EQ(c.refs.Count(), 1);
  // The row is a placeholder, 5 + 30000 = 30005, far beyond the sheet, until the summed range
  // takes its place in the reference list.
  EXPECT_EQ(c.refs[0].Top, kRow + 30000);
  EXPECT_EQ(c.refs[0].Left, kCol);
  EXPECT_EQ(c.refs[0].Mark, rmTotal);
  EXPECT_EQ(c.infix.KindAt(4), 'r');
  EXPECT_EQ(c.normalised, "=TTL(I30005)");
  EXPECT_NE(Compile(record, "=1+TTL(A0)").result, 0);
  EXPECT_NE(Compile(record, "=TTL(A0)+1").result, 0);
  EXPECT_NE(Compile(record, "=TTL(A0)", kRow, kCol - 1).result, 0);  // not a total cell
  EXPECT_EQ(Compile(record, "=RSUM(A1:A3)").result, 0);
  EXPECT_NE(Compile(record, "=RSUM(A1:A3,B1)").result, 0);  // the reference must end it
  EXPECT_NE(Compile(record, "=PAGE()").result, 0);

  TestHost layout;
  // Draw mode 3 accepts PAGE, SUBPAGEMAX and TITLE with a "!" reference, and refuses RSUM, which
  // draw mode 1 accepts.
  layout.gridDrawMode = 3;
  layout.sheetReference = 2;
  EXPECT_EQ(Compile(layout, "=TITLE(!A0)").result, 0);
  EXPECT_NE(Compile(layout, "=TITLE(A0)").result, 0);
  EXPECT_EQ(Compile(layout, "=PAGE()").normalised, "=PAGE()");
  EXPECT_EQ(Compile(layout, "=SUBPAGEMAX").normalised, "=SUBPAGEMAX()");
  EXPECT_NE(Compile(layout, "=1+PAGE()").result, 0);
  EXPECT_NE(Compile(layout, "=RSUM(A1)").result, 0);
}

TEST(FormulaCompile, FormulaRangeMayRefuseAReference) {
  TestHost host;
  // The host may turn down a well-formed reference. The position is the reference's end, so A1:A3
  // is reported once the range is complete, at character 9 of the body.
  host.refusedRow = 3;
  EXPECT_EQ(Compile(host, "=A1+A3").result, 5);
  EXPECT_EQ(Compile(host, "=SUM(A1:A3)").result, 9);
  EXPECT_EQ(Compile(host, "=A1+A2").result, 0);
}

TEST(FormulaCompile, TextsAreKeptInTheFormulaAndCutInTheToken) {
  TestHost host;
  const std::string text(300, 'x');
  Compiled c = Compile(host, "=\"" + text + "\"");
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.normalised, "=\"" + text + "\"");
  EXPECT_EQ(c.infix.TextAt(1), text.substr(0, 255));
  // Double-byte characters are fine inside a text literal...
  EXPECT_EQ(Compile(host, SJ("=\"見積\"&A1")).result, 0);
}

TEST(FormulaCompile, DoubleByteCharactersOutsideTextsAreRefused) {
  TestHost host;
  // These were once taken with the character dropped ("=SUM(1)").
  EXPECT_EQ(Compile(host, SJ("=SUM(Ａ1)")).result, 5);
  EXPECT_EQ(Compile(host, SJ("=(Ａ1)")).result, 2);
  EXPECT_EQ(Compile(host, SJ("=SUM(1)Ａ")).result, 7);
  EXPECT_EQ(Compile(host, SJ("=1+２")).result, 3);
}

TEST(FormulaCompile, DeepOrLongFormulasAreRefused) {
  TestHost host;
  auto nested = [](int depth, const char* open) {
    std::string s = "=";
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += ")";
    return s;
  };
  EXPECT_EQ(Compile(host, nested(50, "(")).result, 0);
  EXPECT_EQ(Compile(host, nested(50, "ABS(")).result, 0);
  // Depth refuses these, not length: 400 times "ABS(", one digit and 400 closing parentheses make
  // 2001 characters, still under the limit of 2047. The exact position is left open.
  EXPECT_GT(Compile(host, nested(400, "(")).result, 0);
  EXPECT_GT(Compile(host, nested(400, "ABS(")).result, 0);
  EXPECT_GT(Compile(host, nested(100000, "SUM(")).result, 0);
  std::string sum = "=1";
  while (sum.size() < 5000) sum += "+1";
  EXPECT_EQ(Compile(host, sum).result, static_cast<int>(kMaxFormulaText) + 1);
  // A sheet file keeps formula texts of up to 2047 bytes, "=" included.
  std::string fits = "=11";
  while (fits.size() < kMaxFormulaText) fits += "+1";
  // Three characters and 1022 times "+1" make exactly 2047; one more digit is refused at 2048.
  EXPECT_EQ(Compile(host, fits).result, 0);
  EXPECT_EQ(Compile(host, fits + "1").result, static_cast<int>(kMaxFormulaText) + 1);
  // "a" is written "A5": the normalised text must fit as well.
  std::string refs = "=a";
  while (refs.size() < kMaxFormulaText - 1) refs += "+a";
  // The input has 2046 characters, but its 1023 references grow by one digit each, to 3069 in all.
  // The reported position is one past the end of the body.
  EXPECT_EQ(Compile(host, refs).result, static_cast<int>(refs.size()));
}

// In the expected texts a function comes before its arguments and "#" after them, ")" stays behind
// a parenthesised part, "o" is a comparison and "w" is PI. Operators of equal rank group from the
// left. A minus before a reference, function or parenthesis becomes CHS around that operand alone,
// so "=-A1^2" negates A1 and then squares it.
TEST(FormulaCompile, UnaryMinusAndPostfixOrder) {
  TestHost host;
  struct Case {
    const char* formula;
    const char* postfix;
  } cases[] = {
      {"=(A1+B1)*2", "c1,1 c1,2 + ) 2 *"},
      {"=SUM(A1,B1)+1", "fSUM c1,1 c1,2 # 1 +"},
      {"=1+2&3", "1 2 + 3 &"},
      {"=2^3^2", "2 3 ^ 2 ^"},
      {"=10-4-3", "10 4 - 3 -"},
      {"=1+2*3", "1 2 3 * +"},
      {"=1<2+3", "1 2 3 + o"},
      {"=-2*3", "-2 3 *"},
      {"=-A1+1", "fCHS c1,1 # 1 +"},
      {"=-A1^2", "fCHS c1,1 # 2 ^"},
      {"=-SUM(A1:A3)+1", "fCHS fSUM r1,1 # # 1 +"},
      {"=-(A1+1)*2", "fCHS c1,1 1 + # 2 *"},
      {"=-PI", "fCHS w #"},
      {"=SUM((1+2),3)", "fSUM 1 2 + ) 3 #"},
  };
  for (const auto& c : cases) EXPECT_EQ(PostfixText(host, c.formula), c.postfix) << c.formula;
}

TEST(FormulaCompile, FunctionTableLookups) {
  EXPECT_EQ(FindFunction("sum"), fnSUM);
  EXPECT_EQ(FindFunction("SubPageMax"), fnSUBPAGEMAX);
  // The compiler uses CHS for its own unary minus; the lookup hides it, so it cannot be written in
  // a formula.
  EXPECT_EQ(FindFunction("CHS"), -1);
  EXPECT_EQ(FindFunction("ISBLANK"), -1);
  EXPECT_EQ(FindFunction("SUMX"), -1);
  EXPECT_EQ(FindComparison(">="), 2);
  EXPECT_EQ(FindComparison("<>"), 5);
  EXPECT_EQ(FindComparison("=<"), -1);
  EXPECT_EQ(OperatorPrecedence('^'), 7);
  EXPECT_EQ(OperatorPrecedence('w'), 0);
  EXPECT_TRUE(CanFollow('(', '-'));
  // The arguments are the kind before and the kind after. This pair is why "=2*-3" is refused
  // while "=2*(-3)" compiles.
  EXPECT_FALSE(CanFollow('*', '-'));
  EXPECT_TRUE(CanFollow('r', ','));
  EXPECT_FALSE(CanFollow('r', '+'));
  EXPECT_FALSE(CanFollow('p', ')'));
}

TEST(FormulaCompile, ColumnLettersAndReferenceTexts) {
  struct Case {
    int n;
    const char* letters;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {61, "BI"}, {0, "ZZ"}, {62, "ZZ"}};
  // Two letters count as 26 times the first plus the second: BI is 2 * 26 + 9 = 61, the last
  // column here. Numbers outside 1 to 61 give ZZ.
  for (const auto& c : cases) EXPECT_EQ(ColumnLetters(c.n), c.letters) << c.n;

  TestHost host;  // one fixed column
  EXPECT_EQ(host.GetColumnLetters(1), "A");
  EXPECT_EQ(host.GetColumnLetters(27), "AA");
  EXPECT_EQ(host.GetColumnLetters(63), "BK");
  EXPECT_EQ(host.GetColumnLetters(64), "ZZ");
  EXPECT_EQ(host.GetColumnLetters(0), "ZZ");
  EXPECT_EQ(host.CellReferenceText(3, 2, kRow, rmOwn), "B3");
  EXPECT_EQ(host.CellReferenceText(0, 2, kRow, rmOwn), "B0");
  EXPECT_EQ(host.CellReferenceText(3, 2, kRow, rmTab), "!B3");
  host.onlyCol = true;
  EXPECT_EQ(host.CellReferenceText(3, 2, kRow, rmOwn), "B0");
  EXPECT_EQ(host.CellReferenceText(1003, 2, kRow, rmOwn), "B1003");
  host.onlyCol = false;
  // Swapped, the letter stands for the row: grid row 3 becomes C, and the column is not written.
  host.swap = true;
  EXPECT_EQ(host.CellReferenceText(3, 2, kRow, rmOwn), "C0");
  Compiled c = Compile(host, "=B7");  // letters name the grid row, the column is the own one
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.refs[0].Top, 2);
  EXPECT_EQ(c.refs[0].Left, kCol);
  EXPECT_EQ(c.normalised, "=B0");
  // A row beyond the sheet would be written back as "ZZ0", which no longer compiles.
  EXPECT_NE(Compile(host, "=Z1").result, 0);
}

// The result is 1 when the formula holds a movable reference, 0 when there is nothing to move and
// -1 when a moved reference would leave the sheet. In that last case the text comes back unmoved
// behind an apostrophe.
TEST(FormulaCompile, OffsetFormulaText) {
  struct Case {
    const char* text;
    // A reference to row 0 takes zeroRow instead of the row offset: 7 turns A0 into A7, not A10,
    // and -1 leaves A0 as it is.
    int zeroRow, rowOffset, colOffset;
    int result;
    const char* out;
  } cases[] = {
      {"=A1+B2", 0, 1, 1, 1, "=B2+C3"},
      {"=SUM(A0)", -1, 3, 0, 1, "=SUM(A0)"},
      {"=SUM(A0)", 7, 3, 0, 1, "=SUM(A7)"},
      {"=!A1*2", 0, 1, 1, 0, "=!A1*2"},
      {"=\"A1\"&A1", 0, 1, 0, 1, "=\"A1\"&A2"},
      {"=BH1", 0, 0, 1, -1, "'=BH1"},
      {"=A1000", 0, 1, 0, -1, "'=A1000"},
      {"=A1", 0, -1, 0, -1, "'=A1"},
      {"=B3:A1", 0, 1, 0, 1, "=B4:A2"},
      {"=sum(a1)+PI()", 0, 1, 1, 0, "=sum(a1)+PI()"},
      {"=1E5+2", 0, 1, 1, 0, "=1E5+2"},
      {"A1", 0, 1, 1, 0, ""},
      {"", 0, 1, 1, 0, ""},
  };
  for (const auto& c : cases) {
    // The starting content shows that out is overwritten in each outcome, even with an empty text
    // when the input is no formula.
    std::string out = "stale";
    EXPECT_EQ(OffsetFormulaText(c.text, out, c.zeroRow, c.rowOffset, c.colOffset, 0, {}), c.result) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
  std::string out;
  EXPECT_EQ(OffsetFormulaText(SJ("=\"Ａ1\"&A1&Ａ"), out, 0, 1, 0, 0, {}), 1);
  EXPECT_EQ(out, SJ("=\"Ａ1\"&A2&Ａ"));
  EXPECT_EQ(OffsetFormulaText("=C3", out, 0, 0, -1, 0, {3, 1, 10, 10}), -1);  // first column 3
}

TEST(FormulaCompile, ExprArrayErrors) {
  TExprArray a;
  a.AddToken('n', -1, {}, false, 2);
  a.AddToken('s', 0, "abc");
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.TextAt(1), "abc");
  a.SetText(1, std::string(300, 'y'));
  EXPECT_EQ(a.TextAt(1).size(), 255u);
  try {
    a.Get(2);
    FAIL();
  } catch (const ETArrayError& e) {
    EXPECT_STREQ(e.what(), "TArray error. Code -12");
  }
  EXPECT_THROW(a.Insert(3, TExprToken{}), ETArrayError);
  EXPECT_NO_THROW(a.Insert(2, TExprToken{}));
  // Three tokens are held by now, so a capacity of 1 would cut some off.
  EXPECT_THROW(a.SetCapacity(1), ETArrayError);
  EXPECT_THROW(a.Delete(-1), ETArrayError);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
}

// Formulas of one shape hold one block of tokens; changing a holder copies the block first, so
// the others keep theirs. Numbers keep every bit of their long double.
TEST(FormulaCompile, FormulasOfOneShapeShareTheirTokens) {
  TestHost host;
  TssFormula a, b, c;
  // Tokens hold an index into the reference list, not coordinates, so A3 and A4 give equal tokens;
  // the literal 1.09 in the third formula makes its tokens differ.
  ASSERT_EQ(CompileFormula(host, 3, 5, "=A3*1.08+\"x\"", a), 0);
  ASSERT_EQ(CompileFormula(host, 4, 5, "=A4*1.08+\"x\"", b), 0);
  ASSERT_EQ(CompileFormula(host, 4, 5, "=A4*1.09+\"x\"", c), 0);
  EXPECT_TRUE(a.Expr.Shared());
  EXPECT_EQ(a.Expr.Data(), b.Expr.Data());
  EXPECT_NE(a.Expr.Data(), c.Expr.Data());
  EXPECT_EQ(a.Expr.Capacity(), a.Expr.Count());
  EXPECT_NE(a.RefList[0].Top, b.RefList[0].Top);  // references stay each formula's own

  const TExprToken* before = a.Expr.Data();
  // The postfix order is reference, 1.08, multiply, "x", add, which puts the number at index 1 and
  // the text at index 3.
  b.Expr.SetNumber(1, 2.5L);
  EXPECT_FALSE(b.Expr.Shared());
  EXPECT_NE(b.Expr.Data(), before);
  EXPECT_EQ(a.Expr.Data(), before);
  EXPECT_EQ(a.Expr.NumberAt(1), 1.08L);
  EXPECT_EQ(b.Expr.NumberAt(1), 2.5L);
  EXPECT_EQ(b.Expr.TextAt(3), "x");

  TssFormula copy = a;  // copies share too
  EXPECT_EQ(copy.Expr.Data(), before);
  a = TssFormula();
  EXPECT_EQ(copy.Expr.NumberAt(1), 1.08L);

  for (const long double x : {1.0L / 3, -0.0L, 1e-4950L, 1.18973149535723176502e+4932L, 0.1L}) {
    TExprToken t;
    t.Number = x;
    const long double back = t.Number;
    // Ten bytes hold an x87 extended value; the rest of the long double is padding. Comparing
    // bytes also tells -0 from 0, which == would not.
    EXPECT_EQ(std::memcmp(&back, &x, 10), 0);
  }
  TExprArray e;
  e.AddToken('c', 0);
  EXPECT_THROW(e.SetIndex(0, 40000), ETArrayError);
  EXPECT_THROW(e.AddToken('c', -40000), ETArrayError);
}

// A reference list keeps one item in itself and more on the heap; copies, moves, removals and
// trimming keep the items in order whichever way it holds them.
TEST(FormulaCompile, ReferenceListsKeepTheirItemsInlineOrOnTheHeap) {
  auto items = [](const TssRefList& l) {
    std::vector<int> tops;
    for (const TssRefItem& r : l.Items()) tops.push_back(r.Top);
    return tops;
  };
  auto listOf = [](int n) {
    TssRefList l;
    for (int i = 0; i < n; ++i) EXPECT_EQ(l.Add(i, 1, i, 1, rmOwn), i);
    return l;
  };
  for (int n = 0; n <= 5; ++n) {
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) expected.push_back(i);
    TssRefList a = listOf(n);
    EXPECT_EQ(items(a), expected);
    EXPECT_EQ(a.Add(0, 1, 0, 1, rmOwn), n > 0 ? -1 : 0);  // equal items are not added twice
    // On the empty list the trial Add succeeded, so it is undone to match expected again.
    if (n == 0) a.Clear();
    // The targets begin with 0 to 3 items, so inline and heap contents are each overwritten by
    // both kinds.
    for (int m = 0; m <= 3; ++m) {
      TssRefList b = listOf(m);
      b = a;
      EXPECT_EQ(items(b), expected);
      TssRefList c = listOf(m);
      c = std::move(b);
      EXPECT_EQ(items(c), expected);
      EXPECT_EQ(b.Count(), 0);
    }
    TssRefList moved(std::move(a));
    EXPECT_EQ(items(moved), expected);
    if (n > 0) {
      EXPECT_EQ(moved.Remove(0, 1, 0, 1, rmOwn), 0);
      expected.erase(expected.begin());
      // From two items, the removal leaves one, which the list can hold in itself again.
      moved.ShrinkToFit();
      EXPECT_EQ(items(moved), expected);
      if (moved.Count() > 0) {
        moved[0].Mark = rmTab;
        EXPECT_EQ(moved.Find(expected[0], 1, expected[0], 1, rmTab), 0);
      }
    }
  }
}

TEST(FormulaCompile, NormalisedTextsCompileToThemselves) {
  TestHost host;
  for (const char* f : {"= sum( a1 , b2 )", "=-a1^2", "=if(a1>0,\"x\",today)", "=b3:a1", "=A0*2"}) {
    Compiled first = Compile(host, f);
    ASSERT_EQ(first.result, 0) << f;
    Compiled again = Compile(host, first.normalised);
    EXPECT_EQ(again.result, 0) << f;
    EXPECT_EQ(again.normalised, first.normalised) << f;
  }
}

namespace {

// Reference texts as a level sheet writes them: the own row as "0", other rows by number.
class OwnRowHost : public TestHost {
 public:
  // Writing the own row as 0 keeps the normalised text equal down a column: A0 in row 5 stays A0
  // instead of becoming A5.
  std::string CellReferenceText(int row, int col, int ownRow, int mark) override {
    if (mark != rmOwn || row != ownRow) return TestHost::CellReferenceText(row, col, ownRow, mark);
    return GetColumnLetters(col) + "0";
  }
};

std::string RefsText(const TssRefList& refs) {
  std::string s;
  for (const TssRefItem& r : refs.Items())
    s += std::to_string(r.Top) + "," + std::to_string(r.Left) + "," + std::to_string(r.Bottom) + "," +
         std::to_string(r.Right) + "," + std::to_string(r.Mark) + ";";
  return s;
}

}  // namespace

// A column's formulas compiled down its rows with the memo give what compiling each alone
// gives: where a reference meets the own row, merges with another, flips a range, is refused,
// reads a total or the second value, and where the column's texts change from row to row.
TEST(FormulaCompile, AColumnsRepeatedFormulaCompilesAsAlone) {
  // Each inner list is one column. The row number modulo the list's length picks the text, so some
  // columns keep one text and others switch between rows.
  const std::vector<std::vector<const char*>> columns = {
      {"=A0*B0"},
      {"=A5+A0"},
      {"=SUM(A0:A5)", "=SUM(A5:A0)"},
      {"=A0+1.5", "=A0+1.5", "=B0-1.5"},
      {"=ttl(a0)"},
      {"=A0+", "=A0*B0", "=A0+"},
      {"=IF(A0>0,\"x\",B3)"},
      {"=!A0+A0"},
      {"=SUM(A0:B5)", "=SUM(B2:A0)"},  // ranges whose one end follows the row
  };
  for (const int drawMode : {0, 1}) {
    OwnRowHost host;
    host.gridDrawMode = drawMode;
    // Own-row references fail at row 7, so the memo is also used after a refusal.
    host.refusedRow = 7;
    host.rowTypes[9] = 10;  // a total row: its TTL cell compiles
    host.columnKinds[5] = 6;
    // One memo serves all the columns, which are visited in turn within each row, so entries of
    // different columns must not mix.
    TFormulaCompileMemo memo;
    TExprArray firstKept;  // the first column's tokens, which its later rows take over
    for (int row = 1; row <= 12; ++row) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int col = static_cast<int>(c) + 1;
        std::string_view text = columns[c][static_cast<std::size_t>(row) % columns[c].size()];
        text.remove_prefix(1);
        Compiled alone, kept;
        alone.result = CompileCellFormula(host, row, col, text, alone.normalised, &alone.infix, alone.refs);
        kept.result = CompileCellFormula(host, row, col, text, kept.normalised, &kept.infix, kept.refs, &memo);
        const std::string where = std::string(text) + " row " + std::to_string(row) + " mode " + std::to_string(drawMode);
        EXPECT_EQ(kept.result, alone.result) << where;
        if (alone.result != 0) continue;
        EXPECT_EQ(kept.normalised, alone.normalised) << where;
        EXPECT_TRUE(kept.infix.SameTokens(alone.infix)) << where;
        EXPECT_EQ(RefsText(kept.refs), RefsText(alone.refs)) << where;
        if (c == 0 && row == 1) firstKept = kept.infix;
        if (c == 0) {
          // Equal pointers show that the tokens were taken over, not built again with equal
          // content.
          EXPECT_EQ(kept.infix.Data(), firstKept.Data()) << where;
        }
      }
    }
  }
}
