// What a document window does with a document from opening to closing, taken down in full: the
// messages it shows (texts, order, answers), every row of every level table after the
// whole-document recalculation, the side files and the archive the save writes, and where the
// user stands afterwards. The same steps run twice over fresh copies must give the same record,
// and the record must agree with itself (the archive's files with the work folder's, a
// recalculation of the saved document with the first one).
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "document/SavePlan.h"

#include "DocRoot.h"
#include "DocumentFixtures.h"

#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

#include <QTabWidget>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTables[] = {kAreaFiles[arMit].Table, kAreaFiles[arTan].Table, kAreaFiles[arSyn].Table,
                                   kAttribTableFile};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

std::string CellText(vela::TField& f) {
  TBlobCellRecord c;
  ReadCellBlob(f, c);
  char second[64];
  std::snprintf(second, sizeof second, "%.6Lg", c.SecondValue);
  return "{" + std::to_string(c.Kind) + "," + std::to_string(c.ValueKind) + "," + std::to_string(c.RoundCode) + "," +
         std::to_string(c.StyleIndex) + "," + second + ",'" + vela::SjisToUtf8(c.InputText) + "','" +
         vela::SjisToUtf8(c.ValueText) + "'}";
}

// Every row of a table, every field by name: the cells of a data row decoded, other blobs and
// the rows of the format table as their bytes.
std::vector<std::string> DumpTable(const fs::path& folder, const char* name) {
  std::vector<std::string> lines;
  vela::TTable t(folder, name);
  t.Open();
  const bool levelTable = t.FindField("LINE") != nullptr;
  for (t.First(); !t.Eof(); t.Next()) {
    const bool dataRow = levelTable && t.FieldByName("LINE").AsInteger() >= 1;
    std::string line = name;
    for (int i = 0; i < t.FieldCount(); ++i) {
      vela::TField& f = t.Fields(i);
      if (f.IsNull()) continue;
      const bool cell = dataRow && !f.FieldName().empty() && std::isdigit(static_cast<unsigned char>(f.FieldName()[0]));
      const bool blob = f.DataType() == vela::TFieldType::Blob;
      line += " " + f.FieldName() + "=" + (cell ? CellText(f) : blob ? Hex(f.AsString()) : f.AsString());
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> DumpTables(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const char* name : kTables) {
    const std::vector<std::string> t = DumpTable(folder, name);
    lines.insert(lines.end(), t.begin(), t.end());
  }
  return lines;
}

bool IsTableFile(const fs::path& p) { return p.extension() == ".DB"; }

// The files of a folder other than the tables, by name; not the session's own (the lock, the
// marks, the undo files), which stay out of the archive.
std::map<std::string, std::string> SideFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const fs::path& p = e.path();
    if (e.is_regular_file() && !IsTableFile(p) && p.extension() != ".UND" && p.extension() != ".lock" &&
        p.extension() != ".MRK")
      files[p.filename().string()] = ReadFile(p);
  }
  return files;
}

// The archive's entries (names; sizes of all but the tables, whose pages SQLite lays out).
std::vector<std::string> ArchiveEntries(const fs::path& doc) {
  TArchiver a;
  a.SetFileName(doc);
  a.Open();
  std::vector<std::string> entries;
  for (const TFileEntry& e : a.FileList())
    entries.push_back(vela::SjisToUtf8(e.Name) + (IsTableFile(e.Name) ? "" : " " + std::to_string(e.Size)));
  a.Close();
  return entries;
}

std::vector<std::string> DumpPlace(TMDIChild& w) {
  std::vector<std::string> lines;
  const TMDIChild::TPlace p = TDocumentNavigation(w).CurrentPlace();
  lines.push_back("place area=" + std::to_string(p.Area) + " focus=" + std::to_string(p.FocusKind) + " page=" +
                  std::to_string(p.Page) + " owner=" + std::to_string(p.OwnerId) + " cell=" + std::to_string(p.Col) +
                  "," + std::to_string(p.Row) + " top=" + std::to_string(p.TopCol) + "," +
                  std::to_string(p.TopRecord));
  lines.push_back("tree page=" + std::to_string(w.TreePageCtrl()->currentIndex()));
  for (int area = 0; area < kAreaCount; ++area) {
    QTabWidget* pages = w.PageCtrl(area);
    std::string line = "area " + std::to_string(area) + " active=" + std::to_string(TDocumentNavigation(w).ActivePage(area));
    for (int page = 0; page < pages->count(); ++page) {
      if (!pages->isTabVisible(page)) continue;
      line += " [" + std::to_string(page) + " '" + pages->tabText(page).toStdString() + "'";
      if (TDBSheet* s = w.LevelSheet(area, page))
        line += " owner=" + std::to_string(s->OwnerId()) + " cell=" + std::to_string(s->CurrentCell().Left) + "," +
                std::to_string(s->CurrentCell().Top) + " rows=" + std::to_string(s->LastRecord());
      line += "]";
    }
    lines.push_back(line);
  }
  lines.push_back(std::string("modified=") + (w.Document().Modified() ? "1" : "0") +
                  " recalc=" + (w.Document().RecalcNeeded() ? "1" : "0"));
  return lines;
}

void LogMessages(vela::ScriptedMessages& msgs, const std::vector<int>& answers, std::vector<std::string>& log) {
  const auto& shown = msgs.Shown();
  const std::vector<std::string> texts = msgs.Texts();
  for (std::size_t i = 0; i < shown.size(); ++i)
    log.push_back("type=" + std::to_string(shown[i].type) + " buttons=" + std::to_string(shown[i].buttons) +
                  " answer=" + (i < answers.size() ? std::to_string(answers[i]) : "first") + " " + texts[i]);
  msgs.Clear();
}

// The row of the top level that owns the first lower level, -1 when none does.
int FirstOwnerRow(TDBSheet* sheet) {
  for (int row = sheet->FixedRows(); row <= sheet->LastRecord(); ++row)
    if (sheet->GetRowType(row) == rtLowerData) return row;
  return -1;
}

struct TRecord {
  std::vector<std::string> Messages;
  std::vector<std::string> PlaceBefore;
  std::vector<std::string> Recalculated;  // the tables after the recalculation
  std::vector<std::string> PlaceAfterRecalc;
  std::vector<std::string> Saved;          // the tables of the saved archive
  std::map<std::string, std::string> WorkSideFiles, ArchiveSideFiles;
  std::vector<std::string> Entries;
  std::vector<std::string> PlaceAfterSave;
  std::vector<std::string> Reopened;       // the tables after a recalculation of the saved document
};

// Opens the document, stands on the level the first owning row owns, recalculates the whole
// document with the check question answered, saves, then opens the saved file once more and
// recalculates it again.
TRecord RunSteps(const std::function<void(const fs::path& work)>& prepare) {
  TRecord rec;
  docroot::TRoot r;
  const fs::path doc = r.Sample("doc.vlq", prepare);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  {
    TMDIChild& w = docroot::Open(form, doc);
    LogMessages(msgs, {}, rec.Messages);
    const int owner = FirstOwnerRow(w.RootSheet(arMit));
    EXPECT_GE(owner, 0);
    docroot::ShowRowLevels(w, {owner}, kFixedCols + sfName, w.LevelSheet(arMit, 2)->FixedRows());
    rec.PlaceBefore = DumpPlace(w);
    rec.Messages.push_back("-- recalculation");
    msgs.Answer(vela::mrNo);
    EXPECT_EQ(w.RecalculateWithCheck(rpRecalculation, true, true), 0);
    LogMessages(msgs, {vela::mrNo}, rec.Messages);
    rec.Recalculated = DumpTables(w.Document().WorkFolder());
    rec.PlaceAfterRecalc = DumpPlace(w);
    rec.Messages.push_back("-- save");
    EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
    LogMessages(msgs, {}, rec.Messages);
    rec.WorkSideFiles = SideFiles(w.Document().WorkFolder());
    rec.PlaceAfterSave = DumpPlace(w);
    rec.Messages.push_back("-- close");
    docroot::CloseAll(form);
    LogMessages(msgs, {}, rec.Messages);
  }
  rec.Entries = ArchiveEntries(doc);
  TempDir unpacked;
  docroot::Extract(doc, unpacked.Path());
  rec.Saved = DumpTables(unpacked.Path());
  rec.ArchiveSideFiles = SideFiles(unpacked.Path());
  {
    TMDIChild& w = docroot::Open(form, doc);
    rec.Messages.push_back("-- reopened");
    EXPECT_EQ(w.Recalculate(0, {.SuspendTrees = true}), 0);
    LogMessages(msgs, {}, rec.Messages);
    rec.Reopened = DumpTables(w.Document().WorkFolder());
    w.Document().DiscardChanges();
    docroot::CloseAll(form);
    LogMessages(msgs, {}, rec.Messages);
  }
  return rec;
}

// A place without its last line (the modified and recalculation flags).
std::vector<std::string> Placed(std::vector<std::string> place) {
  if (!place.empty()) place.pop_back();
  return place;
}

// The first line where two records part, for a readable failure.
void ExpectSameLines(const std::vector<std::string>& a, const std::vector<std::string>& b, const char* what) {
  SCOPED_TRACE(what);
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) {
      ADD_FAILURE() << "line " << i << ":\n  " << a[i] << "\n  " << b[i];
      return;
    }
  EXPECT_EQ(a.size(), b.size());
}

void ExpectSameFiles(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                     const char* what) {
  SCOPED_TRACE(what);
  std::vector<std::string> names[2];
  for (const auto& [name, bytes] : a) names[0].push_back(name);
  for (const auto& [name, bytes] : b) names[1].push_back(name);
  ExpectSameLines(names[0], names[1], "names");
  for (const auto& [name, bytes] : a) {
    if (const auto it = b.find(name); it != b.end()) {
      EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
  }
}

void ExpectSameRecord(const TRecord& a, const TRecord& b) {
  ExpectSameLines(a.Messages, b.Messages, "messages");
  ExpectSameLines(a.Recalculated, b.Recalculated, "tables after the recalculation");
  ExpectSameLines(a.PlaceAfterRecalc, b.PlaceAfterRecalc, "place after the recalculation");
  ExpectSameLines(a.Saved, b.Saved, "saved tables");
  ExpectSameFiles(a.WorkSideFiles, b.WorkSideFiles, "side files");
  ExpectSameLines(a.Entries, b.Entries, "archive entries");
  ExpectSameLines(a.PlaceAfterSave, b.PlaceAfterSave, "place after the save");
  ExpectSameLines(a.Reopened, b.Reopened, "tables recalculated again");
}

struct TFixture {
  const char* Name;
  std::function<void(const fs::path& work)> Prepare;
};

}  // namespace

TEST(DocCharacter, OpenRecalculateSaveAndReopenGiveTheSameRecordEveryTime) {
  const TFixture fixtures[] = {
      {"sample", {}},
      {"ten levels", docfix::MakeTenLevels},
  };
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(f.Name);
    const TRecord first = RunSteps(f.Prepare);
    const TRecord second = RunSteps(f.Prepare);
    ExpectSameRecord(first, second);
    // The save stores the tables as the recalculation left them, and its side files as the
    // work folder holds them; recalculating the saved document changes no row.
    ExpectSameLines(first.Recalculated, first.Saved, "saved against recalculated");
    ExpectSameFiles(first.WorkSideFiles, first.ArchiveSideFiles, "archive against work folder");
    ExpectSameLines(first.Saved, first.Reopened, "recalculated again against saved");
    // The walk brings the user back to where they stood; the save moves nobody.
    ExpectSameLines(Placed(first.PlaceBefore), Placed(first.PlaceAfterRecalc), "place kept by the recalculation");
    ExpectSameLines(Placed(first.PlaceAfterRecalc), Placed(first.PlaceAfterSave), "place kept by the save");
    EXPECT_EQ(first.PlaceAfterSave.back(), "modified=0 recalc=0");
    const std::vector<std::string> messages{
        "-- recalculation",
        "type=3 buttons=11 answer=7 表示上の数値と計算上の数値とのチェックを含めて再計算しますか？\r\n"
        "       (表示形式による小数点以下の丸め処理のチェック）",
        "-- save", "-- close", "-- reopened"};
    ExpectSameLines(first.Messages, messages, "messages");
  }
}
