// A transaction that SQLite ends itself (a write that cannot reach the disk rolls all of it
// back): what the transaction objects still open stand for is gone, and no later write may be
// committed on its own.
#include "platform/Table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "support/TableSample.h"
#include "support/TestSupport.h"

using namespace vela;
using namespace tablesample;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(TableLostTransaction, AWriteAfterTheDatabasesOwnRollbackIsRefused) {
  TempDir dir;
  CreateSample(dir.Path());
  TTable t(dir.Path(), "T.DB");
  t.Open();
  {
    TTableTransaction tx(t);
    for (int i = 1; i <= 2000; ++i) Add(t, i, 0, i, "a");
    tx.Commit();
  }
  const std::string before = ReadFile(dir / "T.DB");
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  {
    TTableTransaction outer(t);
    TTableTransaction inner(t);
    // Every record rewritten: the journal takes the pages as they were and outgrows the limit.
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
      for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName("CODE").SetAsString("b");
        t.Post();
      }
    } catch (const ETableError&) {
      failed = true;
      t.Cancel();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(failed);
    EXPECT_THROW(Add(t, 5000, 0, 5000), ETableError);
    t.Cancel();
    EXPECT_THROW(TTableTransaction again(t), ETableError);
    EXPECT_THROW(inner.Rollback(), ETableError);
    EXPECT_THROW(outer.Commit(), ETableError);
  }
  EXPECT_TRUE(ReadFile(dir / "T.DB") == before) << "the table file changed";
  EXPECT_EQ(CountOnDisk(dir / "T.DB"), 2000);
  // Once the transaction has ended the file takes writes again.
  Add(t, 5000, 0, 5000);
  EXPECT_EQ(CountOnDisk(dir / "T.DB"), 2001);
}
