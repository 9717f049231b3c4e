// The sparse lists of the cell store and the sheet-level access to them.
#include "sheet/SSheetCells.h"

// A full sheet holds tens of thousands of cells: a new field finds a hole first.
static_assert(sizeof(TssCell) <= 112);

#include <algorithm>
#include <stdexcept>

// ---- rows ----

void TssRow::PlaceCell(int i, std::unique_ptr<TssCell> cell) {
  // Storing null frees the cell. The list is kept without a null at its end, so Count() is the
  // column of the last cell held.
  if (i < 0) return;
  const auto at = static_cast<std::size_t>(i);
  if (i < Count()) {
    cells_[at] = std::move(cell);
    while (!cells_.empty() && !cells_.back()) cells_.pop_back();
  } else if (i == Count()) {
    if (cell) cells_.push_back(std::move(cell));
  } else if (cell) {
    // With Count() 2 and i 4 the list grows to 5 and slots 2 and 3 stay null.
    cells_.resize(at + 1);
    cells_[at] = std::move(cell);
  }
}

// A row with a RecordId is not blank even without cells, so Pack keeps it.
bool TssRow::IsBlank() const {
  return cells_.empty() && RecordId == -1 && RowType == rtEmpty && RowFlags == 0 && LinkId == -1 && Factor == 0;
}

int TssRow::LastUsedColumn() const {
  for (int i = Count() - 1; i >= 0; --i)
    if (cells_[static_cast<std::size_t>(i)] && !cells_[static_cast<std::size_t>(i)]->GetInputText().empty())
      return i + 1;
  return 0;
}

// Input text in one cell outranks second-only cells wherever they stand, so the loop may stop
// there but must otherwise look at each cell.
std::uint8_t TssRow::DerivedType() const {
  bool secondOnly = false;
  for (const auto& cell : cells_) {
    if (!cell) continue;
    if (!cell->GetInputText().empty()) return rtNormal;
    if (cell->Kind == cvSecondOnly) secondOnly = true;
  }
  return secondOnly ? rtSecondOnly : rtEmpty;
}

bool TssRow::IsChanged() const {
  // rcWriteBack is set on the row by BaseCanDropCell, so the change counts even if the cell itself
  // then goes.
  if (Changed & rcWriteBack) return true;
  return std::any_of(cells_.begin(), cells_.end(), [](const auto& c) { return c && c->Changed != 0; });
}

// ---- lists ----

bool TssRowsList::Put(int i, std::unique_ptr<TssRow> row) {
  // Does not extend the list; ForceRow calls Grow first for that reason.
  if (i < 0 || i >= Count()) return false;
  rows_[static_cast<std::size_t>(i)] = std::move(row);
  return true;
}

void TssRowsList::Grow(int count) {
  if (count > Count()) rows_.resize(static_cast<std::size_t>(count));
}

void TssRowsList::Insert(int i, std::unique_ptr<TssRow> row) {
  // An index past the end lands at the end, so a caller that needs an exact place grows the list
  // first.
  i = std::clamp(i, 0, Count());
  rows_.insert(rows_.begin() + i, std::move(row));
}

std::unique_ptr<TssRow> TssRowsList::Take(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  std::unique_ptr<TssRow> row = std::move(rows_[static_cast<std::size_t>(i)]);
  rows_.erase(rows_.begin() + i);
  return row;
}

void TssRowsList::Trim() {
  while (!rows_.empty() && !rows_.back()) rows_.pop_back();
}

// Unlike Trim, this also frees row objects that are blank, so pointers to rows at the end may not
// outlive it.
void TssRowsList::Pack() {
  while (!rows_.empty() && (!rows_.back() || rows_.back()->IsBlank())) rows_.pop_back();
}

void TssCol::Put(int i, std::unique_ptr<TssColumn> column) {
  if (i < 0) return;
  const auto at = static_cast<std::size_t>(i);
  if (i >= Count()) {
    if (!column) return;
    cols_.resize(at + 1);
  }
  cols_[at] = std::move(column);
  Trim();
}

void TssCol::Trim() {
  while (!cols_.empty() && !cols_.back()) cols_.pop_back();
}

// ---- host defaults ----

bool TssStoreHost::CanDropCell(TssCell& cell, int row, int col) {
  // store_ is set when a TssCellStore is built on this host; before that no cell may be dropped
  // and CellChanged does nothing.
  return store_ && store_->BaseCanDropCell(cell, row, col);
}

void TssStoreHost::CellChanged(int row, int col) {
  if (store_) store_->BaseCellChanged(row, col);
}

// ---- the store ----

TssCellStore::TssCellStore(TssStoreHost& host) : host_(host) { host_.store_ = this; }

TssCell* TssCellStore::FindCell(int row, int col) const {
  const TssRow* r = GetRow(row);
  return r ? r->GetCell(col - 1) : nullptr;
}

TssCellView TssCellStore::GetCell(int row, int col) const {
  if (const TssCell* cell = FindCell(row, col)) return TssCellView(cell, const_cast<TssCellStore*>(this), 0, 0);
  // A missing cell is shown with the default round code and style and is not created by reading.
  return TssCellView(nullptr, const_cast<TssCellStore*>(this), GetDefaultRoundCode(row, col),
                     GetDefaultStyle(row, col));
}

TssRow& TssCellStore::ForceRow(int row) {
  if (row < 1) throw std::out_of_range("row outside the cell store");
  // ForceRow(10) on a list of 4 grows it to 10 and fills only the last slot; rows 5 to 9 stay
  // null.
  Rows.Grow(row);
  TssRow* r = Rows.Get(row - 1);
  if (!r) {
    auto made = std::make_unique<TssRow>();
    r = made.get();
    Rows.Put(row - 1, std::move(made));
  }
  return *r;
}

TssCell& TssCellStore::ForceCell(int row, int col) {
  if (col < 1) throw std::out_of_range("column outside the cell store");
  TssRow* existing = GetRow(row);
  if (existing) {
    if (TssCell* cell = existing->GetCell(col - 1)) return *cell;
  }
  TssRow& r = existing ? *existing : ForceRow(row);
  auto made = std::make_unique<TssCell>(this);
  // A new cell starts with the format of its column, from the column record if there is one and
  // otherwise from the host.
  if (const TssColumn* c = GetColumn(col)) {
    made->RoundCode = c->RoundCode;
    made->StyleIndex = c->StyleIndex;
  } else {
    made->RoundCode = static_cast<std::int8_t>(host_.GetColumnRoundCode(col));
    made->StyleIndex = host_.GetColumnStyle(col);
  }
  TssCell& cell = *made;
  r.PutCell(col - 1, std::move(made));
  return cell;
}

TssColumn& TssCellStore::ForceColumn(int col) {
  if (col < 1) throw std::out_of_range("column outside the cell store");
  if (TssColumn* c = GetColumn(col)) return *c;
  auto made = std::make_unique<TssColumn>(this);
  made->RoundCode = static_cast<std::int8_t>(host_.GetColumnRoundCode(col));
  made->StyleIndex = host_.GetColumnStyle(col);
  TssColumn& c = *made;
  Columns.Put(col - 1, std::move(made));
  return c;
}

std::uint8_t TssCellStore::GetCellKind(int row, int col) const {
  const TssCell* c = FindCell(row, col);
  return c ? c->Kind : static_cast<std::uint8_t>(cvEmpty);
}

std::string TssCellStore::GetCellText(int row, int col) const {
  const TssCell* c = FindCell(row, col);
  return c ? c->GetText() : std::string();
}

std::string TssCellStore::GetCellDisplayText(int row, int col) const {
  const TssCell* c = FindCell(row, col);
  return c ? c->GetDisplayText() : std::string();
}

std::string TssCellStore::GetCellInputText(int row, int col) const {
  const TssCell* c = FindCell(row, col);
  return c ? c->GetInputText() : std::string();
}

void TssCellStore::FreeRow(int row) {
  if (Rows.Put(row - 1, nullptr)) Rows.Trim();
}

// The type is updated before Pack, because a row still typed as normal would not count as blank.
// Afterwards pointers to the cell and its row may be dead.
void TssCellStore::DropCellIfEmpty(int row, int col) {
  TssRow* r = GetRow(row);
  TssCell* cell = r ? r->GetCell(col - 1) : nullptr;
  if (!cell || !host_.CanDropCell(*cell, row, col)) return;
  r->PutCell(col - 1, nullptr);
  UpdateRowType(row);
  Rows.Pack();
}

// maxType works only up to 4. Cells of kind cvSecondOnly or below do not count, nor do those in
// the fixed columns.
bool TssCellStore::IsRowBlank(int row, int maxType) const {
  const TssRow* r = GetRow(row);
  if (!r) return true;
  if (r->RowType > std::min(maxType, 4)) return false;
  for (int i = std::max(host_.HostFixedCols() - 1, 0); i < r->Count(); ++i) {
    const TssCell* c = r->GetCell(i);
    if (c && c->Kind > cvSecondOnly) return false;
  }
  return true;
}

void TssCellStore::UpdateRowType(int row) { UpdateRowType(row, nullptr); }

void TssCellStore::UpdateRowType(int row, const TssCell* entered) {
  TssRow* r = GetRow(row);
  // Types above rtNormal are assigned, as in ApplyRowType, and are not derived from the cells.
  if (!r || r->RowType > rtNormal) return;
  // A cell with input makes the row normal, without a look at the others.
  const std::uint8_t type = entered && !entered->GetInputText().empty() ? std::uint8_t{rtNormal} : r->DerivedType();
  if (type == r->RowType) return;
  const int old = r->RowType;
  r->RowType = type;
  host_.RowTypeChanged(row, old);
}

int TssCellStore::GetMaxCellCount() const {
  int n = 0;
  for (int i = 0; i < Rows.Count(); ++i)
    if (const TssRow* r = Rows.Get(i)) n = std::max(n, r->Count());
  return n;
}

int TssCellStore::GetRowCellCount(int row) const {
  const TssRow* r = GetRow(row);
  return r ? r->Count() : 0;
}

int TssCellStore::FindRowById(int id) const {
  // -1 marks a row without an id, so it matches none. The result is a row number, one above the
  // slot.
  if (id == -1) return -1;
  for (int i = 0; i < Rows.Count(); ++i)
    if (const TssRow* r = Rows.Get(i); r && r->RecordId == id) return i + 1;
  return -1;
}

bool TssCellStore::IsLowerTotalCell(int row, int col) const {
  const TssRow* r = GetRow(row);
  return r && (r->RowType == rtLowerEmpty || r->RowType == rtLowerData) && host_.GetColumnKind(col) == 6;
}

// The order matters: the host hears of the formula while it is still there, and dependents are
// recalculated before CellChanged, after which cell must not be used.
void TssCellStore::ClearCell(int row, int col, bool recalc, bool resetStyle) {
  TssCell* cell = FindCell(row, col);
  if (!cell) return;
  if (cell->Formula) {
    host_.FormulaRemoved(row, col);
    cell->Formula.reset();
  }
  cell->SetString(row, col, std::nullopt, std::nullopt, -1);
  if (resetStyle) cell->StyleIndex = GetDefaultStyle(row, col);
  if (recalc) host_.RecalcDependents(row, col, true);
  host_.CellChanged(row, col);  // may free the cell
  UpdateRowType(row);
}

void TssCellStore::Clear() {
  // Told first, while the rows and columns still exist.
  host_.StoreCleared();
  Rows.Clear();
  Columns.Clear();
}

// Not a pure test: it sets Kind on the way. A cell without input ends as cvEmpty if nothing holds
// it, and as cvSecondOnly if a second value in a lower total cell or a format of its own keeps it.
bool TssCellStore::BaseCanDropCell(TssCell& cell, int row, int col) {
  if (!cell.GetInputText().empty()) return false;
  cell.Kind = cvSecondOnly;
  if (cell.SecondValue != 0 && IsLowerTotalCell(row, col)) return false;
  if (cell.RoundCode != GetDefaultRoundCode(row, col) || cell.StyleIndex != GetDefaultStyle(row, col)) return false;
  cell.Kind = cvEmpty;
  TssRow* r = GetRow(row);
  if (r && cell.Changed != 0) {
    // A row kept in a table keeps the emptied cell so that its removal is written back.
    r->Changed |= rcWriteBack;
    return r->RecordId == -1;
  }
  return true;
}

void TssCellStore::BaseCellChanged(int row, int col) {
  if (!Tracking) return;
  BaseCellsChanged();
  DropCellIfEmpty(row, col);
}

// For a cell that stays in the list: the change is reported as in BaseCellChanged, but no drop is
// tried.
void TssCellStore::BaseKeptCellChanged(TssCell& cell) {
  if (!Tracking) return;
  BaseCellsChanged();
  // What BaseCanDropCell leaves in it before its format keeps it.
  cell.Kind = cvSecondOnly;
}

void TssCellStore::BaseCellsChanged() {
  if (!Tracking) return;
  Modified = true;
  host_.SheetUpdated();
}
