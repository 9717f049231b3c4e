// Tables that pass SQLite's own check yet cannot be worked on as they stand: the open refuses
// them with the damaged-data message instead of showing less than they hold, or of taking rows
// the table cannot store.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

using namespace docmodel;
using testsupport::TempDir;

TEST(DocumentOpenCheck, ATableTheOpenCannotWorkOnIsRefusedAsDamaged) {
  const struct {
    const char* Name;
    const char* File;
    const char* Sql;
  } cases[] = {
      // Every top-level owner and its first row own each other: no level leads to them.
      {"rows owning each other", "MITDATA.DB",
       "UPDATE data SET PARENT = (SELECT MIN(c.ID) FROM data c WHERE c.PARENT = data.ID AND c.LINE >= 1 "
       "AND c.UNDO = 0) WHERE PARENT = 0 AND LINE >= 1 AND UNDO = 0 AND EXISTS (SELECT 1 FROM data c "
       "WHERE c.PARENT = data.ID AND c.LINE >= 1 AND c.UNDO = 0)"},
      // The largest ID there is: the next new row would take a negative one.
      {"the largest ID", "MITDATA.DB",
       "INSERT INTO data (ID, PARENT, LINE, IDLINK, UNDO, ATTR) VALUES (2147483647, 0, 0, -1, -1, 0)"},
      {"the largest ID in the reference area", "TANDATA.DB",
       "INSERT INTO data (ID, PARENT, LINE, IDLINK, UNDO, ATTR) VALUES (2147483647, 0, 0, -1, -1, 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const fs::path work = SampleFolder(dir.Path());
    testsupport::RunSql(vela::NativePath(work, c.File), c.Sql);
    vela::ScriptedMessages msgs;
    TDocumentHost host;
    TDocument doc;
    EXPECT_FALSE(doc.Load(work, TOpenMode::ReopenedFolder, host));
    EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"データファイルに異常があります。\r\n\r\n当データはロードできません。"});
    EXPECT_FALSE(doc.Table(arMit).Active());
  }
}

// A table whose IDs reach the largest while the user types: the rows stay in the sheet, the
// user is told once that the data is damaged, and no row takes a negative ID.
TEST(DocumentOpenCheck, ARowPastTheLargestIdStaysInTheSheetAndIsToldOnce) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  testsupport::RunSql(vela::NativePath(work, "MITDATA.DB"),
       "INSERT INTO data (ID, PARENT, LINE, IDLINK, UNDO, ATTR) VALUES (2147483646, 0, 0, -1, -1, 0)");
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  vela::ScriptedMessages msgs;
  TDBSheet sheet;
  ShowTopLevelIn(doc, sheet, arMit);
  for (int line : {900, 901, 902}) ASSERT_TRUE(TypeOnLine(sheet, line, "w" + std::to_string(line)));
  EXPECT_EQ(sheet.GetRowId(sheet.FixedRows() + 899), 2147483647);
  for (int line : {901, 902}) {
    const int row = sheet.FixedRows() + line - 1;
    EXPECT_EQ(sheet.GetRowId(row), -1) << line;
    EXPECT_EQ(sheet.GetCellText(row, 3), "w" + std::to_string(line));
  }
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"データファイルに異常があります。"});
  EXPECT_FALSE(doc.WritesFailing());
  vela::TTable& t = doc.Refer(arMit);
  t.Refresh();
  t.First();
  EXPECT_GT(t.FieldByName("ID").AsInteger(), 0);
  doc.DiscardChanges();
}
