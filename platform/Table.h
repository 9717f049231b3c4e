#pragma once
// Tables of typed fields with indexes, each kept in one SQLite database file under the table's
// own file name ("MITDATA.DB" in the work folder), reached through cursors (TTable) that
// navigate in index order, find by key, locate, and edit through a record buffer.
//
// Every cursor on one file shares one connection of the process, so a record posted through
// one cursor is seen by every other at once. A post outside a transaction is committed
// before it returns; a write pass of many rows opens a TTableTransaction around itself so that
// it costs one commit.
//
// A cursor reads a field of its record when it is first asked for, from the statement that
// found the record and stays on it (the next record of a walk is one more step of it). While
// it stands there the cursor holds the file's read lock: a writer of another process waits
// until something is written through a cursor on the file, the walk runs off the table, or
// the cursor closes.
//
// Text is stored byte for byte (Shift-JIS as the system holds it). Errors of the layer, a
// damaged file and a file that is not one of our tables all raise ETableError; a file found
// damaged raises ETableDamaged, whatever read or write meets the damage.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/BinStream.h"

struct sqlite3_stmt;

namespace vela {

class ETableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The file's bytes are not a sound table (SQLite finds it corrupt): not the disk refusing a
// write. The file is no longer known sound, so the next check looks at it.
class ETableDamaged : public ETableError {
 public:
  using ETableError::ETableError;
};

enum class TFieldType { Integer, SmallInt, String, Float, Blob };

// One field of a table definition. Size is the byte length of a String field (1..255) and
// the in-record size of a Blob field (kept, not used); 0 for the others.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::Integer;
  int Size = 0;
  bool Required = false;
};

// Index options; a primary index is unique.
enum TIndexOption : unsigned { ixPrimary = 1, ixUnique = 2 };
using TIndexOptions = unsigned;

// Fields are named as a list separated by ';' ("PARENT;LINE").
struct TIndexDef {
  std::string Name;  // empty for the primary index and for unnamed secondaries
  std::string Fields;
  TIndexOptions Options = 0;
};

// A field or key value: NULL, an integer, a float, or bytes (String and Blob fields).
class TValue {
 public:
  TValue() = default;
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  TValue(T v) : v_(static_cast<std::int64_t>(v)) {}
  TValue(double v) : v_(v) {}
  TValue(const char* s) : v_(std::string(s)) {}
  TValue(std::string s) : v_(std::move(s)) {}
  TValue(std::string_view s) : v_(std::string(s)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInt() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsFloat() const { return std::holds_alternative<double>(v_); }
  bool IsBytes() const { return std::holds_alternative<std::string>(v_); }
  std::int64_t Int() const { return std::get<std::int64_t>(v_); }
  double Float() const { return std::get<double>(v_); }
  const std::string& Bytes() const { return std::get<std::string>(v_); }
  std::string& Bytes() { return std::get<std::string>(v_); }
  bool operator==(const TValue&) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// What an observer of a cursor is told.
enum class TDataEvent {
  ActiveChanged,   // opened or closed
  StateChanged,    // browse / edit / insert changed
  DataSetChanged,  // the current record moved, or records changed (post, cancel, delete ...)
};

class TTable;
class TTableFile;  // the shared connection of one file (internal)
namespace detail {
class TCursorRows;  // the statements of one cursor (internal)
}

// A field of an open cursor, reading and writing the cursor's record buffer. NULLs of optional
// fields read as 0 or empty. Assignments need the cursor in edit or insert state.
class TField {
 public:
  TField(TTable& table, int index, TFieldDef def) : table_(table), index_(index), def_(std::move(def)) {}
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }
  bool Required() const { return def_.Required; }
  int Index() const { return index_; }
  TTable& Table() const { return table_; }

  // An empty String or Blob counts as NULL.
  bool IsNull() const;
  TValue Value() const;
  // Integer and SmallInt as they are, Float truncated toward zero (clamped), text parsed
  // (0 when it is no number).
  int AsInteger() const;
  double AsFloat() const;
  // String and Blob: the bytes; numbers: their decimal text.
  std::string AsString() const;
  // The bytes of a String or Blob value without a copy, valid until the cursor moves or a
  // field is set; false (out empty) for a number or NULL.
  bool BytesView(std::string_view& out) const;

  // SmallInt refuses values outside -32768..32767; a String longer than Size is cut to Size
  // bytes without splitting a double-byte character; text for a number field must be a number.
  void SetValue(const TValue& v);
  void SetAsInteger(int v) { SetValue(TValue(v)); }
  void SetAsFloat(double v) { SetValue(TValue(v)); }
  void SetAsString(std::string_view v) { SetValue(TValue(v)); }
  void Clear() { SetValue(TValue()); }

 private:
  TTable& table_;
  int index_;
  TFieldDef def_;
};

enum class TBlobStreamMode { Read, Write, ReadWrite };

// A stream over a Blob field of the current record. Read works on a copy taken
// when the stream is made. Write (starts empty) and ReadWrite (starts with the content) need
// edit or insert state and write straight into the record buffer; they fail with EWriteError
// once the cursor has left that record (post, cancel, navigation).
class TBlobStream : public TStream {
 public:
  TBlobStream(TField& field, TBlobStreamMode mode);
  ~TBlobStream() override;

  std::size_t ReadSome(void* buf, std::size_t n) override;
  void WriteBytes(const void* buf, std::size_t n) override;
  std::int64_t Position() const override { return static_cast<std::int64_t>(pos_); }
  std::int64_t Size() const override;
  void Seek(std::int64_t pos) override;
  // Cuts the blob at the current position.
  void Truncate();

 private:
  const std::string& Data() const;
  std::string& WritableData();

  TField& field_;
  TBlobStreamMode mode_;
  std::string copy_;  // Read mode
  std::uint64_t generation_ = 0;
  std::size_t pos_ = 0;
};

// A position to come back to: the record, whatever its key has become meanwhile.
struct TBookmark {
  std::int64_t RecordId = 0;
  bool Valid() const { return RecordId > 0; }
};

using TDataObserver = std::function<void(TTable& sender, TDataEvent event)>;

// One record of a scan (TTable::Scan): its fields by their place in the scan's list, read as
// TField reads them.
class TScanRow {
 public:
  int AsInteger(int field) const;
  // AsInteger into out; true when that is the stored value itself (an integer within int's
  // range: not NULL, not converted, not held at a limit).
  bool ReadInteger(int field, int& out) const;
  double AsFloat(int field) const;
  // TField::AsString, into out (its bytes reused).
  void ReadString(int field, std::string& out) const;
  // TField::BytesView: valid until the scan goes on to the next record.
  bool BytesView(int field, std::string_view& out) const;
  // The record's place (ScanKey's rows; none for Scan's).
  TBookmark Bookmark() const;

 private:
  friend class TTable;
  TScanRow(sqlite3_stmt* stmt, int first) : stmt_(stmt), first_(first) {}
  sqlite3_stmt* stmt_;
  int first_;  // the statement's column of field 0
};

// One cursor on a table file.
class TTable {
 public:
  TTable();
  TTable(std::filesystem::path databaseName, std::string tableName);
  ~TTable();
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;

  // --- where the table is (set while closed) ---
  // The folder ("database") and the file name of the table.
  void SetDatabaseName(std::filesystem::path folder);
  const std::filesystem::path& DatabaseName() const { return databaseName_; }
  void SetTableName(std::string name);
  const std::string& TableName() const { return tableName_; }
  std::filesystem::path FilePath() const;
  bool Exists() const;

  // --- creating a table (closed cursor) ---
  void ClearFieldDefs();
  void AddFieldDef(std::string name, TFieldType type, int size = 0, bool required = false);
  // The definition to create from while closed; the open table's fields while open.
  const std::vector<TFieldDef>& FieldDefs() const;
  // Creates the file from the field definitions, replacing a file of that name. Throws
  // ETableError for a bad definition or when the file is open in this process.
  void CreateTable();
  // Adds an index to the (open or closed) table; rows already there are indexed. A unique
  // index over rows with equal keys, or a second primary index, throws ETableError.
  void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = 0);
  // The table's indexes in the order they were added (reads the file while closed).
  std::vector<TIndexDef> IndexDefs() const;

  // --- opening ---
  // Throws ETableError when the file is missing, damaged or not one of our tables, or when
  // the chosen index does not exist. The cursor starts on the first record.
  void Open();
  // Cancels a pending edit or insert.
  void Close();
  bool Active() const { return state_ != TDataSetState::Inactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  TDataSetState State() const { return state_; }
  // Open and writable (a read-only file opens for reading only).
  bool CanModify() const;

  // --- index choice (open or closed; an open cursor keeps its record) ---
  // By index name ("I_PLINE"); empty: the primary index.
  void SetIndexName(std::string name);
  const std::string& IndexName() const { return indexName_; }
  // By the index's fields ("PARENT;LINE", case-insensitive); empty: the primary index.
  void SetIndexFieldNames(std::string fields);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  // The fields of the index in use, in order (empty for a table without primary index,
  // which runs in insertion order).
  std::vector<std::string> IndexFields() const;

  // --- navigation, in index order with equal keys in insertion order ---
  // Moving from a record in edit or insert state posts it when it was modified and cancels
  // it otherwise.
  void First();
  void Last();
  void Next();
  void Prior();
  // Eof: after Last, a Next past the last record, or an empty table; Bof likewise.
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  std::int64_t RecordCount() const;
  // The highest value of a number field over every record; nullopt when there is none.
  std::optional<std::int64_t> HighestValue(std::string_view field) const;
  // Re-reads the current record (browse state).
  void Refresh();

  // The first record (in index order) whose leading index fields equal the values; fewer
  // values than index fields make a partial key. False (and the cursor stays) when none.
  bool FindKey(const std::vector<TValue>& key);
  bool FindKey(std::initializer_list<TValue> key) { return FindKey(std::vector<TValue>(key)); }
  // The first record whose leading index fields are at or above the values; Eof when none.
  void FindNearest(const std::vector<TValue>& key);
  // The first record (in index order) whose fields ("ID" or "PARENT;LINE") equal the
  // values. False (and the cursor stays) when none.
  bool Locate(const std::string& fields, const std::vector<TValue>& values);
  bool Locate(const std::string& fields, std::initializer_list<TValue> values) {
    return Locate(fields, std::vector<TValue>(values));
  }

  TBookmark GetBookmark() const;
  // False (and the cursor stays) when the record no longer exists.
  bool GotoBookmark(const TBookmark& bookmark);

  // --- fields of the current record ---
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
  // Case-insensitive; FindField gives nullptr, FieldByName throws ETableError.
  TField* FindField(std::string_view name) const;
  TField& FieldByName(std::string_view name) const;
  std::unique_ptr<TBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode) {
    return std::make_unique<TBlobStream>(field, mode);
  }

  // Reads the named fields of every record in the order of the named index (empty: the
  // primary) by one prepared select of those fields alone: a pass over many records that
  // needs no record buffer. The cursor and its record stay as they are; row must not write to
  // the table. Errors as Open and FieldByName give them.
  void Scan(const std::string& indexName, const std::vector<std::string>& fields,
            const std::function<void(const TScanRow&)>& row) const;
  // The same in the cursor's own index order.
  void Scan(const std::vector<std::string>& fields, const std::function<void(const TScanRow&)>& row) const;
  // The same in the order the records were stored (the order equal keys take in an index):
  // a pass with no index, the cheapest.
  void ScanStored(const std::vector<std::string>& fields, const std::function<void(const TScanRow&)>& row) const;
  // Every field (by TField::Index) of the records FindKey(key) and Next walk while the key
  // matches, in the cursor's index order, by one prepared select; the cursor stays, as Scan.
  // Without an index in use it throws as FindKey does.
  void ScanKey(const std::vector<TValue>& key, const std::function<void(const TScanRow&)>& row) const;
  // The same for the fields given (by TField::Index) alone, row giving them by their place in
  // fields: a record of many fields is read no further than those.
  void ScanKey(const std::vector<TValue>& key, const std::vector<int>& fields,
               const std::function<void(const TScanRow&)>& row) const;
  // The same over the index on indexFields (not the cursor's): the records one key of another
  // index holds, e.g. every record whose IDLINK names one ID, without moving the cursor.
  void ScanIndexKey(const std::string& indexFields, const std::vector<TValue>& key, const std::vector<int>& fields,
                    const std::function<void(const TScanRow&)>& row) const;

  // --- editing ---
  // Edit re-reads the current record and opens it; no current record throws ETableError.
  void Edit();
  // A new record with every field NULL. Append is the same (the index decides the place).
  void Insert();
  void Append() { Insert(); }
  // Writes the record; a required field that is NULL or a key already taken in a unique index
  // throws ETableError and leaves the record open. The cursor stays on the posted record.
  void Post();
  void Cancel();
  // Deletes the current record; the cursor moves to the next one, else the prior one.
  void Delete();
  // Deletes every record.
  void EmptyTable();
  bool Modified() const { return modified_; }

  // --- observers (what data sources and data links get) ---
  int AddObserver(TDataObserver observer);
  void RemoveObserver(int id);
  // Nesting; while disabled no DataSetChanged or StateChanged is sent, and the last
  // EnableControls sends one DataSetChanged when anything happened meanwhile.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

 private:
  friend class TField;
  friend class TBlobStream;
  friend class TTableFile;
  friend class TTableTransaction;
  friend class TTableCommitGroup;
  friend class TTableAppender;
  friend class TTableFilesKept;
  friend class TTablePrefetch;
  struct TRecord {
    std::int64_t Id = 0;  // 0: none
    std::vector<TValue> Values;
  };

  void CheckActive() const;
  void CheckClosed(const char* what) const;
  void CheckBrowseMode();
  void Detach();
  void OpenOn(std::shared_ptr<TTableFile> file);
  static int ResolveIndex(const TTableFile& file, const std::string& name, const std::string& fields);
  void IndexChanged();
  const TValue& BufferValue(int index) const;
  void SetBufferValue(int index, TValue v);
  std::uint64_t BufferGeneration() const { return bufferGeneration_; }
  // Reading records
  std::string SelectFrom() const;
  std::string OrderBy(bool forward) const;
  static std::string IndexOrder(const TTableFile& file, int indexNo, bool forward);
  TRecord ReadRow(sqlite3_stmt* stmt) const;
  bool ReadById(std::int64_t id, TRecord& out) const;
  void Revalidate() const;
  void LoadField(std::size_t index) const;
  void LoadAll() const;
  const TValue& CurrentValue(int index) const;
  void TakeWholeRecord();
  void LeaveRow();
  // Moving
  void SetCurrent(TRecord rec);
  void TakeRow(sqlite3_stmt* stmt, bool steppable, bool forward);
  void ClearCurrent();
  void MoveToEnd(bool first);
  sqlite3_stmt* StartFrom(bool forward);
  bool Step(bool forward);
  void Reposition();
  sqlite3_stmt* KeySearch(const std::vector<TValue>& key);
  bool GoFound(sqlite3_stmt* stmt, bool steppable);
  void Notify(TDataEvent event);
  void SetState(TDataSetState state);
  void ScanInIndex(int indexNo, const std::vector<std::string>& fields,
                   const std::function<void(const TScanRow&)>& row) const;
  // ScanKey's select of list.
  void ScanKeyFrom(int indexNo, const std::string& list, const std::vector<TValue>& key,
                   const std::function<void(const TScanRow&)>& row) const;
  void RunScan(const std::string& sql, const std::vector<TValue>& binds, int first,
               const std::function<void(const TScanRow&)>& row) const;

  std::filesystem::path databaseName_;
  std::string tableName_;
  std::vector<TFieldDef> fieldDefs_;
  std::string indexName_;
  std::string indexFieldNames_;

  std::shared_ptr<TTableFile> file_;
  std::unique_ptr<detail::TCursorRows> rows_;  // this cursor's statements
  TDataSetState state_ = TDataSetState::Inactive;
  int indexNo_ = -1;  // index in use, -1: insertion order
  std::vector<std::unique_ptr<TField>> fields_;
  std::unordered_map<std::string, int> byName_;
  // The current record as far as it is read (mutable: fields are read on first access, and
  // the record is re-read when another cursor wrote). loaded_ marks the fields read; the
  // others come from the row the cursor's live statement stands on, else from the file.
  mutable TRecord current_;
  mutable std::vector<char> loaded_;
  mutable bool complete_ = true;
  mutable std::uint64_t currentVersion_ = 0;
  // The record buffer of edit / insert state.
  TRecord buffer_;
  std::vector<bool> changed_;
  bool modified_ = false;
  std::uint64_t editVersion_ = 0;  // the file's version when Edit read the record
  std::uint64_t bufferGeneration_ = 1;
  TRecord beforeInsert_;
  bool eof_ = true;
  bool bof_ = true;

  struct TObserverSlot {
    int Id;
    TDataObserver Fn;
  };
  std::vector<TObserverSlot> observers_;
  int nextObserverId_ = 1;
  int disableCount_ = 0;
  bool pendingChange_ = false;
};

// A transaction around a write pass on one table file: posts inside it (through any cursor on
// the file) are committed together
// by Commit(); leaving the scope without Commit() (an exception) rolls them back. Nesting on
// the same file is safe: an inner transaction is a savepoint of the outer one.
class TTableTransaction {
 public:
  explicit TTableTransaction(TTable& table);
  ~TTableTransaction();
  TTableTransaction(const TTableTransaction&) = delete;
  TTableTransaction& operator=(const TTableTransaction&) = delete;
  // Commit and Rollback throw ETableError when SQLite has ended the file's transaction itself
  // (a full disk or an I/O error rolls all of it back): a savepoint cannot keep what was written
  // before it then. No record is written on the file until the outermost transaction ends.
  void Commit();
  void Rollback();
  // SQLite ended the transaction: a long pass stops at once. CheckOpen throws then, as Commit.
  bool Lost() const;
  void CheckOpen() const;

 private:
  friend class TTable;
  friend class TTableCommitGroup;
  TTableTransaction(TTable& table, std::shared_ptr<TTableFile> file);

  std::shared_ptr<TTableFile> file_;
  std::string savepoint_;
  // It opened the file's transaction: its rollback is the whole transaction's, which leaves
  // the file byte for byte as it was (a released savepoint would still commit).
  bool outermost_ = false;
  bool done_ = false;
};

// New records of one table written straight from the caller's values by one prepared insert of
// the fields named (the others NULL, a String field empty, as a post leaves them): a pass that
// adds many rows of its own makes no record buffer and copies no blob. Each Append is a post of
// a new record as Post makes it (the same checks, errors and change notes); the cursor stays
// where it was. Values are addressed by TField::Index and are NULL again after each Append,
// whatever its outcome.
class TTableAppender {
 public:
  // Names as FieldByName takes them; an unknown one throws ETableError.
  TTableAppender(TTable& table, const std::vector<std::string>& fields);
  ~TTableAppender();
  TTableAppender(const TTableAppender&) = delete;
  TTableAppender& operator=(const TTableAppender&) = delete;

  // Converted and checked as TField::SetValue does; a field not named throws ETableError.
  void SetValue(int field, const TValue& v);
  // A Blob field's bytes, read by Append (they must live until then); empty is NULL.
  void SetBlob(int field, std::string_view bytes);
  // A required field left NULL or a key already taken throws ETableError.
  TBookmark Append();
  // Checked as Append checks it and kept, blobs copied, for the next Flush; at most
  // kFlushGroup records wait (one more throws ETableError).
  void Queue();
  // Writes the queued records in their order in one statement (one insert statement per
  // record costs SQLite about as much again): all of them or, when the table refuses one, none
  // (it throws as Append does). The queue is empty afterwards. The bookmark of the record
  // written last; an invalid one when none was queued.
  TBookmark Flush();
  std::size_t QueuedCount() const { return queuedRows_; }
  // The records that can wait for a Flush (SQLite's limit of parameters stays far off).
  static constexpr std::size_t kFlushGroup = 40;

 private:
  void Clear();
  void CheckRecord() const;

  std::size_t Slot(int field) const;

  TTable& table_;
  std::string sql_;
  std::vector<int> fields_;     // the statement's fields, in its order
  std::vector<int> position_;   // each field's parameter, 0 for one not in the statement
  std::vector<TValue> values_;
  std::vector<std::string_view> blobs_;
  std::vector<int> set_;  // the fields given since the last Append
  std::vector<TValue> queued_;  // fields_.size() values per queued record, in statement order
  std::size_t queuedRows_ = 0;
  int tempStore_ = -1;  // the connection's temp_store before, put back at the end
};

// One transaction over several table files, for a step that writes them all: either every
// file takes the step or none does. SQLite commits each file by itself (one rollback journal
// per file), so a commit can fail after another file's commit went through; that file is then
// written back from the copy of its bytes taken when the group began, under the file's
// exclusive lock, and every file is byte for byte as it was. Only a file whose transaction the
// group opens is copied (and not the one committed last); one already in a transaction is a
// savepoint of it, committed after the others and left to the enclosing transaction.
// Leaving the scope without Commit() rolls every file back.
class TTableCommitGroup {
 public:
  // Cursors on the same file count once.
  explicit TTableCommitGroup(const std::vector<TTable*>& tables);
  ~TTableCommitGroup();
  TTableCommitGroup(const TTableCommitGroup&) = delete;
  TTableCommitGroup& operator=(const TTableCommitGroup&) = delete;
  // Throws ETableError when a file could not be committed; Intact() then tells whether every
  // file was put back.
  void Commit();
  void Rollback();
  bool Intact() const { return intact_; }

  // A file of the group as its commit stands, for a caller that records the step on disk
  // before Commit: whether the group opened its transaction (else a savepoint), whether the
  // transaction has written anything, the change counter of the file's header when the group
  // began, and the file's bytes then (none for the file committed last and for a savepoint).
  struct TFileState {
    std::filesystem::path Path;
    bool Outermost = false;
    bool Writes = false;
    std::uint32_t ChangeCounter = 0;
    const std::string* Copy = nullptr;
  };
  // In commit order.
  std::vector<TFileState> Files() const;

 private:
  struct TMember {
    std::shared_ptr<TTableFile> File;
    std::unique_ptr<TTableTransaction> Transaction;
    std::optional<std::string> Copy;  // the file's bytes before the step
    std::uint32_t ChangeCounter = 0;
  };
  void RollbackFrom(std::size_t first);

  std::vector<TMember> members_;  // in commit order
  bool done_ = false;
  bool intact_ = true;
};

// The change counter of a table file's header, which every commit that writes the file raises:
// read once SQLite has rolled back what a killed writer left in the file's journal. nullopt with
// the reason when the file cannot be opened or read.
std::optional<std::uint32_t> TableFileChangeCounter(const std::filesystem::path& file, std::string* errorText = nullptr);

// Keeps the files of the open tables among these connected for the scope, after the tables
// are closed: a cursor opened on one of them meanwhile (the tables opened again, a purge) takes
// the file as it was left, without reading and checking its definition again. Only for files
// nothing but this program changes in the scope: a save that closes its tables to archive them.
class TTableFilesKept {
 public:
  explicit TTableFilesKept(const std::vector<TTable*>& tables);
  ~TTableFilesKept();
  TTableFilesKept(const TTableFilesKept&) = delete;
  TTableFilesKept& operator=(const TTableFilesKept&) = delete;

 private:
  std::vector<std::shared_ptr<TTableFile>> files_;
};

// The table's controls stay disabled for the scope (a null table: nothing).
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TTable* table) : table_(table) {
    if (table_) table_->DisableControls();
  }
  ~TControlsDisabled() {
    if (table_) table_->EnableControls();
  }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  TTable* table_;
};

}  // namespace vela
