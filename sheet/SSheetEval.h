#pragma once
// What the formula evaluator's stack machine (SSheetEval.cpp) and its built-in functions
// (SSheetFunctions.cpp) share: the abort that ends an evaluation with an error value, guarded
// arithmetic, the cells a formula's references read, and the arguments of one function call.
// Internal to the evaluator; the rest of the system calls EvaluateFormula.
#include "foundation/NumberText.h"
#include "platform/NumText.h"
#include "platform/Sjis.h"
#include "sheet/SSheetFormula.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace formulaeval {

// Ends the evaluation with one of the four error values.
struct TEvalAbort {
  int Code;
};
[[noreturn]] inline void Abort(int code) { throw TEvalAbort{code}; }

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
inline long double Power(long double a, long double b) {
  if (a == 0) {
    if (b > 0) return 0;
    Abort(ecZeroDivide);
  }
  if (a < 0 && std::trunc(b) != b) Abort(ecNum);
  return Finite(std::pow(a, b));
}

// Rounded to an integer (ties to even), kept within int.
inline int RoundInt(long double x) {
  const std::int64_t v = vela::RoundHalfEvenToInt(x);
  if (v > 2000000000) return 2000000000;
  if (v < -2000000000) return -2000000000;
  return static_cast<int>(v);
}

inline long double RoundAt(int position, int method, long double x) {
  if (position > 4900) return x;  // no digit of an extended float lies there
  if (position < -4900) position = -4900;
  return Finite(RoundAtPosition(position, method, x));
}

inline std::uint8_t ErrorCodeFlag(long double value) {
  switch (RoundInt(value)) {
    case ecNum: return efNum;
    case ecZeroDivide: return efZeroDivide;
    default: return efValue;
  }
}

inline void CutText(std::string& s) {
  if (s.size() > kTextValueLimit) s = vela::SjisTruncate(s, kTextValueLimit);
}

// Whether a range cell reads as a number; the flag of one that stops the reading.
inline bool TakeNumber(std::uint8_t kind, long double value, std::uint8_t& flags) {
  if (kind == cvFormulaError) {
    flags |= ErrorCodeFlag(value);
    return false;
  }
  if (kind == cvError || kind == cvRef || (kind > cvFormulaDate && kind != cvFormulaError)) {
    flags |= efValue;
    return false;
  }
  return true;
}

// The cells a formula's references read: the references, the sheets they name by mark (looked
// up once per evaluation) and the bounds of the formula's own sheet.
class TEvalCells {
 public:
  TEvalCells(const TssFormula& f, int row, int col, TFormulaHost& sheet)
      : f_(f), row_(row), col_(col), sheet_(sheet), rowCount_(sheet.RowCount()), colCount_(sheet.RealColCount()) {}

  TFormulaHost& Sheet() const { return sheet_; }

  const TssRefItem& Ref(int index) const {
    if (index < 0 || index >= f_.RefList.Count()) Abort(ecRef);
    return f_.RefList[index];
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

  // The values of one range row by row, in runs; false with the flags of the cell that stops
  // the walk (a cell outside the sheet, an error, a kind that has no number).
  template <typename Visit>
  bool ForEachRangeRun(const TssRefItem& ref, bool sumMode, std::uint8_t& flags, Visit& visit) {
    constexpr int kChunk = 64;
    std::uint8_t kinds[kChunk];
    long double values[kChunk];
    const bool second = ref.Mark == rmSecond;
    TFormulaHost* sheet = nullptr;
    if (ref.Left == ref.Right && ref.Top >= 0 && ref.Top <= ref.Bottom && ref.Bottom < rowCount_ && ref.Left >= 0 &&
        ref.Left < colCount_)
      return ForEachColumnRun(ref, sumMode, flags, visit);
    for (int r = ref.Top; r <= ref.Bottom; ++r) {
      if (ref.Left > ref.Right) continue;
      if (r < 0 || r >= rowCount_ || ref.Left < 0) {
        flags |= efRef;
        return false;
      }
      if (!sheet) sheet = &RefSheet(ref.Mark);
      const bool noSum = sumMode && !second && (sheet->RowFlags(r) & raNoSum);
      const int last = std::min(ref.Right, colCount_ - 1);
      for (int c = ref.Left; c <= last; c += kChunk) {
        const int n = std::min(kChunk, last - c + 1);
        sheet->ReadRowNumbers(r, c, c + n - 1, second, kinds, values);
        bool typedDate = false;
        const int taken = Taken(kinds, values, n, second, flags, typedDate);
        if (typedDate)
          for (int i = 0; i < taken; ++i)
            if (kinds[i] == cvDate && sheet->CountsAsNoNumber(r, c + i, cvDate, -1)) values[i] = 0;
        if (noSum) std::fill(values, values + taken, 0.0L);
        if (taken > 0) visit(static_cast<const long double*>(values), taken);
        if (taken < n) return false;
      }
      if (last < ref.Right) {
        flags |= efRef;
        return false;
      }
    }
    return true;
  }

  // How many of a run's n cells read as numbers before the first that stops the range.
  // typedDate: the run of this sheet holds a typed date, which a column that counts numbers
  // only adds nothing for.
  int Taken(const std::uint8_t* kinds, long double* values, int n, bool second, std::uint8_t& flags, bool& typedDate) {
    // Every kind up to the formula date reads as its value: one pass gathers the kinds of the
    // run for that test and the typed dates'.
    std::uint32_t seen = 0;
    for (int i = 0; i < n; ++i) seen |= std::uint32_t{1} << (kinds[i] & 31);
    const bool plain = (seen & ~((std::uint32_t{2} << cvFormulaDate) - 1)) == 0;
    typedDate = !second && (seen & (std::uint32_t{1} << cvDate)) != 0;
    if (!second && !plain)
      for (int i = 0; i < n; ++i)
        if (!TakeNumber(kinds[i], values[i], flags)) return i;
    return n;
  }

  // ForEachRangeRun for a range of one column within the sheet: the same values in the same
  // order, read down the column a chunk at a time.
  template <typename Visit>
  bool ForEachColumnRun(const TssRefItem& ref, bool sumMode, std::uint8_t& flags, Visit& visit) {
    constexpr int kChunk = 64;
    std::uint8_t kinds[kChunk], rowFlags[kChunk];
    long double values[kChunk];
    const bool second = ref.Mark == rmSecond;
    TFormulaHost& sheet = RefSheet(ref.Mark);
    for (int r = ref.Top; r <= ref.Bottom; r += kChunk) {
      const int n = std::min(kChunk, ref.Bottom - r + 1);
      sheet.ReadColumnNumbers(r, r + n - 1, ref.Left, second, kinds, values, rowFlags);
      bool typedDate = false;
      const int taken = Taken(kinds, values, n, second, flags, typedDate);
      if (typedDate)
        for (int i = 0; i < taken; ++i)
          if (kinds[i] == cvDate && sheet.CountsAsNoNumber(r + i, ref.Left, cvDate, -1)) values[i] = 0;
      if (sumMode && !second)
        for (int i = 0; i < taken; ++i)
          if (rowFlags[i] & raNoSum) values[i] = 0;
      if (taken > 0) visit(static_cast<const long double*>(values), taken);
      if (taken < n) return false;
    }
    return true;
  }

  // Every value of an any-count call, single arguments and range cells in order, handed over
  // in runs (a single argument is a run of one): visit(const long double* values, int n). The
  // flags of the cell that stopped the walk.
  template <typename Visit>
  std::uint8_t ForEachRun(const TFormulaValue* args, int count, bool sumMode, Visit visit) {
    std::uint8_t flags = 0;
    for (int i = 0; i < count; ++i) {
      const TFormulaValue& a = args[i];
      if (a.Kind != 'r') {
        visit(&a.Number, 1);
        continue;
      }
      if (!ForEachRangeRun(Ref(a.Index), sumMode, flags, visit)) return flags;
    }
    return flags;
  }

  // ForEachRun a value at a time.
  template <typename Visit>
  std::uint8_t ForEachValue(const TFormulaValue* args, int count, bool sumMode, Visit visit) {
    return ForEachRun(args, count, sumMode, [&](const long double* values, int n) {
      for (int i = 0; i < n; ++i) visit(values[i]);
    });
  }

 private:
  const TssFormula& f_;
  const int row_, col_;
  TFormulaHost& sheet_;
  const int rowCount_, colCount_;
  TFormulaHost* refSheet_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::uint8_t refMark_[4] = {0, 0, 0, 0};
};

// One call of a built-in function: its number and its arguments, converted to the kinds the
// function asks for (a range stays a reference for the any-count functions).
struct TFunctionCall {
  int Code;
  const TFormulaValue* Args;
  int Count;
  bool SumMode;  // TTL and RSUM leave out rows marked not to be summed
  TEvalCells& Cells;

  long double N(int i) const { return Args[i].Number; }
  const std::string& S(int i) const { return Args[i].Text; }
  bool Has(int i) const { return i < Count; }
  long double X() const { return Count > 0 ? Args[0].Number : 0; }
  template <typename Visit>
  std::uint8_t ForEachValue(Visit visit) const {
    return Cells.ForEachValue(Args, Count, SumMode, visit);
  }
  template <typename Visit>
  std::uint8_t ForEachRun(Visit visit) const {
    return Cells.ForEachRun(Args, Count, SumMode, visit);
  }
};

// A built-in function: sets out.Number (or out.Text for a text result; out comes with the
// neutral value of the function's result kind) and gives the error flags it raises.
using TFunctionHandler = std::uint8_t (*)(const TFunctionCall& call, TFormulaValue& out);

// The handler of function k; nullptr where the result is the neutral value (functions that
// cannot be called, and those the stack machine answers itself: IF, TITLE and the words).
TFunctionHandler FunctionHandler(int k);

}  // namespace formulaeval
