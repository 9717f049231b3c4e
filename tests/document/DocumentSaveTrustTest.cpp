// A save never puts a damaged table in place of a sound document: a table that fails the check,
// or is found damaged by a read or write past it, stops the save with its name, the document
// file as it was. A disk that fills while the archive is written stops the save once.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "container/Archiver.h"
#include "document/DocumentPack.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "support/TableDamage.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>

using namespace docmodel;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr const char* kCannotSave = "ファイルを保存できません。ディスクを確認してください。";

std::string Refused(const std::string& table) {
  return "データファイル「" + table + "」に異常があります。\r\n\r\n保存を中止しました。";
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Garbage over two pages in the middle of the file, as a stray write or a bad disk leaves it.
void DamageMiddlePages(const fs::path& file) {
  std::string bytes = ReadFile(file);
  const std::size_t from = bytes.size() / 2 / 4096 * 4096;
  for (std::size_t i = from; i < from + 8192 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  WriteFile(file, bytes);
}

// The document file loads: it holds every table sound.
void ExpectLoads(const fs::path& file, const fs::path& folder) {
  TDocumentHost host;
  TDocument again;
  EXPECT_TRUE(again.Load(Extracted(file, folder), TOpenMode::DocumentFile, host));
}

// Hides the reference and extended areas, as a window does until they are wanted.
struct TDocumentAreaHost : TDocumentHost {
  bool ReadsAreaLater(int area) override { return area != arMit; }
};

struct TSaved {
  TempDir dir;
  fs::path work, file;
  std::string stored;  // the document file as saved sound
  TDocumentAreaHost host;
  TDocument doc;
  TDBSheet* top = nullptr;

  // The sample saved once and loaded with its top level held. before: what happens to the work
  // folder before it is loaded.
  void Open(const std::function<void(const fs::path& work)>& before = {}) {
    work = SampleFolder(dir.Path());
    file = dir / "SAMPLE.VLQ";
    ASSERT_TRUE(SaveWorkFolder(work, file));
    stored = ReadFile(file);
    if (before) before(work);
    ASSERT_TRUE(doc.Load(work, TOpenMode::DocumentFile, host));
    top = HoldLevel(doc, arMit, 0);
    ASSERT_NE(top, nullptr);
  }
  bool Type(const std::string& text) { return EnterCell(*top, top->FixedRows(), kFixedCols + sfName, text); }
  TSaveResult Save() {
    ReleaseLevels(doc, arMit);
    EXPECT_TRUE(doc.FlushSideFiles(true));
    return doc.Save(file, {}, host);
  }
};

// A table damaged by an ordinary write after the load: the save's check finds it, whichever
// area it belongs to, shown or not.
TEST(DocumentSaveTrust, ATableThatFailsTheCheckIsNamedAndTheDocumentFileKept) {
  for (const char* table : {kAreaFiles[arTan].Table, kAreaFiles[arMit].Table, kAttribTableFile}) {
    SCOPED_TRACE(table);
    vela::ScriptedMessages msgs;
    TSaved s;
    s.Open();
    ASSERT_TRUE(s.Type("typed"));
    DamageMiddlePages(s.work / table);
    EXPECT_EQ(s.Save(), TSaveResult::Failed);
    ASSERT_EQ(msgs.Texts().size(), 1u);
    EXPECT_EQ(msgs.Texts()[0], Refused(table));
    EXPECT_TRUE(ReadFile(s.file) == s.stored);
    EXPECT_EQ(Names(s.dir.Path()), (std::set<std::string>{kCheckedArchivesFile, "SAMPLE.VDR", "SAMPLE.VLQ"}))
        << "no file left beside";
    EXPECT_TRUE(s.doc.Modified());
    ExpectLoads(s.file, s.dir / "AGAIN.VDR");
  }
}

// Damage past the check, where the table is known sound: the read or write that meets it tells
// the damage (not a full disk), and the save that follows checks that table and stops.
TEST(DocumentSaveTrust, DamageMetPastTheCheckIsToldAsDamageAndStopsTheSave) {
  struct TCase {
    const char* What;
    const char* Table;
    bool ByTheLoad;  // damaged before the load (a hidden area's table), else before a typed cell
    const char* Told;  // the notice of the typed cell's write, or null
  };
  const TCase cases[] = {
      {"the typed table", kAreaFiles[arMit].Table, false,
       "作業フォルダのデータファイル「MITDATA.DB」に異常があります。入力したデータを書き込めません。"},
      {"a hidden area's table, read by the save", kAreaFiles[arTan].Table, true, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    vela::ScriptedMessages msgs;
    TSaved s;
    s.Open([&](const fs::path& work) {
      if (c.ByTheLoad) testsupport::DamageBelowTheFileSystem(work / c.Table);
    });
    if (!c.ByTheLoad) testsupport::DamageBelowTheFileSystem(s.work / c.Table);
    (void)s.Type("typed");
    std::vector<std::string> told = msgs.Texts();
    if (c.Told) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].rfind(c.Told, 0), 0u) << told[0];
      EXPECT_NE(told[0].find(s.work.string()), std::string::npos);
      EXPECT_EQ(s.doc.DamagedTable(), c.Table);
    } else {
      EXPECT_TRUE(told.empty());
    }
    msgs.Clear();
    EXPECT_EQ(s.Save(), TSaveResult::Failed);
    told = msgs.Texts();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), Refused(c.Table));
    for (const std::string& t : told) EXPECT_EQ(t.find("ディスク"), std::string::npos) << t;
    EXPECT_TRUE(ReadFile(s.file) == s.stored);
  }
}

// A small disk of its own, unmounted at the end; the test is skipped where none can be mounted.
struct TSmallDisk {
  TempDir at;
  bool mounted = false;
  explicit TSmallDisk(const char* size) {
    mounted = mount("tmpfs", at.Path().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    if (mounted) umount2(at.Path().c_str(), MNT_DETACH);
  }
  // Fills the disk up to `left` free bytes.
  void LeaveFree(std::uintmax_t left) const {
    struct statvfs st {};
    ASSERT_EQ(statvfs(at.Path().c_str(), &st), 0);
    const std::uintmax_t free = static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
    ASSERT_GT(free, left);
    WriteFile(at / "FILL", std::string(free - left, 'f'));
  }
};

// Too little room beside the document: the save stops with its failure text alone, not one
// question for each file of the work folder first.
TEST(DocumentSaveTrust, AFullDiskBesideTheDocumentStopsTheSaveAtOnce) {
  TSmallDisk disk("2m");
  if (!disk.mounted) GTEST_SKIP() << "no small disk to fill: " << std::strerror(errno);
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  const fs::path target = disk.at / "SAMPLE.VLQ";
  WriteFile(target, "the old document");
  disk.LeaveFree(70 * 1024);
  vela::ScriptedMessages msgs;
  for (int i = 0; i < 20; ++i) msgs.Answer(vela::mrYes);
  EXPECT_FALSE(SaveWorkFolder(work, target));
  const std::vector<std::string> told = msgs.Texts();
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  EXPECT_EQ(told[0], kCannotSave);
  EXPECT_EQ(ReadFile(target), "the old document");
  EXPECT_EQ(Names(disk.at.Path()), (std::set<std::string>{"FILL", "SAMPLE.VLQ"})) << "no file left beside";
}

}  // namespace
