// A database definition applied by a program that is killed on the way: the definition runs in a
// child process that ends on the spot at a chosen step, and the work folder it leaves, reopened,
// holds the definitions, layouts, title sheet and rows of before the change or all of after it.
#include "document/DocumentDefine.h"

#include "DocumentFixtures.h"
#include "platform/Files.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetTypes.h"
#include "support/LevelRows.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace docmodel;
using testsupport::ReadRows;
using testsupport::SJ;
using testsupport::TRows;
using testsupport::TempDir;
using vela::TFileStep;

namespace {

constexpr int kKilled = 77;
constexpr int kApplied = 0;

// 記号 inserted before 数量 in the document area, as the dialog reports it: 数量 and the fields
// right of it one to the right, 金額's formula and upper total following. With the reference
// area, 単価 there is cleared as well, so that two level tables are written.
TDefineChange InsertBeforeQuantity(TDocument& doc, bool clearReferencePrice) {
  TDefineChange change;
  change.ColumnStrokes[arMit].Add(saColsInserted, sfQuantity + kFixedCols, 0, 1);
  const TDBDefineList& old = doc.SheetCtrlOf(arMit).Defines();
  for (int f = 0; f < old.GetCount(); ++f) {
    const TDBDefineItem* item = old.GetItem(f);
    if (!item || item->Rec.Name.empty()) continue;
    TDBDefRecord rec = item->Rec;
    const int now = f >= sfQuantity ? f + 1 : f;
    if (now != f) change.FieldStrokes[arMit].Add(saColsMoved, f, now, 0);
    if (f == sfAmount) {
      rec.Formula = "=D0*F0";
      rec.UpperTotal = static_cast<std::int16_t>(now);
    }
    change.Defines[arMit].SetRecord(now, rec);
  }
  TDBDefRecord mark;
  mark.Name = SJ("記号");
  mark.Kind = ckText;
  change.Defines[arMit].SetRecord(sfQuantity, mark);
  if (clearReferencePrice)
    change.ColumnStrokes[arTan].Add(saColsCleared, stUnitPrice + kFixedCols, stUnitPrice + kFixedCols, 1);
  for (int a : {arTan, arSyn}) {
    const TDBDefineList& same = doc.SheetCtrlOf(a).Defines();
    for (int f = 0; f < same.GetCount(); ++f)
      if (const TDBDefineItem* item = same.GetItem(f)) change.Defines[static_cast<std::size_t>(a)].SetRecord(f, item->Rec);
  }
  return change;
}

using TKillAt = std::function<bool(TFileStep, const fs::path&)>;

// The definition applied in a child process that loads the work folder and ends on the spot at
// the first step killAt names; one that names none lets it end once the definition is applied,
// before anything is saved. The child's exit code.
int ApplyAndDie(const fs::path& work, bool twoTables, TKillAt killAt) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto* doc = new TDocument;  // never destroyed: the program dies with it
    TDocumentHost loadHost;
    if (!doc->Load(work, TOpenMode::ReopenedFolder, loadHost)) ::_exit(2);
    (void)vela::SetFileFaultHook([killAt](TFileStep step, const fs::path& path) {
      if (killAt(step, path)) ::_exit(kKilled);
      return 0;
    });
    TDefineHost host;
    const TDefineResult result = ApplyDefinition(*doc, InsertBeforeQuantity(*doc, twoTables), host);
    ::_exit(result.Applied ? kApplied : 3);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rows as the change leaves them: the document fields from 数量 on one to the right (the
// formulas follow their references), 単価 of the reference rows gone when it was cleared.
TRows ShiftedRows(const TRows& rows) {
  TRows out;
  for (const auto& [id, fields] : rows) {
    auto& row = out[id];
    for (const auto& [f, text] : fields)
      if (text[0] != '=') row[f >= sfQuantity ? f + 1 : f] = text;
  }
  return out;
}
TRows WithoutFormulas(const TRows& rows) {
  TRows out;
  for (const auto& [id, fields] : rows)
    for (const auto& [f, text] : fields)
      if (text[0] != '=') out[id][f] = text;
  return out;
}
TRows WithoutField(const TRows& rows, int field) {
  TRows out = rows;
  for (auto& [id, fields] : out) fields.erase(field);
  return out;
}

enum class TSide { Before, After };

struct TKillCase {
  const char* Name;
  bool TwoTables;
  TKillAt KillAt;  // null: killed once the definition is applied
  TSide Expected;
};

bool Named(const fs::path& path, const char* name) { return path.filename() == name; }

}  // namespace

// Killed while the levels are replayed, before the tables commit, between the commits of two
// tables, after the commit with no side file in place or some of them, and once it is all applied:
// the reopened folder is wholly of before or wholly of after, its estimate total the sample's, and
// no file of the step is left in it.
TEST(DocumentDefineKill, AReopenedFolderHoldsTheDefinitionItsRowsHave) {
  auto at = [](TFileStep step, const char* name) {
    return [step, name](TFileStep s, const fs::path& p) { return s == step && Named(p, name); };
  };
  int rows = 0;
  const std::vector<TKillCase> cases = {
      {"replaying the levels", false,
       [&rows](TFileStep s, const fs::path& p) { return s == TFileStep::Row && Named(p, "MITDATA.DB") && ++rows == 3; },
       TSide::Before},
      {"writing the side files beside", false, at(TFileStep::Rename, "MITDEFINE.VQV.NEW"), TSide::Before},
      {"before the tables commit", false, at(TFileStep::Commit, "MITDATA.DB"), TSide::Before},
      {"after the commit, no side file in place", false, at(TFileStep::Rename, "MITDEFINE.VQV"), TSide::After},
      {"after the commit, the title not in place", false, at(TFileStep::Rename, "MITTITLE.VQV"), TSide::After},
      {"applied, not saved", false, nullptr, TSide::After},
      {"between the commits of two tables", true, at(TFileStep::Commit, "TANDATA.DB"), TSide::Before},
      {"two tables committed, no side file in place", true, at(TFileStep::Rename, "MITDEFINE.VQV"), TSide::After},
      {"two tables, applied, not saved", true, nullptr, TSide::After},
  };
  for (const TKillCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const fs::path work = SampleFolder(dir.Path());
    TRows mitBefore, tanBefore;
    {
      TDocument doc;
      TDocumentHost host;
      ASSERT_TRUE(doc.Load(work, TOpenMode::ReopenedFolder, host));
      mitBefore = ReadRows(doc.Refer(arMit));
      tanBefore = ReadRows(doc.Refer(arTan));
    }
    rows = 0;
    const int exit = ApplyAndDie(work, c.TwoTables, c.KillAt ? c.KillAt : [](TFileStep, const fs::path&) { return false; });
    EXPECT_EQ(exit, c.KillAt ? kKilled : kApplied);

    TDocument doc;
    TDocumentHost host;
    ASSERT_TRUE(doc.Load(work, TOpenMode::ReopenedFolder, host));
    const bool after = c.Expected == TSide::After;
    EXPECT_EQ(doc.SheetCtrlOf(arMit).GetFieldTitle(sfQuantity), SJ(after ? "記号" : "数量"));
    EXPECT_EQ(doc.SheetCtrlOf(arMit).GetFieldTitle(sfQuantity + (after ? 1 : 0)), SJ("数量"));
    const TRows mit = ReadRows(doc.Refer(arMit));
    if (after)
      EXPECT_EQ(WithoutFormulas(mit), ShiftedRows(mitBefore));
    else
      EXPECT_EQ(mit, mitBefore);
    const TRows tan = ReadRows(doc.Refer(arTan));
    EXPECT_EQ(tan, after && c.TwoTables ? WithoutField(tanBefore, stUnitPrice) : tanBefore);
    EXPECT_EQ(doc.TitleSheet()->GetCellInputText(7, 4), after ? "=!G0" : "=!F0");
    EXPECT_DOUBLE_EQ(static_cast<double>(doc.TitleSheet()->GetCell(7, 4)->Value), static_cast<double>(kSampleTotal));
    for (const auto& e : fs::directory_iterator(work)) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name == kDefineMarkName || name.ends_with(".NEW") || name.ends_with(".OLD")) << name;
    }
    doc.DiscardChanges();
  }
}
