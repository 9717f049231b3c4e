#pragma once
// A document opened without a window: the sample's work folder (app/SampleDocument) read into a
// TDocument the way the window's load reads it, up to the tables and the cell-format lists.
#include "app/SampleDocument.h"
#include "document/Document.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace docmodel {

namespace fs = std::filesystem;

constexpr const char* kDefineFiles[kAreaCount] = {"MITDEFINE.VQV", "TANDEFINE.VQV", "SYNDEFINE.VQV"};
constexpr const char* kExtentFiles[kAreaCount] = {"MITEXTENT.VQV", "TANEXTENT.VQV", "SYNEXTENT.VQV"};

// False with the reason when a step failed.
inline bool OpenFolder(TDocument& doc, const fs::path& folder, std::string* why) {
  doc.WorkFolder = folder;
  doc.OpenMode = TOpenMode::ReopenedFolder;
  doc.VelaInfo.ScanLayoutFiles(folder);
  if (!doc.VelaInfo.LoadFromFile(vela::NativePath(folder, "VELAINFO.VLZ"), why)) return false;
  for (int area = 0; area < kAreaCount; ++area)
    (void)doc.SheetCtrlOf(area).LoadDefineFile(vela::NativePath(folder, kDefineFiles[area]));
  if (!doc.OpenTables(why)) return false;
  for (int area = 0; area < kAreaCount; ++area)
    (void)doc.SheetCtrlOf(area).LoadExtentFile(vela::NativePath(folder, kExtentFiles[area]));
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

}  // namespace docmodel
