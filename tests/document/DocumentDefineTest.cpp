// A database definition applied to a document with no window: the change handed over as the
// definition dialog hands it, every level restructured, and a failing disk that must leave the
// work folder as it was.
#include "document/DocumentDefine.h"

#include "DocumentFixtures.h"
#include "document/EstimateLayout.h"
#include "data/LevelTables.h"
#include "platform/MessageService.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetTypes.h"
#include "support/LevelRows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace docmodel;
using testsupport::ReadRows;
using testsupport::SJ;
using testsupport::TRows;
using testsupport::TempDir;

namespace {

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = testsupport::ReadFile(e.path());
  return files;
}

// 規格 deleted from the document area, as the dialog reports it: the sheet column removed, the
// fields right of it one to the left, 金額's formula and upper total following its columns.
TDefineChange DeleteStandard(TDocument& doc) {
  TDefineChange change;
  change.ColumnStrokes[arMit].Add(saColsDeleted, sfStandard + kFixedCols, 0, 1);
  const TDBDefineList& old = doc.SheetCtrlOf(arMit).Defines();
  for (int f = 0; f < old.GetCount(); ++f) {
    const TDBDefineItem* item = old.GetItem(f);
    if (!item || item->Rec.Name.empty()) continue;
    if (f == sfStandard) {
      change.FieldStrokes[arMit].Add(saColsCleared, f, -1, 0);
      continue;
    }
    TDBDefRecord rec = item->Rec;
    const int now = f > sfStandard ? f - 1 : f;
    if (now != f) change.FieldStrokes[arMit].Add(saColsMoved, f, now, 0);
    if (f == sfAmount) {
      rec.Formula = "=B0*D0";
      rec.UpperTotal = static_cast<std::int16_t>(now);
    }
    change.Defines[arMit].SetRecord(now, rec);
  }
  for (int a : {arTan, arSyn}) {
    const TDBDefineList& same = doc.SheetCtrlOf(a).Defines();
    for (int f = 0; f < same.GetCount(); ++f)
      if (const TDBDefineItem* item = same.GetItem(f)) change.Defines[static_cast<std::size_t>(a)].SetRecord(f, item->Rec);
  }
  return change;
}

struct TCountingHost : TDefineHost {
  int Steps = 0;
  void Step() override { ++Steps; }
};

}  // namespace

// Applied, every level's fields move left over the deleted one, the title's reference to 金額
// and the definition file follow, and the recalculated total is what it was. With the second
// level table's commit failing after the first one's went through, nothing of the work folder
// changes and the document holds its old definitions and title again.
TEST(DocumentDefine, ADeletedColumnReachesEveryLevelOrIsPutBackWhenACommitFails) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    vela::ScriptedMessages msgs;
    TempDir dir;
    TDocumentHost loadHost;
    TDocument doc;
    const fs::path work = SampleFolder(dir.Path());
    ASSERT_TRUE(doc.Load(work, TOpenMode::ReopenedFolder, loadHost));
    ASSERT_EQ(doc.TitleSheet()->GetCellInputText(7, 4), "=!F0");
    const TRows before = ReadRows(doc.Refer(arMit));
    const auto bytes = FolderBytes(work);

    vela::TFileFaultHook old = vela::SetFileFaultHook([fail](vela::TFileStep step, const fs::path& path) {
      return fail && step == vela::TFileStep::Commit && path.filename() == "TANDATA.DB" ? ENOSPC : 0;
    });
    TCountingHost host;
    const TDefineResult result = ApplyDefinition(doc, DeleteStandard(doc), host);
    vela::SetFileFaultHook(std::move(old));
    EXPECT_GT(host.Steps, 0);
    EXPECT_EQ(result.Applied, !fail) << result.Why;
    EXPECT_TRUE(result.PutBack);

    TSheetCtrl stored;
    ASSERT_TRUE(stored.LoadDefineFile(vela::NativePath(work, kAreaFiles[arMit].Define)));
    if (fail) {
      EXPECT_EQ(FolderBytes(work), bytes);
      EXPECT_EQ(ReadRows(doc.Refer(arMit)), before);
      EXPECT_EQ(doc.SheetCtrlOf(arMit).GetFieldTitle(sfStandard), SJ("規格"));
      EXPECT_EQ(doc.TitleSheet()->GetCellInputText(7, 4), "=!F0");
      continue;
    }
    EXPECT_EQ(stored.GetFieldTitle(sfStandard), SJ("数量"));
    EXPECT_EQ(doc.SheetCtrlOf(arMit).GetFieldFormula(sfAmount - 1), "=B0*D0");
    const TRows after = ReadRows(doc.Refer(arMit));
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [id, fields] : before) {
      for (const auto& [f, text] : fields) {
        if (f > sfStandard && text[0] != '=') {
          EXPECT_EQ(after.at(id).at(f - 1), text) << id;
        }
      }
    }
    // The shipped layout names the moved columns.
    EXPECT_NE(FolderBytes(work).at(kEstimateLayoutFile), bytes.at(kEstimateLayoutFile));
    EXPECT_EQ(doc.TitleSheet()->GetCellInputText(7, 4), "=!E0");
    EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(doc.TitleSheet()->GetCell(7, 4)->Value), static_cast<double>(kSampleTotal));
    EXPECT_TRUE(msgs.Texts().empty());
    doc.DiscardChanges();
  }
}
