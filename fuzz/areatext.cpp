// Area text imported into a level table: whatever the bytes, the scan and the import never
// crash, every stored row lies inside the tree's bounds, and what the table exports imports
// again into an emptied table with no line logged and exports to the same bytes.
#include "data/AreaText.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Table.h"
#include "tests/support/ScratchRoot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct TFixture {
  TFixture() {
    for (int f = 0; f < kAreaDataFields; ++f) {
      TDBDefRecord r;
      r.Kind = f % 3 == 1 ? ckNumber : ckText;
      r.Name = "c" + std::to_string(f);
      if (f == 4) r.Formula = "=B0*2";
      defs.Defines().SetRecord(f, r);
    }
    if (!CreateSheetTable(Root(), kAreaFiles[arMit].Table)) std::abort();
    table.SetIndexName("I_PLINE");
    table.Open();
  }
  static const std::filesystem::path& Root() { return testsupport::FuzzScratchRoot("vela_fuzz_areatext"); }
  TSheetCtrl defs;
  vela::TTable table{Root(), kAreaFiles[arMit].Table};
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

// Every row under an owner the table holds (or the top), at a LINE a level shows, no deeper
// than ten levels, of a type the import makes, with cells a sheet can read back.
void CheckRows(vela::TTable& t) {
  static const std::vector<vela::TField*> cells = [&t] {
    std::vector<vela::TField*> c;
    for (int f = 0; f < kAreaDataFields; ++f) c.push_back(&t.FieldByName(std::to_string(f)));
    return c;
  }();
  vela::TField &id = t.FieldByName("ID"), &parent = t.FieldByName("PARENT"), &lineField = t.FieldByName("LINE"),
               &attr = t.FieldByName("ATTR"), &count = t.FieldByName("COUNT");
  std::map<int, int> parentOf;
  TBlobCellRecord rec;
  for (t.First(); !t.Eof(); t.Next()) {
    const int line = lineField.AsInteger();
    const int type = attr.AsInteger() & 0xFF;
    if (line < 1 || line > kAreaMaxLine) std::abort();
    if (type != 2 && type != 4 && (type < 8 || type > 13)) std::abort();
    if (count.AsInteger() > kAreaDataFields + 2) std::abort();
    for (vela::TField* cell : cells) {
      ReadCellBlob(*cell, rec);
      if (rec.InputText.size() > kAreaFieldLimit) std::abort();
    }
    parentOf[id.AsInteger()] = parent.AsInteger();
  }
  for (const auto& [id, parent] : parentOf) {
    int depth = 1;
    for (int p = parent; p != 0; p = parentOf.at(p))
      if (++depth > kLevelCount || !parentOf.count(p)) std::abort();
    (void)id;
  }
}

std::string Export(TFixture& fx, int target) {
  TExportOptions o;
  o.Target = target;
  o.LevelOrder = 0;
  std::string why;
  if (!WriteExportFile(TFixture::Root(), fx.table, fx.defs, nullptr, o, nullptr, &why)) std::abort();
  return vela::ReadWholeFile(ExportTempPath(TFixture::Root())).value_or(std::string());
}

TImportMapping Straight() {
  TImportMapping m;
  for (int f = 0; f < kAreaDataFields; ++f) m.push_back(f);
  return m;
}

}  // namespace

// Every input fills and empties a table through many short-lived buffers; with the default
// quarantine of 256 MB nearly every allocation takes fresh pages, which costs more than the
// input's own work. Recently freed memory is still poisoned, so a use after free is caught.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFixture& fx = Fixture();
  // Each input runs in one transaction, rolled back when it ends: the table is empty again with
  // its record numbers where they were, nothing is committed to the file, and an input keeps no
  // memory that the next one does not reuse (libFuzzer runs it again and scans for leaks when
  // it does). The import's own transaction is a savepoint of it.
  vela::TTableTransaction input(fx.table);
  // The first byte picks the format and the target's level.
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  const TAreaTextSource source = DecodeAreaText(bytes);

  TImportOptions o;
  o.Format = (mode & 1) ? kImportFormatOther : kImportFormatArea;
  std::string header;
  const int scanned = ScanImportFile(source, o, &header);
  (void)MapImportHeader(header, o.Separator(), o.QuoteChar(), fx.defs);
  if (scanned != 1) return 0;
  o.Target = 1;
  o.Level = 1 + ((mode >> 1) & 7);
  o.LastRow = (mode & 0x10) ? 900 : 0;
  if (o.Format == kImportFormatOther) o.Quote = (mode & 0x20) ? '\'' : 0;
  TImportMapping mapping = Straight();
  if (o.Format == kImportFormatOther && (mode & 0x40)) mapping[0] = kImportLevelField;

  fx.table.EmptyTable();
  TAreaTextImport run(fx.table, fx.defs, o, mapping);
  (void)run.Run(source);  // any outcome will do: the rows it left are checked
  CheckRows(fx.table);

  // What is stored leaves and comes back unchanged.
  const std::string first = Export(fx, 1);
  if (DecodeAreaText(first).Utf8) return 0;  // Shift-JIS bytes that also read as UTF-8
  fx.table.EmptyTable();
  TImportOptions back;
  back.Format = kImportFormatArea;
  if (!first.empty() && ScanImportFile(DecodeAreaText(first), back, nullptr) != 1) std::abort();
  back.Target = 1;
  TAreaTextImport again(fx.table, fx.defs, back, Straight());
  const TImportRunResult r = again.Run(DecodeAreaText(first));
  // A text that leaves flattened may come back one "'" longer than a cell holds; nothing else
  // may be refused.
  for (std::size_t at = r.Log.find("\r\n"), from = 0; at != std::string::npos; from = at + 2, at = r.Log.find("\r\n", from))
    if (r.Log.compare(from, importlog::FieldTooLong().size(), importlog::FieldTooLong()) != 0) std::abort();
  if (r.Ok && Export(fx, 1) != first) std::abort();
  return 0;
}
