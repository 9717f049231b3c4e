/*
 * Answers a formula's questions about its sheet from public fields and maps that a test fills
 * beforehand. The helpers that take a reference such as B3 turn it into a row and column pair and
 * store a cell under that pair, and ReadCell later copies the same entry out. A row, column or
 * rate without an entry gets a default answer, so a test sets up only what its formula touches.
 */
#pragma once
// A small sheet for formula tests: a map of cells in grid coordinates, one fixed row and
// one fixed column, data references A1 = grid (1, 1).
#include "foundation/NumberText.h"
#include "platform/DateTime.h"
#include "sheet/SSheetFormula.h"

#include <map>
#include <string>
#include <utility>

struct TestCell {
  std::uint8_t Kind = cvEmpty;
  long double Value = 0;
  long double Second = 0;
  int RateId = -1;
  std::string Display;
};

class TestHost : public TFormulaHost {
 public:
  int sheetReference = 1, gridDrawMode = 0, fixedRows = 1, fixedCols = 1;
  int rowCount = 21, colCount = 10;
  bool swap = false, onlyCol = false;
  long double now = 38113.75L;  // 2004/05/06 18:00
  std::map<std::pair<int, int>, TestCell> cells;
  std::map<int, std::uint8_t> rowTypes, rowFlags;
  std::map<int, int> columnKinds;
  std::map<int, long double> rates;
  TFormulaHost* tabSheet = nullptr;
  // A negative value switches the refusal off, because FormulaRange checks the sign before it
  // compares rows.
  int refusedRow = -1;  // FormulaRange refuses references touching this grid row

  int SheetReference() override { return sheetReference; }
  int GridDrawMode() override { return gridDrawMode; }
  bool RCGuideSwap() override { return swap; }
  bool OnlyColRefer() override { return onlyCol; }
  int FixedRows() override { return fixedRows; }
  int FixedCols() override { return fixedCols; }
  int RowCount() override { return rowCount; }
  int RealColCount() override { return colCount; }
  void ReadCell(int row, int col, TFormulaCell& cell) override {
    auto it = cells.find({row, col});
    // Without an entry the caller's record is left as it came in, so the caller has to initialise
    // it first.
    if (it == cells.end()) return;
    const TestCell& c = it->second;
    cell.Kind = c.Kind;
    cell.Value = c.Value;
    cell.SecondValue = c.Second;
    cell.RateId = c.RateId;
    cell.DisplayText = c.Display;
  }
  // Asking count first keeps a mere read from inserting an entry into the map.
  std::uint8_t RowType(int row) override { return rowTypes.count(row) ? rowTypes[row] : 0; }
  std::uint8_t RowFlags(int row) override { return rowFlags.count(row) ? rowFlags[row] : 0; }
  int GetColumnKind(int col) override { return columnKinds.count(col) ? columnKinds[col] : 1; }
  long double GetRateValue(int id) override { return rates.count(id) ? rates[id] : 0; }
  TFormulaHost* GetRefSheet(int, int, int mark) override {
    return mark == rmTab && sheetReference == 2 ? tabSheet : nullptr;
  }
  int FormulaRange(int, int, const TssRangeRecord& r) override {
    // Only the two end rows are compared: with refusedRow 5, rows 5 to 8 give -1 while rows 4 to 8
    // give 0.
    return refusedRow >= 0 && (r.FirstRow == refusedRow || r.LastRow == refusedRow) ? -1 : 0;
  }
  long double CurrentDateTime() override { return now; }

  // Cells by data reference ("B3" = grid row 3, column 2).
  static std::pair<int, int> At(const std::string& ref) {
    // Letters count in base 26 with A as 1, so column 0 stays the fixed one: B3 gives {3, 2} and
    // AA1 gives {1, 27}.
    int col = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
    return {std::stoi(ref.substr(i)), col};
  }
  TestCell& Put(const std::string& ref, std::uint8_t kind, long double value, std::string display) {
    // Putting to a reference twice reuses its entry, and Second and RateId keep what they had. The
    // returned reference stays valid while more cells are added, since map nodes do not move.
    TestCell& c = cells[At(ref)];
    c.Kind = kind;
    c.Value = value;
    c.Display = std::move(display);
    return c;
  }
  TestCell& Num(const std::string& ref, long double v) { return Put(ref, cvNumber, v, FloatToPlainText(v)); }
  TestCell& Text(const std::string& ref, const std::string& s) { return Put(ref, cvText, 0, s); }
  TestCell& Date(const std::string& ref, long double d) { return Put(ref, cvDate, d, *vela::DateToText(d)); }
  TestCell& Error(const std::string& ref, int code) {
    return Put(ref, cvFormulaError, code, FormulaErrorText(code));
  }
};
