/*
 * Writes complete small documents to disk. WriteWorkFolder fills a folder file by file, Pack turns
 * a folder into an archive, and WriteDocument does both and keeps only the archive. The
 * information file is put together byte by byte, so that tests can choose its values freely, while
 * the tables, definitions and title sheet go through the project's classes. Failures are reported
 * with EXPECT, so a helper carries on and the calling test is marked as failed.
 */
#pragma once
// Small documents for the document-window tests, made with the project's own classes: a work
// folder (information file, column definitions, level tables, title sheet) and its archive.
#include "bench/support/TenLevels.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetCells.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace docfix {

namespace fs = std::filesystem;
using testsupport::SJ;

// The values WriteInfo stores. The titles are already converted by SJ, and an empty one leaves its
// record out of the file.
struct TInfo {
  int Major = 2, Minor = 0, Release = 1;
  int Flags = 0;
  int Program = 600;
  std::string MitTitle = SJ("見積書");
  std::string TanTitle = SJ("単価表");
};

// Puts the low byte first: Le(600, 2) gives 58 02 in hexadecimal. Higher bytes that do not fit are
// dropped, and bytes must not exceed 4, as the shift would be wider than the value.
inline std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// A record is a two-byte tag, a two-byte payload length and the payload, so an empty one takes
// four bytes. The payload has to stay below 65536 bytes for its length to fit.
inline std::string Record(int tag, const std::string& payload) {
  return Le(static_cast<std::uint32_t>(tag), 2) + Le(static_cast<std::uint32_t>(payload.size()), 2) + payload;
}

// "VELAINFO.VLZ" with any version, flags and program number.
inline void WriteInfo(const fs::path& folder, const TInfo& info) {
  std::string f = Record(9, "");
  f += Record(736, Le(20000, 4) + Le(static_cast<std::uint32_t>(info.Program), 2));
  f += Record(739, Le(static_cast<std::uint32_t>(info.Major), 4) + Le(static_cast<std::uint32_t>(info.Minor), 2) +
                       Le(static_cast<std::uint32_t>(info.Flags), 2));
  f += Record(740, std::string(3, '\1'));
  // The title's own length stands in front of it inside the payload. 見積書 is 6 bytes in Shift JIS,
  // so the record's length is 8.
  for (auto [tag, title] : {std::pair{737, info.MitTitle}, std::pair{738, info.TanTitle}})
    if (!title.empty()) f += Record(tag, Le(static_cast<std::uint32_t>(title.size()), 2) + title);
  f += Record(741, Le(static_cast<std::uint32_t>(info.Release), 2) + Le(0, 2) + Le(0, 2));
  f += Record(10, "");
  testsupport::WriteFile(folder / kInfoFile, f);
}

struct TCell {
  int Field;
  std::string Input;
};

// Needs an open table. The parent is the ID of the record that owns the level, 0 for the top
// level.
inline void AddRecord(vela::TTable& t, int id, int parent, int line, int attr, const std::vector<TCell>& cells) {
  t.Insert();
  t.FieldByName("ID").SetAsInteger(id);
  t.FieldByName("PARENT").SetAsInteger(parent);
  t.FieldByName("LINE").SetAsInteger(line);
  t.FieldByName("IDLINK").SetAsInteger(-1);
  // 0 marks a live record; undo generations are negative.
  t.FieldByName("UNDO").SetAsInteger(0);
  t.FieldByName("ATTR").SetAsInteger(attr);
  int count = 0;
  for (const TCell& c : cells) {
    TBlobCellRecord rec;
    rec.Kind = 9;
    rec.InputText = c.Input;
    WriteCellBlob(t.FieldByName(std::to_string(c.Field)), rec);
    // COUNT follows the highest field, not the number of cells: fields 0 and 3 alone give 3 + 3 =
    // 6. A record without cells gets 0.
    count = std::max(count, c.Field + 3);
  }
  t.FieldByName("COUNT").SetAsInteger(count);
  t.Post();
}

inline TDBDefRecord Def(int kind, const char* utf8Title) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = SJ(utf8Title);
  return r;
}

// The rows of the sample: the document area holds 直接工事費 (owning a level of two rows) and
// 諸経費 at the top; the reference area one unit price. Grid row = LINE + 2, column = field + 3.
inline void WriteWorkFolder(const fs::path& folder, const TInfo& info = {}) {
  fs::create_directories(folder);
  WriteInfo(folder, info);
  TSheetCtrl mit;
  mit.Defines().SetRecord(0, Def(ckTreeText, "名称"));
  mit.Defines().SetRecord(1, Def(ckNumber, "数量"));
  mit.Defines().SetRecord(2, Def(ckNumber, "単価"));
  mit.Defines().SetRecord(3, Def(ckSumNumber, "金額"));
  EXPECT_TRUE(mit.SaveDefineFile(folder / kAreaFiles[arMit].Define));
  TSheetCtrl tan;
  tan.Defines().SetRecord(0, Def(ckTreeText, "名称"));
  tan.Defines().SetRecord(1, Def(ckNumber, "単価"));
  EXPECT_TRUE(tan.SaveDefineFile(folder / kAreaFiles[arTan].Define));
  // The arSyn table is created too but stays empty, and no definitions are written for that area;
  // the tests count on both.
  for (const TAreaFiles& area : kAreaFiles) EXPECT_TRUE(CreateSheetTable(folder, area.Table));
  EXPECT_TRUE(CreateAttribTable(folder, kAttribTableFile));
  {
    vela::TTable t(folder, kAreaFiles[arMit].Table);
    t.Open();
    AddRecord(t, 1, 0, -9, 0, {});
    // The two records with parent 2 make up this amount: 1 × 50000 + 30 × 2500 = 125000. It is
    // stored as text and not calculated here, so it must be changed together with them.
    AddRecord(t, 2, 0, 1, rtLowerData, {{0, SJ("直接工事費")}, {3, "125000"}});
    AddRecord(t, 3, 0, 2, rtNormal, {{0, SJ("諸経費")}, {1, "1"}, {2, "12500"}, {3, "12500"}});
    AddRecord(t, 4, 2, 1, rtNormal, {{0, SJ("仮設工事")}, {1, "1"}, {2, "50000"}, {3, "50000"}});
    AddRecord(t, 5, 2, 2, rtNormal, {{0, SJ("型枠工事")}, {1, "30"}, {2, "2500"}, {3, "75000"}});
  }
  {
    vela::TTable t(folder, kAreaFiles[arTan].Table);
    t.Open();
    AddRecord(t, 1, 0, 1, rtNormal, {{0, SJ("型枠")}, {1, "2500"}});
  }
  TSpreadSheet title;
  title.SetGridDrawMode(2);
  title.SetColCount(63);
  title.SetRowCount(1003);
  title.SetCellString(3, 3, SJ("御見積書"));
  title.SetCellString(4, 3, SJ("件名"));
  title.SetCellString(4, 4, SJ("倉庫新築工事"));
  EXPECT_TRUE(title.SaveToFile(folder / kTitleSheetFile));
}

inline void Pack(const fs::path& folder, const fs::path& archiveFile) {
  TArchiver a;
  a.SetFileName(archiveFile);
  a.Open();
  EXPECT_TRUE(a.AddDirectory(folder));
  a.Close();
}

// A document file made from a fresh work folder beside it.
inline void WriteDocument(const fs::path& file, const TInfo& info = {}) {
  // The whole file name is kept in the folder's name, as in a.vlq.src, so documents that differ
  // only in their extension do not share a folder.
  const fs::path work = file.parent_path() / (file.filename().string() + ".src");
  WriteWorkFolder(work, info);
  Pack(work, file);
  fs::remove_all(work);
}

// The sample's work folder replaced by the ten levels of the benchmarks (bench/support).
inline void MakeTenLevels(const fs::path& work) {
  // Removed first, so that no file of the sample stays among those of the ten levels.
  fs::remove_all(work);
  benchsupport::TenLevelWorkFolder(work);
}

}  // namespace docfix
