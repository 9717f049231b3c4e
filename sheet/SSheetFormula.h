#pragma once
// The formula language: compiled form, the sheet queries the compiler and evaluator need,
// and their entry points. Plain C++; TSpreadSheet implements TFormulaHost.
#include "sheet/RowTypes.h"
#include "sheet/SSheetPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Cell value kinds, row flags and reference marks the formulas see.

enum TCellValueKind : std::uint8_t {
  cvEmpty = 0,
  cvSecondOnly = 1,
  cvNumber = 2,
  cvText = 3,
  cvLogical = 4,
  cvDate = 5,
  cvFormulaNumber = 6,
  cvFormulaText = 7,
  cvFormulaLogical = 8,
  cvFormulaDate = 9,
  cvFormulaError = 13,
  cvError = 14,
  cvRef = 15,
};

enum TRefMark : std::uint8_t {
  rmOwn = 0,        // the formula's own sheet
  rmTab = 1,        // "!" into the tab sheet
  rmSecond = 253,   // "!" in a record sheet: the second value of the own row's cell
  rmTotal = 254,    // TTL placeholder until the total range replaces it
  rmAny = 255,      // search key matching any mark
};

// Error flags of a value and the error codes of a kind-13 cell.
enum TFormulaErrorFlag : std::uint8_t { efValue = 1, efNum = 2, efZeroDivide = 4, efRef = 8 };
enum TFormulaErrorCode : int { ecValue = 0, ecNum = 1, ecZeroDivide = 2, ecRef = 3 };
const char* FormulaErrorText(int code);  // "!VALUE", "!NUM", "!NUM/0", "!REF"
bool IsFormulaErrorText(std::string_view text);

// Function numbers (index into the function table).
enum TFormulaFunction : int {
  fnCHS, fnFALSE, fnTRUE, fnPI, fnSIN, fnCOS, fnTAN, fnATAN, fnACOS, fnASIN, fnABS, fnSQRT,
  fnEXP, fnLN, fnLOG, fnINT, fnROUND, fnIF, fnSIGN, fnFACT, fnCOSH, fnSINH, fnTANH, fnACOSH,
  fnASINH, fnATANH, fnMIN, fnMAX, fnSUM, fnPRODUCT, fnTRIM, fnAVERAGE, fnAND, fnOR, fnCHAR,
  fnCODE, fnDATEVALUE, fnEXACT, fnISBLANK, fnLEFTB, fnLENB, fnLOWER, fnNOT, fnPROPER, fnREPT,
  fnRIGHTB, fnUPPER, fnMIDB, fnSEARCHB, fnSUBSTITUTE, fnTODAY, fnYEAR, fnMONTH, fnDAY, fnPMT,
  fnIPMT, fnFV, fnTTL, fnRSUM, fnROUNDUP, fnROUNDDOWN, fnLEN, fnNOW, fnTREE, fnTITLE, fnPAGE,
  fnSUBPAGE, fnSUBPAGEMAX,
  kFunctionCount
};

struct TFunctionInfo {
  const char* Name;
  std::uint8_t MinArgs;
  std::uint8_t MaxArgs;   // 255: any number
  char ArgKinds[7];       // n s l d a per argument (the first for any-count functions)
  char ResultKind;
  int Flag;               // < 0 not callable; units 1 optional "()"; >= 10 whole formula
};
const TFunctionInfo& FunctionInfo(int index);

// Formula syntax characters; the regional settings are fixed (platform/Regional.h).
constexpr char kFormulaDecimal = '.';
constexpr char kListSeparator = ',';
// Outside input: deeper nesting or a longer text is refused as an input error.
constexpr int kMaxFormulaNesting = 100;
constexpr std::size_t kMaxFormulaText = 2047;
constexpr std::size_t kTextValueLimit = 255;

// ---------------------------------------------------------------------------------------------
// Token arrays.

// A long double held in its ten significant bytes (x87 extended), so that a token packs
// into 16 bytes. Reads and writes as a long double.
class TPackedExt {
  using TUnalignedExt [[gnu::aligned(1), gnu::may_alias]] = long double;

 public:
  TPackedExt(long double v = 0) { Set(v); }
  // Loaded in one go: a value put together in memory piece by piece stalls the load that reads it.
  operator long double() const { return *reinterpret_cast<const TUnalignedExt*>(bytes_); }
  TPackedExt& operator=(long double v) {
    Set(v);
    return *this;
  }

 private:
  void Set(long double v) { std::memcpy(bytes_, &v, sizeof bytes_); }
  unsigned char bytes_[10];
};
static_assert(std::numeric_limits<long double>::digits == 64, "long double is the x87 extended format");

// One token: small and flat; a text lives in the owning array's text pool. Index and TextId
// fit 16 bits: a formula text of at most 2047 bytes holds fewer references, arguments and
// texts than that.
struct TExprToken {
  TPackedExt Number = 0;    // n and d; l as 1 or 0
  std::int16_t Index = 0;   // function, argument count, comparison, reference, -1 literal, error
  std::int16_t TextId = -1;
  std::uint8_t Flags = 0;   // error flags gathered while evaluating
  char Kind = 0;
};
static_assert(sizeof(TExprToken) == 16);
static_assert(offsetof(TExprToken, Number) == 0, "Number is read as a whole long double, within the token");

class ETArrayError : public std::runtime_error {
 public:
  explicit ETArrayError(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

// Tokens in one block. A block can be shared: formulas of the same shape compile to the same
// tokens (their references are counted in their own reference lists), so Share() lets equal
// arrays hold one block; the next change to a shared array copies the block first.
class TExprArray {
 public:
  TExprArray() = default;
  TExprArray(const TExprArray& other);
  TExprArray(TExprArray&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  TExprArray& operator=(const TExprArray& other);
  TExprArray& operator=(TExprArray&& other) noexcept;
  ~TExprArray();

  int Count() const { return block_ ? block_->Count : 0; }
  int Capacity() const { return block_ ? block_->Capacity : 0; }
  static constexpr int ItemSize = sizeof(TExprToken);

  int Add(const TExprToken& t);  // t.TextId must belong to this array (or be -1)
  const TExprToken& Get(int i) const {
    if (i < 0 || i >= Count()) Error(-12);
    return block_->Tokens()[i];
  }
  void Put(int i, const TExprToken& t);
  void Insert(int i, const TExprToken& t);
  void Delete(int i);
  void Clear();
  void SetCapacity(int n);
  // Holds the tokens in the block every equal shared array holds, made to measure.
  void Share();
  bool Shared() const { return block_ && block_->Pooled; }
  // Same tokens and texts.
  bool SameTokens(const TExprArray& other) const;

  // A token of this array with its value; the text is cut to 255 bytes.
  TExprToken MakeToken(char kind, int index, std::string_view text = {}, bool logical = false,
                       long double number = 0);
  int AddToken(char kind, int index, std::string_view text = {}, bool logical = false,
               long double number = 0) {
    return Add(MakeToken(kind, index, text, logical, number));
  }
  int AddFrom(const TExprArray& other, int i);  // copies a token with its text

  char KindAt(int i) const { return Get(i).Kind; }
  int IndexAt(int i) const { return Get(i).Index; }
  std::uint8_t FlagsAt(int i) const { return Get(i).Flags; }
  long double NumberAt(int i) const { return Get(i).Number; }
  bool LogicalAt(int i) const { return Get(i).Number != 0; }
  std::string_view TextAt(int i) const { return TextOf(Get(i)); }
  std::string_view TextOf(const TExprToken& t) const;
  void SetKind(int i, char k) { At(i).Kind = k; }
  void SetIndex(int i, int v);
  void SetNumber(int i, long double v) { At(i).Number = v; }
  void SetLogical(int i, bool v) { At(i).Number = v ? 1 : 0; }
  void SetText(int i, std::string_view s);
  void OrFlags(int i, std::uint8_t bits) {
    if (bits) At(i).Flags |= bits;
  }

  const TExprToken* Data() const { return block_ ? block_->Tokens() : nullptr; }

 private:
  // The tokens follow the header in the same allocation.
  struct TBlock {
    std::atomic<std::uint32_t> Refs{1};
    std::int32_t Count = 0;
    std::int32_t Capacity = 0;
    bool Pooled = false;
    std::size_t Hash = 0;
    std::unique_ptr<std::vector<std::string>> Texts;  // none for most formulas

    TExprToken* Tokens() { return reinterpret_cast<TExprToken*>(this + 1); }
    const TExprToken* Tokens() const { return reinterpret_cast<const TExprToken*>(this + 1); }
    static TBlock* Make(int capacity);
    static void Free(TBlock* b);
    TBlock* Copy(int capacity) const;  // a private copy with room for capacity tokens
    bool SameAs(const TBlock& o) const;
    std::size_t ComputeHash() const;
  };
  [[noreturn]] void Error(int code) const;
  TExprToken& At(int i);
  // Makes the block this array's own (a copy when it is shared) with room for n tokens.
  void Own(int n);
  int AddText(std::string text);
  TBlock* block_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// References.

struct TssRefItem {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
  std::uint8_t Mark = 0;
  bool Contains(int row, int col) const {
    return Top <= row && row <= Bottom && Left <= col && col <= Right;
  }
};

// References in list order. Most lists (a formula's references, the readers of one range) hold
// one item: that one lives in the list itself, more go to the heap.
class TssRefList {
 public:
  TssRefList() = default;
  TssRefList(const TssRefList& other);
  TssRefList(TssRefList&& other) noexcept;
  TssRefList& operator=(const TssRefList& other);
  TssRefList& operator=(TssRefList&& other) noexcept;
  ~TssRefList() { Release(); }

  int Count() const { return static_cast<int>(size_ & kCountMask); }
  const TssRefItem& operator[](int i) const { return Data()[i]; }
  TssRefItem& operator[](int i) { return Data()[i]; }
  // Appends unless an equal item is there (mark 255 matches any); the new index or -1.
  int Add(int top, int left, int bottom, int right, std::uint8_t mark);
  int Find(int top, int left, int bottom, int right, std::uint8_t mark) const;
  int Remove(int top, int left, int bottom, int right, std::uint8_t mark);
  void AddAll(const TssRefList& other);
  void ShrinkToFit();
  // Appends without the search of Add, for a caller that knows the item is not there.
  void Append(const TssRefItem& item) {
    if (Count() >= Capacity()) Reserve(Count() + 1);
    Data()[Count()] = item;
    ++size_;
  }
  void Clear() {
    if (OnHeap()) Release();
    size_ = 0;
  }
  std::span<const TssRefItem> Items() const { return {Data(), static_cast<std::size_t>(Count())}; }

 private:
  static constexpr std::uint32_t kOnHeap = 0x80000000u, kCountMask = 0x7FFFFFFFu;
  struct THeap {
    TssRefItem* Items;
    std::uint32_t Capacity;
  };
  bool OnHeap() const { return (size_ & kOnHeap) != 0; }
  THeap& Heap() { return *std::launder(reinterpret_cast<THeap*>(storage_)); }
  const THeap& Heap() const { return *std::launder(reinterpret_cast<const THeap*>(storage_)); }
  TssRefItem* Data() { return OnHeap() ? Heap().Items : std::launder(reinterpret_cast<TssRefItem*>(storage_)); }
  const TssRefItem* Data() const {
    return OnHeap() ? Heap().Items : std::launder(reinterpret_cast<const TssRefItem*>(storage_));
  }
  int Capacity() const { return OnHeap() ? static_cast<int>(Heap().Capacity) : 1; }
  void Reserve(int n);  // room for n items, on the heap when more than one
  void Assign(const TssRefItem* items, int n);
  void Release();  // frees the heap and leaves the list empty

  // The one item, or the heap's pointer and capacity.
  alignas(8) unsigned char storage_[sizeof(TssRefItem) > sizeof(THeap) ? sizeof(TssRefItem) : sizeof(THeap)];
  std::uint32_t size_ = 0;  // the count, and kOnHeap
};
static_assert(sizeof(TssRefList) == 24);

// What OnFormulaRange sees; LastRow and LastCol are -1 for a single cell.
struct TssRangeRecord {
  int FirstRow = 0, FirstCol = 0, LastRow = -1, LastCol = -1;
  std::uint8_t Mark = 0;
};

// Compiled formula of one cell; from a pool of its own, like the cells.
struct TssFormula : TssPooled<TssFormula> {
  TssRefList RefList;
  TExprArray Expr;                  // postfix
  std::optional<std::string> Text;  // "=" and the normalised text
  std::string GetText() const { return Text ? *Text : std::string(); }
};

// ---------------------------------------------------------------------------------------------
// What the compiler and the evaluator ask of a sheet. Coordinates are grid coordinates.

// A read-only view of one cell; DisplayText must stay valid until the next ReadCell.
struct TFormulaCell {
  std::uint8_t Kind = cvEmpty;
  long double Value = 0;
  long double SecondValue = 0;
  std::int32_t RateId = -1;
  std::string_view DisplayText;
};

class TFormulaHost {
 public:
  virtual ~TFormulaHost() = default;

  // Modes and geometry.
  virtual int SheetReference() { return 1; }
  virtual int GridDrawMode() { return 0; }
  virtual bool RCGuideSwap() { return false; }
  virtual bool OnlyColRefer() { return false; }
  virtual int FixedRows() { return 1; }
  virtual int FixedCols() { return 1; }
  virtual int RowCount() = 0;
  virtual int RealColCount() = 0;

  // Cells and rows.
  virtual void ReadCell(int row, int col, TFormulaCell& cell) = 0;
  // The kinds and values of cells left..right of one row into kinds[0..right-left] and
  // values[...]: a range is read a row at a time, without the texts; second: the second value
  // in place of the value. Base: by ReadCell.
  virtual void ReadRowNumbers(int row, int left, int right, bool second, std::uint8_t* kinds, long double* values);
  // One cell's kind and number as ReadRowNumbers reads them, the number returned: one stored
  // for the caller to load at once waits for its store. Base: by ReadRowNumbers.
  virtual long double ReadNumber(int row, int col, std::uint8_t& kind);
  // The same down one column, rows top..bottom, with each row's flags into rowFlags[...].
  // Base: by ReadRowNumbers and RowFlags.
  virtual void ReadColumnNumbers(int top, int bottom, int col, bool second, std::uint8_t* kinds, long double* values,
                                 std::uint8_t* rowFlags);
  virtual std::uint8_t RowType(int /*row*/) { return 0; }
  virtual std::uint8_t RowFlags(int /*row*/) { return 0; }
  virtual int GetColumnKind(int /*col*/) { return 1; }
  virtual long double GetRateValue(int /*id*/) { return 0; }
  // The value of a named rate for a text cell of a simulation column (kind 3).
  virtual long double GetColumnRateValue(int col, int id) {
    return GetColumnKind(col) == 3 ? GetRateValue(id) : 0;
  }

  // The sheet a reference of the formula cell (row, col) with this mark reads; nullptr: this.
  virtual TFormulaHost* GetRefSheet(int /*row*/, int /*col*/, int /*mark*/) { return nullptr; }

  // Total rows (summation ranges): TTL is accepted in a total cell only; the placeholder
  // reference it compiles to is replaced by the total-range computation before evaluation.
  virtual bool IsTotalCell(int row, int col);
  // OnFormulaRange: a negative answer refuses the reference.
  virtual int FormulaRange(int /*row*/, int /*col*/, const TssRangeRecord& /*range*/) { return 0; }

  // Reference texts in the sheet's notation.
  virtual std::string CellReferenceText(int row, int col, int extra, int mark);
  virtual std::string GetColumnLetters(int index);

  // Current date and time as a day serial (TODAY, NOW, two-digit years).
  virtual long double CurrentDateTime();
  // Screen placeholders of the print-layout functions (TREE, TITLE, PAGE...).
  virtual std::string LayoutPlaceholderText(int /*function*/);
  virtual long double LayoutPlaceholderNumber(int /*function*/) { return 999; }

  // Whether a typed entry of this kind counts as no number where it stands (below).
  bool CountsAsNoNumber(int row, int col, std::uint8_t kind, int rateId);
};

// A number or summed-number column of a record sheet counts numbers only: there a typed text
// that names no rate, or a typed date, is shown apart and no sum or product takes it.
inline bool NoNumberKind(std::uint8_t kind, int rateId) { return (kind == cvText && rateId < 0) || kind == cvDate; }

// ---------------------------------------------------------------------------------------------
// Compiler.

// One reference of a compiled formula as written: enough to place it again in another row.
struct TCompiledRefUse {
  static constexpr int kOwnRow = std::numeric_limits<int>::min();
  int RowA = 0, RowB = 0;    // grid rows of the two parts (kOwnRow: the formula's own row)
  int Left = 0, Right = 0;   // grid columns of the two parts
  bool Range = false;
  std::uint8_t Mark = 0;
  int Index = 0;             // its slot in the reference list
  std::string Text;          // its normalised text
};

// The last compile of each column's formula. A level repeats a column's formula down its
// rows; the next row with the same text takes the kept tokens and text when each reference,
// placed again for that row, passes the sheet's check, lands on the same slot of the list and
// reads the same: what compiling the text there would give.
class TFormulaCompileMemo {
 public:
  struct TEntry {
    const TFormulaHost* Host = nullptr;
    std::string Body;
    int SheetReference = 0, GridDrawMode = 0, FixedRows = 0, FixedCols = 0;
    TExprArray Infix;
    std::string Normalised;
    std::vector<TCompiledRefUse> Uses;
  };
  TEntry* Find(int col);
  TEntry& Slot(int col);
  void Clear();

 private:
  std::vector<std::pair<int, TEntry>> entries_;  // a few columns hold formulas
};

// text: without its "="; expr receives the infix tokens (nullptr gives -1), refs the
// references, normalised "=" and the normalised text. 0 on success, else the 1-based
// position (in text) of the last character of the token where compiling stopped. With a
// memo (and expr and refs empty) a column's repeated formula is not scanned again.
int CompileCellFormula(TFormulaHost& sheet, int row, int col, std::string_view text,
                       std::string& normalised, TExprArray* expr, TssRefList& refs,
                       TFormulaCompileMemo* memo = nullptr);
void FoldUnaryMinus(TExprArray& expr);
void ToPostfix(const TExprArray& infix, TExprArray& postfix);  // appends

// Compiles "=..." into a formula (infix, folding, postfix; Text the normalised text).
// The formula is changed only on success. Same result as CompileCellFormula.
int CompileFormula(TFormulaHost& sheet, int row, int col, std::string_view formulaText,
                   TssFormula& formula);

int FindFunction(std::string_view name);
int FindComparison(std::string_view text);
bool CanFollow(char previous, char next);
int OperatorPrecedence(char kind);
std::string ColumnLetters(int n);  // data column number: 1 "A", 27 "AA", else "ZZ"

struct TOffsetBounds {
  int FirstCol = 0, FirstRow = 0, LastCol = 0, LastRow = 0;
};
// Copies a formula text with its references moved; -1 (out = "'" + text) when a reference
// leaves the bounds, 1 when a reference was moved, else 0.
int OffsetFormulaText(std::string_view text, std::string& out, int zeroRow, int rowOffset,
                      int colOffset, int gridDrawMode, TOffsetBounds bounds);

// ---------------------------------------------------------------------------------------------
// Evaluator.

// A value of the evaluation: kinds n s l d, e (error: Index the code), and while
// evaluating c r f p.
struct TFormulaValue {
  char Kind = 'n';
  std::uint8_t Flags = 0;
  std::int32_t Index = 0;
  long double Number = 0;
  std::string Text;
  bool Logical() const { return Number != 0; }
};

// Never throws for anything a formula or a cell holds: faults become error values.
void EvaluateFormula(const TssFormula& formula, int row, int col, TFormulaHost& sheet,
                     TFormulaValue& result);
