#pragma once
// The document the saving and recalculation benchmarks share: the sample's side files with a
// document table of ten levels of 1,000 rows (or rowsPerLevel); on each level the first row owns
// the next one, so level k's rows have the IDs k × rows + 1 ... (k + 1) × rows. And the bare
// archive writer they measure beside, alone and with the syncs of a save.
#include "document/DocumentPack.h"
#include "document/SampleDocument.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Table.h"
#include "sheet/SSheetCells.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

constexpr int kRowsPerLevel = 1000;

inline void PutCell(vela::TTable& t, int field, const std::string& input, const std::string& value = {}) {
  TBlobCellRecord cell;
  cell.Kind = 9;
  cell.ValueKind = value.empty() ? 0 : 2;
  cell.InputText = input;
  cell.ValueText = value;
  WriteCellBlob(t.FieldByName(std::to_string(field)), cell);
}

// Made once in dir; what is there already is taken as it is.
inline std::filesystem::path TenLevelWorkFolder(const std::filesystem::path& dir, int rowsPerLevel = kRowsPerLevel) {
  if (std::filesystem::exists(dir)) return dir;
  std::string error;
  if (!BuildSampleWorkFolder(dir, &error) || !CreateSheetTable(dir, kAreaFiles[arMit].Table, &error)) std::abort();
  vela::TTable t(dir, kAreaFiles[arMit].Table);
  t.Open();
  vela::TTableTransaction pass(t);
  int id = 0;
  for (int level = 0, owner = 0; level < kLevelCount; ++level) {
    const int first = id + 1;
    for (int line = 1; line <= rowsPerLevel; ++line) {
      t.Insert();
      t.FieldByName("ID").SetAsInteger(++id);
      t.FieldByName("PARENT").SetAsInteger(owner);
      t.FieldByName("LINE").SetAsInteger(line);
      t.FieldByName("IDLINK").SetAsInteger(-1);
      t.FieldByName("UNDO").SetAsInteger(0);
      t.FieldByName("ATTR").SetAsInteger(line == 1 && level + 1 < kLevelCount ? rtLowerData : rtNormal);
      t.FieldByName("COUNT").SetAsInteger(8);
      const int qty = line % 17 + 1, price = (line * 7919) % 50000 + 100;
      PutCell(t, 0, "item " + std::to_string(id));
      PutCell(t, 2, std::to_string(qty));
      PutCell(t, 3, "m2");
      PutCell(t, 4, std::to_string(price));
      PutCell(t, 5, ".", std::to_string(qty * price));
      t.Post();
    }
    owner = first;
  }
  pass.Commit();
  return dir;
}

// The archive writer alone on the folder, with the document filter; false when it failed.
inline bool BareArchive(const std::filesystem::path& work, const std::filesystem::path& target) {
  TArchiver a;
  a.SetOptions(a.Options().Without(oRecurseFolders).Without(oStoreEmptyFolders));
  a.OnAddFile = AcceptDocumentFile;
  a.SetFileName(target);
  if (!a.Reset()) a.Open();
  const bool ok = a.AddDirectory(work);
  a.Close();
  return ok;
}

// The same written as a save writes a document file: beside the target, synced, renamed over it
// and the folder synced, so that a save is measured beside the same syncs.
inline bool BareArchiveSynced(const std::filesystem::path& work, const std::filesystem::path& target) {
  std::filesystem::path part = target;
  part += ".part";
  return BareArchive(work, part) && vela::CommitReplace(part, target);
}

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace benchsupport
