// Formats changed, read and cleared over rectangles of cells, and the column-formula cells.
#include "foundation/GridCtrl.h"
#include "foundation/RecordStream.h"
#include "foundation/UndoRedoCtrl.h"
#include "platform/MessageService.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"
#include "SheetDefs.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes the sheet to memory so that two states compare as one string. The tests take it before a
// change and again after undo; a difference tells that something written has changed, not where.
std::string SheetBytes(const TSpreadSheet& s) {
  vela::TMemoryStream m;
  s.WriteSheetStream(m);
  return m.TakeData();
}

// Gives the four outer sides one code and colour. The inner lines keep the record's defaults, so
// callers set them separately.
TRangeLineRecord Outer(std::uint8_t code, std::int32_t color) {
  TRangeLineRecord l;
  l.left = l.top = l.right = l.bottom = code;
  l.leftColor = l.topColor = l.rightColor = l.bottomColor = color;
  return l;
}

TRangeLineRecord AllLines(std::uint8_t code) {
  TRangeLineRecord l = Outer(code, 0);
  l.innerHorz = l.innerVert = code;
  return l;
}

// The sheets here: 12 columns and 30 rows, a format pool and an undo file, changes tracked.
void SetUpSheet(TSpreadSheet& sheet, TGridCtrl& ctrl, TUndoRedoObject& shared, TUndoRedoCtrl& undo,
                const std::filesystem::path& undoFile) {
  // The sheet is handed the addresses of the pool and the undo control, and the undo control that
  // of the shared object, so the caller must keep all three alive longer than the sheet. Tracking
  // goes on last, once the undo control has its file and its shared object.
  sheet.SetColCount(12);
  sheet.SetRowCount(30);
  sheet.SetGridCtrl(&ctrl);
  undo.SetUndoFileName(undoFile);
  undo.SetUndoRedoObject(&shared);
  sheet.SetUndoRedoCtrl(&undo);
  sheet.SetTracking(true);
}

// A plain record sheet with a format pool. Data starts at (3, 3) = A1; rects are (left col,
// top row, right col, bottom row).
class RangeFormat : public ::testing::Test {
 protected:
  // The starting content is 1234 in A1, abc in B1, a formula in A2 that gives 2468, and 3 in C3.
  // Clearing the modified flag at the end lets a test see whether its own call sets it.
  RangeFormat() {
    SetUpSheet(sheet, ctrl, shared, undo, dir / "undo.dat");
    Put(3, 3, "1234");
    Put(3, 4, "abc");
    Put(4, 3, "=A1*2");
    Put(5, 5, "3");
    sheet.RecalcAll();
    sheet.SetModified(false);
  }
  // A failed ASSERT_TRUE leaves only this function, so the test itself runs on after a refused
  // input.
  void Put(int r, int c, const std::string& text) { ASSERT_TRUE(sheet.InputCellText(r, c, text, true)); }
  // GetCell also answers for a cell without an object, so this is the format the cell shows, which
  // may come from its column.
  int Style(int r, int c) { return sheet.GetCell(r, c)->StyleIndex; }
  TAttribRecord Attrib(int r, int c) { return ctrl.GetAttrib(Style(r, c)); }
  // Returns a pool index. Adding equal lines again gives the same index, which lets a test compare
  // a cell's style with a fresh call of this method.
  int StyleWithLines(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
    TAttribRecord a = InitAttribRecord();
    a.LeftLine = left, a.TopLine = top, a.RightLine = right, a.BottomLine = bottom;
    return ctrl.AddAttrib(a);
  }
  // Members are destroyed in reverse order: the sheet goes before the undo control, the shared
  // object and the pool it points to, and the folder holding undo.dat goes after them.
  testsupport::TempDir dir;
  TGridCtrl ctrl;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
  vela::ScriptedMessages messages;
};

// One setter to try: set applies it to a range, and took judges a single cell's format afterwards.
struct SetterCase {
  const char* name;
  std::function<void(TSpreadSheet&, const TGridRect&)> set;
  std::function<bool(const TAttribRecord&)> took;
};

// The setters run one after another on the same sheet. Each round ends with an undo back to the
// same bytes, so a later setter starts from the same cells as the first.
TEST_F(RangeFormat, EachSetterFormatsEveryCellOnceInThePoolAndUndoRestoresEveryByte) {
  const std::vector<SetterCase> cases = {
      {"text colour", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeTextColor(r, 0x0000FF); },
       [](const TAttribRecord& a) { return a.TextColor == 0x0000FF; }},
      {"back colour", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeBackColor(r, 0x00FFFF); },
       [](const TAttribRecord& a) { return a.BackColor == 0x00FFFF; }},
      {"hatch", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeBackStyle(r, 4, 0x808080); },
       [](const TAttribRecord& a) { return a.BackStyle == 4 && a.StyleColor == 0x808080; }},
      {"font", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeFontName(r, testsupport::SJ("ＭＳ 明朝")); },
       [this](const TAttribRecord& a) { return a.FontIndex == ctrl.FontIndexOf(testsupport::SJ("ＭＳ 明朝"), false); }},
      {"size", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeFontSize(r, 14); },
       [](const TAttribRecord& a) { return a.FontSize == 14; }},
      {"style", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeFontStyle(r, 3); },
       [](const TAttribRecord& a) { return a.FontStyle == 3; }},
      {"horizontal justification", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeJustification(r, 0x13, 1); },
       [](const TAttribRecord& a) { return a.Justify == 0x23; }},
      {"lines", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeLines(r, 0xFF, AllLines(lcThin)); },
       [](const TAttribRecord& a) { return a.LeftLine == lcThin && a.BottomLine == lcThin; }},
  };
  const std::string before = SheetBytes(sheet);
  // Nine cells, A1 to C3: four hold an input and five have no object yet, so both kinds are
  // formatted.
  const TGridRect rect{3, 3, 5, 5};
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each setter, as the pool may have grown in the rounds before. All nine
    // cells start with the default format, so they can share a single new entry.
    const int poolBefore = ctrl.Pool().GetCount();
    c.set(sheet, rect);
    for (int r = 3; r <= 5; ++r)
      for (int col = 3; col <= 5; ++col) EXPECT_TRUE(c.took(Attrib(r, col))) << r << "," << col;
    // Outer and inner lines are one line code on all sides here: one format for nine cells.
    EXPECT_EQ(ctrl.Pool().GetCount(), poolBefore + 1);
    EXPECT_EQ(Style(6, 3), 0);  // outside
    EXPECT_TRUE(sheet.Modified());
    EXPECT_EQ(undo.Kind(), ukRange);
    EXPECT_TRUE(sheet.Undo());
    EXPECT_EQ(SheetBytes(sheet), before);
    // Reset here so that the check of the flag in the next round tests that round's setter and not
    // an earlier one.
    sheet.SetModified(false);
  }
}

// The step keeps each cell's format as older undo files hold it: a cell without an object of
// its own gives the format it shows, and undoing leaves it without one again.
TEST_F(RangeFormat, TheUndoFileHoldsEachCellsFormatRecordAndUndoMakesNoCell) {
  const TGridRect rect{4, 5, 5, 5};  // (5, 4) has no cell, (5, 5) holds 3
  ASSERT_FALSE(sheet.GetCell(5, 4).IsStored());
  // The expected file is put together by hand from the old formats, so this has to happen before
  // the colour is set.
  vela::TMemoryStream expected;
  WriteFrameBegin(expected);
  if (sheet.GridDrawMode() == 1) {
    const TssRow* row = sheet.GetRow(5);
    // The length given is the sum of the fields that follow: 2 for the row, 4 for its id and 1
    // each for type and flags make 8.
    WriteRecordHeader(expected, 1569, 8);
    expected.WriteU16(5);
    expected.WriteI32(row->RecordId);
    expected.WriteU8(row->RowType);
    expected.WriteU8(row->RowFlags);
  }
  for (int c = 4; c <= 5; ++c) {
    const TssCellView cell = sheet.GetCell(5, c);
    // Here row and column take 2 bytes each, the style 4, options and changed 1 each, which makes
    // 10. The cell at (5, 4) has no object, and its view supplies the values.
    WriteRecordHeader(expected, 1601, 10);
    expected.WriteU16(5);
    expected.WriteU16(static_cast<std::uint16_t>(c));
    expected.WriteI32(cell->StyleIndex);
    expected.WriteU8(cell->Options);
    expected.WriteU8(cell->Changed);
  }
  WriteFrameEnd(expected);
  const std::string before = SheetBytes(sheet);
  sheet.SetRangeBackColor(rect, 0x00FFFF);
  EXPECT_TRUE(sheet.GetCell(5, 4).IsStored());
  // Read before the undo, while the step just recorded is still the one in the file.
  EXPECT_EQ(testsupport::ReadFile(dir / "undo.dat"), expected.Data());
  EXPECT_TRUE(sheet.Undo());
  EXPECT_FALSE(sheet.GetCell(5, 4).IsStored());
  EXPECT_EQ(SheetBytes(sheet), before);
}

TEST_F(RangeFormat, AWholeColumnSelectionFormatsTheColumnSettingsAndTheCellsInUse) {
  const std::vector<SetterCase> cases = {
      {"back colour", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeBackColor(r, 0x00FFFF); },
       [](const TAttribRecord& a) { return a.BackColor == 0x00FFFF; }},
      {"inner lines", [](TSpreadSheet& s, const TGridRect& r) { s.SetRangeLines(r, 0x0F, AllLines(lcDots)); },
       [](const TAttribRecord& a) { return a.TopLine == lcDots && a.BottomLine == lcDots; }},
  };
  // Column 4 gets a style of its own before the snapshot, so the selection meets columns whose
  // settings differ and undo has to bring that style back.
  sheet.ForceColumn(4).StyleIndex = StyleWithLines(lcThin, 0, 0, 0);
  const std::string before = SheetBytes(sheet);
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows 0 to 29 are all 30 rows of the sheet, and that is what makes this a selection of whole
    // columns. Row 25 has no cells, so what it shows afterwards comes through the column settings.
    c.set(sheet, {3, 0, 5, 29});
    for (int col = 3; col <= 5; ++col) {
      ASSERT_NE(sheet.GetColumn(col), nullptr);
      EXPECT_TRUE(c.took(ctrl.GetAttrib(sheet.GetColumn(col)->StyleIndex))) << col;
      EXPECT_TRUE(c.took(Attrib(2, col))) << "sum row " << col;
      EXPECT_TRUE(c.took(Attrib(3, col))) << col;
      EXPECT_TRUE(c.took(Attrib(25, col))) << "a cell not made yet, " << col;
    }
    // The column right of the selection must not be given settings.
    EXPECT_EQ(sheet.GetColumn(6), nullptr);
    EXPECT_TRUE(sheet.Undo());
    EXPECT_EQ(SheetBytes(sheet), before);
  }
}

// The shown text is stored with the value, so a new format has to rewrite it: 1234 becomes 1,234
// and the formula's 2468 becomes 2,468. Text such as abc has no number to format. Undo must bring
// back the old shown text as well as the old format.
TEST_F(RangeFormat, ANumberFormatRefreshesTheShownTextOfValuesOnly) {
  sheet.SetRangeFormat({3, 3, 4, 4}, "#,##0");
  EXPECT_EQ(sheet.GetCellDisplayText(3, 3), "1,234");
  EXPECT_EQ(sheet.GetCellDisplayText(4, 3), "2,468");
  EXPECT_EQ(sheet.GetCellDisplayText(3, 4), "abc");
  ASSERT_TRUE(sheet.Undo());
  EXPECT_EQ(sheet.GetCellDisplayText(3, 3), "1234");
}

TEST_F(RangeFormat, AnOuterLineTakesThePlaceOfTheFacingLinesOfTheNeighbours) {
  // Below the range: C3 has a thin top line of its own; column D's style has a thick top line
  // that its missing cell D3 inherits; E3 has nothing.
  sheet.ForceCell(5, 3).SetStyle(StyleWithLines(0, lcThin, 0, 0));
  sheet.ForceColumn(4).StyleIndex = StyleWithLines(0, lcThick5, 0, 0);
  // A cell that holds only a style has this kind. It is set by hand before the snapshot, so the
  // state undo has to return to includes it.
  sheet.Cells().FindCell(5, 3)->Kind = cvSecondOnly;
  const std::string before = SheetBytes(sheet);
  TRangeLineRecord lines;
  lines.bottom = lcThick3;
  // The mask names the bottom edge alone, so the other lines of the record are not applied. The
  // range ends at row 4, which makes the cells of row 5 the neighbours whose top lines face the
  // new line.
  sheet.SetRangeLines({3, 3, 5, 4}, emOuterBottom, lines);

  for (int c = 3; c <= 5; ++c) EXPECT_EQ(Attrib(4, c).BottomLine, lcThick3) << c;
  EXPECT_EQ(Attrib(5, 3).TopLine, 0);
  // The thick top line at (5, 4) came from the column's style. Taking it away from this one cell
  // needs an object with a format of its own, while the column keeps its style.
  ASSERT_NE(sheet.Cells().FindCell(5, 4), nullptr);
  EXPECT_EQ(Attrib(5, 4).TopLine, 0);
  EXPECT_EQ(sheet.Cells().FindCell(5, 5)->StyleIndex, 0);  // E3 holds its value "3", no line

  std::uint8_t mask = 0;
  TRangeLineRecord read;
  sheet.GetRangeLines({3, 3, 5, 4}, mask, read);
  EXPECT_EQ(read.bottom, lcThick3);
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
}

// A neighbour left with nothing but its line goes with it; undo brings it back and its row's
// type with it.
TEST_F(RangeFormat, UndoingAFrameGivesADroppedNeighboursRowItsTypeBack) {
  // This cell lies just right of the range used below, and its left line faces the range's right
  // edge. The line is all the cell has, so taking it away leaves nothing to keep.
  sheet.ForceCell(6, 7).SetStyle(StyleWithLines(lcThin, 0, 0, 0));
  // ForceCell does not work out the row's type, so it is done here; otherwise the snapshot would
  // hold a type that undo does not give back.
  sheet.Cells().UpdateRowType(6);
  ASSERT_EQ(sheet.GetRowType(6), rtSecondOnly);
  const std::string before = SheetBytes(sheet);
  sheet.SetRangeLines({4, 4, 6, 6}, 0xFF, AllLines(lcThick3));
  ASSERT_EQ(sheet.Cells().FindCell(6, 7), nullptr);
  ASSERT_TRUE(sheet.Undo());
  // The call finds the format already in the pool and returns its index, so this compares the
  // restored style with the original one.
  EXPECT_EQ(Style(6, 7), StyleWithLines(lcThin, 0, 0, 0));
  EXPECT_EQ(sheet.GetRowType(6), rtSecondOnly);
  EXPECT_EQ(SheetBytes(sheet), before);
}

// Cells of two formats side by side, some without an object: each cell's lines follow from
// its own format and the range edges it meets, and undo gives every cell its old format back.
TEST_F(RangeFormat, AFrameOverMixedFormatsGivesEachCellItsEdgesAndUndoRestoresThem) {
  const int thin = StyleWithLines(lcThin, 0, 0, 0);
  // Builds a checkerboard: odd rows get columns 4 and 6, even rows get 3 and 5. Half of the 16
  // cells have the thin left line, so no two cells next to each other start with the same format.
  for (int r = 3; r <= 6; ++r)
    for (int c = 3; c <= 6; c += 2) sheet.ForceCell(r, c + (r % 2)).SetStyle(thin);
  // The old formats are kept cell by cell instead of as sheet bytes. Undo works out row types
  // again, which ForceCell left alone, so the bytes as a whole need not match here.
  std::vector<int> oldStyles;
  for (int r = 3; r <= 6; ++r)
    for (int c = 3; c <= 6; ++c) oldStyles.push_back(Style(r, c));
  TRangeLineRecord lines = AllLines(lcThick3);
  lines.innerHorz = lines.innerVert = lcDots;
  sheet.SetRangeLines({3, 3, 6, 6}, 0xFF, lines);
  for (int r = 3; r <= 6; ++r)
    for (int c = 3; c <= 6; ++c) {
      const TAttribRecord a = Attrib(r, c);
      // An inner border belongs to both cells that share it: the right line of column 3 and the
      // left line of column 4 are both dotted. Only cells on the range's edge get the thick line,
      // and a corner cell gets it on two sides.
      EXPECT_EQ(a.LeftLine, c == 3 ? lcThick3 : lcDots) << r << "," << c;
      EXPECT_EQ(a.RightLine, c == 6 ? lcThick3 : lcDots) << r << "," << c;
      EXPECT_EQ(a.TopLine, r == 3 ? lcThick3 : lcDots) << r << "," << c;
      EXPECT_EQ(a.BottomLine, r == 6 ? lcThick3 : lcDots) << r << "," << c;
    }
  EXPECT_TRUE(sheet.Undo());
  std::size_t i = 0;
  for (int r = 3; r <= 6; ++r)
    for (int c = 3; c <= 6; ++c) EXPECT_EQ(Style(r, c), oldStyles[i++]) << r << "," << c;
}

TEST_F(RangeFormat, AShownSheetRepaintsTheRangeWithTheNeighboursWhoseLinesChanged) {
  sheet.resize(600, 400);
  sheet.show();
  // Lets the first painting of the shown sheet run, so that it does not mix with the repaints the
  // cases ask for.
  QApplication::processEvents();
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<TGridRect> repainted;
  };
  TRangeLineRecord lines = AllLines(lcThin);
  // The order matters, because nothing is undone in between: the second colour case expects no
  // repaint just because the first has already set that colour. Outer lines around columns and
  // rows 4 to 5 repaint 3 to 6, one cell further on each side, since neighbours can lose a facing
  // line. Clearing values repaints columns 0 to 11, the sheet's full width.
  const std::vector<Case> cases = {
      {"outer lines", [&] { sheet.SetRangeLines({4, 4, 5, 5}, 0xF0, lines); }, {{3, 3, 6, 6}}},
      {"a colour", [&] { sheet.SetRangeBackColor({4, 4, 5, 5}, 0xFF); }, {{4, 4, 5, 5}}},
      {"the same colour again", [&] { sheet.SetRangeBackColor({4, 4, 5, 5}, 0xFF); }, {}},
      // A2 (its formula read A1) repaints as it is recalculated, then the rows of the range.
      {"values cleared", [&] { sheet.ClearRange({3, 3, 3, 4}, 8); }, {{3, 4, 3, 4}, {0, 3, 11, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the repaints back while the case runs, so they can still be read as pending. It ends
    // with the loop round, which gives the next case an empty list.
    const TRepaintBatch batch(sheet);
    c.run();
    EXPECT_EQ(sheet.PendingRepaints(), c.repainted);
  }
}

TEST_F(RangeFormat, RangeLinesReadWhatEveryCellShows) {
  std::uint8_t mask = 0;
  TRangeLineRecord lines;
  sheet.GetRangeLines({3, 3, 3, 3}, mask, lines);
  // The high four bits stand for the outer sides and the low four for the inner lines. A single
  // cell has no inside, so only the high ones are set.
  EXPECT_EQ(mask, 0xF0);
  EXPECT_EQ(lines, TRangeLineRecord{});

  TRangeLineRecord all = Outer(lcThin, 0x0000FF);
  all.innerHorz = all.innerVert = lcDots;
  sheet.SetRangeLines({3, 3, 5, 5}, 0xFF, all);
  sheet.GetRangeLines({3, 3, 5, 5}, mask, lines);
  // Three by three cells have inner lines in both directions, so all the bits are set.
  EXPECT_EQ(mask, 0xFF);
  EXPECT_EQ(lines.left, lcThin);
  EXPECT_EQ(lines.leftColor, 0x0000FF);
  EXPECT_EQ(lines.bottom, lcThin);
  EXPECT_EQ(lines.innerHorz, lcDots);
  EXPECT_EQ(lines.innerVert, lcDots);

  // Two cells with different left lines: the left line is not one line.
  sheet.ForceCell(8, 3).SetStyle(StyleWithLines(lcThin, 0, 0, 0));
  sheet.ForceCell(9, 3).SetStyle(StyleWithLines(lcThick3, 0, 0, 0));
  sheet.GetRangeLines({3, 8, 4, 9}, mask, lines);
  // Where the cells disagree the line reads as 0, yet the mask still has its bit. A caller must
  // therefore not take a set bit as proof that a line is there.
  EXPECT_EQ(lines.left, 0);
  EXPECT_EQ(mask, 0xFF);

  // A whole column: the records in use and one more, with inner horizontal lines.
  sheet.GetRangeLines({6, 0, 6, 29}, mask, lines);
  // One column has borders between its rows but none between columns. The two inner vertical bits
  // drop out of 0xFF and leave 0xFA.
  EXPECT_EQ(mask, 0xFA);

  // A merged block has no inner lines.
  sheet.Merges().Add({8, 12, 9, 13, 0});
  sheet.GetRangeLines({8, 12, 9, 13}, mask, lines);
  EXPECT_EQ(mask, 0xF0);
}

// C2 holds 2.34 and C4 adds C2 and C3, giving 5.34. Rounding to one decimal changes the stored
// values and not just their text: C2 becomes 2.3 and C4 becomes 5.3. Undo has to bring back both
// the code and the digits that were cut off.
TEST_F(RangeFormat, RoundingAWholeColumnChangesItsSettingsItsSumCellAndItsCells) {
  Put(4, 5, "2.34");
  Put(6, 5, "=C2+C3");
  sheet.ForceColumn(8).StyleIndex = StyleWithLines(lcThin, 0, 0, 0);  // another column's settings stay
  // Brings the sum cells up to date before the snapshot, so it holds the totals that undo has to
  // return to.
  sheet.UpdateColumnTotals();
  const std::string before = SheetBytes(sheet);
  // Round to one decimal, half up.
  sheet.SetRangeRoundCode({5, 0, 5, 29}, 11);
  ASSERT_NE(sheet.GetColumn(5), nullptr);
  EXPECT_EQ(sheet.GetColumn(5)->RoundCode, 11);
  EXPECT_EQ(sheet.GetCell(2, 5)->RoundCode, 11);
  EXPECT_EQ(sheet.GetCell(4, 5)->RoundCode, 11);
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(4, 5)->Value), 2.3);
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(6, 5)->Value), 5.3);
  EXPECT_EQ(sheet.GetCell(20, 5)->RoundCode, 11);  // a new cell takes the column's code
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(6, 5)->Value), 5.34);
}

TEST_F(RangeFormat, OnlyTheOptionBitsTheMaskNamesChange) {
  // Tracking is off while the starting bits are written straight into the cell, so that this
  // preparation is not taken for a change of the test.
  sheet.SetTracking(false);
  const_cast<TssCell*>(sheet.Cells().FindCell(3, 3))->Options = 0x05;
  sheet.SetTracking(true);
  TAttribMask mask = InitAttribMask();
  // The mask says which bits may change and the last argument gives their new values. Starting
  // from 0x05, setting bit 0x02 gives 0x07; clearing bit 0x01 afterwards gives 0x06. The remaining
  // bits come through both calls untouched.
  mask.Options = 0x02;
  sheet.ChangeRangeStyle({3, 3, 3, 3}, mask, InitAttribRecord(), TRangeLineRecord{}, 0, 0x02);
  EXPECT_EQ(sheet.Cells().FindCell(3, 3)->Options, 0x07);
  mask.Options = 0x01;
  sheet.ChangeRangeStyle({3, 3, 3, 3}, mask, InitAttribRecord(), TRangeLineRecord{}, 0, 0);
  EXPECT_EQ(sheet.Cells().FindCell(3, 3)->Options, 0x06);
}

TEST_F(RangeFormat, AFontSizeAByteCannotHoldChangesNothing) {
  const std::string before = SheetBytes(sheet);
  // A byte ends at 255, so 256 and -1 do not fit, and 0 is refused with them. A refused call must
  // leave no undo step either.
  for (int size : {0, 256, -1}) sheet.SetRangeFontSize({3, 3, 5, 5}, size);
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST_F(RangeFormat, WithoutAPoolNothingIsFormatted) {
  sheet.SetGridCtrl(nullptr);
  // Taken after the pool is detached, so the comparison covers just the two calls that follow.
  const std::string before = SheetBytes(sheet);
  sheet.SetRangeBackColor({3, 3, 5, 5}, 0xFF);
  // Mask and lines start with values other than zero, so the checks below prove that the call
  // itself empties them when there is no pool.
  std::uint8_t mask = 1;
  TRangeLineRecord lines = Outer(lcThin, 1);
  sheet.GetRangeLines({3, 3, 5, 5}, mask, lines);
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(lines, TRangeLineRecord{});
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(undo.Kind(), ukNone);
}

// What one clearing mode must leave behind. Mode 8 takes values, 9 takes formats, and 7 takes both
// along with the merged blocks; 6 is no mode and must change nothing.
struct ClearCase {
  const char* name;
  TGridRect rect;
  int mode;
  const char* c3;  // input text of A1 afterwards
  bool styled;     // A1 keeps its back colour
  int merges;
};

TEST_F(RangeFormat, ClearingTakesWhatTheModeSaysAndUndoRestoresEveryByte) {
  sheet.SetRangeBackColor({3, 3, 4, 4}, 0x00FF00);
  sheet.Merges().Add({8, 8, 9, 9, 0});
  // Drops the step left by the colouring above, so that each undo below can only take back the
  // clearing.
  undo.Clear(nullptr);
  const std::string before = SheetBytes(sheet);
  const std::vector<ClearCase> cases = {
      {"values", {3, 3, 9, 9}, 8, "", true, 1},
      {"formats", {3, 3, 9, 9}, 9, "1234", false, 1},
      {"everything", {3, 3, 9, 9}, 7, "", false, 0},
      {"the whole sheet", {0, 0, 11, 29}, 7, "", false, 0},
      {"not a mode", {3, 3, 9, 9}, 6, "1234", true, 1},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.name);
    sheet.ClearRange(c.rect, c.mode, true, true);
    EXPECT_EQ(sheet.GetCellInputText(3, 3), c.c3);
    EXPECT_EQ(Attrib(3, 3).BackColor == 0x00FF00, c.styled);
    EXPECT_EQ(sheet.Merges().Count(), c.merges);
    // An unknown mode changes nothing and so leaves no step that an undo could take back.
    if (c.mode == 6) continue;
    if (c.mode == 8) {
      // A2 loses its formula but not its back colour, so its object stays with the kind of a cell
      // that holds only a style.
      EXPECT_EQ(sheet.GetCellKind(4, 3), cvSecondOnly);  // its style stays
    }
    EXPECT_TRUE(sheet.Undo());
    EXPECT_EQ(SheetBytes(sheet), before);
    // The calculated value of A2 has to return with its formula: 1234 * 2 = 2468.
    EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(4, 3)->Value), 2468);
  }
}

// In this view a record is laid out over grid rows, so a rectangle on the screen has to be turned
// into data cells before it is formatted. The test colours two records through their grid rows and
// then reads the formats back by record and column.
TEST_F(RangeFormat, InTheLayoutViewAGridRectangleFormatsTheDataCellsItShows) {
  LayoutFile file;
  sheet.SetLayoutCtrl(&file.layout);
  sheet.SelectLayout(5);
  ASSERT_TRUE(sheet.IsLayoutView());
  const TGridLayoutItem* item = file.layout.LayoutCells().GetItem(0);
  ASSERT_NE(item, nullptr);
  const int col = item->Column;
  ASSERT_TRUE(sheet.SetCellString(4, col, "placed"));
  TGridRect cell;
  sheet.DataCellRect(col, 4, cell);
  // The whole grid rows of records 4 and 5.
  const TGridRect rows{0, sheet.RecordToRow(4, false), sheet.ColCount() - 1, sheet.RecordToRow(5, true)};

  int count = 0;
  TGridRect range;
  // The grid rectangle of one placed cell must lead back to exactly that cell: a count of 1 and a
  // range whose corners are both (4, col).
  EXPECT_TRUE(sheet.GetRealRange(cell, count, range));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(range, (TGridRect{col, 4, col, 4}));

  sheet.SetRangeBackColor(rows, 0x00FF00);
  EXPECT_EQ(Attrib(4, col).BackColor, 0x00FF00u);
  EXPECT_EQ(Attrib(5, col).BackColor, 0x00FF00u);
  // Record 6 lies just below the rectangle and keeps the default back colour.
  EXPECT_EQ(Attrib(6, col).BackColor, 0xFFFFFFu);
  // Merging is refused while the layout view is on, even for the rectangle of a single data cell.
  EXPECT_FALSE(sheet.MergeCells(cell, false, true));
  sheet.ClearRange(rows, 9);
  EXPECT_EQ(Attrib(4, col).BackColor, 0xFFFFFFu);
  EXPECT_EQ(sheet.GetCellInputText(4, col), "placed");
  // The layout belongs to a local object that goes when the test ends, while the sheet lives on as
  // a member of the fixture, so the link has to be cut first.
  sheet.SetLayoutCtrl(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Column formulas

TEST(ColumnFormulaCells, DotsGoIntoTheEmptyCellsOfRowsInUseAndComeOutAgain) {
  testsupport::TempDir dir;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  undo.SetUndoFileName(dir / "undo.dat");
  undo.SetUndoRedoObject(&shared);
  TSheetCtrl defs;
  // Definition 2 belongs to column 5, as data columns start at 3. A0 reads column A in the
  // formula's own row, so row 3 with 4 in it gives 8.
  defs.Defines().SetRecord(2, Def(ckNumber, "twice", "=A0*2"));  // column 5
  TSpreadSheet sheet;
  sheet.SetColCount(10);
  sheet.SetRowCount(20);
  sheet.SetUndoRedoCtrl(&undo);
  sheet.SetTracking(true);
  // Rows 3, 4 and 6 are in use and row 5 is empty. Row 4 already has a text in the formula's
  // column, and row 6 has its only input in another column.
  ASSERT_TRUE(sheet.InputCellText(3, 3, "4", true));
  ASSERT_TRUE(sheet.InputCellText(4, 3, "5", true));
  ASSERT_TRUE(sheet.InputCellText(4, 5, "own", true));
  ASSERT_TRUE(sheet.InputCellText(6, 4, "7", true));
  sheet.SetSheetCtrl(&defs);
  const std::string before = SheetBytes(sheet);

  // A dot is the input that stands for the column's formula. It goes into rows 3 and 6, while the
  // cell with its own text in row 4 is passed over.
  sheet.SetColumnFormulaCells(5, 1, saColFormulaSet, true);
  EXPECT_EQ(sheet.GetCellInputText(3, 5), ".");
  EXPECT_DOUBLE_EQ(static_cast<double>(sheet.GetCell(3, 5)->Value), 8);
  EXPECT_EQ(sheet.GetCellInputText(4, 5), "own");
  EXPECT_EQ(sheet.GetCellInputText(5, 5), "");  // an empty row gets nothing
  // An input anywhere in the row is enough for it to count as in use.
  EXPECT_EQ(sheet.GetCellInputText(6, 5), ".");
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);

  sheet.SetColumnFormulaCells(5, 1, saColFormulaSet, true);
  // Removing must take away just the dots that setting put in. The cell with its own text stays,
  // and the sheet ends with the bytes it had before both calls.
  sheet.SetColumnFormulaCells(5, 1, saColFormulaRemoved, true);
  EXPECT_EQ(sheet.GetCellKind(3, 5), cvEmpty);
  EXPECT_EQ(sheet.GetCellInputText(4, 5), "own");
  EXPECT_EQ(SheetBytes(sheet), before);
  sheet.SetColumnFormulaCells(5, 1, saUnused13, true);  // not an action of this operation
  EXPECT_EQ(SheetBytes(sheet), before);
}

}  // namespace

namespace {

// Cells that hold an input and cells with none: each takes the format, the sheet is marked
// and told, and undo leaves no cell the format made.
TEST_F(RangeFormat, AFormatOverCellsWithAndWithoutInputMarksTheSheetAndUndoMakesNoCell) {
  int updates = 0;
  sheet.OnSheetUpdated = [&](TSpreadSheet*) { ++updates; };
  const std::string before = SheetBytes(sheet);
  // Sixteen cells, of which four hold an input. The other twelve get an object just to carry the
  // colour, and undo must remove those objects again.
  sheet.SetRangeBackColor({3, 3, 6, 6}, 0x00FF00);
  EXPECT_EQ(Attrib(3, 3).BackColor, 0x00FF00u);  // a value
  EXPECT_EQ(Attrib(6, 6).BackColor, 0x00FF00u);  // no cell before
  EXPECT_TRUE(sheet.Modified());
  EXPECT_GT(updates, 0);
  ASSERT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(sheet.Cells().FindCell(6, 6), nullptr);
  EXPECT_EQ(sheet.GetCellText(3, 3), "1234");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The walks of a plain sheet against the walk over covers that a sheet with hooks of its own
// takes: the same cells, undo file, pool order and undo, whichever walk the range gets.

namespace {

// Behaves like a plain sheet but reports that cell changes are not plain, which sends a range down
// the walk over covers. CellChanged counts its calls and passes them on, so the sheet's own work
// is still done.
class TCoveredSheet : public TSpreadSheet {
 public:
  bool PlainCellChanges() const override { return false; }
  void CellChanged(int row, int col) override {
    ++told;
    TSpreadSheet::CellChanged(row, col);
  }
  int told = 0;
};

// Builds the same formatted sheet for either sheet type, so that two of them can be changed alike
// and compared. The constructor enters five inputs, lets the caller prepare more, and then clears
// the undo step and the modified flag, so that what a test sees afterwards comes from its own
// call.
template <class TSheet>
struct FormattedSheet {
  explicit FormattedSheet(const std::function<void(TSpreadSheet&, TGridCtrl&)>& prepare) {
    SetUpSheet(sheet, ctrl, shared, undo, dir / "undo.dat");
    for (const auto& [r, c, text] : {std::tuple{3, 3, "1234"}, {3, 4, "abc"}, {4, 3, "=A1*2"}, {5, 5, "3"}, {7, 6, "x"}})
      EXPECT_TRUE(sheet.InputCellText(r, c, text, true));
    sheet.RecalcAll();
    // An empty function means there is nothing to prepare; calling it would throw, hence the
    // check.
    if (prepare) prepare(sheet, ctrl);
    // Cells made without input leave the row types as they were; undo works them out again.
    for (int r = 1; r <= sheet.Cells().Rows.Count(); ++r) sheet.Cells().UpdateRowType(r);
    undo.Clear(nullptr);
    sheet.SetModified(false);
    // Attached last, so that the inputs and preparations above are not counted.
    sheet.OnSheetUpdated = [this](TSpreadSheet*) { ++updates; };
  }
  // Lists the formats in index order, so comparing two lists also catches equal formats that were
  // added in a different order.
  std::vector<TAttribRecord> Pool() const {
    std::vector<TAttribRecord> formats;
    for (int i = 0; i < ctrl.Pool().GetCount(); ++i) formats.push_back(ctrl.GetAttrib(i));
    return formats;
  }
  std::string UndoFile() const { return testsupport::ReadFile(dir / "undo.dat"); }
  testsupport::TempDir dir;
  TGridCtrl ctrl;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSheet sheet;
  int updates = 0;
};

// Starts from the default format, lets the caller change some fields, and returns the index the
// pool gives for the result.
int StyleOf(TGridCtrl& ctrl, const std::function<void(TAttribRecord&)>& set) {
  TAttribRecord a = InitAttribRecord();
  set(a);
  return ctrl.AddAttrib(a);
}

// One change to run on both sheets. What prepare does becomes part of the starting state and
// cannot be undone; only run is compared and taken back.
struct WalkCase {
  const char* name;
  std::function<void(TSpreadSheet&, TGridCtrl&)> prepare;
  std::function<void(TSpreadSheet&)> run;
};

// Thick outer and dotted inner lines differ, so a cell treated as if it lay on the wrong edge ends
// up with another format.
TRangeLineRecord Frame() {
  TRangeLineRecord l = AllLines(lcThick3);
  l.innerHorz = l.innerVert = lcDots;
  return l;
}

// Each case builds one plain and one covered sheet from the same preparation, runs the same change
// on both, and compares them after the change and again after undo.
TEST(RangeFormatWalks, APlainSheetGetsWhatTheWalkOverCoversGives) {
  const auto facing = [](bool alsoColoured) {
    // The returned function runs after this call has ended, so it keeps its own copy of the flag.
    // With the flag set, the neighbours keep a back colour once their line is gone; without it
    // they fall back to the default format.
    return [alsoColoured](TSpreadSheet& s, TGridCtrl& ctrl) {
      // Neighbours of (4, 4)-(6, 6) with a line on the range's edge: left, right, top, bottom.
      const auto put = [&](int r, int c, std::uint8_t TAttribRecord::*line) {
        s.ForceCell(r, c).SetStyle(StyleOf(ctrl, [&](TAttribRecord& a) {
          a.*line = lcThin;
          if (alsoColoured) a.BackColor = 0x00FF00;
        }));
      };
      // Each neighbour gets the line on its side that faces the range: the one on the left its
      // right line, the one above its bottom line.
      put(5, 3, &TAttribRecord::RightLine);
      put(6, 7, &TAttribRecord::LeftLine);
      put(3, 5, &TAttribRecord::BottomLine);
      put(7, 4, &TAttribRecord::TopLine);
    };
  };
  const std::vector<WalkCase> cases = {
      {"a colour over cells with and without input", {}, [](TSpreadSheet& s) { s.SetRangeBackColor({3, 3, 6, 8}, 0xFF); }},
      {"formats met along the rows in another order than down the columns",
       [](TSpreadSheet& s, TGridCtrl& ctrl) {
         // Going along the rows meets (3, 4) and its style 1 first; going down the columns meets
         // (4, 3) and its style 2 first. The formats made from them would enter the pool in
         // different orders, and the comparison of the pools would show it.
         s.ForceCell(3, 4).SetStyle(StyleOf(ctrl, [](TAttribRecord& a) { a.FontStyle = 1; }));
         s.ForceCell(4, 3).SetStyle(StyleOf(ctrl, [](TAttribRecord& a) { a.FontStyle = 2; }));
       },
       [](TSpreadSheet& s) { s.SetRangeBackColor({3, 3, 5, 5}, 0xFF); }},
      {"a frame with inner lines", {}, [](TSpreadSheet& s) { s.SetRangeLines({3, 3, 6, 7}, 0xFF, Frame()); }},
      {"a frame over one column", {}, [](TSpreadSheet& s) { s.SetRangeLines({5, 3, 5, 8}, 0xFF, Frame()); }},
      {"a frame over one row", {}, [](TSpreadSheet& s) { s.SetRangeLines({3, 5, 8, 5}, 0xFF, Frame()); }},
      {"formats the pool holds, and new ones first met inside the range",
       [](TSpreadSheet& s, TGridCtrl& ctrl) {
         // Colouring a spot away from the range puts the default format with this colour into the
         // pool beforehand. The two styled cells then need formats that are still new.
         s.SetRangeBackColor({8, 20, 9, 21}, 0xFF);
         s.ForceCell(5, 5).SetStyle(StyleOf(ctrl, [](TAttribRecord& a) { a.FontStyle = 1; }));
         s.ForceCell(7, 4).SetStyle(StyleOf(ctrl, [](TAttribRecord& a) { a.FontStyle = 2; }));
       },
       [](TSpreadSheet& s) { s.SetRangeBackColor({3, 3, 6, 8}, 0xFF); }},
      {"a frame the pool holds, whose neighbours' formats are new",
       [facing](TSpreadSheet& s, TGridCtrl& ctrl) {
         // Three by three cells already need all nine combinations of edges a frame can have. The
         // range framed later has the same shape and finds its formats in the pool, so only the
         // neighbours add new ones.
         s.SetRangeLines({8, 20, 10, 22}, 0xFF, Frame());
         facing(true)(s, ctrl);
       },
       [](TSpreadSheet& s) { s.SetRangeLines({4, 4, 6, 6}, 0xFF, Frame()); }},
      {"a frame whose neighbours keep a format of their own", facing(true),
       [](TSpreadSheet& s) { s.SetRangeLines({4, 4, 6, 6}, 0xFF, Frame()); }},
      {"a frame whose neighbours are left with the default format", facing(false),
       [](TSpreadSheet& s) { s.SetRangeLines({4, 4, 6, 6}, 0xFF, Frame()); }},
      {"the default colour again, which lets cells without input go",
       [](TSpreadSheet& s, TGridCtrl&) { s.SetRangeBackColor({3, 3, 6, 8}, 0xFF); },
       [](TSpreadSheet& s) { s.SetRangeBackColor({3, 3, 6, 8}, 0xFFFFFF); }},
      {"a selection past the sheet's end", {}, [](TSpreadSheet& s) { s.SetRangeBackColor({8, 25, 40, 60}, 0xFF); }},
      {"rows the sheet holds nothing in", {}, [](TSpreadSheet& s) { s.SetRangeLines({3, 20, 5, 24}, 0xFF, Frame()); }},
      {"a rounding code", {}, [](TSpreadSheet& s) { s.SetRangeRoundCode({3, 3, 6, 6}, 11); }},
      {"a number format", {}, [](TSpreadSheet& s) { s.SetRangeFormat({3, 3, 6, 6}, "#,##0"); }},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormattedSheet<TSpreadSheet> plain(c.prepare);
    FormattedSheet<TCoveredSheet> covered(c.prepare);
    const std::string before = SheetBytes(plain.sheet);
    // If the two sheets differed from the start, the comparisons below would mean nothing, so the
    // test stops here.
    ASSERT_EQ(SheetBytes(covered.sheet), before);
    c.run(plain.sheet);
    c.run(covered.sheet);
    EXPECT_EQ(SheetBytes(plain.sheet), SheetBytes(covered.sheet));
    // Compared before either sheet is undone, while both files still hold the step of this change.
    EXPECT_EQ(plain.UndoFile(), covered.UndoFile());
    EXPECT_EQ(plain.Pool(), covered.Pool());
    // Neither walk may leave the sheet with a different number of rows, which matters for ranges
    // that reach into rows without content or past the end.
    EXPECT_EQ(plain.sheet.Cells().Rows.Count(), covered.sheet.Cells().Rows.Count());
    EXPECT_TRUE(plain.sheet.Modified());
    EXPECT_GT(plain.updates, 0);
    ASSERT_TRUE(plain.sheet.Undo());
    ASSERT_TRUE(covered.sheet.Undo());
    EXPECT_EQ(SheetBytes(plain.sheet), SheetBytes(covered.sheet));
    EXPECT_EQ(SheetBytes(plain.sheet), before);
    // Rows and columns 2 to 8 take in the neighbours around the ranges near A1, so a line not
    // given back outside a range shows up too.
    for (int r = 2; r <= 8; ++r)
      for (int col = 2; col <= 8; ++col)
        EXPECT_EQ(plain.sheet.GetCell(r, col)->StyleIndex, covered.sheet.GetCell(r, col)->StyleIndex) << r << "," << col;
  }
}

// Each cell without input is told on its own, the cells with one once, and the range once.
TEST(RangeFormatWalks, TheSheetIsToldOfEachCellWithoutInputAndOnceOfTheOthers) {
  for (const bool lines : {false, true}) {
    SCOPED_TRACE(lines ? "lines" : "colour");
    FormattedSheet<TSpreadSheet> f({});
    const TGridRect range{3, 3, 6, 8};  // 24 cells, 5 of them with an input
    if (lines)
      f.sheet.SetRangeLines(range, 0xFF, Frame());
    else
      f.sheet.SetRangeBackColor(range, 0xFF);
    // The range has 4 columns by 6 rows. Of its 24 cells, 19 without input count once each, the
    // five with input count once together, and the range adds one more, which makes 21.
    EXPECT_EQ(f.updates, 19 + 1 + 1);
  }
}

// A sheet with hooks of its own (report and level sheets) is told of every cell that changed.
TEST(RangeFormatWalks, ASheetWithHooksOfItsOwnIsToldOfEachCell) {
  FormattedSheet<TCoveredSheet> f({});
  // Entering the inputs during construction may already have counted, so the counter starts again
  // here.
  f.sheet.told = 0;
  f.sheet.SetRangeBackColor({3, 3, 6, 8}, 0xFF);
  // All 24 cells count one by one, those with an input included. A colour does not touch the
  // neighbours, so nothing is added for them.
  EXPECT_EQ(f.sheet.told, 24);
}

// A merged block takes the format in its top-left cell only, whatever walk its range would get.
TEST_F(RangeFormat, AMergedBlockInTheRangeIsFormattedThroughItsFirstCell) {
  // The block covers columns 4 to 5 and rows 6 to 7 and lies wholly inside the range set below, so
  // the cell at (6, 4) stands for all four.
  sheet.Merges().Add({4, 6, 5, 7, 0});
  const std::string before = SheetBytes(sheet);
  sheet.SetRangeBackColor({3, 5, 6, 8}, 0x00FF00);
  EXPECT_EQ(Attrib(6, 4).BackColor, 0x00FF00u);
  // The covered cells must not even get an object; one left behind would be written out with the
  // sheet.
  for (const auto& [r, c] : {std::pair{6, 5}, {7, 4}, {7, 5}}) EXPECT_EQ(sheet.Cells().FindCell(r, c), nullptr) << r << "," << c;
  EXPECT_EQ(Attrib(8, 6).BackColor, 0x00FF00u);
  ASSERT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
}

}  // namespace
