// The cell store on its own: a host with three fixed rows and columns and column defaults.
#include "foundation/GridCtrl.h"
#include "foundation/NumberText.h"
#include "sheet/SSheetCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Runs the cell store, its lists and its block pools with no sheet behind them. The host answers
// the store's questions from plain maps and records what the store reports back. In the store
// tests, a fixture builds a fresh host and store, a test forces cells or rows into being, changes
// them through the cell setters, and then reads the store, the host's records or both. Tracking
// starts off, so a test that needs change bits or the freeing of emptied cells turns it on first.
// The two pool tests at the end use neither host nor store.
class StoreHost : public TssStoreHost {
 public:
  TGridCtrl* ctrl = nullptr;
  // A column missing from these maps answers round code 0, style 0 and kind 1, so a test fills in
  // just the columns it cares about.
  std::map<int, int> roundCodes, styles, kinds;
  std::map<int, std::string> formulas;
  std::vector<std::pair<int, int>> rowTypeChanges, recalcs, removedFormulas;
  // Plain counters: tests compare them before and after a call, or against an exact total, to see
  // how often the store reported back.
  int displayChanges = 0, updates = 0;

  TGridCtrl* HostGridCtrl() const override { return ctrl; }
  int HostFixedRows() const override { return 3; }
  int HostFixedCols() const override { return 3; }
  int GetColumnRoundCode(int col) override { return roundCodes.count(col) ? roundCodes[col] : 0; }
  int GetColumnStyle(int col) override { return styles.count(col) ? styles[col] : 0; }
  int GetColumnKind(int col) override { return kinds.count(col) ? kinds[col] : 1; }
  std::string GetColumnFormula(int col) override { return formulas.count(col) ? formulas[col] : std::string(); }
  void DisplayTextChanged(int, int) override { ++displayChanges; }
  void RowTypeChanged(int row, int oldType) override { rowTypeChanges.emplace_back(row, oldType); }
  void SheetUpdated() override { ++updates; }
  void RecalcCell(int row, int col) override { recalcs.emplace_back(row, col); }
  void FormulaRemoved(int row, int col) override { removedFormulas.emplace_back(row, col); }
};

class CellStore : public ::testing::Test {
 protected:
  // The host must stay declared before the store, because members are built in order and the store
  // takes the host in its constructor.
  StoreHost host;
  TssCellStore store{host};
};

TEST_F(CellStore, MissingCellsReadTheDefaultsOfTheirPositionAndAllocateNothing) {
  host.roundCodes = {{4, 21}};
  host.styles = {{4, 5}};
  // Column 6 has no entry in the host's maps, so the 33 and 9 expected below can come from this
  // settings object alone.
  store.ForceColumn(6).RoundCode = 33;  // a column settings object overrides the definition
  store.GetColumn(6)->StyleIndex = 9;
  // Row 2 is where column defaults begin: column 4 gives 0 and 0 in row 1, but round code 21 and
  // style 5 in row 2, although the host counts row 2 among its fixed rows. Column 6 follows the
  // same limit, so its settings object does not reach row 1.
  struct Case {
    int row, col, round, style;
  } cases[] = {
      {0, 4, 0, 0}, {1, 4, 0, 0},  // above the column-settings row
      {2, 4, 21, 5}, {40, 4, 21, 5}, {40, 5, 0, 0}, {7, 6, 33, 9}, {1, 6, 0, 0},
  };
  for (const Case& c : cases) {
    // The view can be dereferenced even when nothing is stored; IsStored is what tells such a
    // default cell from a real one.
    const TssCellView v = store.GetCell(c.row, c.col);
    EXPECT_FALSE(v.IsStored());
    EXPECT_EQ(v->Kind, cvEmpty);
    EXPECT_EQ(v->RoundCode, c.round) << c.row << "," << c.col;
    EXPECT_EQ(v->StyleIndex, c.style) << c.row << "," << c.col;
  }
  // Reading row 40 must leave the row list empty, or merely looking at a sheet would make it grow.
  EXPECT_EQ(store.Rows.Count(), 0);
  EXPECT_EQ(store.LastRecord(), 0);
}

TEST_F(CellStore, TwoMissingCellsNeverShareOneObject) {
  host.roundCodes = {{4, 21}};
  const TssCellView a = store.GetCell(5, 4);
  const TssCellView b = store.GetCell(0, 4);
  // Compares the addresses of the cells behind the two views. If both used one scratch cell,
  // filling it for row 0 would turn the 21 already read for row 5 into 0.
  EXPECT_NE(&*a, &*b);
  EXPECT_EQ(a->RoundCode, 21);  // reading b did not overwrite a
  EXPECT_EQ(b->RoundCode, 0);
  // Once the cell is made, a new view refers to that very object, so Stored gives the address
  // ForceCell returned.
  TssCell& made = store.ForceCell(5, 4);
  const TssCellView c = store.GetCell(5, 4);
  EXPECT_TRUE(c.IsStored());
  EXPECT_EQ(c.Stored(), &made);
}

TEST_F(CellStore, SettersStoreEachKind) {
  // A given input becomes the cell's text, while the display text comes from the value: "1,200" is
  // kept as typed but shows as "1200", and "'12" shows as "12". Without an input the text is made
  // from the value. The date's value is a day count from 1899-12-30, which makes 2004/05/06 day
  // 38113.
  struct Case {
    const char* what;
    std::function<bool(TssCell&)> set;
    std::uint8_t kind;
    long double value;
    const char* text;
    const char* display;
  } cases[] = {
      {"number", [](TssCell& c) { return c.SetNumber(5, 4, std::nullopt, 12.5L); }, cvNumber, 12.5L, "12.5", "12.5"},
      {"number input", [](TssCell& c) { return c.SetNumber(5, 4, "1,200", 1200); }, cvNumber, 1200, "1,200", "1200"},
      {"text", [](TssCell& c) { return c.SetString(5, 4, std::nullopt, "abc", -1); }, cvText, 0, "abc", "abc"},
      {"text input", [](TssCell& c) { return c.SetString(5, 4, "'12", "12", -1); }, cvText, 0, "'12", "12"},
      {"logical", [](TssCell& c) { return c.SetLogical(5, 4, std::nullopt, true); }, cvLogical, 1, "TRUE", "TRUE"},
      {"logical false", [](TssCell& c) { return c.SetLogical(5, 4, "false", false); }, cvLogical, 0, "false", "FALSE"},
      {"date", [](TssCell& c) { return c.SetDate(5, 4, std::nullopt, "2004/05/06"); }, cvDate, 38113, "2004/05/06",
       "2004/05/06"},
      {"error", [](TssCell& c) { return c.SetErrorText(5, 4, cvError, "'=A("); }, cvError, 0, "'=A(", "!ERROR"},
      {"ref", [](TssCell& c) { return c.SetErrorText(5, 4, cvRef, "=A0+"); }, cvRef, 0, "=A0+", "!REF"},
  };
  for (const Case& c : cases) {
    TssCell& cell = store.ForceCell(5, 4);
    cell.SetSecondValue(0);
    EXPECT_TRUE(c.set(cell)) << c.what;
    EXPECT_EQ(cell.Kind, c.kind) << c.what;
    EXPECT_EQ(cell.Value, c.value) << c.what;
    EXPECT_EQ(cell.GetText(), c.text) << c.what;
    EXPECT_EQ(cell.GetDisplayText(), c.display) << c.what;
    // Storing the same content a second time must report no change; callers can use the result to
    // tell whether anything happened.
    EXPECT_FALSE(c.set(cell)) << c.what << " again";
    // Frees the row so that the next kind starts from a new cell and not from what the last setter
    // left.
    store.FreeRow(5);
  }
}

TEST_F(CellStore, AnErrorCellKeepsItsKindForItsOwnText) {
  TssCell& cell = store.ForceCell(5, 4);
  cell.SetErrorText(5, 4, cvError, "=SUM(");
  // The text equals what the cell already holds, so the setter must leave it alone. Comparing
  // kinds as well would turn the error cell into plain text.
  EXPECT_FALSE(cell.SetString(5, 4, std::nullopt, "=SUM(", -1));
  EXPECT_EQ(cell.Kind, cvError);
  EXPECT_TRUE(cell.SetString(5, 4, std::nullopt, "other", -1));
  EXPECT_EQ(cell.Kind, cvText);
}

TEST_F(CellStore, NumbersAreRoundedWhenStoredAndTheInputStays) {
  // In these cases the last digit of a code picks the direction, 1 nearest, 2 up and 3 down, and
  // the digits before it give the decimals. So 12 takes 1.21 to 1.3, 13 takes 1.29 to 1.2, and the
  // negative -11 rounds 1234.5 to tens, 1230. A half goes away from zero: -1.235 becomes -1.24
  // under code 21.
  struct Case {
    int code;
    long double x, value;
  } cases[] = {
      {0, 1.2345L, 1.2345L}, {21, 1.2345L, 1.23L}, {31, 1.2345L, 1.235L}, {12, 1.21L, 1.3L},
      {13, 1.29L, 1.2L},     {-11, 1234.5L, 1230}, {21, -1.235L, -1.24L},
  };
  for (const Case& c : cases) {
    // The column's code is set before the cell is made, and the row is freed after each case, so
    // no cell carries over an earlier code.
    host.roundCodes = {{4, c.code}};
    TssCell& cell = store.ForceCell(5, 4);
    cell.SetNumber(5, 4, std::nullopt, c.x);
    // The expected value goes through the same rounding because a decimal such as 1.23 has no
    // exact binary form; the next line then compares both at double precision.
    EXPECT_EQ(cell.Value, RoundByCode(c.code, c.value)) << c.code;
    EXPECT_EQ(static_cast<double>(cell.Value), static_cast<double>(c.value)) << c.code;
    // The text comes from the number before rounding, which is what lets a later code change start
    // again from the full input.
    EXPECT_EQ(cell.GetText(), FloatToPlainText(c.x)) << c.code;
    store.FreeRow(5);
  }
}

TEST_F(CellStore, ARoundingChangeReRoundsFromTheInput) {
  store.Tracking = true;
  host.roundCodes = {{4, 21}};
  TssCell& cell = store.ForceCell(5, 4);
  EXPECT_TRUE(cell.SetNumber(5, 4, "1.2345", 1.2345L));
  EXPECT_EQ(static_cast<double>(cell.Value), 1.23);
  cell.MarkChanged(0);
  // Three decimals of the input 1.2345 give 1.235. Rounding the stored 1.23 again would have
  // stayed at 1.23, so this shows that the text is the source.
  EXPECT_TRUE(cell.SetRoundCode(5, 4, 31));
  EXPECT_EQ(static_cast<double>(cell.Value), 1.235);
  EXPECT_EQ(cell.GetText(), "1.2345");
  EXPECT_EQ(cell.Changed, ccRound | ccValue);
  EXPECT_FALSE(cell.SetRoundCode(5, 4, 31));
  // A text that is no number keeps its value.
  cell.AssignText("abc");
  // The result is false although the new code is stored, as the check on RoundCode below shows. A
  // false here therefore does not mean that the code stayed the same.
  EXPECT_FALSE(cell.SetRoundCode(5, 4, 0));
  EXPECT_EQ(static_cast<double>(cell.Value), 1.235);
  EXPECT_EQ(cell.RoundCode, 0);
}

TEST_F(CellStore, ARoundingChangeOfAColumnFormulaCellReadsTheColumnFormula) {
  host.formulas = {{4, "12.345"}};
  TssCell& cell = store.ForceCell(5, 4);
  // The text "." stands for the column's formula. Re-rounding must look up "12.345" from the host,
  // round that to 12.3 and leave the "." in place.
  cell.SetNumber(5, 4, ".", 12.345L);
  EXPECT_TRUE(cell.SetRoundCode(5, 4, 11));
  EXPECT_EQ(static_cast<double>(cell.Value), 12.3);
  EXPECT_EQ(cell.GetText(), ".");
}

TEST_F(CellStore, RoundingChangesOfFormulaAndEmptyCells) {
  TssCell& formula = store.ForceCell(5, 4);
  // Only the kind is set, with no formula object behind it. That is enough to make the cell ask
  // the host for a recalculation instead of re-rounding a text.
  formula.Kind = cvFormulaNumber;
  EXPECT_TRUE(formula.SetRoundCode(5, 4, 21));
  ASSERT_EQ(host.recalcs.size(), 1u);
  EXPECT_EQ(host.recalcs[0], std::make_pair(5, 4));
  TssCell& empty = store.ForceCell(5, 5);
  EXPECT_FALSE(empty.SetRoundCode(5, 5, 21));
  // A code of its own moves an empty cell to cvSecondOnly, even though the call returns false
  // because there was no value to round.
  EXPECT_EQ(empty.Kind, cvSecondOnly);
  EXPECT_EQ(empty.RoundCode, 21);
}

TEST_F(CellStore, ChangeBitsOnlyWhileTrackingAndOnlyForRealChanges) {
  TssCell& cell = store.ForceCell(5, 4);
  EXPECT_TRUE(cell.SetNumber(5, 4, std::nullopt, 7));
  EXPECT_EQ(cell.Changed, 0);  // not tracking
  store.Tracking = true;
  EXPECT_FALSE(cell.SetNumber(5, 4, std::nullopt, 7));
  EXPECT_EQ(cell.Changed, 0);
  // The cases share one cell and depend on their order. The number becomes 8, rounding 8 to one
  // decimal still reports ccValue, and the last case stores the text "8" over the number 8, so
  // only the kind can make it a change.
  struct Case {
    const char* what;
    std::function<bool(TssCell&)> set;
    std::uint8_t bits;
  } cases[] = {
      {"number", [](TssCell& c) { return c.SetNumber(5, 4, std::nullopt, 8); }, ccEntry},
      {"second value", [](TssCell& c) { return c.SetSecondValue(3); }, ccEntry},
      {"rounding", [](TssCell& c) { return c.SetRoundCode(5, 4, 11); }, ccRound | ccValue},
      {"style", [](TssCell& c) { return c.SetStyle(4); }, ccStyle},
      {"text", [](TssCell& c) { return c.SetString(5, 4, std::nullopt, "8", -1); }, ccEntry},
  };
  for (const Case& c : cases) {
    // Zero clears the bits, so what is read after the setter belongs to this one call.
    cell.MarkChanged(0);
    EXPECT_TRUE(c.set(cell)) << c.what;
    EXPECT_EQ(cell.Changed, c.bits) << c.what;
    cell.MarkChanged(0);
    EXPECT_FALSE(c.set(cell)) << c.what << " again";
    EXPECT_EQ(cell.Changed, 0) << c.what << " again";
  }
}

TEST_F(CellStore, ANumberTurnedIntoTheSameTextIsAChange) {
  store.Tracking = true;
  TssCell& cell = store.ForceCell(5, 4);
  cell.SetNumber(5, 4, std::nullopt, 12);
  cell.MarkChanged(0);
  // The text of the cell is "12" before and after, so comparing texts alone would miss the change.
  // The kind turns to text and the value drops to 0.
  EXPECT_TRUE(cell.SetString(5, 4, std::nullopt, "12", -1));
  EXPECT_EQ(cell.Kind, cvText);
  EXPECT_EQ(cell.Value, 0);
  EXPECT_EQ(cell.Changed, ccEntry);
}

TEST_F(CellStore, RowTypesAreDerivedFromTheCells) {
  // A style or second value alone gives rtSecondOnly, one cell with content gives rtNormal
  // whatever else is in the row, and an empty text counts as nothing.
  struct Case {
    const char* what;
    std::function<void(TssCellStore&)> fill;
    std::uint8_t type;
  } cases[] = {
      {"empty cell", [](TssCellStore& s) { s.ForceCell(5, 4); }, rtEmpty},
      {"style only", [](TssCellStore& s) { s.ForceCell(5, 4).SetStyle(3); }, rtSecondOnly},
      {"second value", [](TssCellStore& s) { s.ForceCell(5, 4).SetSecondValue(2); }, rtSecondOnly},
      {"text", [](TssCellStore& s) { s.ForceCell(5, 6).SetString(5, 6, std::nullopt, "a", -1); }, rtNormal},
      {"empty text", [](TssCellStore& s) { s.ForceCell(5, 6).SetString(5, 6, std::nullopt, "", -1); }, rtEmpty},
      {"style and number",
       [](TssCellStore& s) {
         s.ForceCell(5, 4).SetStyle(3);
         s.ForceCell(5, 7).SetNumber(5, 7, std::nullopt, 1);
       },
       rtNormal},
  };
  for (const Case& c : cases) {
    host.rowTypeChanges.clear();
    c.fill(store);
    store.UpdateRowType(5);
    EXPECT_EQ(store.GetRow(5)->RowType, c.type) << c.what;
    EXPECT_EQ(store.GetRow(5)->GetEffectiveType(), c.type) << c.what;
    // The host is told only when the type differs from the stored one. A new row starts as
    // rtEmpty, so the cases that end there report nothing.
    EXPECT_EQ(host.rowTypeChanges.size(), c.type == rtEmpty ? 0u : 1u) << c.what;
    // Told any of its cells was the one entered, the row comes to the same type.
    for (int col = 1; col <= store.GetRow(5)->Count(); ++col) {
      const TssCell* entered = store.FindCell(5, col);
      if (!entered) continue;
      // Resets the stored type so that the call below has to work it out again. In the last case,
      // being told of the styled cell in column 4 must still find the number in column 7 and give
      // rtNormal, not rtSecondOnly.
      store.GetRow(5)->RowType = rtEmpty;
      store.UpdateRowType(5, entered);
      EXPECT_EQ(store.GetRow(5)->RowType, c.type) << c.what << ", column " << col;
    }
    store.FreeRow(5);
  }
}

TEST_F(CellStore, SetRowTypesAboveTwoAreKept) {
  // These types are set from outside and say more than the cells can, so a number entered into the
  // row must not turn them into rtNormal.
  for (int type : {3, 4, 5, 8, 13}) {
    store.ForceRow(5).RowType = static_cast<std::uint8_t>(type);
    store.ForceCell(5, 4).SetNumber(5, 4, std::nullopt, 1);
    store.UpdateRowType(5);
    EXPECT_EQ(store.GetRow(5)->RowType, type);
    EXPECT_EQ(store.GetRow(5)->GetEffectiveType(), type);
  }
  EXPECT_TRUE(host.rowTypeChanges.empty());
  store.GetRow(5)->RowType = rtNormal;
  store.FindCell(5, 4)->SetString(5, 4, std::nullopt, "", -1);
  // With rtNormal the type follows the cells again. GetEffectiveType works it out at once, while
  // RowType keeps its old value until UpdateRowType runs.
  EXPECT_EQ(store.GetRow(5)->GetEffectiveType(), rtEmpty);  // derived, not yet stored
}

TEST_F(CellStore, EmptiedCellsAreFreedWhileTracking) {
  host.styles = {{4, 2}};
  store.Tracking = true;
  TssCell& cell = store.ForceCell(5, 4);
  // A new cell takes its column's style, so a style counts as the cell's own only when it differs
  // from the 2 given here.
  EXPECT_EQ(cell.StyleIndex, 2);
  EXPECT_TRUE(cell.SetStyle(7));
  EXPECT_EQ(cell.Kind, cvSecondOnly);
  host.CellChanged(5, 4);
  EXPECT_NE(store.FindCell(5, 4), nullptr);  // a style of its own keeps it
  EXPECT_TRUE(store.Modified);
  EXPECT_EQ(host.updates, 1);
  // Going back to the column's style leaves the cell with nothing of its own, so the next
  // CellChanged frees it. The cell is looked up anew because CellChanged may free it, which would
  // leave the earlier reference dangling.
  store.FindCell(5, 4)->SetStyle(2);
  host.CellChanged(5, 4);
  EXPECT_EQ(store.FindCell(5, 4), nullptr);
  EXPECT_EQ(store.Rows.Count(), 0);  // the blank last row went with it
}

TEST_F(CellStore, EmptiedCellsStayWhileNotTracking) {
  store.ForceCell(5, 4).SetString(5, 4, std::nullopt, "", -1);
  // The same notice that frees an emptied cell under tracking must leave this one in place and the
  // store unmodified.
  host.CellChanged(5, 4);
  EXPECT_NE(store.FindCell(5, 4), nullptr);
  EXPECT_FALSE(store.Modified);
}

TEST_F(CellStore, ARowKeptInATableKeepsAChangedEmptyCell) {
  store.Tracking = true;
  // The record id ties the row to a table. An emptied cell with change bits has to outlive the
  // emptying there, since it is the only sign that the old content must be written back as empty.
  store.ForceRow(5).RecordId = 40;
  TssCell& cell = store.ForceCell(5, 4);
  cell.SetNumber(5, 4, std::nullopt, 3);
  cell.SetString(5, 4, std::nullopt, "", -1);
  host.CellChanged(5, 4);
  ASSERT_NE(store.FindCell(5, 4), nullptr);
  EXPECT_EQ(store.FindCell(5, 4)->Kind, cvEmpty);
  EXPECT_EQ(store.GetRow(5)->Changed & rcWriteBack, rcWriteBack);
  // Without change bits it goes.
  store.FindCell(5, 4)->MarkChanged(0);
  store.DropCellIfEmpty(5, 4);
  EXPECT_EQ(store.FindCell(5, 4), nullptr);
  EXPECT_NE(store.GetRow(5), nullptr);  // the row keeps its id
}

TEST_F(CellStore, OnlyLowerTotalCellsAreKeptForASecondValue) {
  // Column 4 has kind 6 and column 5 has kind 4. The second value keeps the cell only for kind 6
  // in rows of type 3 or 4; an ordinary row of type 2 drops both cells.
  host.kinds = {{4, 6}, {5, 4}};
  store.Tracking = true;
  for (int type : {3, 4, 2}) {
    store.ForceRow(5).RowType = static_cast<std::uint8_t>(type);
    store.ForceCell(5, 4).SetSecondValue(10);
    store.ForceCell(5, 5).SetSecondValue(10);
    // Clears the change bits so that only the second value can be a reason to keep the cell.
    store.ForceCell(5, 4).MarkChanged(0);
    store.ForceCell(5, 5).MarkChanged(0);
    store.DropCellIfEmpty(5, 4);
    store.DropCellIfEmpty(5, 5);
    EXPECT_EQ(store.FindCell(5, 4) != nullptr, type != rtNormal) << int(type);
    EXPECT_EQ(store.FindCell(5, 5), nullptr) << int(type);
    store.FreeRow(5);
  }
}

TEST_F(CellStore, PackingDropsBlankRowsFromTheEndOnly) {
  store.Tracking = true;
  store.ForceCell(3, 4).SetNumber(3, 4, std::nullopt, 1);
  store.ForceRow(6);          // blank, in the middle after packing
  store.ForceRow(8).RowFlags = raLF;
  store.ForceCell(9, 4).SetString(9, 4, std::nullopt, "", -1);
  store.ForceCell(10, 4).SetString(10, 4, std::nullopt, "", -1);
  // Row 10 loses its cell and goes. Packing stops at row 9, whose empty cell has not been reported
  // yet, so the count is the number of the last row, 9.
  host.CellChanged(10, 4);
  EXPECT_EQ(store.Rows.Count(), 9);  // row 9 still holds its cell
  // With row 9 gone, packing ends at row 8, which has flags. Blank row 6 stays because rows before
  // the last kept one are not removed, and row 7 was never made.
  host.CellChanged(9, 4);
  EXPECT_EQ(store.Rows.Count(), 8);  // up to the flagged row
  EXPECT_NE(store.GetRow(6), nullptr);
  EXPECT_EQ(store.GetRow(7), nullptr);
}

TEST_F(CellStore, ListsRefuseAndGrowAsTheirKindSays) {
  TssRowsList rows;
  // The row list accepts no index past its end, so even index 0 is refused while it is empty. The
  // cell and column lists below fill the gap with holes instead.
  EXPECT_FALSE(rows.Put(0, std::make_unique<TssRow>()));  // beyond the end
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_EQ(rows.Get(-1), nullptr);
  TssRow row;
  row.PutCell(-1, std::make_unique<TssCell>(nullptr));
  EXPECT_EQ(row.Count(), 0);
  row.PutCell(4, std::make_unique<TssCell>(nullptr));
  EXPECT_EQ(row.Count(), 5);
  EXPECT_EQ(row.GetCell(2), nullptr);
  EXPECT_EQ(row.GetCell(5), nullptr);
  row.PutCell(1, std::make_unique<TssCell>(nullptr));
  // Taking out the last cell also removes the holes before it: with cells at 1 and 4, clearing 4
  // drops 3 and 2 as well and leaves a count of 2.
  row.PutCell(4, nullptr);
  EXPECT_EQ(row.Count(), 2);  // trailing holes trimmed
  row.PutCell(2, nullptr);
  EXPECT_EQ(row.Count(), 2);  // no hole appended
  row.PutCell(2, std::make_unique<TssCell>(nullptr));
  EXPECT_EQ(row.Count(), 3);
  EXPECT_NE(row.GetCell(2), nullptr);
  TssCol cols;
  cols.Put(3, std::make_unique<TssColumn>(nullptr));
  EXPECT_EQ(cols.Count(), 4);
  // The only column goes, and the three holes in front of it go too, so the list ends up empty.
  cols.Put(3, nullptr);
  EXPECT_EQ(cols.Count(), 0);
}

TEST_F(CellStore, PackingKeepsARowHoldingAnyOfItsFields) {
  store.Tracking = true;
  // Each entry sets a single field, so a field that the blank check forgot would show up as a row
  // packed away.
  const std::function<void(TssRow&)> fields[] = {
      [](TssRow& r) { r.RecordId = 4; },       [](TssRow& r) { r.Factor = 2.5L; },
      [](TssRow& r) { r.LinkId = 8; },         [](TssRow& r) { r.RowType = rtSubTotal; },
      [](TssRow& r) { r.RowFlags = raLF; },
  };
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    fields[i](store.ForceRow(6));
    store.ForceCell(6, 4).SetString(6, 4, std::nullopt, "", -1);
    // Frees the empty cell and then tries to pack the row, leaving the one field as the only thing
    // that can hold it.
    host.CellChanged(6, 4);  // the row stays with its field
    EXPECT_EQ(store.Rows.Count(), 6) << i;
    store.FreeRow(6);
  }
}

TEST_F(CellStore, RowQueries) {
  store.ForceCell(4, 2).SetNumber(4, 2, std::nullopt, 1);  // a fixed column
  store.ForceCell(5, 9).SetStyle(3);
  store.ForceRow(6).RecordId = 17;
  store.ForceRow(7).RowType = rtSubTotal;
  store.ForceCell(8, 4).SetString(8, 4, std::nullopt, "x", -1);
  // The counts go by stored cells, so the cell in column 9 with only a style makes nine, while
  // LastUsedColumn further down gives 0 for that same row.
  EXPECT_EQ(store.GetMaxCellCount(), 9);
  EXPECT_EQ(store.GetRowCellCount(5), 9);
  EXPECT_EQ(store.GetRowCellCount(1), 0);
  EXPECT_EQ(store.FindRowById(17), 6);
  // Rows with no record id exist here, yet asking for -1 must not match one of them; -1 is also
  // the answer for an id that is not found.
  EXPECT_EQ(store.FindRowById(-1), -1);
  EXPECT_EQ(store.FindRowById(99), -1);
  // Blank here means no content past the fixed columns and no telling row type. The number in
  // column 2, the style in row 5 and the record id in row 6 do not count, and neither does a row
  // that does not exist. The subtotal row is not blank under either limit.
  struct Case {
    int row, maxType;
    bool blank;
  } cases[] = {{1, 15, true}, {4, 15, true}, {5, 15, true}, {6, 15, true},
               {7, 15, false}, {7, 8, false}, {8, 15, false}};
  for (const Case& c : cases) EXPECT_EQ(store.IsRowBlank(c.row, c.maxType), c.blank) << c.row;
  store.GetRow(7)->RowType = rtLowerData;
  // The limit decides for this type: an rtLowerData row without cells is blank up to 4 but not up
  // to 3.
  EXPECT_TRUE(store.IsRowBlank(7, 4));
  EXPECT_FALSE(store.IsRowBlank(7, 3));
  EXPECT_EQ(store.GetRow(8)->LastUsedColumn(), 4);
  EXPECT_EQ(store.GetRow(5)->LastUsedColumn(), 0);
  // The row's own check is stricter than IsRowBlank: the record id alone makes row 6 not blank
  // here, although it passed as blank above.
  EXPECT_FALSE(store.GetRow(6)->IsBlank());
}

TEST_F(CellStore, ClearCellDropsTheFormulaAndFreesTheCell) {
  store.Tracking = true;
  TssCell& cell = store.ForceCell(5, 4);
  cell.Formula = std::make_unique<TssFormula>();
  cell.Formula->Text = "=A1";
  cell.Kind = cvFormulaNumber;
  cell.Value = 3;
  EXPECT_EQ(cell.GetInputText(), "=A1");
  // Tells the host about the removed formula and then frees the cell, so the reference taken above
  // must not be used after this call.
  store.ClearCell(5, 4, false, false);
  ASSERT_EQ(host.removedFormulas.size(), 1u);
  EXPECT_EQ(store.FindCell(5, 4), nullptr);
  store.ClearCell(6, 4, true, true);  // nothing stored: nothing happens
  EXPECT_EQ(host.removedFormulas.size(), 1u);
}

TEST_F(CellStore, TextsOfACell) {
  host.formulas = {{4, "=A0*2"}};
  TssCell& cell = store.ForceCell(5, 4);
  cell.SetErrorText(5, 4, cvError, "'=A(");
  EXPECT_EQ(cell.GetEntryText(), "=A(");
  // The flag chooses whether the leading apostrophe stays: false gives "=A(", true gives the text
  // as stored.
  EXPECT_EQ(cell.GetResolvedText(4, false), "=A(");
  EXPECT_EQ(cell.GetResolvedText(4, true), "'=A(");
  cell.SetString(5, 4, std::nullopt, ".", -1);
  // A "." resolves through the column that is passed in. Column 4 has a formula and gives "=A0*2";
  // column 5 has none, so the "." comes back unchanged.
  EXPECT_EQ(cell.GetResolvedText(4, false), "=A0*2");
  EXPECT_EQ(cell.GetResolvedText(5, false), ".");
  EXPECT_TRUE(cell.AssignText("x"));
  EXPECT_FALSE(cell.AssignText("x"));
  // This cell has never had a text. Assigning "" counts as a change because an absent text and an
  // empty one are kept apart.
  TssCell fresh(&store);
  EXPECT_TRUE(fresh.AssignText(""));  // an absent text differs from the empty one
}

TEST_F(CellStore, StyleGettersWithoutAGridCtrlGiveTheFixedDefaults) {
  const TssCellView v = store.GetCell(5, 4);
  EXPECT_EQ(v->GetTextColor(), 0u);
  EXPECT_EQ(v->GetFontName(), DefaultFontName());
  EXPECT_EQ(v->GetFontSize(), 10);
  EXPECT_EQ(v->GetFontStyleCode(), 0);
  EXPECT_EQ(v->GetJustification(), 0x20);
  EXPECT_EQ(v->GetFormatIndex(), 0);
  EXPECT_EQ(v->GetFormatText(), DefaultFormatName());
  EXPECT_EQ(v->GetLines(), TLineRecord{});
  // The three start with values that differ from the expected ones, so a result that was never
  // written would fail.
  TColor back = 0, style = 0;
  std::uint8_t kind = 9;
  v->GetBackground(back, style, kind);
  EXPECT_EQ(back, 0xFFFFFFu);
  EXPECT_EQ(style, 0xC0C0C0u);
  EXPECT_EQ(kind, 0);
  EXPECT_TRUE(v->IsEditable());
  // Without a grid control the format cannot be changed, and the call reports that with false.
  EXPECT_FALSE(store.ForceCell(5, 4).ChangeFormat(5, 4, 4));
}

TEST_F(CellStore, FormatsAndDatesThroughTheGridCtrl) {
  TGridCtrl ctrl;
  host.ctrl = &ctrl;
  store.Tracking = true;
  TssCell& cell = store.ForceCell(5, 4);
  cell.SetNumber(5, 4, std::nullopt, 1234.5L);
  EXPECT_EQ(cell.GetDisplayText(), "1234.5");
  // A display text is stored only when it differs from the text, so the null pointer means that
  // both read "1234.5".
  EXPECT_EQ(cell.DisplayText, nullptr);  // the same as the text
  cell.MarkChanged(0);
  // The format is part of the style, so only ccStyle is set, and the display text follows at once:
  // 1234.5 shows as "1,235".
  EXPECT_TRUE(cell.ChangeFormat(5, 4, 4));  // "#,##0"
  EXPECT_EQ(cell.GetFormatIndex(), 4);
  EXPECT_EQ(cell.Changed, ccStyle);
  EXPECT_EQ(cell.GetDisplayText(), "1,235");
  EXPECT_FALSE(cell.ChangeFormat(5, 4, 4));
  // A date entered into a General cell takes the first date format of the list.
  TssCell& date = store.ForceCell(5, 5);
  date.SetDate(5, 5, std::nullopt, "2004/5/6");
  EXPECT_NE(date.GetFormatIndex(), 0);
  EXPECT_NE(ctrl.FormatList()[static_cast<std::size_t>(date.GetFormatIndex())].find("yy"), std::string::npos);
  // Lines change the style as well.
  TLineRecord lines;
  lines.Left = 18;
  TssCell& lined = store.ForceCell(6, 4);
  EXPECT_TRUE(lined.SetLines(lines));
  // Lines make the empty cell cvSecondOnly, as a style or a round code of its own does.
  EXPECT_EQ(lined.Kind, cvSecondOnly);
  EXPECT_EQ(lined.GetLines().Left, 18);
}

// What a cell made for an entry takes without the comparisons equals what the general setter
// gives a cell in the same state: an emptied text cell for texts, a fresh cell for numbers.
TEST_F(CellStore, AFreshCellTakesWhatTheGeneralSetterGives) {
  TGridCtrl ctrl;
  host.ctrl = &ctrl;
  store.Tracking = true;
  // Columns 4 to 7 each test a different setting: 4 has none, 5 has a formula for the "." text, 6
  // has a number format and 7 has a round code. A shortcut that skipped one of them would differ
  // in that column.
  host.formulas[5] = "=A1*2";
  int formatted = 0;
  ASSERT_TRUE(ctrl.SetFormatIndex(formatted, 6));  // "#,##0.00"
  host.styles[6] = formatted;
  host.roundCodes[7] = MakeRoundCode(-1, 1);
  const auto same = [&](const TssCell& a, const TssCell& b, const std::string& at) {
    EXPECT_EQ(a.Kind, b.Kind) << at;
    EXPECT_EQ(a.Text, b.Text) << at;
    EXPECT_EQ(a.GetDisplayText(), b.GetDisplayText()) << at;
    // Checks whether a display text is stored at all, since two cells can show the same string
    // while only one holds a copy.
    EXPECT_EQ(a.DisplayText != nullptr, b.DisplayText != nullptr) << at;
    EXPECT_EQ(a.Value, b.Value) << at;
    EXPECT_EQ(a.RateId, b.RateId) << at;
    EXPECT_EQ(a.Changed, b.Changed) << at;
  };
  const struct {
    TOptText input;
    std::string_view text;
    int rateId;
  } texts[] = {{std::nullopt, "abc", -1}, {std::nullopt, "", -1},    {std::nullopt, ".", -1}, {std::nullopt, "'12", -1},
               {std::nullopt, "'", -1},   {"%ID3", "rate", 3},       {"", "x", -1},           {std::nullopt, "1234", -1}};
  // A text far longer than the others, tried with each input as well, so that the length alone
  // cannot lead to a different result.
  const std::string longText(3000, 'q');
  int row = 10;
  for (int col = 4; col <= 7; ++col) {
    for (const auto& t : texts) {
      for (const std::string_view text : {t.text, std::string_view(longText)}) {
        const std::string at = std::string(text.substr(0, 10)) + " / " + std::to_string(col);
        // Each pair takes two new rows, so the first cell sits in row - 1 and the second in row by
        // the time the setters run.
        TssCell& fresh = store.ForceCell(++row, col);
        TssCell& emptied = store.ForceCell(++row, col);
        // Gives the cell an empty text instead of none, the state of an emptied text cell, while
        // the first cell stays as it was made.
        emptied.Text.emplace();
        int shown = host.displayChanges;
        EXPECT_TRUE(fresh.SetString(row - 1, col, t.input, text, t.rateId)) << at;
        // The number of display notices must match too, since equal cells alone would not show
        // that a notice was dropped or sent twice.
        const int freshShown = host.displayChanges - shown;
        shown = host.displayChanges;
        EXPECT_TRUE(emptied.SetString(row, col, t.input, text, t.rateId)) << at;
        EXPECT_EQ(freshShown, host.displayChanges - shown) << at;
        same(fresh, emptied, at);
      }
    }
    // Whole numbers of one to fifteen digits, with and without a sign. Their digits serve as the
    // input text for both setters.
    for (const std::string_view digits : {"1", "-7", "1234", "999999999999999", "-123456789012345"}) {
      const std::string at = std::string(digits) + " / " + std::to_string(col);
      long double x = 0;
      ASSERT_TRUE(ReadWholeNumberText(digits, x)) << at;
      TssCell& whole = store.ForceCell(++row, col);
      TssCell& general = store.ForceCell(++row, col);
      int shown = host.displayChanges;
      EXPECT_TRUE(whole.SetWholeNumber(row - 1, col, digits, x)) << at;
      const int wholeShown = host.displayChanges - shown;
      shown = host.displayChanges;
      EXPECT_TRUE(general.SetNumber(row, col, digits, x)) << at;
      EXPECT_EQ(wholeShown, host.displayChanges - shown) << at;
      same(whole, general, at);
      // Stored again: nothing changes.
      EXPECT_EQ(whole.SetWholeNumber(row - 1, col, digits, x), general.SetNumber(row, col, digits, x)) << at;
      same(whole, general, at);
    }
  }
}

TEST_F(CellStore, FormulaQueries) {
  TssCell& cell = store.ForceCell(5, 4);
  cell.Kind = cvFormulaNumber;
  cell.Formula = std::make_unique<TssFormula>();
  cell.Formula->Text = "=SUM(A3:A4)";
  // The reference covers rows 3 to 4 of column 1. It leaves the range 4 to 4 because row 3 lies
  // outside, but not 3 to 4 or 1 to 9.
  cell.Formula->RefList.Add(3, 1, 4, 1, rmOwn);
  cell.Formula->Expr.AddToken('r', 0);
  cell.Formula->Expr.AddToken('f', fnSUM);
  struct Case {
    int first, last;
    bool leaves;
  } cases[] = {{3, 4, false}, {4, 4, true}, {3, 3, true}, {1, 9, false}};
  for (const Case& c : cases) EXPECT_EQ(cell.FormulaLeavesRow(c.first, c.last), c.leaves) << c.first;
  EXPECT_EQ(cell.GetBlobKind(5), cvFormulaNumber | 0x10);
  EXPECT_TRUE(cell.UsesFunction(fnSUM));
  // The reference token added above carries index 0, so the search must compare the token's kind
  // too and not the index alone.
  EXPECT_FALSE(cell.UsesFunction(0));  // the reference token's index is no function
  int col = 0;
  EXPECT_TRUE(cell.FindFunctionColumn(fnSUM, col));
  // The column comes from the reference that is the function's argument, here column 1.
  EXPECT_EQ(col, 1);
  EXPECT_FALSE(cell.FindFunctionColumn(fnMAX, col));
  // A failed search overwrites the 1 left by the search before it, so the old column cannot be
  // taken for a result.
  EXPECT_EQ(col, -1);
  // The reference list still holds rows 3 and 4, which lie outside row 5. The false below
  // therefore comes from the text calling ttl, not from the references.
  cell.Formula->Text = "=ttl(A1)";
  EXPECT_FALSE(cell.FormulaLeavesRow(5, 5));
}

}  // namespace

// The pool's lock: blocks taken and given back from two threads at once are never shared.
TEST(BlockPool, TwoThreadsNeverHoldTheSameBlock) {
  TssBlockPool pool(2 * sizeof(std::uint64_t));
  std::atomic<bool> shared{false};
  const auto work = [&](std::uint64_t tag) {
    std::vector<std::uint64_t*> held;
    for (int round = 0; round < 200; ++round) {
      for (int i = 0; i < 100; ++i) {
        auto* p = static_cast<std::uint64_t*>(pool.Allocate());
        // Fills the whole block with the thread's tag. If the other thread held the same block,
        // one of the two tags would be overwritten.
        p[0] = p[1] = tag;
        held.push_back(p);
      }
      for (const std::uint64_t* p : held)
        if (p[0] != tag || p[1] != tag) shared = true;
      // Blocks go back only after the whole batch has been checked; once released, a block may
      // belong to the other thread and hold its tag.
      for (std::uint64_t* p : held) pool.Release(p);
      held.clear();
    }
  };
  std::thread a(work, 1), b(work, 2);
  // Both joins must come before the flag is read and before the pool is destroyed, as the threads
  // use both.
  a.join();
  b.join();
  EXPECT_FALSE(shared);
}

// A pool that keeps its slab hands out the same first block after the last one came back; the
// slot arrays of every size (the largest from the heap) hold what is written to them.
TEST(BlockPool, KeptSlabAndSlotArraysOfEverySize) {
  TssBlockPool pool(sizeof(std::uint64_t), 4096, true);
  void* first = pool.Allocate();
  // This was the only block in use. The pool must keep its slab even so, or the next block could
  // come from a different address.
  pool.Release(first);
  EXPECT_EQ(pool.Allocate(), first);
  pool.Release(first);

  std::vector<std::pair<unsigned char*, std::size_t>> held;
  for (std::size_t bytes = 1; bytes <= 2100; bytes += 37) {
    auto* p = static_cast<unsigned char*>(TssAllocateSlots(bytes));
    // The size, cut to one byte, serves as the mark. Steps of 37 over these 57 sizes give 57
    // different marks, for example 2073 gives 25, so an array written over by another one shows.
    std::fill(p, p + bytes, static_cast<unsigned char>(bytes));
    held.emplace_back(p, bytes);
  }
  // Checks start only when all the arrays are held together, because overlapping arrays would go
  // unnoticed if each were released before the next was taken.
  for (const auto& [p, bytes] : held) {
    const auto mark = static_cast<unsigned char>(bytes);
    EXPECT_TRUE(std::all_of(p, p + bytes, [mark](unsigned char b) { return b == mark; })) << bytes;
    // The release is given the same byte count as the allocation, since the size decides where the
    // array came from.
    TssReleaseSlots(p, bytes);
  }
}
