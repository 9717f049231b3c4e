#pragma once
// Dependencies, recalculation, total ranges, reference adjustment and typed input of a sheet.
// The engine keeps the formula-cell list and the dependency index; the cells themselves stay
// in the sheet, which it reaches through TssEngineHost. Plain C++, no widgets.
#include "foundation/Rects.h"
#include "sheet/SSheetFormula.h"
#include "sheet/SSheetProbe.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Cells beyond these have no dependents and are skipped by RecalcAll: 3 fixed and 1000 data
// rows, 3 fixed and 60 data columns of a level sheet.
constexpr int kTrackedLastRow = 1002;
constexpr int kTrackedLastCol = 62;
// One level pass recalculates this deep; RecalcAll completes the rest.
constexpr int kRecalcLevelLimit = 500;

inline bool IsTrackedCell(int row, int col) {
  return row >= 0 && col >= 0 && row <= kTrackedLastRow && col <= kTrackedLastCol;
}
// Whether the circle test and the level walk follow a reference of this mark.
inline bool IsFollowedMark(std::uint8_t mark) { return mark != rmTab && mark != rmSecond; }

// Coordinates of a reference that lost its target, and the total-range placeholders.
constexpr int kBrokenCol = 704;
constexpr int kBrokenRow = 50001;
constexpr int kEmptyTotalOffset = 20000;
constexpr int kPendingTotalOffset = 30000;

// Change kinds of a structure change.
enum TssChangeKind : int {
  ckInsertCols = 0, ckInsertRows = 1, ckDeleteCols = 2, ckDeleteRows = 3,
  ckMoveCols = 4, ckMoveRows = 5, ckClearCols = 6, ckClearRows = 7, ckTotalRanges = 8,
};

// ---------------------------------------------------------------------------------------------
// Dependency index.

struct TssDependentItem {
  TssRefItem Range;
  TssRefList Dependents;  // single cells, mark 255
};

struct TssRecalcItem {
  int Row = 0, Col = 0, Level = 0;
};
using TssRecalcList = std::vector<TssRecalcItem>;

// The items of the index, each in a slot that keeps its place while it lives; a freed slot is
// taken again by the next new item. Walked in slot order; a walk may erase the item it is at.
class TssDependentItems {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TssDependentItem;
    using difference_type = std::ptrdiff_t;
    using pointer = TssDependentItem*;
    using reference = TssDependentItem&;
    iterator() = default;
    reference operator*() const { return (*owner_)[slot_]; }
    pointer operator->() const { return &(*owner_)[slot_]; }
    iterator& operator++() {
      slot_ = owner_->NextLive(slot_ + 1);
      return *this;
    }
    bool operator==(const iterator& o) const { return slot_ == o.slot_; }

   private:
    friend class TssDependentItems;
    iterator(TssDependentItems* owner, std::uint32_t slot) : owner_(owner), slot_(slot) {}
    TssDependentItems* owner_ = nullptr;
    std::uint32_t slot_ = 0;
  };

  iterator begin() { return {this, NextLive(0)}; }
  iterator end() { return {this, Slots()}; }
  iterator erase(iterator it);  // frees the item's slot; the next item
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  std::uint32_t Emplace(const TssRefItem& range);
  void Free(std::uint32_t slot);
  void Clear();
  TssDependentItem& operator[](std::uint32_t slot) { return chunks_[slot >> kChunkBits][slot & (kChunk - 1)]; }
  const TssDependentItem& operator[](std::uint32_t slot) const {
    return chunks_[slot >> kChunkBits][slot & (kChunk - 1)];
  }
  std::uint32_t Slots() const { return slots_; }
  bool Live(std::uint32_t slot) const { return live_[slot] != 0; }

 private:
  static constexpr std::uint32_t kChunkBits = 8, kChunk = 1u << kChunkBits;  // items stay put
  static constexpr std::uint32_t kKeptSlots = 1u << 16;  // Clear keeps the chunks up to this
  std::uint32_t NextLive(std::uint32_t slot) const;
  std::vector<std::unique_ptr<TssDependentItem[]>> chunks_;
  std::uint32_t slots_ = 0;
  std::vector<std::uint8_t> live_;  // bytes: set and tested on every registration
  std::vector<std::uint32_t> free_;
  std::size_t count_ = 0;
};

// One item per distinct (range, mark) that some formula reads. Lookups by cell go through a
// bucket index of columns and blocks of rows, and each dependent's items are found through a
// table of its edges, so a query costs what it finds rather than the size of the index.
class TssDependentsList {
 public:
  TssDependentsList();
  TssDependentsList(const TssDependentsList&) = delete;
  TssDependentsList& operator=(const TssDependentsList&) = delete;

  void AddDependent(int row, int col, const TssRefList& refs);
  void RemoveDependent(int row, int col);
  // Dependents of the items containing the cell whose mark matches (1 and 253 match only
  // themselves, any other mark every item but 1 and 253); empty beyond the tracking limits.
  TssRefList GetDependents(int row, int col, std::uint8_t mark) const;
  bool HasDependents(int row, int col, std::uint8_t mark) const;
  // The same without merging duplicates, for the walks: calls f(row, col) per dependent.
  template <class F>
  void ForEachDependent(int row, int col, std::uint8_t mark, F&& f) const;

  int Count() const { return static_cast<int>(items_.size()); }
  void Clear();
  TssDependentItems& Items() {
    ++changes_;
    return items_;
  }
  const TssDependentItems& Items() const { return items_; }
  // Grows with every change of the items: an order worked out from them holds while it stays.
  std::uint64_t Changes() const { return changes_; }
  // After the items were changed in place (structure changes): rebuilds the lookups.
  void Reindex();

 private:
  std::uint64_t changes_ = 0;
  static constexpr int kBlockRows = 16;
  static constexpr std::uint32_t kKeptItems = 1u << 16;       // Clear keeps the room up to these
  static constexpr std::size_t kKeptEdgeSlots = 1u << 17;
  static constexpr int kBlocks = kTrackedLastRow / kBlockRows + 1;
  static_assert(kBlockRows <= 16, "a block's rows fit the single-cell row bits");
  using Bucket = std::vector<std::uint32_t>;  // item slots
  struct TEdge {  // the dependent (Row, Col) reads the item in slot SlotPlusOne - 1
    std::int32_t Row = 0, Col = 0;
    std::uint32_t SlotPlusOne = 0;
    bool Used() const { return SlotPlusOne != 0; }
  };
  static bool MarkMatches(std::uint8_t itemMark, std::uint8_t requested);
  static std::size_t BucketIndex(int block, int col) { return static_cast<std::size_t>(col * kBlocks + block); }
  Bucket& BucketAt(int block, int col) { return buckets_[BucketIndex(block, col)]; }
  // Links a slot into the bucket of (block, col), noting a single cell's row.
  void LinkInto(int block, int col, std::uint32_t slot, const TssRefItem& range);
  const Bucket& BucketAt(int block, int col) const { return buckets_[BucketIndex(block, col)]; }
  void Link(std::uint32_t slot);
  void Unlink(std::uint32_t slot);
  // The slot of the item in its home bucket (the one of its clamped top-left), or -1.
  long FindItem(const Bucket& home, const TssRefItem& range) const;
  long FindEdge(int row, int col, long slot) const;  // slot -1: any edge of the cell
  void AddEdge(int row, int col, std::uint32_t slot);

  TssDependentItems items_;
  std::vector<Bucket> buckets_;
  // Per bucket, the rows of its block (bit Top % kBlockRows) where a single-cell item was
  // linked since the bucket was last emptied: without its bit, such an item is not there.
  std::vector<std::uint16_t> singleRows_;
  Bucket untracked_;  // items with no cell inside the tracking limits
  TProbeTable<TEdge> edges_;
  std::size_t edgeCount_ = 0;
};

template <class F>
void TssDependentsList::ForEachDependent(int row, int col, std::uint8_t mark, F&& f) const {
  if (!IsTrackedCell(row, col)) return;
  for (const std::uint32_t slot : BucketAt(row / kBlockRows, col)) {
    const TssDependentItem& item = items_[slot];
    if (item.Range.Contains(row, col) && MarkMatches(item.Range.Mark, mark))
      for (const TssRefItem& d : item.Dependents.Items()) f(d.Top, d.Left);
  }
}

// ---------------------------------------------------------------------------------------------
// The formula-cell list: one entry (row, col, row, col, 255) per formula cell, in the order in
// which the formulas were first entered. A position index makes adding, finding and removing
// cost the same however long the list is; removed entries leave holes until the next walk.

class TssFormulaCellList {
 public:
  int Count() const { return live_; }
  // Appends the cell unless it is listed; false when it was. Entries are single cells.
  bool Add(int top, int left, int bottom, int right, std::uint8_t mark = rmAny);
  bool Remove(int top, int left, int bottom, int right, std::uint8_t mark = rmAny);
  bool Contains(int row, int col) const { return FindSlot(row, col) >= 0; }
  void Clear();
  // Grows with every entry added or removed.
  std::uint64_t Changes() const { return changes_; }
  // The entries in list order, as (row, col, row, col, 255).
  std::vector<TssRefItem> Items() const;
  template <class F>
  void ForEach(F&& f) const {
    for (const TCell& c : cells_)
      if (c.Row != kHole) f(c.Row, c.Col);
  }

 private:
  std::uint64_t changes_ = 0;
  struct TCell {
    std::int32_t Row, Col;
  };
  struct TSlot {
    std::uint32_t IndexPlusOne = 0;  // into cells_
    bool Used() const { return IndexPlusOne != 0; }
  };
  static constexpr std::int32_t kHole = INT32_MIN;
  static constexpr std::size_t kKeptSlots = 1u << 16;  // Clear keeps the room up to this
  std::size_t HomeOf(const TSlot& s) const;
  long FindSlot(int row, int col) const;  // the slot holding the cell, or -1
  void Rehash(std::size_t slotCount);
  void Compact();  // drops the holes; the slots are rebuilt after

  std::vector<TCell> cells_;
  TProbeTable<TSlot> slots_;
  int live_ = 0;
};

// ---------------------------------------------------------------------------------------------
// What the engine asks of the sheet that owns it (besides what the formulas ask).

class TssEngineHost : public TFormulaHost {
 public:
  // The compiled formula of a formula cell (kind 6..9, 13); nullptr for every other cell.
  virtual TssFormula* EngineFormula(int row, int col) = 0;
  // Evaluates the formula of the cell and stores its typed result and display text.
  virtual void EngineRecalcCell(int row, int col) = 0;
  // The same for a formula cell (as EngineFormula finds it) only; nothing for another cell.
  virtual void EngineRecalcFormula(int row, int col) {
    if (EngineFormula(row, col)) EngineRecalcCell(row, col);
  }
  // After a recalculation pass computed the cell: repaint (the row for a text result).
  virtual void EngineCellRecalculated(int /*row*/, int /*col*/) {}
  // A structure change rewrote the formula text (bits 8) or broke a reference (the cell
  // becomes a formula error, kind 13, and bit 8).
  virtual void EngineFormulaAdjusted(int /*row*/, int /*col*/, bool /*broken*/) {}
  // A structure change made the formula text (given) longer than kMaxFormulaText: the cell
  // becomes a broken-reference input (kind 15, "!REF") that keeps as much of the text as a
  // sheet file holds. Its formula-cell entry and dependencies are gone already.
  virtual void EngineFormulaTooLong(int row, int col, const std::string& text) = 0;
  // Before a scope-1 adjustment changes a formula of this sheet (its undo record).
  virtual void EngineBeforeTabAdjust(int /*row*/, int /*col*/) {}
  // Column totals of record sheets.
  virtual void UpdateColumnTotals() {}
};

// ---------------------------------------------------------------------------------------------
// The engine.

class TssFormulaEngine {
 public:
  explicit TssFormulaEngine(TssEngineHost& host) : host_(host) {}
  TssFormulaEngine(const TssFormulaEngine&) = delete;
  TssFormulaEngine& operator=(const TssFormulaEngine&) = delete;

  TssFormulaCellList& FormulaCells() { return formulaCells_; }
  TssDependentsList& Dependents() { return dependents_; }
  void Clear();

  // Registration of a formula whose RefList was just replaced, and its removal.
  void Register(int row, int col, const TssRefList& refs);
  void Unregister(int row, int col);

  // Infix to postfix (unary minus folded). The rows of a level repeat a column's formula, so
  // the last result of each column is kept and shared while the infix stays the same.
  TExprArray Postfix(int col, const TExprArray& infix);
  // The last compile of each column's formula (see CompileCellFormula).
  TFormulaCompileMemo& CompileMemo() { return compileMemo_; }

  // The circular test: true when (row, col) is the target or reads it, directly or through
  // other formulas; marks 1 and 253 never count. Each cell is visited once.
  bool RefersToCell(int row, int col, int targetRow, int targetCol);
  // The same for every cell of every reference in refs.
  bool RefsReachCell(const TssRefList& refs, int targetRow, int targetCol);

  // The dependents of (row, col) with their levels (the deepest at which each is reached);
  // the origin is the first item at level 0, unless it is the only one.
  TssRecalcList CollectRecalcLevels(int row, int col);
  void RecalcDependents(int row, int col, bool updateTotals);
  void RecalcMarkedDependents(int row, int col, bool updateTotals, std::uint8_t mark);
  // Every formula within the tracking limits (and the cells of alsoCells) and everything that
  // reads them, each once and after what it reads; then the column totals.
  void RecalcAll(const std::vector<std::pair<int, int>>& alsoCells = {});
  // The same from the given cells: each formula among them and every formula that reads them.
  void RecalcFrom(const std::vector<std::pair<int, int>>& cells);

  // Total ranges.
  int TotalRangeStart(int row);
  // TotalRangeStart of every row of the sheet, in one walk down the rows.
  std::vector<int> TotalRangeStarts();
  void RecomputeTotalRanges();

  // Reference adjustment (scope 0 the own sheet, 1 the "!" references into a changed sheet).
  void AdjustFormulaTexts(int scope, int index, int kind, int count, int destination);
  void AdjustReferenceLists(int scope, int index, int kind, int count, int destination);
  // The formula text the cell gets when count columns or rows from `from` move to
  // destination (kinds 4, 5); false when the cell holds no formula.
  bool MovedFormulaText(int row, int col, std::string& text, bool& changed, int kind, int count,
                        int destination, int from, int scope);

 private:
  void BeginVisit(int rows, int cols);
  int NextUnvisited(int col, int row);  // the first row from row on not visited in this walk
  void MarkVisited(int col, int row);
  void RecalcLevels(TssRecalcList& list);
  int Limit(int kind) { return kind % 2 == 0 ? host_.RealColCount() : host_.RowCount(); }

  TssEngineHost& host_;
  TssFormulaCellList formulaCells_;
  TssDependentsList dependents_;
  struct TPostfixMemo {
    TExprArray Infix, Postfix;
  };
  std::unordered_map<int, TPostfixMemo> postfixMemo_;
  TFormulaCompileMemo compileMemo_;
  std::vector<std::uint32_t> visitStamps_;
  std::vector<int> visitNext_;
  std::uint32_t visitGeneration_ = 0;
  int visitRows_ = -1, visitCols_ = -1;
  // The order of the last whole-sheet pass, and the changes of the lists it was worked out at.
  std::vector<std::pair<int, int>> order_;
  std::uint64_t orderDependents_ = ~std::uint64_t{0}, orderCells_ = ~std::uint64_t{0};
};

// ---------------------------------------------------------------------------------------------
// Pieces of the adjustment that need no sheet.

// The new place of position p (a row for row changes, a column for column changes); nullopt
// when it is gone.
std::optional<int> MapPosition(int kind, int index, int count, int destination, int limit, int p);

enum class TssRangeChange { Same, Moved, Broken };
// Adjusts first..last of one reference for the change (Left..Right for column changes,
// Top..Bottom for row changes); a broken range gets both ends set to the broken coordinate.
// Whether a moved range now holds its own formula cell is the caller's test.
TssRangeChange AdjustRange(int& first, int& last, int kind, int index, int count, int destination,
                           int limit);

void MaskQuotedText(std::string& text);
void ReplaceReferenceText(std::string_view oldText, std::string_view newText, std::string& masked,
                          std::uint8_t mark, std::string& text);
void ReplaceAllMasked(std::string_view find, std::string_view replacement, std::string& masked,
                      std::string& text);

// Merged rectangles (data columns and rows, inclusive) after a structure change; moves and
// total ranges leave them alone, scope 1 too.
void AdjustMergedCells(std::vector<TRect>& merges, int scope, int index, int kind, int count,
                       int limit);

// ---------------------------------------------------------------------------------------------
// Typed input.

enum class TssInputClass { Clear, Text, RateName, Number, Formula, Logical, Date };
struct TssCellInput {
  TssInputClass Class = TssInputClass::Text;
  std::string Text;                      // what is stored (formula text with its "=")
  std::optional<std::string> InputText;  // "." for a column formula
  long double Number = 0;                // number, logical
  int RateId = -1;
};
// Classifies typed text: empty, column formula ".", rate name of a simulation column, "'"
// text, number, formula ("+" and "-" lead formulas), TRUE / FALSE, a short date, text.
// rateId gives the id of a rate name or -1.
template <class RateLookup>
TssCellInput ClassifyCellInput(std::string_view text, std::string_view columnFormula,
                               bool simulationColumn, RateLookup&& rateId);
TssCellInput ClassifyAfterRate(std::string_view text, std::optional<std::string> inputText);

template <class RateLookup>
TssCellInput ClassifyCellInput(std::string_view text, std::string_view columnFormula,
                               bool simulationColumn, RateLookup&& rateId) {
  TssCellInput in;
  if (text.empty()) {
    in.Class = TssInputClass::Clear;
    return in;
  }
  std::optional<std::string> inputText;
  if (text == ".") {
    if (columnFormula.empty()) {
      in.Text = ".";
      return in;
    }
    inputText = ".";
    text = columnFormula;
  }
  if (simulationColumn) {
    const int id = rateId(text);
    if (id >= 0) {
      in.Class = TssInputClass::RateName;
      in.Text = std::string(text);
      in.InputText = std::move(inputText);
      in.RateId = id;
      return in;
    }
  }
  return ClassifyAfterRate(text, std::move(inputText));
}

// Outcome of the last formula entry: 0 none, 1 incomplete formula (ends in an operator or an
// opening character), 2 circular reference, -1 any other error.
enum TssInputError : int { ieNone = 0, ieIncomplete = 1, ieCircular = 2, ieOther = -1 };

// The compiling half of SetCellFormula: compiles text ("=..."), refuses a circle, and on
// success replaces the formula's tokens, references, registration and text (inputText when
// given) and lists the cell as a formula cell. The caller creates the formula object first
// and stores the result afterwards. Returns the input error; textChanged tells whether the
// formula text differs from before. On failure the formula is left as it was.
int CompileAndRegister(TssFormulaEngine& engine, TssEngineHost& host, int row, int col,
                       std::string_view text, const std::optional<std::string>& inputText,
                       TssFormula& formula, bool& textChanged);

// ---------------------------------------------------------------------------------------------
// Storing an evaluation result.

// The typed part of a formula cell.
struct TssFormulaResult {
  std::uint8_t Kind = cvEmpty;
  long double Value = 0;
  std::optional<std::string> Text;  // absent differs from every text
  int RateId = -1;
};
// Applies the result of an evaluation to cell: number (rounded by roundCode, times factor
// when useFactor), text (rateIdOfText gives the rate id of a simulation column, else -1),
// logical, date, error. True when the value changed (change bit 8; an error always counts).
template <class RateLookup>
bool StoreFormulaResult(TssFormulaResult& cell, const TFormulaValue& result, int roundCode,
                        bool useFactor, long double factor, RateLookup&& rateIdOfText);
bool StoreFormulaNumber(TssFormulaResult& cell, long double x, int roundCode);
bool StoreFormulaLogical(TssFormulaResult& cell, bool b);
bool StoreFormulaDate(TssFormulaResult& cell, long double d);
void StoreFormulaError(TssFormulaResult& cell, int code);

template <class RateLookup>
bool StoreFormulaResult(TssFormulaResult& cell, const TFormulaValue& result, int roundCode,
                        bool useFactor, long double factor, RateLookup&& rateIdOfText) {
  switch (result.Kind) {
    case 'n':
      return StoreFormulaNumber(cell, useFactor ? factor * result.Number : result.Number, roundCode);
    case 's':
      cell.Kind = cvFormulaText;
      if (cell.Text == result.Text) return false;
      cell.Text = result.Text;
      cell.Value = 0;
      cell.RateId = rateIdOfText(result.Text);
      return true;
    case 'l':
      return StoreFormulaLogical(cell, result.Number != 0);
    case 'd':
      return StoreFormulaDate(cell, result.Number);
    default:
      StoreFormulaError(cell, result.Index);
      return true;
  }
}
