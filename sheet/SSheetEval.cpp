// Formula evaluation: a stack machine over the postfix tokens. Errors travel as flags and
// become one of four error values at the end; a few conditions end the evaluation at once.
// The built-in functions are a table of handlers (SSheetFunctions.cpp).
#include "sheet/SSheetEval.h"

#include "platform/DateTime.h"

#include <cstring>

namespace {

using namespace formulaeval;

// A typed date's short year is placed around the year of the host's clock.
std::optional<long double> ParseShortDateNear(std::string_view text, long double now) {
  // When the host's clock value does not decode to a date, the year of the system clock stands in,
  // so a short date can still be read.
  auto parts = vela::DecodeDateTime(now);
  return vela::ParseShortDate(text, parts ? parts->Year : vela::CurrentYear());
}

// Picks one code when several flags are set: reference before zero divide before number before
// value. With efRef and efZeroDivide both raised the result is ecRef. Call it only with a flag
// set, since no flags at all would also give ecValue.
int FirstErrorCode(std::uint8_t flags) {
  if (flags & efRef) return ecRef;
  if (flags & efZeroDivide) return ecZeroDivide;
  if (flags & efNum) return ecNum;
  return ecValue;
}

// Standard decimal conversion of a text: blanks around, an optional sign.
std::optional<long double> DecimalText(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // The plus is dropped only if something other than a minus follows, so "+5" is parsed as "5"
  // while "+-5" is passed on whole and not turned into -5. A lone "+" stays as well.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  auto v = vela::ParseFloatText(s);
  // A text whose value overflows to infinity counts as no number, so no infinite operand enters
  // the arithmetic.
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

const std::string& TrueText() {
  static const std::string t = "TRUE";
  return t;
}
const std::string& FalseText() {
  static const std::string t = "FALSE";
  return t;
}

// A cell that reads as a plain number in arithmetic (FromCell gives it its value), read
// without its texts; false for any other, and for a reference the list does not hold.
bool ReadPlainNumber(const TssFormula& f, TEvalCells& cells, int index, long double& x, bool& date) {
  // Every false here only sends the caller to a slower path. The stack machine then reads the cell
  // again and raises the proper flag, so no error is decided in this function.
  if (index < 0 || index >= f.RefList.Count()) return false;
  const TssRefItem& ref = f.RefList[index];
  if (ref.Mark == rmSecond || !cells.Inside(ref.Top, ref.Left)) return false;
  std::uint8_t kind = cvEmpty;
  x = cells.RefSheet(ref.Mark).ReadNumber(ref.Top, ref.Left, kind);
  // These cases must agree with the 'n' target of FromCell; otherwise a formula would change its
  // value depending on which path works it out. Text kinds are left out because their conversion
  // may raise a flag or need a rate.
  switch (kind) {
    case cvEmpty: case cvSecondOnly: case cvNumber: case cvLogical:
    case cvFormulaNumber: case cvFormulaLogical:
      date = false;
      return true;
    case cvDate:
      date = true;
      // Only a typed date is asked about here, not a formula's date, just as in FromCell.
      return !cells.RefSheet(ref.Mark).CountsAsNoNumber(ref.Top, ref.Left, kind, -1);
    case cvFormulaDate:
      date = true;
      return true;
    default:
      return false;
  }
}

// A chain of operations, each on the result so far and the operand before it ("A1*B1+C1"),
// worked out as PlainArithmetic would. Its cells are all read first: no call then comes
// between two steps, so the result stays in a register. (An x87 value kept across a call is
// stored and loaded again, and the load waits for its store.)
bool PlainChain(const TssFormula& f, TEvalCells& cells, TFormulaValue& result) {
  // "A1*B1+C1" arrives as A1 B1 * C1 +: five tokens, operands at 0, 1 and 3, operations at 2 and
  // 4. A chain always has an odd count, and kMost operands make at most 15 tokens. The odd count
  // also keeps t[i + 1] inside the array, as the last operand sits at n - 2.
  const int n = f.Expr.Count();
  const TExprToken* t = f.Expr.Data();
  constexpr int kMost = 8;
  if (n < 3 || n % 2 == 0 || n > 2 * kMost - 1) return false;
  // Operands at 0, 1, 3, 5 ..., each from the second followed by its operation.
  long double operand[kMost];
  bool date[kMost];
  for (int i = 0, k = 0; i < n; i += i == 0 ? 1 : 2, ++k) {
    if (i > 0) {
      const char op = t[i + 1].Kind;
      // A power, a closing bracket token or a second operand in a row, as in "A1+B1*C1", ends the
      // attempt; PlainArithmetic can still take such formulas.
      if (op != '+' && op != '-' && op != '*' && op != '/') return false;
    }
    const char kind = t[i].Kind;
    if (kind == 'n') {
      operand[k] = t[i].Number;
      date[k] = false;
    } else if (kind != 'c' || !ReadPlainNumber(f, cells, t[i].Index, operand[k], date[k])) {
      return false;
    }
  }
  // From here on nothing is read from the sheet. The result is written only after the last step,
  // so a return of false leaves it untouched.
  long double acc = operand[0];
  bool accDate = date[0];
  for (int i = 1, k = 1; i < n; i += 2, ++k) {
    const long double y = operand[k];
    const char op = t[i + 1].Kind;
    long double r;
    if (op == '+') {
      r = acc + y;
    } else if (op == '-') {
      r = acc - y;
    } else if (op == '*') {
      r = acc * y;
    } else {
      if (y == 0) return false;  // a flag, which a later step may outrank
      r = acc / y;
    }
    if (!std::isfinite(r)) Abort(ecNum);
    // Exactly one date among the two operands makes the result a date, whatever the operation; two
    // dates give a number. A date result below zero becomes 0: date 5 minus number 8 gives date 0,
    // while date 5 minus date 8 gives the number -3.
    const bool d = accDate != date[k];
    acc = d && r < 0 ? 0 : r;
    accDate = d;
  }
  result.Kind = accDate ? 'd' : 'n';
  result.Flags = 0;
  result.Index = 0;
  result.Number = acc;
  result.Text.clear();
  return true;
}

// Cells, numbers and arithmetic whose cells all read as plain numbers, worked out in
// registers as the stack machine would (Binary, then the result's checks). False, with nothing
// stored, for any other formula and at any step that would raise a flag: the machine then
// works it out from the start. An abort here is the one the stack would give.
bool PlainArithmetic(const TssFormula& f, TEvalCells& cells, TFormulaValue& result) {
  // Unlike PlainChain this keeps a small stack of its own, so brackets and nested terms work:
  // "(A1+B1)*(C1-D1)" holds two finished values before the multiplication.
  const int n = f.Expr.Count();
  const TExprToken* t = f.Expr.Data();
  constexpr int kDepth = 16;
  long double value[kDepth];
  bool date[kDepth];
  bool topIsCell = false;  // a whole formula of one cell is read as its kind
  int top = -1;
  for (int i = 0; i < n; ++i, ++t) {
    const char op = t->Kind;
    if (op == ')') continue;
    if (op == 'n' || op == 'c') {
      // More than 16 operands waiting at once go to the stack machine, whose stack is sized to the
      // formula.
      if (top + 1 == kDepth) return false;
      ++top;
      topIsCell = op == 'c';
      if (!topIsCell) {
        value[top] = t->Number;
        date[top] = false;
      } else if (!ReadPlainNumber(f, cells, t->Index, value[top], date[top])) {
        return false;
      }
      continue;
    }
    // An operation short of operands is not judged here; the machine's Need ends it with ecValue.
    if (top < 1) return false;
    const long double x = value[top - 1], y = value[top];
    long double r = 0;
    switch (op) {
      case '+': r = Finite(x + y); break;
      case '-': r = Finite(x - y); break;
      case '*': r = Finite(x * y); break;
      case '/':
        if (y == 0) return false;  // a flag, which a later step may outrank
        r = Finite(x / y);
        break;
      case '^': r = Power(x, y); break;
      // Text joining, comparisons, words, function calls and any other token kind belong to the
      // machine.
      default: return false;
    }
    --top;
    // top has just been lowered, so these two entries are the left and the right operand; the left
    // one's slot takes the result.
    const bool d = date[top] != date[top + 1];
    if (d && r < 0) r = 0;
    value[top] = r;
    date[top] = d;
    topIsCell = false;
  }
  // A formula that is just "A1" is refused, because a logical cell must stay a logical and only
  // ResolveResult keeps the cell's kind. An empty formula leaves top at -1 and is refused too.
  if (top != 0 || topIsCell) return false;
  result.Kind = date[0] ? 'd' : 'n';
  result.Flags = 0;
  result.Index = 0;
  result.Number = value[0];
  result.Text.clear();
  return true;
}

// Runs one formula on a stack of values. Operands are pushed unconverted; an operator converts its
// two entries in place and leaves the result in the left one, and a function leaves its result in
// the slot of its marker. An error flag travels with its entry while the work goes on with a
// neutral value, whereas Abort ends the run at once.
class TEvaluator {
 public:
  TEvaluator(const TssFormula& f, TFormulaHost& sheet, std::vector<TFormulaValue>& stack, TEvalCells& cells)
      : f_(f), sheet_(sheet), stack_(stack), cells_(cells) {}

  void Run(TFormulaValue& result) {
    const TExprArray& expr = f_.Expr;
    const int n = expr.Count();
    // A token pushes at most one entry, so this size is enough and the vector never grows during
    // the run. That matters because Binary, Compare and Call hold references into it. Entries keep
    // the contents of earlier formulas, so each push has to set the fields that are read later.
    if (static_cast<int>(stack_.size()) < n + 1) stack_.resize(static_cast<std::size_t>(n) + 1);
    top_ = -1;
    const TExprToken* t = expr.Data();
    for (int i = 0; i < n; ++i, ++t) {
      switch (t->Kind) {
        case ')': break;
        case '&': case '+': case '-': case '*': case '/': case '^':
          Need(2);
          Binary(t->Kind, stack_[top_ - 1], stack_[top_]);
          --top_;
          break;
        case 'o':
          Need(2);
          Compare(t->Index, stack_[top_ - 1], stack_[top_]);
          --top_;
          break;
        // Index is the number of arguments that lie above the function's marker.
        case '#':
          Call(t->Index);
          break;
        case 'w':
          PushWord(t->Index);
          break;
        default: {
          // A cell is pushed as its place in the reference list and read only when an operator, a
          // call or the end of the formula needs it, since only then is the wanted kind known.
          TFormulaValue& v = stack_[++top_];
          v.Kind = t->Kind;
          v.Flags = 0;
          v.Index = t->Index;
          v.Number = t->Number;
          if (t->Kind == 's' || t->Kind == 'p') v.Text.assign(expr.TextOf(*t));
          break;
        }
      }
    }
    // A complete formula leaves exactly one entry; none, or more than one, is a value error.
    if (top_ != 0) Abort(ecValue);
    TFormulaValue& v = stack_[0];
    // These kinds have a meaning only inside a function call and cannot be the value of a formula.
    if (v.Kind == 'r' || v.Kind == 'f' || v.Kind == 'p') Abort(ecValue);
    if (v.Kind == 'c') ResolveResult(v);
    // Flags gathered along the way turn into a single error code only here. A lone error cell does
    // not come this way: ResolveResult gives it kind 'e' without a flag.
    if (v.Flags) Abort(FirstErrorCode(v.Flags));
    result.Kind = v.Kind;
    result.Flags = 0;
    result.Index = v.Kind == 'e' ? v.Index : 0;
    result.Number = v.Number;
    // Swapping saves a copy and hands the result's old buffer to the stack for later use.
    if (v.Kind == 's' || v.Kind == 'e') result.Text.swap(v.Text);
    else result.Text.clear();
  }

 private:
  // A referenced cell as read, or outside the sheet.
  struct TCellSnap {
    // When this is false, Sheet and Cell still hold what an earlier read left there, so test it
    // before using them.
    bool Inside = false;
    std::uint8_t Mark = 0;
    int Row = 0, Col = 0;
    TFormulaHost* Sheet = nullptr;
    TFormulaCell Cell;
  };

  // The entry count is top_ + 1. The check must come before the operands are indexed, or
  // stack_[top_ - 1] could lie below the stack.
  void Need(int n) const {
    if (top_ + 1 < n) Abort(ecValue);
  }

  void Snap(const TFormulaValue& v, TCellSnap& s) { Snap(v.Index, s); }
  void Snap(int index, TCellSnap& s) {
    const TssRefItem& ref = cells_.Ref(index);
    s.Mark = ref.Mark;
    s.Row = ref.Top;
    s.Col = ref.Left;
    s.Inside = cells_.Inside(ref.Top, ref.Left);
    if (!s.Inside) return;
    s.Sheet = &cells_.RefSheet(ref.Mark);
    // The snap is reused, so the cell is reset first and nothing of the previous one can show
    // through.
    s.Cell = TFormulaCell{};
    s.Sheet->ReadCell(ref.Top, ref.Left, s.Cell);
  }

  static bool SnapIsDate(const TCellSnap& s) {
    return s.Inside && (s.Cell.Kind == cvDate || s.Cell.Kind == cvFormulaDate);
  }

  // A row marked raNoSum adds 0. Call it only for a cell inside the sheet, as Sheet is not set
  // otherwise.
  long double SumValue(const TCellSnap& s) const {
    return (s.Sheet->RowFlags(s.Row) & raNoSum) ? 0 : s.Cell.Value;
  }

  static void SetNeutral(TFormulaValue& v, char target) {
    v.Kind = target;
    v.Number = 0;
    if (target == 's') v.Text.clear();
  }
  static void Fail(TFormulaValue& v, char target, std::uint8_t flag) {
    SetNeutral(v, target);
    // The flag is added to those already there, so an earlier, higher-ranking error is not lost.
    v.Flags |= flag;
  }

  static void SetText(TFormulaValue& v, std::string_view text) {
    v.Kind = 's';
    v.Text.assign(text);
    CutText(v.Text);
  }
  // A text that is no date leaves date 0 with efValue raised.
  void DateFromText(TFormulaValue& v, std::string_view text) {
    if (auto d = ParseShortDateNear(text, sheet_.CurrentDateTime())) {
      v.Kind = 'd';
      v.Number = *d;
    } else {
      Fail(v, 'd', efValue);
    }
  }

  // A "c" entry converted from its cell.
  void FromCell(TFormulaValue& v, const TCellSnap& s, char target, bool sumMode) {
    // Target 'a' means the function takes the argument as it stands, so the entry stays an unread
    // cell reference.
    if (target == 'a') return;
    if (!s.Inside) return Fail(v, target, efRef);
    const TFormulaCell& c = s.Cell;
    // A reference marked rmSecond takes the second value whatever the cell's kind, so even a text
    // or error cell gives a number here.
    if (s.Mark == rmSecond) {
      v.Kind = target;
      switch (target) {
        case 'n': case 'd': v.Number = c.SecondValue; break;
        case 'l': v.Number = c.SecondValue != 0; break;
        case 's': v.Text = FloatToPlainText(c.SecondValue); CutText(v.Text); break;
      }
      return;
    }
    switch (c.Kind) {
      case cvFormulaError:
        // The stored code becomes a flag again, so a formula that refers to a cell in error ends
        // with an error of its own.
        return Fail(v, target, ErrorCodeFlag(c.Value));
      case cvText: case cvFormulaText:
        switch (target) {
          case 'n':
            // The order decides: a rate comes first, then an empty text counts as 0, then the
            // sheet may rule that the cell is no number, and only then is the text parsed. " 12 "
            // gives 12, "abc" raises efValue.
            if (c.RateId >= 0) {
              v.Kind = 'n';
              v.Number = s.Sheet->GetColumnRateValue(s.Col, c.RateId);
            } else if (c.DisplayText.empty()) {
              v.Kind = 'n';
              v.Number = 0;
            } else if (s.Sheet->CountsAsNoNumber(s.Row, s.Col, c.Kind, c.RateId)) {
              Fail(v, 'n', efValue);
            } else if (auto x = DecimalText(c.DisplayText)) {
              v.Kind = 'n';
              v.Number = *x;
            } else {
              Fail(v, 'n', efValue);
            }
            return;
          case 's':
            return SetText(v, c.DisplayText);
          case 'l':
            return Fail(v, 'l', efValue);
          default:
            return DateFromText(v, c.DisplayText);
        }
      case cvEmpty: case cvSecondOnly: case cvNumber: case cvLogical: case cvDate:
      case cvFormulaNumber: case cvFormulaLogical: case cvFormulaDate: {
        const bool date = c.Kind == cvDate || c.Kind == cvFormulaDate;
        switch (target) {
          case 'n':
            if (c.Kind == cvDate && s.Sheet->CountsAsNoNumber(s.Row, s.Col, c.Kind, -1)) return Fail(v, 'n', efValue);
            v.Kind = 'n';
            // Only the arguments of fnTTL and fnRSUM are fetched in sum mode, so plain arithmetic
            // on a raNoSum row still sees the cell's value.
            v.Number = sumMode ? SumValue(s) : c.Value;
            return;
          case 's':
            return SetText(v, c.DisplayText);
          case 'l':
            if (date) return Fail(v, 'l', efValue);
            v.Kind = 'l';
            v.Number = c.Value != 0;
            return;
          default:
            // Empty, second-only and logical cells do not pass as dates; they raise efValue
            // instead of counting as day 0.
            if (c.Kind == cvNumber || c.Kind == cvFormulaNumber || date) {
              v.Kind = 'd';
              v.Number = c.Value;
            } else {
              Fail(v, 'd', efValue);
            }
            return;
        }
      }
      default:  // input that could not be taken, and unknown kinds
        return Fail(v, target, efValue);
    }
  }

  // FetchOperand: converts an entry in place to the target kind.
  void Fetch(TFormulaValue& v, char target, bool sumMode) {
    if (target == 'a') return;
    if (v.Kind == 'c') {
      Snap(v, snap_);
      FromCell(v, snap_, target, sumMode);
      return;
    }
    if (v.Kind == target) return;
    switch (v.Kind) {
      case 'n':
        switch (target) {
          case 's': v.Kind = 's'; v.Text = FloatToPlainText(v.Number); CutText(v.Text); return;
          case 'l': v.Kind = 'l'; v.Number = v.Number != 0; return;
          case 'd': v.Kind = 'd'; return;
        }
        return;
      case 'd':
        switch (target) {
          case 'n': v.Kind = 'n'; return;
          case 's': {
            auto text = vela::DateToText(v.Number);
            // A date that cannot be written as text ends the whole formula, even inside an IF
            // argument that would not be chosen.
            if (!text) Abort(ecNum);
            v.Kind = 's';
            v.Text = *text;
            return;
          }
          default: return Fail(v, target, efValue);
        }
      case 's':
        if (target == 'd') return DateFromText(v, v.Text);
        // A literal text is not read as a number, unlike text in a cell: ="5"+1 is a value error,
        // while A1+1 gives 6 when A1 shows the text 5.
        return Fail(v, target, efValue);
      case 'l':
        switch (target) {
          case 'n': v.Kind = 'n'; return;
          case 's': v.Kind = 's'; v.Text = v.Number != 0 ? TrueText() : FalseText(); return;
          default: return Fail(v, target, efValue);
        }
      case 'p':
        return SetNeutral(v, target);
      default:
        return Fail(v, target, efValue);
    }
  }

  void Binary(char op, TFormulaValue& a, TFormulaValue& b) {
    // Whether an operand is a date must be noted before the conversion, which turns dates into
    // plain numbers. For a cell it comes from the snap, which the next Snap overwrites.
    bool dateA = a.Kind == 'd', dateB = b.Kind == 'd';
    const char target = op == '&' ? 's' : 'n';
    if (a.Kind == 'c') {
      Snap(a, snap_);
      dateA = SnapIsDate(snap_);
      FromCell(a, snap_, target, false);
    } else {
      Fetch(a, target, false);
    }
    if (b.Kind == 'c') {
      Snap(b, snap_);
      dateB = SnapIsDate(snap_);
      FromCell(b, snap_, target, false);
    } else {
      Fetch(b, target, false);
    }
    // A flagged operand does not stop the operation; it counts as 0 or as empty text, and the
    // flags of both sides add up.
    a.Flags |= b.Flags;
    if (op == '&') {
      // At most one byte beyond the limit is appended before CutText shortens the text. With a
      // left side two bytes under the limit, up to three bytes of the right side are taken; a left
      // side already at the limit takes none.
      if (a.Text.size() < kTextValueLimit) {
        a.Text.append(b.Text, 0, kTextValueLimit - a.Text.size() + 1);
        CutText(a.Text);
      }
      return;
    }
    long double x = a.Number, y = b.Number, r = 0;
    switch (op) {
      case '+': r = Finite(x + y); break;
      case '-': r = Finite(x - y); break;
      case '*': r = Finite(x * y); break;
      case '/':
        if (y == 0) {
          r = 0;
          // The flag lets later steps run on with 0, so a reference error elsewhere in the formula
          // can still outrank it.
          a.Flags |= efZeroDivide;
        } else {
          r = Finite(x / y);
        }
        break;
      default: r = Power(x, y); break;
    }
    a.Number = r;
    a.Kind = 'n';
    // The same date rule as in PlainChain and PlainArithmetic; all three have to change together.
    if (dateA != dateB) {
      a.Kind = 'd';
      if (a.Number < 0) a.Number = 0;
    }
  }

  void Compare(int op, TFormulaValue& a, TFormulaValue& b) {
    char target;
    // Only the entry's own kind counts, and a cell reference is neither text nor date here. A1="x"
    // compares as text because of the literal, while A1=B1 compares as numbers whatever the cells
    // hold.
    if (a.Kind == 's' || b.Kind == 's') target = 's';
    else if (a.Kind == 'd' || b.Kind == 'd') target = 'd';
    else target = 'n';
    // a text decides before a date on the left side
    if (a.Kind == 'd' && b.Kind == 's') target = 'd';
    Fetch(a, target, false);
    Fetch(b, target, false);
    int c;
    if (target == 's') {
      const std::size_t n = std::min(a.Text.size(), b.Text.size());
      // Texts are compared byte by byte, so case matters; when one is the start of the other the
      // shorter is less, "AB" before "ABC".
      const int m = n ? std::memcmp(a.Text.data(), b.Text.data(), n) : 0;
      c = m != 0 ? m : (a.Text.size() < b.Text.size() ? -1 : a.Text.size() > b.Text.size());
    } else {
      c = a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
    }
    bool r = false;
    switch (op) {
      case 0: r = c > 0; break;
      case 1: r = c < 0; break;
      case 2: r = c >= 0; break;
      case 3: r = c <= 0; break;
      case 4: r = c == 0; break;
      default: r = c != 0; break;
    }
    a.Flags |= b.Flags;
    a.Kind = 'l';
    a.Number = r;
  }

  void PushWord(int k) {
    TFormulaValue& v = stack_[++top_];
    v.Flags = 0;
    v.Index = 0;
    switch (k) {
      case fnFALSE: v.Kind = 'l'; v.Number = 0; break;
      case fnTRUE: v.Kind = 'l'; v.Number = 1; break;
      case fnPI: v.Kind = 'n'; v.Number = 3.14159265358979323846264338327950288L; break;
      case fnTODAY: case fnNOW: v.Kind = 'd'; v.Number = sheet_.CurrentDateTime(); break;
      case fnTREE: v.Kind = 's'; v.Text = sheet_.LayoutPlaceholderText(k); CutText(v.Text); break;
      default: v.Kind = 'n'; v.Number = sheet_.LayoutPlaceholderNumber(k); break;
    }
  }

  // The whole formula is one cell.
  void ResolveResult(TFormulaValue& v) {
    // Unlike FromCell this has no target kind: the formula takes over the kind of the cell, so a
    // logical stays a logical and an error cell keeps its own text.
    Snap(v, snap_);
    if (!snap_.Inside) Abort(ecRef);
    const TFormulaCell& c = snap_.Cell;
    if (snap_.Mark == rmSecond) {
      v.Kind = 'n';
      v.Number = c.SecondValue;
      return;
    }
    switch (c.Kind) {
      case cvText: case cvFormulaText:
        return SetText(v, c.DisplayText);
      case cvLogical: case cvFormulaLogical:
        v.Kind = 'l';
        v.Number = c.Value != 0;
        return;
      case cvDate: case cvFormulaDate:
        v.Kind = 'd';
        v.Number = c.Value;
        return;
      case cvFormulaError: case cvError: case cvRef:
        v.Kind = 'e';
        // Only a formula error carries a code in its value; for the other two error kinds Index is
        // 0 and the text alone tells them apart.
        v.Index = c.Kind == cvFormulaError ? RoundInt(c.Value) : 0;
        v.Text.assign(c.DisplayText);
        CutText(v.Text);
        return;
      default:
        v.Kind = 'n';
        v.Number = c.Value;
        return;
    }
  }

  void Call(int argc) {
    // For IF(A1,2,3) the stack holds the marker and three arguments: top_ is 3, argc 3 and base 0.
    // A count that would reach below the stack is refused before anything is indexed.
    if (argc < 0 || top_ - argc < 0) Abort(ecValue);
    const int base = top_ - argc;
    TFormulaValue& marker = stack_[base];
    if (marker.Kind != 'f' || marker.Index < 0 || marker.Index >= kFunctionCount) Abort(ecValue);
    const int k = marker.Index;
    const TFunctionInfo& info = FunctionInfo(k);
    const bool sumMode = k == fnTTL || k == fnRSUM;
    std::uint8_t flags = 0;
    for (int i = 1; i <= argc; ++i) {
      TFormulaValue& a = stack_[base + i];
      // A function with MaxArgs 255 converts all its arguments to the first argument kind and
      // receives 'r' entries as they are. Others have a kind for each of the first six arguments;
      // later ones stay unconverted.
      if (info.MaxArgs == 255) {
        if (a.Kind != 'r') Fetch(a, info.ArgKinds[0], sumMode);
      } else {
        if (a.Kind == 'r') Abort(ecValue);
        Fetch(a, i <= 6 ? info.ArgKinds[i - 1] : 'a', sumMode);
      }
      flags |= a.Flags;
    }
    // The result overwrites the marker, so the function number had to be read from it first.
    // Lowering top_ to base then drops the arguments.
    TFormulaValue& out = marker;
    if (k == fnIF) {
      // Both branches were already worked out, but only the flags of the condition and the chosen
      // branch count. IF(B1=0,0,A1/B1) with B1 at 0 gives 0, as the zero divide stays with the
      // unused entry. A condition that failed reads as 0 and picks the third argument, with its
      // flag kept.
      TFormulaValue& chosen = stack_[base + (stack_[base + 1].Number != 0 ? 2 : 3)];
      const std::uint8_t condFlags = stack_[base + 1].Flags;
      out.Kind = chosen.Kind;
      out.Index = chosen.Index;
      out.Number = chosen.Number;
      out.Text.swap(chosen.Text);
      out.Flags = chosen.Flags | condFlags;
      top_ = base;
      return;
    }
    if (k == fnTITLE) {
      out.Kind = 's';
      // Flags of the arguments are dropped on purpose of the result: the text comes from the host
      // alone.
      out.Flags = 0;
      out.Text = sheet_.LayoutPlaceholderText(k);
      CutText(out.Text);
      top_ = base;
      return;
    }
    const char kind = info.ResultKind;
    out.Kind = kind;
    out.Index = 0;
    out.Number = 0;
    if (kind == 's') out.Text.clear();
    // The handler runs only on arguments free of flags, so it need not check theirs.
    if (flags == 0) flags = Compute(k, base + 1, argc, sumMode, out);
    if (flags) {
      out.Number = 0;
      if (out.Kind == 's') out.Text.clear();
    } else if (out.Kind != 's') {
      // Called only for its check of the number; the value it returns is not needed.
      Finite(out.Number);
    }
    out.Flags = flags;
    top_ = base;
  }

  // The value of function k over the converted arguments; the flags it raises.
  std::uint8_t Compute(int k, int a0, int argc, bool sumMode, TFormulaValue& out) {
    const TFunctionHandler handler = FunctionHandler(k);
    // A function without a handler keeps the neutral value set by Call: 0, or empty text.
    if (!handler) return 0;
    const std::uint8_t flags = handler(TFunctionCall{k, &stack_[a0], argc, sumMode, cells_}, out);
    if (flags == 0 && out.Kind == 's') CutText(out.Text);
    return flags;
  }

  const TssFormula& f_;
  TFormulaHost& sheet_;
  std::vector<TFormulaValue>& stack_;
  TEvalCells& cells_;
  // Index of the topmost entry, -1 when the stack is empty.
  int top_ = -1;
  // One buffer shared by all cell reads; what it holds is good only until the next Snap.
  TCellSnap snap_;
};

}  // namespace

void EvaluateFormula(const TssFormula& formula, int row, int col, TFormulaHost& sheet,
                     TFormulaValue& result) {
  // The stack is kept between evaluations so that a number formula allocates nothing.
  thread_local std::vector<TFormulaValue> shared;
  // Set while an evaluation on this thread is using the shared stack. If reading a cell starts
  // another evaluation, that one works on a stack of its own and cannot overwrite the outer
  // entries.
  thread_local bool busy = false;
  try {
    TEvalCells cells(formula, row, col, sheet);
    // The cheaper attempts come first. Each stores nothing when it returns false, so the next one
    // starts afresh from the same formula.
    if (PlainChain(formula, cells, result) || PlainArithmetic(formula, cells, result)) return;
    std::vector<TFormulaValue> own;
    std::vector<TFormulaValue>& stack = busy ? own : shared;
    // Puts the flag back even when an abort leaves through Run; otherwise every later formula on
    // this thread would allocate its own stack. A nested evaluation restores true, so the outer
    // one stays protected.
    struct Guard {
      bool& flag;
      bool was;
      ~Guard() { flag = was; }
    } guard{busy, busy};
    busy = true;
    TEvaluator(formula, sheet, stack, cells).Run(result);
  } catch (const TEvalAbort& a) {
    // An abort from any of the three paths ends here and becomes an ordinary error value, with
    // every field set anew, so the caller sees no half-finished result.
    result.Kind = 'e';
    result.Flags = 0;
    result.Index = a.Code;
    result.Number = 0;
    result.Text = FormulaErrorText(a.Code);
  }
}
