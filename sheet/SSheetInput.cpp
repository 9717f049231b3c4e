// Typed input: what a typed text is, and the compiling half of storing a formula.
#include "sheet/SSheetRecalc.h"

#include "foundation/NumberText.h"
#include "platform/DateTime.h"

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

int CompileAndRegister(TssFormulaEngine& engine, TssEngineHost& host, int row, int col,
                       std::string_view text, const std::optional<std::string>& inputText,
                       TssFormula& formula, bool& textChanged) {
  textChanged = false;
  try {
    const std::string_view body = text.empty() ? text : text.substr(1);
    std::string normalised;
    TExprArray infix;
    TssRefList refs;
    const int p = CompileCellFormula(host, row, col, body, normalised, &infix, refs);
    if (p != 0) {
      // Ending in an operator or an opening character: the user may be pointing.
      if (p == static_cast<int>(text.size()) && !text.empty() && text[0] == '=' &&
          std::strchr("(,&*+-/^<=>", text.back()) != nullptr)
        return ieIncomplete;
      return ieOther;
    }
    if (engine.RefsReachCell(refs, row, col)) return ieCircular;
    FoldUnaryMinus(infix);
    TExprArray postfix;
    ToPostfix(infix, postfix);
    formula.Expr = std::move(postfix);
    formula.RefList = std::move(refs);
    engine.Register(row, col, formula.RefList);
    const std::string stored = inputText ? *inputText : normalised;
    textChanged = !formula.Text || *formula.Text != stored;
    formula.Text = stored;
    return ieNone;
  } catch (const std::exception&) {
    return ieOther;
  }
}
