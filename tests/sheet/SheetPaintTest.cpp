// Sheet painting, checked at chosen pixels of a rendered sheet (colours, line positions) and by
// the texts a paint draws.
#include "sheet/PaintSupport.h"
#include "support/TestSupport.h"

#include "foundation/ClipboardCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/LengthUnits.h"
#include "platform/Sjis.h"
#include "sheet/SSheetPaint.h"
#include "sheet/SheetDefs.h"

#include <QDir>
#include <gtest/gtest.h>

#include <functional>

using testsupport::SJ;

namespace {

// Each test gets its own sheet, 640 by 400, tied to its own style table; it sets up cells, renders
// an image or records the drawn texts, and checks the result. Mind the argument order: the sheet's
// setters take row then column, while Cell, Inside and the texts' helpers take column then row.
// Colours are TColor values with red in the low byte, so 0x0000FF is red and 0x00FFFF yellow.
class SheetPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    // The style indexes made by Style point into ctrl, so the sheet must use that same table
    // before a test gives a cell a style.
    s.SetGridCtrl(&ctrl);
    SizeSheet(s, 640, 400);
  }
  // A style changed from the default one.
  int Style(const std::function<void(TAttribRecord&)>& change) {
    // Starting from the default record lets a test name only the fields it is about. The result is
    // an index into ctrl, not the style itself.
    TAttribRecord a = InitAttribRecord();
    change(a);
    return ctrl.AddAttrib(a);
  }
  // The cell's style with one border line.
  enum TSide { Left, Top, Right, Bottom };
  // The style is built afresh from the default with this one line in it. A cell that needs two
  // lines gets one record with both set, as the corner tests do.
  void Line(int row, int col, TSide side, std::uint8_t code, TColor color) {
    s.SetCellStyle(row, col, true, Style([&](TAttribRecord& a) {
                     // Both arrays follow the order of TSide, since side is used as the index. A
                     // change to the enum must be repeated in each of them.
                     std::uint8_t* codes[] = {&a.LeftLine, &a.TopLine, &a.RightLine, &a.BottomLine};
                     TColor* colors[] = {&a.LeftColor, &a.TopColor, &a.RightColor, &a.BottomColor};
                     *codes[side] = code;
                     *colors[side] = color;
                   }));
  }
  int FormatStyle(const char* format) {
    // A style refers to its number format by index, so the format is looked up in the same ctrl
    // that will hold the style.
    const int f = ctrl.FormatIndexOf(SJ(format), true);
    return Style([f](TAttribRecord& a) { a.FormatIndex = static_cast<std::uint16_t>(f); });
  }
  QRect Cell(int col, int row) { return CellPixels(s, col, row); }
  // A point inside the cell clear of its text, separators and lines.
  QPoint Inside(int col, int row) {
    // Three pixels clear even the widest border: a five-pixel line on the neighbour's last pixel,
    // left - 1, reaches two further, to left + 1.
    const QRect r = Cell(col, row);
    return {r.left() + 3, r.top() + 3};
  }
  TColor At(const QImage& img, QPoint p) { return PixelColor(img, p.x(), p.y()); }

  // Declared before the sheet so that it is destroyed after it; the sheet refers to this table
  // throughout its life.
  TGridCtrl ctrl;
  TSpreadSheet s;
};

// Saved for looking at when VELA_PAINT_PNG names a folder.
void Keep(const QImage& img, const char* name) {
  // An unset variable gives an empty array, so an ordinary run writes no pictures. The result of
  // save is not checked, so a missing folder does not fail a test.
  const QByteArray dir = qgetenv("VELA_PAINT_PNG");
  if (!dir.isEmpty()) img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

TEST_F(SheetPaint, CellsTakeTheColoursOfTheTable) {
  s.SetRowFlags(5, raNoSum);
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) { a.BitInfo = biHidden; }));
  s.SetCellStyle(4, 6, true, Style([](TAttribRecord& a) { a.BackColor = 0x00FFFF; }));
  TClipboardCtrl clip;
  s.SetClipboardCtrl(&clip);
  // Rectangles are left, top, right, bottom, in columns and rows: the copy source is columns 7 to
  // 8 of row 7, and the selection below is columns 3 to 4 of rows 9 to 10.
  clip.SetSource(cmCopy, {7, 7, 8, 7}, &s, nullptr);
  s.SetCurrentCell(3, 9, false, true);
  s.ExtendSelection({3, 9, 4, 10});
  const QImage img = PaintImage(s);
  Keep(img, "colours.png");
  struct Case {
    int col, row;
    TColor want;
    const char* what;
  };
  // The settings above lie on separate rows and columns, so each case shows one rule. The
  // exception is row 5, read twice to show that its colour reaches the fixed cell as well.
  const Case cases[] = {
      {3, 3, 0xFFFFFF, "plain cell"},
      {4, 4, kHiddenCellColor, "hidden cell"},
      {6, 4, 0x00FFFF, "styled back colour"},
      {3, 5, kNoSumColor, "non-added row"},
      {1, 5, kNoSumColor, "fixed cell of a non-added row"},
      {7, 7, kClipRangeColor, "pending copy"},
      {3, 9, kSelectedColor, "selection"},
      {4, 10, kSelectedColor, "selection"},
      {1, 4, kFixedCellColor, "fixed cell"},
      {6, 1, kFixedCellColor, "title cell"},
      {1, 9, kSelectedColor, "fixed cell of a selected row"},
      {0, 9, kSelectedGuideColor, "guide of a selected row"},
      {3, 0, kSelectedGuideColor, "guide of a selected column"},
      {6, 0, SysColorToRGB(clBtnFace), "guide"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(img, Inside(c.col, c.row)), c.want) << c.what;

  // The selection is left as it was, so the same pixel shows that pointing mode alone changes its
  // colour.
  s.SetPointingMode(1);
  EXPECT_EQ(At(PaintImage(s), Inside(3, 9)), kPointingSelectedColor);
  // clip is a local and dies before the fixture's sheet, so it is detached first.
  s.SetClipboardCtrl(nullptr);
}

TEST_F(SheetPaint, WithoutDefaultDrawingTheCurrentCellStaysWhiteAndIsFramed) {
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) { a.BackColor = 0x00FFFF; }));
  // Cell (4, 4) is styled yellow, yet as the current cell it must come out white. With default
  // drawing on, the test above finds the current cell in the selection colour instead.
  s.SetDefaultDrawing(false);
  s.SetCurrentCell(4, 4, false, true);
  const QImage img = PaintImage(s);
  EXPECT_EQ(At(img, Inside(4, 4)), 0xFFFFFFu);
  // The frame inverts what lies under it.
  const QRect r = Cell(4, 4);
  // The cell's leftmost pixel lies under the frame. The fill there is white, so after inversion it
  // can no longer be white.
  EXPECT_NE(PixelColor(img, r.left(), r.center().y()), 0xFFFFFFu);
}

TEST_F(SheetPaint, SeparatorsHeaderLinesAndFrozenEdges) {
  const QImage plain = PaintImage(s);
  // QRect's right() and bottom() are the last pixels inside the cell, so these checks say that a
  // separator occupies the cell's own last column and row of pixels.
  const QRect a = Cell(3, 3);
  EXPECT_EQ(PixelColor(plain, a.right(), a.center().y()), kPaintSilver);
  EXPECT_EQ(PixelColor(plain, a.center().x(), a.bottom()), kPaintSilver);
  // After the fixed columns (two or more) the header line is dark.
  const QRect cmd = Cell(1, 4);
  EXPECT_EQ(PixelColor(plain, cmd.right(), cmd.center().y()), kHeaderLineColor);

  // Scrolling first decides what gets frozen: with column 5 and record 6 at the top left, freezing
  // at 7 and 8 keeps columns 5 to 6 and records 6 to 7. Columns 3 and 4 are scrolled away, so
  // column 5 must touch fixed column 1.
  s.ScrollTo(5, 6);
  s.FreezePanes(7, 8, true);
  const QImage frozen = PaintImage(s);
  Keep(frozen, "frozen.png");
  const QRect f = Cell(6, 9);  // last frozen column
  EXPECT_EQ(PixelColor(frozen, f.right(), f.center().y()), kFrozenEdgeColor);
  const QRect g = Cell(9, 7);  // last frozen record
  EXPECT_EQ(PixelColor(frozen, g.center().x(), g.bottom()), kFrozenEdgeColor);
  // Frozen cells sit right after the fixed ones; the scrolled ones follow.
  EXPECT_EQ(Cell(5, 9).left(), Cell(1, 9).right() + 1);
  EXPECT_EQ(Cell(7, 9).left(), Cell(6, 9).right() + 1);

  // The rectangle a was measured before the scroll, so its pixels now belong to whichever cell
  // took that place. The point is that the silver found there earlier has turned white.
  s.SetLinesDrawing(2);
  EXPECT_EQ(PixelColor(PaintImage(s), a.right(), a.center().y()), 0xFFFFFFu);
}

// Offset 0 is the last pixel of the cell, negative offsets lie inside it and positive ones in the
// right neighbour. The white offsets are the first pixels beyond the stroke, plus the gap of a
// double line, so a line that is too wide fails as well as one too narrow.
struct LineCase {
  std::uint8_t code;
  std::vector<int> colouredOffsets;  // across the edge, from the edge pixel
  std::vector<int> whiteOffsets;
};

// SheetPaint already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SheetPaintLines : public SheetPaint, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SheetPaintLines, EveryStyleIsDrawnAcrossItsEdge) {
  const LineCase c = GetParam();
  const TColor red = 0x0000FF;
  s.SetCellStyle(5, 4, true, Style([&](TAttribRecord& a) {
                   a.RightLine = c.code;
                   a.RightColor = red;
                 }));
  const QImage img = PaintImage(s);
  Keep(img, ("line" + std::to_string(c.code) + ".png").c_str());
  const QRect r = Cell(4, 5);
  const int edge = r.right();
  // Dots and dashes have gaps: look for a coloured pixel in the first eight.
  const auto coloured = [&](int x) {
    // Eight pixels cover one whole period of a dash, four on and four off, so a coloured pixel
    // turns up wherever the pattern starts.
    for (int y = r.top() + 2; y < r.top() + 10; ++y)
      if (PixelColor(img, x, y) == red) return true;
    return false;
  };
  for (int d : c.colouredOffsets) EXPECT_TRUE(coloured(edge + d)) << "offset " << d;
  for (int d : c.whiteOffsets) EXPECT_EQ(PixelColor(img, edge + d, r.center().y()), 0xFFFFFFu) << "offset " << d;
}

// The double line is the only case with a white offset between coloured ones: strokes at -1 and 1
// around a core at 0.
INSTANTIATE_TEST_SUITE_P(Codes, SheetPaintLines,
                         ::testing::Values(LineCase{lcThin, {0}, {-1, 1}}, LineCase{lcThick3, {-1, 0, 1}, {-2, 2}},
                                           LineCase{lcThick5, {-2, -1, 0, 1, 2}, {-3, 3}},
                                           LineCase{lcDouble, {-1, 1}, {-2, 0, 2}}, LineCase{lcDots, {0}, {-1, 1}},
                                           LineCase{lcDash, {0}, {-1, 1}}));

TEST_F(SheetPaint, DotsAndDashesAlternateOverAWhiteBase) {
  const TColor blue = 0xFF0000;
  Line(5, 4, Bottom, lcDots, blue);
  Line(5, 6, Bottom, lcDash, blue);
  const QImage img = PaintImage(s);
  // Turns 32 pixels of the cell's bottom edge into text, '#' for blue and '.' for anything else.
  // The eight pixels skipped at the left keep the line's end out of the sample.
  const auto pattern = [&](int col) {
    const QRect r = Cell(col, 5);
    std::string p;
    for (int x = r.left() + 8; x < r.left() + 40; ++x) p += PixelColor(img, x, r.bottom()) == blue ? '#' : '.';
    return p;
  };
  // Searching for a piece leaves the phase free. The dot piece is 19 long with a period of 2 and
  // the dash piece 12 with a period of 8, so both fit into 32 pixels from any starting phase.
  EXPECT_NE(pattern(4).find("#.#.#.#.#.#.#.#.#.#"), std::string::npos) << pattern(4);
  const std::string dash = pattern(6);
  EXPECT_NE(dash.find("####....####"), std::string::npos) << dash;
}

TEST_F(SheetPaint, ASharedEdgeTakesTheLargerCodeThenTheSmallerColour) {
  const TColor red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  // On this edge red is the smaller colour but has the thinner line, and blue must win: the codes
  // are compared first. On row 6 the codes are equal, so the colour decides.
  Line(4, 4, Right, lcThick3, blue);
  Line(4, 5, Left, lcThin, red);
  Line(6, 4, Right, lcThin, green);
  Line(6, 5, Left, lcThin, red);
  const QImage img = PaintImage(s);
  const QRect thick = Cell(4, 4);
  for (int d : {-1, 0, 1}) EXPECT_EQ(PixelColor(img, thick.right() + d, thick.center().y()), blue) << d;
  const QRect thin = Cell(4, 6);
  EXPECT_EQ(PixelColor(img, thin.right(), thin.center().y()), red);  // 0x0000FF < 0x00FF00
}

TEST_F(SheetPaint, LineEndsMeetThickCrossingLinesFlush) {
  // A thick line under row 5 and a thick one right of column 4 meet at the corner.
  const TColor black = 0x000000;
  // Each line covers three pixels around its edge pixel, so the two together should fill the
  // square from -1 to 1 around the corner.
  s.SetCellStyle(5, 4, true, Style([&](TAttribRecord& a) {
                   a.BottomLine = lcThick3;
                   a.RightLine = lcThick3;
                   a.BottomColor = a.RightColor = black;
                 }));
  const QImage img = PaintImage(s);
  const QRect r = Cell(4, 5);
  // The corner square is closed: the horizontal line reaches past the vertical one's middle.
  EXPECT_EQ(PixelColor(img, r.right() + 1, r.bottom() - 1), black);
  // This is the square's outer corner, which stays empty if both lines stop at the other's middle.
  // The next check, at +2, makes sure the vertical line has not grown wider in the process.
  EXPECT_EQ(PixelColor(img, r.right() + 1, r.bottom() + 1), black);
  EXPECT_NE(PixelColor(img, r.right() + 2, r.bottom() - 1), black);
}

TEST_F(SheetPaint, DoubleLinesJoinLikeAFrame) {
  // No colour is given, so the strokes are expected in the default line colour, black.
  s.SetCellStyle(5, 4, true, Style([](TAttribRecord& a) {
                   a.BottomLine = lcDouble;
                   a.RightLine = lcDouble;
                 }));
  const QImage img = PaintImage(s);
  Keep(img, "double.png");
  const QRect r = Cell(4, 5);
  const int x = r.right(), y = r.bottom();
  // The outer strokes meet at the outer corner, the inner ones at the inner corner; the white
  // cores meet in the middle.
  EXPECT_EQ(PixelColor(img, x + 1, y + 1), 0x000000u);
  // With strokes at -1 and 1 and the core at 0, the inner strokes turn at (-1, -1). The checks at
  // -3 look a little way along each line, where the core is still white and the inner stroke still
  // black.
  EXPECT_EQ(PixelColor(img, x - 1, y - 1), 0x000000u);
  EXPECT_EQ(PixelColor(img, x, y), 0xFFFFFFu);
  EXPECT_EQ(PixelColor(img, x - 3, y), 0xFFFFFFu);
  EXPECT_EQ(PixelColor(img, x, y - 3), 0xFFFFFFu);
  EXPECT_EQ(PixelColor(img, x - 3, y - 1), 0x000000u);
  EXPECT_EQ(PixelColor(img, x - 1, y - 3), 0x000000u);
}

TEST_F(SheetPaint, LinesDrawingZeroHidesBorderLinesButKeepsSeparators) {
  s.SetCellStyle(5, 4, true, Style([](TAttribRecord& a) {
                   a.RightLine = lcThick5;
                   a.RightColor = 0xFF0000;
                 }));
  s.SetLinesDrawing(0);
  const QImage img = PaintImage(s);
  const QRect r = Cell(4, 5);
  // The edge pixel falls back to the silver separator. Two pixels further in, which a five-pixel
  // line would have coloured blue, the cell is plain white.
  EXPECT_EQ(PixelColor(img, r.right(), r.center().y()), kPaintSilver);
  EXPECT_EQ(PixelColor(img, r.right() - 2, r.center().y()), 0xFFFFFFu);
}

TEST_F(SheetPaint, AHatchShowsBothColours) {
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) {
                   a.BackColor = 0xFFFFFF;
                   a.BackStyle = 5;  // cross
                   a.StyleColor = 0x0000FF;
                 }));
  const QImage img = PaintImage(s);
  const QRect r = Cell(4, 4);
  int red = 0, white = 0;
  // The two-pixel margin keeps separators out of the count. Any pixel that is not pure red is
  // counted as white, so the final comparison asks that the hatch cover less than half of the
  // area.
  for (int x = r.left() + 2; x < r.right() - 2; ++x)
    for (int y = r.top() + 2; y < r.bottom() - 2; ++y) (PixelColor(img, x, y) == 0x0000FF ? red : white) += 1;
  EXPECT_GT(red, 10);
  EXPECT_GT(white, red);
}

TEST_F(SheetPaint, AMergedBlockIsDrawnOnceOverItsBox) {
  // The block is columns 4 to 5 by rows 4 to 5. The style and the text are set on its top left
  // cell only, and the paint must stretch them over the whole box.
  s.Merges().Add({4, 4, 5, 5, 0});
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) {
                   a.BackColor = 0x00FFFF;
                   a.Justify = 0x12;  // centre, middle
                 }));
  s.SetCellString(4, 4, "merged");
  const QImage img = PaintImage(s);
  Keep(img, "merged.png");
  const QRect box = Cell(4, 4).united(Cell(5, 5));
  // No separator inside the block: its inner edges are background.
  const QRect first = QRect(box.topLeft(), QSize(box.width() / 2, box.height() / 2));
  EXPECT_EQ(PixelColor(img, first.right(), box.top() + 3), 0x00FFFFu);
  EXPECT_EQ(PixelColor(img, box.left() + 3, first.bottom()), 0x00FFFFu);
  EXPECT_EQ(PixelColor(img, box.right(), box.top() + 3), kPaintSilver);
  int drawn = 0;
  for (const TDrawnText& t : RecordTexts(s))
    if (t.Text == "merged") {
      // Pos is the left end of the baseline, so half the text's width is added to get its middle.
      // The count catches a text that is drawn again for the other cells of the block.
      ++drawn;
      const int w = QFontMetrics(t.Font).horizontalAdvance(t.Text);
      EXPECT_NEAR(t.Pos.x() + w / 2.0, box.center().x(), 2);
    }
  EXPECT_EQ(drawn, 1);
}

TEST_F(SheetPaint, CellsDrawTheDisplayTextOfTheModel) {
  s.SetCellStyle(4, 3, true, FormatStyle("#,##0.00"));
  s.SetCellStyle(4, 4, true, FormatStyle("0%"));
  s.SetCellStyle(4, 5, true, FormatStyle("yy/mm/dd"));
  // The quoted backslash is the byte that Shift-JIS shows as a yen sign, and [赤] asks for red in
  // the negative section.
  s.SetCellStyle(4, 6, true, FormatStyle(R"("\"#,##0;[赤]"\"-#,##0)"));
  s.SetCellValue(4, 3, 1234.5);
  s.SetCellValue(4, 4, 0.25);
  s.SetCellValue(4, 5, 45000);
  s.SetCellValue(4, 6, -1500);
  s.SetCellString(4, 7, SJ("見積"));
  s.SetCellFormulaText(4, 8, "=D4*2");
  const auto texts = RecordTexts(s);
  for (int col = 3; col <= 8; ++col) {
    // The expected text comes from the model itself, so this checks that painting agrees with
    // GetCellDisplayText, not that the formats are right. The empty check keeps a blank text from
    // matching by accident.
    const QString want = vela::SjisToQString(s.GetCellDisplayText(4, col));
    ASSERT_FALSE(want.isEmpty()) << col;
    const QRect cell = Cell(col, 4);
    bool found = false;
    for (const TDrawnText& t : texts)
      if (t.Text == want && cell.contains(t.Pos.toPoint() + QPoint(1, -1))) found = true;
    EXPECT_TRUE(found) << col << " " << want.toStdString();
  }
  // Numbers stand at the right margin.
  for (const TDrawnText& t : texts) {
    if (t.Text != "1,234.50") continue;
    // right() + 1 is the cell's outer edge and 2 the margin in pixels, so the end of the text,
    // start plus width, must lie two pixels before that edge.
    EXPECT_NEAR(t.Pos.x() + QFontMetrics(t.Font).horizontalAdvance(t.Text), Cell(3, 4).right() + 1 - 2, 1);
  }
  // The negative section of the yen format names red.
  const QImage img = PaintImage(s);
  bool red = false;
  const QRect yen = Cell(6, 4);
  // The mask keeps the red and green bytes and ignores blue: full red without green is enough.
  for (int x = yen.left(); x < yen.right(); ++x)
    for (int y = yen.top(); y < yen.bottom(); ++y) red = red || (PixelColor(img, x, y) & 0xFFFF) == 0x00FF;
  EXPECT_TRUE(red);
}

TEST_F(SheetPaint, NumbersTooWideShowStarsAndZerosFollowTheSettings) {
  s.SetCellValue(4, 3, 123456789012345.0L);
  s.SetCellValue(4, 4, 0);
  // The texts are recorded afresh on each call, so every check sees the settings as they stand at
  // that moment.
  auto has = [&](const QString& text) {
    for (const TDrawnText& t : RecordTexts(s))
      if (t.Text == text) return true;
    return false;
  };
  bool stars = false;
  // More than three characters, all of them stars, can only come from the number that is too wide.
  for (const TDrawnText& t : RecordTexts(s)) stars = stars || (t.Text.size() > 3 && t.Text.count('*') == t.Text.size());
  EXPECT_TRUE(stars);
  EXPECT_TRUE(has("0"));
  s.SetShowZeroValues(false);
  EXPECT_FALSE(has("0"));
  s.SetShowZeroValues(true);
  // Zeros are switched on again for the sheet just above, so what hides this one is the cell's own
  // style.
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) { a.BitInfo = biZeroHidden; }));
  EXPECT_FALSE(has("0"));
}

TEST_F(SheetPaint, ALongTextSpillsIntoEmptyNeighboursOnly) {
  s.SetCellString(4, 3, "a text much wider than its own cell of the sheet");
  s.SetCellString(6, 3, "a text much wider than its own cell of the sheet");
  // The same long text stands in rows 4 and 6, but only row 6 has a filled cell beside it, which
  // must stop the text.
  s.SetCellValue(6, 4, 1);
  const QImage img = PaintImage(s);
  Keep(img, "spill.png");
  const auto inked = [&](const QRect& r) {
    int n = 0;
    // The bounds leave out the side edges and the bottom row of pixels, so separators are not
    // counted as ink.
    for (int x = r.left() + 3; x < r.right() - 3; ++x)
      for (int y = r.top(); y < r.bottom(); ++y) n += PixelColor(img, x, y) == 0xFFFFFF ? 0 : 1;
    return n;
  };
  EXPECT_GT(inked(Cell(4, 4)), 20);  // runs on over the empty cell
  const QRect blocked = Cell(4, 6);
  // Only the left half is examined, because the number 1 stands at the right margin and would
  // count as ink. Up to two stray pixels are let through.
  EXPECT_LT(inked(QRect(blocked.left(), blocked.top(), blocked.width() / 2, blocked.height())), 3);
}

TEST_F(SheetPaint, FixedCellsShowLettersNumbersTitlesAndSideTexts) {
  s.SetColSideDrawing(2);
  s.SetRowType(4, rtLinkTan);
  s.SetRowLinkId(4, 17);
  s.SetRowType(5, rtPercent);
  s.SetRowFactor(5, 0.125L);
  s.SetRowType(6, rtTotal);
  // An empty answer leaves the built-in text in place: columns 3 and 4 still show A and B, while
  // column 5 shows the handler's own.
  s.OnGuideText = [](TSpreadSheet*, int row, int col, std::uint8_t&) {
    return row == 0 && col == 5 ? std::string("own") : std::string();
  };
  const auto texts = RecordTexts(s);
  const auto at = [&](const QString& text, int col, int row) {
    const QRect r = Cell(col, row);
    for (const TDrawnText& t : texts)
      if (t.Text == text && r.contains(t.Pos.toPoint() + QPoint(1, -1))) return true;
    return false;
  };
  EXPECT_TRUE(at("A", 3, 0));
  EXPECT_TRUE(at("B", 4, 0));
  EXPECT_TRUE(at("own", 5, 0));
  EXPECT_TRUE(at("1", 0, 3));
  EXPECT_TRUE(at("2", 0, 4));
  EXPECT_TRUE(at("Title", 0, 1));
  EXPECT_TRUE(at("Attr", 1, 0));
  EXPECT_TRUE(at("S17", 2, 4));
  // The factor 0.125 is shown as a percentage with two decimals. The total row below was given no
  // factor and shows 100%.
  EXPECT_TRUE(at("12.50%", 2, 5));
  EXPECT_TRUE(at("100%", 2, 6));
}

TEST_F(SheetPaint, RowImagesStandInTheCommandColumn) {
  TRowImageList images;
  for (int i = 0; i < 18; ++i) {
    QPixmap pm(8, 8);
    // Images are picked by number: the row type's own and 16 for the break mark. All others are
    // green, so a wrong pick shows up as green.
    pm.fill(i == rtSubTotal ? QColor(255, 0, 0) : i == 16 ? QColor(0, 0, 255) : QColor(0, 255, 0));
    images.Images.push_back(pm);
  }
  s.SetImages(&images);
  s.SetRowType(5, rtSubTotal);
  s.SetRowFlags(5, raBreak);
  const QImage img = PaintImage(s);
  Keep(img, "images.png");
  const QRect r = Cell(1, 5);
  EXPECT_EQ(PixelColor(img, r.center().x(), r.center().y()), 0x0000FFu);  // red, the row type's
  EXPECT_EQ(PixelColor(img, r.left() + 3, r.bottom() - 3), 0xFF0000u);   // blue, the break mark
  EXPECT_EQ(PixelColor(img, r.center().x(), r.bottom()), kBreakLineColor);
  // The list is a local, so the sheet must let go of it before the test returns.
  s.SetImages(nullptr);
}

TEST_F(SheetPaint, PaintingAllocatesAndChangesNothing) {
  s.SetLayoutCtrl(nullptr);
  s.SetCellValue(4, 4, 5);
  // Cleared after the value is entered, so that only the painting could set it again.
  s.SetModified(false);
  const int rows = s.Cells().Rows.Count();
  (void)PaintImage(s);
  (void)RecordTexts(s);
  EXPECT_EQ(s.Cells().Rows.Count(), rows);
  // Row 3 was never written and row 4 holds just column 4, so this covers a missing row and a
  // missing cell in an existing row. FindCell reports what is stored; GetCell, used further down,
  // gives a readable cell even where nothing is.
  EXPECT_EQ(s.Cells().FindCell(3, 3), nullptr);
  EXPECT_EQ(s.Cells().FindCell(4, 5), nullptr);
  EXPECT_FALSE(s.Modified());
  EXPECT_EQ(s.GetCell(7, 7)->StyleIndex, 0);
}

// ---- placement ----

struct PlaceCase {
  // As the cases use it, the high digit is vertical: 0 top, 1 middle, 2 bottom. The low digit is
  // horizontal: 0 puts texts left and numbers right, 1 is left, 2 centred, 3 right, and 5 centres
  // a text but leaves a number at the right.
  std::uint8_t justify;
  bool number;
  int indent;     // 0.01 mm
  char where;     // 'l' after the margin, 'i' after the indent, 'c' centred, 'r' before the margin
  char vertical;  // 't', 'm', 'b'
};

class SheetPaintPlace : public SheetPaint, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SheetPaintPlace, TextsStandWhereTheirJustificationSays) {
  const PlaceCase c = GetParam();
  s.SetRowMmmHeight(4, 1200);  // room above and below the text
  s.SetCellStyle(4, 4, true, Style([&](TAttribRecord& a) {
                   a.Justify = c.justify;
                   a.Indent = static_cast<std::uint16_t>(c.indent);
                 }));
  if (c.number)
    s.SetCellValue(4, 4, 42);
  else
    s.SetCellString(4, 4, "ab");
  const QRect cell = Cell(4, 4);
  const int margin = 2;  // 0.6 mm at 96 dpi
  for (const TDrawnText& t : RecordTexts(s)) {
    if (t.Text != (c.number ? "42" : "ab")) continue;
    const QFontMetrics m(t.Font);
    const int w = m.horizontalAdvance(t.Text);
    // Pos.y is the baseline, so the text box runs from the ascent above it to the descent below
    // it.
    const double x = t.Pos.x(), top = t.Pos.y() - m.ascent(), bottom = t.Pos.y() + m.descent();
    switch (c.where) {
      case 'l': EXPECT_NEAR(x, cell.left() + margin, 1); break;
      // The indent is measured from the cell's edge and replaces the margin: 500 is 5 mm, about 19
      // pixels at 96 dpi. The last case shows that a number ignores it.
      case 'i': EXPECT_NEAR(x, cell.left() + MmmToPixel(c.indent, 96), 1); break;
      case 'c': EXPECT_NEAR(x + w / 2.0, cell.left() + cell.width() / 2.0, 1); break;
      default: EXPECT_NEAR(x + w, cell.right() + 1 - margin, 1); break;
    }
    // The middles of the text boxes are compared. At the top, for instance, that is the margin
    // plus half the text's height below the cell's edge.
    const double want = c.vertical == 't'   ? cell.top() + margin + (bottom - top) / 2
                        : c.vertical == 'm' ? cell.top() + cell.height() / 2.0
                                            : cell.bottom() + 1 - margin - (bottom - top) / 2;
    EXPECT_NEAR((top + bottom) / 2, want, 1);
    return;
  }
  // Reached only when no recorded text matched; otherwise the loop would pass silently without
  // checking anything.
  ADD_FAILURE() << "not drawn";
}

INSTANTIATE_TEST_SUITE_P(Justifications, SheetPaintPlace,
                         ::testing::Values(PlaceCase{0x20, false, 0, 'l', 'b'}, PlaceCase{0x20, true, 0, 'r', 'b'},
                                           PlaceCase{0x21, true, 0, 'l', 'b'}, PlaceCase{0x12, false, 0, 'c', 'm'},
                                           PlaceCase{0x03, false, 0, 'r', 't'}, PlaceCase{0x15, false, 0, 'c', 'm'},
                                           PlaceCase{0x15, true, 0, 'r', 'm'}, PlaceCase{0x21, false, 500, 'i', 'b'},
                                           PlaceCase{0x21, true, 500, 'l', 'b'}));

TEST_F(SheetPaint, AWordBreakingCellBreaksItsTextIntoLinesInsideTheCell) {
  s.SetRowMmmHeight(4, 2000);
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) { a.BitInfo = biShrink | biWordBreak; }));
  s.SetCellString(4, 4, "one two three four five six");
  const QRect cell = Cell(4, 4);
  std::vector<TDrawnText> lines;
  for (const TDrawnText& t : RecordTexts(s))
    if (cell.contains(t.Pos.toPoint() + QPoint(1, -1)) && !t.Text.isEmpty()) lines.push_back(t);
  // Shrinking is switched on too, so this also shows that the text is broken into lines rather
  // than squeezed into one.
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i].Pos.y(), lines[i - 1].Pos.y());
  // Trimmed because a space left at a break may hang over the edge without being seen.
  for (const TDrawnText& t : lines)
    EXPECT_LE(t.Pos.x() + QFontMetrics(t.Font).horizontalAdvance(t.Text.trimmed()), cell.right() + 1);
}

TEST_F(SheetPaint, FontsFollowTheZoomedResolution) {
  s.SetCellValue(4, 4, 7);
  const auto size = [&] {
    for (const TDrawnText& t : RecordTexts(s))
      if (t.Text == "7") return t.Font.pixelSize();
    return 0;
  };
  const int plain = size();
  EXPECT_EQ(plain, 13);  // 10 points at 96 dpi
  s.SetZoomScale(2.0L);
  // The size is rounded after zooming: 10 points are 13.33 pixels, which gives 13, and twice that
  // is 26.67, which gives 27. Doubling the rounded size would give 26.
  EXPECT_EQ(size(), 27);
}

TEST_F(SheetPaint, DisplayFormulasShowsInputTextsAndHiddenCells) {
  s.SetCellFormulaText(4, 4, "=1+2");
  s.SetCellStyle(4, 5, true, Style([](TAttribRecord& a) { a.BitInfo = biHidden; }));
  s.SetCellValue(4, 5, 987);
  const auto has = [&](const QString& text) {
    for (const TDrawnText& t : RecordTexts(s))
      if (t.Text == text) return true;
    return false;
  };
  EXPECT_TRUE(has("3"));
  EXPECT_FALSE(has("987"));
  // One switch has two effects here: the formula appears as typed, and the value of the hidden
  // cell becomes visible.
  s.SetDisplayFormulas(true);
  EXPECT_TRUE(has("=1+2"));
  EXPECT_TRUE(has("987"));
}

TEST_F(SheetPaint, TheLayoutViewDrawsItsLayoutCellsAndLetters) {
  LayoutFile file;
  s.SetLayoutCtrl(&file.layout);
  s.SelectLayout(5);
  ASSERT_TRUE(s.IsLayoutView());
  const TGridLayoutItem* item = file.layout.LayoutCells().GetItem(0);
  ASSERT_NE(item, nullptr);
  s.SetCellString(3, item->Column, "placed");
  TGridRect r;
  s.DataCellRect(item->Column, 3, r);
  const TPixelRect px = s.GridRectToPixels(r, false);
  const QRect cell(px.Left, px.Top, px.Right - px.Left, px.Bottom - px.Top);
  const QString letters = vela::SjisToQString(file.layout.GetColFieldLetters(r.Left));
  // An item without field letters has nothing to look for in the guide row, so that check then
  // counts as met from the start.
  bool value = false, guide = letters.isEmpty();
  for (const TDrawnText& t : RecordTexts(s)) {
    value = value || (t.Text == "placed" && cell.contains(t.Pos.toPoint() + QPoint(1, -1)));
    guide = guide || t.Text == letters;
  }
  EXPECT_TRUE(value);
  EXPECT_TRUE(guide);
  Keep(PaintImage(s), "layout.png");
  s.SetLayoutCtrl(nullptr);
}

// The title row names the item each cell shows: in the layout view that is the item the layout
// put in that grid column and band row, not the one the plain view has there.
TEST_F(SheetPaint, TheLayoutViewsTitleRowNamesTheItemsTheLayoutPlaces) {
  TSheetCtrl defs;
  // In the plain view the items follow the field numbers, so the second column would be 規格. The
  // layout puts 数量 there and moves 規格 under 品名, which tells the two views apart.
  for (const auto& [field, name] : {std::pair{0, "品名"}, {1, "規格"}, {2, "数量"}, {3, "単価"}, {4, "金額"}})
    defs.Defines().SetRecord(field, Def(ckText, SJ(name).c_str()));
  s.SetSheetCtrl(&defs);
  TLayoutContents l;
  l.LayoutId = 6;
  l.HeaderCount = 1;
  l.DetailCount = 2;
  layouttest::PutDetail(l, 11, 1, "品名");
  layouttest::PutDetail(l, 11, 2, "数量");
  layouttest::PutDetail(l, 11, 3, "金額");
  layouttest::PutDetail(l, 12, 1, "規格");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "LAYOUT6.VQM", layouttest::Written(l));
  TLayoutCtrl layout;
  // Only id 6 has a file; any other id gets an empty path.
  layout.OnGetLayoutName = [&dir](TLayoutCtrl*, int id, int& revision) -> std::filesystem::path {
    revision = 1;
    return id == 6 ? dir / "LAYOUT6.VQM" : std::filesystem::path();
  };
  s.SetLayoutCtrl(&layout);
  s.SelectLayout(6);
  ASSERT_TRUE(s.IsLayoutView());
  ASSERT_EQ(s.RowsPerRecord(), 2);
  const auto texts = RecordTexts(s);
  // The texts drawn over one grid column between the guide row and the first record, top down.
  const int top = s.RowPixelHeight(0);
  const int bottom = Cell(s.FixedCols(), s.RecordBandToRow(s.FixedRows(), 0)).top();
  const auto titles = [&](int col) {
    const QRect r = Cell(col, s.RecordBandToRow(s.FixedRows(), 0));
    QStringList out;
    // Texts are kept in the order they were drawn, so the expected lists also rely on the upper
    // title being painted before the lower one.
    for (const TDrawnText& t : texts)
      if (t.Pos.x() >= r.left() && t.Pos.x() < r.left() + r.width() && t.Pos.y() > top && t.Pos.y() < bottom)
        out << t.Text;
    return out;
  };
  const int first = s.FixedCols();
  EXPECT_EQ(titles(first), (QStringList{QString::fromUtf8("品名"), QString::fromUtf8("規格")}));
  EXPECT_EQ(titles(first + 1), QStringList{QString::fromUtf8("数量")});
  EXPECT_EQ(titles(first + 2), QStringList{QString::fromUtf8("金額")});
  Keep(PaintImage(s), "layout-titles.png");
  // Both controls are locals that die before the fixture's sheet, so they are detached here.
  s.SetLayoutCtrl(nullptr);
  s.SetSheetCtrl(nullptr);
}

TEST(SheetPaintText, LongShiftJisTextsAreCutBetweenCharacters) {
  // One single-byte character first, so a byte count from either end lands inside a character.
  std::string text = "x";
  // Each 見 takes two bytes, so the text has 601. Two bytes from the start are x and half a
  // character, and an odd count from the end splits one as well.
  for (int i = 0; i < 300; ++i) text += SJ("見");
  for (bool keepEnd : {false, true})
    for (int room : {0, 7, 50, 101}) {
      const std::string part = VisibleTextPart(text, room, 3, keepEnd);
      ASSERT_LT(part.size(), text.size());
      const QString q = vela::SjisToQString(part);
      // Half a character turns into U+FFFD on conversion, so its absence shows that the cut fell
      // between characters.
      EXPECT_FALSE(q.contains(QChar(0xFFFD))) << room;
      const QString whole = vela::SjisToQString(text);
      EXPECT_TRUE(keepEnd ? whole.endsWith(q) : whole.startsWith(q)) << room;
      // Whole characters may not cost too much text: with a room of 101, at least 33 characters
      // must remain.
      EXPECT_GE(q.size(), room / 3);
    }
  EXPECT_EQ(VisibleTextPart("short", 100, 3, true), "short");
}

TEST_F(SheetPaint, AClippedRightAlignedTextShowsWholeCharacters) {
  std::string text = "x";
  for (int i = 0; i < 400; ++i) text += SJ("見");
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) { a.Justify = 0x23; }));  // right
  s.SetCellString(4, 4, text);
  const QString whole = vela::SjisToQString(text);
  bool found = false;
  for (const TDrawnText& t : RecordTexts(s)) {
    if (!t.Text.contains(QChar(0x898B))) continue;  // 見
    found = true;
    EXPECT_FALSE(t.Text.contains(QChar(0xFFFD)));
    // A right-aligned text loses its beginning, so what is drawn must be the end of the original,
    // and shorter than it.
    EXPECT_TRUE(whole.endsWith(t.Text));
    EXPECT_LT(t.Text.size(), whole.size());
  }
  EXPECT_TRUE(found);
}

TEST_F(SheetPaint, PrintedCellsShowBorderLinesAndNoSeparators) {
  // On screen this mode hides border lines, as tested above; the printed page must show them all
  // the same.
  s.SetLinesDrawing(0);
  s.SetCellStyle(4, 4, true, Style([](TAttribRecord& a) {
                   a.RightLine = lcThin;
                   a.RightColor = 0x0000FF;
                 }));
  s.SetCellString(4, 4, "printed");
  s.SetOnScreen(false);
  QImage img(400, 200, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it is filled before the white checks can mean
  // anything.
  img.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved and read.
    QPainter p(&img);
    s.PrintCells(p, 3, 3, {10, 10, 390, 190}, {0, 0, 400, 200});
  }
  s.SetOnScreen(true);
  Keep(img, "printed.png");
  // Printing starts at pixel 10 with column 3 and record 3, so positions follow from the cell
  // sizes, taking columns 3 and 4 as equally wide.
  const int w = s.ColPixelWidth(3), h = s.RowPixelHeight(3);
  const int edge = 10 + 2 * w;  // right edge of column 4
  const int y = 10 + h + h / 2;  // record 4
  EXPECT_EQ(PixelColor(img, edge, y), 0x0000FFu);
  EXPECT_EQ(PixelColor(img, 10 + w, y - h), 0xFFFFFFu);  // no separator on paper
}

TEST_F(SheetPaint, GridLinesShownAndExtentsSizable) {
  EXPECT_TRUE(s.GridLinesShown());
  s.SetLinesDrawing(0);
  EXPECT_FALSE(s.GridLinesShown());
  // Mode 0 is still set, so it hides the lines on screen only.
  s.SetOnScreen(false);
  EXPECT_TRUE(s.GridLinesShown());
  s.SetOnScreen(true);
  EXPECT_TRUE(s.ExtentsSizable(true));
  // Only the answer for true changes; the one for false stays as it was.
  s.SetSheetExtentsUsed(true);
  EXPECT_FALSE(s.ExtentsSizable(true));
  EXPECT_TRUE(s.ExtentsSizable(false));
}

}  // namespace
