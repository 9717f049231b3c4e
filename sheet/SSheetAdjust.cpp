// References, formula texts, the dependency index and merges after rows or columns were
// inserted, deleted, moved or cleared, and the placing of the total ranges.
#include "sheet/SSheetRecalc.h"

#include "sheet/SSheet.h"
#include "sheet/SSheetFileRecords.h"

#include "platform/Sjis.h"

#include <algorithm>

namespace {

// Row kinds have odd values and column kinds even ones, so a new kind must keep to this parity.
// TSpreadSheet::AdjustMergedCells makes the same test to pick its limit.
bool IsRowChange(int kind) { return kind % 2 == 1; }
bool IsInsertDeleteMoveRows(int kind) { return kind == ckInsertRows || kind == ckDeleteRows || kind == ckMoveRows; }
bool IsClear(int kind) { return kind == ckClearCols || kind == ckClearRows; }
bool IsMove(int kind) { return kind == ckMoveCols || kind == ckMoveRows; }

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The references a scope adjusts: 0 every mark but 1; 1 only marks 1, and not those of the
// column-total row when rows are inserted, deleted or moved.
bool Selected(const TssRefItem& r, int scope, int kind) {
  if (scope == 0) return r.Mark != rmTab;
  if (r.Mark != rmTab) return false;
  return !(IsInsertDeleteMoveRows(kind) && r.Top == 2);
}

// The reference is lost along the changed axis and keeps the other one. Later passes skip it by
// their test against the sheet's size.
void Break(TssRefItem& r, int kind) {
  if (IsRowChange(kind)) {
    r.Top = r.Bottom = kBrokenRow;
  } else {
    r.Left = r.Right = kBrokenCol;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Positions and ranges

std::optional<int> MapPosition(int kind, int index, int count, int destination, int limit, int p) {
  // The result is the new place of p, or nothing when its row or column is gone or pushed off the
  // end. Moves give a value for every p, so callers dereference their result without a test.
  switch (kind) {
    case ckInsertCols: case ckInsertRows:
      if (p < index) return p;
      // With limit 100 and count 3, positions 97 to 99 have no room left, while 96 becomes 99.
      if (p >= limit - count) return std::nullopt;
      return p + count;
    case ckDeleteCols: case ckDeleteRows:
      if (p < index) return p;
      // Deleting 3 from index 5 removes 5, 6 and 7, and 8 becomes 5.
      if (p < index + count) return std::nullopt;
      return p - count;
    case ckMoveCols: case ckMoveRows: {
      const int from = index, t = destination;
      const bool inBlock = p >= from && p < from + count;
      // A forward move takes t as the last place of the moved block, a backward move as its first.
      // Moving 2..4 to 8 puts the block on 6..8 and slides 5..8 down to 2..5.
      if (from < t) {
        if (inBlock) return p + t - from - count + 1;
        if (p >= from + count && p <= t) return p - count;
      } else {
        // Moving 6..7 back to 3 puts the block on 3..4 and slides 3..5 up to 5..7.
        if (inBlock) return p + t - from;
        if (p >= t && p < from) return p + count;
      }
      return p;
    }
    case ckClearCols: case ckClearRows:
      // A clear shifts nothing, but a cleared position counts as gone so that its formula leaves
      // the index.
      if (p >= index && p < index + count) return std::nullopt;
      return p;
    default:
      return p;
  }
}

// A single cell and a wider range follow different rules: a cell moves or breaks, while a range
// can also grow, shrink or lose the part that is taken away.
TssRangeChange AdjustRange(int& first, int& last, int kind, int index, int count, int destination,
                           int limit) {
  const int at = index, n = count;
  const int oldFirst = first, oldLast = last;
  auto result = [&] { return first == oldFirst && last == oldLast ? TssRangeChange::Same : TssRangeChange::Moved; };
  const int broken = IsRowChange(kind) ? kBrokenRow : kBrokenCol;
  auto breakIt = [&] {
    first = last = broken;
    return TssRangeChange::Broken;
  };
  switch (kind) {
    case ckInsertCols: case ckInsertRows:
      // A single cell at the insertion point moves on with its content and is not widened.
      if (first == last) {
        if (first < at) return TssRangeChange::Same;
        if (first >= limit - n) return breakIt();
        first += n;
        last += n;
      } else if (first < at && at <= last) {
        // Inserting 2 at 4 into 2..5 gives 2..7. An insertion just behind the last line does not
        // widen the range, and growth stops at the sheet's last line.
        last = std::min(last + n, limit - 1);
      } else if (first >= at) {
        if (first >= limit - n) return breakIt();
        first += n;
        // The tail may be cut at the sheet's edge as long as first still fits.
        last = std::min(last + n, limit - 1);
      }
      return result();
    case ckDeleteCols: case ckDeleteRows:
      if (first == last) {
        if (first >= at && first < at + n) return breakIt();
        if (first >= at + n) first = last = first - n;
      } else if (first >= at && last < at + n) {
        return breakIt();
      } else if (first < at && at <= last) {
        // The max covers a deletion that runs past the range's end: deleting 4..8 from 2..6 gives
        // max(1, 3), so 2..3 is left.
        last = std::max(last - n, at - 1);
      } else if (first >= at) {
        // When the deletion takes the front, the range restarts at the deletion point: 5..9
        // without 4..6 becomes 4..6, first being max(2, 4).
        first = std::max(first - n, at);
        last = std::max(last - n, at);
      }
      return result();
    case ckMoveCols: case ckMoveRows: {
      const int from = index, t = destination, end = from + n - 1;
      const bool forward = from < t;
      // The cases below trim an end that is caught in the moving block before both ends are
      // mapped. A range wholly inside or wholly outside the block matches none of them and just
      // follows MapPosition.
      if (first < last) {
        if (first < from && from <= last && last <= end) {
          // The range ends inside the block.
          if (!forward && last == end && t >= first) return TssRangeChange::Same;
          // The moved tail leaves the range: 2..6 with block 5..8 moved to 10 is trimmed to 2..4.
          // As first lies before the block, one line at least remains.
          last = from - 1;
        } else if (from <= first && first <= end && end < last) {
          // The range starts inside the block.
          if (forward && first == from && last >= t) return TssRangeChange::Same;
          // The front is cut likewise: 4..9 with block 2..5 moved to 12 becomes 6..9, which is
          // then mapped to 2..5.
          first = from + n;
        } else if (first < from && last >= from + n) {
          // The block lies inside the range.
          if (t == first || t == last) return TssRangeChange::Same;
        }
      }
      first = *MapPosition(kind, index, count, destination, limit, first);
      last = *MapPosition(kind, index, count, destination, limit, last);
      return result();
    }
    default:
      return TssRangeChange::Same;
  }
}

// ---------------------------------------------------------------------------------------------
// Texts

void MaskQuotedText(std::string& text) {
  // The length does not change, so an offset found in the masked copy is also an offset in the
  // real text.
  if (text.size() < 2) return;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The trail byte of a double-byte character can have the value of an ASCII letter, so the pair
    // is stepped over as one.
    if (vela::SjisCharLen(text, i) == 2) {
      ++i;  // both bytes stay
      continue;
    }
    if (c == '"') {
      // A doubled quote inside a string closes and reopens it, so "a""b" is masked as "#""#".
      quoted = !quoted;
    } else if (quoted) {
      text[i] = '#';
    }
  }
}

// text and masked must have the same length on entry, and both keep in step. The '#' written into
// the masked copy hides new text: when the caller goes on to turn A2 into A3, an A2 just made from
// A1 is not caught again.
void ReplaceReferenceText(std::string_view oldText, std::string_view newText, std::string& masked,
                          std::uint8_t mark, std::string& text) {
  // This also keeps the loop below finite. A rejected hit is hidden by lowering its capitals, so a
  // text without capitals would be found again forever. An empty text is turned away here too.
  if (std::none_of(oldText.begin(), oldText.end(), IsUpper)) return;
  std::vector<std::size_t> lowered;
  std::size_t p;
  while ((p = masked.find(oldText)) != std::string::npos) {
    const std::size_t end = p + oldText.size();
    bool whole = true;
    // Rejected are the second half of a range, a hit inside longer column letters such as A1 in
    // AA1, and, for an rmOwn reference, a hit behind a "!".
    if (p > 0) {
      const char b = masked[p - 1];
      // After a digit or a decimal point the letters are a number's exponent ("1E5").
      if (b == ':' || IsUpper(b) || (mark == rmOwn && b == '!') || IsDigit(b) || b == '.') whole = false;
    }
    // A1 is no hit within A10, nor as the start of A1:B2, which is a reference of its own.
    if (end < masked.size() && (IsDigit(masked[end]) || masked[end] == ':')) whole = false;
    if (whole) {
      text.replace(p, oldText.size(), newText);
      masked.replace(p, oldText.size(), newText.size(), '#');
      // Positions lowered behind p shift with the replacement.
      const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(newText.size()) - static_cast<std::ptrdiff_t>(oldText.size());
      for (std::size_t& q : lowered)
        if (q > p) q = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(q) + shift);
    } else {
      // Lowered letters hide this hit from the next search without changing the length.
      for (std::size_t i = p; i < end; ++i)
        if (IsUpper(masked[i])) {
          masked[i] = static_cast<char>(masked[i] + 32);
          lowered.push_back(i);
        }
    }
  }
  // The capitals come back because the same masked copy serves the formula's next reference, which
  // may be A1:B2 after A1 was rejected there.
  for (std::size_t q : lowered) masked[q] = static_cast<char>(masked[q] - 32);
}

// Unlike ReplaceReferenceText this takes a hit anywhere, with no look at its neighbours. The
// filler in the masked copy keeps a replacement that contains the searched text from being found
// again.
void ReplaceAllMasked(std::string_view find, std::string_view replacement, std::string& masked,
                      std::string& text) {
  // An empty text would be found at position 0 on each pass and the loop would not end.
  if (find.empty()) return;
  std::size_t p;
  while ((p = masked.find(find)) != std::string::npos) {
    text.erase(p, find.size());
    masked.erase(p, find.size());
    if (!replacement.empty()) {
      text.insert(p, replacement);
      masked.insert(p, std::string(replacement.size(), '\x01'));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Formulas

namespace {

// The formula's own row goes in as well, so callers pass the old row for the text to look for and
// the new row for the text to write.
std::string RangeText(TFormulaHost& sheet, const TssRefItem& r, int ownRow) {
  std::string s = sheet.CellReferenceText(r.Top, r.Left, ownRow, r.Mark);
  if (r.Top != r.Bottom || r.Left != r.Right) s += ":" + sheet.CellReferenceText(r.Bottom, r.Right, ownRow, r.Mark);
  return s;
}

// The place of the formula's cell before and after the change. The host still finds the cell at
// the old one; the new one serves the new text and the test whether a moved reference now covers
// its own formula.
struct TAdjustTarget {
  int OldRow, OldCol, NewRow, NewCol;
  int TotalStart = -1;  // where the cell's total range starts when known, else -1
};

}  // namespace

// One formula's references and text for one change. refs are changed in place (a copy for
// MovedFormulaText). Returns whether any selected reference was met.
static bool AdjustFormula(TssFormulaEngine& engine, TssEngineHost& host, TssRefList& refs,
                          std::string& text, bool rewrite, const TAdjustTarget& at, int scope,
                          int kind, int index, int count, int destination, bool skipTotals,
                          bool& changed, bool& broken) {
  // The texts are made only for a reference that moves, the masked copy at the first one.
  std::string masked;
  bool maskedMade = false;
  const auto replace = [&](const TssRefItem& before, const TssRefItem& after) {
    if (!maskedMade) {
      masked = text;
      MaskQuotedText(masked);
      maskedMade = true;
    }
    ReplaceReferenceText(RangeText(host, before, at.OldRow), RangeText(host, after, at.NewRow), masked, after.Mark, text);
    changed = true;
  };
  // Scope 1 references point into the changed sheet: its size bounds them.
  TFormulaHost* limits = &host;
  if (scope == 1)
    if (TFormulaHost* other = host.GetRefSheet(at.OldRow, at.OldCol, rmTab)) limits = other;
  const int rowLimit = limits->RowCount(), colLimit = limits->RealColCount();
  const int limit = IsRowChange(kind) ? rowLimit : colLimit;
  bool met = false;
  for (int i = 0; i < refs.Count(); ++i) {
    TssRefItem& r = refs[i];
    if (!Selected(r, scope, kind)) continue;
    const TssRefItem before = r;
    if (r.Mark == rmTotal) {
      if (skipTotals) continue;
      met = true;
      if (refs.Count() > 1) {
        // A TTL beside other references has no range of its own.
        r.Left = r.Right = at.OldCol;
        r.Top = r.Bottom = kBrokenRow;
        broken = true;
        if (rewrite && (r.Top != before.Top || r.Left != before.Left || r.Bottom != before.Bottom)) replace(before, r);
        continue;
      }
      if (kind == ckTotalRanges) {
        r.Left = r.Right = at.OldCol;
        // A total covers the rows from its start down to the one above it: start 2 and total row 6
        // give 2..5.
        const int first = at.TotalStart >= 0 ? at.TotalStart : engine.TotalRangeStart(at.OldRow);
        const int last = at.OldRow - 1;
        if (last < first) {
          // No row lies between the start and the total. An offset from the total's own row codes
          // this state in place of a range.
          r.Top = r.Bottom = at.OldRow + kEmptyTotalOffset;
        } else {
          TssRefList range;
          range.Add(first, at.OldCol, last, at.OldCol, rmOwn);
          // The range is tried out first. If its cells lead back to the total itself, the
          // reference gets the pending code and not a range that would close a circle.
          if (engine.RefsReachCell(range, at.OldRow, at.OldCol)) {
            r.Top = r.Bottom = at.OldRow + kPendingTotalOffset;
          } else {
            r.Top = first;
            r.Bottom = last;
          }
        }
        if (rewrite && (r.Top != before.Top || r.Bottom != before.Bottom)) {
          // The whole formula text is replaced here, not just the reference, and a range of one
          // row is written as a single cell.
          text = "=TTL(" + host.CellReferenceText(r.Top, r.Left, -1, rmTotal);
          if (r.Bottom != r.Top) text += ":" + host.CellReferenceText(r.Bottom, r.Left, -1, rmTotal);
          text += ")";
          changed = true;
        }
        continue;
      }
      if (IsRowChange(kind)) continue;  // placed again by the total ranges
    }
    if (kind == ckTotalRanges || IsClear(kind)) continue;
    if (r.Right >= colLimit || r.Bottom >= rowLimit) continue;  // broken already, or off the sheet
    met = true;
    TssRangeChange change = IsRowChange(kind)
                                ? AdjustRange(r.Top, r.Bottom, kind, index, count, destination, limit)
                                : AdjustRange(r.Left, r.Right, kind, index, count, destination, limit);
    // A move can bring a formula into the range it reads. That reference is broken so that the
    // cell does not read itself. An rmTab reference points into another sheet, where equal
    // coordinates are no conflict.
    if (change != TssRangeChange::Broken && IsMove(kind) && r.Mark != rmTab && r.Contains(at.NewRow, at.NewCol)) {
      Break(r, kind);
      change = TssRangeChange::Broken;
    }
    if (change == TssRangeChange::Broken) broken = true;
    // A reference broken above differs from before as well, so its text is rewritten too.
    const bool moved = IsRowChange(kind) ? (r.Top != before.Top || r.Bottom != before.Bottom)
                                         : (r.Left != before.Left || r.Right != before.Right);
    if (rewrite && moved) replace(before, r);
  }
  return met;
}

// Has to run while the host still keeps the cells at their old places, because formulas are looked
// up there. The entries that survive are gathered in kept with their new positions and replace the
// index at the end. In scope 1 the cells stay put and just their rmTab references change.
void TssFormulaEngine::AdjustFormulaTexts(int scope, int index, int kind, int count, int destination) {
  const bool rows = IsRowChange(kind);
  const int limit = kind == ckTotalRanges ? 0 : Limit(kind);
  const std::vector<TssRefItem> entries = formulaCells_.Items();
  std::vector<TssRefItem> kept;
  kept.reserve(entries.size());
  // Every total is placed again: the starts of their ranges in one walk, not one per total.
  const std::vector<int> totalStarts = kind == ckTotalRanges ? TotalRangeStarts() : std::vector<int>();
  for (TssRefItem entry : entries) {
    TAdjustTarget at{entry.Top, entry.Left, entry.Top, entry.Left};
    if (entry.Top >= 0 && entry.Top < static_cast<int>(totalStarts.size()))
      at.TotalStart = totalStarts[static_cast<std::size_t>(entry.Top)];
    if (scope == 0 && kind != ckTotalRanges) {
      const auto p = MapPosition(kind, index, count, destination, limit, rows ? entry.Top : entry.Left);
      if (!p) continue;  // the cell goes with its row or column
      (rows ? at.NewRow : at.NewCol) = *p;
      entry.Top = entry.Bottom = at.NewRow;
      entry.Left = entry.Right = at.NewCol;
    }
    kept.push_back(entry);
    // A clear changes no references, so dropping the cleared cells from the index was all there
    // was to do.
    if (scope == 0 && IsClear(kind)) continue;
    TssFormula* f = host_.EngineFormula(at.OldRow, at.OldCol);
    if (!f) continue;
    std::string text = f->GetText();
    // A text that does not begin with "=" is left as it is, though its reference list still moves.
    const bool rewrite = text.size() > 1 && text[0] == '=';
    bool changed = false, broken = false;
    AdjustFormula(*this, host_, f->RefList, text, rewrite, at, scope, kind, index, count, destination,
                  false, changed, broken);
    if (changed && text.size() > kMaxFormulaText) {
      // References written longer ("A" became "A11") can outgrow what compiles and what a
      // sheet file keeps: the cell turns into a broken reference holding the text.
      if (scope == 1) host_.EngineBeforeTabAdjust(at.OldRow, at.OldCol);
      // The cell stops being a formula, so it leaves both indexes: the dependents, which are still
      // listed by old positions at this point, and the entry just pushed.
      dependents_.RemoveDependent(at.OldRow, at.OldCol);
      kept.pop_back();
      host_.EngineFormulaTooLong(at.OldRow, at.OldCol, text);
      continue;
    }
    if (changed) {
      if (scope == 1) host_.EngineBeforeTabAdjust(at.OldRow, at.OldCol);
      f->Text = text;
    }
    // A reference can break without a new text, when the text is not rewritten; the host must hear
    // of that too.
    if (changed || broken) host_.EngineFormulaAdjusted(at.OldRow, at.OldCol, broken);
  }
  formulaCells_.Clear();
  for (const TssRefItem& e : kept) formulaCells_.Add(e.Top, e.Left, e.Bottom, e.Right, e.Mark);
}

// Does for the dependency index what AdjustFormulaTexts does for the formulas, and has to run
// after it, because a total's range is copied from the formula's reference once that is placed.
// Each item joins a range with the formula cells that read it.
void TssFormulaEngine::AdjustReferenceLists(int scope, int index, int kind, int count, int destination) {
  const bool rows = IsRowChange(kind);
  const int limit = kind == ckTotalRanges ? 0 : Limit(kind);
  auto& items = dependents_.Items();
  // Each path through the loop either erases the item or steps on, and a new branch must do the
  // same.
  for (auto it = items.begin(); it != items.end();) {
    TssDependentItem& item = *it;
    TssRefList& deps = item.Dependents;
    // The dependents are formula cells of this sheet, so they shift with its rows or columns
    // before the range itself is looked at.
    if (scope == 0 && kind != ckTotalRanges) {
      TssRefList mapped;
      for (const TssRefItem& d : deps.Items()) {
        const auto p = MapPosition(kind, index, count, destination, limit, rows ? d.Top : d.Left);
        if (!p) continue;
        if (rows) {
          mapped.Add(*p, d.Left, *p, d.Right, d.Mark);
        } else {
          mapped.Add(d.Top, *p, d.Bottom, *p, d.Mark);
        }
      }
      deps = std::move(mapped);
      if (deps.Count() == 0) {
        it = items.erase(it);
        continue;
      }
    }
    TssRefItem& r = item.Range;
    if (IsClear(kind) || !Selected(r, scope, kind)) {
      ++it;
      continue;
    }
    if (r.Mark == rmTotal) {
      if (deps.Count() > 1) {
        r.Top = r.Bottom = kBrokenRow;
      } else if (kind == ckTotalRanges) {
        const TssRefItem& d = deps[0];
        r.Left = r.Right = d.Left;
        const TssFormula* f = host_.EngineFormula(d.Top, d.Left);
        // A total beside other references has no range, in step with AdjustFormula.
        if (f && f->RefList.Count() == 1) {
          r.Top = f->RefList[0].Top;
          r.Bottom = f->RefList[0].Bottom;
        } else {
          r.Top = r.Bottom = kBrokenRow;
        }
      }
      // After a row change a total waits for the ckTotalRanges pass. A column change goes on below
      // and shifts the total's column.
      if (rows || kind == ckTotalRanges || deps.Count() > 1) {
        ++it;
        continue;
      }
    }
    if (kind == ckTotalRanges) {
      ++it;
      continue;
    }
    TFormulaHost* sized = &host_;
    // For references into another sheet the first dependent decides which sheet gives the size.
    if (scope == 1 && deps.Count() > 0)
      if (TFormulaHost* other = host_.GetRefSheet(deps[0].Top, deps[0].Left, rmTab)) sized = other;
    if (r.Right >= sized->RealColCount() || r.Bottom >= sized->RowCount()) {
      ++it;
      continue;
    }
    const int sizeLimit = rows ? sized->RowCount() : sized->RealColCount();
    const TssRangeChange change = rows ? AdjustRange(r.Top, r.Bottom, kind, index, count, destination, sizeLimit)
                                       : AdjustRange(r.Left, r.Right, kind, index, count, destination, sizeLimit);
    // The entry goes with its range, while the formulas keep their broken reference.
    if (change == TssRangeChange::Broken) {
      it = items.erase(it);
      continue;
    }
    // Range and dependents both stand at their new positions here, which makes this the same test
    // that AdjustFormula makes with NewRow and NewCol.
    if (IsMove(kind) && r.Mark != rmTab) {
      // Formulas inside the range they read lost that reference; the others keep it.
      TssRefList outside;
      for (const TssRefItem& d : deps.Items())
        if (!r.Contains(d.Top, d.Left)) outside.Add(d.Top, d.Left, d.Bottom, d.Right, d.Mark);
      deps = std::move(outside);
      if (deps.Count() == 0) {
        it = items.erase(it);
        continue;
      }
    }
    ++it;
  }
  // The items were edited in place and erased one by one, so the reindexing is done once after the
  // walk.
  dependents_.Reindex();
}

// Gives the text a formula would have after a move and leaves the stored formula alone by
// adjusting a copy of its references. The result is false when kind is no move or the cell has no
// formula. changed says that a selected reference was met, even if its text came out the same.
bool TssFormulaEngine::MovedFormulaText(int row, int col, std::string& text, bool& changed, int kind,
                                        int count, int destination, int from, int scope) {
  changed = false;
  if (!IsMove(kind)) return false;
  TssFormula* f = host_.EngineFormula(row, col);
  if (!f) return false;
  const bool rows = IsRowChange(kind);
  TAdjustTarget at{row, col, row, col};
  if (scope == 0) {
    const int p = *MapPosition(kind, from, count, destination, Limit(kind), rows ? row : col);
    (rows ? at.NewRow : at.NewCol) = p;
  }
  TssRefList refs = f->RefList;
  text = f->GetText();
  const bool rewrite = text.size() > 1 && text[0] == '=';
  bool broken = false, rewritten = false;
  changed = AdjustFormula(*this, host_, refs, text, rewrite, at, scope, kind, from, count, destination,
                          true, rewritten, broken);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Merges

void AdjustMergedCells(std::vector<TRect>& merges, int scope, int index, int kind, int count, int limit) {
  if (scope == 1 || merges.empty()) return;
  if (IsMove(kind) || kind == ckTotalRanges) return;
  const bool rows = IsRowChange(kind);
  const int at = index, n = count;
  std::vector<TRect> out;
  std::vector<std::uint8_t> touched;
  for (TRect m : merges) {
    // One body serves both directions, as first and last refer to the changed axis of m.
    int& first = rows ? m.Top : m.Left;
    int& last = rows ? m.Bottom : m.Right;
    const TRect before = m;
    bool keep = true;
    switch (kind) {
      case ckInsertCols: case ckInsertRows:
        if (first >= at) {
          if (first >= limit - n) keep = false;
          first += n;
          last = std::min(last + n, limit - 1);
        } else if (at <= last) {
          // Inserting 2 at 3 into a block on 2..4 gives 2..6.
          last = std::min(last + n, limit - 1);
        }
        break;
      case ckDeleteCols: case ckDeleteRows:
        // A block goes when its first line is deleted, even if other lines remain, whereas
        // AdjustRange keeps the rest of a range.
        if (first >= at && first < at + n) {
          keep = false;
        } else if (first < at && at <= last) {
          last = std::max(last - n, at - 1);
        } else if (first >= at + n) {
          first = std::max(first - n, at);
          last = std::max(last - n, at);
        }
        break;
      default:  // cleared
        if (first >= at && first < at + n) keep = false;
        break;
    }
    if (!keep || (m.Left == m.Right && m.Top == m.Bottom)) continue;
    out.push_back(m);
    touched.push_back(!(m == before));
  }
  // After a deletion a changed block that overlaps another is cut to its first row or column.
  // touched runs parallel to out, so blocks the deletion left alone are not cut.
  if (kind == ckDeleteCols || kind == ckDeleteRows) {
    auto overlaps = [](const TRect& a, const TRect& b) {
      return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!touched[i]) continue;
      for (std::size_t j = 0; j < out.size(); ++j) {
        if (i == j || !overlaps(out[i], out[j])) continue;
        (rows ? out[i].Bottom : out[i].Right) = rows ? out[i].Top : out[i].Left;
        break;
      }
    }
    // The cut may leave a single cell, which is no merge, so that test is made again.
    std::vector<TRect> kept;
    for (const TRect& m : out)
      if (!(m.Left == m.Right && m.Top == m.Bottom)) kept.push_back(m);
    out = std::move(kept);
  }
  merges = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// The sheet's side

void TSpreadSheet::AdjustMergedCells(int scope, int index, int kind, int count) {
  if (scope == 1 || fMerges.Count() == 0) return;
  std::vector<TRect> rects;
  for (int i = 0; i < fMerges.Count(); ++i) {
    const TCellMergeItem* m = fMerges.GetItem(i);
    rects.push_back({m->Left, m->Top, m->Right, m->Bottom});
  }
  ::AdjustMergedCells(rects, scope, index, kind, count, kind % 2 == 1 ? RowCount() : RealColCount());
  fMerges.Clear();
  for (const TRect& r : rects) fMerges.Add({r.Left, r.Top, r.Right, r.Bottom, 0});
}

void TSpreadSheet::EngineFormulaTooLong(int row, int col, const std::string& text) {
  TssCell* c = fStore.FindCell(row, col);
  if (!c) return;
  // As SetCellError keeps it: a "'" in front, the whole within what the file keeps.
  const std::string t = "'" + vela::SjisTruncate(text, kSheetTextLimit - 1);
  // Without its formula the cell gives its own text as input text from here on.
  c->Formula.reset();
  c->SetErrorText(row, col, cvRef, t);
}

void TSpreadSheet::EngineFormulaAdjusted(int row, int col, bool broken) {
  TssCell* c = fStore.FindCell(row, col);
  if (!c) return;
  // A broken reference puts the cell in error at once, without waiting for a recalculation.
  if (broken) c->Kind = cvFormulaError;
  c->MarkChanged(ccValue);
}
