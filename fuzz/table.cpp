// Table files as they come out of a document archive: open, walk in every index, read every field.
#include "platform/Table.h"
#include "tests/support/FuzzFlags.h"
#include "tests/support/ScratchRoot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Writes the input to disk as a table file, opens it, walks it by its indexes and then edits the
// first record. An ETableError at any step from the opening on is an accepted end.
VELA_FUZZ_CHEAP_INPUTS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = testsupport::FuzzScratchRoot("vela_fuzz_table");  // removed at exit
  {
    std::ofstream out(dir / "T.DB", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A journal left by an earlier input belongs to other contents and must not lie beside the new
  // file.
  std::filesystem::remove(dir / "T.DB-journal");
  try {
    vela::TTable t(dir, "T.DB");
    t.Open();
    const auto indexes = t.IndexDefs();
    // The extra pass at the end sets no index, so a table without indexes is still walked once.
    for (std::size_t ix = 0; ix <= indexes.size(); ++ix) {
      if (ix < indexes.size()) t.SetIndexFieldNames(indexes[ix].Fields);
      int n = 0;
      for (t.First(); !t.Eof() && n < 1000; t.Next(), ++n)
        for (int f = 0; f < t.FieldCount(); ++f) {
          (void)t.Fields(f).AsString();
          (void)t.Fields(f).AsInteger();
        }
      if (!t.IsEmpty() && ix < indexes.size()) {
        std::vector<vela::TValue> key{t.Fields(0).Value()};
        (void)t.Locate(t.Fields(0).FieldName(), key);
      }
    }
    if (!t.IsEmpty()) {
      t.First();
      t.Edit();
      t.Fields(t.FieldCount() - 1).SetAsString("1");
      t.Post();
    }
  } catch (const vela::ETableError&) {
  }
  return 0;
}
