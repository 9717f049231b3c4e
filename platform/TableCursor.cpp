// Cursors: reading records, navigation in index order, key search, bookmarks, editing and the
// fields of the current record.
#include <algorithm>
#include <bit>
#include <limits>

#include "platform/Log.h"
#include "platform/TableChanges.h"
#include "platform/TableImpl.h"

namespace vela {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// The statements of a cursor

namespace detail {

// Moves a cursor through the records of a table file with SQLite statements and edits them through
// a buffer. TTable stands on the row of one live statement and reads fields from it when they are
// asked for; TCursorRows keeps the statements and knows which one is live. BeforeChange makes the
// file's cursors take their records into memory and leave their rows. Edit and Insert fill
// buffer_, Post writes it, and the file's version tells a cursor when to read its record again.
// TTableAppender adds records without moving the cursor, singly or many in one statement.
TCursorRows::~TCursorRows() {
  for (auto& [sql, pair] : cache_)
    for (sqlite3_stmt* s : pair) file_.KeepSpare(sql, s);
}

sqlite3_stmt* TCursorRows::Get(const std::string& sql) {
  auto& pair = cache_[sql];
  // The live statement is not handed out, because its row may still be read while the next
  // statement is bound and stepped. When pair[0] is live, the same SQL gets a second statement in
  // pair[1], and the two can take turns.
  std::size_t k = pair[0] && pair[0] == live_ ? 1 : 0;
  if (!pair[k]) pair[k] = file_.TakeSpare(sql);
  if (!pair[k] && sqlite3_prepare_v3(file_.Db(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &pair[k], nullptr) != SQLITE_OK)
    file_.Fail("Table cannot be read");
  // A reused statement still carries the values of its last use.
  sqlite3_clear_bindings(pair[k]);
  return pair[k];
}

bool TCursorRows::Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return true;
  // The message belongs to the connection, and later calls may overwrite it, so it is copied
  // before the reset.
  const std::string why = sqlite3_errmsg(file_.Db());
  // Reset also clears live_ when the live statement itself ran out; fields not read by then have
  // to come from the file by row id.
  Reset(s);
  if (rc != SQLITE_DONE) file_.FailWith(rc, "Table cannot be read (" + file_.Name() + "): " + why);
  return false;
}

void TCursorRows::Reset(sqlite3_stmt* s) {
  sqlite3_reset(s);
  if (s == live_) live_ = nullptr;
}

void TCursorRows::SetLive(sqlite3_stmt* s, bool steppable, bool forward) {
  // At most one statement of the cursor stays on a row; resetting the earlier one ends its read.
  if (live_ && live_ != s) sqlite3_reset(live_);
  live_ = s;
  opening_ = false;
  steppable_ = steppable;
  forward_ = forward;
}

void TCursorRows::DropLive() {
  if (live_) Reset(live_);
  opening_ = false;
}

}  // namespace detail

// A cursor standing on a row keeps a read open on the file. The cursors registered here first take
// their records into memory and let go of their rows, so the change does not alter a row while a
// cursor is still reading it.
void TTableFile::BeforeChange() {
  for (TTable* cursor : cursors_) cursor->LeaveRow();
}

// ---------------------------------------------------------------------------------------------
// TField

bool TField::IsNull() const {
  const TValue& v = table_.BufferValue(index_);
  // Text or a blob of no bytes counts as null here, although Post's check of required fields takes
  // only a real NULL as missing.
  return v.IsNull() || (v.IsBytes() && v.Bytes().empty());
}

TValue TField::Value() const { return table_.BufferValue(index_); }

int TField::AsInteger() const { return IntegerOf(table_.BufferValue(index_)); }

int detail::IntegerOf(const TValue& v) {
  const std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Numbers outside the range of int stop at its limits instead of wrapping: 3000000000 gives
  // 2147483647. NULL, and text that does not parse as a number, give 0.
  if (v.IsInt()) return static_cast<int>(std::clamp(v.Int(), lo, hi));
  if (v.IsFloat()) return static_cast<int>(TruncClamp(v.Float(), lo, hi));
  if (v.IsBytes()) {
    std::int64_t n = 0;
    if (ParseInt(v.Bytes(), n)) return static_cast<int>(std::clamp(n, lo, hi));
  }
  return 0;
}

double TField::AsFloat() const {
  const TValue& v = table_.BufferValue(index_);
  if (v.IsInt()) return static_cast<double>(v.Int());
  if (v.IsFloat()) return v.Float();
  double d = 0;
  if (v.IsBytes() && ParseFloat(v.Bytes(), d)) return d;
  return 0;
}

std::string TField::AsString() const {
  std::string s;
  StringOf(table_.BufferValue(index_), s);
  return s;
}

bool TField::BytesView(std::string_view& out) const {
  const TValue& v = table_.BufferValue(index_);
  // The view points into the record's own bytes and is no copy, so it must not be kept past a move
  // of the cursor or a change of the field.
  out = v.IsBytes() ? std::string_view(v.Bytes()) : std::string_view();
  return v.IsBytes();
}

void detail::StringOf(const TValue& v, std::string& out) {
  if (v.IsBytes())
    out.assign(v.Bytes());
  else if (v.IsInt())
    out = std::to_string(v.Int());
  else if (v.IsFloat())
    out = FloatText(v.Float());
  else
    out.clear();
}

void TField::SetValue(const TValue& v) { table_.SetBufferValue(index_, ConvertForField(def_, v)); }

// ---------------------------------------------------------------------------------------------
// TTable: reading records

std::string TTable::SelectFrom() const { return "SELECT " + file_->SelectList() + " FROM data"; }

std::string TTable::OrderBy(bool forward) const { return IndexOrder(*file_, indexNo_, forward); }

std::string TTable::IndexOrder(const TTableFile& file, int indexNo, bool forward) {
  std::string dir = forward ? "" : " DESC";
  std::string s = " ORDER BY ";
  if (indexNo >= 0)
    for (int f : file.Indexes()[static_cast<std::size_t>(indexNo)].FieldNos) s += file.KeyExpr(f) + dir + ",";
  // The row id comes last and orders records with equal keys, so each record has one definite
  // place. Backward, an index on a and b gives a DESC, b DESC, row id DESC; without an index the
  // row id alone decides.
  return s + kRowId + dir;
}

TTable::TRecord TTable::ReadRow(sqlite3_stmt* s) const {
  TRecord r;
  r.Id = sqlite3_column_int64(s, 0);
  r.Values.resize(file_->Fields().size());
  // Column 0 is the row id, so field i stands in column i + 1.
  for (std::size_t i = 0; i < r.Values.size(); ++i) ReadColumn(s, static_cast<int>(i) + 1, r.Values[i]);
  return r;
}

bool TTable::ReadById(std::int64_t id, TRecord& out) const {
  std::string sql = "SELECT " + file_->SelectList() + " FROM data WHERE " + kRowId + "=?";
  TStmt st(*file_, sql);
  st.Bind(1, TValue(id));
  if (!st.Step("Table cannot be read")) return false;
  out = ReadRow(*st);
  return true;
}

void TTable::Revalidate() const {
  // While editing, current_ must stay as Edit read it, because Post compares the buffer with it;
  // so records are read again only in Browse.
  if (state_ != TDataSetState::Browse || !current_.Id || currentVersion_ == file_->version) return;
  // Set before the read, so a deleted record is looked up once for each change of the file and not
  // at every access.
  currentVersion_ = file_->version;
  TRecord fresh;
  // A record deleted meanwhile keeps its last values, so navigation goes on from its place.
  if (ReadById(current_.Id, fresh)) {
    // The live row still shows the record as it was before the change. With it dropped, the next
    // Step starts a new statement from the fresh key values.
    rows_->DropLive();
    current_ = std::move(fresh);
    loaded_.assign(current_.Values.size(), 1);
    complete_ = true;
  }
}

void TTable::LoadField(std::size_t index) const {
  if (sqlite3_stmt* s = rows_->Live()) {
    ReadColumn(s, static_cast<int>(index) + 1, current_.Values[index]);
    loaded_[index] = 1;
  } else {
    LoadAll();
  }
}

// The fields not read yet: from the live row, else from the file (the statement ran past the
// record, or failed).
void TTable::LoadAll() const {
  if (complete_ || !current_.Id) return;
  const std::size_t n = current_.Values.size();
  if (sqlite3_stmt* s = rows_->Live()) {
    for (std::size_t i = 0; i < n; ++i)
      if (!loaded_[i]) ReadColumn(s, static_cast<int>(i) + 1, current_.Values[i]);
  } else {
    TRecord fresh;
    bool found = ReadById(current_.Id, fresh);
    // Fields read earlier keep their values and only the gaps are filled; if the record is gone by
    // now, the gaps become NULL.
    for (std::size_t i = 0; i < n; ++i)
      if (!loaded_[i]) current_.Values[i] = found ? std::move(fresh.Values[i]) : TValue();
  }
  loaded_.assign(n, 1);
  complete_ = true;
}

const TValue& TTable::CurrentValue(int index) const {
  auto i = static_cast<std::size_t>(index);
  if (!loaded_.at(i)) LoadField(i);
  return current_.Values[i];
}

void TTable::TakeWholeRecord() {
  // LoadAll has to come first: the unread fields are still in the live row, which DropLive gives
  // up.
  LoadAll();
  rows_->DropLive();
}

// A read from the live row cannot fail on the way to another cursor's write.
void TTable::LeaveRow() {
  if (!rows_) return;
  if (rows_->Live()) {
    TakeWholeRecord();
  } else if (rows_->Opening() && !complete_) {
    // The record the open found is read before the change, which might delete it: it keeps
    // its values, and navigation its place, as a record read from a live row does.
    try {
      LoadAll();
    } catch (const ETableError&) {
      LogCaught(lcPlatform(), "record not read before a change");
    }
  }
}

const TValue& TTable::BufferValue(int index) const {
  CheckActive();
  auto i = static_cast<std::size_t>(index);
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return buffer_.Values.at(i);
  Revalidate();
  // Without a current record, as in an empty table, callers get the shared kNull and no error.
  return current_.Id ? CurrentValue(index) : kNull;
}

void TTable::SetBufferValue(int index, TValue v) {
  CheckActive();
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
    throw ETableError("Table " + tableName_ + " is not in edit or insert mode");
  auto i = static_cast<std::size_t>(index);
  // The checked access refuses a wrong index before changed_ is touched.
  buffer_.Values.at(i) = std::move(v);
  changed_[i] = true;
  modified_ = true;
}

TField* TTable::FindField(std::string_view name) const {
  auto it = byName_.find(Upper(name));
  return it == byName_.end() ? nullptr : fields_[static_cast<std::size_t>(it->second)].get();
}

TField& TTable::FieldByName(std::string_view name) const {
  if (TField* f = FindField(name)) return *f;
  throw ETableError("Field '" + std::string(name) + "' not found in " + tableName_);
}

// ---------------------------------------------------------------------------------------------
// TTable: navigation

void TTable::CheckBrowseMode() {
  CheckActive();
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
    // Moves of the cursor come through here first, so leaving a changed record posts it and
    // leaving an untouched one cancels. A Post that throws keeps the edit open and stops the move.
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TTable::SetCurrent(TRecord rec) {
  rows_->DropLive();
  current_ = std::move(rec);
  loaded_.assign(current_.Values.size(), 1);
  complete_ = true;
  // The values belong to this version, so Revalidate leaves them alone until the file changes
  // again.
  currentVersion_ = file_->version;
  ++bufferGeneration_;
}

// The row stmt stands on becomes the current record; its fields are read when asked for.
void TTable::TakeRow(sqlite3_stmt* stmt, bool steppable, bool forward) {
  rows_->SetLive(stmt, steppable, forward);
  current_.Id = sqlite3_column_int64(stmt, 0);
  // The resize leaves values of the previous record in place. The zeros in loaded_ mark them as
  // stale, and CurrentValue reads a column before giving it out.
  current_.Values.resize(file_->Fields().size());
  loaded_.assign(current_.Values.size(), 0);
  complete_ = false;
  currentVersion_ = file_->version;
  ++bufferGeneration_;
}

void TTable::ClearCurrent() {
  rows_->DropLive();
  current_ = TRecord();
  loaded_.clear();
  // Nothing is left to load, and with both end flags set Next and Prior return at once on an empty
  // table.
  complete_ = true;
  eof_ = bof_ = true;
  ++bufferGeneration_;
}

void TTable::MoveToEnd(bool first) {
  sqlite3_stmt* s = rows_->Get(SelectFrom() + OrderBy(first));
  if (!rows_->Step(s)) {
    ClearCurrent();
    return;
  }
  TakeRow(s, true, first);
  // Only the end that was asked for is flagged, even when the table has a single record: after
  // First, Eof stays false until a Next finds nothing.
  bof_ = first;
  eof_ = !first;
}

void TTable::First() {
  CheckBrowseMode();
  MoveToEnd(true);
  Notify(TDataEvent::DataSetChanged);
}

void TTable::Last() {
  CheckBrowseMode();
  MoveToEnd(false);
  Notify(TDataEvent::DataSetChanged);
}

// A statement over the records after (or before) the current one in index order.
sqlite3_stmt* TTable::StartFrom(bool forward) {
  // Whole keys are compared as row values with the row id last, so records with equal index fields
  // are neither skipped nor repeated. From a = 5, b = 'x' in row 12, going forward asks for (a, b,
  // row id) > (5, 'x', 12).
  std::string lhs = "(", rhs = "(";
  std::vector<TValue> binds;
  if (indexNo_ >= 0)
    for (int f : file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos) {
      lhs += file_->KeyExpr(f) + ",";
      rhs += "?,";
      // This may still read from the live row, which is one reason why Get hands out a different
      // statement.
      binds.push_back(KeyBinding(file_->Fields()[static_cast<std::size_t>(f)], CurrentValue(f)));
    }
  lhs += std::string(kRowId) + ")";
  rhs += "?)";
  binds.emplace_back(current_.Id);
  sqlite3_stmt* s = rows_->Get(SelectFrom() + " WHERE " + lhs + (forward ? " > " : " < ") + rhs + OrderBy(forward));
  for (std::size_t i = 0; i < binds.size(); ++i) rows_->Bind(s, static_cast<int>(i) + 1, binds[i]);
  return s;
}

bool TTable::Step(bool forward) {
  if (!current_.Id) return false;
  // This can drop the live row when the file has changed, so CanStep is asked only afterwards.
  Revalidate();
  // A live statement that can go this way is simply stepped on; otherwise, as after a Locate, a
  // new one has to start from the current record.
  sqlite3_stmt* s = rows_->CanStep(forward) ? rows_->Live() : nullptr;
  if (!s && forward && rows_->Opening()) {
    // From the record the open found: the select of every field in index order, past that
    // record while it is still the first. It needs no read of the record's keys.
    s = rows_->Get(SelectFrom() + OrderBy(true));
    // This step puts the statement on the current record, and the Step further down takes it to
    // the one after. If another record has come to stand first, the ids differ and StartFrom is
    // used.
    if (!rows_->Step(s) || sqlite3_column_int64(s, 0) != current_.Id) {
      rows_->Reset(s);
      s = nullptr;
    }
  }
  if (!s) s = StartFrom(forward);
  if (!rows_->Step(s)) {
    // The record stays current. If the live statement itself ran out, its row is gone and the
    // missing fields are read by row id.
    TakeWholeRecord();  // at an end of the table the cursor holds no read lock
    return false;
  }
  TakeRow(s, true, forward);
  return true;
}

void TTable::Next() {
  CheckBrowseMode();
  if (eof_) return;
  if (Step(true)) {
    bof_ = false;
    Notify(TDataEvent::DataSetChanged);
  } else {
    // A move that finds nothing changes only the flag: the last record stays current and Notify is
    // not called.
    eof_ = true;
  }
}

void TTable::Prior() {
  CheckBrowseMode();
  if (bof_) return;
  if (Step(false)) {
    eof_ = false;
    Notify(TDataEvent::DataSetChanged);
  } else {
    bof_ = true;
  }
}

bool TTable::IsEmpty() const {
  CheckActive();
  // EXISTS stops at the first record, where a count would go through them all. It yields one row
  // in either case, so the result of Step needs no look.
  TStmt st(*file_, "SELECT EXISTS(SELECT 1 FROM data)");
  st.Step("Table cannot be read");
  return sqlite3_column_int(*st, 0) == 0;
}

std::int64_t TTable::RecordCount() const {
  CheckActive();
  TStmt st(*file_, "SELECT count(*) FROM data");
  st.Step("Table cannot be read");
  return sqlite3_column_int64(*st, 0);
}

std::optional<std::int64_t> TTable::HighestValue(std::string_view field) const {
  CheckActive();
  TStmt st(*file_, "SELECT max(" + QuoteId(FieldByName(field).FieldName()) + ") FROM data");
  st.Step("Table cannot be read");
  // max() yields a row even for an empty table; its value is NULL then, and also when the field is
  // NULL in all records.
  if (sqlite3_column_type(*st, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(*st, 0);
}

void TTable::Refresh() {
  CheckBrowseMode();
  if (current_.Id) {
    TRecord fresh;
    if (ReadById(current_.Id, fresh)) {
      SetCurrent(std::move(fresh));
    } else {
      Reposition();
    }
  } else {
    MoveToEnd(true);
  }
  Notify(TDataEvent::DataSetChanged);
}

// After the current record went away: the next record, else the prior one (at Eof).
void TTable::Reposition() {
  // The comparison uses the key values still held in current_, so the record itself need not exist
  // any more.
  sqlite3_stmt* next = StartFrom(true);
  if (rows_->Step(next)) {
    TakeRow(next, true, true);
    eof_ = bof_ = false;
    return;
  }
  sqlite3_stmt* prior = StartFrom(false);
  if (rows_->Step(prior)) {
    TakeRow(prior, true, false);
    // The record that went away was the last, so the one before it is taken with Eof set; a loop
    // that deletes until Eof therefore ends.
    eof_ = true;
    bof_ = false;
    return;
  }
  ClearCurrent();
}

// The records from the first whose leading index fields are at or above the key; the
// statement's last column tells whether a record's leading fields equal it.
sqlite3_stmt* TTable::KeySearch(const std::vector<TValue>& key) {
  if (indexNo_ < 0) throw ETableError("Table " + tableName_ + " has no index to search");
  const auto& nos = file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos;
  // A key may cover just the leading fields: an index of three fields accepts one, two or three
  // values.
  if (key.empty() || key.size() > nos.size())
    throw ETableError("Wrong number of key values for table " + tableName_);
  std::vector<TValue> binds;
  std::string lhs, rhs, equal;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const TFieldDef& f = file_->Fields()[static_cast<std::size_t>(nos[i])];
    binds.push_back(KeyBinding(f, ConvertForField(f, key[i])));
    // Numbered parameters let both conditions share one bound value: two fields a and b give (a,b)
    // >= (?1,?2) and a=?1 AND b=?2.
    const std::string param = "?" + std::to_string(i + 1);
    lhs += (i ? "," : "") + file_->KeyExpr(nos[i]);
    rhs += (i ? "," : "") + param;
    equal += (i ? " AND " : "") + file_->KeyExpr(nos[i]) + "=" + param;
  }
  sqlite3_stmt* s = rows_->Get("SELECT " + file_->SelectList() + ",(" + equal + ") FROM data WHERE (" + lhs +
                               ") >= (" + rhs + ")" + OrderBy(true));
  for (std::size_t i = 0; i < binds.size(); ++i) rows_->Bind(s, static_cast<int>(i) + 1, binds[i]);
  return s;
}

// stmt stands on the record found.
bool TTable::GoFound(sqlite3_stmt* stmt, bool steppable) {
  TakeRow(stmt, steppable, true);
  // The record found may well be the first or the last; the flags rise only once Next or Prior
  // finds nothing beyond it.
  eof_ = bof_ = false;
  Notify(TDataEvent::DataSetChanged);
  return true;
}

bool TTable::FindKey(const std::vector<TValue>& key) {
  CheckBrowseMode();
  sqlite3_stmt* s = KeySearch(key);
  if (!rows_->Step(s)) return false;
  // The columns are the row id, the fields and then the equality flag, so with 4 fields the flag
  // is column 5. A 0 means the record merely follows the key, and the cursor stays where it was.
  if (sqlite3_column_int(s, static_cast<int>(file_->Fields().size()) + 1) == 0) {
    rows_->Reset(s);
    return false;
  }
  return GoFound(s, true);
}

void TTable::FindNearest(const std::vector<TValue>& key) {
  CheckBrowseMode();
  sqlite3_stmt* s = KeySearch(key);
  // A key above all records finds no row, and the cursor goes to the last record instead.
  if (rows_->Step(s))
    GoFound(s, true);
  else
    Last();
}

bool TTable::Locate(const std::string& fields, const std::vector<TValue>& values) {
  CheckBrowseMode();
  std::vector<std::string> names = SplitFields(fields);
  if (names.empty() || names.size() != values.size())
    throw ETableError("Wrong number of values to locate in " + tableName_);
  std::string where;
  std::vector<TValue> binds;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const TField& field = FieldByName(names[i]);
    const TFieldDef& f = file_->Fields()[static_cast<std::size_t>(field.Index())];
    TValue v = ConvertForField(f, values[i]);
    if (i) where += " AND ";
    if (v.IsNull() || (v.IsBytes() && v.Bytes().empty())) {
      // A blank matches a NULL and an empty text alike.
      where += "(" + QuoteId(f.Name) + " IS NULL OR " + QuoteId(f.Name) + "=x'')";
    } else {
      where += QuoteId(f.Name) + "=?";
      // Blanks take no parameter, so values are numbered by their place in binds: when the second
      // of three is blank, the third is bound as parameter 2.
      binds.push_back(std::move(v));
    }
  }
  sqlite3_stmt* s = rows_->Get(SelectFrom() + " WHERE " + where + OrderBy(true));
  for (std::size_t i = 0; i < binds.size(); ++i) rows_->Bind(s, static_cast<int>(i) + 1, binds[i]);
  // Navigation from the record found goes on in index order, not among the matches.
  return rows_->Step(s) && GoFound(s, false);
}

TBookmark TTable::GetBookmark() const {
  CheckActive();
  return TBookmark{current_.Id};
}

bool TTable::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  if (!bookmark.Valid()) return false;
  sqlite3_stmt* s = rows_->Get(SelectFrom() + " WHERE " + kRowId + "=?");
  rows_->Bind(s, 1, TValue(bookmark.RecordId));
  // The statement selects a single row, and stepping it on would look like the end of the table.
  // Passing false makes the next move start from the record's key.
  return rows_->Step(s) && GoFound(s, false);
}

// ---------------------------------------------------------------------------------------------
// TTable: editing

namespace {

// Whether a buffer value is stored as the value read; numbers compare by their bits.
bool SameStored(const TFieldDef& f, const TValue& set, const TValue& held) {
  // By value 0.0 equals -0.0, and a NaN differs even from itself. Compared by bits, a change of
  // sign is written and an unchanged NaN is not.
  if (set.IsFloat() && held.IsFloat()) return std::bit_cast<std::uint64_t>(set.Float()) == std::bit_cast<std::uint64_t>(held.Float());
  return SameStoredValue(f, set, held);
}

}  // namespace

void TTable::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  Notify(TDataEvent::StateChanged);
}

void TTable::Edit() {
  CheckActive();
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
  if (!current_.Id) throw ETableError("Table " + tableName_ + " has no current record to edit");
  // An edit starts from what the file holds now, since the values shown may be older. Through
  // SetCurrent it also raises the buffer generation, so write streams of an earlier edit stop
  // working.
  TRecord fresh;
  if (!ReadById(current_.Id, fresh)) throw ETableError("The record was deleted from " + tableName_);
  SetCurrent(fresh);
  buffer_ = std::move(fresh);
  changed_.assign(buffer_.Values.size(), false);
  modified_ = false;
  // Post compares this with the version at that time to tell whether current_ can still stand for
  // what the file holds.
  editVersion_ = file_->version;
  SetState(TDataSetState::Edit);
}

void TTable::Insert() {
  CheckBrowseMode();
  TakeWholeRecord();                    // the record comes back whole on Cancel
  beforeInsert_ = std::move(current_);  // current_ is not read while inserting
  current_ = TRecord();
  loaded_.clear();
  buffer_ = TRecord();
  buffer_.Values.assign(file_->Fields().size(), TValue());
  changed_.assign(buffer_.Values.size(), false);
  modified_ = false;
  ++bufferGeneration_;
  SetState(TDataSetState::Insert);
}

void TTable::Post() {
  CheckActive();
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
  const auto& defs = file_->Fields();
  // Checked before anything is written, so after a refusal the state and the buffer are intact,
  // and the caller can fill the field and post again. Empty text passes, because only NULL counts
  // as missing.
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].Required && buffer_.Values[i].IsNull())
      throw ETableError("Field '" + defs[i].Name + "' must have a value (" + tableName_ + ")");
  // The fields whose stored value changes; none while nothing was written to the file since
  // Edit read the record and every value set is the one it holds.
  std::vector<std::size_t> cols;
  // Edited and posted at version 7, a field set to the value it had is left out. If another write
  // has raised the version to 8, the field is written all the same, since the file may hold
  // something else by now.
  if (state_ == TDataSetState::Edit && modified_)
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (changed_[i] && !(editVersion_ == file_->version && SameStored(defs[i], buffer_.Values[i], current_.Values[i])))
        cols.push_back(i);
  // A post that changes nothing skips the write and its preparation altogether.
  if (state_ == TDataSetState::Insert || !cols.empty()) file_->BeforeWrite();
  if (state_ == TDataSetState::Insert) {
    TStmt st(*file_, file_->InsertSql());
    for (std::size_t i = 0; i < defs.size(); ++i) BindStored(st, static_cast<int>(i) + 1, defs[i], buffer_.Values[i]);
    st.Step("Record cannot be written");
    buffer_.Id = sqlite3_last_insert_rowid(file_->Db());
    file_->NoteRecordChange(buffer_.Id);
  } else if (!cols.empty()) {
    std::string sql = "UPDATE data SET ";
    for (std::size_t k = 0; k < cols.size(); ++k) sql += (k ? "," : "") + QuoteId(defs[cols[k]].Name) + "=?";
    TStmt st(*file_, sql + " WHERE " + kRowId + "=?");
    for (std::size_t k = 0; k < cols.size(); ++k)
      BindStored(st, static_cast<int>(k) + 1, defs[cols[k]], buffer_.Values[cols[k]]);
    // The row id follows the columns: with 2 changed columns it is parameter 3.
    st.Bind(static_cast<int>(cols.size()) + 1, TValue(buffer_.Id));
    st.Step("Record cannot be written");
    // An UPDATE that matches no row is no error to SQLite; only the count shows that the record
    // was deleted since Edit read it.
    if (sqlite3_changes(file_->Db()) == 0) throw ETableError("The record was deleted from " + tableName_);
    file_->NoteRecordChange(buffer_.Id);
  }
  // This comes after NoteRecordChange, so the version kept with the record is the one after this
  // write.
  SetCurrent(std::move(buffer_));
  buffer_ = TRecord();
  beforeInsert_ = TRecord();
  modified_ = false;
  eof_ = bof_ = false;
  SetState(TDataSetState::Browse);
  Notify(TDataEvent::DataSetChanged);
}

void TTable::Cancel() {
  CheckActive();
  if (state_ == TDataSetState::Browse) return;
  if (state_ == TDataSetState::Insert) {
    // Insert took the record whole before setting it aside, so all its fields can be marked as
    // loaded.
    current_ = std::move(beforeInsert_);
    loaded_.assign(current_.Values.size(), 1);
    complete_ = true;
    currentVersion_ = 0;  // re-read on the next access
  }
  buffer_ = TRecord();
  beforeInsert_ = TRecord();
  modified_ = false;
  ++bufferGeneration_;
  SetState(TDataSetState::Browse);
  Notify(TDataEvent::DataSetChanged);
}

void TTable::Delete() {
  CheckActive();
  if (state_ == TDataSetState::Insert) {
    // A record not posted yet is not in the file, so giving up the insert is all there is to do.
    Cancel();
    return;
  }
  if (state_ == TDataSetState::Edit) Cancel();
  if (!current_.Id) throw ETableError("Table " + tableName_ + " has no current record to delete");
  file_->BeforeWrite();  // the cursor keeps the record's key to go on from
  {
    TStmt st(*file_, std::string("DELETE FROM data WHERE ") + kRowId + "=?");
    st.Bind(1, TValue(current_.Id));
    st.Step("Record cannot be deleted");
  }
  file_->NoteRecordChange(current_.Id);
  Reposition();
  Notify(TDataEvent::DataSetChanged);
}

void TTable::EmptyTable() {
  // A closed table can be emptied too: its file is then acquired just for this call.
  std::shared_ptr<TTableFile> file = file_ ? file_ : TTableFile::Acquire(FilePath());
  if (Active() && state_ != TDataSetState::Browse) Cancel();
  file->BeforeWrite();
  {
    TStmt st(*file, "DELETE FROM data");
    st.Step("Table cannot be emptied");
  }
  // The change belongs to no single record, so the version is raised directly. Another cursor then
  // looks its record up again and keeps the last values when it is gone.
  ++file->version;
  if (Active()) {
    ClearCurrent();
    Notify(TDataEvent::DataSetChanged);
  }
}

// ---------------------------------------------------------------------------------------------
// TTableAppender

TTableAppender::TTableAppender(TTable& table, const std::vector<std::string>& fields) : table_(table) {
  table_.CheckActive();
  const auto& defs = table_.file_->Fields();
  position_.assign(defs.size(), 0);
  for (const std::string& name : fields) {
    const int f = table_.FieldByName(name).Index();
    // position_ holds parameter numbers counted from 1, with 0 for a field that is not written, so
    // a name given twice is taken once.
    if (position_[static_cast<std::size_t>(f)] == 0) {
      fields_.push_back(f);
      position_[static_cast<std::size_t>(f)] = static_cast<int>(fields_.size());
    }
  }
  // A post stores a String field left NULL as empty text.
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].DataType == TFieldType::String && position_[i] == 0) {
      // Asked for Qty alone in a table of Name (String), Qty (a number) and Note (String), fields_
      // becomes 1, 0, 2 and position_ becomes 2, 1, 3.
      fields_.push_back(static_cast<int>(i));
      position_[i] = static_cast<int>(fields_.size());
    }
  std::string names, marks;
  for (int f : fields_) {
    names += (names.empty() ? "" : ",") + QuoteId(defs[static_cast<std::size_t>(f)].Name);
    marks += marks.empty() ? "?" : ",?";
  }
  sql_ = "INSERT INTO data(" + names + ") VALUES(" + marks + ")";
  values_.resize(defs.size());
  blobs_.resize(defs.size());
  // A statement of many records journals more pages than fit the statement journal's memory;
  // spilled, each goes to a temporary file. It is kept in memory while the appender lives
  // (taken by the transactions that begin meanwhile). Temporary storage only: what a commit
  // makes durable is the same.
  TTableFile& file = *table_.file_;
  try {
    TStmt st(file, "PRAGMA temp_store");
    const int was = st.Step("Table cannot be read") ? sqlite3_column_int(*st, 0) : 2;
    if (was != 2) {
      file.Exec("PRAGMA temp_store=MEMORY");
      tempStore_ = was;
    }
  } catch (const ETableError&) {
    LogCaught(lcPlatform(), "temporary storage left as it is");  // slower, not otherwise
  }
}

TTableAppender::~TTableAppender() {
  // Without a file in the table there is no connection left on which to restore the setting.
  if (tempStore_ < 0 || !table_.file_) return;
  try {
    table_.file_->Exec("PRAGMA temp_store=" + std::to_string(tempStore_));
  } catch (...) {
    LogCaught(lcPlatform(), "temporary storage not set back");
  }
}

std::size_t TTableAppender::Slot(int field) const {
  const auto i = static_cast<std::size_t>(field);
  // A negative number becomes a huge index in the conversion and is refused by the same test.
  if (i >= position_.size() || position_[i] == 0)
    throw ETableError("Field " + std::to_string(field) + " is not one the appender writes (" + table_.tableName_ + ")");
  return i;
}

void TTableAppender::SetValue(int field, const TValue& v) {
  const std::size_t i = Slot(field);
  values_[i] = ConvertForField(table_.file_->Fields()[i], v);
  // A field holds either a value or blob bytes, so setting one clears the other and the last call
  // wins.
  blobs_[i] = {};
  set_.push_back(field);
}

void TTableAppender::SetBlob(int field, std::string_view bytes) {
  const std::size_t i = Slot(field);
  if (table_.file_->Fields()[i].DataType != TFieldType::Blob)
    throw ETableError("Field '" + table_.file_->Fields()[i].Name + "' is no blob (" + table_.tableName_ + ")");
  values_[i] = TValue();
  // Only the view is kept, so the caller's bytes must stay in place until Append or Queue returns.
  // Empty bytes leave the field NULL, which a required field refuses.
  blobs_[i] = bytes;
  set_.push_back(field);
}

void TTableAppender::Clear() {
  // Only the fields set since the last Clear are visited, which saves work in wide tables; one set
  // twice is just reset twice.
  for (int f : set_) {
    values_[static_cast<std::size_t>(f)] = TValue();
    blobs_[static_cast<std::size_t>(f)] = {};
  }
  set_.clear();
}

void TTableAppender::CheckRecord() const {
  // An edit still open on the table is posted or cancelled before the new record is taken.
  table_.CheckBrowseMode();
  const auto& defs = table_.file_->Fields();
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].Required && values_[i].IsNull() && blobs_[i].empty())
      throw ETableError("Field '" + defs[i].Name + "' must have a value (" + table_.tableName_ + ")");
}

TBookmark TTableAppender::Append() {
  try {
    CheckRecord();
    TTableFile& file = *table_.file_;
    const auto& defs = file.Fields();
    file.BeforeWrite();
    std::int64_t id = 0;
    {
      TStmt st(file, sql_);
      for (int f : fields_) {
        const auto i = static_cast<std::size_t>(f);
        const int pos = position_[i];
        if (blobs_[i].empty())
          BindStored(st, pos, defs[i], values_[i]);
        else if (sqlite3_bind_blob64(*st, pos, blobs_[i].data(), blobs_[i].size(), SQLITE_STATIC) != SQLITE_OK)
          file.Fail("Value cannot be bound");
      }
      // SQLITE_STATIC lets SQLite read the caller's blob bytes in place, so they must still exist
      // at this step; on success Clear runs after the statement is gone.
      st.Step("Record cannot be written");
      id = sqlite3_last_insert_rowid(file.Db());
    }
    file.NoteRecordChange(id);
    Clear();
    table_.Notify(TDataEvent::DataSetChanged);
    return TBookmark{id};
  } catch (...) {
    // A refused record is dropped as well, so none of its values slip into the next one.
    Clear();
    throw;
  }
}

void TTableAppender::Queue() {
  try {
    CheckRecord();
    if (queuedRows_ >= kFlushGroup) throw ETableError("Too many records wait for writing (" + table_.tableName_ + ")");
    const std::size_t n = fields_.size();
    // Records lie one after another with n slots each: for n = 3 the second takes slots 3 to 5 and
    // needs a size of 6. The vector is not shrunk after a Flush, so later groups reuse its slots.
    if (queued_.size() < (queuedRows_ + 1) * n) queued_.resize((queuedRows_ + 1) * n);
    TValue* row = queued_.data() + queuedRows_ * n;
    for (std::size_t k = 0; k < n; ++k) {
      const auto i = static_cast<std::size_t>(fields_[k]);
      if (blobs_[i].empty()) {
        row[k] = values_[i];
      } else if (row[k].IsBytes()) {
        // The bytes are copied here, so the caller may release them once Queue returns. A string
        // left from an earlier group lends its storage.
        row[k].Bytes().assign(blobs_[i]);
      } else {
        row[k] = TValue(blobs_[i]);
      }
    }
    // Counted only once it is complete: after a failure the earlier records still wait, and the
    // half-filled slots are overwritten by the next one.
    ++queuedRows_;
  } catch (...) {
    Clear();
    throw;
  }
  Clear();
}

TBookmark TTableAppender::Flush() {
  const std::size_t rows = queuedRows_;
  // Set to zero before anything can fail, so a refused group is given up as a whole and the next
  // Flush does not try it again.
  queuedRows_ = 0;
  if (rows == 0) return TBookmark{};
  table_.CheckBrowseMode();
  TTableFile& file = *table_.file_;
  file.BeforeWrite();
  const auto& defs = file.Fields();
  const std::size_t n = fields_.size();
  std::string sql = sql_;
  // The text searched for has 8 characters, so 7 past its start is the opening bracket, and one
  // becomes a group such as (?,?). Searching from the end passes over the same text inside a field
  // name. Three records give VALUES(?,?),(?,?),(?,?).
  const std::string one = sql_.substr(sql_.rfind(" VALUES(") + 7);
  for (std::size_t r = 1; r < rows; ++r) (sql += ',') += one;
  std::int64_t last = 0;
  {
    // One statement: SQLite undoes the whole of it when a record is refused.
    TStmt st(file, sql);
    const TValue* row = queued_.data();
    // Parameters are numbered on from group to group: with n = 2, the first field of the second
    // record is 1 * 2 + 0 + 1 = 3.
    for (std::size_t r = 0; r < rows; ++r, row += n)
      for (std::size_t k = 0; k < n; ++k)
        BindStored(st, static_cast<int>(r * n + k + 1), defs[static_cast<std::size_t>(fields_[k])], row[k]);
    st.Step("Record cannot be written");
    // This is the id of the last record in the group: for 3 records and a last id of 12, the
    // changes noted are 10, 11 and 12.
    last = sqlite3_last_insert_rowid(file.Db());
  }
  // The records of one statement take consecutive row ids.
  for (std::size_t r = 0; r < rows; ++r) file.NoteRecordChange(last - static_cast<std::int64_t>(rows - 1 - r));
  table_.Notify(TDataEvent::DataSetChanged);
  return TBookmark{last};
}

TChangeMark ChangeMark(const TTable& table) { return TTableFile::MarkOf(table); }

bool ChangedSince(const TTable& table, const TBookmark& record, const TChangeMark& mark) {
  return TTableFile::ChangedSince(table, record, mark);
}

bool FileChangedSince(const TTable& table, const TChangeMark& mark) { return TTableFile::FileChangedSince(table, mark); }

}  // namespace vela
