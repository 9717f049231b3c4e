// A work folder whose disk fails while the user types: told once per episode of failing writes,
// the rows kept in the sheet and written once the disk works again.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cerrno>

using namespace docmodel;
using testsupport::TempDir;

namespace {

// A disk that refuses the file's commits while `full` is set, as a full one does.
vela::TFileFaultHook CommitsRefused(const char* file, const bool& full) {
  return [file, &full](vela::TFileStep step, const fs::path& path) {
    return full && step == vela::TFileStep::Commit && path.filename() == file ? ENOSPC : 0;
  };
}

}  // namespace

TEST(DocumentWriteFailure, AFailingDiskIsToldOncePerEpisodeAndTheRowsAreWrittenWhenItWorks) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  vela::ScriptedMessages msgs;
  TDBSheet sheet;
  ShowTopLevelIn(doc, sheet, arMit);
  bool full = false;
  vela::TFileFaultHook old = vela::SetFileFaultHook(CommitsRefused("MITDATA.DB", full));
  const struct {
    int Line;
    bool Full;
    std::size_t Told;  // messages shown so far
  } edits[] = {{900, true, 1}, {901, true, 1}, {902, false, 1}, {903, true, 2}, {904, true, 2}};
  vela::TTable& t = doc.Table(arMit);
  // The rows typed so far that the table holds.
  auto stored = [&](int last) {
    int n = 0;
    for (int line = 900; line <= last; ++line) n += t.FindKey({0, line}) ? 1 : 0;
    return n;
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Line);
    full = e.Full;
    ASSERT_TRUE(TypeOnLine(sheet, e.Line, "w" + std::to_string(e.Line)));
    EXPECT_EQ(sheet.GetCellText(sheet.FixedRows() + e.Line - 1, 3), "w" + std::to_string(e.Line));
    EXPECT_EQ(msgs.Shown().size(), e.Told);
    EXPECT_EQ(doc.WritesFailing(), e.Full);
    // Once a write reaches the table, the rows refused before it are in the table too.
    if (!e.Full) {
      EXPECT_EQ(stored(e.Line), e.Line - 899);
    }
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
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Line);
    ASSERT_TRUE(t.FindKey({0, e.Line}));
    TBlobCellRecord rec;
    ReadCellBlob(t.FieldByName("0"), rec);
    EXPECT_EQ(rec.InputText, "w" + std::to_string(e.Line));
  }
  EXPECT_TRUE(doc.Modified());
}

// Rows one level sheet holds go in once a write of the document reaches a file again: here a
// row of another area, once the event that wrote it is over.
TEST(DocumentWriteFailure, RowsHeldByOneSheetGoInWhenAnotherWriteReachesTheFolder) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  vela::ScriptedMessages msgs;
  TDBSheet mit, tan;
  ShowTopLevelIn(doc, mit, arMit);
  ShowTopLevelIn(doc, tan, arTan);
  bool full = true;
  vela::TFileFaultHook old = vela::SetFileFaultHook(CommitsRefused("MITDATA.DB", full));
  ASSERT_TRUE(TypeOnLine(mit, 900, "held"));
  full = false;
  ASSERT_TRUE(TypeOnLine(tan, 900, "other"));
  QCoreApplication::processEvents();
  vela::SetFileFaultHook(std::move(old));
  EXPECT_EQ(msgs.Shown().size(), 1u);
  EXPECT_FALSE(mit.HoldsUnwritten());
  vela::TTable& t = doc.Table(arMit);
  ASSERT_TRUE(t.FindKey({0, 900}));
  TBlobCellRecord rec;
  ReadCellBlob(t.FieldByName("0"), rec);
  EXPECT_EQ(rec.InputText, "held");
  doc.DiscardChanges();
}
