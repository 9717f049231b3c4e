// Function table, token arrays, reference lists and the base reference texts.
#include "sheet/SSheetFormula.h"
#include "sheet/SSheetCells.h"

#include "foundation/SheetCtrl.h"

#include "platform/Sjis.h"
#include "platform/DateTime.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Gives formulas their lookup tables and grammar rules, the list that holds their references, and
// the answers a sheet falls back on when it overrides nothing. A name resolves to its position in
// the table below, and that position is its TFormulaFunction number, so a row may move only
// together with its enumerator. Reference lists keep a single item inline and move to the heap
// beyond that, with the top bit of size_ telling the two apart. The number readers of TFormulaHost
// end in ReadCell by way of ReadRowNumbers, so overriding ReadRowNumbers changes what the base
// ReadNumber and ReadColumnNumbers deliver too.
const TFunctionInfo kFunctions[kFunctionCount] = {
    {"CHS", 1, 1, "n", 'n', -1},          {"FALSE", 0, 0, "", 'l', 0},
    {"TRUE", 0, 0, "", 'l', 0},           {"PI", 0, 0, "", 'n', 1},
    {"SIN", 1, 1, "n", 'n', 0},           {"COS", 1, 1, "n", 'n', 0},
    {"TAN", 1, 1, "n", 'n', 0},           {"ATAN", 1, 1, "n", 'n', 0},
    {"ACOS", 1, 1, "n", 'n', 0},          {"ASIN", 1, 1, "n", 'n', 0},
    {"ABS", 1, 1, "n", 'n', 0},           {"SQRT", 1, 1, "n", 'n', 0},
    {"EXP", 1, 1, "n", 'n', 0},           {"LN", 1, 1, "n", 'n', 0},
    {"LOG", 1, 2, "nn", 'n', 0},          {"INT", 1, 1, "n", 'n', 0},
    {"ROUND", 2, 2, "nn", 'n', 0},        {"IF", 3, 3, "laa", 'a', 0},
    {"SIGN", 1, 1, "n", 'n', 0},          {"FACT", 1, 1, "n", 'n', 0},
    {"COSH", 1, 1, "n", 'n', 0},          {"SINH", 1, 1, "n", 'n', 0},
    {"TANH", 1, 1, "n", 'n', 0},          {"ACOSH", 1, 1, "n", 'n', 0},
    {"ASINH", 1, 1, "n", 'n', 0},         {"ATANH", 1, 1, "n", 'n', 0},
    {"MIN", 1, 255, "n", 'n', 0},         {"MAX", 1, 255, "n", 'n', 0},
    {"SUM", 1, 255, "n", 'n', 0},         {"PRODUCT", 1, 255, "n", 'n', 0},
    {"TRIM", 1, 1, "s", 's', -1},         {"AVERAGE", 1, 255, "n", 'n', 0},
    {"AND", 1, 255, "l", 'l', 0},         {"OR", 1, 255, "l", 'l', 0},
    {"CHAR", 1, 1, "n", 's', 0},          {"CODE", 1, 1, "s", 'n', -1},
    {"DATEVALUE", 1, 1, "d", 'n', 0},     {"EXACT", 2, 2, "ss", 'l', 0},
    {"ISBLANK", 1, 1, "s", 'l', -1},      {"LEFTB", 1, 2, "sn", 's', 0},
    {"LENB", 1, 1, "s", 'n', 0},          {"LOWER", 1, 1, "s", 's', 0},
    {"NOT", 1, 1, "l", 'l', 0},           {"PROPER", 1, 1, "s", 's', 0},
    {"REPT", 2, 2, "sn", 's', 0},         {"RIGHTB", 1, 2, "sn", 's', 0},
    {"UPPER", 1, 1, "s", 's', 0},         {"MIDB", 3, 3, "snn", 's', 0},
    {"SEARCHB", 2, 3, "ssn", 'n', 0},     {"SUBSTITUTE", 3, 4, "sssn", 's', 0},
    {"TODAY", 0, 0, "", 'd', 1},          {"YEAR", 1, 1, "d", 'n', 0},
    {"MONTH", 1, 1, "d", 'n', 0},         {"DAY", 1, 1, "d", 'n', 0},
    {"PMT", 3, 5, "nnnnn", 'n', 0},       {"IPMT", 4, 6, "nnnnnn", 'n', 0},
    {"FV", 3, 5, "nnnnn", 'n', 0},        {"TTL", 1, 255, "n", 'n', 20},
    {"RSUM", 1, 255, "n", 'n', 20},       {"ROUNDUP", 2, 2, "nn", 'n', 0},
    {"ROUNDDOWN", 2, 2, "nn", 'n', 0},    {"LEN", 1, 1, "s", 'n', 0},
    {"NOW", 0, 0, "", 'd', 1},            {"TREE", 0, 0, "", 's', 41},
    {"TITLE", 1, 1, "s", 's', 40},        {"PAGE", 0, 0, "", 'n', 41},
    {"SUBPAGE", 0, 0, "", 'n', 41},       {"SUBPAGEMAX", 0, 0, "", 'n', 41},
};

// Comparisons are not among these: they are tokens of kind 'o', which CanFollow tests beside this.
bool IsOperatorChar(char k) {
  return k == '&' || k == '*' || k == '+' || k == '-' || k == '/' || k == '^';
}

}  // namespace

// The index is not checked; it must lie in 0..kFunctionCount-1, so a -1 from FindFunction has to
// be caught first.
const TFunctionInfo& FunctionInfo(int index) { return kFunctions[index]; }

// ecValue has no case of its own: it shares the default with any unknown code.
const char* FormulaErrorText(int code) {
  switch (code) {
    case ecNum: return "!NUM";
    case ecZeroDivide: return "!NUM/0";
    case ecRef: return "!REF";
    default: return "!VALUE";
  }
}

// Compares whole texts, case included, so "!NUM/0" matches only its own entry and not "!NUM".
bool IsFormulaErrorText(std::string_view text) {
  for (int code : {ecValue, ecNum, ecZeroDivide, ecRef})
    if (text == FormulaErrorText(code)) return true;
  return false;
}

int FindFunction(std::string_view name) {
  // Every function name is letters only: a reference word ("A0", "B1:C3") names none.
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return -1;
  for (int k = 0; k < kFunctionCount; ++k) {
    // Compared up to the name's end without measuring it first: reference words try here too.
    const char* n = kFunctions[k].Name;
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
      char c = name[i];
      // Table names are upper case, so only the typed letter is folded.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c == '\0' || c != n[i]) break;
    }
    // Both must end together: "LEN" runs out inside "LENB", where n[3] is 'B', and the search goes
    // on to the real LEN. A negative Flag makes a known name such as TRIM answer like an unknown
    // one.
    if (i == name.size() && n[i] == '\0') return kFunctions[k].Flag < 0 ? -1 : k;
  }
  return -1;
}

int FindComparison(std::string_view text) {
  // The position is the comparison's number, so the order must stay: ">" is 0 and "<>" is 5.
  static const char* const ops[] = {">", "<", ">=", "<=", "=", "<>"};
  for (int i = 0; i < 6; ++i)
    if (text == ops[i]) return i;
  return -1;
}

bool CanFollow(char previous, char next) {
  // strchr also finds the terminating zero, so without the test a next of 0 would count as a
  // member of every set.
  auto in = [next](const char* set) { return next != 0 && std::strchr(set, next) != nullptr; };
  // Only here may '-' stand as a sign and 'r' begin: a '-' straight after '*' fails, while '*',
  // '(', '-' passes.
  if (previous == '(' || previous == kListSeparator) return in("(-cdfnrsw");
  if (IsOperatorChar(previous) || previous == 'o') return in("(cdfnsw");
  if (previous == ')' || previous == 'c' || previous == 'd' || previous == 'n' || previous == 's' ||
      previous == 'w')
    return next == 'o' || IsOperatorChar(next) || next == ')' || next == kListSeparator;
  // An 'r' has to be a whole argument, so no operator or comparison may follow it.
  if (previous == 'r') return next == ')' || next == kListSeparator;
  // A function's tokens come strictly as 'f', '#', '('.
  if (previous == 'f') return next == '#';
  if (previous == '#') return next == '(';
  if (previous == 'p') return next == kListSeparator;
  return false;
}

// A higher number binds tighter: in 1+2*3 the '*' (6) goes before the '+' (5), and a comparison
// (4) waits for both. Brackets and the separator rank below the operators, and 0 marks a kind that
// is no operator.
int OperatorPrecedence(char kind) {
  switch (kind) {
    case kListSeparator: return 3;
    case '#': return 8;
    case '&': case '+': case '-': return 5;
    case '(': return 1;
    case ')': return 2;
    case '*': case '/': return 6;
    case '^': return 7;
    case 'o': return 4;
    default: return 0;
  }
}

std::string ColumnLetters(int n) {
  if (n >= 1 && n <= 26) return std::string(1, static_cast<char>('A' + n - 1));
  // For 27, 26/26+64 is 'A' and 26%26+65 is 'A', giving "AA"; 52 gives "AZ" and 61, the last one,
  // "BI".
  if (n >= 27 && n <= 61)
    return {static_cast<char>((n - 1) / 26 + 64), static_cast<char>((n - 1) % 26 + 65)};
  return "ZZ";
}

// ---------------------------------------------------------------------------------------------

namespace {
// rmAny is a wildcard only in the search key; a stored mark of 255 is compared like any other.
bool SameRef(const TssRefItem& r, int top, int left, int bottom, int right, std::uint8_t mark) {
  return r.Top == top && r.Left == left && r.Bottom == bottom && r.Right == right &&
         (mark == rmAny || r.Mark == mark);
}
}  // namespace

// The list moves items by copying raw bytes and frees their block without running destructors,
// which only a trivially copyable item allows.
static_assert(std::is_trivially_copyable_v<TssRefItem>);

TssRefList::TssRefList(const TssRefList& other) { Assign(other.Data(), other.Count()); }

TssRefList::TssRefList(TssRefList&& other) noexcept : size_(other.size_) {
  // Copies whichever the storage holds, the inline item or the heap pointer. Zeroing the source's
  // size_ then drops its heap bit, so the block keeps one owner.
  std::memcpy(storage_, other.storage_, sizeof storage_);
  other.size_ = 0;
}

TssRefList& TssRefList::operator=(const TssRefList& other) {
  if (this != &other) {
    // The copy is made first, so a failed allocation leaves this list as it was.
    TssRefList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TssRefList& TssRefList::operator=(TssRefList&& other) noexcept {
  if (this != &other) {
    // Frees the old block before its pointer is overwritten. The self test above matters here:
    // moving a list onto itself would free the items it is about to take.
    Release();
    std::memcpy(storage_, other.storage_, sizeof storage_);
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

void TssRefList::Release() {
  if (OnHeap()) ::operator delete(Heap().Items);
  size_ = 0;
}

// The old block is freed first, so items must not point into this list.
void TssRefList::Assign(const TssRefItem* items, int n) {
  Release();
  Reserve(n);
  std::copy_n(items, n, Data());
  // Reserve may have set the heap bit, which has to survive when the count is stored.
  size_ = (size_ & kOnHeap) | static_cast<std::uint32_t>(n);
}

void TssRefList::Reserve(int n) {
  if (n <= Capacity()) return;
  // Appending grows the room 1, 2, 4, 8, while a fresh list asked for 5 gets exactly 5, as 5
  // exceeds 2 * 1.
  const int capacity = std::max(n, 2 * Capacity());
  auto* items = static_cast<TssRefItem*>(::operator new(static_cast<std::size_t>(capacity) * sizeof(TssRefItem)));
  const int count = Count();
  // The items must be copied before the header is built below: an inline item occupies the very
  // bytes that THeap overwrites.
  std::copy_n(Data(), count, items);
  if (OnHeap()) ::operator delete(Heap().Items);
  new (storage_) THeap{items, static_cast<std::uint32_t>(capacity)};
  size_ = kOnHeap | static_cast<std::uint32_t>(count);
}

void TssRefList::ShrinkToFit() {
  if (!OnHeap() || Heap().Capacity == static_cast<std::uint32_t>(Count())) return;
  // A copy reserves just its count, and a list shrunk to one item or none comes back inline,
  // without a block.
  TssRefList exact(*this);
  *this = std::move(exact);
}

int TssRefList::Find(int top, int left, int bottom, int right, std::uint8_t mark) const {
  for (int i = 0; i < Count(); ++i)
    if (SameRef(Data()[i], top, left, bottom, right, mark)) return i;
  return -1;
}

int TssRefList::Add(int top, int left, int bottom, int right, std::uint8_t mark) {
  if (Find(top, left, bottom, right, mark) >= 0) return -1;
  Append({top, left, bottom, right, mark});
  return Count() - 1;
}

// Later items move down one place, so an index kept for any of them is off by one afterwards. The
// block is kept even when one item is left.
int TssRefList::Remove(int top, int left, int bottom, int right, std::uint8_t mark) {
  const int i = Find(top, left, bottom, right, mark);
  if (i < 0) return i;
  TssRefItem* items = Data();
  std::copy(items + i + 1, items + Count(), items + i);
  // The count is at least 1 here, so the decrement cannot borrow from the heap bit.
  --size_;
  return i;
}

// Items already present are skipped, so an item's index in the other list need not be its index
// here.
void TssRefList::AddAll(const TssRefList& other) {
  for (const TssRefItem& r : other.Items()) Add(r.Top, r.Left, r.Bottom, r.Right, r.Mark);
}

// ---------------------------------------------------------------------------------------------

bool TFormulaHost::CountsAsNoNumber(int row, int col, std::uint8_t kind, int rateId) {
  // The kind is tested first, which spares most cells' virtual calls when it is no text or date. A
  // date made by a formula (cvFormulaDate) is not affected, nor are the fixed rows and columns.
  if (!NoNumberKind(kind, rateId) || GridDrawMode() != 1 || row < FixedRows() || col < FixedCols()) return false;
  const int columnKind = GetColumnKind(col);
  return columnKind == ckNumber || columnKind == ckSumNumber;
}

void TFormulaHost::ReadColumnNumbers(int top, int bottom, int col, bool second, std::uint8_t* kinds,
                                     long double* values, std::uint8_t* rowFlags) {
  for (int r = top; r <= bottom; ++r) {
    ReadRowNumbers(r, col, col, second, kinds++, values++);
    *rowFlags++ = RowFlags(r);
  }
}

void TFormulaHost::ReadRowNumbers(int row, int left, int right, bool second, std::uint8_t* kinds, long double* values) {
  for (int c = left; c <= right; ++c) {
    // A new cell each time, so a field that ReadCell leaves alone reads as empty or 0 and not as
    // the previous cell's.
    TFormulaCell cell;
    ReadCell(row, c, cell);
    *kinds++ = cell.Kind;
    *values++ = second ? cell.SecondValue : cell.Value;
  }
}

long double TFormulaHost::ReadNumber(int row, int col, std::uint8_t& kind) {
  long double value = 0;
  ReadRowNumbers(row, col, col, false, &kind, &value);
  return value;
}

bool TFormulaHost::IsTotalCell(int row, int col) {
  return IsTotalRowType(RowType(row)) && GetColumnKind(col) == 6;
}

std::string TFormulaHost::GetColumnLetters(int index) {
  int n;
  // With the guide swapped the index is a grid row and the letters name rows.
  if (RCGuideSwap()) {
    if (index >= RowCount()) return "ZZ";
    n = index - FixedRows();
    if (n < 0) return "ZZ";
  } else {
    n = index - FixedCols();
    if (n < 0 || n > 62) return "ZZ";
  }
  // n counts from 0 here, unlike in ColumnLetters: 0 is "A", 25 "Z", and 26 gives 26/26-1 = 0 and
  // 26%26 = 0, so "AA".
  if (n < 26) return std::string(1, static_cast<char>('A' + n));
  return {static_cast<char>('A' + n / 26 - 1), static_cast<char>('A' + n % 26)};
}

std::string TFormulaHost::CellReferenceText(int row, int col, int /*extra*/, int mark) {
  // A tab-sheet reference keeps its "!" in row-letter notation too, or it would read the
  // own sheet once the text is compiled again.
  if (RCGuideSwap()) return (mark == rmTab ? "!" : "") + GetColumnLetters(row) + "0";
  const int fixedRows = FixedRows();
  // Data rows count from 1 after the fixed ones: with 2 fixed rows, grid row 2 reads "1" and grid
  // row 1 reads "0".
  auto rowText = [&] { return row < fixedRows ? std::string("0") : std::to_string(row - fixedRows + 1); };
  // A second-value reference always names the own row; without its "!" it would read a
  // plain cell once the text is compiled again.
  if (mark == rmSecond) return "!" + GetColumnLetters(col) + "0";
  if (mark == rmTab) return "!" + GetColumnLetters(col) + rowText();
  // Comes after the mark tests, so a tab reference keeps its row number in this mode too. Rows
  // above 1002 keep theirs as well.
  if (OnlyColRefer())
    return GetColumnLetters(col) + (row <= 1002 ? std::string("0") : rowText());
  return GetColumnLetters(col) + rowText();
}

long double TFormulaHost::CurrentDateTime() { return vela::NowSerial(); }

std::string TFormulaHost::LayoutPlaceholderText(int) {
  // Converted to Shift-JIS once, on the first call; each function gets the same text.
  static const std::string text = vela::SjisFromUtf8("(未定)");
  return text;
}
