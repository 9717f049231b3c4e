// Several table files committed as one: a commit that fails after another file's commit went
// through leaves every file byte for byte as it was.
#include "platform/Files.h"
#include "platform/Table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "support/TableSample.h"
#include "support/TestSupport.h"

using namespace vela;
using namespace tablesample;
using testsupport::ReadFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kNames = {"A.DB", "B.DB", "C.DB"};

// Three tables with a row each, open in cursors as a document keeps them (two on A.DB).
struct TableCommitGroupTest : ::testing::Test {
  TempDir dir;
  std::map<std::string, std::unique_ptr<TTable>> tables;
  TTable referA;
  void SetUp() override {
    for (const std::string& name : kNames) {
      CreateSample(dir.Path(), name);
      tables[name] = std::make_unique<TTable>(dir.Path(), name);
      tables[name]->Open();
      Add(*tables[name], 1, 0, 1);
    }
    referA.SetDatabaseName(dir.Path());
    referA.SetTableName("A.DB");
    referA.Open();
  }
  std::vector<TTable*> Group() { return {tables["A.DB"].get(), &referA, tables["B.DB"].get(), tables["C.DB"].get()}; }
  std::map<std::string, std::string> Bytes() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path())) out[e.path().filename().string()] = ReadFile(e.path());
    return out;
  }
  // A step over every table; A.DB grows by more than the page cache keeps back.
  void Step() {
    for (const std::string& name : kNames)
      for (int i = 2; i < (name == "A.DB" ? 400 : 4); ++i) Add(*tables[name], i, 0, i);
  }
};

class CommitFault {
 public:
  explicit CommitFault(std::string name) {
    old_ = SetFileFaultHook([name](TFileStep s, const fs::path& p) {
      return s == TFileStep::Commit && p.filename() == name ? EIO : 0;
    });
  }
  ~CommitFault() { SetFileFaultHook(std::move(old_)); }

 private:
  TFileFaultHook old_;
};

}  // namespace

TEST_F(TableCommitGroupTest, AFailedCommitPutsBackTheFilesCommittedBeforeIt) {
  for (const std::string& failing : kNames) {
    SCOPED_TRACE(failing);
    const auto before = Bytes();
    referA.Last();
    ASSERT_EQ(referA.FieldByName("ID").AsInteger(), 1);
    {
      TTableCommitGroup group(Group());
      Step();
      CommitFault fault(failing);
      EXPECT_THROW(group.Commit(), ETableError);
      EXPECT_TRUE(group.Intact());
    }
    EXPECT_EQ(Bytes(), before);
    // Every cursor reads the file as it is now, not the pages its connection kept.
    for (const std::string& name : kNames) {
      tables[name]->First();
      EXPECT_EQ(Walk(*tables[name]), std::vector<int>({1})) << name;
    }
    referA.Refresh();
    EXPECT_EQ(referA.RecordCount(), 1);
    EXPECT_EQ(referA.FieldByName("ID").AsInteger(), 1);
  }
  // The files go on working: the same step commits, and a fresh connection reads it whole.
  {
    TTableCommitGroup group(Group());
    Step();
    group.Commit();
  }
  for (const std::string& name : kNames) tables[name]->Close();
  referA.Close();
  for (const std::string& name : kNames) {
    TTable t(dir.Path(), name);
    t.Open();  // checks the file
    EXPECT_EQ(t.RecordCount(), name == "A.DB" ? 399 : 3);
  }
  EXPECT_FALSE(fs::exists(dir / "A.DB-journal"));
}

TEST_F(TableCommitGroupTest, LeftWithoutCommitEveryFileIsRolledBack) {
  const auto before = Bytes();
  {
    TTableCommitGroup group(Group());
    Step();
  }
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(tables["A.DB"]->RecordCount(), 1);
}

// A file already in a transaction takes the group's step as a savepoint, rolled back when
// another file fails; what the enclosing transaction wrote before stays to it.
TEST_F(TableCommitGroupTest, AFileInAnEnclosingTransactionIsLeftToIt) {
  TTable& a = *tables["A.DB"];
  TTableTransaction outer(a);
  Add(a, 500, 0, 500);
  {
    TTableCommitGroup group(Group());
    Step();
    CommitFault fault("B.DB");
    EXPECT_THROW(group.Commit(), ETableError);
    EXPECT_TRUE(group.Intact());
  }
  a.First();
  EXPECT_EQ(Walk(a), std::vector<int>({1, 500}));
  outer.Commit();
  EXPECT_EQ(tables["B.DB"]->RecordCount(), 1);
}
