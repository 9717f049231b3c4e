// Typed input: what a typed text is, and the compiling half of storing a formula.
#include "sheet/SSheetRecalc.h"

#include "sheet/SSheet.h"
#include "sheet/SSheetDisplay.h"
#include "sheet/SSheetFileRecords.h"
#include "sheet/RowTypes.h"
#include "sheet/SSheetQuickInput.h"

#include "foundation/NumberText.h"
#include "platform/DateTime.h"
#include "platform/Log.h"

#include <cstring>

namespace {

bool SameIgnoringCase(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

TssCellInput ClassifyAfterRate(std::string_view text, std::optional<std::string> inputText) {
  TssCellInput in;
  in.InputText = std::move(inputText);
  in.Text = std::string(text);
  if (text.empty() || text[0] == '\'') return in;  // forced text keeps its "'"
  const TParsedNumber number = ParseNumberText(text);
  if (number.IsNumber) {
    in.Class = TssInputClass::Number;
    in.Number = number.Value;
    return in;
  }
  if (text[0] == '+' || text[0] == '-' || text[0] == '=') {
    in.Class = TssInputClass::Formula;
    if (text[0] == '+') {
      in.Text[0] = '=';
    } else if (text[0] == '-') {
      in.Text.insert(in.Text.begin(), '=');
    }
    return in;
  }
  if (SameIgnoringCase(text, "TRUE") || SameIgnoringCase(text, "FALSE")) {
    in.Class = TssInputClass::Logical;
    in.Number = SameIgnoringCase(text, "TRUE") ? 1 : 0;
    return in;
  }
  if (const auto date = vela::ParseShortDate(text)) {
    in.Class = TssInputClass::Date;
    in.Number = *date;
  }
  return in;
}

TssQuickInput QuickInputClass(std::string_view text, long double& number) {
  if (text.empty()) return TssQuickInput::General;
  const char c = text[0];
  if (c == '=') return TssQuickInput::Formula;
  // Numbers and dates begin with a blank, a sign, a currency mark, a digit or a two-byte
  // character; only TRUE and FALSE begin with a letter.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    const char upper = static_cast<char>(c & ~0x20);
    return upper == 'T' || upper == 'F' ? TssQuickInput::General : TssQuickInput::Text;
  }
  return ReadWholeNumberText(text, number) ? TssQuickInput::WholeNumber : TssQuickInput::General;
}

int CompileAndRegister(TssFormulaEngine& engine, TssEngineHost& host, int row, int col,
                       std::string_view text, const std::optional<std::string>& inputText,
                       TssFormula& formula, bool& textChanged) {
  textChanged = false;
  try {
    const std::string_view body = text.empty() ? text : text.substr(1);
    std::string normalised;
    TExprArray infix;
    TssRefList refs;
    const int p = CompileCellFormula(host, row, col, body, normalised, &infix, refs, &engine.CompileMemo());
    if (p != 0) {
      // Ending in an operator or an opening character: the user may be pointing.
      if (p == static_cast<int>(text.size()) && !text.empty() && text[0] == '=' &&
          std::strchr("(,&*+-/^<=>", text.back()) != nullptr)
        return ieIncomplete;
      return ieOther;
    }
    if (engine.RefsReachCell(refs, row, col)) return ieCircular;
    formula.Expr = engine.Postfix(col, infix);
    formula.RefList = std::move(refs);
    formula.RefList.ShrinkToFit();
    engine.Register(row, col, formula.RefList);
    // What the cell keeps: the entry text when there is one.
    if (inputText) normalised = *inputText;
    textChanged = !formula.Text || *formula.Text != normalised;
    if (textChanged) formula.Text = std::move(normalised);
    return ieNone;
  } catch (const std::exception&) {
    return ieOther;
  }
}

namespace {
// entry: the text the cell will keep (nullopt: one the setter makes, always short).
template <class Set>
bool StoreSequence(TSpreadSheet& sheet, int row, int col, bool recalc, TOptText entry, Set&& set) {
  sheet.SetInputError(0);
  if (entry && !sheet.EntryTextFits(*entry)) return false;
  // A cell the entry makes has no formula to clear.
  TssCell* found = sheet.Cells().FindCell(row, col);
  if (found) sheet.ClearCellFormula(row, col);
  TssCell& cell = found ? *found : sheet.ForceCell(row, col);
  set(cell);
  // A recalculation may reach the cell again: only without one is it surely still there.
  if (recalc) sheet.RecalcEntered(row, col);
  sheet.UpdateRowType(row, recalc ? nullptr : &cell);
  sheet.CellChanged(row, col);
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The sheet's side

bool TSpreadSheet::InputCellText(int row, int col, const std::string& text, bool recalc) {
  if (row < FixedRows() || col < FixedCols()) return false;
  if (GridDrawMode() == 1 && !text.empty()) {
    if (IsRowBlank(row, 2))
      ApplyRowColumnFormulas(row, col);
    else
      RestoreColumnFormulas(row, col);
  }
  if (!EnterCellText(row, col, text, recalc)) return false;
  KeepCellUndo(row, col);
  return true;
}

namespace {
// The general classification: a text the quick one leaves, or one an update handler gave.
[[gnu::noinline]] bool EnterClassified(TSpreadSheet& s, int row, int col, const std::string& text, bool recalc) {
  // The column formula counts only for ".".
  const TssCellInput in =
      ClassifyCellInput(text, text == "." ? s.GetColumnFormula(col) : std::string(), s.GetColumnKind(col) == 3,
                        [&](std::string_view name) { return s.FindColumnRateId(col, std::string(name)); });
  const TOptText input = in.InputText ? TOptText(*in.InputText) : std::nullopt;
  switch (in.Class) {
    case TssInputClass::Clear:
      s.ClearCell(row, col, true, false);
      return true;
    case TssInputClass::Number:
      // Digits that are the number's own plain text are kept as typed rather than made again.
      if (!input && IsWholeNumberText(in.Number, in.Text)) return s.SetCellNumber(row, col, recalc, in.Text, in.Number);
      return s.SetCellNumber(row, col, recalc, input, in.Number);
    case TssInputClass::Formula:
      return s.SetCellFormula(row, col, recalc, input, in.Text);
    case TssInputClass::Logical:
      return s.SetCellLogical(row, col, recalc, input, in.Number != 0);
    case TssInputClass::Date:
      return s.SetCellDate(row, col, recalc, input, in.Text);
    default:
      return s.SetCellText(row, col, recalc, input, in.Text, in.RateId);
  }
}
}  // namespace

bool TSpreadSheet::EnterCellText(int row, int col, const std::string& typed, bool recalc) {
  fInputError = 0;
  if (OnUpdateCells) {
    bool status = true;
    std::string updated = typed;
    updated = OnUpdateCells(this, row, col, updated, ucEntry, status);
    if (!status) return false;
    return EnterClassified(*this, row, col, updated, recalc);
  }
  if (GetColumnKind(col) != 3) {
    long double number = 0;
    switch (QuickInputClass(typed, number)) {
      case TssQuickInput::Text:
        return SetCellText(row, col, recalc, std::nullopt, typed, -1);
      case TssQuickInput::Formula:
        return SetCellFormula(row, col, recalc, std::nullopt, typed);
      case TssQuickInput::WholeNumber:
        // SetCellNumber, with what the classification has read of the digits.
        return StoreSequence(*this, row, col, recalc, typed,
                             [&](TssCell& c) { c.SetWholeNumber(row, col, typed, number); });
      case TssQuickInput::General:
        break;
    }
  }
  return EnterClassified(*this, row, col, typed, recalc);
}

bool TSpreadSheet::EntryTextFits(std::string_view entryText) {
  if (entryText.size() <= kSheetTextLimit) return true;
  fInputError = ieOther;
  return false;
}

// A row whose formula cells were cleared computes again, as a new row does, once it is given
// a value: its empty cells take their column formulas. Owner and total rows get theirs from
// elsewhere.
void TSpreadSheet::RestoreColumnFormulas(int row, int exceptCol) {
  if (!HasColumnFormulas()) return;
  const int type = GetRowType(row);
  if (IsOwnerRowType(type) || IsTotalRowType(type)) return;
  std::vector<int> cols;
  for (int c = FixedCols(); c < RealColCount(); ++c) {
    if (c == exceptCol || !HasColumnFormula(c)) continue;
    // An emptied cell that is not freed yet holds an empty text.
    const TssCell* cell = fStore.FindCell(row, c);
    if (!cell || cell->GetInputText().empty()) cols.push_back(c);
  }
  if (cols.empty()) return;
  TakeEntryStepOver(row, exceptCol, cols);
  for (int c : cols) EnterColumnFormula(row, c);
}

// "." takes the column's formula; a cell that refuses it is left empty, without an error.
void TSpreadSheet::EnterColumnFormula(int row, int col) {
  if (EnterCellText(row, col, ".", true)) return;
  ClearCell(row, col, true, false);
  fInputError = 0;
}

// The typed cell's one-cell step becomes a range step that holds the cells the entry fills
// besides, so that an undo takes them back with it.
void TSpreadSheet::TakeEntryStepOver(int row, int col, const std::vector<int>& alsoCols) {
  TUndoRedoCtrl* ctrl = fUndoRedoCtrl;
  if (!ctrl || ctrl->Kind() != ukCellEdit || ctrl->Sheet() != static_cast<TUndoSheetLink*>(this) ||
      ctrl->EditRow() != row || ctrl->EditCol() != col)
    return;
  try {
    BeginRangeUndo({FixedCols(), row, RealColCount() - 1, row}, true);
  } catch (const std::exception&) {
    vela::LogCaught(lcSheet(), "undo step of an entry not begun");
    return;
  }
  constexpr std::uint16_t kUndoEntry = PlaneTag(skCellEntry, TTagPlane::Undo);
  WriteUndoRecord(kUndoEntry, row, col);
  for (int c : alsoCols) WriteUndoRecord(kUndoEntry, row, c);
  EndUndo(false);
}

void TSpreadSheet::ApplyRowColumnFormulas(int row, int exceptCol) {
  for (int c = FixedCols(); c < RealColCount(); ++c)
    if (c != exceptCol && HasColumnFormula(c)) EnterColumnFormula(row, c);
}


bool TSpreadSheet::SetCellNumber(int row, int col, bool recalc, TOptText inputText, long double x) {
  return StoreSequence(*this, row, col, recalc, inputText, [&](TssCell& c) { c.SetNumber(row, col, inputText, x); });
}

bool TSpreadSheet::SetCellText(int row, int col, bool recalc, TOptText inputText, std::string_view text, int rateId) {
  return StoreSequence(*this, row, col, recalc, inputText.value_or(text),
                       [&](TssCell& c) { c.SetString(row, col, inputText, text, rateId); });
}

bool TSpreadSheet::SetCellDate(int row, int col, bool recalc, TOptText inputText, std::string_view text) {
  return StoreSequence(*this, row, col, recalc, inputText.value_or(text),
                       [&](TssCell& c) { c.SetDate(row, col, inputText, text); });
}

bool TSpreadSheet::SetCellLogical(int row, int col, bool recalc, TOptText inputText, bool b) {
  return StoreSequence(*this, row, col, recalc, inputText, [&](TssCell& c) { c.SetLogical(row, col, inputText, b); });
}

bool TSpreadSheet::SetCellFormula(int row, int col, bool recalc, TOptText inputText, std::string_view text) {
  fInputError = 0;
  const bool existed = fStore.FindCell(row, col) != nullptr;
  TssCell& c = ForceCell(row, col);
  const bool wasFormula = c.IsFormulaCell() && c.Formula;
  if (!wasFormula) c.Formula = std::make_unique<TssFormula>();
  std::optional<std::string> input;
  if (inputText) input = std::string(*inputText);
  bool textChanged = false;
  fInputError = CompileAndRegister(fEngine, *this, row, col, text, input, *c.Formula, textChanged);
  if (fInputError != 0) {
    // The cell keeps what it had.
    if (!wasFormula) c.Formula.reset();
    if (!existed) fStore.DropCellIfEmpty(row, col);
    return false;
  }
  if (textChanged) c.MarkChanged(ccEntry);
  if (Loading()) {
    // The load's closing recalculation evaluates it; until then it counts as a formula cell
    // for the circle test of the formulas entered after it.
    c.Kind = cvFormulaNumber;
    RecalcEntered(row, col);
  } else {
    c.Kind = cvEmpty;
    RecalcCell(row, col);
    if (recalc) RecalcDependents(row, col, true);
  }
  UpdateRowType(row, Loading() ? &c : nullptr);
  CellChanged(row, col);
  return true;
}

bool TSpreadSheet::SetCellError(int row, int col, int kind, std::string_view text) {
  fInputError = 0;
  std::string t(text);
  if (!t.empty() && t[0] == '=') t.insert(t.begin(), '\'');
  // What the file keeps is the entry text: kind 14 without its leading "'".
  const std::string_view entry = kind == cvError && !t.empty() && t[0] == '\'' ? std::string_view(t).substr(1) : t;
  if (!EntryTextFits(entry)) return false;
  ClearCellFormula(row, col);
  TssCell& c = ForceCell(row, col);
  c.SetErrorText(row, col, kind, t);
  UpdateRowType(row, &c);
  CellChanged(row, col);
  return true;
}

void TSpreadSheet::SetCellSecondValue(int row, int col, bool recalc, long double x) {
  TssCell& c = ForceCell(row, col);
  c.SetSecondValue(x);
  if (recalc) RecalcMarkedDependents(row, col, true, rmSecond);
  CellChanged(row, col);
}

void TSpreadSheet::SetCellStyle(int row, int col, bool force, int style) {
  if (style < 0) return;
  TssCell* c = force ? &ForceCell(row, col) : fStore.FindCell(row, col);
  if (!c) return;
  c->StyleIndex = style;
  // An empty cell with a style of its own is kept and written, as after TssCell::SetStyle.
  if (c->Kind == cvEmpty && style != GetDefaultStyle(row, col)) c->Kind = cvSecondOnly;
}
