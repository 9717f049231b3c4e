// The mark of a definition step on disk: written, read, finished or undone.
#include "document/DefineMark.h"

#include "document/DocumentLog.h"
#include "document/SideFileBatch.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Compared as a whole line on reading: a mark with any other head counts as damaged.
constexpr const char* kMarkHead = "VELADEFINE 1";

// The suffix is joined to the name itself, so table X gets its copy X.OLD in the same folder.
fs::path CopyOf(const fs::path& folder, const std::string& table) {
  fs::path copy = folder / table;
  copy += kTableCopySuffix;
  return copy;
}

// A name the mark can hold on one line.
bool PlainName(const std::string& name) {
  // The names are joined to the work folder and then renamed over or removed, so none may lead out
  // of it. They are checked both when written and when read back.
  return !name.empty() && name.find_first_of("\n\r/") == std::string::npos && name != "." && name != "..";
}

// A file that is already gone is no error, so a removal cut short can be repeated. Other failures
// are only logged.
void RemoveFile(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) qCWarning(lcDocument) << "file of the definition step not removed:" << file.c_str() << ec.message().c_str();
}

// Reads what WriteDefineMark writes: the head, "T 17 1 NAME" for a table with counter 17 and a
// copy, "F NAME" for a side file, then END. One line that does not fit makes the whole mark
// damaged.
std::optional<TDefineMark> ParseMark(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMarkHead) return std::nullopt;
  TDefineMark mark;
  bool ended = false;
  while (std::getline(in, line)) {
    if (line == "END") {
      ended = true;
      break;
    }
    // An F line with an unusable name falls through to the table fields below and is refused
    // there.
    if (line.rfind("F ", 0) == 0 && PlainName(line.substr(2))) {
      mark.Files.push_back(line.substr(2));
      continue;
    }
    std::istringstream fields(line);
    std::string kind, name;
    // Wider than the 32-bit counter, so that a number too large is refused instead of being cut to
    // a wrong one.
    unsigned long long counter = 0;
    int copy = -1;
    if (!(fields >> kind >> counter >> copy) || kind != "T" || counter > 0xFFFFFFFFull || (copy != 0 && copy != 1))
      return std::nullopt;
    // Takes the one blank after the copy flag; the rest of the line is the name, blanks included.
    fields.get();
    std::getline(fields, name);
    if (!PlainName(name)) return std::nullopt;
    mark.Tables.push_back({name, static_cast<std::uint32_t>(counter), copy == 1});
  }
  // Without END the text was cut short, and the names missing from it would go unnoticed.
  if (!ended) return std::nullopt;
  return mark;
}

}  // namespace

// Must run before the group commits, while the counters and copies still tell the state before the
// step. On failure the copies made so far are removed and the mark has no tables.
bool MarkTables(const vela::TTableCommitGroup& group, const fs::path& folder, TDefineMark& mark, std::string* errorText) {
  auto fail = [&](const std::string& why) {
    for (const TDefineMark::TMarkedTable& t : mark.Tables)
      if (t.Copy) RemoveFile(CopyOf(folder, t.File));
    mark.Tables.clear();
    if (errorText) *errorText = why;
    return false;
  };
  mark.Tables.clear();
  std::vector<vela::TTableCommitGroup::TFileState> files = group.Files();
  // The index of the last file written, or files.size() when none is. With files written,
  // unwritten, written, last is 2: file 0 needs a copy and file 2 does not.
  std::size_t last = files.size();
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i].Writes) last = i;
  for (std::size_t i = 0; i < files.size() && last < files.size(); ++i) {
    const vela::TTableCommitGroup::TFileState& f = files[i];
    if (!f.Writes) continue;
    const std::string name = f.Path.filename().string();
    // A savepoint reaches the disk with its outer transaction, so this step's commit would not
    // settle it.
    if (!f.Outermost) return fail("table " + name + " is in a transaction of its own");
    std::error_code ec;
    // Compares the folders themselves, not their spelling; a folder that cannot be looked up fails
    // too.
    if (!fs::equivalent(f.Path.parent_path(), folder, ec) || !PlainName(name))
      return fail("table " + f.Path.string() + " is not in the work folder");
    TDefineMark::TMarkedTable t{name, f.ChangeCounter, false};
    if (i != last) {
      // A file committed before the last one is put back from its copy when the last one's commit
      // never happened.
      if (!f.Copy) return fail("no copy of table " + name);
      std::string why;
      if (!vela::AtomicReplace(CopyOf(folder, name), *f.Copy, &why)) return fail(why);
      t.Copy = true;
    }
    mark.Tables.push_back(std::move(t));
  }
  return true;
}

// The text is complete before anything is written, so a name that is refused leaves the folder as
// it was.
bool WriteDefineMark(const fs::path& folder, const TDefineMark& mark, std::string* errorText) {
  std::string text = std::string(kMarkHead) + "\n";
  for (const TDefineMark::TMarkedTable& t : mark.Tables) {
    if (!PlainName(t.File)) {
      if (errorText) *errorText = "table name not markable: " + t.File;
      return false;
    }
    text += "T " + std::to_string(t.Counter) + " " + (t.Copy ? "1 " : "0 ") + t.File + "\n";
  }
  for (const std::string& f : mark.Files) {
    if (!PlainName(f)) {
      if (errorText) *errorText = "file name not markable: " + f;
      return false;
    }
    text += "F " + f + "\n";
  }
  text += "END\n";
  return vela::AtomicReplace(folder / kDefineMarkName, text, errorText);
}

bool HasDefineMark(const fs::path& folder) {
  std::error_code ec;
  return fs::exists(folder / kDefineMarkName, ec);
}

void RemoveDefineMark(const fs::path& folder, const TDefineMark& mark) {
  for (const TDefineMark::TMarkedTable& t : mark.Tables)
    if (t.Copy) RemoveFile(CopyOf(folder, t.File));
  // The copies go first: a mark that stays still finds what it names, or nothing to put back.
  RemoveFile(folder / kDefineMarkName);
  // Makes the removals last, so that a crash does not bring back the mark of a step that is over.
  vela::SyncFolderEntries(folder);
}

// Can be run again after a failure or a crash: the mark goes last, and moves already made are
// recognised and skipped.
TMarkSettled SettleDefineMark(const fs::path& folder, bool tablesOpen, std::string* errorText) {
  if (!HasDefineMark(folder)) return TMarkSettled::None;
  auto fail = [&](const std::string& why) {
    qCWarning(lcDocument) << "definition step not settled:" << why.c_str();
    if (errorText) *errorText = why;
    return TMarkSettled::Failed;
  };
  const std::optional<std::string> text = vela::ReadWholeFile(folder / kDefineMarkName);
  if (!text) return fail("definition mark not read");
  const std::optional<TDefineMark> mark = ParseMark(*text);
  if (!mark) return fail("definition mark damaged");
  // Which tables committed: a commit that wrote a file raised its change counter.
  std::vector<bool> committed;
  for (const TDefineMark::TMarkedTable& t : mark->Tables) {
    std::string why;
    const std::optional<std::uint32_t> counter = vela::TableFileChangeCounter(folder / t.File, &why);
    if (!counter) return fail(why);
    // Any difference counts, not only a higher value, so a counter that wraps round still shows
    // its commit.
    committed.push_back(*counter != t.Counter);
  }
  // The last table decides: committed {true, false} is undone, {true, true} finished. Without
  // tables, the mark alone means that the side files are to go in.
  const bool done = committed.empty() || committed.back();
  std::string why;
  if (done) {
    for (const std::string& f : mark->Files) {
      const fs::path staged = StagedFileOf(folder / f);
      std::error_code ec;
      // A staged file that is missing was put in place by an earlier run.
      if (fs::exists(staged, ec) && !vela::RenameReplace(staged, folder / f, &why)) return fail(why);
    }
  } else {
    // Leaves out the last table: it did not commit, so its bytes are still the old ones.
    for (std::size_t i = 0; i + 1 < mark->Tables.size(); ++i) {
      const TDefineMark::TMarkedTable& t = mark->Tables[i];
      // A table put back by an earlier run has its old counter again and is passed over here.
      if (!committed[i]) continue;
      // Open tables stop only an undo that must replace one; finishing moves side files alone.
      if (tablesOpen) return fail("table " + t.File + " to be put back is open");
      if (!t.Copy || !vela::RenameReplace(CopyOf(folder, t.File), folder / t.File, &why))
        return fail("table " + t.File + " not put back: " + why);
    }
    for (const std::string& f : mark->Files) RemoveFile(StagedFileOf(folder / f));
  }
  // The renames must be on disk before the mark goes, or a crash could lose them with nothing left
  // to tell of the step.
  vela::SyncFolderEntries(folder);
  RemoveDefineMark(folder, *mark);
  qCInfo(lcDocument) << "definition step left part way" << (done ? "finished" : "undone") << folder.c_str();
  return done ? TMarkSettled::Finished : TMarkSettled::Undone;
}
