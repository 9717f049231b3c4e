/*
 * Runs the formula engine against an in-memory sheet, so tests can enter text and check values,
 * formula texts and the order of recalculation. Typed text is classified, then stored as a value
 * or compiled and registered as a formula, and the engine calls back into the sheet to read cells
 * and recompute dependents. The cell map and the engine's index must stay in step: a formula is
 * unregistered before its cell is overwritten or erased, and structure changes adjust the engine
 * before the cells move.
 */
#pragma once
// A small sheet around TssFormulaEngine: cells in a map (grid coordinates), typed entry with
// the classification and the store sequences, RecalcCell through the evaluator. Data
// reference A1 is grid (FixedRows, FixedCols).
#include "foundation/NumberText.h"
#include "sheet/SSheetDisplay.h"
#include "sheet/SSheetRecalc.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct EngineCell {
  std::uint8_t Kind = cvEmpty;
  long double Value = 0;
  std::string Text;
  int RateId = -1;
  long double Second = 0;
  std::optional<TssFormula> Formula;
  std::string Display;
  int Recalcs = 0;
};

class EngineSheet : public TssEngineHost {
 public:
  int gridDrawMode = 0, fixedRows = 1, fixedCols = 1, rowCount = 1010, colCount = 70;
  int sheetReference = 1;
  EngineSheet* tab = nullptr;
  // Map nodes stay put when other cells are inserted, so a reference to one cell survives a
  // recalculation that creates others. Erasing the cell or replacing the map ends that.
  std::map<std::pair<int, int>, EngineCell> cells;
  std::map<int, std::uint8_t> rowTypes, rowFlags;
  std::map<int, long double> factors;
  std::map<int, int> columnKinds;
  std::map<int, std::string> columnFormulas;
  // Grows by one entry for each computed cell, repeats included; tests clear it before the step
  // they measure.
  std::vector<std::pair<int, int>> recalcOrder;
  int inputError = 0;
  int totalsUpdates = 0;
  TssFormulaEngine engine{*this};

  int SheetReference() override { return sheetReference; }
  int GridDrawMode() override { return gridDrawMode; }
  int FixedRows() override { return fixedRows; }
  int FixedCols() override { return fixedCols; }
  int RowCount() override { return rowCount; }
  int RealColCount() override { return colCount; }
  std::uint8_t RowType(int row) override { return rowTypes.count(row) ? rowTypes[row] : 0; }
  std::uint8_t RowFlags(int row) override { return rowFlags.count(row) ? rowFlags[row] : 0; }
  int GetColumnKind(int col) override { return columnKinds.count(col) ? columnKinds[col] : 1; }
  TFormulaHost* GetRefSheet(int, int, int mark) override { return mark == rmTab ? tab : nullptr; }
  void ReadCell(int row, int col, TFormulaCell& out) override {
    auto it = cells.find({row, col});
    // A missing cell leaves the output as the caller prepared it.
    if (it == cells.end()) return;
    out.Kind = it->second.Kind;
    out.Value = it->second.Value;
    out.SecondValue = it->second.Second;
    out.RateId = it->second.RateId;
    out.DisplayText = it->second.Display;
  }

  static bool IsFormulaKind(int k) { return (k >= cvFormulaNumber && k <= cvFormulaDate) || k == cvFormulaError; }
  TssFormula* EngineFormula(int row, int col) override {
    auto it = cells.find({row, col});
    // A broken formula still passes, since cvFormulaError counts as a formula kind.
    if (it == cells.end() || !IsFormulaKind(it->second.Kind) || !it->second.Formula) return nullptr;
    return &*it->second.Formula;
  }
  // The cell must hold a formula, as it is dereferenced without a check.
  void EngineRecalcCell(int row, int col) override {
    EngineCell& c = cells[{row, col}];
    TFormulaValue v;
    EvaluateFormula(*c.Formula, row, col, *this, v);
    TssFormulaResult r{c.Kind, c.Value, c.Text, c.RateId};
    const int t = RowType(row);
    const bool rate = GetColumnKind(col) == 6 && (t == 9 || t == 11 || t == 13);
    // The row factor matters for rate totals: items summing to 21 with a factor of 1.5 store 31.5.
    // A row without a factor passes 0.
    StoreFormulaResult(r, v, 0, rate, factors.count(row) ? factors[row] : 0, [](const std::string&) { return -1; });
    c.Kind = r.Kind;
    c.Value = r.Value;
    c.Text = r.Text.value_or(std::string());
    c.RateId = r.RateId;
    c.Display = ValueToText(c.Kind, c.Value, c.Text);
    ++c.Recalcs;
    recalcOrder.push_back({row, col});
  }
  void EngineFormulaAdjusted(int row, int col, bool broken) override {
    if (broken) cells[{row, col}].Kind = cvFormulaError;
  }
  void EngineFormulaTooLong(int row, int col, const std::string& text) override {
    EngineCell& c = cells[{row, col}];
    // With the formula gone, EngineFormula returns null here and the text survives only in Text.
    c.Formula.reset();
    c.Kind = cvRef;
    c.Text = text;
    c.Display = "!REF";
  }
  void UpdateColumnTotals() override { ++totalsUpdates; }

  // Grid position of a data reference ("B3").
  std::pair<int, int> At(const std::string& ref) const {
    // Letters count in base 26 without a zero: "AT" is 1*26+20 = 46. With one fixed row and column
    // "B3" becomes (3, 2), with three of each (5, 4). Lower-case letters or missing digits make
    // stoi throw.
    int col = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
    return {std::stoi(ref.substr(i)) + fixedRows - 1, col + fixedCols - 1};
  }
  // Looking up a missing cell creates an empty one.
  EngineCell& Cell(const std::string& ref) { return cells[At(ref)]; }
  std::string Shown(const std::string& ref) { return Cell(ref).Display; }
  std::string FormulaText(const std::string& ref) {
    const auto p = At(ref);
    TssFormula* f = EngineFormula(p.first, p.second);
    return f ? f->GetText() : std::string();
  }

  void ClearCellFormula(int row, int col) {
    auto it = cells.find({row, col});
    if (it == cells.end() || !IsFormulaKind(it->second.Kind)) return;
    // Runs while the formula is still in place, so the engine can reach it through EngineFormula.
    engine.Unregister(row, col);
    it->second.Formula.reset();
    it->second.Kind = cvText;
  }
  void StoreValue(int row, int col, std::uint8_t kind, long double value, const std::string& text,
                  bool recalc) {
    // Must come before the new kind is set, or the old formula would no longer be recognised and
    // its ranges would stay in the index.
    ClearCellFormula(row, col);
    EngineCell& c = cells[{row, col}];
    c.Kind = kind;
    c.Value = value;
    c.Text = text;
    c.Display = ValueToText(kind, value, text);
    if (recalc) engine.RecalcDependents(row, col, true);
  }
  bool SetCellFormula(int row, int col, bool recalc, const std::optional<std::string>& input,
                      const std::string& text) {
    inputError = 0;
    EngineCell& c = cells[{row, col}];
    // Remembers whether a formula was there, so a failed entry removes only the one added here.
    // Kind and Value are untouched until compilation succeeds, so a cell showing 5 keeps its 5
    // after a refused circular formula.
    const bool wasFormula = IsFormulaKind(c.Kind) && c.Formula;
    if (!wasFormula) c.Formula.emplace();
    bool changed = false;
    inputError = CompileAndRegister(engine, *this, row, col, text, input, *c.Formula, changed);
    if (inputError != 0) {
      if (!wasFormula) c.Formula.reset();
      return false;
    }
    c.Kind = cvEmpty;
    c.Value = -1e300L;  // any value differs from the first result
    // Computed even when recalc is false. The dependents pass does not compute its origin, so the
    // new result has to be ready before it starts.
    EngineRecalcCell(row, col);
    if (recalc) engine.RecalcDependents(row, col, true);
    return true;
  }
  // EnterCellText: classification, then the matching store.
  bool Enter(int row, int col, const std::string& text, bool recalc = true) {
    inputError = 0;
    const std::string colFormula = columnFormulas.count(col) ? columnFormulas[col] : std::string();
    // The lookup answers -1 to every name, so no rate name is found in this sheet.
    const TssCellInput in = ClassifyCellInput(text, colFormula, GetColumnKind(col) == 3,
                                              [](std::string_view) { return -1; });
    switch (in.Class) {
      case TssInputClass::Clear:
        // Unregister, erase, then recalculate: erasing first would hide the formula from
        // ClearCellFormula, and dependents must already find the cell missing.
        ClearCellFormula(row, col);
        cells.erase({row, col});
        if (recalc) engine.RecalcDependents(row, col, true);
        return true;
      case TssInputClass::Formula:
        // InputText is what was typed when it differs from the formula compiled: "." in a column
        // with formula "=A1*2" compiles that formula, yet FormulaText gives back ".".
        return SetCellFormula(row, col, recalc, in.InputText, in.Text);
      case TssInputClass::Number:
        StoreValue(row, col, cvNumber, in.Number, in.InputText.value_or(in.Text), recalc);
        return true;
      case TssInputClass::Logical:
        StoreValue(row, col, cvLogical, in.Number, in.InputText.value_or(in.Number ? "TRUE" : "FALSE"), recalc);
        return true;
      case TssInputClass::Date:
        StoreValue(row, col, cvDate, in.Number, in.InputText.value_or(in.Text), recalc);
        return true;
      default:
        StoreValue(row, col, cvText, 0, in.InputText.value_or(in.Text), recalc);
        return true;
    }
  }
  bool Enter(const std::string& ref, const std::string& text, bool recalc = true) {
    const auto p = At(ref);
    return Enter(p.first, p.second, text, recalc);
  }
  long double Value(const std::string& ref) { return Cell(ref).Value; }
};

// A structure change as the row and column operations run it: adjustment first, then the
// cells move, then a full recalculation.
inline void ApplyStructureChange(EngineSheet& s, int kind, int index, int count, int destination = 0) {
  // The first argument is 0 for the changed sheet's own formulas and 1 for those of the linked
  // tab.
  s.engine.AdjustFormulaTexts(0, index, kind, count, destination);
  s.engine.AdjustReferenceLists(0, index, kind, count, destination);
  if (s.tab) {
    s.tab->engine.AdjustFormulaTexts(1, index, kind, count, destination);
    s.tab->engine.AdjustReferenceLists(1, index, kind, count, destination);
  }
  // Odd kinds change rows, even kinds columns.
  const bool rows = kind % 2 == 1;
  const int limit = rows ? s.rowCount : s.colCount;
  // A second map keeps a shifted cell from overwriting a neighbour that has not moved yet.
  std::map<std::pair<int, int>, EngineCell> moved;
  for (auto& [pos, cell] : s.cells) {
    const auto p = MapPosition(kind, index, count, destination, limit, rows ? pos.first : pos.second);
    // A cell without a new position is dropped together with its formula.
    if (!p) continue;
    moved[rows ? std::make_pair(*p, pos.second) : std::make_pair(pos.first, *p)] = std::move(cell);
  }
  s.cells = std::move(moved);
  s.engine.RecalcAll();
  // The tab comes second, so its references read values already recomputed.
  if (s.tab) s.tab->engine.RecalcAll();
}
