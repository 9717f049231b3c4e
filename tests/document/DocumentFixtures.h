#pragma once
// A document opened without a window: the sample's work folder (app/SampleDocument) read into a
// TDocument the way the window's load reads it, up to the tables and the cell-format lists.
#include "app/SampleDocument.h"
#include "data/DBSheet.h"
#include "document/Document.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace docmodel {

namespace fs = std::filesystem;

// False with the reason when a step failed.
inline bool OpenFolder(TDocument& doc, const fs::path& folder, std::string* why) {
  doc.WorkFolder = folder;
  doc.OpenMode = TOpenMode::ReopenedFolder;
  doc.VelaInfo.ScanLayoutFiles(folder);
  if (!doc.VelaInfo.LoadFromFile(vela::NativePath(folder, kInfoFile), why)) return false;
  for (int area = 0; area < kAreaCount; ++area)
    (void)doc.SheetCtrlOf(area).LoadDefineFile(vela::NativePath(folder, kAreaFiles[area].Define));
  if (!doc.OpenTables(why)) return false;
  for (int area = 0; area < kAreaCount; ++area)
    (void)doc.SheetCtrlOf(area).LoadExtentFile(vela::NativePath(folder, kAreaFiles[area].Extent));
  if (!doc.GridCtrl.LoadAll(true)) {
    if (why) *why = "cell-format lists not read";
    return false;
  }
  (void)doc.GridCtrl.LoadRates();
  return true;
}

// The sample's work folder, made in dir.
inline fs::path SampleFolder(const fs::path& dir) {
  const fs::path work = dir / "SAMPLE.VDR";
  std::string why;
  EXPECT_TRUE(BuildSampleWorkFolder(work, &why)) << why;
  return work;
}

// A level sheet of the area on page 1..10 that is never shown, set up as the document's own.
inline std::unique_ptr<TDBSheet> UnshownLevelSheet(TDocument& doc, int area, int page) {
  auto sheet = std::make_unique<TDBSheet>();
  sheet->SetScrollBars(TScrollStyle::ssNone);
  sheet->SetSheetCtrl(&doc.SheetCtrlOf(area));
  sheet->SetUndoRedoCtrl(&doc.UndoCtrlOf(area));
  sheet->SetTable(&doc.Table(area));
  sheet->SetLinkTanTable(area == arMit ? &doc.TanRefer : nullptr);
  sheet->SetLinkSynTable(area != arSyn ? &doc.SynRefer : nullptr);
  sheet->SetDataBaseType(area);
  sheet->OnGetNewID = [&doc, area](QObject*) { return doc.GetNewID(area); };
  sheet->SetSheetLevel(page);
  sheet->SetRowCount(kSheetRows);
  sheet->SetColCount(doc.SheetCtrlOf(area).Defines().GetCount() + kFixedCols);
  sheet->SetGridCtrl(&doc.GridCtrl);
  return sheet;
}

}  // namespace docmodel
