// Formula texts as loaded or typed, followed through a structure change: the first bytes pick
// the change, the rest is the formula of one cell beside a few fixed formulas. The adjusted
// text of a formula that kept its references must compile to the adjusted references; one that
// grew past the formula limit must have left the formula cells and the dependency index.
#include "sheet/SSheetRecalc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace {

class FuzzSheet : public TssEngineHost {
 public:
  std::map<std::pair<int, int>, TssFormula> formulas;
  std::map<std::pair<int, int>, bool> broken;
  std::map<std::pair<int, int>, std::string> tooLong;
  TssFormulaEngine engine{*this};
  int RowCount() override { return 40; }
  int RealColCount() override { return 12; }
  void ReadCell(int row, int col, TFormulaCell& cell) override {
    cell.Kind = cvNumber;
    cell.Value = row * 12 + col;
  }
  TssFormula* EngineFormula(int row, int col) override {
    auto it = formulas.find({row, col});
    return it == formulas.end() ? nullptr : &it->second;
  }
  void EngineRecalcCell(int row, int col) override {
    TFormulaValue v;
    EvaluateFormula(formulas.at({row, col}), row, col, *this, v);
  }
  void EngineFormulaAdjusted(int row, int col, bool b) override {
    if (b) broken[{row, col}] = true;
  }
  void EngineFormulaTooLong(int row, int col, const std::string& text) override {
    tooLong[{row, col}] = text;
    formulas.erase({row, col});
  }
  bool Enter(int row, int col, const std::string& text) {
    TssFormula f;
    bool changed = false;
    if (CompileAndRegister(engine, *this, row, col, text, std::nullopt, f, changed) != 0) return false;
    formulas[{row, col}] = std::move(f);
    return true;
  }
};

std::vector<TssRefItem> Sorted(const TssRefList& list) {
  std::vector<TssRefItem> v(list.Items().begin(), list.Items().end());
  auto key = [](const TssRefItem& r) { return std::make_tuple(r.Top, r.Left, r.Bottom, r.Right, r.Mark); };
  std::sort(v.begin(), v.end(), [&](const TssRefItem& a, const TssRefItem& b) { return key(a) < key(b); });
  // References that became equal are one reference once compiled again.
  v.erase(std::unique(v.begin(), v.end(), [&](const TssRefItem& a, const TssRefItem& b) { return key(a) == key(b); }),
          v.end());
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Structure changes never touch the fixed row and column.
  const int kind = data[0] % 8, index = 1 + data[1] % 41, count = 1 + data[2] % 6, destination = 1 + data[3] % 41;
  const int limit = kind % 2 ? 40 : 12;
  // A move names a block inside the sheet and a place outside it: a forward block ends at the
  // destination.
  if ((kind == ckMoveRows || kind == ckMoveCols) &&
      (index + count > limit || destination >= limit || (index < destination && destination < index + count - 1)))
    return 0;
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  FuzzSheet s;
  s.Enter(2, 2, "=SUM(A1:C5)");
  s.Enter(9, 3, "=A3+B3");
  const int row = 6, col = 4;
  if (!s.Enter(row, col, text)) return 0;
  if (kind == ckMoveRows || kind == ckMoveCols) {
    std::string moved;
    bool changed = false;
    (void)s.engine.MovedFormulaText(row, col, moved, changed, kind, count, destination, index, 0);
  }
  s.engine.AdjustFormulaTexts(0, index, kind, count, destination);
  s.engine.AdjustReferenceLists(0, index, kind, count, destination);
  // Compiled where the cell would stand, since own-row references name that row.
  int newRow = row, newCol = col;
  const auto p = MapPosition(kind, index, count, destination, limit, kind % 2 ? row : col);
  if (!p) return 0;
  (kind % 2 ? newRow : newCol) = *p;
  if (const auto it = s.tooLong.find({row, col}); it != s.tooLong.end()) {
    if (it->second.size() <= kMaxFormulaText) std::abort();
    for (const TssRefItem& e : s.engine.FormulaCells().Items())
      if (e.Top == newRow && e.Left == newCol) std::abort();
    for (const TssDependentItem& item : s.engine.Dependents().Items())
      for (const TssRefItem& d : item.Dependents.Items())
        if (d.Top == newRow && d.Left == newCol) std::abort();
    return 0;
  }
  const TssFormula& f = s.formulas.at({row, col});
  const std::string adjusted = f.GetText();
  if (adjusted.empty() || adjusted[0] != '=') std::abort();
  if (s.broken.count({row, col})) return 0;
  TssFormula again;
  if (CompileFormula(s, newRow, newCol, adjusted, again) != 0) std::abort();
  if (Sorted(again.RefList).size() != Sorted(f.RefList).size()) std::abort();
  const auto a = Sorted(again.RefList), b = Sorted(f.RefList);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Top != b[i].Top || a[i].Left != b[i].Left || a[i].Bottom != b[i].Bottom || a[i].Right != b[i].Right ||
        a[i].Mark != b[i].Mark)
      std::abort();
  return 0;
}
