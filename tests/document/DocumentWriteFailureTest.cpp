// A work folder whose disk fails while the user types: told once per episode of failing writes,
// the rows kept in the sheet and written once the disk works again.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace docmodel;
using testsupport::TempDir;

TEST(DocumentWriteFailure, AFailingDiskIsToldOncePerEpisodeAndTheRowsAreWrittenWhenItWorks) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  vela::ScriptedMessages msgs;
  TDBSheet sheet;
  doc.ConfigureLevelSheet(sheet, arMit, 1);
  sheet.SetColCount(doc.LevelColumnCount(arMit));
  ASSERT_TRUE(sheet.ShowLevel(0));
  bool full = false;
  vela::TFileFaultHook old = vela::SetFileFaultHook([&](vela::TFileStep step, const fs::path& path) {
    return full && step == vela::TFileStep::Commit && path.filename() == "MITDATA.DB" ? ENOSPC : 0;
  });
  const struct {
    int Line;
    bool Full;
    std::size_t Told;  // messages shown so far
  } edits[] = {{900, true, 1}, {901, true, 1}, {902, false, 1}, {903, true, 2}, {904, true, 2}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Line);
    full = e.Full;
    const int row = sheet.FixedRows() + e.Line - 1;
    sheet.SetCurrentCell(3, row, false, true);
    ASSERT_TRUE(sheet.InputCellText(row, 3, "w" + std::to_string(e.Line), true));
    EXPECT_EQ(sheet.GetCellText(row, 3), "w" + std::to_string(e.Line));
    EXPECT_EQ(msgs.Shown().size(), e.Told);
    EXPECT_EQ(doc.WritesFailing(), e.Full);
  }
  full = false;
  ASSERT_TRUE(sheet.WriteLevel(true));
  vela::SetFileFaultHook(std::move(old));
  EXPECT_EQ(msgs.Shown().size(), 2u);
  for (const vela::MessageRequest& m : msgs.Shown()) {
    EXPECT_EQ(m.type, vela::mtError);
    EXPECT_NE(vela::MessageText(m).toStdString().find(work.string()), std::string::npos);
  }
  EXPECT_EQ(msgs.Texts()[0].rfind("作業フォルダのディスクにデータを書き込めません。", 0), 0u) << msgs.Texts()[0];
  // Every typed row is in the table now.
  vela::TTable& t = doc.Table(arMit);
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Line);
    ASSERT_TRUE(t.FindKey({0, e.Line}));
    TBlobCellRecord rec;
    ReadCellBlob(t.FieldByName("0"), rec);
    EXPECT_EQ(rec.InputText, "w" + std::to_string(e.Line));
  }
  EXPECT_TRUE(doc.Modified());
}
