/*
 * Evaluates compiled formulas against a host that plays the sheet and compares the values as
 * readable text. Eval compiles a formula for one cell and runs EvaluateFormula on it, Show makes
 * the value's kind visible in its text, and Check runs both over a table of cases. Cells, rates
 * and sheet modes are set on the host first, because the evaluation reads them from there. The
 * last tests hold the evaluator's shorter ways for simple arithmetic against the general one by
 * evaluating a formula with and without parentheses.
 */
#include "FormulaFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::SJ;
using testsupport::U8;

namespace {

constexpr int kRow = 5, kCol = 9;

// The result as the cell would show it: numbers as plain text, dates as "date:" text.
std::string Show(const TFormulaValue& v) {
  // A text gets a leading apostrophe, which tells the text '1 from the number 1; an error shows
  // its text bare.
  switch (v.Kind) {
    case 'n': return FloatToPlainText(v.Number);
    case 'd': return "date:" + vela::DateToText(v.Number).value_or("?");
    case 'l': return v.Logical() ? "TRUE" : "FALSE";
    case 's': return "'" + v.Text;
    case 'e': return v.Text;
    default: return std::string("kind ") + v.Kind;
  }
}

TFormulaValue Eval(TestHost& host, const std::string& formula, int row = kRow, int col = kCol) {
  TssFormula f;
  TFormulaValue v;
  const int r = CompileFormula(host, row, col, formula, f);
  EXPECT_EQ(r, 0) << formula;
  if (r != 0) {
    // This kind is shown as "kind ?", so a formula that does not compile also fails the comparison
    // instead of having unfinished tokens evaluated.
    v.Kind = '?';
    return v;
  }
  EvaluateFormula(f, row, col, host, v);
  return v;
}

struct Case {
  const char* formula;
  const char* shown;
};

void Check(TestHost& host, std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(Show(Eval(host, c.formula)), c.shown) << c.formula;
}

}  // namespace

// Powers group from the left, so 2^3^2 is 8^2 = 64, and a minus before a literal belongs to the
// number, so -2^2 is 4. An empty cell counts as 0. IF passes on an error from its condition or the
// branch it takes, while 1/0 in the other branch has no effect.
TEST(FormulaEval, ArithmeticAndErrors) {
  TestHost host;
  Check(host, {
                  {"=1+2*3", "7"},
                  {"=2^3^2", "64"},
                  {"=10-4-3", "3"},
                  {"=-2^2", "4"},
                  {"=-A1+1", "1"},
                  {"=7/2", "3.5"},
                  {"=1/0", "!NUM/0"},
                  {"=(1+2)*3", "9"},
                  {"=SUM((1+2),3)", "6"},
                  {"=IF(A1>0,1/0,2)", "2"},
                  {"=IF(A1>0,1,LN(0))", "!NUM/0"},
                  {"=IF(1/0>0,1,2)", "!NUM/0"},
              });
}

// A negative base works with a whole exponent but gives !NUM with a fractional one. Zero to the
// power 0 or to a negative power counts as a division by zero. 10^5000 passes the largest extended
// long double, near 1.19e4932.
TEST(FormulaEval, PowersHaveTheirRealValues) {
  TestHost host;
  // Once e^(b ln a): 0^2 was a division by zero and a negative base a floating-point fault.
  Check(host, {
                  {"=0^2", "0"},
                  {"=0^0.5", "0"},
                  {"=(-2)^3", "-8"},
                  {"=(-2)^2", "4"},
                  {"=(-8)^(1/3)", "!NUM"},
                  {"=0^(-1)", "!NUM/0"}, {"=0^0", "!NUM/0"},
                  {"=2^0.5", "1.4142135623731"},
                  {"=10^5000", "!NUM"},
              });
}

// A fault inside a function must come out as an error value. 1E4000 still fits an extended long
// double, but its square does not. LOG(8,1) divides by ln 1 = 0 and so reports !NUM/0. Huge digit
// counts in ROUND are no fault: 1 stays 1, and 1234 rounded far left of its digits is 0.
TEST(FormulaEval, ArithmeticFaultsBecomeNum) {
  TestHost host;
  Check(host, {
                  {"=SQRT(-1)", "!NUM"},
                  {"=LN(-1)", "!NUM"},
                  {"=LOG(-10)", "!NUM"},
                  {"=EXP(100000)", "!NUM"},
                  {"=FACT(2000)", "!NUM"},
                  {"=FACT(1E18)", "!NUM"},
                  {"=ACOS(2)", "!NUM"},
                  {"=ATANH(1)", "!NUM/0"},
                  {"=LOG(8,1)", "!NUM/0"},
                  {"=LN(0)", "!NUM/0"},
                  {"=1E4000*1E4000", "!NUM"},
                  {"=ROUND(1,2000000000)", "1"},
                  {"=ROUND(1234,-2000000000)", "0"},
                  {"=SIN(1E4000*1E4000)", "!NUM"},
                  {"=YEAR(1E30)", "!NUM"},
                  {"=TODAY()*1E30&\"\"", "!NUM"},
              });
}

// A range is refused where a single value is needed, but functions that collect values take it.
// Empty cells count as 0 and add to the count: AVERAGE(A1:A4) is 4 / 4 = 1 and PRODUCT(A1:A2) is 4
// * 0 = 0. A cell named twice is read twice, so the last SUM is 4 + 4 + 10 = 18.
TEST(FormulaEval, RangesWhereOneValueIsExpected) {
  TestHost host;
  host.Num("A1", 4);
  Check(host, {
                  {"=A1:A3", "!VALUE"},
                  {"=ABS(A1:A3)", "!VALUE"},
                  {"=SUM(B1:B3)", "0"},
                  {"=AVERAGE(A1:A4)", "1"},
                  {"=PRODUCT(A1:A2)", "0"},
                  {"=PRODUCT(A1,2)", "8"},
                  {"=MIN(A1:A2,-1)", "-1"},
                  {"=MAX(A1:A2,3)", "4"},
                  {"=SUM(A1:A3,A1,10)", "18"},
              });
}

TEST(FormulaEval, OperandConversions) {
  TestHost host;
  // Text from a cell converts to a number in arithmetic, so A1+1 is 2, while the literal "1" gives
  // !VALUE.
  host.Text("A1", "1");
  host.Text("A2", "abc");
  // The shown text differs from the number: "&" joins "1,000", whereas a bare reference gives
  // 1000.
  host.Put("A3", cvNumber, 1000, "1,000");
  host.Put("A4", cvLogical, 1, "TRUE");
  host.Text("A5", "");
  Check(host, {
                  {"=\"1\"+1", "!VALUE"},
                  {"=A1+1", "2"},
                  {"=A2+1", "!VALUE"},
                  {"=B1+1", "1"},
                  {"=A5+1", "1"},
                  {"=A3&\"x\"", "'1,000x"},
                  {"=TRUE&\"x\"", "'TRUEx"},
                  {"=1&2", "'12"},
                  {"=1.5&\"\"", "'1.5"},
                  {"=A4+1", "2"},
                  {"=TRUE+1", "2"},
                  {"=NOT(A1)", "!VALUE"},
                  {"=NOT(A3)", "FALSE"},
                  {"=NOT(0)", "TRUE"},
                  {"=A1", "'1"},
                  {"=A3", "1000"},
                  {"=A4", "TRUE"},
                  {"=B1", "0"},
                  {"=TAN(A2)", "!VALUE"},
                  {"=TAN(\"x\")", "!VALUE"},
              });
}

// The literal "10" is not turned into a number, so "10">9 is false, whereas the cells holding 10
// and 9 compare as numbers. Letters go by their codes, which puts "B" before "a".
TEST(FormulaEval, Comparisons) {
  TestHost host;
  host.Text("A1", "abc");
  host.Text("A2", "abc");
  host.Num("B1", 10);
  host.Num("B2", 9);
  Check(host, {
                  {"=A1=A2", "!VALUE"},  // two references compare as numbers
                  {"=A1=\"abc\"", "TRUE"},
                  {"=\"abc\"=A1", "TRUE"},
                  {"=\"10\">9", "FALSE"},
                  {"=B1>B2", "TRUE"},
                  {"=B1>=10", "TRUE"},
                  {"=B1<>10", "FALSE"},
                  {"=\"ab\"<\"abc\"", "TRUE"},
                  {"=\"B\"<\"a\"", "TRUE"},
                  {"=1<2", "TRUE"},
                  {"=1+1=2", "TRUE"},
              });
}

// Dates are day counts with a fraction for the time. A date plus a number stays a date, 38000 + 30
// showing as 2004/02/13, while the difference of two dates is a plain number: 38113.75 - 38000 =
// 113.75. A result below zero shows as 1899/12/30, the day of count 0. A date text without a year
// takes that of the host's clock, 2004.
TEST(FormulaEval, DatesCarryTheirKind) {
  TestHost host;
  host.Date("A1", 38000);
  host.Date("A2", 30000);
  Check(host, {
                  {"=TODAY()-A1", "113.75"},
                  {"=A1+30", "date:2004/02/13"},
                  {"=A2-40000", "date:1899/12/30"},
                  {"=A1-A2", "8000"},
                  {"=TODAY()", "date:2004/05/06"},
                  {"=DATEVALUE(\"2004/5/6\")", "38113"},
                  {"=YEAR(\"2004/5/6\")", "2004"},
                  {"=MONTH(A1)", "1"},
                  {"=DAY(A1)", "14"},
                  {"=YEAR(\"abc\")", "!VALUE"},
                  {"=YEAR(B1)", "!VALUE"},  // an empty cell is no date
                  {"=YEAR(38113)", "2004"},
                  {"=A1&\"\"", "'2004/01/14"},
                  {"=DATEVALUE(\"5/6\")", "38113"},
                  {"=YEAR(\"04/5/6\")", "2004"},
                  {"=YEAR(\"99/5/6\")", "1999"},
                  {"=A1>\"2004/01/01\"", "TRUE"},
                  {"=NOT(A1)", "!VALUE"},
              });
  // TODAY is not cut to midnight.
  EXPECT_EQ(Eval(host, "=TODAY()").Number, 38113.75L);
  EXPECT_EQ(Eval(host, "=NOW()").Number, 38113.75L);
}

TEST(FormulaEval, ErrorCellsAndPriority) {
  TestHost host;
  host.Error("A1", ecRef);
  host.Error("A2", ecZeroDivide);
  host.Error("A3", ecNum);
  host.Put("A4", cvError, 0, "!ERROR");
  host.Text("B1", "x");
  TFormulaValue v = Eval(host, "=A1");
  EXPECT_EQ(v.Kind, 'e');
  EXPECT_EQ(v.Index, ecRef);
  EXPECT_EQ(v.Text, "!REF");
  // A bare reference keeps the cell's own text, although the error counts as a value error;
  // arithmetic replaces the text with !VALUE.
  v = Eval(host, "=A4");
  EXPECT_EQ(v.Index, ecValue);
  EXPECT_EQ(v.Text, "!ERROR");
  // Of different errors, a reference beyond the sheet wins, then division by zero, then numeric,
  // then value. A cell that merely contains !REF counts as a value error in arithmetic, so A1+1 is
  // !VALUE although J1+1 is !REF. Separate arguments are still weighed against each other after an
  // error: SUM(A3,A2) gives !NUM/0.
  Check(host, {
                  {"=A1+1", "!VALUE"},
                  {"=A2+1", "!NUM/0"},
                  {"=A3+1", "!NUM"},
                  {"=A4+1", "!VALUE"},
                  {"=SUM(A3:A4)", "!NUM"},
                  {"=J1", "!REF"},           // column beyond the sheet
                  {"=A30", "!REF"},          // row beyond the sheet
                  {"=J1+1", "!REF"},
                  {"=B1+1/0", "!NUM/0"},     // division by zero before value
                  {"=J1+1/0", "!REF"},       // reference before everything
                  {"=A3+B1", "!NUM"},        // numeric before value
                  {"=SUM(A2:A3)", "!NUM/0"}, // the first flag stops the reading
                  {"=SUM(A3,A2)", "!NUM/0"},
                  {"=IF(TRUE,A1,0)", "!REF"},
              });
  v = Eval(host, "=A1+A2");
  EXPECT_EQ(v.Index, ecZeroDivide);
  EXPECT_EQ(v.Text, "!NUM/0");
}

// INT and ROUNDDOWN cut toward zero, so INT(-2.5) is -2. FACT drops the sign, a fractional digit
// count loses its fraction, so ROUND(2.5,0.5) is 3, and CHAR(321) wraps to 321 - 256 = 65, an "A".
TEST(FormulaEval, Functions) {
  TestHost host;
  host.Text("A1", "abcabc");
  // Two double-byte characters, so LEN gives 2 and LENB gives 4.
  host.Text("A2", SJ("見積"));
  host.Num("B1", 2);
  // SEARCHB counts from the start of the text even with a later starting point: from 4, the "c" in
  // "abcabc" is at 6. MIDB reads a start of 0 as 1. SUBSTITUTE goes on behind the text it put in,
  // so "a" replaced by "aa" is not replaced again. Paying at the start of a period divides the
  // payment by 1.01: 88.848789 becomes 87.969098.
  Check(host, {
                  {"=ABS(-3)", "3"},
                  {"=SIGN(-3)", "-1"},
                  {"=SIGN(0)", "0"},
                  {"=SQRT(16)", "4"},
                  {"=INT(-2.5)", "-2"},
                  {"=INT(2.7)", "2"},
                  {"=ROUND(2.345,2)", "2.35"},
                  {"=ROUNDDOWN(-2.345,2)", "-2.34"},
                  {"=ROUNDUP(2.341,2)", "2.35"},
                  {"=ROUND(1234,-2)", "1200"},
                  {"=ROUND(2.5,0.5)", "3"},
                  {"=FACT(5)", "120"},
                  {"=FACT(-3)", "6"},
                  {"=FACT(0)", "1"},
                  {"=LOG(100)", "2"},
                  {"=LOG(8,2)", "3"},
                  {"=LN(EXP(2))", "2"},
                  {"=COSH(0)", "1"},
                  {"=SINH(0)", "0"},
                  {"=TANH(0)", "0"},
                  {"=ACOSH(1)", "0"},
                  {"=ASINH(0)", "0"},
                  {"=ATANH(0)", "0"},
                  {"=ASIN(1)*2-PI", "0"},
                  {"=ACOS(1)", "0"},
                  {"=ATAN(1)*4-PI()", "0"},
                  {"=SIN(0)+COS(0)", "1"},
                  {"=TAN(0)", "0"},
                  {"=AND(1,TRUE)", "TRUE"},
                  {"=AND(1,B2:B3)", "FALSE"},
                  {"=OR(FALSE,B1:B2)", "TRUE"},
                  {"=OR(0,FALSE)", "FALSE"},
                  {"=CHAR(65)", "'A"},
                  {"=CHAR(321)", "'A"},
                  {"=EXACT(\"a\",\"a\")", "TRUE"},
                  {"=EXACT(\"a\",\"A\")", "FALSE"},
                  {"=LEFTB(\"ab\",5)", "'ab"},
                  {"=LEFTB(\"ab\")", "'a"},
                  {"=LEFTB(\"ab\",0)", "'"},
                  {"=RIGHTB(\"abc\")", "'c"},
                  {"=RIGHTB(\"abc\",2)", "'bc"},
                  {"=RIGHTB(\"abc\",9)", "'abc"},
                  {"=MIDB(\"abcdef\",0,2)", "'ab"},
                  {"=MIDB(\"abcdef\",3,2)", "'cd"},
                  {"=MIDB(\"abcdef\",9,2)", "'"},
                  {"=MIDB(\"abcdef\",2,-1)", "'"},
                  {"=LEN(A2)", "2"},
                  {"=LENB(A2)", "4"},
                  {"=LOWER(\"AbC\")", "'abc"},
                  {"=UPPER(\"AbC\")", "'ABC"},
                  {"=PROPER(\"hello wORLD _x\")", "'Hello World _x"},
                  {"=REPT(\"ab\",3)", "'ababab"},
                  {"=REPT(\"ab\",-1)", "'"},
                  {"=SEARCHB(\"c\",\"abc\")", "3"},
                  {"=SEARCHB(\"c\",\"abcabc\",4)", "6"},
                  {"=SEARCHB(\"c\",\"abc\",4)", "!VALUE"},
                  {"=SEARCHB(\"x\",\"abc\")", "!VALUE"},
                  {"=SEARCHB(\"a\",,1)", "!VALUE"},
                  {"=SUBSTITUTE(\"aaa\",\"a\",\"aa\")", "'aaaaaa"},
                  {"=SUBSTITUTE(A1,\"b\",\"x\",2)", "'abcaxc"},
                  {"=SUBSTITUTE(A1,\"b\",\"x\",3)", "'abcabc"},
                  {"=SUBSTITUTE(A1,\"b\",\"x\",0)", "'abcabc"},
                  {"=SUBSTITUTE(A1,\"\",\"x\")", "'abcabc"},
                  {"=SUBSTITUTE(\"aaaa\",\"aa\",\"b\")", "'bb"},
                  {"=PMT(0,10,1000)", "-100"},
                  {"=PMT(0,0,1000)", "!NUM/0"},
                  {"=IPMT(0.01,0,12,1000)", "!NUM"},
                  {"=FV(0,10,-100)", "1000"},
                  {"=FV(0,10,-100,-50)", "1050"},
                  {"=ROUND(PMT(0.01,12,1000),6)", "-88.848789"},
                  {"=ROUND(PMT(0.01,12,1000,,1),6)", "-87.969098"},
                  {"=ROUND(IPMT(0.01,1,12,1000),6)", "-10"},
                  {"=ROUND(FV(0.01,12,-100),6)", "1268.250301"},
                  {"=IF(B1>1,\"big\",\"small\")", "'big"},
                  {"=IF(B1,A1,0)", "'abcabc"},
                  {"=IF(\"x\",1,2)", "!VALUE"},
              });
  // Texts are cut at 255 bytes; REPT never builds more.
  TFormulaValue v = Eval(host, "=REPT(\"abc\",1000000000)");
  EXPECT_EQ(v.Text.size(), 255u);
  v = Eval(host, "=REPT(\"ab\",10)&REPT(\"cd\",200)");
  EXPECT_EQ(v.Text.size(), 255u);
  // Each of the 255 letters would become two, 510 bytes, of which 255 remain.
  v = Eval(host, "=SUBSTITUTE(REPT(\"a\",255),\"a\",\"bb\")");
  EXPECT_EQ(v.Text, std::string(255, 'b'));
}

TEST(FormulaEval, TotalsLeaveOutNonAddedRows) {
  TestHost host;
  host.gridDrawMode = 1;
  host.rowTypes[kRow] = 8;
  host.columnKinds[kCol] = 6;
  for (int r = 1; r <= 4; ++r) host.cells[{r, kCol}] = {cvNumber, static_cast<long double>(r), 0, -1, ""};
  // The flag keeps row 2 out of TTL and RSUM, which give 1 + 3 + 4 = 8, while SUM ignores it and
  // gives 10.
  host.rowFlags[2] = raNoSum;
  TssFormula ttl;
  ASSERT_EQ(CompileFormula(host, kRow, kCol, "=TTL(A0)", ttl), 0);
  TFormulaValue v;
  EvaluateFormula(ttl, kRow, kCol, host, v);
  EXPECT_EQ(Show(v), "!REF");  // the placeholder before the total range is known
  // The range goes straight into the reference list, so the compiled tokens serve again without
  // another compile.
  ttl.RefList[0] = {1, kCol, 4, kCol, rmTotal};  // the summed range rows 1..4
  EvaluateFormula(ttl, kRow, kCol, host, v);
  EXPECT_EQ(Show(v), "8");
  EXPECT_EQ(Show(Eval(host, "=SUM(I1:I4)")), "10");
  EXPECT_EQ(Show(Eval(host, "=RSUM(I1:I4)")), "8");
  EXPECT_EQ(Show(Eval(host, "=RSUM(I2)")), "0");
}

TEST(FormulaEval, OtherSheetsRatesAndSecondValues) {
  TestHost tab;
  tab.Num("A1", 7);
  tab.Num("A2", 11);  // grid row 2: the column total row of a record sheet with 3 fixed rows
  TestHost host;
  host.sheetReference = 2;
  // The host holds a pointer, so the tab sheet must outlive the evaluations.
  host.tabSheet = &tab;
  host.Num("A1", 1);
  EXPECT_EQ(Show(Eval(host, "=!A1+A1")), "8");
  EXPECT_EQ(Show(Eval(host, "=!A0")), "11");
  EXPECT_EQ(Show(Eval(host, "=SUM(!A1:A2)")), "18");

  TestHost record;
  record.gridDrawMode = 1;
  // Column 2 of the own row has a second value and no first one. "!B9" reads it too, since the
  // written row number is ignored.
  record.cells[{kRow, 2}] = {cvSecondOnly, 0, 12.5L, -1, ""};
  EXPECT_EQ(Show(Eval(record, "=!B0*2")), "25");
  EXPECT_EQ(Show(Eval(record, "=!B9")), "12.5");
  EXPECT_EQ(Show(Eval(record, "=!B0&\"\"")), "'12.5");

  TestHost rates;
  // Column 1 becomes a simulation column, where a cell with a rate id reads as the rate: 0.08 *
  // 100 = 8. In column 2 the same cell counts as 0 instead of giving the !VALUE of other texts.
  rates.columnKinds[1] = 3;
  rates.rates[4] = 0.08L;
  rates.Text("A1", "tax").RateId = 4;
  rates.Text("B1", "tax").RateId = 4;  // not a simulation column
  EXPECT_EQ(Show(Eval(rates, "=A1*100")), "8");
  EXPECT_EQ(Show(Eval(rates, "=B1*100")), "0");
}

TEST(FormulaEval, LayoutPlaceholders) {
  // In draw mode 3 these functions give fixed placeholders: 999 for the page functions and one
  // fixed text for TREE and TITLE.
  TestHost layout;
  layout.gridDrawMode = 3;
  layout.sheetReference = 2;
  EXPECT_EQ(Show(Eval(layout, "=PAGE()")), "999");
  EXPECT_EQ(Show(Eval(layout, "=SUBPAGEMAX")), "999");
  EXPECT_EQ(U8(Eval(layout, "=TREE()").Text), "(未定)");
  EXPECT_EQ(U8(Eval(layout, "=TITLE(!A0)").Text), "(未定)");
}

TEST(FormulaEval, ResultsAreStableAcrossEvaluations) {
  // The evaluator keeps its stack between calls; texts of one result must not leak into the next.
  TestHost host;
  // The order matters: a six-letter text, then a number, then an empty text, in which anything
  // left from the first would show.
  EXPECT_EQ(Show(Eval(host, "=\"abc\"&\"def\"")), "'abcdef");
  EXPECT_EQ(Show(Eval(host, "=1+1")), "2");
  EXPECT_EQ(Show(Eval(host, "=\"\"&\"\"")), "'");
}

namespace {

// The formula's body as it stands and in parentheses: the closing parenthesis leaves the short
// ways to the general one (arithmetic of plain numbers worked out token by token, the stack for
// anything else). Both give the same value, kind, flags and text. Gives the token count of the
// first.
int ExpectSameInParentheses(TestHost& host, const std::string& body) {
  TssFormula direct, stacked;
  EXPECT_EQ(CompileFormula(host, kRow, kCol, "=" + body, direct), 0) << body;
  EXPECT_EQ(CompileFormula(host, kRow, kCol, "=(" + body + ")", stacked), 0) << body;
  // The extra token shows that the parentheses survive compiling; without it both formulas would
  // take the same way and the comparison would prove nothing.
  EXPECT_GT(stacked.Expr.Count(), direct.Expr.Count()) << body;
  TFormulaValue a, b;
  EvaluateFormula(direct, kRow, kCol, host, a);
  EvaluateFormula(stacked, kRow, kCol, host, b);
  EXPECT_EQ(a.Kind, b.Kind) << body;
  EXPECT_EQ(a.Flags, b.Flags) << body;
  EXPECT_EQ(a.Index, b.Index) << body;
  EXPECT_EQ(a.Number, b.Number) << body;
  EXPECT_EQ(a.Text, b.Text) << body;
  return direct.Expr.Count();
}

}  // namespace

// "cell op cell" has a shorter way than the general one, which the same formula in parentheses
// takes. Both give the same value, kind, flags and text for any two cells and operator.
TEST(FormulaEval, TwoCellArithmeticGivesWhatTheStackGives) {
  TestHost tab;
  tab.Num("A1", 7);
  tab.Text("A2", "x");
  TestHost plain, tabbed, record;
  tabbed.sheetReference = 2;
  tabbed.tabSheet = &tab;
  record.gridDrawMode = 1;
  for (TestHost* h : {&plain, &tabbed, &record}) {
    h->Num("A1", 6);
    h->Num("A2", 0);
    h->Num("A3", -2.5L);
    h->Date("A4", 38000);
    h->Text("A5", "12");
    h->Text("A6", "x");
    h->Put("A7", cvLogical, 1, "TRUE");
    h->Error("A8", ecNum);
    // The number itself fits a long double, but multiplied by itself it overflows.
    h->Put("A9", cvFormulaNumber, 1e4000L, "big");
    h->Put("A10", cvFormulaDate, 38001, "date");
    h->Put("A11", cvSecondOnly, 0, "").Second = 3;
    h->Put("A12", cvFormulaText, 0, "t");
    h->Put("B5", cvSecondOnly, 0, "").Second = 4;  // the own row's second value in a record sheet
  }
  const std::vector<std::string> plainRefs = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9",
                                              "A10", "A11", "A12", "A13", "J1", "A25"};
  // The "!" references go just to the hosts that can compile them: one reads the tab sheet's
  // cells, the other the own row's second values.
  const std::vector<std::pair<TestHost*, std::vector<std::string>>> hosts = {
      {&plain, plainRefs},
      {&tabbed, {"A1", "A4", "!A1", "!A2", "!A3"}},
      {&record, {"A1", "A4", "A11", "!B0", "!A0"}},
  };
  // Two references and an operator make the three tokens expected here. The assertion ends the
  // test at the first other count, while differing values are reported and the loop goes on.
  for (const auto& [host, refs] : hosts)
    for (const std::string& x : refs)
      for (const std::string& y : refs)
        for (const char op : std::string("+-*/^&")) ASSERT_EQ(ExpectSameInParentheses(*host, x + op + y), 3) << x + op + y;
}

// A chain of operations ("x*y+z") has a shorter way than the general one, which the same
// formula in parentheses takes. Both give the same for any operands and operators: numbers,
// dates, texts, errors, overflows and division by zero among them, and for the longest chain
// the shorter way takes and one step longer.
TEST(FormulaEval, ChainsGiveWhatTheStackGives) {
  TestHost tab;
  tab.Num("A1", 7);
  TestHost plain, tabbed;
  tabbed.sheetReference = 2;
  tabbed.tabSheet = &tab;
  for (TestHost* h : {&plain, &tabbed}) {
    h->Num("A1", 6);
    h->Num("A2", 0);
    h->Num("A3", -2.5L);
    h->Date("A4", 38000);
    h->Text("A6", "x");
    h->Error("A8", ecNum);
    h->Put("A9", cvFormulaNumber, 1e4000L, "big");
    h->Put("A10", cvFormulaDate, 38001, "date");
    h->Put("A11", cvSecondOnly, 0, "").Second = 3;
  }
  // The literals 0 and 1.5 join the references, since a chain may mix both, and 0 brings division
  // by zero.
  const std::vector<std::pair<TestHost*, std::vector<std::string>>> hosts = {
      {&plain, {"A1", "A2", "A3", "A4", "A6", "A8", "A9", "A10", "A11", "J1", "0", "1.5"}},
      {&tabbed, {"A1", "A4", "!A1", "!A2", "2"}},
  };
  // Two operators of differing rank give both postfix orders: x*y+z works out x*y first, while
  // x+y*z must hold x back until y*z is done.
  for (const auto& [host, operands] : hosts)
    for (const std::string& x : operands)
      for (const std::string& y : operands)
        for (const std::string& z : operands)
          for (const char op1 : std::string("+-*/^&"))
            for (const char op2 : std::string("+-*/^&")) ExpectSameInParentheses(*host, x + op1 + y + op2 + z);
  // Eight operands and seven operators make 15 tokens, the longest chain for the shorter way; a
  // ninth operand makes 17. The last formula has 15 again, with dates in several places.
  EXPECT_EQ(ExpectSameInParentheses(plain, "A10*2/A3*A1+A1-A4+A11-A3"), 15);
  EXPECT_EQ(ExpectSameInParentheses(plain, "A10*2/A3*A1+A1-A4+A11-A3+A4"), 17);
  EXPECT_EQ(ExpectSameInParentheses(plain, "A4/1.5*A3-A10+A1-A4+A10-A11"), 15);
}
