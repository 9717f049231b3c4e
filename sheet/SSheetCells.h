#pragma once
// The cell store of a sheet: a sparse list of rows, each a sparse list of cells, and a sparse
// list of column settings. Plain C++: what the store needs of its sheet comes through
// TssStoreHost, so the store works (and is tested) without a window.
//
// Rows and columns are data coordinates, 1-based: row r lives at index r-1 of the row list,
// column c at index c-1 of a row and of the column list.
#include "foundation/AttribList.h"
#include "sheet/RowTypes.h"
#include "sheet/SSheetFormula.h"
#include "sheet/SSheetPool.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TGridCtrl;
class TssCell;
class TssCellStore;

// Change bits of a cell (kept only while the sheet tracks changes).
enum TCellChange : std::uint8_t {
  ccEntry = 1,  // the entered content
  ccRound = 2,  // the rounding code
  ccStyle = 4,  // style, number format, lines
  ccValue = 8,  // the value without an entry (re-rounded, recalculated)
};

// Row change bits.
enum TRowChange : std::uint8_t { rcWriteBack = 1, rcTreeItem = 0x10 };

// An optional text argument: std::nullopt is "not given", which differs from "".
using TOptText = std::optional<std::string_view>;

// What the store asks of its sheet. The base answers are those of a sheet without settings
// components; TSpreadSheet replaces them.
class TssStoreHost {
 public:
  virtual ~TssStoreHost() = default;

  // Settings.
  virtual TGridCtrl* HostGridCtrl() const { return nullptr; }
  virtual int HostFixedRows() const { return 0; }
  virtual int HostFixedCols() const { return 0; }
  virtual bool PercentView() const { return true; }
  virtual bool EntryDrawing() const { return false; }
  // Column attributes: defaults of new cells and column settings objects.
  virtual int GetColumnRoundCode(int /*col*/) { return 0; }
  virtual int GetColumnStyle(int /*col*/) { return 0; }
  virtual int GetColumnKind(int /*col*/) { return 1; }
  virtual std::string GetColumnFormula(int /*col*/) { return {}; }

  // Notifications and decisions of the sheet.
  virtual bool CanDropCell(TssCell& cell, int row, int col);  // base: TssCellStore::BaseCanDropCell
  virtual void CellChanged(int row, int col);                 // base: TssCellStore::BaseCellChanged
  virtual void DisplayTextChanged(int /*row*/, int /*col*/) {}
  virtual void RowTypeChanged(int /*row*/, int /*oldType*/) {}
  virtual void SheetUpdated() {}  // OnSheetUpdated

  // Recalculation seams (dependencies and recalculation fill these; the base does nothing).
  // Evaluates the formula of (row, col) and stores the result in the cell.
  virtual void RecalcCell(int /*row*/, int /*col*/) {}
  // Recalculates what depends on (row, col); withTotals also the column totals.
  virtual void RecalcDependents(int /*row*/, int /*col*/, bool /*withTotals*/) {}
  // The cell's formula is about to be dropped: remove its dependency and formula-cell entries.
  virtual void FormulaRemoved(int /*row*/, int /*col*/) {}
  // Every row is about to be freed: clear the formula-cell list and the dependency index.
  virtual void StoreCleared() {}

  // The store this host owns; set by TssCellStore's constructor.
  TssCellStore* Store() const { return store_; }

 private:
  friend class TssCellStore;
  TssCellStore* store_ = nullptr;
};

// One cell. Plain object owned by its row (or, read-only, the empty cell of a TssCellView);
// cells come from a pool of their own, a full sheet holding tens of thousands.
class TssCell : public TssPooled<TssCell> {
 public:
  explicit TssCell(TssCellStore* owner) : Owner(owner) {}
  TssCell(const TssCell&) = delete;
  TssCell& operator=(const TssCell&) = delete;

  // In this order the fields leave no holes: 112 bytes a cell. The kind lies beside the value,
  // so that a range reads one line of most cells.
  TssCellStore* Owner;
  std::int32_t RateId = -1;
  std::uint8_t Kind = cvEmpty;
  std::int8_t RoundCode = 0;
  std::uint8_t Changed = 0;
  std::uint8_t Options = 0;
  long double Value = 0;
  long double SecondValue = 0;
  std::optional<std::string> Text;           // absent differs from every text
  std::unique_ptr<std::string> DisplayText;  // absent: the same as Text
  std::unique_ptr<TssFormula> Formula;       // counts only for a formula kind
  std::int32_t StyleIndex = 0;

  // Setters: true when something changed. row and col serve the display refresh.
  bool AssignText(std::string_view text);
  bool SetNumber(int row, int col, TOptText inputText, long double x);
  // SetNumber for digits that are the plain text of their value x (ReadWholeNumberText).
  bool SetWholeNumber(int row, int col, std::string_view digits, long double x);
  bool SetString(int row, int col, TOptText inputText, TOptText text, int rateId);
  bool SetLogical(int row, int col, TOptText inputText, bool b);
  bool SetDate(int row, int col, TOptText inputText, std::string_view text);
  bool SetErrorText(int row, int col, int kind, std::string_view text);
  bool SetSecondValue(long double x);
  bool SetRoundCode(int row, int col, int code);
  bool SetStyle(int index);
  bool ChangeFormat(int row, int col, int formatIndex);
  bool SetLines(const TLineRecord& lines);
  void MarkChanged(std::uint8_t bits);  // 0 clears

  bool IsFormulaCell() const { return (Kind >= cvFormulaNumber && Kind <= cvFormulaDate) || Kind == cvFormulaError; }
  bool HasValue() const { return Value != 0; }
  bool HoldsError() const { return Kind == cvFormulaError || Kind == cvError || Kind == cvRef; }
  // The error code a sum over the cell takes from it, as TTL reads it; -1 when it holds none.
  int SummedErrorCode() const {
    if (!HoldsError()) return -1;
    const int code = Kind == cvFormulaError ? static_cast<int>(Value) : ecValue;
    return code == ecNum || code == ecZeroDivide ? code : static_cast<int>(ecValue);
  }
  std::uint8_t GetBlobKind(int row) const;  // Kind, + 0x10 when the formula leaves the row
  bool FormulaLeavesRow(int firstRow, int lastRow) const;
  bool UsesFunction(int index) const;
  bool FindFunctionColumn(int index, int& col) const;

  // Texts.
  const std::string& GetText() const;
  const std::string& GetInputText() const;  // the formula text of a formula cell, else Text
  const std::string& GetDisplayText() const;
  std::string GetEntryText() const;
  // Text, "." resolved to the column formula of col; a leading "'" removed unless keepQuote.
  std::string GetResolvedText(int col, bool keepQuote) const;
  // GetEntryText, "." resolved to the column formula of col.
  std::string GetResolvedInputText(int col) const;
  // The value as text: the plain number, the text, the date in the short date format, the
  // shown text of logical and formula text results; empty for other kinds.
  std::string GetValueText() const;
  // GetValueText, and "!ERROR" (kinds 13, 14) and "!REF" (15): what a search by value reads.
  std::string GetSearchText() const;
  // The value stored beside the entry text: "%ID" and the rate of a rate text, the result of a
  // formula, the number when it differs from its entry, the error mark.
  std::string GetStoreValueText() const;
  // Recomputes DisplayText from Text, Kind, Value and the number format.
  void RefreshDisplayText(int row, int col, const std::string& oldDisplay);

  // Style, through the sheet's TGridCtrl (fixed defaults without one).
  TColor GetTextColor() const;
  std::string GetFontName() const;
  int GetFontSize() const;
  std::uint8_t GetFontStyleCode() const;
  std::uint8_t GetFontStyle() const { return GetFontStyleCode() & 0x0F; }  // bold 1 italic 2 underline 4 strike 8
  int GetJustification() const;
  int GetFormatIndex() const;
  const std::string& GetFormatText() const;
  int GetIndent() const;
  int GetBitInfo() const;
  TLineRecord GetLines() const;
  void GetBackground(TColor& backColor, TColor& styleColor, std::uint8_t& backStyle) const;
  bool IsEditable() const;

 private:
  TGridCtrl* Ctrl() const;
  void TakeStyle(int index);  // a changed style: kind 0 becomes 1, change bit 4
};

// A read-only view of the cell at one position. For a missing cell it holds an empty cell of
// its own with the position's default rounding code and style, so two views never share a
// writable object. Returned by value (guaranteed elision); not copyable.
class TssCellView {
 public:
  TssCellView(const TssCell* stored, TssCellStore* owner, int roundCode, int style);
  TssCellView(const TssCellView&) = delete;
  TssCellView& operator=(const TssCellView&) = delete;

  bool IsStored() const { return stored_ != nullptr; }  // false: nothing is stored there
  const TssCell* Stored() const { return stored_; }
  const TssCell& operator*() const { return stored_ ? *stored_ : *empty_; }
  const TssCell* operator->() const { return stored_ ? stored_ : &*empty_; }

 private:
  const TssCell* stored_;
  std::optional<TssCell> empty_;  // made only for a missing cell: views are taken per cell
};

// One row: slot c-1 holds column c or nothing. A level holds a row per record: rows come from
// a pool as cells do.
class TssRow : public TssPooled<TssRow> {
 public:
  std::int32_t RecordId = -1;
  long double Factor = 0;
  std::int32_t LinkId = -1;
  std::uint8_t RowType = rtEmpty;
  std::uint8_t RowFlags = 0;
  std::uint8_t Changed = 0;

  int Count() const { return static_cast<int>(cells_.size()); }
  TssCell* GetCell(int i) const {  // nullptr outside the list
    return i >= 0 && i < Count() ? cells_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  void PrefetchSlot(int i) const {
    if (i >= 0 && i < Count()) __builtin_prefetch(&cells_[static_cast<std::size_t>(i)]);
  }
  // i < 0 ignored; frees the old cell; grows with holes; trims trailing holes.
  void PutCell(int i, std::unique_ptr<TssCell> cell) {
    // Cells go in left to right: the common case appends.
    if (i == Count() && cell)
      cells_.push_back(std::move(cell));
    else
      PlaceCell(i, std::move(cell));
  }
  void ClearCells() { cells_.clear(); }
  bool IsBlank() const;
  int LastUsedColumn() const;
  std::uint8_t DerivedType() const;  // 0..2 from the cells
  std::uint8_t GetEffectiveType() const { return RowType <= rtNormal ? DerivedType() : RowType; }
  bool IsChanged() const;
  void Reserve(int n) { cells_.reserve(static_cast<std::size_t>(n)); }
  // Structure changes of the slots (SSheetSlots.cpp); each trims trailing holes.
  void InsertSlots(int i, int count);  // holes before slot i, when the row reaches it
  void RemoveSlots(int i, int count);  // frees the cells
  void MoveSlots(int from, int to, int count);

 private:
  void PlaceCell(int i, std::unique_ptr<TssCell> cell);
  std::vector<std::unique_ptr<TssCell>, TssSlotAllocator<std::unique_ptr<TssCell>>> cells_;
};

// Settings of one column.
class TssColumn {
 public:
  explicit TssColumn(TssCellStore* owner) : Owner(owner) {}
  TssCellStore* Owner;
  long double Total = 0;
  std::int32_t SourceIndex = -1;
  std::int32_t StyleIndex = 0;
  std::int8_t RoundCode = 0;

  std::string GetFontName() const;
  std::string GetFormatText() const;
  TLineRecord GetLines() const;
  bool SetLines(const TLineRecord& lines);
};

// The row list: a put beyond the end is refused; Grow makes the slots.
class TssRowsList {
 public:
  int Count() const { return static_cast<int>(rows_.size()); }
  TssRow* Get(int i) const {
    return i >= 0 && i < Count() ? rows_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  bool Put(int i, std::unique_ptr<TssRow> row);  // false (and nothing) outside the list
  void Grow(int count);                          // holes up to count slots
  void Insert(int i, std::unique_ptr<TssRow> row);
  std::unique_ptr<TssRow> Take(int i);           // removes the slot
  void Delete(int i) { Take(i); }
  void Trim();  // drops trailing holes
  void Pack();  // drops trailing holes and blank rows, up to the first row that is not blank
  void Clear() { rows_.clear(); }

 private:
  std::vector<std::unique_ptr<TssRow>> rows_;
};

// The column-settings list: grows with holes.
class TssCol {
 public:
  int Count() const { return static_cast<int>(cols_.size()); }
  TssColumn* Get(int i) const {
    return i >= 0 && i < Count() ? cols_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  void Put(int i, std::unique_ptr<TssColumn> column);  // i < 0 ignored
  void Trim();
  // As the slots of a row (SSheetSlots.cpp).
  void InsertSlots(int i, int count);
  void RemoveSlots(int i, int count);
  void MoveSlots(int from, int to, int count);
  void Clear() { cols_.clear(); }

 private:
  std::vector<std::unique_ptr<TssColumn>> cols_;
};

// The memory of a sheet.
class TssCellStore {
 public:
  explicit TssCellStore(TssStoreHost& host);
  TssCellStore(const TssCellStore&) = delete;
  TssCellStore& operator=(const TssCellStore&) = delete;

  TssStoreHost& Host() const { return host_; }
  TssRowsList Rows;
  TssCol Columns;
  bool Tracking = false;  // change marks, undo records and write-back only while on
  bool Modified = false;
  int SheetLevel = -1;    // 1..10 for level sheets

  // Reading: a missing cell is a view of an empty cell with the position's defaults.
  TssCellView GetCell(int row, int col) const;
  TssCell* FindCell(int row, int col) const;  // the stored cell or nullptr
  TssRow* GetRow(int row) const { return Rows.Get(row - 1); }
  TssColumn* GetColumn(int col) const { return Columns.Get(col - 1); }
  TssCell& ForceCell(int row, int col);
  // Asks for memory ahead of its use, since a walk down a column meets a new row each cell: the
  // row first, then its slot for the cell, then the cell itself (whose fields span two lines).
  void PrefetchRow(int row) const {
    if (const TssRow* r = GetRow(row)) __builtin_prefetch(r);
  }
  void PrefetchSlot(int row, int col) const {
    if (const TssRow* r = GetRow(row)) r->PrefetchSlot(col - 1);
  }
  void PrefetchCell(int row, int col) const {
    if (const TssCell* c = FindCell(row, col)) {
      __builtin_prefetch(c);
      __builtin_prefetch(reinterpret_cast<const char*>(c) + 64);
    }
  }
  TssRow& ForceRow(int row);
  TssColumn& ForceColumn(int col);

  std::uint8_t GetCellKind(int row, int col) const;
  std::string GetCellText(int row, int col) const;
  std::string GetCellDisplayText(int row, int col) const;
  std::string GetCellInputText(int row, int col) const;

  void FreeRow(int row);
  void DropCellIfEmpty(int row, int col);
  bool IsRowBlank(int row, int maxType) const;
  void UpdateRowType(int row);
  // entered: a stored cell of the row that has just changed.
  void UpdateRowType(int row, const TssCell* entered);
  int GetMaxCellCount() const;
  int GetRowCellCount(int row) const;
  int LastRecord() const { return Rows.Count(); }
  int FindRowById(int id) const;
  // A load asks for both of each cell: inline.
  int GetDefaultRoundCode(int row, int col) const {
    if (row < host_.HostFixedRows() - 1) return 0;
    if (const TssColumn* c = GetColumn(col)) return c->RoundCode;
    return host_.GetColumnRoundCode(col);
  }
  int GetDefaultStyle(int row, int col) const {
    if (row < host_.HostFixedRows() - 1) return 0;
    if (const TssColumn* c = GetColumn(col)) return c->StyleIndex;
    return host_.GetColumnStyle(col);
  }
  bool IsLowerTotalCell(int row, int col) const;

  // Empties a cell: its formula goes, a stored cell becomes an empty text cell.
  void ClearCell(int row, int col, bool recalc, bool resetStyle);
  // Frees every row and column settings object.
  void Clear();

  // Base behaviour of the host's decisions.
  bool BaseCanDropCell(TssCell& cell, int row, int col);
  void BaseCellChanged(int row, int col);
  void BaseCellsChanged();
  // BaseCellChanged for a cell without input whose format is not the default of its position,
  // which the drop check keeps: without looking it up again.
  void BaseKeptCellChanged(TssCell& cell);

 private:
  TssStoreHost& host_;
};
