/*
 * Checks the file helpers: finding names regardless of case, emptying folders, and replacing a
 * file so that a failure leaves the old content in place. A replace writes a temporary file beside
 * the target, syncs it and renames it over the target; the tests make each step fail through a
 * hook and count the files left behind. Temporary files of a dead writer are told from live ones
 * by a lock. One test covers scripted message answers.
 */
#include "platform/Files.h"
#include "platform/MessageService.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace vela;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(Files, NativePathFindsPartsIgnoringCase) {
  TempDir root;
  fs::create_directory(root / "MASTER");
  WriteFile(root / "MASTER" / "SYSENV.VQV", "x");
  // The backslash separates parts, and each part is looked up in the folder found so far.
  EXPECT_EQ(NativePath(root.Path(), "MASTER\\SYSENV.VQV"), root / "MASTER" / "SYSENV.VQV");
  EXPECT_EQ(NativePath(root.Path(), "master\\sysenv.vqv"), root / "MASTER" / "SYSENV.VQV");
  // A part that does not exist yet is used as written.
  EXPECT_EQ(NativePath(root.Path(), "Master\\NEW.TXT"), root / "MASTER" / "NEW.TXT");
  EXPECT_EQ(FindIgnoringCase(root.Path(), "nothing"), std::nullopt);
}

// Many names from one listing: each as NativePath finds it on its own.
TEST(Files, NativePathsFindEachNameAsNativePathDoes) {
  TempDir root;
  WriteFile(root / "TITLUNDO.UND", "x");
  WriteFile(root / "mitundo.und", "x");
  const std::vector<std::string_view> names{"TITLUNDO.UND", "MITUNDO.UND", "TANUNDO.UND", "titlundo.und"};
  const std::vector<fs::path> found = NativePaths(root.Path(), names);
  ASSERT_EQ(found.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(found[i], NativePath(root.Path(), names[i])) << names[i];
  EXPECT_EQ(found[1], root / "mitundo.und");
  EXPECT_EQ(found[2], root / "TANUNDO.UND");  // missing: as written
  // A folder that cannot be listed gives no error, just the names as written.
  EXPECT_EQ(NativePaths(root / "gone", {"A.UND"}), std::vector<fs::path>{root / "gone" / "A.UND"});
}

TEST(Files, ClearAndRemoveFolder) {
  TempDir root;
  fs::path a = root / "a";
  fs::create_directories(a / "sub");
  WriteFile(a / "f1", "1");
  WriteFile(a / "sub" / "f2", "2");
  // The call deletes the plain files even when it then fails: f1 is gone, while the sub-folder and
  // its content stay.
  EXPECT_FALSE(RemoveFolderIfEmpty(a));  // a sub-folder keeps it in place
  EXPECT_FALSE(fs::exists(a / "f1"));
  EXPECT_TRUE(fs::exists(a / "sub" / "f2"));
  fs::remove_all(a / "sub");
  EXPECT_TRUE(RemoveFolderIfEmpty(a));
}

TEST(Files, AtomicReplaceKeepsTheOldFileOnFailure) {
  TempDir root;
  fs::path f = root / "SIDE.VQV";
  ASSERT_TRUE(AtomicReplace(f, "old"));
  EXPECT_EQ(ReadFile(f), "old");
  ASSERT_TRUE(AtomicReplace(f, "new content"));
  EXPECT_EQ(ReadFile(f), "new content");

  std::string err;
  // The callback fills the new content and then fails. Its half never reaches the file, and the
  // text of the exception becomes the error message.
  EXPECT_FALSE(AtomicReplaceWith(f, [](std::string& out) {
    out = "half";
    throw std::runtime_error("disk full");
  }, &err));
  EXPECT_EQ(err, "disk full");
  EXPECT_EQ(ReadFile(f), "new content");

  // The rename fails over a folder: nothing changes and no temporary file is left.
  fs::create_directory(root / "DIR");
  WriteFile(root / "DIR" / "keep", "k");
  EXPECT_FALSE(AtomicReplace(root / "DIR", "x", &err));
  EXPECT_FALSE(err.empty());
  // A missing parent folder is not created.
  EXPECT_FALSE(AtomicReplace(root / "missing" / "x", "x"));
  // Only the top level is counted, so "keep" in DIR does not add to it and SIDE.VQV is the one
  // file expected.
  int files = 0;
  for (auto& e : fs::directory_iterator(root.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

namespace {

// A hook that fails one step once, for as long as it lives.
class FailStep {
 public:
  // The hook returns an errno value for the step to fail with, or 0 to let it go on. The previous
  // hook is kept and comes back with the destructor.
  explicit FailStep(TFileStep step) {
    old_ = SetFileFaultHook([step](TFileStep s, const fs::path&) { return s == step ? ENOSPC : 0; });
  }
  ~FailStep() { SetFileFaultHook(std::move(old_)); }

 private:
  TFileFaultHook old_;
};

// Hidden names are counted too, so a temporary file that was left behind shows up.
int RegularFiles(const fs::path& folder) {
  int files = 0;
  for (auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
  return files;
}

}  // namespace

TEST(Files, AFailedStepOfAReplaceLeavesTheOldFileAndNoTemporary) {
  for (TFileStep step : {TFileStep::Write, TFileStep::Sync, TFileStep::Rename}) {
    TempDir root;
    const fs::path f = root / "DOC.VLQ";
    WriteFile(f, "old");
    // Read and write for the owner and read for the group, so that a replace that ignored the old
    // file's permissions could show at the end.
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string err;
    {
      FailStep fail(step);
      EXPECT_FALSE(AtomicReplace(f, "new", &err)) << static_cast<int>(step);
      EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFile(f), "old");
    EXPECT_EQ(RegularFiles(root.Path()), 1);

    // The same replace in two stages: the caller fills the temporary file itself and then commits
    // it. The file must lie in the target's folder, because a rename is atomic only within one
    // file system.
    auto tmp = MakeTempFileBeside(f, &err);
    ASSERT_TRUE(tmp) << err;
    EXPECT_EQ(tmp->parent_path(), f.parent_path());
    WriteFile(*tmp, "written");
    // The write is done by the test itself here, so a commit can fail only in the sync or the
    // rename.
    if (step != TFileStep::Write) {
      FailStep fail(step);
      EXPECT_FALSE(CommitReplace(*tmp, f, &err));
      EXPECT_EQ(ReadFile(f), "old");
      EXPECT_EQ(RegularFiles(root.Path()), 1);  // the written file is gone
      // The failed commit has deleted the temporary file, so the retry needs a new one.
      tmp = MakeTempFileBeside(f, &err);
      WriteFile(*tmp, "written");
    }
    ASSERT_TRUE(CommitReplace(*tmp, f, &err)) << err;
    EXPECT_EQ(ReadFile(f), "written");
    EXPECT_EQ(RegularFiles(root.Path()), 1);
    // The document keeps the permissions it had.
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
}

TEST(Files, CommitReplaceOfAMissingFileFails) {
  TempDir root;
  std::string err;
  EXPECT_FALSE(CommitReplace(root / "gone", root / "DOC.VLQ", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(fs::exists(root / "DOC.VLQ"));
}

// Only the exact names of a killed writer go, plain files whose lock nobody holds.
TEST(Files, StaleTempFilesOfTheTargetAreRemovedAndNothingElse) {
  TempDir root;
  const fs::path doc = root / "DOC.VLQ";
  WriteFile(doc, "doc");
  // A name counts when it is a dot, the target's name in the same case, a dot and exactly six
  // letters or digits. Five or seven characters, a hyphen or a missing first dot keep the file.
  struct Case {
    const char* Name;
    bool Removed;
  } cases[] = {
      {".DOC.VLQ.aB3xY9", true},  {".DOC.VLQ.000000", true},   {".DOC.VLQ.bak", false},
      {".OTHER.VLQ.ABC123", false}, {".DOC.VLQ.ABC12", false},  {".DOC.VLQ.ABC1234", false},
      {".DOC.VLQ.AB-123", false},  {"DOC.VLQ.ABC123", false},   {".doc.vlq.ABC123", false},
  };
  for (const Case& c : cases) WriteFile(root / c.Name, "partial");
  fs::create_directory(root / "elsewhere");
  WriteFile(root / "elsewhere" / "x", "x");
  // "Link01" fits the pattern, but a link is no plain file: neither it nor the file it points to
  // may go.
  fs::create_symlink(root / "elsewhere" / "x", root / ".DOC.VLQ.Link01");
  // Written now by this program: held through its lock.
  TFileLock writing;
  std::string err;
  const auto temp = MakeTempFileBeside(doc, &err, &writing);
  ASSERT_TRUE(temp) << err;
  ASSERT_TRUE(writing.Held());
  // The two are the cases marked true. The file being written fits the pattern as well and is
  // spared only by its lock.
  EXPECT_EQ(RemoveStaleTempFiles(doc), 2);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(root / c.Name), !c.Removed) << c.Name;
  EXPECT_TRUE(fs::is_symlink(root / ".DOC.VLQ.Link01"));
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "x"));
  EXPECT_TRUE(fs::exists(*temp));
  EXPECT_EQ(ReadFile(doc), "doc");
  // The writer gone (killed), its file is stale.
  writing.Release();
  EXPECT_EQ(RemoveStaleTempFiles(doc), 1);
  EXPECT_FALSE(fs::exists(*temp));
}

TEST(MessageService, ScriptedAnswersAndRecordsEveryMessage) {
  ScriptedMessages msgs;
  msgs.Answer(mrNo);
  // Uses up the one scripted answer, so the next two messages fall back to the first button.
  EXPECT_EQ(RunMessage({"first", mtConfirmation, mbYes | mbNo | mbCancel, "", 0, {}}), mrNo);
  // An empty script takes the first button of the set.
  EXPECT_EQ(RunMessage({"second", mtWarning, mbYes | mbNo, "", 0, {}}), mrYes);
  EXPECT_EQ(RunMessage({"third", mtError, mbOK, "", 0, {}}), mrOk);
  ASSERT_EQ(msgs.Shown().size(), 3u);
  EXPECT_EQ(msgs.Shown()[0].buttons, unsigned(mbYes | mbNo | mbCancel));
  EXPECT_EQ(msgs.Texts()[2], "third");
  // A set of bits keeps no order of writing: OK comes before Cancel although it is named second.
  EXPECT_EQ(FirstButtonResult(mbCancel | mbOK), mrOk);
}

TEST(Files, AnUnsyncedReplaceLeavesAFileThatHoldsTheBytesAlready) {
  TempDir root;
  const fs::path f = root / "INFO.VLZ";
  // A replace by rename brings a new inode, so the number tells whether the file was really
  // written again. lstat looks at a link itself and not at its target.
  auto inode = [](const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  WriteFile(f, "same");
  WriteFile(root / "OTHER", "same");
  fs::create_symlink(root / "OTHER", root / "LINK");
  const ino_t before = inode(f);
  {
    // While this object lives, replaces below the folder compare the content first and skip the
    // write when it is equal.
    TUnsyncedReplaces unsynced(root.Path());
    ASSERT_TRUE(AtomicReplace(f, "same"));
    EXPECT_EQ(inode(f), before);  // not written again
    ASSERT_TRUE(AtomicReplace(root / "LINK", "same"));
    EXPECT_FALSE(fs::is_symlink(root / "LINK"));  // a link is no file holding the bytes
    // Same length, other bytes: comparing sizes alone would miss the change.
    ASSERT_TRUE(AtomicReplace(f, "samE"));
    EXPECT_EQ(ReadFile(f), "samE");
  }
  const ino_t changed = inode(f);
  // The old file still exists while its successor is created, so the two cannot share a number.
  EXPECT_NE(changed, before);
  // Outside the scope a replace writes the file whatever it holds.
  ASSERT_TRUE(AtomicReplace(f, "samE"));
  EXPECT_NE(inode(f), changed);
  EXPECT_EQ(ReadFile(f), "samE");
}
