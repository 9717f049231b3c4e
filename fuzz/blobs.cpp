// The blobs of level records as they come out of a document's tables: every reader over the
// same bytes.
#include "data/LevelTables.h"
#include "foundation/OwningLists.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "tests/support/ScratchRoot.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vela::TTable* table = [] {
    const auto& dir = testsupport::FuzzScratchRoot("vela_fuzz_blobs");
    if (!CreateSheetTable(dir, kAreaFiles[arMit].Table)) std::abort();
    auto* t = new vela::TTable(dir, kAreaFiles[arMit].Table);
    t->Open();
    t->Insert();
    return t;
  }();
  vela::TField& field = table->FieldByName("0");
  field.SetAsString(std::string(reinterpret_cast<const char*>(data), size));
  TBlobCellRecord cell;
  ReadCellBlob(field, cell);
  TBlobColumnRecord column;
  ReadColumnBlob(field, column);
  TExtentsList widths;
  ReadExtentsBlob(field, &widths, 63);
  (void)ReadRowExtent(field);
  std::string text;
  CellBlobText(field, text);
  // What was read writes back and reads as the same.
  cell.Kind = 9;
  WriteCellBlob(field, cell);
  TBlobCellRecord again;
  ReadCellBlob(field, again);
  if (again.InputText != cell.InputText || again.ValueText != cell.ValueText) std::abort();
  return 0;
}
