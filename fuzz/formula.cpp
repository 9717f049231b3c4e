// Formula texts as typed, pasted or loaded: compiled, evaluated and moved. The first byte picks
// the kind of sheet; a compiled formula's normalised text must compile to itself.
#include "sheet/SSheetFormula.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class FuzzHost : public TFormulaHost {
 public:
  int sheetReference = 1, gridDrawMode = 0;
  bool swap = false;
  std::string texts[4] = {"12", "abc", "2004/5/6", ""};
  int SheetReference() override { return sheetReference; }
  int GridDrawMode() override { return gridDrawMode; }
  bool RCGuideSwap() override { return swap; }
  int RowCount() override { return 40; }
  int RealColCount() override { return 12; }
  void ReadCell(int row, int col, TFormulaCell& cell) override {
    const int k = (row * 7 + col) % 16;
    cell.Kind = static_cast<std::uint8_t>(k);
    cell.Value = k == cvFormulaError ? row % 4 : (row - 20) * 1.5L + col;
    cell.SecondValue = row * 0.25L;
    cell.RateId = (k == cvText && col == 3) ? 1 : -1;
    cell.DisplayText = texts[(row + col) % 4];
  }
  std::uint8_t RowType(int row) override { return row % 3 == 0 ? 8 : 2; }
  std::uint8_t RowFlags(int row) override { return row % 5 == 0 ? raNoSum : 0; }
  int GetColumnKind(int col) override { return col % 2 == 0 ? 6 : 3; }
  long double GetRateValue(int) override { return 0.5L; }
  long double CurrentDateTime() override { return 38113.5L; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzHost host;
  const std::uint8_t mode = data[0];
  host.sheetReference = mode & 3;
  host.gridDrawMode = (mode >> 2) & 3;
  host.swap = (mode & 0x10) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int row = 6, col = 4;  // a total cell in record sheets

  TssFormula f;
  if (CompileFormula(host, row, col, text, f) == 0) {
    TFormulaValue v;
    EvaluateFormula(f, row, col, host, v);
    if (v.Text.size() > kTextValueLimit) std::abort();
    if (v.Kind == 'e' && (v.Index < 0 || v.Index > 3)) std::abort();
    TssFormula again;
    if (CompileFormula(host, row, col, f.GetText(), again) != 0 || again.GetText() != f.GetText())
      std::abort();
    // A placeholder replaced by a range of the sheet, as the total rows do.
    for (int i = 0; i < f.RefList.Count(); ++i)
      if (f.RefList[i].Mark == rmTotal) f.RefList[i] = {1, col, 39, col, rmTotal};
    EvaluateFormula(f, row, col, host, v);
    std::string moved;
    (void)OffsetFormulaText(f.GetText(), moved, 3, 2, 1, host.gridDrawMode, {});
  }
  std::string out;
  (void)OffsetFormulaText(text, out, 0, -1, 2, host.gridDrawMode, {1, 1, 20, 30});
  return 0;
}
