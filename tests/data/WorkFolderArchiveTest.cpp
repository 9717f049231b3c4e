// A work folder's tables go into a document archive and come out of it as they were.
#include <gtest/gtest.h>

#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Packs a whole folder of tables, unpacks it into a second folder and reads one row back from
// there, so the values checked at the end can only have come through the archive.
TEST(WorkFolderArchive, ClosedTablesTravelWholeThroughAnArchive) {
  TempDir t;
  const fs::path work = t / "work";
  fs::create_directory(work);
  for (const TAreaFiles& area : kAreaFiles) ASSERT_TRUE(CreateSheetTable(work, area.Table));
  ASSERT_TRUE(CreateAttribTable(work, kAttribTableFile));
  {
    TTable mit(work, kAreaFiles[arMit].Table);
    mit.SetIndexName("I_PLINE");
    mit.Open();
    mit.Insert();
    for (const char* f : {"PARENT", "UNDO", "ATTR"}) mit.FieldByName(f).SetAsInteger(0);
    mit.FieldByName("ID").SetAsInteger(1);
    mit.FieldByName("LINE").SetAsInteger(1);
    mit.FieldByName("IDLINK").SetAsInteger(-1);
    TBlobCellRecord cell;
    cell.Kind = 9;
    cell.InputText = testsupport::SJ("見積");
    WriteCellBlob(mit.FieldByName("0"), cell);
    WriteRowExtent(mit.FieldByName("EXTENT"), 800);
    mit.Post();
  }  // closed: nothing of the table is held open or left beside it
  std::vector<std::string> names;
  {
    TArchiver a;
    a.SetFileName(t / "DOC.VLQ");
    a.OnAddFile = [&](TArchiverRoot*, TFileEntry& e, bool&) { names.push_back(e.Name); };
    a.Open();
    ASSERT_TRUE(a.AddDirectory(work));
    a.Close();
  }
  // The comparison covers the order and the exact set: four .DB names, sorted, with no lock or
  // side file picked up from the folder.
  EXPECT_EQ(names, (std::vector<std::string>{"ATTRIB.DB", "MITDATA.DB", "SYNDATA.DB", "TANDATA.DB"}));
  const fs::path out = t / "out";
  {
    TArchiver a;
    a.SetFileName(t / "DOC.VLQ");
    a.SetExtractPath(out);
    a.Open();
    a.ExtractAll();
    a.Close();
  }
  TTable mit(out, kAreaFiles[arMit].Table);
  // The index is chosen before Open, here by field, where the writing side chose one by name.
  mit.SetIndexFieldNames("ID");
  mit.Open();
  ASSERT_EQ(mit.RecordCount(), 1);
  TBlobCellRecord cell;
  ReadCellBlob(mit.FieldByName("0"), cell);
  EXPECT_EQ(cell.InputText, testsupport::SJ("見積"));
  EXPECT_EQ(ReadRowExtent(mit.FieldByName("EXTENT")), 800);
  // The names listed above show no separate index file, so the five index definitions have to be
  // found with nothing but the extracted .DB files present.
  EXPECT_EQ(mit.IndexDefs().size(), 5u);
}
