// Cursors: reading records, navigation in index order, key search, bookmarks, editing and the
// fields of the current record.
#include <algorithm>
#include <limits>

#include "platform/TableImpl.h"

namespace vela {

using namespace detail;

namespace {

// Records read ahead: a walk right after a key search starts small (a level ends soon),
// a long walk reads more at a time.
constexpr int kFirstBatch = 4;
constexpr int kPrefetch = 32;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TField

bool TField::IsNull() const {
  const TValue& v = table_.BufferValue(index_);
  return v.IsNull() || (v.IsBytes() && v.Bytes().empty());
}

TValue TField::Value() const { return table_.BufferValue(index_); }

int TField::AsInteger() const {
  const TValue& v = table_.BufferValue(index_);
  const std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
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
  const TValue& v = table_.BufferValue(index_);
  if (v.IsBytes()) return v.Bytes();
  if (v.IsInt()) return std::to_string(v.Int());
  if (v.IsFloat()) return FloatText(v.Float());
  return {};
}

void TField::SetValue(const TValue& v) { table_.SetBufferValue(index_, ConvertForField(def_, v)); }

// ---------------------------------------------------------------------------------------------
// TTable: reading records

std::string TTable::OrderBy(bool forward) const {
  std::string dir = forward ? "" : " DESC";
  std::string s = " ORDER BY ";
  if (indexNo_ >= 0)
    for (int f : file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos) s += file_->KeyExpr(f) + dir + ",";
  return s + kRowId + dir;
}

TTable::TRecord TTable::ReadRow(void* stmt) const {
  auto* s = static_cast<sqlite3_stmt*>(stmt);
  TRecord r;
  r.Id = sqlite3_column_int64(s, 0);
  int n = static_cast<int>(file_->Fields().size());
  r.Values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (sqlite3_column_type(s, i + 1) != SQLITE_NULL) r.Values[static_cast<std::size_t>(i)] = ColumnValue(s, i + 1);
  return r;
}

std::vector<TTable::TRecord> TTable::Query(const std::string& where, const std::vector<TValue>& binds, bool forward,
                                          int limit) const {
  std::string sql = "SELECT " + file_->SelectList() + " FROM data" + (where.empty() ? "" : " WHERE " + where) +
                    OrderBy(forward) + " LIMIT " + std::to_string(limit);
  TStmt st(*file_, sql);
  for (std::size_t i = 0; i < binds.size(); ++i) st.Bind(static_cast<int>(i) + 1, binds[i]);
  std::vector<TRecord> out;
  while (st.Step("Table cannot be read")) out.push_back(ReadRow(*st));
  return out;
}

std::vector<TTable::TRecord> TTable::Fetch(bool forward, bool fromCurrent, int limit) const {
  if (!fromCurrent) return Query({}, {}, forward, limit);
  std::string lhs = "(", rhs = "(";
  std::vector<TValue> binds;
  if (indexNo_ >= 0)
    for (int f : file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos) {
      lhs += file_->KeyExpr(f) + ",";
      rhs += "?,";
      binds.push_back(KeyBinding(file_->Fields()[static_cast<std::size_t>(f)],
                                 current_.Values[static_cast<std::size_t>(f)]));
    }
  lhs += std::string(kRowId) + ")";
  rhs += "?)";
  binds.emplace_back(current_.Id);
  return Query(lhs + (forward ? " > " : " < ") + rhs, binds, forward, limit);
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
  if (state_ != TDataSetState::Browse || !current_.Id || currentVersion_ == file_->version) return;
  currentVersion_ = file_->version;
  TRecord fresh;
  // A record deleted meanwhile keeps its last values, so navigation goes on from its place.
  if (ReadById(current_.Id, fresh)) current_ = std::move(fresh);
}

const TValue& TTable::BufferValue(int index) const {
  CheckActive();
  auto i = static_cast<std::size_t>(index);
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return buffer_.Values.at(i);
  Revalidate();
  return current_.Id ? current_.Values.at(i) : kNull;
}

void TTable::SetBufferValue(int index, TValue v) {
  CheckActive();
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
    throw ETableError("Table " + tableName_ + " is not in edit or insert mode");
  auto i = static_cast<std::size_t>(index);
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
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TTable::SetCurrent(TRecord rec) {
  current_ = std::move(rec);
  currentVersion_ = file_->version;
  ++bufferGeneration_;
}

void TTable::ClearCurrent() {
  current_ = TRecord();
  ahead_.clear();
  behind_.clear();
  eof_ = bof_ = true;
  ++bufferGeneration_;
}

void TTable::DropStalePrefetch() const {
  if (prefetchVersion_ != file_->version) {
    ahead_.clear();
    behind_.clear();
    prefetchVersion_ = file_->version;
  }
}

void TTable::MoveToEnd(bool first) {
  auto rows = Fetch(first, false, kPrefetch);
  batch_ = kPrefetch;
  ahead_.clear();
  behind_.clear();
  prefetchVersion_ = file_->version;
  if (rows.empty()) {
    ClearCurrent();
    return;
  }
  auto& other = first ? ahead_ : behind_;
  for (std::size_t i = 1; i < rows.size(); ++i) other.push_back(std::move(rows[i]));
  SetCurrent(std::move(rows[0]));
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

bool TTable::Step(bool forward) {
  if (!current_.Id) return false;
  Revalidate();
  DropStalePrefetch();
  auto& front = forward ? ahead_ : behind_;
  auto& back = forward ? behind_ : ahead_;
  if (front.empty()) {
    auto rows = Fetch(forward, true, batch_);
    batch_ = std::min(batch_ * 2, kPrefetch);
    for (auto& r : rows) front.push_back(std::move(r));
  }
  if (front.empty()) return false;
  back.push_front(std::move(current_));
  if (back.size() > static_cast<std::size_t>(kPrefetch)) back.pop_back();
  TRecord next = std::move(front.front());
  front.pop_front();
  SetCurrent(std::move(next));
  return true;
}

void TTable::Next() {
  CheckBrowseMode();
  if (eof_) return;
  if (Step(true)) {
    bof_ = false;
    Notify(TDataEvent::DataSetChanged);
  } else {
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

void TTable::Refresh() {
  CheckBrowseMode();
  ahead_.clear();
  behind_.clear();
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
  ahead_.clear();
  behind_.clear();
  prefetchVersion_ = file_->version;
  auto next = Fetch(true, true, 1);
  if (!next.empty()) {
    SetCurrent(std::move(next[0]));
    eof_ = bof_ = false;
    return;
  }
  auto prior = Fetch(false, true, 1);
  if (!prior.empty()) {
    SetCurrent(std::move(prior[0]));
    eof_ = true;
    bof_ = false;
    return;
  }
  ClearCurrent();
}

std::vector<TValue> TTable::KeyValues(const std::vector<TValue>& key, std::string& where, bool nearest) const {
  if (indexNo_ < 0) throw ETableError("Table " + tableName_ + " has no index to search");
  const auto& nos = file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos;
  if (key.empty() || key.size() > nos.size())
    throw ETableError("Wrong number of key values for table " + tableName_);
  std::vector<TValue> binds;
  std::string lhs, rhs;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const TFieldDef& f = file_->Fields()[static_cast<std::size_t>(nos[i])];
    binds.push_back(KeyBinding(f, ConvertForField(f, key[i])));
    if (nearest) {
      lhs += (i ? "," : "") + file_->KeyExpr(nos[i]);
      rhs += i ? ",?" : "?";
    } else {
      where += (i ? " AND " : "") + file_->KeyExpr(nos[i]) + "=?";
    }
  }
  if (nearest) where = "(" + lhs + ") >= (" + rhs + ")";
  return binds;
}

bool TTable::GoFound(std::vector<TRecord> rows) {
  if (rows.empty()) return false;
  ahead_.clear();
  behind_.clear();
  batch_ = kFirstBatch;
  SetCurrent(std::move(rows[0]));
  eof_ = bof_ = false;
  Notify(TDataEvent::DataSetChanged);
  return true;
}

bool TTable::FindKey(const std::vector<TValue>& key) {
  CheckBrowseMode();
  std::string where;
  std::vector<TValue> binds = KeyValues(key, where, false);
  return GoFound(Query(where, binds, true, 1));
}

void TTable::FindNearest(const std::vector<TValue>& key) {
  CheckBrowseMode();
  std::string where;
  std::vector<TValue> binds = KeyValues(key, where, true);
  if (!GoFound(Query(where, binds, true, 1))) Last();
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
      binds.push_back(std::move(v));
    }
  }
  return GoFound(Query(where, binds, true, 1));
}

TBookmark TTable::GetBookmark() const {
  CheckActive();
  return TBookmark{current_.Id};
}

bool TTable::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  if (!bookmark.Valid()) return false;
  TRecord rec;
  if (!ReadById(bookmark.RecordId, rec)) return false;
  std::vector<TRecord> rows;
  rows.push_back(std::move(rec));
  return GoFound(std::move(rows));
}

// ---------------------------------------------------------------------------------------------
// TTable: editing

void TTable::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  Notify(TDataEvent::StateChanged);
}

void TTable::Edit() {
  CheckActive();
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
  if (!current_.Id) throw ETableError("Table " + tableName_ + " has no current record to edit");
  TRecord fresh;
  if (!ReadById(current_.Id, fresh)) throw ETableError("The record was deleted from " + tableName_);
  SetCurrent(fresh);
  buffer_ = std::move(fresh);
  changed_.assign(buffer_.Values.size(), false);
  modified_ = false;
  SetState(TDataSetState::Edit);
}

void TTable::Insert() {
  CheckBrowseMode();
  beforeInsert_ = std::move(current_);  // current_ is not read while inserting
  current_ = TRecord();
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
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].Required && buffer_.Values[i].IsNull())
      throw ETableError("Field '" + defs[i].Name + "' must have a value (" + tableName_ + ")");
  if (state_ == TDataSetState::Insert) {
    TStmt st(*file_, file_->InsertSql());
    for (std::size_t i = 0; i < defs.size(); ++i) BindStored(st, static_cast<int>(i) + 1, defs[i], buffer_.Values[i]);
    st.Step("Record cannot be written");
    buffer_.Id = sqlite3_last_insert_rowid(file_->Db());
    ++file_->version;
  } else if (modified_) {
    std::string sql = "UPDATE data SET ";
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (changed_[i]) {
        sql += (cols.empty() ? "" : ",") + QuoteId(defs[i].Name) + "=?";
        cols.push_back(i);
      }
    TStmt st(*file_, sql + " WHERE " + kRowId + "=?");
    for (std::size_t k = 0; k < cols.size(); ++k)
      BindStored(st, static_cast<int>(k) + 1, defs[cols[k]], buffer_.Values[cols[k]]);
    st.Bind(static_cast<int>(cols.size()) + 1, TValue(buffer_.Id));
    st.Step("Record cannot be written");
    if (sqlite3_changes(file_->Db()) == 0) throw ETableError("The record was deleted from " + tableName_);
    ++file_->version;
  }
  ahead_.clear();
  behind_.clear();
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
    current_ = std::move(beforeInsert_);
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
    Cancel();
    return;
  }
  if (state_ == TDataSetState::Edit) Cancel();
  if (!current_.Id) throw ETableError("Table " + tableName_ + " has no current record to delete");
  {
    TStmt st(*file_, std::string("DELETE FROM data WHERE ") + kRowId + "=?");
    st.Bind(1, TValue(current_.Id));
    st.Step("Record cannot be deleted");
  }
  ++file_->version;
  Reposition();
  Notify(TDataEvent::DataSetChanged);
}

void TTable::EmptyTable() {
  std::shared_ptr<TTableFile> file = file_ ? file_ : TTableFile::Acquire(FilePath());
  if (Active() && state_ != TDataSetState::Browse) Cancel();
  file->Exec("DELETE FROM data");
  ++file->version;
  if (Active()) {
    ClearCurrent();
    Notify(TDataEvent::DataSetChanged);
  }
}

}  // namespace vela
