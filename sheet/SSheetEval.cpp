// Formula evaluation: a stack machine over the postfix tokens. Errors travel as flags and
// become one of four error values at the end; a few conditions end the evaluation at once.
#include "foundation/NumberText.h"
#include "platform/NumText.h"
#include "platform/Sjis.h"
#include "platform/DateTime.h"
#include "sheet/SSheetFormula.h"

#include <cmath>
#include <cstring>

namespace {
// A typed date's short year is placed around the year of the host's clock.
std::optional<long double> ParseShortDateNear(std::string_view text, long double now) {
  auto parts = vela::DecodeDateTime(now);
  return vela::ParseShortDate(text, parts ? parts->Year : vela::CurrentYear());
}
}  // namespace

namespace {

// Ends the evaluation with one of the four error values.
struct TEvalAbort {
  int Code;
};
[[noreturn]] void Abort(int code) { throw TEvalAbort{code}; }

// Arithmetic that has no real value ends the evaluation as "!NUM", a division by zero inside
// a function as "!NUM/0"; neither may escape as a floating-point fault.
inline long double Finite(long double x) {
  if (!std::isfinite(x)) Abort(ecNum);
  return x;
}
inline long double Div(long double a, long double b) {
  if (b == 0) Abort(ecZeroDivide);
  return Finite(a / b);
}
inline long double Ln(long double x) {
  if (x == 0) Abort(ecZeroDivide);
  if (!(x > 0)) Abort(ecNum);
  return std::log(x);
}
inline long double Sqrt(long double x) {
  if (!(x >= 0)) Abort(ecNum);
  return std::sqrt(x);
}
inline long double Exp(long double x) { return Finite(std::exp(x)); }

// a^b: 0 to a positive power is 0; a negative base needs a whole exponent.
long double Power(long double a, long double b) {
  if (a == 0) {
    if (b > 0) return 0;
    Abort(ecZeroDivide);
  }
  if (a < 0 && std::trunc(b) != b) Abort(ecNum);
  return Finite(std::pow(a, b));
}

// Rounded to an integer (ties to even), kept within int.
int RoundInt(long double x) {
  const std::int64_t v = vela::RoundHalfEvenToInt(x);
  if (v > 2000000000) return 2000000000;
  if (v < -2000000000) return -2000000000;
  return static_cast<int>(v);
}

long double RoundAt(int position, int method, long double x) {
  if (position > 4900) return x;  // no digit of an extended float lies there
  if (position < -4900) position = -4900;
  return Finite(RoundAtPosition(position, method, x));
}

std::uint8_t ErrorCodeFlag(long double value) {
  switch (RoundInt(value)) {
    case ecNum: return efNum;
    case ecZeroDivide: return efZeroDivide;
    default: return efValue;
  }
}

int FirstErrorCode(std::uint8_t flags) {
  if (flags & efRef) return ecRef;
  if (flags & efZeroDivide) return ecZeroDivide;
  if (flags & efNum) return ecNum;
  return ecValue;
}

void CutText(std::string& s) {
  if (s.size() > kTextValueLimit) s = vela::SjisTruncate(s, kTextValueLimit);
}

// Standard decimal conversion of a text: blanks around, an optional sign.
std::optional<long double> DecimalText(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  auto v = vela::ParseFloatText(s);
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

class TEvaluator {
 public:
  TEvaluator(const TssFormula& f, int row, int col, TFormulaHost& sheet,
             std::vector<TFormulaValue>& stack)
      : f_(f), row_(row), col_(col), sheet_(sheet), stack_(stack) {
    rowCount_ = sheet.RowCount();
    colCount_ = sheet.RealColCount();
  }

  void Run(TFormulaValue& result) {
    const TExprArray& expr = f_.Expr;
    const int n = expr.Count();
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
        case '#':
          Call(t->Index);
          break;
        case 'w':
          PushWord(t->Index);
          break;
        default: {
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
    if (top_ != 0) Abort(ecValue);
    TFormulaValue& v = stack_[0];
    if (v.Kind == 'r' || v.Kind == 'f' || v.Kind == 'p') Abort(ecValue);
    if (v.Kind == 'c') ResolveResult(v);
    if (v.Flags) Abort(FirstErrorCode(v.Flags));
    result.Kind = v.Kind;
    result.Flags = 0;
    result.Index = v.Kind == 'e' ? v.Index : 0;
    result.Number = v.Number;
    if (v.Kind == 's' || v.Kind == 'e') result.Text.swap(v.Text);
    else result.Text.clear();
  }

 private:
  // A referenced cell as read, or outside the sheet.
  struct TCellSnap {
    bool Inside = false;
    std::uint8_t Mark = 0;
    int Row = 0, Col = 0;
    TFormulaHost* Sheet = nullptr;
    TFormulaCell Cell;
  };

  void Need(int n) const {
    if (top_ + 1 < n) Abort(ecValue);
  }

  TFormulaHost& RefSheet(std::uint8_t mark) {
    const int slot = mark == rmOwn ? 0 : mark == rmTab ? 1 : mark == rmSecond ? 2 : 3;
    if (!refSheet_[slot] || refMark_[slot] != mark) {
      TFormulaHost* s = sheet_.GetRefSheet(row_, col_, mark);
      refSheet_[slot] = s ? s : &sheet_;
      refMark_[slot] = mark;
    }
    return *refSheet_[slot];
  }

  bool Inside(int r, int c) const { return r >= 0 && c >= 0 && r < rowCount_ && c < colCount_; }

  const TssRefItem& Ref(int index) const {
    if (index < 0 || index >= f_.RefList.Count()) Abort(ecRef);
    return f_.RefList[index];
  }

  void Snap(const TFormulaValue& v, TCellSnap& s) {
    const TssRefItem& ref = Ref(v.Index);
    s.Mark = ref.Mark;
    s.Row = ref.Top;
    s.Col = ref.Left;
    s.Inside = Inside(ref.Top, ref.Left);
    if (!s.Inside) return;
    s.Sheet = &RefSheet(ref.Mark);
    s.Cell = TFormulaCell{};
    s.Sheet->ReadCell(ref.Top, ref.Left, s.Cell);
  }

  static bool SnapIsDate(const TCellSnap& s) {
    return s.Inside && (s.Cell.Kind == cvDate || s.Cell.Kind == cvFormulaDate);
  }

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
    v.Flags |= flag;
  }

  static void SetText(TFormulaValue& v, std::string_view text) {
    v.Kind = 's';
    v.Text.assign(text);
    CutText(v.Text);
  }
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
    if (target == 'a') return;
    if (!s.Inside) return Fail(v, target, efRef);
    const TFormulaCell& c = s.Cell;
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
        return Fail(v, target, ErrorCodeFlag(c.Value));
      case cvText: case cvFormulaText:
        switch (target) {
          case 'n':
            if (c.RateId >= 0) {
              v.Kind = 'n';
              v.Number = s.Sheet->GetColumnRateValue(s.Col, c.RateId);
            } else if (c.DisplayText.empty()) {
              v.Kind = 'n';
              v.Number = 0;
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
            v.Kind = 'n';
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
            if (!text) Abort(ecNum);
            v.Kind = 's';
            v.Text = *text;
            return;
          }
          default: return Fail(v, target, efValue);
        }
      case 's':
        if (target == 'd') return DateFromText(v, v.Text);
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
    a.Flags |= b.Flags;
    if (op == '&') {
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
          a.Flags |= efZeroDivide;
        } else {
          r = Finite(x / y);
        }
        break;
      default: r = Power(x, y); break;
    }
    a.Number = r;
    a.Kind = 'n';
    if (dateA != dateB) {
      a.Kind = 'd';
      if (a.Number < 0) a.Number = 0;
    }
  }

  void Compare(int op, TFormulaValue& a, TFormulaValue& b) {
    char target;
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

  // One cell of a range; false with a flag when it stops the reading.
  bool RangeCell(int r, int c, std::uint8_t mark, bool sumMode, long double& value,
                 std::uint8_t& flags) {
    if (!Inside(r, c)) {
      flags |= efRef;
      return false;
    }
    TFormulaHost& sheet = RefSheet(mark);
    TFormulaCell cell;
    sheet.ReadCell(r, c, cell);
    if (mark == rmSecond) {
      value = cell.SecondValue;
      return true;
    }
    if (cell.Kind == cvFormulaError) {
      flags |= ErrorCodeFlag(cell.Value);
      return false;
    }
    if (cell.Kind == cvError || cell.Kind == cvRef || (cell.Kind > cvFormulaDate && cell.Kind != cvFormulaError)) {
      flags |= efValue;
      return false;
    }
    value = sumMode && (sheet.RowFlags(r) & raNoSum) ? 0 : cell.Value;
    return true;
  }

  // Every value of an any-count call, single arguments and range cells in order.
  template <typename Visit>
  std::uint8_t ForEachValue(int first, int last, bool sumMode, Visit visit) {
    std::uint8_t flags = 0;
    for (int i = first; i <= last; ++i) {
      const TFormulaValue& a = stack_[i];
      if (a.Kind != 'r') {
        visit(a.Number, false);
        continue;
      }
      const TssRefItem& ref = Ref(a.Index);
      for (int r = ref.Top; r <= ref.Bottom; ++r)
        for (int c = ref.Left; c <= ref.Right; ++c) {
          long double v = 0;
          if (!RangeCell(r, c, ref.Mark, sumMode, v, flags)) return flags;
          visit(v, true);
        }
    }
    return flags;
  }

  void Call(int argc) {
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
      if (info.MaxArgs == 255) {
        if (a.Kind != 'r') Fetch(a, info.ArgKinds[0], sumMode);
      } else {
        if (a.Kind == 'r') Abort(ecValue);
        Fetch(a, i <= 6 ? info.ArgKinds[i - 1] : 'a', sumMode);
      }
      flags |= a.Flags;
    }
    TFormulaValue& out = marker;
    if (k == fnIF) {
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
    if (flags == 0) flags = Compute(k, base + 1, argc, sumMode, out);
    if (flags) {
      out.Number = 0;
      if (out.Kind == 's') out.Text.clear();
    } else if (out.Kind != 's') {
      Finite(out.Number);
    }
    out.Flags = flags;
    top_ = base;
  }

  // The value of function k over the converted arguments; the flags it raises.
  std::uint8_t Compute(int k, int a0, int argc, bool sumMode, TFormulaValue& out) {
    auto N = [&](int i) { return stack_[a0 + i].Number; };
    auto S = [&](int i) -> const std::string& { return stack_[a0 + i].Text; };
    auto Has = [&](int i) { return i < argc; };
    long double& r = out.Number;
    const long double x = argc > 0 ? N(0) : 0;
    switch (k) {
      case fnCHS: r = -x; break;
      case fnSIN: r = Finite(std::sin(x)); break;
      case fnCOS: r = Finite(std::cos(x)); break;
      case fnTAN: {
        const long double c = std::cos(x);
        if (c == 0) return efZeroDivide;
        r = Div(std::sin(x), c);
        break;
      }
      case fnATAN: r = std::atan(x); break;
      case fnACOS: r = std::atan2(Sqrt(1 - x * x), x); break;
      case fnASIN: r = std::atan2(x, Sqrt(1 - x * x)); break;
      case fnABS: r = std::fabs(x); break;
      case fnSQRT: r = Sqrt(x); break;
      case fnEXP: r = Exp(x); break;
      case fnLN: r = Ln(x); break;
      case fnLOG: r = Div(Ln(x), Has(1) ? Ln(N(1)) : std::log(10.0L)); break;
      case fnINT: r = RoundAt(0, 3, x); break;
      case fnROUND: r = RoundAt(RoundInt(N(1)), 1, x); break;
      case fnROUNDUP: r = RoundAt(RoundInt(N(1)), 2, x); break;
      case fnROUNDDOWN: r = RoundAt(RoundInt(N(1)), 3, x); break;
      case fnSIGN: r = x > 0 ? 1 : x < 0 ? -1 : 0; break;
      case fnFACT: {
        const std::int64_t m = vela::RoundHalfEvenToInt(x);
        const std::int64_t n = m < 0 ? (m == INT64_MIN ? INT64_MAX : -m) : m;
        long double p = 1;
        for (std::int64_t i = 2; i <= n; ++i) {
          p *= static_cast<long double>(i);
          if (!std::isfinite(p)) Abort(ecNum);
        }
        r = p;
        break;
      }
      case fnCOSH: case fnSINH: {
        const long double half = Exp(x) / 2;
        r = Finite(half + Div(k == fnCOSH ? 0.25L : -0.25L, half));
        break;
      }
      case fnTANH: {
        const long double y = Exp(x);
        const long double y2 = Finite(y * y);
        r = Div(y2 - 1, y2 + 1);
        break;
      }
      case fnACOSH: r = Ln(x + Sqrt(Finite(x * x) - 1)); break;
      case fnASINH: r = Ln(x + Sqrt(Finite(x * x) + 1)); break;
      case fnATANH: r = 0.5L * Ln(Div(1 + x, 1 - x)); break;
      case fnMIN: case fnMAX: {
        bool first = true;
        long double m = 0;
        const std::uint8_t f = ForEachValue(a0, a0 + argc - 1, sumMode, [&](long double v, bool) {
          if (first || (k == fnMIN ? v < m : v > m)) m = v;
          first = false;
        });
        if (f) return f;
        r = m;
        break;
      }
      case fnSUM: case fnTTL: case fnRSUM: case fnAVERAGE: {
        long double sum = 0;
        long double count = 0;
        const std::uint8_t f = ForEachValue(a0, a0 + argc - 1, sumMode, [&](long double v, bool) {
          sum += v;
          count += 1;
        });
        if (f) return f;
        r = k == fnAVERAGE ? Div(sum, count) : Finite(sum);
        break;
      }
      case fnPRODUCT: {
        long double p = 1;
        const std::uint8_t f = ForEachValue(a0, a0 + argc - 1, sumMode, [&](long double v, bool) { p *= v; });
        if (f) return f;
        r = Finite(p);
        break;
      }
      case fnAND: case fnOR: {
        bool any = false, all = true;
        const std::uint8_t f = ForEachValue(a0, a0 + argc - 1, sumMode, [&](long double v, bool) {
          if (v != 0) any = true;
          else all = false;
        });
        if (f) return f;
        r = k == fnAND ? all : any;
        break;
      }
      case fnCHAR:
        out.Text.assign(1, static_cast<char>(static_cast<unsigned char>(vela::RoundHalfEvenToInt(x) & 0xFF)));
        break;
      case fnDATEVALUE: r = x; break;
      case fnEXACT: r = S(0) == S(1); break;
      case fnLEFTB: {
        const int n = Has(1) ? RoundInt(N(1)) : 1;
        if (n > 0) out.Text.assign(S(0), 0, static_cast<std::size_t>(n));
        break;
      }
      case fnRIGHTB: {
        const int n = Has(1) ? RoundInt(N(1)) : 1;
        const std::string& s = S(0);
        if (n > 0) out.Text.assign(static_cast<std::size_t>(n) >= s.size() ? s : s.substr(s.size() - static_cast<std::size_t>(n)));
        break;
      }
      case fnMIDB: {
        int start = RoundInt(N(1));
        const int n = RoundInt(N(2));
        if (start < 1) start = 1;
        const std::string& s = S(0);
        if (n > 0 && static_cast<std::size_t>(start) <= s.size())
          out.Text.assign(s, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
        break;
      }
      case fnLENB: r = static_cast<long double>(S(0).size()); break;
      case fnLEN: r = static_cast<long double>(vela::SjisCharCount(S(0))); break;
      case fnLOWER: out.Text = vela::SjisLower(S(0)); break;
      case fnUPPER: out.Text = vela::SjisUpper(S(0)); break;
      case fnPROPER: {
        std::string s = vela::SjisLower(S(0));
        for (std::size_t i = 0; i < s.size();) {
          const std::size_t len = vela::SjisCharLen(s, i);
          if (len == 1 && (i == 0 || s[i - 1] == ' ') && s[i] >= 'a' && s[i] <= 'z')
            s[i] = static_cast<char>(s[i] - 32);
          i += len;
        }
        out.Text = std::move(s);
        break;
      }
      case fnNOT: r = N(0) == 0; break;
      case fnREPT: {
        const int n = RoundInt(N(1));
        const std::string& s = S(0);
        // Only the first 255 bytes are kept: never build more.
        for (int i = 0; i < n && !s.empty() && out.Text.size() <= kTextValueLimit; ++i) out.Text += s;
        break;
      }
      case fnSEARCHB: {
        const std::string& what = S(0);
        const std::string& s = S(1);
        const int start = Has(2) ? RoundInt(N(2)) : 1;
        if (start < 1 || static_cast<std::size_t>(start) > s.size() || what.empty()) return efValue;
        const std::size_t pos = s.find(what, static_cast<std::size_t>(start - 1));
        if (pos == std::string::npos) return efValue;
        r = static_cast<long double>(pos + 1);
        break;
      }
      case fnSUBSTITUTE: out.Text = Substitute(S(0), S(1), S(2), Has(3), Has(3) ? RoundInt(N(3)) : 0); break;
      case fnYEAR: case fnMONTH: case fnDAY: {
        auto p = vela::DecodeDateTime(x);
        if (!p) Abort(ecNum);
        r = k == fnYEAR ? p->Year : k == fnMONTH ? p->Month : p->Day;
        break;
      }
      case fnPMT:
        r = Pmt(N(0), N(1), N(2), Has(3) ? N(3) : 0, Has(4) && N(4) != 0);
        break;
      case fnFV:
        r = Fv(N(0), N(1), N(2), Has(3) ? N(3) : 0, Has(4) && N(4) != 0);
        break;
      case fnIPMT: {
        const long double rate = N(0);
        const long double per = vela::RoundHalfEven(N(1));
        const long double nper = vela::RoundHalfEven(N(2));
        const long double pv = N(3), fv = Has(4) ? N(4) : 0;
        const bool type = Has(5) && N(5) != 0;
        if (per < 1 || per > nper) Abort(ecNum);
        r = Finite(rate * Fv(rate, per - 1, Pmt(rate, nper, pv, fv, type), pv, type));
        break;
      }
      default: break;
    }
    if (out.Kind == 's') CutText(out.Text);
    return 0;
  }

  static long double Growth(long double rate, long double nper) {
    return Exp(nper * Ln(1 + rate));
  }

  static long double Pmt(long double rate, long double nper, long double pv, long double fv, bool type) {
    nper = vela::RoundHalfEven(nper);
    if (rate != 0) {
      const long double g = Growth(rate, nper);
      if (g == 1) Abort(ecZeroDivide);
      return Div(Finite(rate * (-fv - pv * g)), Finite((1 + rate * (type ? 1 : 0)) * (g - 1)));
    }
    if (nper == 0) Abort(ecZeroDivide);
    return Finite(-(fv + pv) / nper);
  }

  static long double Fv(long double rate, long double nper, long double pmt, long double pv, bool type) {
    nper = vela::RoundHalfEven(nper);
    if (rate != 0) {
      const long double g = Growth(rate, nper);
      return Finite(-(pv * g + (1 + rate * (type ? 1 : 0)) * pmt * Div(g - 1, rate)));
    }
    return Finite(-(pv + pmt * nper));
  }

  static std::string Substitute(const std::string& s, const std::string& from, const std::string& to,
                                bool nth, int n) {
    if (from == to || from.empty()) return s;
    std::string out;
    std::size_t pos = 0;
    int seen = 0;
    while (true) {
      const std::size_t hit = s.find(from, pos);
      if (hit == std::string::npos) break;
      ++seen;
      if (!nth || seen == n) {
        out.append(s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        if (nth) break;
        if (out.size() > kTextValueLimit) return out;  // cut by the caller
      } else {
        out.append(s, pos, hit + from.size() - pos);
        pos = hit + from.size();
      }
    }
    out.append(s, pos, std::string::npos);
    return out;
  }

  const TssFormula& f_;
  const int row_, col_;
  TFormulaHost& sheet_;
  std::vector<TFormulaValue>& stack_;
  int top_ = -1;
  int rowCount_ = 0, colCount_ = 0;
  TFormulaHost* refSheet_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::uint8_t refMark_[4] = {0, 0, 0, 0};
  TCellSnap snap_;
};

}  // namespace

void EvaluateFormula(const TssFormula& formula, int row, int col, TFormulaHost& sheet,
                     TFormulaValue& result) {
  // The stack is kept between evaluations so that a number formula allocates nothing.
  thread_local std::vector<TFormulaValue> shared;
  thread_local bool busy = false;
  std::vector<TFormulaValue> own;
  std::vector<TFormulaValue>& stack = busy ? own : shared;
  struct Guard {
    bool& flag;
    bool was;
    ~Guard() { flag = was; }
  } guard{busy, busy};
  busy = true;
  try {
    TEvaluator(formula, row, col, sheet, stack).Run(result);
  } catch (const TEvalAbort& a) {
    result.Kind = 'e';
    result.Flags = 0;
    result.Index = a.Code;
    result.Number = 0;
    result.Text = FormulaErrorText(a.Code);
  }
}
