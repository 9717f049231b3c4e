// Optimise and close from a document window over the sample estimate: what the rewritten
// document keeps and drops, and what a failure part way leaves.
#include "DocRoot.h"

#include "app/FrmCnvtPack.h"
#include "document/DocumentOptimise.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Table.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <cerrno>
#include <set>

using namespace docroot;
using testsupport::ReadFile;
using testsupport::U8;
using testsupport::WriteFile;
using vela::TFileStep;

namespace {

constexpr const char* kAsk = "データファイルの最適化を行ないます。実行しますか？\r\n\r\n※ データファイルは保存した後閉じます。";
constexpr const char* kDone = "データファイルを最適化しました。";
constexpr const char* kFailed = "データファイルの最適化が行なえません。";
// Both indices are added by AddFormat and must differ from those the sample has itself, or the
// checks for kept and dropped formats would say nothing.
constexpr int kUnusedFormat = 900;
constexpr int kLayoutFormat = 901;

// The document's folder as an archive holds it.
struct TExtracted {
  testsupport::TempDir dir;
  // Unpacks the file into a temporary folder of its own. The result is a snapshot: it does not
  // follow later saves, and the folder lasts as long as this object.
  explicit TExtracted(const fs::path& file) {
    TArchiver a;
    a.SetFileName(file);
    a.SetExtractPath(dir.Path());
    a.Open();
    a.ExtractAll();
    a.Close();
  }
  // Takes the names from the top folder only and keeps their case, so lookups have to match it
  // exactly.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    return names;
  }
  std::set<int> Formats() const {
    vela::TTable t(dir.Path(), kAttribTableFile);
    t.SetIndexFieldNames("INDEX");
    t.Open();
    std::set<int> out;
    for (t.First(); !t.Eof(); t.Next()) out.insert(t.FieldByName("INDEX").AsInteger());
    return out;
  }
  // ID → UNDO of every record.
  std::map<int, int> Records(const char* table) const {
    vela::TTable t(dir.Path(), table);
    t.SetIndexFieldNames("ID");
    t.Open();
    std::map<int, int> out;
    // The map is sorted by ID, so its last entry is the highest ID, which the test of the packed
    // document relies on.
    for (t.First(); !t.Eof(); t.Next()) out[t.FieldByName("ID").AsInteger()] = t.FieldByName("UNDO").AsInteger();
    return out;
  }
};

void AddFormat(const fs::path& work, int index) {
  vela::TTable t(work, kAttribTableFile);
  t.SetIndexFieldNames("INDEX");
  t.Open();
  t.Insert();
  t.FieldByName("INDEX").SetAsInteger(index);
  // Gives the added formats different contents, 0 for index 900 and 1 for 901, so that they are
  // not two equal records.
  t.FieldByName("FONTSIZE").SetAsInteger(index % 100);
  t.Post();
}

// Writes the lowest byte first: Le(901, 4) gives the bytes 85 03 00 00 in hex. Bits above the
// given number of bytes are dropped.
std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The sample with dead weight: a format nothing uses, a format only a layout file uses, the
// last unit price removed under undo (the highest ID of the reference table), and many
// document rows removed under undo.
void AddDeadWeight(const fs::path& work) {
  {
    AddFormat(work, kUnusedFormat);
    AddFormat(work, kLayoutFormat);
    // The last four bytes carry kLayoutFormat. No cell is given this format, so packing can learn
    // that it is in use only by reading the layout file.
    const std::string cellStyle = Le(577, 2) + Le(8, 2) + Le(3, 2) + Le(4, 2) + Le(kLayoutFormat, 4);
    WriteFile(work / "X.VQM", Le(9, 2) + Le(0, 2) + cellStyle + Le(10, 2) + Le(0, 2));
    vela::TTable tan(work, kAreaFiles[arTan].Table);
    tan.SetIndexFieldNames("ID");
    tan.Open();
    // With the index on ID the last record is the one with the highest ID.
    tan.Last();
    tan.Edit();
    // A negative UNDO marks the row as removed while its record stays in the table, so its ID is
    // still taken.
    tan.FieldByName("UNDO").SetAsInteger(-1);
    tan.Post();
    vela::TTable mit(work, kAreaFiles[arMit].Table);
    mit.SetIndexFieldNames("ID");
    mit.Open();
    mit.Last();
    // IDs go on from the highest one, so the 400 new records cannot collide with those of the
    // sample.
    const int next = mit.FieldByName("ID").AsInteger() + 1;
    // Puts all 400 inserts into one transaction. Commit has to come after the last Post.
    vela::TTableTransaction pass(mit);
    for (int i = 0; i < 400; ++i) {
      mit.Insert();
      for (const char* f : {"PARENT", "LINE", "IDLINK", "ATTR", "COUNT"}) mit.FieldByName(f).SetAsInteger(1);
      mit.FieldByName("ID").SetAsInteger(next + i);
      mit.FieldByName("UNDO").SetAsInteger(-2);
      TBlobCellRecord cell;
      cell.Kind = 9;
      // 400 rows with 300 characters each are 120,000 characters of text, so the document has
      // something to lose when it is packed.
      cell.InputText = std::string(300, 'x');
      WriteCellBlob(mit.FieldByName("0"), cell);
      mit.Post();
    }
    pass.Commit();
  }
}

// The base class sets up the sample with the dead weight before removedTan is initialised, so
// GetNewID already counts the removed record: the next free ID less one is the highest one taken.
class PackClose : public TSampleTest {
 protected:
  PackClose() : TSampleTest(AddDeadWeight) { dialogs.Exec<TFrmCnvtPack>(); }  // it packs and closes
  // The reference table's highest ID, its record removed under undo.
  const int removedTan = w.Document().GetNewID(arTan) - 1;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(PackClose, TheRewrittenDocumentKeepsValuesLinksAndTheHighestReferenceIdAndIsSmaller) {
  WriteFile(w.Document().WorkFolder() / "MITUNDO.UND", "x");
  WriteFile(w.Document().WorkFolder() / "NOTES.TXT", "x");
  // Saving first gives the size to compare with. The check for the unused format below makes sure
  // that it was in the file, or its absence after packing would prove nothing.
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  const auto saved = fs::file_size(doc);
  ASSERT_TRUE(TExtracted(doc).Formats().count(kUnusedFormat));

  msgs.Answer(vela::mrYes);
  w.SavePackAndClose();
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{kAsk, kDone}));
  // Qt carries out deleteLater only when its event is delivered. No event loop runs here, so the
  // deletions are delivered by hand before the windows are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.DocumentWindows().empty());
  EXPECT_LT(fs::file_size(doc), saved);

  TExtracted packed(doc);
  const std::set<int> formats = packed.Formats();
  EXPECT_TRUE(formats.count(0));
  EXPECT_TRUE(formats.count(kLayoutFormat));
  EXPECT_FALSE(formats.count(kUnusedFormat));
  EXPECT_FALSE(packed.Names().count("MITUNDO.UND"));
  EXPECT_FALSE(packed.Names().count("NOTES.TXT"));
  EXPECT_TRUE(packed.Names().count("X.VQM"));
  // No row kept only for undo, but the highest reference ID stays taken.
  for (const auto& [id, undo] : packed.Records("MITDATA.DB")) EXPECT_EQ(undo, 0) << id;
  const std::map<int, int> tan = packed.Records("TANDATA.DB");
  ASSERT_FALSE(tan.empty());
  EXPECT_EQ(tan.rbegin()->first, removedTan);
  // The record is still there as a removed one; it was kept for its ID and not brought back as a
  // price.
  EXPECT_LT(tan.rbegin()->second, 0);

  // Values and links as before.
  msgs.Clear();
  TMDIChild& again = Open(form, doc);
  EXPECT_DOUBLE_EQ(static_cast<double>(again.Document().TitleSheet()->GetCell(7, 4)->Value), static_cast<double>(kSampleTotal));
  again.PageCtrl(arMit)->setCurrentIndex(1);
  // Goes down by row headers: row 3 of level 1 opens level 2, and its row 4 opens the items on
  // level 3.
  docroot::DoubleClickRowHeader(again.LevelSheet(arMit, 1), 3);
  docroot::DoubleClickRowHeader(again.LevelSheet(arMit, 2), 4);  // 内装工事: linked rows
  TDBSheet* items = again.LevelSheet(arMit, 3);
  EXPECT_EQ(U8(items->GetCellText(3, kFixedCols + sfName)), "石膏ボード");
  EXPECT_GE(items->GetRowLinkId(3), 0);
  // Had packing dropped the removed record, its ID would be free and handed out again for another
  // price.
  EXPECT_EQ(again.Document().GetNewID(arTan), removedTan + 1);
  EXPECT_TRUE(msgs.Texts().empty());
}

namespace {

// Makes the nth rename in one folder fail with EIO for as long as the object lives. The hook it
// replaces is kept and put back by the destructor, so faults can be limited to a block.
class RenameFault {
 public:
  RenameFault(int nth, fs::path folder) {
    // Copies nth and folder but reaches seen_ through this, so the object must stay where it was
    // made while the hook is set.
    old_ = vela::SetFileFaultHook([=, this](TFileStep s, const fs::path& p) {
      if (s != TFileStep::Rename || p.parent_path() != folder) return 0;
      // Only renames in the given folder are counted, and just one fails: with nth = 2 the first
      // passes, the second gives EIO and the third passes again.
      return ++seen_ == nth ? EIO : 0;
    });
  }
  ~RenameFault() { vela::SetFileFaultHook(std::move(old_)); }

 private:
  vela::TFileFaultHook old_;
  int seen_ = 0;
};

}  // namespace

TEST_F(PackClose, AFailedPackLeavesTheSavedDocumentAndTheWindowEditable) {
  {
    // The block ends the fault before the test saves once more further down.
    RenameFault fault(2, s.r.Docs());  // the save's rename passes, the pack's fails
    msgs.Answer(vela::mrYes);
    w.SavePackAndClose();
  }
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{kAsk, kFailed}));
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  // The tables must be open again after the failure, or the window would be there but could not be
  // edited.
  EXPECT_TRUE(w.Document().Refer(arMit).Active());
  EXPECT_TRUE(w.Document().AttribTable().Active());
  // The document file is the save's: whole, with what packing would have dropped.
  TExtracted file(doc);
  EXPECT_TRUE(file.Formats().count(kUnusedFormat));
  EXPECT_TRUE(file.Names().count("MITDATA.DB"));
  // Editing goes on and saves.
  w.PageCtrl(arMit)->setCurrentIndex(1);
  ASSERT_TRUE(w.LevelSheet(arMit, 1)->InputCellText(3, kFixedCols + sfNote, "memo", true));
  msgs.Clear();
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  EXPECT_TRUE(msgs.Texts().empty());
}

// Whether the progress box is still visible can only be told at the moment the message comes up,
// so the test puts its own handler in front of the scripted one.
TEST_F(PackClose, TheResultIsShownWithTheProgressBoxGone) {
  msgs.Answer(vela::mrYes);
  // Setting null is a way to get hold of the current handler. The wrapper set below calls it, so
  // answers and recorded texts work as before.
  vela::MessageHandler scripted = vela::SetMessageHandler(nullptr);
  std::vector<bool> boxShown;
  int doneType = -1;
  vela::SetMessageHandler([&](const vela::MessageRequest& m) {
    if (vela::SjisToUtf8(m.text) == kDone) {
      doneType = m.type;
      bool shown = false;
      // The box is not reachable from the test, so it is searched for among the application's
      // top-level windows by its type.
      for (QWidget* top : QApplication::topLevelWidgets())
        shown = shown || (qobject_cast<TFrmCnvtPack*>(top) && top->isVisible());
      boxShown.push_back(shown);
    }
    return scripted(m);
  });
  w.SavePackAndClose();
  // The wrapper refers to local variables of this test, so it is taken out as soon as the call is
  // over.
  vela::SetMessageHandler(scripted);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{kAsk, kDone}));
  // The list has one entry, false: the message came exactly once, and no box was visible then.
  EXPECT_EQ(boxShown, std::vector<bool>{false});
  EXPECT_EQ(doneType, vela::mtConfirmation);  // the type the program has always given it
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.DocumentWindows().empty());
}

TEST_F(PackClose, AFailedSaveStopsThePackAndTheOldFileStays) {
  const std::string before = ReadFile(doc);
  {
    // The first rename in the documents folder is the save's, so the failure comes before any
    // packing.
    RenameFault fault(1, s.r.Docs());
    msgs.Answer(vela::mrYes);
    w.SavePackAndClose();
  }
  ASSERT_EQ(msgs.Texts().size(), 2u);
  EXPECT_EQ(msgs.Texts()[0], kAsk);
  EXPECT_NE(msgs.Texts()[1], kDone);
  EXPECT_NE(msgs.Texts()[1], kFailed);  // the save's own message; no pack ran
  // An empty second work folder shows that packing had not begun to build its copy.
  EXPECT_TRUE(w.Document().SecondWorkFolder().empty());
  EXPECT_TRUE(ReadFile(doc) == before);
  EXPECT_TRUE(w.Document().Refer(arMit).Active());
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
}

TEST_F(PackClose, NoToTheQuestionOrAReopenedWorkFolderDoesNothing) {
  const std::string before = ReadFile(doc);
  msgs.Answer(vela::mrNo);
  w.SavePackAndClose();
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{kAsk});
  EXPECT_TRUE(ReadFile(doc) == before);

  msgs.Clear();
  // Sets the mode directly instead of going through a real reopening; the rest of the window stays
  // as it was.
  w.Document().SetOpenMode(TOpenMode::ReopenedFolder);
  w.SavePackAndClose();
  ASSERT_EQ(msgs.Texts().size(), 1u);  // says why, asks nothing
  EXPECT_NE(msgs.Texts()[0], kAsk);
  EXPECT_TRUE(ReadFile(doc) == before);
  EXPECT_EQ(form.DocumentWindows().size(), 1u);
  // Puts the mode back, so that the fixture closes the window as an ordinary document.
  w.Document().SetOpenMode(TOpenMode::DocumentFile);
}

// Index 5 is marked twice and 7 is added unmarked, then marked. Both end as one used entry each,
// so the count is 2, and position 2 is already past the end.
TEST(ConvertList, MarksEachIndexOnceAndTheFilterKeepsTheSideFiles) {
  TConvertList list;
  EXPECT_EQ(list.IsUsed(5), 0);
  list.MarkUsed(5);
  list.MarkUsed(5);
  list.Add({7, 0});
  list.MarkUsed(7);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IsUsed(5), 1);
  EXPECT_EQ(list.IsUsed(7), 1);
  EXPECT_EQ(list.GetItem(2), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_TRUE(TDocumentOptimiser::IsPackedFileType("a.vqm"));
  EXPECT_FALSE(TDocumentOptimiser::IsPackedFileType("MITUNDO.UND"));
  // The tables do not pass this filter although the packed document holds them: the filter is for
  // side files such as layouts, and the tables get there another way.
  EXPECT_FALSE(TDocumentOptimiser::IsPackedFileType("MITDATA.DB"));
}

TEST(ConvertList, ThePackWindowShowsItsProgressAndIgnoresPositionsPastTheEnd) {
  TFrmCnvtPack pack;
  EXPECT_EQ(pack.size(), QSize(300, 54));
  EXPECT_EQ(pack.LabelMessage->text(), QString::fromUtf8("最適化中..."));
  pack.SetProgress(90);
  pack.SetProgress(TFrmCnvtPack::kProgressMax + 1);
  // A position past the maximum is ignored and not cut down to it: the bar stays at 90.
  EXPECT_EQ(pack.cxProgressBar->value(), 90);
  testsupport::SaveShot(pack, "pack");
}
