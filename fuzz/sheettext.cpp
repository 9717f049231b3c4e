// Delimited text imported into a sheet: whatever the bytes, the import never crashes, keeps
// every cell inside the sheet, and what the sheet exports imports again with no line rejected.
#include "sheet/SSheet.h"
#include "tests/support/FuzzFlags.h"
#include "tests/support/FuzzSheet.h"
#include "tests/support/ScratchRoot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TSpreadSheet& Sheet() { return testsupport::FuzzSheet(); }

const std::filesystem::path& Folder() { return testsupport::FuzzScratchRoot("vela_fuzz_sheettext"); }

void CheckInside(const TSpreadSheet& s) {
  if (s.Cells().Rows.Count() >= s.RowCount()) std::abort();
  for (int r = 1; r <= s.Cells().Rows.Count(); ++r)
    if (const TssRow* row = s.GetRow(r); row && row->Count() >= s.RealColCount()) std::abort();
}

}  // namespace

VELA_FUZZ_CHEAP_INPUTS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSpreadSheet& s = Sheet();
  const auto in = Folder() / "in.txt";
  const auto log = Folder() / "import.log";
  const auto out = Folder() / "out.txt";

  // The first byte picks the settings.
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  TSpreadSheet::TTextImportSettings st;
  st.TabSeparated = mode & 1;
  st.QuoteChar = (mode & 2) ? '\'' : '"';
  st.CustomLeading = (mode >> 2) & 1;
  st.LeadingCount = (mode >> 3) & 3;
  st.SkipLines = (mode >> 5) & 3;
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    if (size > 1) f.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  s.ClearSheet();
  (void)s.ImportText(in, log, st);  // arbitrary bytes: a refused import is expected
  CheckInside(s);

  TSpreadSheet::TTextExportSettings ex;
  ex.TabSeparated = mode & 1;
  if (!s.ExportText(out, ex)) std::abort();
  s.ClearSheet();
  TSpreadSheet::TTextImportSettings back;
  back.TabSeparated = mode & 1;
  // The log of an import was written above; this one has nothing to log.
  if (!s.ImportText(out, {}, back)) std::abort();
  CheckInside(s);
  return 0;
}
