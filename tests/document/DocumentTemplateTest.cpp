// Registering a document as a template without a window: the settings archived, no rows.
#include "document/DocumentTemplate.h"

#include "DocumentFixtures.h"
#include "container/Archiver.h"
#include "data/VelaInfoCtrl.h"
#include "platform/Files.h"
#include "platform/Sjis.h"

#include <gtest/gtest.h>

#include <set>

using namespace docmodel;
using testsupport::TempDir;

namespace {

// Extracts the whole archive into the given folder and returns the set of entry names. The names
// come from the callback that ExtractAll fires for an extracted entry, so it must be set before
// that call. The files stay on disk afterwards, which the title test relies on when it ignores the
// returned set.
std::set<std::string> ArchiveEntries(const fs::path& archive, const fs::path& into) {
  std::set<std::string> names;
  TArchiver a;
  a.SetFileName(archive);
  a.SetExtractPath(into);
  a.OnFileExtracted = [&names](TArchiverRoot*, const TFileEntry& e, const fs::path&) { names.insert(e.Name); };
  a.Open();
  a.ExtractAll();
  a.Close();
  return names;
}

}  // namespace

TEST(DocumentTemplate, TheSettingsAreArchivedWithoutRowsAndTheCellFormatTableOpensAgain) {
  struct TCase {
    const char* What;
    bool TitleBlocked;  // a folder stands where the title sheet's file goes
  };
  // Each case gets its own temporary folder, so an archive made by the first cannot satisfy or
  // spoil the check on the target in the second.
  for (const TCase& c : {TCase{"a writable work folder", false}, TCase{"the title sheet not writable", true}}) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    const fs::path work = SampleFolder(dir.Path());
    TDocument doc;
    std::string why;
    ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
    // The swap comes after OpenFolder, so the document opens from an intact folder and only the
    // later write of the title sheet meets the directory.
    if (c.TitleBlocked) {
      fs::remove(work / "MITTITLE.VQV");
      fs::create_directory(work / "MITTITLE.VQV");
    }
    const fs::path target = dir / "TEMPLATE" / "MINE.VQL";
    int progressed = 0;
    const TTemplateSave done = SaveDocumentTemplate(doc, target, [&](int) { ++progressed; });
    EXPECT_EQ(done.TitleWritten, !c.TitleBlocked);
    EXPECT_EQ(done.Archived, !c.TitleBlocked);
    // Expected in both cases: a failed registration must still leave the document with its tables
    // open.
    EXPECT_TRUE(done.TablesReopened);
    EXPECT_TRUE(doc.AttribTable().Active());
    EXPECT_EQ(fs::exists(target), !c.TitleBlocked);
    if (c.TitleBlocked) continue;
    EXPECT_GT(progressed, 0);
    const std::set<std::string> names = ArchiveEntries(target, dir / "out");
    for (const char* kept : {"ATTRIB.DB", "MITTITLE.VQV", "MITDEFINE.VQV", "VELAINFO.VLZ"})
      EXPECT_TRUE(names.count(kept)) << kept;
    // ATTRIB.DB must be kept while these are left out, so choosing entries by the .DB extension
    // alone would fail one of the two loops.
    for (const char* rows : {"MITDATA.DB", "TANDATA.DB", "SYNDATA.DB"}) EXPECT_FALSE(names.count(rows)) << rows;
  }
}

// A template carries no document's name: its document title is undecided, so that a document
// made from it takes the name the user gives it. The document registered keeps its own.
TEST(DocumentTemplate, TheTemplatesDocumentTitleIsUndecidedAndTheDocumentKeepsItsOwn) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  const std::string title = doc.VelaInfo().MitTitle();
  // Without this precondition the check for the undecided title could pass on a title merely
  // copied over.
  ASSERT_NE(title, vela::SjisFromUtf8("(未定)"));
  // Taken before the save, as the baseline for showing that the work folder's own file stays byte
  // for byte the same.
  const std::string infoBytes = *vela::ReadWholeFile(work / kInfoFile);
  const fs::path target = dir / "TEMPLATE" / "MINE.VQL";
  const TTemplateSave done = SaveDocumentTemplate(doc, target);
  ASSERT_TRUE(done.Archived);
  (void)ArchiveEntries(target, dir / "out");
  TVelaInfoCtrl stored;
  stored.ScanLayoutFiles(dir / "out");
  ASSERT_TRUE(stored.LoadFromFile(dir / "out" / kInfoFile));
  EXPECT_EQ(stored.MitTitle(), vela::SjisFromUtf8("(未定)"));
  EXPECT_EQ(stored.TanTitle(), doc.VelaInfo().TanTitle());
  EXPECT_EQ(stored.Layouts().Count(), doc.VelaInfo().Layouts().Count());
  EXPECT_EQ(*vela::ReadWholeFile(work / kInfoFile), infoBytes);
  EXPECT_EQ(doc.VelaInfo().MitTitle(), title);
}
