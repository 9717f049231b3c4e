// The import and export commands over a document window stand-in: the dialogs answered as a
// user would, the files written and read, the messages and the host's calls in order.
#include "dialogs/AreaTextCommands.h"
#include "dialogs/ImportSheet.h"
#include "dialogs/ZoExportForm.h"
#include "dialogs/ZoImportForm.h"
#include "dialogs/ZoImportSelectForm.h"

#include "data/LevelTables.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Table.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using testsupport::SJ;
using testsupport::TempDir;

namespace {

// Plays the document window for ImportData and ExportData. The sheet table is a real one in a
// temporary folder and the rows go through the real ImportTextFile, while dialogs are answered by
// handlers and host calls are only noted. Tests set file and queue the message answers first, run
// the command, then check the table, calls, steps and opened.
class THost : public TAreaTextHost {
 public:
  THost() {
    // The user's side of each dialog.
    dialogs.On<TZoImportSelectForm>([](TZoImportSelectForm& d) {
      d.VelaTextBtnClick();
      return d.result();
    });
    dialogs.On<TZoImportForm>([](TZoImportForm& d) {
      d.OKBtnClick();
      return d.result();
    });
    dialogs.On<TZoExportForm>([](TZoExportForm& d) {
      d.OKBtnClick();
      return d.result();
    });
    // EXPECT and not ASSERT: a failing ASSERT returns from its function, which gtest does not
    // allow in a constructor. The table file has to exist before Open.
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
    table.SetIndexName("I_PLINE");
    table.Open();
    // Two columns are defined, text at 0 and a number at 1. Their names become the last two
    // headings of an exported file.
    TDBDefRecord name;
    name.Kind = ckText;
    name.Name = SJ("名称");
    defs.Defines().SetRecord(0, name);
    TDBDefRecord qty;
    qty.Kind = ckNumber;
    qty.Name = SJ("数量");
    defs.Defines().SetRecord(1, qty);
  }
  // The parent decides the level in an export: a row with parent 0 is written as level 1, and a
  // row whose parent is that row's ID as level 2. The name goes into cell "0" only, so the number
  // column stays without a value.
  void AddRow(int id, int parent, int line, int attr, const std::string& name) {
    table.Insert();
    table.FieldByName("ID").SetAsInteger(id);
    table.FieldByName("PARENT").SetAsInteger(parent);
    table.FieldByName("LINE").SetAsInteger(line);
    table.FieldByName("IDLINK").SetAsInteger(-1);
    table.FieldByName("UNDO").SetAsInteger(0);
    table.FieldByName("ATTR").SetAsInteger(attr);
    TBlobCellRecord rec;
    rec.Kind = 9;
    rec.ValueKind = 3;
    rec.InputText = name;
    WriteCellBlob(table.FieldByName("0"), rec);
    table.FieldByName("COUNT").SetAsInteger(3);
    table.Post();
  }

  std::filesystem::path Root() const override { return root.Path(); }
  void EndEditing() override { calls.push_back("end"); }
  int CurrentArea() const override { return 1; }
  // Only area 1 has a sheet; another number gets a default record. HasData is worked out at the
  // time of the call, so rows added after construction count. The pointers lead to members of the
  // host and are good only as long as it lives.
  TAreaSheetInfo AreaSheet(int area) override {
    TAreaSheetInfo i;
    if (area != 1) return i;
    i.IsLevelSheet = true;
    i.Defs = &defs;
    i.Table = &table;
    i.HasData = !table.IsEmpty();
    return i;
  }
  TSpreadSheet* TitleSheet() override { return nullptr; }
  // The same path answers both the import and the export question. The optional is filled even
  // when the path is empty, so this host never plays a user who cancels.
  std::optional<std::filesystem::path> AskImportFile() override { return file; }
  std::optional<std::filesystem::path> AskExportFile(bool) override { return file; }
  void SetDialogFolder(const std::filesystem::path&) override {}
  void SuspendSync(bool on) override { calls.push_back(on ? "suspend" : "resume"); }
  // The file is read into the table the tests look at. IDs come from NewRecordId, and step is
  // passed through so that progress is counted by whoever supplied it.
  TImportRunResult ImportRows(int, const TAreaTextSource& source, const TImportOptions& options,
                              const TImportMapping& mapping, const std::function<void()>& step) override {
    return ImportTextFile(root.Path(), source, table, defs, options, mapping, [this] { return NewRecordId(); }, step);
  }
  // A second table object on the same file leaves the cursor and the index of the member table
  // alone. It is opened without an index name and relies on that order ending with the highest ID:
  // an empty table gives 1, and rows 1 and 2 give 3.
  int NewRecordId() {
    vela::TTable byId(dir.Path(), kAreaFiles[arMit].Table);
    byId.Open();
    if (byId.IsEmpty()) return 1;
    byId.Last();
    return byId.FieldByName("ID").AsInteger() + 1;
  }
  void AfterImport(int area) override { calls.push_back("after " + std::to_string(area)); }
  bool Recalculate() override { return true; }
  void ClearUndo() override { calls.push_back("undo"); }
  // Keeps the path and starts no program, so a test can see which file would have been shown.
  void OpenWithAssociation(const std::filesystem::path& p) override { opened = p; }
  void StepProgress() override { ++steps; }

  testsupport::ScriptedDialogs dialogs;
  // The folders are declared before the table because its initializer needs dir.Path(). Members
  // are destroyed in reverse order, so the table also goes before the folder that holds its file.
  TempDir dir, root;
  vela::TTable table{dir.Path(), kAreaFiles[arMit].Table};
  TSheetCtrl defs;
  std::filesystem::path file;
  std::filesystem::path opened;
  std::vector<std::string> calls;
  int steps = 0;
};

// Refreshes first, so the count does not rest on what the table object held before the command
// ran. The table's position may change.
int RowCount(vela::TTable& t) {
  t.Refresh();
  return static_cast<int>(t.RecordCount());
}

}  // namespace

// What one host exports, a second host with an empty table imports, so the text format is checked
// from both sides.
TEST(AreaTextCommands, ExportThenImportThroughTheDialogs) {
  vela::ScriptedMessages messages;
  THost from;
  from.AddRow(1, 0, 1, 4, SJ("工事"));
  from.AddRow(2, 1, 1, 2, "007");
  // Chosen without an extension; the file is read back below as OUT.CSV, so the command has to add
  // it.
  from.file = from.dir / "OUT";
  messages.Answer(vela::mrYes);  // the export's confirmation
  messages.Answer(vela::mrNo);   // no recalculation
  ASSERT_TRUE(ExportData(from)) << testsupport::U8(messages.Texts().empty() ? "" : messages.Texts().back());
  const std::string text = testsupport::ReadFile(from.dir / "OUT.CSV");
  // Row 1 has parent 0 and attribute 4 and gives 1,4; row 2 lies under row 1 and gives 2,2. The
  // text 007 keeps its zeros and its quotes. The last heading has no value under it because AddRow
  // fills only the first column.
  EXPECT_EQ(text, SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"名称\",\"数量\"\r\n"
                     "1,4,,,1,,,\"工事\"\r\n2,2,,,1,,,\"007\"\r\n"));
  EXPECT_EQ(messages.Texts()[1], "再計算しますか？");

  THost to;
  to.file = from.dir / "OUT.CSV";
  // Drops the two texts of the export, so the size and the index checked below belong to the
  // import alone.
  messages.Clear();
  messages.Answer(vela::mrYes);  // the import's confirmation
  EXPECT_TRUE(ImportData(to));
  EXPECT_EQ(RowCount(to.table), 2);
  EXPECT_EQ(from.steps, 2);  // one per exported row
  EXPECT_EQ(to.steps, 2);    // one per line read
  // The order matters: editing ends before anything else, the rows and the follow-up work happen
  // while syncing is suspended, and undo is cleared last. Comparing the whole list also catches a
  // call made twice.
  EXPECT_EQ(to.calls, (std::vector<std::string>{"end", "suspend", "after 1", "resume", "undo"}));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "書類シートにデータを追加します。\r\n\r\nよろしいですか？");
}

// An export whose file cannot be written names the file, and why where that is found: the
// chosen file in a missing folder or on a full disk, the temporary file under the root.
TEST(AreaTextCommands, AnExportThatCannotBeWrittenNamesTheFileAndWhy) {
  const struct {
    const char* What;
    const char* File;  // chosen, under the host's folder
    bool SendToTaken;  // a file where the folder of the temporary file goes
    int DiskError;     // of every write beside the chosen file
    const char* Headline;
    const char* Reason;  // "" none found
    bool Temporary;      // the temporary file is named
  } cases[] = {
      {"missing folder", "missing/OUT.CSV", false, 0, "データを書き込めません。ディスクを確認してください。",
       "保存先のフォルダがありません。", false},
      {"full disk", "OUT.CSV", false, ENOSPC, "データを書き込めません。ディスクを確認してください。", "", false},
      {"temporary file", "OUT.CSV", true, 0, "データをエクスポートできません。", "保存先のフォルダがありません。", true},
  };
  for (const auto& c : cases) {
    vela::ScriptedMessages messages;
    THost host;
    host.AddRow(1, 0, 1, 2, "a");
    host.file = host.dir / c.File;
    // A plain file named SENDTO stands where a folder is needed, so TXTSEND.TMP cannot be created
    // below it.
    if (c.SendToTaken) testsupport::WriteFile(host.root / "SENDTO", "");
    messages.Answer(vela::mrYes);  // the export's confirmation
    messages.Answer(vela::mrNo);   // no recalculation
    const std::filesystem::path folder = host.file.parent_path();
    // Fails only writes directly in the chosen file's folder. The temporary file lies under the
    // root and is still written, which puts the full disk case at the last stage. The hook holds
    // references to c and folder, so it has to be replaced before this pass of the loop ends.
    vela::TFileFaultHook old = vela::SetFileFaultHook([&](vela::TFileStep s, const std::filesystem::path& p) {
      return s == vela::TFileStep::Write && p.parent_path() == folder ? c.DiskError : 0;
    });
    // EXPECT lets the test go on after a failure, so the old hook is put back in either case.
    EXPECT_FALSE(ExportData(host)) << c.What;
    vela::SetFileFaultHook(std::move(old));
    // The expected text is the headline, a blank line and the path in brackets, then another blank
    // line and the reason if there is one. For the full disk it ends at the closing bracket.
    const std::filesystem::path named = c.Temporary ? host.root / "SENDTO" / "TXTSEND.TMP" : host.file;
    std::string text = std::string(c.Headline) + "\r\n\r\n[" + named.string() + "]";
    if (*c.Reason) text += std::string("\r\n\r\n") + c.Reason;
    // Texts 0 and 1 are the two questions answered above and 2 is the error. ASSERT guards the
    // indexing that follows.
    ASSERT_EQ(messages.Texts().size(), 3u) << c.What;
    EXPECT_EQ(messages.Texts()[2], text) << c.What;
    EXPECT_EQ(messages.Shown()[2].type, vela::mtError) << c.What;
    // After a failure no file may remain under the chosen name, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(host.file)) << c.What;
  }
}

// One bad line among good ones does not stop the import. Of the three data lines the second opens
// a quote it never closes; it is rejected alone and does not swallow the third, so two rows come
// in and the result is still true.
TEST(AreaTextCommands, ABadLineOffersTheLog) {
  vela::ScriptedMessages messages;
  THost host;
  host.file = host.dir / "IN.CSV";
  testsupport::WriteFile(host.file, SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"名称\"\r\n"
                                       "1,2,,,1,,,a\r\n1,2,,,1,,,\"open\r\n1,2,,,1,,,b\r\n"));
  messages.Answer(vela::mrYes);  // confirmation
  messages.Answer(vela::mrYes);  // show the log
  EXPECT_TRUE(ImportData(host));
  EXPECT_EQ(RowCount(host.table), 2);
  EXPECT_EQ(messages.Texts().back(), "一部のデータがインポートできませんでした。\r\n\r\nエラーデータを表示しますか？");
  // The second answer was yes, so the log kept under the root is what gets opened.
  EXPECT_EQ(host.opened, ImportLogPath(host.root.Path()));
}

// These files are refused before the user is asked to confirm: no answer is queued, and the
// refusal is the only message.
TEST(AreaTextCommands, FilesThatCannotBeImported) {
  struct TCase {
    const char* Name;
    std::string Bytes;  // empty name: no file
    const char* Message;
  };
  // LEVEL.CSV differs from an accepted line by the -1 in its fifth field, where the other tests
  // have 1. EMPTY.CSV does exist, holding just a line break; only an empty Bytes leaves the file
  // out.
  const TCase cases[] = {
      {"MISSING.CSV", "", "指定されたファイルがありません。"},
      {"DOC.VLQ", "x", "指定されたファイルはインポートできません。"},
      {"LEVEL.CSV", "1,2,,,-1,,,a\r\n", "階層順出力されたデータはインポートはできません。"},
      {"EMPTY.CSV", "\r\n", "指定されたファイルはインポートできません。"},
      {"NOSEP.CSV", "abc\r\n", "指定されたファイルはインポートできません。"},
  };
  for (const TCase& c : cases) {
    vela::ScriptedMessages messages;
    THost host;
    host.file = host.dir / c.Name;
    if (!c.Bytes.empty()) testsupport::WriteFile(host.file, c.Bytes);
    EXPECT_FALSE(ImportData(host)) << c.Name;
    ASSERT_EQ(messages.Texts().size(), 1u) << c.Name;
    EXPECT_EQ(messages.Texts()[0], c.Message) << c.Name;
    EXPECT_EQ(RowCount(host.table), 0);
  }
}

TEST(AreaTextCommands, EveryLineRejectedOffersTheLog) {
  vela::ScriptedMessages messages;
  THost host;
  host.file = host.dir / "IN.CSV";
  // The scan finds a data line; each line is rejected, nothing comes in.
  testsupport::WriteFile(host.file, SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"名称\"\r\n1,2,,,1,,,\"x\r\n"));
  messages.Answer(vela::mrYes);
  messages.Answer(vela::mrNo);
  // False here, though the same question is asked as after a partly successful import: the result
  // tells whether rows came in, not whether lines were logged.
  EXPECT_FALSE(ImportData(host));
  EXPECT_EQ(messages.Texts().back(), "一部のデータがインポートできませんでした。\r\n\r\nエラーデータを表示しますか？");
}

// The disk fails while rows are being written, after a first line has already been rejected. The
// import has to be dropped as a whole, and the failure is reported in place of the offer to show
// the log.
TEST(AreaTextCommands, AnImportTheDiskCannotTakeSaysSoAndAddsNothing) {
  vela::ScriptedMessages messages;
  THost host;
  host.AddRow(1, 0, 1, 2, "a");
  host.file = host.dir / "IN.CSV";
  // A logged line before the rows: the failure is still what the user is told.
  testsupport::WriteFile(host.file, SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"名称\"\r\n"
                                       "1,2,,,1,,,\"open\r\n1,2,,,1,,,b\r\n1,2,,,1,,,c\r\n"));
  messages.Answer(vela::mrYes);  // confirmation
  // Set only after AddRow, which posts to the same table and would fail too. Matching the file
  // name leaves the log and other files writable.
  vela::TFileFaultHook old = vela::SetFileFaultHook([](vela::TFileStep s, const std::filesystem::path& p) {
    return s == vela::TFileStep::Row && p.filename() == "MITDATA.DB" ? ENOSPC : 0;
  });
  EXPECT_FALSE(ImportData(host));
  vela::SetFileFaultHook(std::move(old));
  // The one row left is the one added before the import. The hook is already removed, so the count
  // reads an undisturbed table.
  EXPECT_EQ(RowCount(host.table), 1);
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1], "データを書き込めないため、インポートを中断しました。\r\n\r\n"
                                 "データは追加されていません。ディスクを確認してください。");
}
