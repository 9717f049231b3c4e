// Sheet files as found in a work folder: read into a sheet, written and read back. Whatever the
// bytes, reading never crashes, keeps every cell inside the sheet, and what the sheet writes
// reads back undamaged.
#include "sheet/SSheet.h"
#include "tests/support/FuzzSheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TSpreadSheet& Sheet() { return testsupport::FuzzSheet(); }

void CheckInside(const TSpreadSheet& s) {
  if (s.Cells().Rows.Count() >= s.RowCount()) std::abort();
  for (int r = 1; r <= s.Cells().Rows.Count(); ++r)
    if (const TssRow* row = s.GetRow(r); row && row->Count() >= s.RealColCount()) std::abort();
  for (int i = 0; i < s.Merges().Count(); ++i) {
    const TCellMergeItem* m = s.Merges().GetItem(i);
    if (m->Left < 1 || m->Top < 1 || m->Right >= s.ColCount() || m->Bottom >= s.RowCount()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSpreadSheet& s = Sheet();
  s.SetGridDrawMode(size > 0 && (data[0] & 1) ? 0 : 1);
  vela::TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  (void)s.ReadSheetStream(in);  // arbitrary bytes: damage is expected
  CheckInside(s);

  vela::TMemoryStream out;
  s.WriteSheetStream(out);
  out.Seek(0);
  if (!s.ReadSheetStream(out)) std::abort();
  CheckInside(s);
  return 0;
}
