// Formula compiler: scanners, adjacency, normalised text, unary minus, postfix, and the
// copying of formula texts with moved references.
#include "platform/NumText.h"
#include "platform/Sjis.h"
#include "sheet/SSheetFormula.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsNameChar(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsLead(char c) { return vela::IsSjisLeadByte(static_cast<unsigned char>(c)); }

// Column 60 is "BH": 2 * 26 + 8.
constexpr int kMaxRowNumber = 1000;
constexpr int kMaxColNumber = 60;

// One part of a reference: ["!"] letters [digits]. Column n from the letters, row m.
struct TRefPart {
  bool Bang = false;
  int Col = 0;
  // 0 stands for a part without digits, and also for digits that come to 0, as in "A0".
  int Row = 0;
};

// Refuses a part without column letters: its text could not be written back.
bool ParseRefPart(std::string_view s, TRefPart& part) {
  std::size_t i = 0;
  part = {};
  if (i < s.size() && s[i] == '!') {
    part.Bang = true;
    ++i;
  }
  int letters = 0;
  // Base 26 without a zero digit: "A" is 1, "Z" is 26, "AB" is 1 * 26 + 2 = 28. Only capitals
  // count, so lower case must be raised beforehand to be accepted. A third letter falls through to
  // the digit loop and is refused there.
  while (i < s.size() && letters < 2 && IsUpper(s[i])) {
    part.Col = part.Col * 26 + (s[i] - 'A' + 1);
    ++i;
    ++letters;
  }
  if (letters == 0) return false;
  long long m = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    m = m * 10 + (s[i] - '0');
    // Stops a long run of digits well before m could overflow or the cast to int could lose
    // anything.
    if (m > 1000000) return false;
  }
  part.Row = static_cast<int>(m);
  return true;
}

// The rectangle of a reference of the formula at (row, col), its ends in order.
struct TPlacedRef {
  int Top, Left, Bottom, Right;
  // A range whose corners coincide, such as A1:A1, is written as one cell.
  bool TwoEnds(const TCompiledRefUse& use) const { return use.Range && (Top != Bottom || Left != Right); }
};

// Places the reference: the sheet's check and its slot in refs; -1 when the sheet refuses it.
int PlaceSlot(TFormulaHost& sheet, int row, int col, const TCompiledRefUse& use, TssRefList& refs, TPlacedRef& at) {
  // kOwnRow becomes the row asked for here, so one recorded use can be placed again for another
  // row.
  at = {use.RowA == TCompiledRefUse::kOwnRow ? row : use.RowA, use.Left,
        use.RowB == TCompiledRefUse::kOwnRow ? row : use.RowB, use.Right};
  // Rows and columns are ordered separately: a range typed from (3, 2) to (1, 4) becomes rows 1 to
  // 3 and columns 2 to 4, and its text is then built from the sorted corners.
  if (at.Top > at.Bottom) std::swap(at.Top, at.Bottom);
  if (at.Left > at.Right) std::swap(at.Left, at.Right);
  // The sheet is told of a single reference by -1 as the second corner, while refs holds it with
  // both corners equal. A1 and A1:A1 therefore share a slot.
  TssRangeRecord rec{at.Top, at.Left, use.Range ? at.Bottom : -1, use.Range ? at.Right : -1, use.Mark};
  if (sheet.FormulaRange(row, col, rec) < 0) return -1;
  // A rectangle used twice under the same mark takes one slot. The search and the append come
  // after the sheet's check, so a refused reference adds nothing to refs.
  int index = refs.Find(at.Top, at.Left, at.Bottom, at.Right, use.Mark);
  if (index < 0) {
    refs.Append({at.Top, at.Left, at.Bottom, at.Right, use.Mark});
    index = refs.Count() - 1;
  }
  return index;
}

// Places a reference and gives its text; -1 when the sheet refuses it.
int PlaceReference(TFormulaHost& sheet, int row, int col, const TCompiledRefUse& use, TssRefList& refs,
                   std::string& text) {
  TPlacedRef at{};
  const int index = PlaceSlot(sheet, row, col, use, refs, at);
  if (index < 0) return -1;
  text = sheet.CellReferenceText(at.Top, at.Left, row, use.Mark);
  if (at.TwoEnds(use)) text += ":" + sheet.CellReferenceText(at.Bottom, at.Right, row, use.Mark);
  return index;
}

// Whether the placed reference reads as kept: its text compared part by part, not made whole.
bool ReferenceTextIs(TFormulaHost& sheet, int row, const TCompiledRefUse& use, const TPlacedRef& at,
                     std::string_view kept) {
  const std::string first = sheet.CellReferenceText(at.Top, at.Left, row, use.Mark);
  if (!at.TwoEnds(use)) return kept == first;
  // The size test comes first so that kept[first.size()] exists. For "A1:B2" with first "A1", byte
  // 2 must be ":" and the rest must equal the second corner's text.
  if (kept.size() <= first.size() || kept.compare(0, first.size(), first) != 0 || kept[first.size()] != ':')
    return false;
  return kept.substr(first.size() + 1) == sheet.CellReferenceText(at.Bottom, at.Right, row, use.Mark);
}

// One left-to-right pass that checks the formula, writes its normalised text and appends infix
// tokens and reference slots. Expression drives it and hands numbers, names, comparisons and
// literals to the Scan methods. Those start with p_ on the first character of their token and must
// leave it on the last, because Expression steps forward before it reads. An object serves one
// Run: open_ and the caller's expr and refs are not reset.
class TCompiler {
 public:
  TCompiler(TFormulaHost& sheet, int row, int col, std::string_view text, std::string& normalised,
            TExprArray& expr, TssRefList& refs, std::vector<TCompiledRefUse>* uses = nullptr)
      : sheet_(sheet), row_(row), col_(col), norm_(normalised), expr_(expr), refs_(refs), uses_(uses) {
    // The added parentheses make the whole formula one group, and the last ")" stops the number,
    // name and comparison scans. "1+2" becomes " (1+2)": len_ is 5 and the typed text starts at
    // index 2.
    w_.reserve(text.size() + 3);
    w_ += ' ';  // W is 1-based
    w_ += '(';
    w_.append(text);
    w_ += ')';
    len_ = static_cast<int>(text.size()) + 2;
    // The settings are read once, so the memo stores exactly the values this compile worked with.
    sheetReference_ = sheet.SheetReference();
    gridDrawMode_ = sheet.GridDrawMode();
    swap_ = sheet.RCGuideSwap();
    fixedRows_ = sheet.FixedRows();
    fixedCols_ = sheet.FixedCols();
    // Row letters are checked against the sheet's row count, which the memo does not keep.
    if (swap_) reusable_ = false;
  }

  // Whether the result may be placed in other rows: nothing in it asked about its own cell
  // but the references.
  bool Reusable() const { return reusable_; }
  int SheetReference() const { return sheetReference_; }
  int GridDrawModeSeen() const { return gridDrawMode_; }
  int FixedRowsSeen() const { return fixedRows_; }
  int FixedColsSeen() const { return fixedCols_; }

  // Returns 0 on success, else the 1-based position in the typed text where scanning stopped. One
  // is taken from p_ because the typed text starts at index 2 of w_.
  int Run() {
    norm_ = "=";
    prev_ = '(';
    p_ = 0;
    int count = 0;
    // A group that closes early leaves p_ short of len_. In "1)2" the scan ends at index 3 of "
    // (1)2)", so the result is 2.
    if (Expression(-1, count) && p_ >= len_) return 0;
    return p_ - 1;
  }

 private:
  char LastKind() const { return expr_.Count() ? expr_.Data()[expr_.Count() - 1].Kind : 0; }
  // Holds for typed characters only, which keeps the two added parentheses out of the normalised
  // text.
  bool Inner() const { return 1 < p_ && p_ < len_; }

  // Scans one parenthesised group: the whole formula when f is below 0, else the argument list of
  // function f, with p_ on the character before its "(". Nested calls recurse through ScanName,
  // while plain parentheses only change depth. count starts at 1 and grows with each separator; a
  // maximum of 255 switches the count checks off.
  bool Expression(int f, int& count) {
    const int mn = f < 0 ? 1 : FunctionInfo(f).MinArgs;
    const int mx = f < 0 ? 1 : FunctionInfo(f).MaxArgs;
    count = 1;
    bool ok = true;
    int depth = 0;
    do {
      ++p_;
      const char c = w_[static_cast<std::size_t>(p_)];
      bool check = true;
      if (IsLead(c)) {
        // A double-byte character belongs only inside a text literal.
        ok = false;
      } else if (IsDigit(c) || c == kFormulaDecimal) {
        ok = ScanNumber();
      } else if (IsNameChar(c) || c == '!') {
        ok = ScanName(f);
      } else if (c == '<' || c == '=' || c == '>') {
        ok = ScanComparison();
      } else if (c == '"') {
        ScanText();
      } else if (c == kListSeparator) {
        ++count;
        // Two separators in a row leave out an argument, which gets a 'p' token if the limits
        // allow it. With a minimum of 1 and a maximum of 3, the second separator in (1,,2) brings
        // count to 3 and passes. Under a maximum of 255 it is refused.
        if (LastKind() == kListSeparator) {
          if (mx != 255 && count > mn && count <= mx) {
            expr_.AddToken('p', 0);
            prev_ = 'p';
          } else {
            ok = false;
          }
        }
        expr_.AddToken(c, 0);
        if (Inner()) norm_ += c;
      } else if (c == '\n' || c == '\r' || c == ' ') {
        // Blanks give no token and no text, and they skip the CanFollow test, so prev_ stays the
        // last real token.
        check = false;
      } else {
        if (c == '(') {
          ++depth;
          // open_ runs on through nested calls, so the limit bounds the recursion as well as the
          // parentheses.
          if (++open_ > kMaxFormulaNesting) ok = false;
        } else if (c == ')') {
          --depth;
          --open_;
        }
        expr_.AddToken(c, 0);
        if (Inner()) norm_ += c;
      }
      if (check && ok) {
        // When the inner Expression of a call reaches its "(", prev_ is still the token before the
        // function name. The call is thus tested as if a plain group stood in its place.
        ok = depth >= 0 && (mx == 255 || count <= mx) && CanFollow(prev_, LastKind());
        prev_ = LastKind();
      }
      // Depth returns to 0 at the ")" that closes the group. It is also still 0 when a function
      // name is followed by something other than "(", even a blank, and the scan then ends at
      // once.
      if (depth == 0) break;
    } while (p_ < len_ && ok);
    return ok && depth == 0 && prev_ == ')' && (mx == 255 || (mn <= count && count <= mx));
  }

  // A sign belongs to the number only straight after an E: "1E+5" is one token, while "1+5" stops
  // after the 1. The run is taken greedily, and ParseFloatText decides whether it is a number at
  // all.
  bool ScanNumber() {
    const int start = p_;
    while (p_ + 1 <= len_) {
      const char n = w_[static_cast<std::size_t>(p_ + 1)];
      const char c = w_[static_cast<std::size_t>(p_)];
      if (IsDigit(n) || n == 'E' || n == 'e' || n == kFormulaDecimal ||
          ((n == '+' || n == '-') && (c == 'E' || c == 'e')))
        ++p_;
      else
        break;
    }
    const std::string_view text(w_.data() + start, static_cast<std::size_t>(p_ - start + 1));
    auto v = vela::ParseFloatText(text);
    if (!v) return false;
    norm_.append(text);
    // Index -1 marks a literal whose value FoldUnaryMinus may negate in place.
    expr_.AddToken('n', -1, {}, false, *v);
    return true;
  }

  void ScanText() {
    const std::size_t open = static_cast<std::size_t>(p_);
    // A plain byte search is enough: the trail byte of a Shift-JIS character is 0x40 or above, so
    // it cannot be a quote (0x22).
    std::size_t close = w_.find('"', open + 1);
    // Without a closing quote the literal takes in the added ")" as well. Depth then cannot return
    // to 0, and Expression refuses the formula.
    if (close == std::string::npos || close > static_cast<std::size_t>(len_))
      close = static_cast<std::size_t>(len_) + 1;  // runs to the end
    const std::string_view text(w_.data() + open + 1, close - open - 1);
    p_ = static_cast<int>(close > static_cast<std::size_t>(len_) ? len_ : close);
    norm_ += '"';
    norm_.append(text);
    norm_ += '"';
    expr_.AddToken('s', 0, text);
  }

  bool ScanComparison() {
    const int start = p_;
    // Takes the longest run of the three signs, which must then be an operator as a whole. strchr
    // also finds the terminating 0, hence the extra test for a zero byte.
    while (p_ + 1 <= len_ && std::strchr("<=>", w_[static_cast<std::size_t>(p_ + 1)]) &&
           w_[static_cast<std::size_t>(p_ + 1)] != 0)
      ++p_;
    const std::string_view text(w_.data() + start, static_cast<std::size_t>(p_ - start + 1));
    const int k = FindComparison(text);
    if (k < 0) return false;
    norm_.append(text);
    expr_.AddToken('o', k);
    return true;
  }

  bool ScanName(int f) {
    // "!" counts as a name character under these two settings only. ":" is taken under all of
    // them, so "A1:B2" arrives as one word.
    const bool bang = sheetReference_ == 2 || gridDrawMode_ == 1;
    const int start = p_;
    auto takes = [&](char c) { return IsNameChar(c) || IsDigit(c) || c == ':' || (bang && c == '!'); };
    if (!takes(w_[static_cast<std::size_t>(p_)])) return false;  // a "!" that is not allowed
    while (p_ + 1 <= len_ && takes(w_[static_cast<std::size_t>(p_ + 1)])) ++p_;
    std::string name(w_, static_cast<std::size_t>(start), static_cast<std::size_t>(p_ - start + 1));
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);

    // Functions are tried first: a word that is both a function name and a valid reference is the
    // function.
    const int k = FindFunction(name);
    if (k >= 0) {
      const TFunctionInfo& info = FunctionInfo(k);
      const int g = info.Flag;
      // Flags from 10 up mark functions that must open the formula. Index 2 of w_ is the first
      // typed character, so even a leading blank refuses them. The 20s and the 40s are each tied
      // to one grid mode as well.
      if (g >= 10) {
        if (start != 2) return false;
        if (g >= 20 && g <= 29 && gridDrawMode_ != 1) return false;
        if (g >= 40 && g <= 49 && gridDrawMode_ != 3) return false;
      }
      // The answer depends on the cell itself, so the result must not be replayed for another row.
      if (k == fnTTL) reusable_ = false;
      if (k == fnTTL && !sheet_.IsTotalCell(row_, col_)) return false;
      norm_ += name;
      if (info.MaxArgs > 0) {
        expr_.AddToken('f', k);
        // The count stands before the arguments but is known only after them. The token is added
        // now to hold the place, and SetIndex fills it in once Expression returns.
        const int countToken = expr_.AddToken('#', info.MaxArgs == 255 ? -1 : info.MaxArgs);
        int n = 0;
        const bool ok = Expression(k, n);
        expr_.SetIndex(countToken, n);
        return ok;
      }
      expr_.AddToken('w', k);
      // A flag ending in 1 means that the name is written with "()". Typed ones are stepped over,
      // so both spellings give the same normalised text.
      if (g % 10 == 1) {
        if (p_ + 2 <= len_ && w_[static_cast<std::size_t>(p_ + 1)] == '(' &&
            w_[static_cast<std::size_t>(p_ + 2)] == ')')
          p_ += 2;
        norm_ += "()";
      }
      return true;
    }
    return ScanReference(f, name);
  }

  bool ScanReference(int f, const std::string& name) {
    if (sheetReference_ == 0) return false;
    // Within a function that must open the formula, the reference has to end one character before
    // the end of the typed text. That leaves room for the call's ")" and nothing more.
    if (f >= 0 && FunctionInfo(f).Flag >= 10 && p_ != len_ - 2) return false;
    // Whatever word was typed, it becomes the formula's own column at row + 30000 under rmTotal:
    // row 5 gives 30005. This slot is taken without asking FormulaRange.
    if (f == fnTTL) {
      const int top = row_ + 30000;
      int index = refs_.Find(top, col_, top, col_, rmTotal);
      if (index < 0) index = refs_.Add(top, col_, top, col_, rmTotal);
      expr_.AddToken('r', index);
      norm_ += sheet_.CellReferenceText(top, col_, row_, rmTotal);
      return true;
    }
    const std::size_t colon = name.find(':');
    const bool range = colon != std::string::npos;
    TRefPart a, b;
    // Without a colon, substr(0, npos) is the whole word.
    if (!ParseRefPart(std::string_view(name).substr(0, colon), a)) return false;
    if (range && !ParseRefPart(std::string_view(name).substr(colon + 1), b)) return false;
    // A "!" on either end marks the whole range.
    const bool bang = a.Bang || (range && b.Bang);
    const std::uint8_t mark = bang ? (gridDrawMode_ == 1 ? rmSecond : rmTab) : rmOwn;
    if (range && mark == rmTab && ((a.Row == 0) != (b.Row == 0))) return false;
    // The digits are dropped before the limits are tested, so under this mark a high row number
    // cannot refuse the reference.
    if (mark == rmSecond) a.Row = b.Row = 0;
    if (f == fnTITLE && mark != rmTab) return false;
    if (a.Row > kMaxRowNumber || a.Col > kMaxColNumber) return false;
    if (range && (b.Row > kMaxRowNumber || b.Col > kMaxColNumber)) return false;

    // With swapped guides the letters number the rows: "C" is grid row 3, and the column is the
    // formula's own. Otherwise the digits count on from the fixed rows, so with 2 fixed rows a
    // written row 1 is grid row 2. A part without digits is recorded as kOwnRow rather than as a
    // number, which lets the memo place it in another row.
    auto gridRow = [&](const TRefPart& p) {
      if (swap_) return p.Col;
      if (mark == rmTab && p.Row == 0) return 2;
      return p.Row > 0 ? fixedRows_ + p.Row - 1 : TCompiledRefUse::kOwnRow;
    };
    auto gridCol = [&](const TRefPart& p) { return swap_ ? col_ : fixedCols_ + p.Col - 1; };
    TCompiledRefUse use;
    use.RowA = gridRow(a);
    use.Left = gridCol(a);
    use.RowB = range ? gridRow(b) : use.RowA;
    use.Right = range ? gridCol(b) : use.Left;
    use.Range = range;
    use.Mark = mark;
    // Row letters of a row the sheet does not have would be written back as "ZZ".
    if (swap_ && (std::max(use.RowA, use.RowB) >= sheet_.RowCount() || std::min(use.RowA, use.RowB) < 1))
      return false;
    // PlaceReference must not read use.Text, because the same string is its output here.
    const int index = PlaceReference(sheet_, row_, col_, use, refs_, use.Text);
    if (index < 0) return false;
    // The typed colon decides the token kind, even when both ends are the same cell.
    expr_.AddToken(range ? 'r' : 'c', index);
    norm_ += use.Text;
    if (uses_) {
      // The infix tokens refer to references by slot number, so a replay has to arrive at the same
      // numbers. use is moved away last, after its text has gone into norm_.
      use.Index = index;
      uses_->push_back(std::move(use));
    }
    return true;
  }

  TFormulaHost& sheet_;
  const int row_, col_;
  std::string& norm_;
  TExprArray& expr_;
  TssRefList& refs_;
  std::string w_;
  // Index of the added closing ")", the last character of w_.
  int len_ = 0;
  int p_ = 0;
  int open_ = 0;
  char prev_ = '(';
  int sheetReference_, gridDrawMode_;
  bool swap_;
  int fixedRows_, fixedCols_;
  // Null when the caller keeps no memo.
  std::vector<TCompiledRefUse>* uses_;
  bool reusable_ = true;
};

// The kept compile of the column, when it holds for (row, col): refs gets the references
// placed for row.
bool ReplayCompile(const TFormulaCompileMemo::TEntry& e, TFormulaHost& sheet, int row, int col,
                   std::string_view text, TssRefList& refs) {
  // The settings that steer the scan must be unchanged. Swapped guides are refused outright, as
  // such compiles are not stored.
  if (e.Host != &sheet || e.Body != text || e.SheetReference != sheet.SheetReference() ||
      e.GridDrawMode != sheet.GridDrawMode() || sheet.RCGuideSwap() || e.FixedRows != sheet.FixedRows() ||
      e.FixedCols != sheet.FixedCols())
    return false;
  TPlacedRef at{};
  // The kept infix holds slot numbers and the kept text is copied whole, so both must come out the
  // same for this row. A+A3 compiled in another row uses slots 0 and 1. In the very row that A3
  // names, both land in slot 0, and the formula has to be compiled afresh. On false, refs may be
  // partly filled.
  for (const TCompiledRefUse& use : e.Uses)
    if (PlaceSlot(sheet, row, col, use, refs, at) != use.Index || !ReferenceTextIs(sheet, row, use, at, use.Text))
      return false;
  return true;
}

// Index of the ")" that closes the "(" at i.
int MatchingParen(const TExprArray& e, int i) {
  int depth = 0;
  for (int j = i; j < e.Count(); ++j) {
    const char k = e.KindAt(j);
    if (k == '(') ++depth;
    if (k == ')' && --depth == 0) return j;
  }
  // A group that is never closed is taken to reach the last token.
  return e.Count() - 1;
}

}  // namespace

TFormulaCompileMemo::TEntry* TFormulaCompileMemo::Find(int col) {
  for (auto& [c, e] : entries_)
    if (c == col) return &e;
  return nullptr;
}

// A column has one entry, so storing again overwrites its earlier compile.
TFormulaCompileMemo::TEntry& TFormulaCompileMemo::Slot(int col) {
  if (TEntry* e = Find(col)) return *e;
  return entries_.emplace_back(col, TEntry{}).second;
}

void TFormulaCompileMemo::Clear() { entries_.clear(); }

// Takes the text without its "=". Returns 0, or -1 without an expr, or the 1-based position of the
// trouble. After a failure normalised, expr and refs may hold the part already scanned, and
// callers must not use them.
int CompileCellFormula(TFormulaHost& sheet, int row, int col, std::string_view text,
                       std::string& normalised, TExprArray* expr, TssRefList& refs,
                       TFormulaCompileMemo* memo) {
  if (!expr) return -1;
  if (text.size() > kMaxFormulaText) {
    normalised = "=";
    return static_cast<int>(kMaxFormulaText) + 1;
  }
  // Kept slot numbers start at 0 and the kept infix replaces expr whole, so the memo works only
  // with empty outputs.
  if (memo && (expr->Count() != 0 || refs.Count() != 0)) memo = nullptr;
  if (memo) {
    if (const TFormulaCompileMemo::TEntry* e = memo->Find(col)) {
      if (ReplayCompile(*e, sheet, row, col, text, refs)) {
        *expr = e->Infix;
        normalised = e->Normalised;
        return 0;
      }
      // The failed replay may have placed some references, and the fresh compile must number its
      // slots from 0.
      refs.Clear();
    }
  }
  std::vector<TCompiledRefUse> uses;
  TCompiler compiler(sheet, row, col, text, normalised, *expr, refs, memo ? &uses : nullptr);
  int result = compiler.Run();
  // The written text, with its "=", may be longer than the typed one; it must still fit a
  // sheet file, or the cell would come back empty.
  if (result == 0 && normalised.size() > kMaxFormulaText) result = static_cast<int>(text.size()) + 1;
  if (memo && result == 0 && compiler.Reusable()) {
    TFormulaCompileMemo::TEntry& e = memo->Slot(col);
    e.Host = &sheet;
    e.Body = std::string(text);
    e.SheetReference = compiler.SheetReference();
    e.GridDrawMode = compiler.GridDrawModeSeen();
    e.FixedRows = compiler.FixedRowsSeen();
    e.FixedCols = compiler.FixedColsSeen();
    e.Infix = *expr;
    e.Normalised = normalised;
    e.Uses = std::move(uses);
  }
  return result;
}

// Turns each sign minus into a negative literal or a call of fnCHS. The walk goes from the end so
// that tokens inserted or deleted from i on do not shift those still to be visited.
void FoldUnaryMinus(TExprArray& e) {
  for (int i = e.Count() - 1; i >= 0; --i) {
    if (e.KindAt(i) != '-') continue;
    // A minus is a sign at the start, after "(" or after a separator. After any other token it
    // stays a subtraction.
    if (i > 0 && e.KindAt(i - 1) != '(' && e.KindAt(i - 1) != kListSeparator) continue;
    if (i + 1 >= e.Count()) continue;
    const TExprToken next = e.Get(i + 1);
    // The sign binds before an operator that follows: -2^2 becomes the literal -2 and then ^2.
    if (next.Kind == 'n' && next.Index == -1) {
      e.SetNumber(i + 1, -next.Number);
      e.Delete(i);
      continue;
    }
    // The minus becomes a call with one argument: ( - c ) turns into ( f # ( c ) ). An operand
    // that is already a group brings its own parentheses.
    e.Put(i, e.MakeToken('f', fnCHS));
    e.Insert(i + 1, e.MakeToken('#', 1));
    const int operand = i + 2;
    if (next.Kind == 'c' || next.Kind == 'w') {
      // The ")" goes in first, since inserting the "(" would shift its place.
      e.Insert(operand + 1, e.MakeToken(')', 0));
      e.Insert(operand, e.MakeToken('(', 0));
    } else if (next.Kind == 'f') {
      // f # ( ... ): the call's own parenthesis follows its count.
      const int close = MatchingParen(e, operand + 2);
      e.Insert(close + 1, e.MakeToken(')', 0));
      e.Insert(operand, e.MakeToken('(', 0));
    }
  }
}

// Operator-stack conversion that expects the infix with its outer parentheses: the final ")" only
// flushes the operators, and the outer "(" is left on the stack and dropped with it. Output is
// appended, and first keeps the clean-up at the end away from tokens that were there before.
void ToPostfix(const TExprArray& infix, TExprArray& postfix) {
  TExprArray stack;
  const int first = postfix.Count();
  const int last = infix.Count() - 1;
  for (int i = 0; i <= last; ++i) {
    const char k = infix.KindAt(i);
    const int p = OperatorPrecedence(k);
    if (p == 0) {
      postfix.AddFrom(infix, i);
    } else if (k == '(') {
      stack.AddFrom(infix, i);
    } else {
      // Popping equal precedence too makes operators group from the left: 8-3-2 gives 8 3 - 2 -.
      while (stack.Count() && OperatorPrecedence(stack.KindAt(stack.Count() - 1)) >= p) {
        postfix.AddFrom(stack, stack.Count() - 1);
        stack.Delete(stack.Count() - 1);
      }
      // A '#' waits on the stack beneath its argument list and so comes out after the arguments.
      // Kinds not named here, ")" apart, only flush the stack.
      if (k == '#' || k == 'o' || k == '&' || k == '*' || k == '+' || k == '-' || k == '/' || k == '^') {
        stack.AddFrom(infix, i);
      } else if (k == ')' && i != last) {
        // The "(" on top is the matching one, which relies on OperatorPrecedence ranking "(" below
        // ")".
        if (stack.Count()) stack.Delete(stack.Count() - 1);
        postfix.AddFrom(infix, i);
      }
    }
  }
  // ")" directly before a count closed an argument list.
  for (int i = postfix.Count() - 2; i >= first; --i)
    if (postfix.KindAt(i) == ')' && postfix.KindAt(i + 1) == '#') postfix.Delete(i);
  // The compiled form is read from now on: formulas of the same shape hold one block.
  postfix.Share();
}

// formula is written only after a full compile, so a failure leaves its earlier content in place.
// The position returned is counted without the leading "=".
int CompileFormula(TFormulaHost& sheet, int row, int col, std::string_view formulaText,
                   TssFormula& formula) {
  std::string_view text = formulaText;
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  TExprArray infix;
  TssRefList refs;
  std::string normalised;
  const int result = CompileCellFormula(sheet, row, col, text, normalised, &infix, refs);
  if (result != 0) return result;
  // Must come before ToPostfix: a sign is told from a subtraction by its left neighbour, which
  // postfix order loses.
  FoldUnaryMinus(infix);
  // ToPostfix appends, so the old tokens have to go first.
  formula.Expr.Clear();
  ToPostfix(infix, formula.Expr);
  formula.RefList = std::move(refs);
  formula.RefList.ShrinkToFit();
  formula.Text = std::move(normalised);
  return 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A reference word of a formula text: one or two parts, in the order written.
bool ParseOffsetWord(std::string_view word, TRefPart parts[2], int& count) {
  const std::size_t colon = word.find(':');
  count = colon == std::string_view::npos ? 1 : 2;
  if (!ParseRefPart(word.substr(0, colon), parts[0])) return false;
  if (count == 2) {
    std::string_view second = word.substr(colon + 1);
    if (second.find(':') != std::string_view::npos) return false;
    if (!ParseRefPart(second, parts[1])) return false;
  }
  return true;
}

}  // namespace

// Returns 1 when a reference was rewritten, 0 when none was, and -1 when one would leave the
// bounds; out is then the original text behind an apostrophe. For text without a leading "=" out
// stays empty. With both offsets 1, "=A1+B2" gives "=B2+C3".
int OffsetFormulaText(std::string_view text, std::string& out, int zeroRow, int rowOffset,
                      int colOffset, int /*gridDrawMode*/, TOffsetBounds b) {
  out.clear();
  if (text.empty() || text.front() != '=') return 0;
  // A bound of 0 or less, or a last one beyond the sheet's limits, is replaced by the limit
  // itself.
  if (b.FirstCol <= 0) b.FirstCol = 1;
  if (b.FirstRow <= 0) b.FirstRow = 1;
  if (b.LastCol <= 0 || b.LastCol > kMaxColNumber) b.LastCol = kMaxColNumber;
  if (b.LastRow <= 0 || b.LastRow > kMaxRowNumber) b.LastRow = kMaxRowNumber;
  auto isWordChar = [](char c) { return IsNameChar(c) || IsDigit(c) || c == '!' || c == ':'; };
  bool moved = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Copied as a pair, because a trail byte can have the value of a letter and would be taken for
    // the start of a word.
    if (vela::SjisCharLen(text, i) == 2) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (quoted || c == '"' || !isWordChar(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && isWordChar(text[j])) ++j;
    const std::string_view word = text.substr(i, j - i);
    i = j;
    const std::size_t letter = word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    TRefPart parts[2];
    int count = 0;
    // Copied unchanged: words without a digit after their first letter, numbers such as 1E5, which
    // do not start with a letter, lower-case words, and references with a "!".
    if (letter == std::string_view::npos ||
        word.find_first_of("0123456789", letter) == std::string_view::npos ||
        !ParseOffsetWord(word, parts, count) || parts[0].Bang || (count == 2 && parts[1].Bang)) {
      out.append(word);
      continue;
    }
    std::string rewritten;
    for (int k = 0; k < count; ++k) {
      TRefPart& p = parts[k];
      const long long colNo = static_cast<long long>(p.Col) + colOffset;
      bool inside = colNo >= b.FirstCol && colNo <= b.LastCol;
      long long rowNo = p.Row;
      // Row 0 comes from "A0" or from a range end without digits. It becomes zeroRow when that is
      // above 0. Otherwise it stays 0, is not moved and is not held against the row bounds.
      if (p.Row == 0 && zeroRow > 0) {
        rowNo = zeroRow;
        inside = inside && rowNo >= b.FirstRow && rowNo <= b.LastRow;
      } else if (p.Row != 0) {
        rowNo += rowOffset;
        inside = inside && rowNo >= b.FirstRow && rowNo <= b.LastRow;
      }
      if (!inside) {
        out = "'" + std::string(text);
        return -1;
      }
      if (k) rewritten += ':';
      rewritten += ColumnLetters(static_cast<int>(colNo)) + std::to_string(rowNo);
    }
    out += rewritten;
    moved = true;
  }
  return moved ? 1 : 0;
}
