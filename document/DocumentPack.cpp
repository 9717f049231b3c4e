// A work folder archived as a document or template file, checked and replaced safely.
#include "document/DocumentPack.h"

#include "container/Archiver.h"
#include "document/CheckedArchives.h"
#include "document/DocumentHost.h"
#include "document/WorkFolders.h"
#include "foundation/FileHelpers.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "foundation/WorkFolderNames.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalSuffix = "-JOURNAL";
constexpr std::string_view kWalSuffix = "-WAL";

// Paths here are the file system's (UTF-8), not Shift-JIS: only their ASCII letters are folded.
std::string PathUpper(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// SQLite's files beside a table: a rollback journal is the state of an unfinished write and
// belongs to no document.
bool IsTableSideFile(std::string_view upper) {
  return EndsWith(upper, kJournalSuffix) || EndsWith(upper, kWalSuffix) || EndsWith(upper, "-SHM");
}

// A folder separator, not the second byte of a character such as "表".
bool HasFolderPart(std::string_view sjis) {
  for (std::size_t i = 0; i < sjis.size(); i += vela::SjisCharLen(sjis, i))
    if (sjis[i] == '\\' || sjis[i] == '/') return true;
  return false;
}

bool AcceptedName(const std::string& fileName, bool withLevelTables) {
  if (fileName.empty() || HasFolderPart(fileName)) return false;
  const std::string upper = vela::SjisUpper(fileName);
  if (IsTableSideFile(upper)) return false;
  const std::size_t dot = upper.rfind('.');
  const std::string base = dot == std::string::npos ? upper : upper.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot);
  if (base == "ATTRIB") return true;
  if (withLevelTables && (base == "MITDATA" || base == "TANDATA" || base == "SYNDATA")) return true;
  return IsArchivedSideFileExtension(ext);
}

void Warn(const char* utf8) { ShowMessageDialog(vela::SjisFromUtf8(utf8), 0, vela::mbOK); }

}  // namespace

bool IsArchivedSideFileExtension(std::string_view upperExtension) {
  static constexpr std::array<std::string_view, 8> kKept = {".VLZ", ".VQV", ".VQM", ".VQT",
                                                            ".VQS", ".JPG", ".PNG", ".BMP"};
  for (std::string_view k : kKept)
    if (upperExtension == k) return true;
  return false;
}

bool IsDocumentFileName(const std::string& fileName) { return AcceptedName(fileName, true); }
bool IsTemplateFileName(const std::string& fileName) { return AcceptedName(fileName, false); }
bool IsDocumentTableName(const std::string& fileName) {
  return EndsWith(vela::SjisUpper(fileName), ".DB") && IsDocumentFileName(fileName);
}

void AcceptDocumentFile(TArchiverRoot*, TFileEntry& FileEntry, bool& Accept) {
  Accept = !FileEntry.IsFolder() && IsDocumentFileName(FileEntry.Name);
}

void AcceptTemplateFile(TArchiverRoot*, TFileEntry& FileEntry, bool& Accept) {
  Accept = !FileEntry.IsFolder() && IsTemplateFileName(FileEntry.Name);
}

int HighestRecordId(const fs::path& workFolder, const std::string& tableName, std::string* errorText) {
  try {
    vela::TTable t(workFolder, tableName);
    t.SetIndexFieldNames("ID");
    t.Open();
    t.Last();
    const int id = t.IsEmpty() ? 0 : t.FieldByName("ID").AsInteger();
    t.Close();
    return id;
  } catch (const vela::ETableError& e) {
    if (errorText) *errorText = e.what();
    return -1;
  }
}

bool PurgeUndoRows(const fs::path& workFolder, int keepMit, int keepTan, int keepSyn, std::string* errorText) {
  const std::array<std::pair<const char*, int>, 3> tables = {
      {{kAreaFiles[arMit].Table, keepMit}, {kAreaFiles[arTan].Table, keepTan}, {kAreaFiles[arSyn].Table, keepSyn}}};
  for (const auto& [name, keep] : tables) {
    try {
      vela::TTable t(workFolder, name);
      t.SetIndexFieldNames("UNDO");
      t.Open();
      vela::TTableTransaction pass(t);
      // Ascending UNDO: the removed records (negative generations) come first.
      t.First();
      while (!t.Eof() && t.FieldByName("UNDO").AsInteger() < 0) {
        if (keep >= 0 && t.FieldByName("ID").AsInteger() == keep)
          t.Next();
        else
          t.Delete();
      }
      pass.Commit();
      t.Close();
    } catch (const vela::ETableError& e) {
      if (errorText) *errorText = std::string(name) + ": " + e.what();
      return false;
    }
  }
  return true;
}

bool SettleTableJournals(const fs::path& workFolder, std::string* errorText) {
  std::error_code ec;
  std::vector<fs::path> journals;
  for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string upper = PathUpper(it->path().filename());
    if (EndsWith(upper, kJournalSuffix) || EndsWith(upper, kWalSuffix)) journals.push_back(it->path());
  }
  if (ec) {
    if (errorText) *errorText = "cannot list " + workFolder.string() + ": " + ec.message();
    return false;
  }
  for (const fs::path& journal : journals) {
    const std::string name = journal.filename().string();
    const std::size_t suffix = EndsWith(PathUpper(name), kWalSuffix) ? kWalSuffix.size() : kJournalSuffix.size();
    const std::string tableName = name.substr(0, name.size() - suffix);
    if (!fs::is_regular_file(workFolder / tableName, ec)) continue;  // no table: nothing to roll back
    try {
      // Opening reads the table: the first read rolls a left-over journal back, and the
      // table's journal mode folds a write-ahead log into the file.
      vela::TTable t(workFolder, tableName);
      t.Open();
      t.Close();
    } catch (const vela::ETableError& e) {
      if (errorText) *errorText = tableName + " cannot be rolled back: " + e.what();
      return false;
    }
    if (fs::exists(journal, ec)) {
      if (errorText) *errorText = tableName + " has an unfinished write (" + name + "): the table is in use";
      return false;
    }
  }
  return true;
}

TPackResult PackWorkFolder(const fs::path& workFolder, const fs::path& target, const TPackOptions& options,
                           std::string* errorText, std::vector<std::string>* damagedTables) {
  std::string reason;
  // A linked document is replaced where it lies, and the link stays.
  std::error_code ec;
  const fs::path real = fs::is_symlink(target, ec) ? fs::weakly_canonical(target, ec) : target;
  const fs::path& into = ec ? target : real;
  // A read-only document (no write permission for its owner) stays as it is, as a copy over
  // it would; for every user, as a read-only attribute holds.
  const fs::file_status status = fs::status(into, ec);
  if (!ec && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    if (errorText) *errorText = into.string() + " is read-only";
    return TPackResult::ReplaceFailed;
  }
  if (!SettleTableJournals(workFolder, &reason)) {
    if (errorText) *errorText = reason;
    return TPackResult::TablesUnsettled;
  }
  // A document's tables are checked before they are archived: a damaged one would replace a
  // sound document that the next open refuses. Checked, this very archive opened into a work
  // folder beside this one need not check them again.
  std::vector<std::string> damaged;
  const bool sound = options.Kind != TPackKind::Document || WorkFolderTablesSound(workFolder, &damaged);
  if (!damaged.empty()) {
    std::sort(damaged.begin(), damaged.end());
    if (errorText) {
      *errorText = "tables fail the damage check:";
      for (const std::string& name : damaged) *errorText += " " + name;
    }
    if (damagedTables) *damagedTables = std::move(damaged);
    return TPackResult::TableDamaged;
  }
  const bool noteChecked = options.Kind == TPackKind::Document && sound && IsWorkFolderName(workFolder);
  // What a killed save left beside the document goes first.
  vela::RemoveStaleTempFiles(into);
  vela::TFileLock writing;  // held until the archive is in place
  std::optional<fs::path> temp = vela::MakeTempFileBeside(into, &reason, &writing);
  if (!temp) {
    if (errorText) *errorText = reason;
    return TPackResult::ArchiveFailed;
  }
  bool failed = false;
  try {
    TArchiver archiver;
    // The work folder's own files only: a sub-folder is no part of a document.
    archiver.SetOptions(archiver.Options().Without(oRecurseFolders).Without(oStoreEmptyFolders));
    if (!options.AskOnFileError) archiver.SetErrorAction(eaAbort);
    archiver.OnError = [&](TArchiverRoot*, const std::exception& E, const TFileEntry& entry, TErrorAction&) {
      failed = true;
      reason = entry.Name + ": " + E.what();
    };
    archiver.OnFileProgress = [&](TArchiverRoot*, int percent) {
      if (options.OnProgress && percent > 0 && percent < 100) options.OnProgress(percent);
    };
    archiver.OnAddFile = options.Kind == TPackKind::Document ? AcceptDocumentFile : AcceptTemplateFile;
    archiver.SetFileName(*temp);
    // The empty temporary file becomes an empty archive, the file the lock is on.
    if (!archiver.ResetInPlace()) throw EArchiver("the temporary file " + temp->string() + " is gone");
    if (!archiver.AddDirectory(workFolder)) {
      failed = true;
      if (reason.empty()) reason = "the work folder " + workFolder.string() + " could not be archived whole";
    }
    archiver.Close();
  } catch (const EArchiverAbort&) {
    failed = true;
    if (reason.empty()) reason = "archiving aborted";
  } catch (const std::exception& e) {
    failed = true;
    reason = e.what();
  }
  if (failed) {
    fs::remove(*temp, ec);
    if (errorText) *errorText = reason;
    return TPackResult::ArchiveFailed;
  }
  if (!vela::CommitReplace(*temp, into, &reason)) {
    if (errorText) *errorText = reason;
    return TPackResult::ReplaceFailed;
  }
  if (noteChecked) NoteCheckedArchive(workFolder.parent_path(), into);
  return TPackResult::Saved;
}

bool SaveWorkFolder(const fs::path& workFolder, const fs::path& target, const TPackOptions& options) {
  std::string reason;
  std::vector<std::string> damaged;
  const TPackResult result = PackWorkFolder(workFolder, target, options, &reason, &damaged);
  if (result == TPackResult::Saved) return true;
  qCWarning(lcApp).noquote() << "document not saved:" << vela::LogText(target.string()) << vela::LogText(reason);
  if (result == TPackResult::TableDamaged) {
    std::string text;
    for (const std::string& name : damaged) text += DamagedTableText(name) + "\r\n";
    ShowMessageDialogUtf8(text + "\r\n保存を中止しました。", vela::mtError, vela::mbOK);
  } else if (result == TPackResult::ReplaceFailed)
    ShowMessageDialog(vela::SjisFromUtf8("データを書き込めません。ディスクを確認してください。"), 1, vela::mbOK);
  else
    ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), 1, vela::mbOK);
  return false;
}

bool SaveDocumentFolder(const fs::path& workFolder, const fs::path& target, const TPackOptions& options) {
  std::string reason;
  const int keepTan = HighestRecordId(workFolder, kAreaFiles[arTan].Table, &reason);
  const int keepSyn = HighestRecordId(workFolder, kAreaFiles[arSyn].Table, &reason);
  // Without a readable highest ID nothing of that table may go: -1 would keep none.
  if (keepTan < 0 || keepSyn < 0 || !PurgeUndoRows(workFolder, -1, keepTan, keepSyn, &reason))
    qCWarning(lcApp).noquote() << "undo rows not purged:" << vela::LogText(reason);
  return SaveWorkFolder(workFolder, target, options);
}

bool CheckTargetPath(const fs::path& path, bool forSaving, const fs::path& caption,
                     const std::function<bool(const fs::path&)>& openElsewhere) {
  std::error_code ec;
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  // A link to a work folder is refused like the folder itself.
  const fs::path resolved = fs::weakly_canonical(folder, ec);
  for (const fs::path& f : {folder, ec ? folder : resolved}) {
    const std::string last = PathUpper(f.filename());
    if (last == "EXTRACT" || EndsWith(last, kWorkFolderExtension)) {
      Warn("指定されたフォルダには作成できません。");
      return false;
    }
  }
  const std::string ext = PathUpper(path.extension());
  if (forSaving) {
    // Saving over its own file by another name of it is no clash with another window.
    if (!NamesSameFile(path, caption) && openElsewhere && openElsewhere(path)) {
      Warn("指定されたファイルは編集中です。");
      return false;
    }
    if (ext != ".VLQ") {
      Warn("指定された拡張子は無効です。");
      return false;
    }
  } else if (ext == ".VLQ" || ext == ".VLZ") {
    Warn("指定された拡張子は無効です。");
    return false;
  }
  if (!fs::exists(path, ec)) return true;
  if (fs::is_regular_file(path, ec) && CanOpenFile(path))
    return ShowMessageDialog(vela::SjisFromUtf8("データが存在します。上書保存しますか？"), 3, vela::mbYes | vela::mbNo) ==
           vela::mrYes;
  Warn("指定されたファイルにはアクセスできません！");
  return false;
}
