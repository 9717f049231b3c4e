// What a field of delimited text becomes as typed input.
#include "sheet/SheetTextFields.h"

#include "foundation/NumberText.h"
#include "platform/NumText.h"
#include "sheet/SSheetRecalc.h"

std::string ImportFieldValue(const TAreaField& field, bool columnHasFormula) {
  const std::string& t = field.Text;
  if (t.empty()) return t;
  if (!field.Quoted) {
    if (t == ".") return t;
    if (std::optional<std::string> plain = PlainNumberText(t)) return *plain;
    // Typing takes no exponent form; the value is kept in plain digits.
    if (std::optional<std::string> plain = ExpandExponentText(t)) return *plain;
    return t;
  }
  // Typed input decides what a text is; a quoted field is text, so whatever typing would take
  // for a value keeps its "'".
  const bool forced = t[0] == '\'' || (t == "." && columnHasFormula) ||
                      ClassifyAfterRate(t, std::nullopt).Class != TssInputClass::Text;
  if (!forced) return t;
  std::string out(1, '\'');
  out += t;
  return out;
}

std::string NumberFieldText(std::string_view input, long double value) {
  std::optional<std::string> exact = PlainNumberText(input);
  if (!exact) exact = ExpandExponentText(input);
  if (exact) {
    const std::optional<long double> typed = vela::ParseFloatText(*exact);
    if (typed && *typed == value) return *exact;
  }
  for (int precision = 15; precision <= 21; ++precision) {
    const std::string t = vela::GeneralFloatText(value, precision);
    const std::optional<long double> back = vela::ParseFloatText(t);
    if (!back || *back != value) continue;
    if (t.find('E') == std::string::npos) return t;
    return ExpandExponentText(t).value_or(t);
  }
  return FloatToPlainText(value);
}
