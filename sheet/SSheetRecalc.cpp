// Registration, the circular test and the level-ordered recalculation.
#include "sheet/SSheetRecalc.h"

#include "sheet/SSheet.h"

#include "foundation/NumberText.h"
#include "platform/DateTime.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Registration

void TssFormulaEngine::Clear() {
  formulaCells_.Clear();
  dependents_.Clear();
}

TExprArray TssFormulaEngine::Postfix(int col, const TExprArray& infix) {
  TPostfixMemo& memo = postfixMemo_[col];
  if (memo.Postfix.Count() > 0 && memo.Infix.SameTokens(infix)) return memo.Postfix;
  TExprArray folded = infix;
  FoldUnaryMinus(folded);
  TExprArray postfix;
  ToPostfix(folded, postfix);
  memo.Infix = infix;
  memo.Postfix = postfix;
  return postfix;
}

void TssFormulaEngine::Register(int row, int col, const TssRefList& refs) {
  dependents_.RemoveDependent(row, col);
  dependents_.AddDependent(row, col, refs);
  formulaCells_.Add(row, col, row, col, rmAny);
}

void TssFormulaEngine::Unregister(int row, int col) {
  dependents_.RemoveDependent(row, col);
  formulaCells_.Remove(row, col, row, col, rmAny);
}

// ---------------------------------------------------------------------------------------------
// Circular test

// Starts a walk: every cell of the sheet counts as not visited. The stamps are kept between
// walks, so a walk costs what it visits, not the size of the sheet. Within a column, visited
// cells point past themselves, so a range scan steps over the cells an earlier range took.
void TssFormulaEngine::BeginVisit(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  if (rows != visitRows_ || cols != visitCols_ || ++visitGeneration_ == 0) {
    visitRows_ = rows;
    visitCols_ = cols;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    visitStamps_.assign(n, 0);
    visitNext_.assign(n, 0);
    visitGeneration_ = 1;
  }
}

int TssFormulaEngine::NextUnvisited(int col, int row) {
  const std::size_t base = static_cast<std::size_t>(col) * static_cast<std::size_t>(visitRows_);
  auto visited = [&](int r) { return r < visitRows_ && visitStamps_[base + static_cast<std::size_t>(r)] == visitGeneration_; };
  int r = row;
  while (visited(r)) r = visitNext_[base + static_cast<std::size_t>(r)];
  for (int q = row; visited(q);) {
    const int n = visitNext_[base + static_cast<std::size_t>(q)];
    visitNext_[base + static_cast<std::size_t>(q)] = r;
    q = n;
  }
  return r;
}

void TssFormulaEngine::MarkVisited(int col, int row) {
  const std::size_t i = static_cast<std::size_t>(col) * static_cast<std::size_t>(visitRows_) + static_cast<std::size_t>(row);
  visitStamps_[i] = visitGeneration_;
  visitNext_[i] = row + 1;
}

bool TssFormulaEngine::RefersToCell(int row, int col, int targetRow, int targetCol) {
  TssRefList one;
  one.Add(row, col, row, col, rmOwn);
  return RefsReachCell(one, targetRow, targetCol);
}

// An explicit stack of cells still to look at. A cell that has been looked at once is not
// looked at again: what it reads was pushed then. Cells outside the sheet hold no formula.
bool TssFormulaEngine::RefsReachCell(const TssRefList& refs, int targetRow, int targetCol) {
  // A cell that no formula reads closes no circle: only a reference of its own can reach it.
  // So a formula entered where nothing reads it (the end of a chain) walks nothing.
  if (IsTrackedCell(targetRow, targetCol) && !dependents_.HasDependents(targetRow, targetCol, rmOwn))
    return std::any_of(refs.Items().begin(), refs.Items().end(), [&](const TssRefItem& r) {
      return IsFollowedMark(r.Mark) && r.Contains(targetRow, targetCol);
    });
  const int rows = host_.RowCount(), cols = host_.RealColCount();
  BeginVisit(rows, cols);
  std::vector<const TssRefItem*> stack;
  auto scan = [&](const TssRefItem& r) -> bool {
    if (r.Contains(targetRow, targetCol)) return true;
    const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, rows - 1);
    const int left = std::max(r.Left, 0), right = std::min(r.Right, cols - 1);
    if (top > bottom) return false;
    for (int x = left; x <= right; ++x)
      for (int y = NextUnvisited(x, top); y <= bottom; y = NextUnvisited(x, y + 1)) {
        MarkVisited(x, y);
        const TssFormula* f = host_.EngineFormula(y, x);
        if (!f) continue;
        for (const TssRefItem& ref : f->RefList.Items())
          if (IsFollowedMark(ref.Mark)) stack.push_back(&ref);
      }
    return false;
  };
  for (const TssRefItem& ref : refs.Items()) {
    if (!IsFollowedMark(ref.Mark)) continue;
    if (scan(ref)) return true;
    while (!stack.empty()) {
      const TssRefItem* r = stack.back();
      stack.pop_back();
      if (scan(*r)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Levels

namespace {

// The cells reachable from the seeds through the index, each with the cells that read it and
// the number of reachable cells it reads (Waiting). Built with an explicit stack, each
// dependent edge once; the edges of all nodes lie in one array.
struct TDependentGraph {
  struct Node {
    int Row, Col, Level = 0, Waiting = 0;
    std::uint32_t FirstEdge = 0, Edges = 0;
  };
  struct TKnown {  // a node by its cell
    std::int32_t Row = 0, Col = 0;
    std::uint32_t NodePlusOne = 0;
    bool Used() const { return NodePlusOne != 0; }
  };
  std::vector<Node> Nodes;
  std::vector<int> EdgeTo;

  TDependentGraph(const TssDependentsList& index, const std::vector<std::pair<int, int>>& seeds) {
    // Many seeds (a whole sheet's formulas) find their nodes by position among the tracked
    // cells, each edge a load instead of a probe; a few keep the small table.
    constexpr std::size_t kTrackedCols = kTrackedLastCol + 1;
    constexpr std::size_t kTracked = (kTrackedLastRow + 1) * kTrackedCols;
    std::vector<std::uint32_t> byPosition(seeds.size() >= kTracked / 16 ? kTracked : 0);
    const bool dense = !byPosition.empty();
    TProbeTable<TKnown> known;
    known.Reset(TProbeTable<TKnown>::SizeFor((dense ? 0 : seeds.size()) + 16));
    std::size_t hashed = 0;
    Nodes.reserve(seeds.size());
    std::vector<int> stack, next;
    auto place = [&](int r, int c) {
      const int n = static_cast<int>(Nodes.size());
      Nodes.push_back({r, c});
      stack.push_back(n);
      return n;
    };
    auto nodeOf = [&](int r, int c) {
      if (dense && IsTrackedCell(r, c)) {
        std::uint32_t& slot = byPosition[static_cast<std::size_t>(r) * kTrackedCols + static_cast<std::size_t>(c)];
        if (slot == 0) slot = static_cast<std::uint32_t>(place(r, c) + 1);
        return static_cast<int>(slot - 1);
      }
      const long at = known.Find(CellHash(r, c), [&](const TKnown& k) { return k.Row == r && k.Col == c; });
      if (at >= 0) return static_cast<int>(known[static_cast<std::size_t>(at)].NodePlusOne - 1);
      if (2 * (hashed + 1) > known.Size()) {
        known.Reset(2 * known.Size());
        for (std::size_t n = 0; n < Nodes.size(); ++n)
          if (!dense || !IsTrackedCell(Nodes[n].Row, Nodes[n].Col))
            known.Place({Nodes[n].Row, Nodes[n].Col, static_cast<std::uint32_t>(n + 1)}, CellHash(Nodes[n].Row, Nodes[n].Col));
      }
      ++hashed;
      const int n = place(r, c);
      known.Place({r, c, static_cast<std::uint32_t>(n + 1)}, CellHash(r, c));
      return n;
    };
    for (const auto& [r, c] : seeds) nodeOf(r, c);
    if (dense && EdgesByItems(index, byPosition)) stack.clear();
    while (!stack.empty()) {
      const int n = stack.back();
      stack.pop_back();
      next.clear();
      index.ForEachDependent(At(n).Row, At(n).Col, rmOwn, [&](int r, int c) { next.push_back(nodeOf(r, c)); });
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      for (int m : next) ++At(m).Waiting;
      At(n).FirstEdge = static_cast<std::uint32_t>(EdgeTo.size());
      At(n).Edges = static_cast<std::uint32_t>(next.size());
      EdgeTo.insert(EdgeTo.end(), next.begin(), next.end());
    }
  }
  Node& At(int n) { return Nodes[static_cast<std::size_t>(n)]; }

  // The edges of seeds found by position, item by item of the index: each tracked node in an
  // item's range gets the item's dependents, as the walk from each node would find them (the
  // same sorted, distinct edges). False, with nothing changed, when a dependent of a node is no
  // seed: the walk then numbers the cells it finds.
  bool EdgesByItems(const TssDependentsList& index, const std::vector<std::uint32_t>& byPosition) {
    constexpr std::size_t kCols = kTrackedLastCol + 1;
    auto nodeAt = [&](int r, int c) {
      return byPosition[static_cast<std::size_t>(r) * kCols + static_cast<std::size_t>(c)];
    };
    // Two passes over the items: the count of each node's edges, then the edges in place.
    std::vector<std::uint32_t> start(Nodes.size() + 1, 0), deps;
    const TssDependentItems& items = index.Items();
    auto forEachItem = [&](auto&& perNode) {
      for (std::uint32_t slot = 0; slot < items.Slots(); ++slot) {
        if (!items.Live(slot) || !IsFollowedMark(items[slot].Range.Mark)) continue;
        const TssDependentItem& item = items[slot];
        const TssRefItem& range = item.Range;
        const int top = std::max(range.Top, 0), bottom = std::min(range.Bottom, kTrackedLastRow);
        const int left = std::max(range.Left, 0), right = std::min(range.Right, kTrackedLastCol);
        // An item over numbers only gives no edges: its dependents are not read.
        bool anyNode = false;
        for (int r = top; r <= bottom && !anyNode; ++r)
          for (int c = left; c <= right && !anyNode; ++c) anyNode = nodeAt(r, c) != 0;
        if (!anyNode) continue;
        deps.clear();
        for (const TssRefItem& d : item.Dependents.Items()) {
          const std::uint32_t m = IsTrackedCell(d.Top, d.Left) ? nodeAt(d.Top, d.Left) : 0;
          if (m == 0) return false;
          deps.push_back(m - 1);
        }
        for (int r = top; r <= bottom; ++r)
          for (int c = left; c <= right; ++c)
            if (const std::uint32_t n = nodeAt(r, c)) perNode(n - 1);
      }
      return true;
    };
    if (!forEachItem([&](std::uint32_t n) { start[n + 1] += static_cast<std::uint32_t>(deps.size()); })) return false;
    for (std::size_t n = 0; n < Nodes.size(); ++n) start[n + 1] += start[n];
    EdgeTo.assign(start.back(), 0);
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    forEachItem([&](std::uint32_t n) {
      for (const std::uint32_t m : deps) EdgeTo[fill[n]++] = static_cast<int>(m);
    });
    // Each node's edges sorted and distinct, moved down in place.
    std::size_t kept = 0;
    for (std::size_t n = 0; n < Nodes.size(); ++n) {
      const auto first = EdgeTo.begin() + start[n], last = EdgeTo.begin() + start[n + 1];
      if (!std::is_sorted(first, last)) std::sort(first, last);
      const auto end = std::unique(first, last);
      Nodes[n].FirstEdge = static_cast<std::uint32_t>(kept);
      Nodes[n].Edges = static_cast<std::uint32_t>(end - first);
      for (auto m = first; m != end; ++m) {
        ++At(*m).Waiting;
        EdgeTo[kept++] = *m;
      }
    }
    EdgeTo.resize(kept);
    return true;
  }

  // Topological order from the ready cells: f(n) when all a cell reads came before it; levels
  // are the longest paths. Cells left Waiting lie on a circle.
  template <class F>
  void Walk(std::vector<int> ready, F&& f) {
    while (!ready.empty()) {
      const int n = ready.back();
      ready.pop_back();
      f(n);
      for (std::uint32_t e = At(n).FirstEdge; e < At(n).FirstEdge + At(n).Edges; ++e) {
        const int m = EdgeTo[e];
        Node& d = At(m);
        if (d.Waiting == 0) continue;  // the origin reached again
        d.Level = std::max(d.Level, At(n).Level + 1);
        if (--d.Waiting == 0) ready.push_back(m);
      }
    }
  }
};

}  // namespace

// The level of a dependent is the longest path to it from the origin, as deep as the walk of
// raised levels would go, but each edge is used once.
TssRecalcList TssFormulaEngine::CollectRecalcLevels(int row, int col) {
  TDependentGraph graph(dependents_, {{row, col}});
  graph.At(0).Waiting = 0;  // the origin on a circle stays the origin
  graph.Walk({0}, [](int) {});
  TssRecalcList list;
  list.reserve(graph.Nodes.size());
  for (const auto& n : graph.Nodes)
    // Cells on a circle that the index should never hold keep Waiting > 0: left out.
    if (n.Waiting == 0) list.push_back({n.Row, n.Col, n.Level});
  if (list.size() > 1) list.erase(list.begin());
  return list;
}

void TssFormulaEngine::RecalcLevels(TssRecalcList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const TssRecalcItem& a, const TssRecalcItem& b) { return a.Level < b.Level; });
  for (const TssRecalcItem& item : list) {
    // Deeper levels wait for the next pass (RecalcAll).
    if (item.Level < 1) continue;
    if (item.Level > kRecalcLevelLimit) break;
    host_.EngineRecalcCell(item.Row, item.Col);
    host_.EngineCellRecalculated(item.Row, item.Col);
  }
}

void TssFormulaEngine::RecalcDependents(int row, int col, bool updateTotals) {
  if (dependents_.HasDependents(row, col, rmOwn)) {
    TssRecalcList list = CollectRecalcLevels(row, col);
    RecalcLevels(list);
  }
  if (updateTotals) host_.UpdateColumnTotals();
}

void TssFormulaEngine::RecalcMarkedDependents(int row, int col, bool updateTotals, std::uint8_t mark) {
  const TssRefList cells = dependents_.GetDependents(row, col, mark);
  for (const TssRefItem& c : cells.Items()) {
    host_.EngineRecalcCell(c.Top, c.Left);
    host_.EngineCellRecalculated(c.Top, c.Left);
    RecalcDependents(c.Top, c.Left, false);
  }
  if (updateTotals) host_.UpdateColumnTotals();
}

namespace {

// One topological order over the seeds and their dependents: every formula among them is
// evaluated once, after every cell it reads, however deep the chains are.
void RecalcInOrder(TssEngineHost& host, const TssDependentsList& index, const std::vector<std::pair<int, int>>& seeds,
                   bool distinctSeeds = false, std::vector<std::pair<int, int>>* order = nullptr) {
  // Distinct seeds that no formula reads are their own order: the walk would take them as listed.
  if (distinctSeeds && std::none_of(seeds.begin(), seeds.end(), [&](const std::pair<int, int>& s) {
        return index.HasDependents(s.first, s.second, rmOwn);
      })) {
    for (const auto& s : seeds)
      host.EngineRecalcFormula(s.first, s.second);
    host.UpdateColumnTotals();
    return;
  }
  TDependentGraph graph(index, seeds);
  std::vector<int> ready;
  for (int n = static_cast<int>(graph.Nodes.size()) - 1; n >= 0; --n)
    if (graph.At(n).Waiting == 0) ready.push_back(n);
  std::vector<std::uint8_t> done(graph.Nodes.size());
  auto recalc = [&](int n) {
    done[static_cast<std::size_t>(n)] = 1;
    const auto& node = graph.At(n);
    if (order) order->emplace_back(node.Row, node.Col);
    host.EngineRecalcFormula(node.Row, node.Col);
  };
  graph.Walk(std::move(ready), recalc);
  // A circle the index should never hold: its cells once each, in list order.
  for (std::size_t n = 0; n < graph.Nodes.size(); ++n)
    if (!done[n]) recalc(static_cast<int>(n));
  host.UpdateColumnTotals();
}

}  // namespace

void TssFormulaEngine::RecalcAll(const std::vector<std::pair<int, int>>& alsoCells) {
  // A pass with no formula registered, removed or moved since the last one takes that one's
  // order; the order is kept from the second such pass on, a sheet recalculated once keeps none.
  const bool unchanged = alsoCells.empty() && dependents_.Changes() == orderDependents_ &&
                         formulaCells_.Changes() == orderCells_;
  if (unchanged && !order_.empty()) {
    for (const auto& [row, col] : order_)
      host_.EngineRecalcFormula(row, col);
    host_.UpdateColumnTotals();
    return;
  }
  std::vector<std::pair<int, int>>().swap(order_);
  orderDependents_ = alsoCells.empty() ? dependents_.Changes() : ~std::uint64_t{0};
  orderCells_ = formulaCells_.Changes();
  std::vector<std::pair<int, int>> seeds;
  seeds.reserve(static_cast<std::size_t>(formulaCells_.Count()) + alsoCells.size());
  formulaCells_.ForEach([&seeds](int row, int col) {
    if (IsTrackedCell(row, col)) seeds.emplace_back(row, col);
  });
  // The formula cells are distinct and tracked, the other cells beyond the tracking limits.
  const bool distinct = alsoCells.empty();
  seeds.insert(seeds.end(), alsoCells.begin(), alsoCells.end());
  RecalcInOrder(host_, dependents_, seeds, distinct, unchanged ? &order_ : nullptr);
}

void TssFormulaEngine::RecalcFrom(const std::vector<std::pair<int, int>>& cells) {
  RecalcInOrder(host_, dependents_, cells);
}

// ---------------------------------------------------------------------------------------------
// Results

bool StoreFormulaNumber(TssFormulaResult& cell, long double x, int roundCode) {
  cell.Kind = cvFormulaNumber;
  const long double r = RoundByCode(roundCode, x);
  if (r == cell.Value) return false;
  cell.Value = r;
  cell.Text = FloatToPlainText(r);
  cell.RateId = -1;
  return true;
}

bool StoreFormulaLogical(TssFormulaResult& cell, bool b) {
  cell.Kind = cvFormulaLogical;
  if ((cell.Value != 0) == b) return false;
  cell.Text = b ? "TRUE" : "FALSE";
  cell.Value = b ? 1 : 0;
  cell.RateId = -1;
  return true;
}

bool StoreFormulaDate(TssFormulaResult& cell, long double d) {
  cell.Kind = cvFormulaDate;
  if (d == cell.Value) return false;
  cell.Value = d;
  cell.Text = vela::DateToText(d).value_or(FloatToPlainText(d));
  cell.RateId = -1;
  return true;
}

void StoreFormulaError(TssFormulaResult& cell, int code) {
  cell.Kind = cvFormulaError;
  cell.Text = FormulaErrorText(code);
  cell.Value = code;
  cell.RateId = -1;
}

// ---------------------------------------------------------------------------------------------
// The sheet's side

TssFormula* TSpreadSheet::EngineFormula(int row, int col) {
  TssCell* c = fStore.FindCell(row, col);
  return c && c->IsFormulaCell() && c->Formula ? c->Formula.get() : nullptr;
}

void TSpreadSheet::RecalcCell(int row, int col) {
  TssCell* c = fStore.FindCell(row, col);
  if (c && c->Formula) RecalcFormulaCell(*c, row, col);
}

void TSpreadSheet::EngineRecalcFormula(int row, int col) {
  TssCell* c = fStore.FindCell(row, col);
  if (c && c->IsFormulaCell() && c->Formula) RecalcFormulaCell(*c, row, col);
}

void TSpreadSheet::RecalcFormulaCell(TssCell& cell, int row, int col) {
  TssCell* c = &cell;
  const std::string old = c->GetDisplayText();
  TFormulaValue v;
  EvaluateFormula(*c->Formula, row, col, *this, v);
  TssFormulaResult r{c->Kind, c->Value, std::move(c->Text), c->RateId};
  // Only a rate column asks for the row's type.
  const bool rate = GetColumnKind(col) == 6 && IsRateRowType(GetRowType(row));
  const bool changed = StoreFormulaResult(r, v, c->RoundCode, rate, GetRowFactor(row),
                                          [&](const std::string& name) { return FindColumnRateId(col, name); });
  c->Kind = r.Kind;
  c->Value = r.Value;
  c->Text = std::move(r.Text);
  c->RateId = r.RateId;
  if (changed) c->MarkChanged(ccValue);
  c->RefreshDisplayText(row, col, old);
}

void TSpreadSheet::EngineCellRecalculated(int row, int col) {
  if (!viewport()->isVisible()) return;  // showing the sheet paints it whole
  const std::uint8_t kind = GetCellKind(row, col);
  // A text may overflow into its neighbours.
  if (kind == cvText || kind == cvFormulaText) {
    InvalidateRecords(row, row);
  } else {
    InvalidateCell(col, row);
  }
}

// The cells a pass recalculates are repainted together when it ends.
void TSpreadSheet::RecalcDependents(int row, int col, bool withTotals) {
  const TRepaintBatch batch(*this);
  fEngine.RecalcDependents(row, col, withTotals);
}

void TSpreadSheet::RecalcMarkedDependents(int row, int col, bool updateTotals, std::uint8_t mark) {
  const TRepaintBatch batch(*this);
  fEngine.RecalcMarkedDependents(row, col, updateTotals, mark);
}

void TSpreadSheet::RecalcAll() {
  const TRepaintBatch batch(*this);
  // Formulas a load entered beyond the tracking limits are in no pass but this one.
  std::vector<std::pair<int, int>> loaded;
  for (const auto& cell : fLoadedCells)
    if (!IsTrackedCell(cell.first, cell.second)) loaded.push_back(cell);
  std::vector<std::pair<int, int>>().swap(fLoadedCells);
  fEngine.RecalcAll(loaded);
  InvalidateGrid();
}

void TSpreadSheet::RecalcEntered(int row, int col) {
  if (Loading()) {
    fLoadedCells.emplace_back(row, col);
  } else {
    RecalcDependents(row, col, true);
  }
}

void TSpreadSheet::EndLoad() {
  if (fLoadDepth == 0 || --fLoadDepth > 0 || fLoadedCells.empty()) return;
  std::vector<std::pair<int, int>> loaded;
  loaded.swap(fLoadedCells);
  const TRepaintBatch batch(*this);
  fEngine.RecalcFrom(loaded);
}

void TSpreadSheet::FormulaRemoved(int row, int col) { fEngine.Unregister(row, col); }

void TSpreadSheet::StoreCleared() {
  fEngine.Clear();
  std::vector<std::pair<int, int>>().swap(fLoadedCells);
}

void TSpreadSheet::ClearCellFormula(int row, int col) {
  TssCell* c = fStore.FindCell(row, col);
  if (!c || !c->IsFormulaCell()) return;
  fEngine.Unregister(row, col);
  c->Formula.reset();
  c->Kind = cvText;  // the last result's text stays until the caller stores
}

namespace {

// A column whose cells hold an error has no total: its total cell holds the error instead, so
// that what reads it (the owning row, the title sheet) is an error too, not a smaller sum.
bool StoreTotalError(TssCell& cell, int row, int col, int code) {
  if (cell.Kind == cvFormulaError && cell.Value == code) return false;
  const std::string old = cell.GetDisplayText();
  TssFormulaResult r{cell.Kind, cell.Value, std::move(cell.Text), cell.RateId};
  StoreFormulaError(r, code);
  cell.Kind = r.Kind;
  cell.Value = r.Value;
  cell.Text = std::move(r.Text);
  cell.RateId = r.RateId;
  cell.MarkChanged(ccValue);
  cell.RefreshDisplayText(row, col, old);
  return true;
}

}  // namespace

void TSpreadSheet::UpdateColumnTotals() {
  if (GridDrawMode() != 1) return;
  const TRepaintBatch batch(*this);
  std::vector<int> summed;
  for (int c = FixedCols(); c < RealColCount(); ++c)
    if (GetColumnKind(c) == 6) summed.push_back(c);
  if (summed.empty()) return;
  // Rows outside, columns inside (ascending, up to the row's last cell): each row is looked
  // up once; each column still adds its rows from the top down.
  std::vector<long double> sums(summed.size(), 0);
  std::vector<int> errors(summed.size(), -1);
  for (int r = FixedRows(); r <= fStore.Rows.Count(); ++r) {
    const TssRow* row = fStore.GetRow(r);
    if (!row || (row->RowFlags & raNoSum)) continue;
    for (std::size_t i = 0; i < summed.size() && summed[i] <= row->Count(); ++i) {
      const TssCell* cell = row->GetCell(summed[i] - 1);
      if (!cell) continue;
      if (cell->Kind == cvNumber || cell->Kind == cvFormulaNumber) sums[i] += cell->Value;
      // The codes rank as a formula's error does: reference, division, number, value.
      errors[i] = std::max(errors[i], cell->SummedErrorCode());
    }
  }
  for (std::size_t i = 0; i < summed.size(); ++i) {
    const int c = summed[i];
    SetColumnTotal(c, sums[i]);
    TssCell& total = ForceCell(2, c);
    const bool changed =
        errors[i] >= 0 ? StoreTotalError(total, 2, c, errors[i]) : total.SetNumber(2, c, std::nullopt, sums[i]);
    if (changed) InvalidateCell(c, 2);
  }
}
