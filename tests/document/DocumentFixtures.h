#pragma once
// A document opened without a window: the sample's work folder (document/SampleDocument) read into a
// TDocument the way the window's load reads it, up to the tables and the cell-format lists.
#include "document/SampleDocument.h"
#include "container/Archiver.h"
#include "data/DBSheet.h"
#include "document/Document.h"
#include "DocumentDrive.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace docmodel {

namespace fs = std::filesystem;

// False with the reason when a step failed.
inline bool OpenFolder(TDocument& doc, const fs::path& folder, std::string* why) {
  doc.SetWorkFolder(folder);
  doc.SetOpenMode(TOpenMode::ReopenedFolder);
  doc.VelaInfo().ScanLayoutFiles(folder);
  if (!doc.VelaInfo().LoadFromFile(vela::NativePath(folder, kInfoFile), why)) return false;
  for (int area = 0; area < kAreaCount; ++area)
    (void)doc.SheetCtrlOf(area).LoadDefineFile(vela::NativePath(folder, kAreaFiles[area].Define));
  if (!doc.OpenTables(why)) return false;
  for (int area = 0; area < kAreaCount; ++area)
    (void)doc.SheetCtrlOf(area).LoadExtentFile(vela::NativePath(folder, kAreaFiles[area].Extent));
  if (!doc.GridCtrl().LoadAll(true)) {
    if (why) *why = "cell-format lists not read";
    return false;
  }
  (void)doc.GridCtrl().LoadRates();
  return true;
}

// The sample's work folder, made in dir.
inline fs::path SampleFolder(const fs::path& dir) {
  const fs::path work = dir / "SAMPLE.VDR";
  std::string why;
  EXPECT_TRUE(BuildSampleWorkFolder(work, &why)) << why;
  return work;
}

// The document file extracted into folder, as an open extracts it; the folder.
inline fs::path Extracted(const fs::path& file, const fs::path& folder) {
  TArchiver a;
  a.SetFileName(file);
  a.SetExtractPath(folder);
  a.Open();
  a.ExtractAll();
  a.Close();
  return folder;
}

// A level sheet of the area on page 1..10 that is never shown, set up as the document's own.
inline std::unique_ptr<TDBSheet> UnshownLevelSheet(TDocument& doc, int area, int page) {
  auto sheet = std::make_unique<TDBSheet>();
  sheet->SetScrollBars(TScrollStyle::ssNone);
  sheet->SetSheetCtrl(&doc.SheetCtrlOf(area));
  sheet->SetUndoRedoCtrl(&doc.UndoCtrlOf(area));
  sheet->SetTable(&doc.Table(area));
  sheet->SetLinkTanTable(area == arMit ? &doc.Refer(arTan) : nullptr);
  sheet->SetLinkSynTable(area != arSyn ? &doc.Refer(arSyn) : nullptr);
  sheet->SetDataBaseType(area);
  sheet->OnGetNewID = [&doc, area](QObject*) { return doc.GetNewID(area); };
  sheet->SetSheetLevel(page);
  sheet->SetRowCount(kSheetRows);
  sheet->SetColCount(doc.SheetCtrlOf(area).Defines().GetCount() + kFixedCols);
  sheet->SetGridCtrl(&doc.GridCtrl());
  return sheet;
}

// A level sheet set up by the document as its window sets it up, showing the top level.
inline void ShowTopLevelIn(TDocument& doc, TDBSheet& sheet, int area) {
  doc.ConfigureLevelSheet(sheet, area, 1);
  sheet.SetColCount(doc.LevelColumnCount(area));
  EXPECT_TRUE(sheet.ShowLevel(0));
}

// text typed into the first data column of the line (1 and on), the cell made current first.
inline bool TypeOnLine(TDBSheet& sheet, int line, const std::string& text) {
  const int row = sheet.FixedRows() + line - 1;
  sheet.SetCurrentCell(3, row, false, true);
  return sheet.InputCellText(row, 3, text, true);
}

// Every row of the level tables, all columns, blobs as bytes.
inline std::vector<std::string> DumpLevelTables(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const char* file : {"MITDATA.DB", "TANDATA.DB", "SYNDATA.DB"}) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(vela::NativePath(folder, file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << file << " not opened";
      sqlite3_close(db);
      continue;
    }
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, R"(SELECT * FROM data ORDER BY "ID")", -1, &st, nullptr), SQLITE_OK) << file;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string line = file;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, c));
        line += " " + std::string(sqlite3_column_name(st, c)) + "=" +
                std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
      }
      lines.push_back(std::move(line));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  return lines;
}

// The first row where two dumps part, for a readable failure.
inline void ExpectSameRows(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) {
      std::size_t at = 0;
      while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at]) ++at;
      const std::size_t from = at > 60 ? at - 60 : 0;
      auto shown = [&](const std::string& row) {
        std::string out;
        for (char ch : row.substr(from, 160))
          out += ch >= ' ' && ch < 127 ? std::string(1, ch) : "\\x" + std::to_string(static_cast<unsigned char>(ch));
        return out;
      };
      ADD_FAILURE() << "row " << i << " parts at " << at << ":\n  " << shown(a[i]) << "\n  " << shown(b[i]);
      return;
    }
  EXPECT_EQ(a.size(), b.size());
}

}  // namespace docmodel
