#pragma once
// Saving a work folder as a document or template file, the parts a document window calls once
// its shown levels and side files are written back and its tables closed:
//
//   if (!SaveDocumentFolder(work, target)) ...   // the user has seen why
//
// which is PurgeUndoRows (keeping the highest IDs of the reference and extended tables) and
// SaveWorkFolder.
//
// The archive is written to a temporary file beside the target, synced and renamed over it, so a
// failure at any step leaves the old file whole.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TArchiverRoot;
struct TFileEntry;

enum class TPackKind { Document, Template };

// OnAddFile handlers of the archiver: the entries a document (a template) archive holds. Only
// files directly in the work folder; the tables' rollback journals never.
void AcceptDocumentFile(TArchiverRoot* Sender, TFileEntry& FileEntry, bool& Accept);
void AcceptTemplateFile(TArchiverRoot* Sender, TFileEntry& FileEntry, bool& Accept);
// The same rule on a bare file name (Shift-JIS or ASCII).
bool IsDocumentFileName(const std::string& fileName);
bool IsTemplateFileName(const std::string& fileName);
// A table file (".DB") that a document archive holds.
bool IsDocumentTableName(const std::string& fileName);
// The side files both archives keep, by extension (upper case, with its dot: ".VQV"); the
// optimise copies the same ones into its fresh work folder.
bool IsArchivedSideFileExtension(std::string_view upperExtension);

// The highest ID of a closed level table of the folder; 0 for an empty table, -1 when the
// table cannot be read (errorText gets the reason).
int HighestRecordId(const std::filesystem::path& workFolder, const std::string& tableName,
                    std::string* errorText = nullptr);

// Deletes the undo-marked records (UNDO below 0) of MITDATA.DB, TANDATA.DB and SYNDATA.DB,
// except, in each table, the record whose ID is that table's keep ID (when 0 or more). One
// transaction per table. False at the first table that fails, with the reason; that table is
// left as it was.
[[nodiscard]] bool PurgeUndoRows(const std::filesystem::path& workFolder, int keepMit, int keepTan, int keepSyn,
                   std::string* errorText = nullptr);

// Rolls back what a crash left in the folder's tables (a "*.DB-journal" or "*.DB-wal" beside
// its table) by opening each such table once. False, with the reason, when a journal stays: its table is in
// use or cannot be opened.
[[nodiscard]] bool SettleTableJournals(const std::filesystem::path& workFolder, std::string* errorText = nullptr);

enum class TPackResult {
  Saved,
  TablesUnsettled,  // a journal could not be rolled back: nothing written
  TableDamaged,     // a document's table fails the damage check: nothing written
  ArchiveFailed,    // the temporary archive could not be written whole
  ReplaceFailed,    // a read-only target, or the archive could not be synced or renamed over it
};

struct TPackOptions {
  TPackKind Kind = TPackKind::Document;
  // The archiver's per-file error action: asked (the container's own question) unless set.
  bool AskOnFileError = true;
  // Percent of the archive written, 1..99.
  std::function<void(int percent)> OnProgress;
};

// Archives the work folder (journals settled first) into a temporary file beside target and
// puts it in target's place (a symbolic link's target, the link staying). A document's tables
// are checked first (those known sound pass without it): a damaged one is never archived, and
// damagedTables gets the names of those that fail. The temporary files a killed save of target
// left go first. Anything but Saved leaves target as it was and no temporary file; errorText
// gets the reason.
[[nodiscard]] TPackResult PackWorkFolder(const std::filesystem::path& workFolder, const std::filesystem::path& target,
                           const TPackOptions& options, std::string* errorText = nullptr,
                           std::vector<std::string>* damagedTables = nullptr);

// PackWorkFolder with the user's messages: "ファイルを保存できません。ディスクを確認してください。" when
// the archive cannot be written (or the tables are not settled), "データを書き込めません。ディスクを
// 確認してください。" when it cannot replace the target, "データファイル「TANDATA.DB」に異常があります。"
// with "保存を中止しました。" when a table is damaged. True when saved.
[[nodiscard]] bool SaveWorkFolder(const std::filesystem::path& workFolder, const std::filesystem::path& target,
                    const TPackOptions& options = {});

// What a save does once the window's tables are closed: the undo-marked rows purged (the
// reference and extended tables keeping their highest ID), then SaveWorkFolder. A purge that
// fails is logged and the save goes on: the rows it leaves are skipped by every reader.
[[nodiscard]] bool SaveDocumentFolder(const std::filesystem::path& workFolder, const std::filesystem::path& target,
                        const TPackOptions& options = {});

// The target check of the save dialog (forSaving) and of export. `caption` is the window's own
// document; `openElsewhere` tells whether another document window shows a path. Every refusal
// shows its warning and gives false; an existing file is overwritten only after a Yes.
bool CheckTargetPath(const std::filesystem::path& path, bool forSaving, const std::filesystem::path& caption,
                     const std::function<bool(const std::filesystem::path&)>& openElsewhere);
