// Saving a work folder: which files go into a document or template, the purge of undo rows,
// left-over table journals, the target check, and saves that fail at each file step.
#include "document/DocumentPack.h"
#include "document/EstimateLayout.h"
#include "document/SampleDocument.h"

#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "foundation/FileHelpers.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <set>
#include <sys/resource.h>

using namespace testsupport;
using vela::TFileStep;
namespace fs = std::filesystem;

namespace {

// Lists an archive's entry names by enumerating it, without extracting. The names come back as
// stored, in Shift-JIS, so an expected name outside ASCII has to be converted before comparing.
// The set drops order.
std::set<std::string> Entries(const fs::path& archive) {
  std::set<std::string> names;
  TArchiver a;
  a.SetFileName(archive);
  a.OnEnumeration = [&](TArchiverRoot*, const TFileEntry& e) { names.insert(e.Name); };
  a.Open();
  a.Enumerate();
  a.Close();
  return names;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keys are paths relative to the folder, so nested files count too. An empty folder leaves no
  // key, and its loss would not show in a comparison.
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path());
  return files;
}

// Counts regular files directly in the folder, not below it. After a save into the target's
// folder, 1 means the target alone is there; a temporary file left behind would make it 2.
int FilesIn(const fs::path& folder) {
  int n = 0;
  for (auto& e : fs::directory_iterator(folder)) n += e.is_regular_file();
  return n;
}

// Needs an open table. An `undo` of 0 makes a normal row; the tests use negative values for rows
// that a purge should remove.
void AddRecord(vela::TTable& t, int id, int undo) {
  t.Insert();
  t.FieldByName("ID").SetAsInteger(id);
  for (const char* f : {"PARENT", "ATTR"}) t.FieldByName(f).SetAsInteger(0);
  t.FieldByName("LINE").SetAsInteger(id);
  t.FieldByName("IDLINK").SetAsInteger(-1);
  t.FieldByName("UNDO").SetAsInteger(undo);
  t.Post();
}

// The index on ID makes the result ascending whatever the insertion order, so `back()` is the
// highest ID. The tests rely on that.
std::vector<int> Ids(const fs::path& folder, const char* table) {
  vela::TTable t(folder, table);
  t.SetIndexFieldNames("ID");
  t.Open();
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("ID").AsInteger());
  return ids;
}

// A hook that fails the n-th time a step is reached on a file beside `target`.
class StepFault {
 public:
  // The lambda copies the arguments, which end with the constructor, but counts through `this`, so
  // the object must stay where it was built while the hook is installed.
  StepFault(TFileStep step, int nth, fs::path folder, int error = ENOSPC) {
    old_ = vela::SetFileFaultHook([=, this](TFileStep s, const fs::path& p) {
      // Paths are compared as written, not resolved: `folder` must be spelled as the save spells
      // the parent of its temporary file, or nothing is counted and no step fails.
      if (s != step || p.parent_path() != folder) return 0;
      // Just the n-th matching step fails. With nth 3, the third write gets the error and a fourth
      // would pass, so clean-up after the failure is not disturbed.
      return ++seen_ == nth ? error : 0;
    });
  }
  // Puts the earlier hook back, so a fault declared inside a loop body is gone before the next
  // round installs its own.
  ~StepFault() { vela::SetFileFaultHook(std::move(old_)); }
  int Seen() const { return seen_; }

 private:
  vela::TFileFaultHook old_;
  int seen_ = 0;
};

// The tests expect this text when building the archive fails, and the next one when the finished
// file cannot be synced, renamed or put over a read-only target.
const char* kCannotSave = "ファイルを保存できません。ディスクを確認してください。";
const char* kCannotWrite = "データを書き込めません。ディスクを確認してください。";

}  // namespace

TEST(DocumentPack, DocumentAndTemplateFilesByName) {
  // The last rows test Shift-JIS handling. The second byte of both 表 and ソ is 0x5C, the code of a
  // backslash. 表.VQM must pass although it contains that byte, while ソ\X.VQV must fail because a
  // real separator follows the character.
  struct TCase {
    const char* Name;
    bool Document, Template;
  } cases[] = {
      {"MITDATA.DB", true, false},      {"tandata.db", true, false},       {"SYNDATA.PX", true, false},
      {"ATTRIB.DB", true, true},        {"VELAINFO.VLZ", true, true},      {"MITDEFINE.VQV", true, true},
      {"見積.vqm", true, true},          {"REF.VQT", true, true},           {"SHEET.VQS", true, true},
      {"LOGO.JPG", true, true},         {"logo.png", true, true},          {"LOGO.BMP", true, true},
      {"MITDATA.DB-journal", false, false}, {"ATTRIB.DB-JOURNAL", false, false}, {"MITDATA.DB-wal", false, false},
      {"MITUNDO.UND", false, false},    {"LAYUNDO.UND", false, false},     {"NOTES.TXT", false, false},
      {"MITDATA", true, false},         {"SUB\\X.VQV", false, false},      {".VQV", true, true},
      {"表.VQM", true, true},            {"ソ\\X.VQV", false, false},
  };
  for (const TCase& c : cases) {
    const std::string name = SJ(c.Name);
    EXPECT_EQ(IsDocumentFileName(name), c.Document) << c.Name;
    EXPECT_EQ(IsTemplateFileName(name), c.Template) << c.Name;
    TFileEntry e;
    e.Name = name;
    // Starts as the opposite of the expected answer, so a callback that leaves the flag untouched
    // fails the check.
    bool accept = !c.Document;
    AcceptDocumentFile(nullptr, e, accept);
    EXPECT_EQ(accept, c.Document) << c.Name;
    accept = !c.Template;
    AcceptTemplateFile(nullptr, e, accept);
    EXPECT_EQ(accept, c.Template) << c.Name;
  }
}

TEST(DocumentPack, PurgeKeepsTheHighestReferenceIdSoNoLinkedIdIsIssuedAgain) {
  TempDir dir;
  // The purge works on all three tables and fails if one is missing, as the end of this test
  // shows, so SYNDATA.DB is created even though it stays empty.
  for (const char* name : {"MITDATA.DB", "TANDATA.DB", "SYNDATA.DB"}) ASSERT_TRUE(CreateSheetTable(dir.Path(), name));
  for (const char* name : {"MITDATA.DB", "TANDATA.DB"}) {
    vela::TTable t(dir.Path(), name);
    t.Open();
    // Row 3 gets UNDO -2, row 5 gets -1, the others 0. Both marked rows are due for purging, but 5
    // is also the highest ID, the one case where the keep argument matters.
    for (int id = 1; id <= 5; ++id) AddRecord(t, id, id == 3 ? -2 : id == 5 ? -1 : 0);
  }
  std::string error;
  // Read before the purge. Afterwards, without a row to keep, the highest ID would be 4 and the
  // next record would get 5 again, which an existing link may still name.
  const int keepTan = HighestRecordId(dir.Path(), "TANDATA.DB", &error);
  const int keepSyn = HighestRecordId(dir.Path(), "SYNDATA.DB", &error);
  EXPECT_EQ(keepTan, 5);
  EXPECT_EQ(keepSyn, 0);  // an empty table: no record has it
  // The -1 for the document table matches no record, so its row 5 goes, while `keepTan` saves row
  // 5 of TANDATA.DB.
  ASSERT_TRUE(PurgeUndoRows(dir.Path(), -1, keepTan, keepSyn, &error)) << error;
  EXPECT_EQ(Ids(dir.Path(), "TANDATA.DB"), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(HighestRecordId(dir.Path(), "TANDATA.DB") + 1, 6);
  // The document table, which no link names, keeps none.
  EXPECT_EQ(Ids(dir.Path(), "MITDATA.DB"), (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(Ids(dir.Path(), "SYNDATA.DB").empty());

  fs::remove(dir / "SYNDATA.DB");
  EXPECT_FALSE(PurgeUndoRows(dir.Path(), -1, -1, -1, &error));
  EXPECT_NE(error.find("SYNDATA.DB"), std::string::npos) << error;
  // A table that cannot be read gives -1, distinct from the 0 of an empty one.
  EXPECT_EQ(HighestRecordId(dir.Path(), "SYNDATA.DB"), -1);
}

class DocumentPackSave : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(BuildSampleWorkFolder(work, &error)) << error;
    // What a work folder also holds: undo files, a layout, a picture, a stray file, a folder.
    for (const char* name : {"TITLUNDO.UND", "MITUNDO.UND", "LAYUNDO.UND", "NOTES.TXT", "PLAN.VQM", "LOGO.PNG"})
      WriteFile(work / name, name);
    // X.VQV would be accepted by its name at the top level. Its absence from the archive shows
    // that packing does not descend into subfolders.
    fs::create_directory(work / "SUB");
    WriteFile(work / "SUB" / "X.VQV", "x");
    fs::create_directory(work / "EMPTY");
    // The target gets a folder of its own, so counting files there sees just the saved file and
    // any temporary beside it.
    fs::create_directory(target.parent_path());
  }

  TempDir dir;
  fs::path work = dir / "work";
  fs::path target = dir / "docs" / "SAMPLE.VLQ";
  vela::ScriptedMessages messages;
  CapturedLog log;  // each refused save leaves its reason
};

TEST_F(DocumentPackSave, TheArchivesHoldExactlyTheirFiles) {
  ASSERT_TRUE(SaveWorkFolder(work, target));
  EXPECT_TRUE(messages.Shown().empty());
  const std::set<std::string> common = {"ATTRIB.DB",     "FONT.VQV",      "FORMAT.VQV",    "LOGO.PNG",
                                        "MITDEFINE.VQV", "MITEXTENT.VQV", "MITTITLE.VQV",  "PERCENT.VQV",
                                        "PLAN.VQM",      "SYNDEFINE.VQV", "SYNEXTENT.VQV", "TANDEFINE.VQV",
                                        "TANEXTENT.VQV", "VELAINFO.VLZ", vela::SjisFromUtf8(kEstimateLayoutFile)};
  std::set<std::string> document = common;
  document.insert({"MITDATA.DB", "TANDATA.DB", "SYNDATA.DB"});
  EXPECT_EQ(Entries(target), document);
  EXPECT_EQ(FilesIn(target.parent_path()), 1);  // no temporary file stays

  const fs::path tmpl = dir / "docs" / "SAMPLE.VQL";
  TPackOptions options;
  options.Kind = TPackKind::Template;
  ASSERT_TRUE(SaveWorkFolder(work, tmpl, options));
  EXPECT_EQ(Entries(tmpl), common);
}

TEST_F(DocumentPackSave, AFailureAtAnyStepLeavesTheOldFileAndTheWorkFolder) {
  WriteFile(target, "the old document");
  const auto before = Snapshot(work);
  // Every write of the archive in turn, then the sync and the rename.
  int writes = 0;
  // Each round fails one write later, until a save needs fewer than `nth` writes and succeeds. If
  // an archive took 12 writes, rounds 1 to 12 would fail, round 13 would succeed and `writes`
  // would be 12.
  for (int nth = 1;; ++nth) {
    messages.Clear();
    StepFault fault(TFileStep::Write, nth, target.parent_path());
    if (SaveWorkFolder(work, target)) {
      writes = nth - 1;
      break;
    }
    ASSERT_FALSE(messages.Shown().empty());
    EXPECT_EQ(U8(messages.Shown().back().text), kCannotSave) << nth;
    EXPECT_EQ(ReadFile(target), "the old document") << nth;
    EXPECT_EQ(FilesIn(target.parent_path()), 1) << nth;
    // Stops the loop if saves keep failing for a reason other than the injected fault.
    ASSERT_LT(nth, 10000);
  }
  EXPECT_GT(writes, 10);
  EXPECT_NE(ReadFile(target), "the old document");
  for (TFileStep step : {TFileStep::Sync, TFileStep::Rename}) {
    // The successful save that ended the loop replaced the target, so the old content is written
    // again for each step.
    WriteFile(target, "the old document");
    messages.Clear();
    StepFault fault(step, 1, target.parent_path());
    EXPECT_FALSE(SaveWorkFolder(work, target));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(U8(messages.Shown().back().text), kCannotWrite);
    EXPECT_EQ(ReadFile(target), "the old document");
    EXPECT_EQ(FilesIn(target.parent_path()), 1);
  }
  // The work folder is as it was, and a save puts exactly the archive it wrote in place.
  EXPECT_TRUE(Snapshot(work) == before);
  std::string written;
  // At the sync step the archive is complete but not yet renamed, so this reads the finished
  // temporary file. Returning 0 lets the save go on.
  vela::TFileFaultHook old = vela::SetFileFaultHook([&](TFileStep s, const fs::path& p) {
    if (s == TFileStep::Sync && p.parent_path() == target.parent_path()) written = ReadFile(p);
    return 0;
  });
  const bool saved = SaveWorkFolder(work, target);
  // Restored before the assertion: a failed ASSERT leaves the test at once, and the hook would
  // then refer to locals that no longer exist.
  vela::SetFileFaultHook(std::move(old));
  ASSERT_TRUE(saved);
  EXPECT_GT(written.size(), 1000u);
  EXPECT_TRUE(ReadFile(target) == written);
}

TEST_F(DocumentPackSave, TheArchiveBeingWrittenIsNoStaleFileToAnotherSave) {
  // Another save of the same document clears what killed saves left beside it: not the file
  // this save writes, which it holds locked.
  WriteFile(target, "the old document");
  // Starts at -1 so that a hook never reached is told apart from a clean-up that removed nothing.
  int removed = -1;
  vela::TFileFaultHook old = vela::SetFileFaultHook([&](TFileStep s, const fs::path& p) {
    if (s == TFileStep::Sync && p.parent_path() == target.parent_path()) removed = vela::RemoveStaleTempFiles(target);
    return 0;
  });
  const bool saved = SaveWorkFolder(work, target);
  vela::SetFileFaultHook(std::move(old));
  EXPECT_EQ(removed, 0);
  ASSERT_TRUE(saved);
  EXPECT_NE(ReadFile(target), "the old document");
  EXPECT_EQ(FilesIn(target.parent_path()), 1);
}

TEST_F(DocumentPackSave, AFullDiskKeepsTheOldDocument) {
  WriteFile(target, "the old document");
  // By default this signal ends the process when a write passes the size limit. Ignored, the write
  // fails with EFBIG instead, whose text is looked for in the log below.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Lowers the soft limit alone; with the hard limit unchanged, the process may raise it again
  // without privileges.
  small.rlim_cur = 8192;  // the archive outgrows what the disk still takes
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = SaveWorkFolder(work, target);
  // Lifted before any check, because the limit holds for every file the process writes, including
  // test output sent to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  ASSERT_FALSE(messages.Shown().empty());
  EXPECT_EQ(U8(messages.Shown().back().text), kCannotSave);
  EXPECT_EQ(ReadFile(target), "the old document");
  EXPECT_EQ(FilesIn(target.parent_path()), 1);
  EXPECT_TRUE(log.Has("vela.app", QtWarningMsg, "File too large"));
}

TEST_F(DocumentPackSave, ADocumentIsSavedWithoutItsUndoRowsButTheHighestReferenceId) {
  {
    // The block closes both tables before their IDs are read and the folder is saved.
    vela::TTable tan(work, "TANDATA.DB"), mit(work, "MITDATA.DB");
    tan.SetIndexFieldNames("ID");
    tan.Open();
    mit.Open();
    ASSERT_TRUE(tan.Locate("ID", {2}));
    tan.Edit();
    tan.FieldByName("UNDO").SetAsInteger(-1);
    tan.Post();
    // 900 becomes the highest reference ID and must survive despite its undo mark, while the
    // marked row 2 must go. In the document table 950 is also the highest, yet it is dropped.
    AddRecord(tan, 900, -3);
    AddRecord(mit, 950, -1);
  }
  std::vector<int> tanIds = Ids(work, "TANDATA.DB"), mitIds = Ids(work, "MITDATA.DB");
  ASSERT_TRUE(SaveDocumentFolder(work, target));
  std::erase(tanIds, 2);
  // The list is ascending, so the last entry is the 950 just added.
  mitIds.pop_back();
  TArchiver a;
  a.SetFileName(target);
  a.SetExtractPath(dir / "out");
  a.Open();
  a.ExtractAll();
  a.Close();
  EXPECT_EQ(Ids(dir / "out", "TANDATA.DB"), tanIds);
  EXPECT_EQ(tanIds.back(), 900);
  EXPECT_EQ(Ids(dir / "out", "MITDATA.DB"), mitIds);
}

TEST_F(DocumentPackSave, ALinkedDocumentIsReplacedWhereItLies) {
  fs::create_directory(dir / "real");
  WriteFile(dir / "real" / "DOC.VLQ", "the old document");
  // Renaming a new file onto the link itself would replace the link and leave the real document
  // old. The save has to write and rename beside the file the link points to.
  fs::create_symlink(dir / "real" / "DOC.VLQ", target);
  ASSERT_TRUE(SaveWorkFolder(work, target));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(Entries(dir / "real" / "DOC.VLQ").count("MITDATA.DB"), 1u);
  EXPECT_EQ(FilesIn(dir / "real"), 1);
}

TEST_F(DocumentPackSave, AReadOnlyDocumentStays) {
  WriteFile(target, "the old document");
  // On POSIX a rename depends on the folder's permissions, not the file's, so this mode alone
  // would not stop the target from being replaced.
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_FALSE(SaveWorkFolder(work, target));
  EXPECT_EQ(U8(messages.Shown().back().text), kCannotWrite);
  EXPECT_EQ(ReadFile(target), "the old document");
}

TEST_F(DocumentPackSave, AJournalLeftByACrashIsRolledBackAndNeverPacked) {
  const std::vector<int> ids = Ids(work, "MITDATA.DB");
  {
    // The state a crash leaves: a write pass large enough to reach the table file, cut off
    // before its commit, with the journal beside the table.
    vela::TTable t(work, "MITDATA.DB");
    t.Open();
    vela::TTableTransaction pass(t);
    TBlobCellRecord big;
    big.Kind = 9;
    // 3000 records of 2000 characters make about 6 MB of text in one transaction.
    big.InputText = std::string(2000, 'x');
    for (int id = 1000; id < 4000; ++id) {
      AddRecord(t, id, 0);
      // AddRecord has already posted the row, so it must be opened for editing again before its
      // cell is written.
      t.Edit();
      WriteCellBlob(t.FieldByName("6"), big);
      t.Post();
    }
    ASSERT_TRUE(fs::exists(work / "MITDATA.DB-journal"));
    // Copied while the pass is still open. The table holds uncommitted pages and the journal what
    // is needed to undo them, so the two copies belong together.
    fs::copy_file(work / "MITDATA.DB", dir / "crashed.DB");
    fs::copy_file(work / "MITDATA.DB-journal", dir / "crashed.DB-journal");
    // Held open here, the pass cannot be rolled back from outside: the save refuses.
    std::string error;
    // Packing reports its result and reason to the caller; SaveWorkFolder, called next, turns the
    // same refusal into a message.
    EXPECT_EQ(PackWorkFolder(work, target, {}, &error), TPackResult::TablesUnsettled);
    EXPECT_NE(error.find("MITDATA.DB"), std::string::npos) << error;
    EXPECT_FALSE(SaveWorkFolder(work, target));
    EXPECT_EQ(U8(messages.Shown().back().text), kCannotSave);
    EXPECT_FALSE(fs::exists(target));
    pass.Rollback();
  }
  fs::copy_file(dir / "crashed.DB", work / "MITDATA.DB", fs::copy_options::overwrite_existing);
  // Without an overwrite option this copy throws if a journal is already there, so the rollback
  // above must have removed it.
  fs::copy_file(dir / "crashed.DB-journal", work / "MITDATA.DB-journal");
  ASSERT_TRUE(SaveWorkFolder(work, target));
  EXPECT_FALSE(fs::exists(work / "MITDATA.DB-journal"));
  EXPECT_EQ(Entries(target).count("MITDATA.DB-journal"), 0u);
  TArchiver a;
  a.SetFileName(target);
  a.SetExtractPath(dir / "out");
  a.Open();
  a.ExtractAll();
  a.Close();
  // Equal to the IDs from before the pass: none of 1000 to 3999 reached the archive.
  EXPECT_EQ(Ids(dir / "out", "MITDATA.DB"), ids);
}

TEST(DocumentPack, CheckTargetPathRefusesWithTheMessages) {
  TempDir dir;
  fs::create_directories(dir / "EXTRACT");
  fs::create_directories(dir / "DOC1.VDR");
  fs::create_directories(dir / "DIR.VLQ");
  WriteFile(dir / "OLD.VLQ", "x");
  WriteFile(dir / "OLD.TXT", "x");
  const fs::path caption = dir / "MINE.VLQ";
  // Has to exist so that the path through `sub/..` can be resolved to the window's own file.
  fs::create_directories(dir / "sub");
  // As the main window answers: the window's own file is open too.
  auto openElsewhere = [&](const fs::path& p) { return NamesSameFile(p, dir / "OTHER.VLQ") || NamesSameFile(p, caption); };
  struct TCase {
    fs::path Path;
    // True accepts the document extension, false accepts others such as .CSV. With false, .vlq is
    // refused in lower case too.
    bool ForSaving;
    // 0 scripts no answer, for cases that must end without the question.
    int Answer;  // to the overwrite question
    bool Result;
    const char* Message;  // "" none
  } cases[] = {
      {dir / "EXTRACT" / "A.VLQ", true, 0, false, "指定されたフォルダには作成できません。"},
      {dir / "DOC1.VDR" / "A.VLQ", true, 0, false, "指定されたフォルダには作成できません。"},
      {dir / "DOC1.VDR" / "A.CSV", false, 0, false, "指定されたフォルダには作成できません。"},
      {dir / "OTHER.VLQ", true, 0, false, "指定されたファイルは編集中です。"},
      {dir / "sub" / ".." / "MINE.VLQ", true, 0, true, ""},  // its own file by another name
      {dir / "mine.vlq", true, 0, true, ""},                   // another file beside it
      {dir / "NEW.TXT", true, 0, false, "指定された拡張子は無効です。"},
      {dir / "NEW.vlq", false, 0, false, "指定された拡張子は無効です。"},
      {dir / "NEW.VLZ", false, 0, false, "指定された拡張子は無効です。"},
      {dir / "NEW.VLQ", true, 0, true, ""},
      {dir / "NEW.CSV", false, 0, true, ""},
      {dir / "OLD.VLQ", true, vela::mrYes, true, "データが存在します。上書保存しますか？"},
      {dir / "OLD.VLQ", true, vela::mrNo, false, "データが存在します。上書保存しますか？"},
      {dir / "OLD.TXT", false, vela::mrYes, true, "データが存在します。上書保存しますか？"},
      {dir / "DIR.VLQ", true, 0, false, "指定されたファイルにはアクセスできません！"},
  };
  for (const TCase& c : cases) {
    vela::ScriptedMessages messages;
    if (c.Answer) messages.Answer(c.Answer);
    EXPECT_EQ(CheckTargetPath(c.Path, c.ForSaving, caption, openElsewhere), c.Result) << c.Path;
    if (*c.Message == 0) {
      EXPECT_TRUE(messages.Shown().empty()) << c.Path;
    } else {
      // Exactly one message: a refusal must come instead of the overwrite question, as for
      // DIR.VLQ, which exists but is a folder.
      ASSERT_EQ(messages.Shown().size(), 1u) << c.Path;
      EXPECT_EQ(U8(messages.Shown()[0].text), c.Message) << c.Path;
    }
  }
}
