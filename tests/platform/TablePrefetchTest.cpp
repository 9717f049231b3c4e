// Table files read ahead on a thread of their own: the opens that follow see the same tables
// and the same failures as without.
#include "platform/TablePrefetch.h"

#include <gtest/gtest.h>

#include <map>
#include <chrono>
#include <future>
#include <thread>

#include "platform/Table.h"
#include "platform/TableImpl.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

void CreateFilled(const fs::path& folder, const std::string& name, int rows) {
  TTable t(folder, name);
  t.AddFieldDef("ID", TFieldType::Integer, 0, true);
  t.AddFieldDef("LINE", TFieldType::Integer);
  t.AddFieldDef("TEXT", TFieldType::String, 40);
  t.CreateTable();
  t.AddIndex("", "ID", ixPrimary | ixUnique);
  t.AddIndex("I_LINE", "LINE;ID");
  t.Open();
  TTableTransaction pass(t);
  for (int i = 1; i <= rows; ++i) {
    t.Insert();
    t.FieldByName("ID").SetAsInteger(i);
    t.FieldByName("LINE").SetAsInteger(rows - i);
    t.FieldByName("TEXT").SetAsString("row " + std::to_string(i) + std::string(30, 'x'));
    t.Post();
  }
  pass.Commit();
}

// Fields, indexes and records of the table as its cursor sees them, in index order.
std::string Contents(const fs::path& folder, const std::string& name) {
  TTable t(folder, name);
  t.SetIndexName("I_LINE");
  t.Open();
  std::string out;
  for (const TFieldDef& f : t.FieldDefs())
    out += f.Name + ":" + std::to_string(static_cast<int>(f.DataType)) + ":" + std::to_string(f.Size) +
           (f.Required ? "!" : "") + ";";
  for (const TIndexDef& ix : t.IndexDefs())
    out += "[" + ix.Name + "|" + ix.Fields + "|" + std::to_string(ix.Options) + "]";
  for (t.First(); !t.Eof(); t.Next()) {
    out += "\n";
    for (std::size_t i = 0; i < t.FieldDefs().size(); ++i) out += t.Fields(static_cast<int>(i)).AsString() + ",";
  }
  return out;
}

std::string OpenFailure(const fs::path& folder, const std::string& name) {
  try {
    TTable t(folder, name);
    t.Open();
  } catch (const ETableError& e) {
    return e.what();
  }
  return "";
}

// The names and bytes of the folder's files.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = testsupport::ReadFile(e.path());
  return files;
}

// count copies T0.DB... of a table of 2,000 rows, beside it as BIG.DB.
std::vector<fs::path> BigCopies(const TempDir& dir, int count) {
  CreateFilled(dir.Path(), "BIG.DB", 2000);
  std::vector<fs::path> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back(dir / ("T" + std::to_string(i) + ".DB"));
    fs::copy_file(dir / "BIG.DB", paths.back());
  }
  return paths;
}

bool InUse(const fs::path& folder, const std::string& name) {
  TTable t(folder, name);
  t.AddFieldDef("ID", TFieldType::Integer);
  try {
    t.CreateTable();
  } catch (const ETableError& e) {
    return std::string(e.what()).find("in use") != std::string::npos;
  }
  return false;
}

}  // namespace

TEST(TablePrefetch, TheTablesOpenAsTheyDoWithout) {
  TempDir dir;
  CreateFilled(dir.Path(), "A.DB", 3);
  CreateFilled(dir.Path(), "B.DB", 300);
  const std::string a = Contents(dir.Path(), "A.DB"), b = Contents(dir.Path(), "B.DB");
  ASSERT_NE(a.find("row 3"), std::string::npos);
  for (bool wait : {true, false}) {
    SCOPED_TRACE(wait);
    {
      TTablePrefetch prefetch({dir / "A.DB", dir / "B.DB"});
      if (wait) {
        const auto files = Files(dir.Path());
        prefetch.Wait();
        EXPECT_EQ(Files(dir.Path()), files);  // read, nothing written
        EXPECT_TRUE(InUse(dir.Path(), "A.DB"));  // held until the prefetch goes
      }
      EXPECT_EQ(Contents(dir.Path(), "B.DB"), b);
      EXPECT_EQ(Contents(dir.Path(), "A.DB"), a);
    }
    EXPECT_FALSE(InUse(dir.Path(), "A.DB"));  // the file is let go with the prefetch
    CreateFilled(dir.Path(), "A.DB", 3);
  }
}

TEST(TablePrefetch, AFileThatCannotOpenFailsAsItDoesWithout) {
  const struct {
    const char* what;
    void (*spoil)(const fs::path& file);
  } cases[] = {
      {"missing", [](const fs::path& file) { fs::remove(file); }},
      {"no database", [](const fs::path& file) { testsupport::WriteFile(file, "this is no table"); }},
      {"foreign database", [](const fs::path& file) { testsupport::RunSql(file, "PRAGMA application_id=7;"); }},
      {"foreign object", [](const fs::path& file) { testsupport::RunSql(file, "CREATE VIEW v AS SELECT 1;"); }},
      {"damaged pages", [](const fs::path& file) { testsupport::Scribble(file, 4096 + 8, 600); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool wait : {true, false}) {
      TempDir dir;
      CreateFilled(dir.Path(), "GOOD.DB", 5);
      CreateFilled(dir.Path(), "T.DB", 200);
      c.spoil(dir / "T.DB");
      const std::string without = OpenFailure(dir.Path(), "T.DB");
      ASSERT_NE(without, "");
      const std::string good = Contents(dir.Path(), "GOOD.DB");
      TTablePrefetch prefetch({dir / "T.DB", dir / "GOOD.DB"});
      if (wait) prefetch.Wait();
      EXPECT_EQ(OpenFailure(dir.Path(), "T.DB"), without);
      EXPECT_EQ(Contents(dir.Path(), "GOOD.DB"), good);
    }
  }
  TempDir dir;
  TTablePrefetch prefetch({dir / "NONE.DB"});
  prefetch.Wait();
  EXPECT_EQ(OpenFailure(dir.Path(), "NONE.DB"), "Table NONE.DB not found");
}

// A journal beside the file is rolled back by its first read; a file in WAL mode gets side
// files and is rewritten by the open. The open does that, when it comes to the file.
TEST(TablePrefetch, AFileThatAReadWouldWriteIsLeftToTheOpen) {
  const struct {
    const char* what;
    void (*prepare)(const fs::path& file);
  } cases[] = {
      {"journal", [](const fs::path& file) { testsupport::WriteFile(file.string() + "-journal", "journal"); }},
      {"wal", [](const fs::path& file) { testsupport::RunSql(file, "PRAGMA journal_mode=WAL;"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    CreateFilled(dir.Path(), "T.DB", 5);
    c.prepare(dir / "T.DB");
    const auto files = Files(dir.Path());
    TTablePrefetch prefetch({dir / "T.DB"});
    prefetch.Wait();
    EXPECT_EQ(Files(dir.Path()), files);
    EXPECT_FALSE(InUse(dir.Path(), "T.DB"));
  }
}

// On its own thread, or by a thread reading the rest while the owner lets it go.
TEST(TablePrefetch, GoingWhileItReadsWaitsForItAndLetsTheFilesGo) {
  TempDir dir;
  const std::vector<fs::path> paths = BigCopies(dir, 8);
  for (int round = 0; round < 40; ++round) {
    if (round % 2) {
      std::thread rest;
      std::promise<void> begun;
      {
        TTablePrefetch prefetch(paths, TTablePrefetch::TStart::ByCaller);
        rest = std::thread([&] { prefetch.TakeRest(paths, [&] { begun.set_value(); }); });
        begun.get_future().wait();
        std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
      }
      rest.join();
    } else {
      TTablePrefetch prefetch(paths);
    }
    for (int i = 0; i < 8; ++i) ASSERT_FALSE(InUse(dir.Path(), "T" + std::to_string(i) + ".DB")) << i;
    for (int i = 0; i < 8; ++i) {
      fs::remove(paths[static_cast<std::size_t>(i)]);
      fs::copy_file(dir / "BIG.DB", paths[static_cast<std::size_t>(i)]);
    }
  }
}

// Read by whichever thread has time: of the files written, the largest first, each once, and one
// that cannot be read not again until the rest; the rest at the end, the largest first too. Each
// read ends with the caller's own work on the file before any other cursor can have it. A cancel
// lets every file go and reads nothing more.
TEST(TablePrefetch, ByTheCallersThreadsEachFileOnceTheLargestFirst) {
  TempDir dir;
  for (const char* name : {"A.DB", "B.DB", "C.DB", "E.DB", "F.DB", "OTHER.DB"}) CreateFilled(dir.Path(), name, 20);
  CreateFilled(dir.Path(), "D.DB", 300);
  const std::string a = Contents(dir.Path(), "A.DB");
  std::vector<std::string> read;
  const char* const list[] = {"A.DB", "B.DB", "C.DB", "D.DB", "E.DB", "F.DB"};
  {
    std::vector<fs::path> paths;
    for (const char* name : list) paths.push_back(dir / name);
    TTablePrefetch prefetch(paths, TTablePrefetch::TStart::ByCaller);
    prefetch.SetAfterRead([&](const fs::path& path, const TTable& table) {
      EXPECT_EQ(TTableFile::AcquireIfIdle(path), nullptr);  // no other cursor can have it yet
      EXPECT_TRUE(table.Active());
      read.push_back(path.filename().string());
      if (path.filename() == "C.DB") throw ETableError("dropped");
    });
    prefetch.TakeNext();  // nothing written yet
    prefetch.Written(dir / "A.DB", 10);
    prefetch.Written(dir / "C.DB", 30);
    prefetch.Written(dir / "B.DB", 20);
    prefetch.Written(dir / "OTHER.DB", 90);  // not on the list
    for (int i = 0; i < 4; ++i) prefetch.TakeNext();
    EXPECT_EQ(read, (std::vector<std::string>{"C.DB", "B.DB", "A.DB"}));
    EXPECT_TRUE(InUse(dir.Path(), "C.DB"));  // what the caller's work threw is dropped
    EXPECT_FALSE(InUse(dir.Path(), "OTHER.DB"));
    prefetch.Written(dir / "d.db", 50);  // the list's D.DB by name; this spelling is not on disk
    prefetch.Written(dir / "E.DB", 5);
    prefetch.TakeNext();  // d.db cannot be read
    prefetch.TakeNext();  // so the next one goes
    EXPECT_EQ(read.back(), "E.DB");
    std::thread other([&] { prefetch.TakeRest({dir / "F.DB", dir / "D.DB"}); });
    other.join();
    EXPECT_EQ(read, (std::vector<std::string>{"C.DB", "B.DB", "A.DB", "E.DB", "D.DB", "F.DB"}));
    EXPECT_EQ(Contents(dir.Path(), "A.DB"), a);
    prefetch.Cancel();
    for (const char* name : list) EXPECT_FALSE(InUse(dir.Path(), name)) << name;
    prefetch.Written(dir / "C.DB", 30);
    prefetch.TakeNext();
    prefetch.TakeRest({dir / "C.DB"});
    EXPECT_FALSE(InUse(dir.Path(), "C.DB"));  // nothing after a cancel
    EXPECT_EQ(read.size(), 6u);
  }
  EXPECT_FALSE(InUse(dir.Path(), "A.DB"));
}

// Opens of different files go on side by side; opens of one file at once share one open.
TEST(TablePrefetch, OpensOnManyThreadsShareEachFilesOneOpen) {
  TempDir dir;
  const std::vector<fs::path> paths = BigCopies(dir, 4);
  std::vector<std::shared_ptr<TTableFile>> got(16);
  {
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < got.size(); ++k)
      threads.emplace_back([&, k] { got[k] = TTableFile::Acquire(paths[k % paths.size()]); });
    for (std::thread& t : threads) t.join();
  }
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_TRUE(got[k]);
    EXPECT_EQ(got[k], got[k % paths.size()]) << k;
    EXPECT_EQ(got[k]->Fields().size(), 3u);
  }
  EXPECT_NE(got[0], got[1]);
  EXPECT_TRUE(InUse(dir.Path(), "T2.DB"));
  got.clear();
  EXPECT_FALSE(InUse(dir.Path(), "T2.DB"));
}
