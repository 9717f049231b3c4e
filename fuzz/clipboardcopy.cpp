// A private clipboard copy as another program instance may leave it: its header checked and
// its records pasted onto a selection of the copy's own shape. Whatever the bytes, the paste
// never crashes and keeps every cell and merge inside the sheet.
#include "foundation/ClipboardCtrl.h"
#include "sheet/SSheet.h"
#include "tests/support/FuzzSheet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckInside(const TSpreadSheet& s) {
  if (s.Cells().Rows.Count() >= s.RowCount()) std::abort();
  for (int r = 1; r <= s.Cells().Rows.Count(); ++r)
    if (const TssRow* row = s.GetRow(r); row && row->Count() >= s.RealColCount()) std::abort();
  for (int i = 0; i < s.Merges().Count(); ++i) {
    const TCellMergeItem* m = s.Merges().GetItem(i);
    if (m->Left < s.FixedCols() || m->Top < s.FixedRows() || m->Right >= s.ColCount() || m->Bottom >= s.RowCount())
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TClipboardCtrl ctrl;
  TSpreadSheet& s = testsupport::FuzzSheet();
  s.SetClipboardCtrl(&ctrl);
  s.ClearSheet();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The options come from the first byte, the copy after it.
  const std::uint8_t o = size > 0 ? data[0] : 0;
  TPasteOptions options{static_cast<std::uint8_t>(o % 3), static_cast<std::uint8_t>((o >> 2) & 1),
                        static_cast<std::uint8_t>((o >> 3) & 1), static_cast<std::uint8_t>((o >> 4) & 1),
                        static_cast<std::uint8_t>((o >> 5) & 1), static_cast<std::uint8_t>((o >> 6) & 1)};
  vela::TMemoryStream in(size > 0 ? bytes.substr(1) : std::string());
  TGridRect clip;
  const int shape = s.CheckClipboardHeader(in, s.GetSelection(), options, clip);
  ctrl.LayoutList().Clear();
  if (shape == -9 || TSpreadSheet::GetRangeKind(clip) == rkInvalid) return 0;
  // A selection of the copy's size, from the first data cell on (or the sheet's edge).
  const int left = clip.Left > 0 ? s.FixedCols() : 0, top = clip.Top > 0 ? s.FixedRows() : 0;
  const auto span = [](std::int64_t from, std::int64_t to) {
    return static_cast<int>(std::clamp<std::int64_t>(to - from, 0, 1 << 20));
  };
  const TGridRect sel{left, top, std::min(s.ColCount() - 1, left + span(clip.Left, clip.Right)),
                      std::min(s.GridRowCount() - 1, top + span(clip.Top, clip.Bottom))};
  (void)s.ReadClipboardCells(in, sel, clip, options);  // arbitrary bytes: damage is expected
  CheckInside(s);
  return 0;
}
