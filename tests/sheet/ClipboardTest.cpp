// Copy, cut and paste between sheets through the platform clipboard (offscreen, one process):
// the private copy, the plain text, the shape checks and their questions, cut sources and undo.
#include "foundation/ClipboardCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetClipboardRecords.h"
#include "SheetDefs.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::SJ;
using testsupport::U8;

namespace {

// A sheet whose selection a test sets directly (whole rows and columns included).
class ClipSheet : public TSpreadSheet {
 public:
  // The anchor and the moving corner take the rectangle as it stands, but the current cell is
  // pushed out of the fixed rows and columns: with three fixed columns, {0, 5, 11, 6} makes column
  // 3 of row 5 the current cell.
  void Select(const TGridRect& r) {
    fAnchor = {r.Left, r.Top};
    fMovingCorner = {r.Right, r.Bottom};
    const int col = std::max(r.Left, FixedCols()), row = std::max(r.Top, FixedRows());
    fCurrent = {col, row, col, row};
  }
  void SelectCell(int col, int row) { Select({col, row, col, row}); }
};

// "A1" is data (3, 3). Two documents: each sheet has its own format pool; the second pool
// holds formats the first does not, so that indexes differ.
class Clipboard : public ::testing::Test {
 protected:
  // Both sheets share one clipboard control, so a paste into one can find the other as the source
  // of a cut. Counts include the fixed rows and columns, so the last column is 11. The system
  // clipboard outlives a test and is emptied here.
  Clipboard() {
    clip.SetClipFormatName("Vela Private Object");
    for (ClipSheet* s : {&a, &b}) {
      s->SetColCount(12);
      s->SetRowCount(30);
      s->SetClipboardCtrl(&clip);
      s->SetTracking(true);
    }
    a.SetGridCtrl(&gridA);
    b.SetGridCtrl(&gridB);
    undoA.SetUndoFileName(dir / "A.UND");
    undoB.SetUndoFileName(dir / "B.UND");
    undoA.SetUndoRedoObject(&shared);
    undoB.SetUndoRedoObject(&shared);
    a.SetUndoRedoCtrl(&undoA);
    b.SetUndoRedoCtrl(&undoB);
    TAttribRecord other = InitAttribRecord();
    other.BackColor = 0x00FF00;
    gridB.AddAttrib(other);
    other.TextColor = 0x0000FF;
    gridB.AddAttrib(other);
    QGuiApplication::clipboard()->clear();
  }

  // The result is an index into the pool of g, so it may be used only on the sheet that has g as
  // its control.
  int BoldStyle(TGridCtrl& g) {
    TAttribRecord rec = InitAttribRecord();
    rec.FontIndex = static_cast<std::uint16_t>(g.FontIndexOf(SJ("ＭＳ 明朝"), true));
    rec.FormatIndex = static_cast<std::uint16_t>(g.FormatIndexOf("#,##0.0", true));
    rec.FontStyle = 1;
    rec.BottomLine = 18;
    return g.AddAttrib(rec);
  }

  // The row comes before the column here, while a TGridRect starts with the column. A failed
  // assertion ends only this helper, and the test goes on.
  void Put(ClipSheet& s, int row, int col, const std::string& text) {
    ASSERT_TRUE(s.InputCellText(row, col, text, true));
  }

  // Leaves the source selected, so a Paste on the same sheet without a new selection aims at the
  // copied range itself.
  void Copy(ClipSheet& s, const TGridRect& r, int mode = cmCopy) {
    s.Select(r);
    s.CopyToClipboard(mode);
  }

  static void PutText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
  static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

  // Members are destroyed in reverse order: the sheets go first, then the undo and grid controls
  // they point to, and the directory with the undo files last.
  testsupport::TempDir dir;
  vela::ScriptedMessages messages;
  TClipboardCtrl clip;
  TGridCtrl gridA, gridB;
  TUndoRedoObject shared;
  TUndoRedoCtrl undoA, undoB;
  ClipSheet a, b;
};

TEST_F(Clipboard, ARangePastedIntoAnotherDocumentHoldsItsCellsFormatsMergesAndFormulas) {
  Put(a, 4, 4, "1234.56");       // B2
  Put(a, 4, 5, SJ("品名"));      // C2
  Put(a, 5, 4, "=B2*2");         // B3
  Put(a, 5, 5, "=SUM(B2:B3)");   // C3
  Put(a, 6, 4, "'=not a formula");
  a.SetCellStyle(4, 4, true, BoldStyle(gridA));
  a.ForceCell(4, 4).SetRoundCode(4, 4, 11);
  // Left, top, right, bottom: columns 5 to 6 of row 6. The paste shifts it by three columns and
  // four rows to {8, 10, 9, 10}.
  a.Merges().Add({5, 6, 6, 6, 0});  // C4:D4
  Put(a, 6, 5, "merged");
  a.RecalcAll();
  Copy(a, {4, 4, 6, 6});
  EXPECT_EQ(clip.Mode(), cmCopy);
  // 2 is the private copy; a sheet that writes the text alone gives 1.
  EXPECT_EQ(clip.AvailableFormat(), 2);

  b.SelectCell(7, 8);  // E6: three columns right, four rows down
  // Everything, lines too (a record sheet's own Paste keeps the target's lines).
  b.PasteFromClipboard(PasteSpecialOptions(TPasteSpecial::All, pfRecordSheet | pfRoundCodes | pfLines), true);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(b.GetCellInputText(8, 7), "1234.56");
  EXPECT_EQ(U8(b.GetCellText(8, 8)), "品名");
  EXPECT_EQ(b.GetCellInputText(9, 7), "=E6*2");
  EXPECT_EQ(b.GetCellInputText(9, 8), "=SUM(E6:E7)");
  EXPECT_EQ(b.GetCellKind(10, 7), a.GetCellKind(6, 4));
  EXPECT_EQ(b.GetCellInputText(10, 7), a.GetCellInputText(6, 4));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_EQ(b.GetCellDisplayText(8 + r, 7 + c), a.GetCellDisplayText(4 + r, 4 + c));
    }
  // The style came over by its names, into the other pool.
  const int style = b.GetCell(8, 7)->StyleIndex;
  // Each pool numbers its own records, and B's holds two that A's lacks. An index taken over from
  // A could name another record here, so the style is checked by its names and values.
  EXPECT_NE(style, 0);
  EXPECT_EQ(U8(gridB.GetFontName(style)), "ＭＳ 明朝");
  EXPECT_EQ(gridB.GetFormatText(style), "#,##0.0");
  EXPECT_EQ(gridB.GetFontStyle(style), 1);
  EXPECT_EQ(gridB.GetLines(style).Bottom, 18);
  EXPECT_EQ(b.GetCell(8, 7)->RoundCode, 11);
  ASSERT_EQ(b.Merges().Count(), 1);
  EXPECT_TRUE(b.Merges().HasRect({8, 10, 9, 10, 0}));
  EXPECT_EQ(b.GetCellText(10, 8), "merged");
  // A paste ends the copy mark.
  EXPECT_EQ(clip.Mode(), cmNone);
}

TEST_F(Clipboard, ThePlainTextOfARangeGivesTheSameShownValues) {
  Put(a, 3, 3, "1234.5");
  Put(a, 3, 5, "=A1/4");
  Put(a, 4, 3, SJ("見積"));
  Put(a, 4, 4, "2024/05/06");
  Put(a, 5, 4, "TRUE");
  a.SetCellStyle(3, 3, true, BoldStyle(gridA));
  a.RecalcAll();
  // Columns 3 to 6 of rows 3 to 5. Column 6 is empty throughout and adds no tab. The empty B1
  // between two filled cells does, which gives the double tab, and the empty A3 gives the tab
  // before the last value.
  Copy(a, {3, 3, 6, 5});
  // No trailing tabs for empty last cells; lines joined by CR LF.
  EXPECT_EQ(ClipboardText().toStdString(),
            U8(a.GetCellDisplayText(3, 3)) + "\t\t" + U8(a.GetCellDisplayText(3, 5)) + "\r\n" +
                U8(a.GetCellDisplayText(4, 3)) + "\t" + a.GetCellDisplayText(4, 4) + "\r\n\t" +
                a.GetCellDisplayText(5, 4));

  // The private copy is still on the clipboard, so B must be told to pass over it.
  b.SetClipFormatUsed(false);  // the text alone
  b.SelectCell(3, 3);
  b.Paste();
  EXPECT_TRUE(messages.Shown().empty());
  for (int r = 3; r <= 5; ++r)
    for (int c = 3; c <= 6; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_EQ(b.GetCellDisplayText(r, c), a.GetCellDisplayText(r, c));
    }
}

TEST_F(Clipboard, TextOfAnotherProgramIsStoredAsCopiedWhateverItsLineEnds) {
  // The three texts differ only in their breaks: LF, CR LF, and CR without one at the end. Each
  // must fill just rows 3 and 4.
  struct Case {
    const char* text;
  } cases[] = {{"品名\t12\nabc\t=1+2\n"}, {"品名\t12\r\nabc\t=1+2\r\n"}, {"品名\t12\rabc\t=1+2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    b.ClearSheet();
    PutText(QString::fromUtf8(c.text));
    b.PasteText(3, 3, true);
    EXPECT_EQ(U8(b.GetCellText(3, 3)), "品名");
    EXPECT_EQ(static_cast<double>(b.GetCell(3, 4)->Value), 12);
    EXPECT_EQ(b.GetCellText(4, 3), "abc");
    EXPECT_EQ(b.GetCellInputText(4, 4), "=1+2");
    EXPECT_EQ(b.GetCellDisplayText(4, 4), "3");
    EXPECT_EQ(b.LastRecord(), 4);  // no line for the break at the end
  }
}

// TAB and the line breaks part the cells; the other control characters (DEL, a form feed, a
// lone escape) are dropped, so no cell holds one.
TEST_F(Clipboard, ControlCharactersOfPastedTextAreDropped) {
  b.ClearSheet();
  // The literal is cut after the escapes because \x takes every hex digit that follows, so
  // "\x0cab" would be a single escape. With the DEL after "c " dropped, the blank before it is a
  // trailing one and goes too, which leaves "abc".
  PutText(QStringLiteral("12\x7f\t\x0c" "ab\x1b" "c \x7f\r\n\x01" "7"));
  b.PasteText(3, 3, true);
  EXPECT_EQ(b.GetCellKind(3, 3), cvNumber);
  EXPECT_EQ(static_cast<double>(b.GetCell(3, 3)->Value), 12);
  EXPECT_EQ(b.GetCellText(3, 4), "abc");
  EXPECT_EQ(static_cast<double>(b.GetCell(4, 3)->Value), 7);
  EXPECT_EQ(b.LastRecord(), 4);
}

TEST_F(Clipboard, SplittingTakesEveryLineEndAlike) {
  using Lines = std::vector<std::vector<std::string>>;
  // A break at the end opens no further line, so "a\nb\n" has two, while two breaks in a row give
  // a line with one empty cell. CR LF counts once. Tabs at the end do count: "a\t\t" has three
  // cells. The text ends at a NUL, and the length 3 is given so that the string holds the NUL at
  // all.
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"a\tb\r\nc", {{"a", "b"}, {"c"}}}, {"a\nb\n", {{"a"}, {"b"}}}, {"a\rb\r", {{"a"}, {"b"}}},
      {"a\n\nb", {{"a"}, {""}, {"b"}}},   {"a\r\rb", {{"a"}, {""}, {"b"}}}, {"a\t\t", {{"a", "", ""}}},
      {"", {}}, {std::string("a\0b", 3), {{"a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitClipboardText(c.text), c.lines);
  }
}

TEST_F(Clipboard, TextThatACellOrCodePage932CannotHoldIsRefusedAndChangesNothing) {
  // The limit is applied after trailing blanks are cut: 2047 letters and three blanks fit, 2048
  // letters do not. The leading "ok" would fit in each case, which shows that one bad cell refuses
  // the whole text. A null message marks the case that is pasted.
  struct Case {
    QString text;
    const char* message;
  } cases[] = {
      {QString("ok\t") + QString(2048, 'x'), "2047バイト"},
      {QString("ok\t") + QString(2047, 'x') + "   ", nullptr},  // trailing blanks go first
      {QString::fromUtf8("ok\t한국"), "扱えない文字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "fits");
    b.ClearSheet();
    messages.Clear();
    Put(b, 3, 3, "before");
    PutText(c.text);
    b.SelectCell(3, 3);
    b.Paste();
    if (!c.message) {
      EXPECT_TRUE(messages.Shown().empty());
      EXPECT_EQ(b.GetCellText(3, 3), "ok");
      EXPECT_EQ(b.GetCellText(3, 4).size(), 2047u);
      continue;
    }
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(c.message), std::string::npos) << messages.Texts()[0];
    EXPECT_EQ(b.GetCellText(3, 3), "before");
    EXPECT_FALSE(b.GetCell(3, 4).IsStored());
  }
}

TEST_F(Clipboard, TheSelectionTakesOneBlockATilingOrNothing) {
  Put(a, 4, 4, "1");
  Put(a, 4, 5, "2");
  Put(a, 5, 4, "3");
  Put(a, 5, 5, "=B2+C2");
  Copy(a, {4, 4, 5, 5});  // B2:C3
  // One selected cell takes the block once. 4 x 4 cells take four blocks, 3 columns are no
  // multiple of 2 and are refused, and 4 columns by one row take two blocks side by side, since a
  // height of one cell stands for the height of the block.
  struct Case {
    TGridRect sel;
    int pasted;  // blocks of 2 x 2
    bool refused;
  } cases[] = {{{6, 7, 6, 7}, 1, false}, {{6, 7, 9, 10}, 4, false}, {{6, 7, 8, 10}, 0, true}, {{6, 7, 9, 7}, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sel.Right) + "," + std::to_string(c.sel.Bottom));
    b.ClearSheet();
    messages.Clear();
    b.Select(c.sel);
    b.Paste();
    int blocks = 0;
    for (int r = 7; r <= 10; r += 2)
      for (int col = 6; col <= 9; col += 2)
        if (b.GetCellText(r, col) == "1") {
          ++blocks;
          // Grid column 6 gives D. The block came from row 4, column 4; at row 7, column 6 it lies
          // three rows and two columns further, so "=B2+C2" must read "=D5+E5", and r - 2 is that
          // 5.
          const auto letter = [](int grid) { return std::string(1, static_cast<char>('A' + grid - 3)); };
          const std::string moved = "=" + letter(col) + std::to_string(r - 2) + "+" + letter(col + 1) + std::to_string(r - 2);
          EXPECT_EQ(b.GetCellInputText(r + 1, col + 1), moved);
        }
    EXPECT_EQ(blocks, c.pasted);
    ASSERT_EQ(messages.Texts().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(messages.Texts()[0], "クリップボードのデータが指定された領域と異なります。貼り付けができません。");
      EXPECT_EQ(b.LastRecord(), 0);
    }
  }
}

TEST_F(Clipboard, ACopyFromARecordSheetAsksTheLinesQuestionInATitleSheet) {
  Put(a, 3, 3, "5");
  a.SetCellStyle(3, 3, true, BoldStyle(gridA));
  Copy(a, {3, 3, 3, 3});
  b.SetGridDrawMode(0);
  b.SelectCell(3, 3);
  // Cancel comes first, while the cell is still empty; after an OK it would hold the 5 and prove
  // nothing.
  struct Case {
    int answer;
    bool pasted;
  } cases[] = {{vela::mrCancel, false}, {vela::mrOk, true}};
  for (const Case& c : cases) {
    messages.Clear();
    messages.Answer(c.answer);
    b.PasteFromClipboard(DefaultPasteOptions(0), true);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0],
              "クリップボードのデータが指定された領域と異なります。\r\n\r\n罫線以外の貼り付けとなりますが、実行しますか？");
    EXPECT_EQ(b.GetCellText(3, 3), c.pasted ? "5" : "");
  }
  // Everything but the lines: the font came, the target's own (no) lines stayed.
  const int style = b.GetCell(3, 3)->StyleIndex;
  EXPECT_EQ(gridB.GetFontStyle(style), 1);
  EXPECT_EQ(gridB.GetLines(style).Bottom, 0);
}

TEST_F(Clipboard, AFormulaMovedOffTheSheetBecomesABrokenReferenceThatKeepsItsText) {
  // The block moves one column to the left. "=A1+1" would need a column before A and breaks, while
  // "=B1/0" becomes "=A1/0" and stays a formula.
  Put(a, 3, 4, "=A1+1");  // B1
  Put(a, 3, 5, "=B1/0");  // an error result moves like any formula
  Put(a, 4, 5, "=B1");
  ASSERT_EQ(a.GetCellKind(3, 5), cvFormulaError);
  Copy(a, {4, 3, 5, 4});
  b.SelectCell(3, 3);  // one column left
  b.Paste();
  EXPECT_EQ(b.GetCellKind(3, 3), cvRef);
  // The broken cell keeps the formula as it read in the source, behind an apostrophe, and not a
  // shifted text.
  EXPECT_EQ(b.GetCellText(3, 3), "'=A1+1");
  EXPECT_EQ(b.GetCellDisplayText(3, 3), "!REF");
  EXPECT_EQ(b.GetCellInputText(3, 4), "=A1/0");
  EXPECT_EQ(b.GetCellInputText(4, 4), "=A1");
}

TEST_F(Clipboard, ACutPastedOntoItsOwnRangeDoesNothingAndEndsTheMark) {
  Put(a, 3, 3, "x");
  Copy(a, {3, 3, 4, 4}, cmCut);
  EXPECT_EQ(clip.Mode(), cmCut);
  TGridRect marked;
  a.GetCutSourceRect(marked);
  EXPECT_EQ(marked, (TGridRect{3, 3, 4, 4}));
  // The source is still selected, so source and target are the same range: nothing is cleared and
  // no undo step is left.
  a.Paste();
  EXPECT_EQ(clip.Mode(), cmNone);
  a.GetCutSourceRect(marked);
  EXPECT_EQ(marked, (TGridRect{-1, -1, -1, -1}));
  EXPECT_EQ(a.GetCellText(3, 3), "x");
  EXPECT_EQ(undoA.Kind(), ukNone);
}

TEST_F(Clipboard, ACutPastedIntoAnotherSheetClearsItsSourceWithAnUndoStepOfItsOwn) {
  Put(a, 3, 3, "10");
  Put(a, 3, 4, "=A1*2");
  Put(b, 5, 5, "old");
  // Columns 3 to 4 of row 3. The paste goes two rows and two columns further, so "=A1*2" becomes
  // "=C3*2", just as it would after a copy.
  Copy(a, {3, 3, 4, 3}, cmCut);
  b.SelectCell(5, 5);
  b.Paste();
  EXPECT_EQ(b.GetCellText(5, 5), "10");
  EXPECT_EQ(b.GetCellInputText(5, 6), "=C3*2");
  // The emptied cell may be gone or may still be stored with a kind no higher than cvSecondOnly;
  // both count as empty.
  EXPECT_FALSE(a.GetCell(3, 3).IsStored() && a.GetCellKind(3, 3) > cvSecondOnly);
  EXPECT_EQ(a.GetCellText(3, 4), "");
  // The shared object names the target sheet and the source of the cut, but each sheet undoes its
  // own step: b puts "old" back, and a gets its two cells back.
  EXPECT_EQ(shared.Sheet(), &b);
  EXPECT_EQ(shared.Control(), &a);
  EXPECT_EQ(undoA.Kind(), ukRange);
  EXPECT_EQ(undoB.Kind(), ukStructureLast);

  EXPECT_TRUE(b.Undo());
  EXPECT_TRUE(a.Undo());
  EXPECT_EQ(b.GetCellText(5, 5), "old");
  EXPECT_EQ(b.GetCellText(5, 6), "");
  EXPECT_EQ(a.GetCellText(3, 3), "10");
  EXPECT_EQ(a.GetCellInputText(3, 4), "=A1*2");
  EXPECT_EQ(a.GetCellDisplayText(3, 4), "20");
}

TEST_F(Clipboard, ACutWithinASheetMovesTheCellsAndUndoPutsThemBack) {
  Put(a, 3, 3, "7");
  Put(a, 4, 3, "=A1+1");
  Copy(a, {3, 3, 3, 4}, cmCut);
  a.SelectCell(4, 4);
  a.Paste();
  EXPECT_EQ(a.GetCellText(3, 3), "");
  EXPECT_EQ(a.GetCellText(4, 4), "7");
  EXPECT_EQ(a.GetCellInputText(5, 4), "=B2+1");
  EXPECT_EQ(a.GetCellDisplayText(5, 4), "8");
  // One step covers both the emptied source and the filled target, so a single Undo restores the
  // two places.
  EXPECT_TRUE(a.Undo());
  EXPECT_EQ(a.GetCellText(3, 3), "7");
  EXPECT_EQ(a.GetCellInputText(4, 3), "=A1+1");
  EXPECT_EQ(a.GetCellText(4, 4), "");
}

TEST_F(Clipboard, SkippedEmptyCellsNeitherClearNorCarryTheirFormats) {
  Put(a, 3, 3, "1");
  a.SetCellStyle(3, 4, true, BoldStyle(gridA));  // an empty cell with a style
  Copy(a, {3, 3, 4, 3});
  // The second copied cell has a style but no content. Skipped, it leaves the text and the style
  // of the target alone; not skipped, it clears the text and brings its style.
  struct Case {
    bool skip;
    const char* second;
    bool styled;
  } cases[] = {{true, "keep", false}, {false, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    b.ClearSheet();
    Put(b, 3, 4, "keep");
    b.SelectCell(3, 3);
    b.PasteFromClipboard(PasteSpecialOptions(TPasteSpecial::All, pfRecordSheet | pfRoundCodes | pfLines | TPasteFlags(pfSkipEmptyCells, c.skip)), true);
    EXPECT_EQ(b.GetCellText(3, 3), "1");
    EXPECT_EQ(b.GetCellText(3, 4), c.second);
    EXPECT_EQ(b.GetCell(3, 4)->StyleIndex != 0, c.styled);
  }
}

TEST_F(Clipboard, PasteSpecialTakesWhatItsVariantNames) {
  Put(a, 3, 3, "=2*3");
  a.SetCellStyle(3, 3, true, BoldStyle(gridA));
  a.ForceCell(3, 3).SetRoundCode(3, 3, 11);
  Copy(a, {3, 3, 3, 3});
  // The round code goes with the formula and not with the format: Formulas brings 11 without a
  // style, and Formats brings the style without the code although the flag is set. Values stores
  // the result, 6, and is asked for without the flag.
  struct Case {
    TPasteSpecial kind;
    const char* input;
    bool styled;
    int round;
  } cases[] = {{TPasteSpecial::All, "=2*3", true, 11},
               {TPasteSpecial::Formulas, "=2*3", false, 11},
               {TPasteSpecial::Values, "6", false, 0},
               {TPasteSpecial::Formats, "", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    b.ClearSheet();
    b.SelectCell(3, 3);
    b.PasteFromClipboard(PasteSpecialOptions(c.kind, pfRecordSheet | pfLines | TPasteFlags(pfRoundCodes, c.kind != TPasteSpecial::Values)), true);
    EXPECT_EQ(b.GetCellInputText(3, 3), c.input);
    EXPECT_EQ(b.GetCell(3, 3)->StyleIndex != 0, c.styled);
    EXPECT_EQ(b.GetCell(3, 3)->RoundCode, c.round);
  }
}

TEST_F(Clipboard, PlainTextIntoTheLastColumnsKeepsWhatFits) {
  PutText("1\t2\t3\n4\t5\t6");
  // Three fields a line would reach column 12, one past the last, so the 3 and the 6 are dropped.
  b.PasteText(3, 10, true);  // columns 10 and 11 are the last two
  EXPECT_EQ(b.GetCellText(3, 10), "1");
  EXPECT_EQ(b.GetCellText(3, 11), "2");
  EXPECT_EQ(b.GetCellText(4, 11), "5");
  EXPECT_EQ(b.GetMaxCellCount(), 11);
  // The step holds the range: undo empties it again.
  EXPECT_EQ(undoB.Kind(), ukRange);
  EXPECT_TRUE(b.Undo());
  EXPECT_EQ(b.GetCellText(3, 10), "");
  EXPECT_EQ(b.GetCellText(4, 11), "");
}

TEST_F(Clipboard, PlainTextOntoARangeAsksFirst) {
  PutText("z");
  b.Select({3, 3, 5, 5});
  // One field does not match a range of three by three cells, hence the question. The first paste
  // uses up this answer, so the second one gets the default.
  messages.Answer(vela::mrCancel);
  b.Paste();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "クリップボードのデータが指定された領域と異なります。実行しますか？");
  EXPECT_EQ(b.GetCellText(3, 3), "");
  b.Paste();  // the first button: OK
  EXPECT_EQ(b.GetCellText(3, 3), "z");
}

TEST_F(Clipboard, APrivateCopyOfAnotherVersionOrDamagedIsRefusedWithItsWarning) {
  Put(a, 3, 3, "1");
  Copy(a, {3, 3, 3, 3});
  const QString mime = QString::fromStdString(vela::ClipboardFormatMimeType(clip.FormatId()));
  const QByteArray good = QGuiApplication::clipboard()->mimeData()->data(mime);
  // Byte 8 is the low byte of the version: the opening record and the header record's tag and
  // length take four bytes each, and 2 becomes 3. Twelve bytes end after 4 of the 18 bytes of the
  // header's body. The replacement works on a copy, so good stays whole for the second case.
  struct Case {
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {QByteArray(good).replace(8, 1, "\x03"), "クリップボードのフォーマットバージョンが異なります。貼り付けができません。"},
      {good.left(12), "クリップボードのデータが指定された領域と異なります。貼り付けができません。"},
  };
  for (const Case& c : cases) {
    messages.Clear();
    // The clipboard takes ownership of the object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(mime, c.bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    b.SelectCell(3, 3);
    b.Paste();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], c.message);
    EXPECT_EQ(b.LastRecord(), 0);
  }
}

TEST_F(Clipboard, ThePrivateCopyStartsWithTheBytesOfItsHeader) {
  Put(a, 4, 4, "ab");
  a.Select({4, 4, 4, 4});
  vela::TMemoryStream s;
  ASSERT_TRUE(a.WriteClipboardCells(s, {4, 4, 4, 4}));
  // A record begins with its tag and the length of its body, two bytes each, low byte first: 21 04
  // is 1057 and 12 00 is 18. The string holds zero bytes, so its length must be given: 4 + 4 + 18
  // + 4 = 30.
  const std::string expected("\x09\x00\x00\x00"                          // opening record
                             "\x21\x04\x12\x00" "\x02\x00\x01\xff\x01\x00"  // 1057: version 2, record sheet, area -1
                             "\x04\x00\x04\x00\x00\x00\x04\x00\x04\x00\x00\x00"
                             "\x26\x04\x00\x00",                            // 1062
                             30);
  EXPECT_EQ(s.Data().substr(0, expected.size()), expected);
  // The cell: cover, style, entry text with its value text, then the close.
  const std::string& d = s.Data();
  EXPECT_NE(d.find(std::string("\x4a\x04\x09\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00", 13)), std::string::npos);
  // The body has 11 bytes, and the 02 00 before the letters is their number. The literal is cut
  // there because a and b are hex digits and would join the escape.
  EXPECT_NE(d.find(std::string("\x44\x04\x0b\x00\x00\x00\x00\x00\x00\x00\x03\x02\x00" "ab", 15)), std::string::npos);
  EXPECT_EQ(d.substr(d.size() - 4), std::string("\x0a\x00\x00\x00", 4));
}

TEST_F(Clipboard, WholeRowsBringTheirHeightsAndRowAttributes) {
  Put(a, 5, 3, "r5");
  Put(a, 6, 4, "=A1+1");
  a.ForceRow(5).RowFlags = raNoSum;
  a.SetRowMmmHeight(6, 900);
  // Starting at column 0, with the fixed columns included, makes this a copy of whole rows.
  Copy(a, {0, 5, a.ColCount() - 1, 6});
  int changes = 0;
  // The whole paste reports one change, at the first data cell of the target. The counter is
  // needed because the checks in here do not run if no call comes.
  b.OnInputChange = [&](TSpreadSheet*, int row, int col, std::uint16_t key, const std::string&) {
    ++changes;
    EXPECT_EQ(row, 10);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(key, 13);
  };
  // One selected row is enough: both copied rows are pasted, at 10 and 11. "=A1+1" goes from row 6
  // to row 11 and becomes "=A6+1".
  b.Select({0, 10, b.ColCount() - 1, 10});
  b.Paste();
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(b.GetCellText(10, 3), "r5");
  EXPECT_EQ(b.GetCellInputText(11, 4), "=A6+1");
  EXPECT_EQ(b.GetRowFlags(10), raNoSum);
  EXPECT_EQ(b.GetRowMmmHeight(11), 900);
  EXPECT_EQ(b.GetRowMmmHeight(10), a.GetRowMmmHeight(5));
  EXPECT_EQ(changes, 1);
}

TEST_F(Clipboard, WholeColumnsBringTheirWidthsAndColumnStyles) {
  Put(a, 3, 4, "c");
  a.SetColMmmWidth(4, 3000);
  a.ForceColumn(4).StyleIndex = BoldStyle(gridA);
  Copy(a, {4, 0, 4, a.GridRowCount() - 1});
  b.Select({7, 0, 8, b.GridRowCount() - 1});  // two tiles
  b.Paste();
  EXPECT_TRUE(messages.Shown().empty());
  for (int col : {7, 8}) {
    SCOPED_TRACE(col);
    EXPECT_EQ(b.GetColMmmWidth(col), 3000);
    ASSERT_NE(b.GetColumn(col), nullptr);
    // The style index belongs to B's pool, so the font style is asked of gridB.
    EXPECT_EQ(gridB.GetFontStyle(b.GetColumn(col)->StyleIndex), 1);
    EXPECT_EQ(b.GetCellText(3, col), "c");
  }
}

TEST_F(Clipboard, AWholeSheetReplacesTheWholeSheet) {
  Put(a, 3, 3, "s");
  a.SetPrintMargins({600, 700, 800, 900});
  Put(b, 8, 8, "old");
  b.Merges().Add({9, 9, 10, 10, 0});
  Copy(a, {0, 0, a.ColCount() - 1, a.GridRowCount() - 1});
  b.Select({0, 0, b.ColCount() - 1, b.GridRowCount() - 1});
  // The copy has nothing at (8, 8) and no merge, and it covers the whole sheet, so the old cell
  // and the old merge must go.
  b.Paste();
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(b.GetCellText(3, 3), "s");
  EXPECT_EQ(b.GetCellText(8, 8), "");
  EXPECT_EQ(b.Merges().Count(), 0);
  EXPECT_EQ(b.PrintMargins(), (std::array<int, 4>{600, 700, 800, 900}));
}

// Writes a band record after the styles and a total record before the end, and keeps what a
// paste offers it.
class HookSheet : public ClipSheet {
 public:
  // Tag and exact flag of each record, in the order in which the paste offers them.
  std::vector<std::pair<int, bool>> offered;
  void WriteClipboardBands(vela::TStream& s, bool wholeSheet) override {
    // The length in the header must match the bytes that follow: 1 here, 0 for the total record
    // below.
    WriteRecordHeader(s, 1322, 1);
    s.WriteU8(wholeSheet ? 1 : 0);
  }
  void WriteClipboardTotals(vela::TStream& s, bool) override { WriteRecordHeader(s, 1370, 0); }
  bool ReadClipboardExtra(int tag, vela::TStream& data, bool exact) override {
    offered.emplace_back(tag, exact);
    if (tag == 1322) {
      EXPECT_EQ(data.ReadU8(), 1);
    }
    return true;
  }
};

TEST_F(Clipboard, TheSheetKindsRecordsTravelThroughTheHooks) {
  HookSheet src, dst;
  for (HookSheet* s : {&src, &dst}) {
    s->SetColCount(8);
    s->SetRowCount(10);
    s->SetClipboardCtrl(&clip);
  }
  src.SetPaperOrientation(2);
  src.Select({0, 0, 7, 9});
  src.CopyToClipboard(cmCopy);
  dst.Select({0, 0, 7, 9});
  dst.Paste();
  // The sheet's own paper record lies between those of the two hooks and is offered to the reading
  // hook as well.
  EXPECT_EQ(dst.offered, (std::vector<std::pair<int, bool>>{{1322, true}, {ctPaper, true}, {1370, true}}));
}

TEST_F(Clipboard, ACopyOfAnotherSheetKindIsPastedAsItsQuestionSays) {
  // The formula has no reference, so its text does not depend on where it lands: "2" means that
  // the result was pasted, "=1+1" the formula. No answer is queued, so each question gets its
  // first button.
  struct Case {
    int sourceMode, targetMode;
    bool wholeRows;
    const char* question;
    const char* input;
  } cases[] = {
      {1, 0, true, "値のみの貼り付けとなりますが", "2"},
      {0, 2, false, "数式の貼り付けができません", "2"},
      {0, 1, false, "実行しますか？", "=1+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    a.ClearSheet();
    b.ClearSheet();
    messages.Clear();
    a.SetGridDrawMode(c.sourceMode);
    b.SetGridDrawMode(c.targetMode);
    Put(a, 5, 3, "=1+1");
    if (c.wholeRows) {
      Copy(a, {0, 5, a.ColCount() - 1, 5});
      b.Select({0, 7, b.ColCount() - 1, 7});
    } else {
      Copy(a, {3, 5, 3, 5});
      b.SelectCell(3, 7);
    }
    b.Paste();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(c.question), std::string::npos) << messages.Texts()[0];
    // Whole rows start at the first data column of each sheet.
    EXPECT_EQ(b.GetCellInputText(7, c.wholeRows ? b.FixedCols() : 3), c.input);
  }
}

TEST_F(Clipboard, WithoutThePrivateFormatACopyIsPlainText) {
  Put(a, 3, 3, "=1+1");
  // Now the source writes no private copy: the clipboard control knows no source, and the formula
  // leaves as its shown result.
  a.SetClipFormatUsed(false);
  Copy(a, {3, 3, 3, 3});
  EXPECT_EQ(clip.AvailableFormat(), 1);
  EXPECT_EQ(clip.SourceControl(), nullptr);
  EXPECT_EQ(ClipboardText(), "2");
  b.SelectCell(4, 4);
  b.Paste();
  EXPECT_EQ(b.GetCellInputText(4, 4), "2");
}

TEST_F(Clipboard, ACopyFromTheLayoutViewFitsOnlyTheSameLayout) {
  LayoutFile file;
  a.SetLayoutCtrl(&file.layout);
  a.SelectLayout(5);
  ASSERT_TRUE(a.IsLayoutView());
  const TGridLayoutItem* item = file.layout.LayoutCells().GetItem(0);
  ASSERT_NE(item, nullptr);
  Put(a, 3, item->Column, "placed");
  TGridRect r;
  // Fills r with the cells that the item takes up in the view for data row 3, so that the copy
  // covers the whole item.
  a.DataCellRect(item->Column, 3, r);
  Copy(a, r);
  // Back onto its own place in the same view: it fits.
  a.ClearSheet();
  a.Select(r);
  a.Paste();
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(a.GetCellText(3, item->Column), "placed");
  // A plain view takes the values only, after asking.
  b.SelectCell(3, 3);
  b.Paste();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("値のみの貼り付けとなりますが"), std::string::npos);
  EXPECT_EQ(b.GetCellText(3, 3), "placed");
  // The layout is a local object and is gone before the fixture's sheet is destroyed.
  a.SetLayoutCtrl(nullptr);
}

TEST_F(Clipboard, ACutOfWholeColumnsTakesTheirSettingsAlong) {
  Put(a, 3, 4, "c");
  const int bold = BoldStyle(gridA);
  a.ForceColumn(4).StyleIndex = bold;
  Copy(a, {4, 0, 4, a.GridRowCount() - 1}, cmCut);
  b.Select({7, 0, 7, b.GridRowCount() - 1});
  b.Paste();
  EXPECT_EQ(b.GetCellText(3, 7), "c");
  EXPECT_EQ(gridB.GetFontStyle(b.GetColumn(7)->StyleIndex), 1);
  EXPECT_EQ(a.GetCellText(3, 4), "");
  ASSERT_NE(a.GetColumn(4), nullptr);
  // The cut moves the setting and does not remove the column: its record stays with style 0, and
  // undo gives it the bold style again.
  EXPECT_EQ(a.GetColumn(4)->StyleIndex, 0);
  EXPECT_TRUE(a.Undo());
  EXPECT_EQ(a.GetCellText(3, 4), "c");
  EXPECT_EQ(a.GetColumn(4)->StyleIndex, bold);
}

TEST_F(Clipboard, TheControlKeysCopyCutAndPaste) {
  Put(a, 3, 3, "k");
  a.SelectCell(3, 3);
  QTest::keyClick(&a, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(clip.Mode(), cmCut);
  a.SelectCell(5, 5);
  QTest::keyClick(&a, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(a.GetCellText(5, 5), "k");
  EXPECT_EQ(a.GetCellText(3, 3), "");
  // Cell (5, 5) is still selected from before the paste, so this copies what was just pasted.
  QTest::keyClick(&a, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip.Mode(), cmCopy);
  EXPECT_EQ(ClipboardText(), "k");
}

class KeyedSheet : public ClipSheet {
 public:
  std::int32_t key = -1;
  std::int32_t GetSheetKey() const override { return key; }
};

TEST_F(Clipboard, ACutPastedIntoAnotherLevelIsACopy) {
  // The source has key 5. A target with the same key makes the cut a move that empties the source;
  // with key 7 the cell is pasted and the source keeps it.
  struct Case {
    int targetKey;
    bool cleared;
  } cases[] = {{7, false}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetKey);
    KeyedSheet src, dst;
    for (KeyedSheet* s : {&src, &dst}) {
      s->SetColCount(8);
      s->SetRowCount(10);
      s->SetClipboardCtrl(&clip);
      s->SetTracking(true);
    }
    src.key = 5;
    dst.key = c.targetKey;
    ASSERT_TRUE(src.InputCellText(3, 3, "cut", true));
    src.SelectCell(3, 3);
    src.CopyToClipboard(cmCut);
    dst.SelectCell(4, 4);
    dst.Paste();
    EXPECT_EQ(dst.GetCellText(4, 4), "cut");
    EXPECT_EQ(src.GetCellText(3, 3), c.cleared ? "" : "cut");
  }
}

}  // namespace
