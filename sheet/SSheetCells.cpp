// One cell: setters that report real changes, texts and style getters.
#include "sheet/SSheetCells.h"

#include "foundation/GridCtrl.h"
#include "foundation/NumberText.h"
#include "platform/DateTime.h"
#include "sheet/SSheetDisplay.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Lets the getters return a reference even when no text is stored.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

// A missing text is not the same as an empty one, so storing "" in a cell without text counts as a
// change.
bool SameText(const std::optional<std::string>& stored, std::string_view text) {
  return stored && *stored == text;
}

// The first number format from index 1 on that shows a date or a time; 0 when none.
int FirstDateFormat(const TGridCtrl& ctrl) {
  static constexpr std::array<std::string_view, 9> kMarks{"dd", "mm", "yy", "ss", "hh", "AM", "PM", "h:m", "m:s"};
  const auto& formats = ctrl.FormatList();
  // Index 0 is left out because 0 is the answer for "none", and SetDate asks when the cell's
  // format is 0 already.
  for (std::size_t i = 1; i < formats.size(); ++i) {
    for (std::string_view mark : kMarks)
      if (formats[i].find(mark) != std::string::npos) return static_cast<int>(i);
  }
  return 0;
}

// The kinds FormatCellValue shows by their text, whatever the format.
bool ShownAsText(std::uint8_t kind) {
  return kind == cvEmpty || kind == cvText || kind == cvFormulaText || kind == cvFormulaError;
}

// A text such a kind shows as it stands: neither a column formula's "." nor a leading "'".
bool ShowsItself(const std::string& text) { return text.empty() || (text[0] != '\'' && text != "."); }

}  // namespace

// Null without an owner or a grid control. The style getters then fall back to fixed defaults, and
// ChangeFormat and SetLines refuse.
TGridCtrl* TssCell::Ctrl() const { return Owner ? Owner->Host().HostGridCtrl() : nullptr; }

void TssCell::MarkChanged(std::uint8_t bits) {
  // Clearing works in every state, while bits are set just when the owner is tracking changes.
  if (bits == 0)
    Changed = 0;
  else if (Owner && Owner->Tracking)
    Changed |= bits;
}

// DisplayText is kept just when it differs from Text, so a cell shown as entered holds no second
// string. Callers pass a copy of the display text taken before they changed anything; a reference
// would not do, as DisplayText is replaced here.
void TssCell::RefreshDisplayText(int row, int col, const std::string& oldDisplay) {
  TssStoreHost* host = Owner ? &Owner->Host() : nullptr;
  // A kind shown by its text, with neither a column formula's "." nor a leading "'" to
  // resolve, shows its text as it stands; so does a whole number in a General format whose
  // text is its digits.
  const std::string& own = GetText();
  const bool asText = ShownAsText(Kind) && ShowsItself(own);
  const bool asDigits = (Kind == cvNumber || Kind == cvFormulaNumber) && IsWholeNumberText(Value, own) &&
                        IsGeneralFormat(GetFormatText());
  if (asText || asDigits) {
    DisplayText.reset();
    if (host && oldDisplay != own) host->DisplayTextChanged(row, col);
    return;
  }
  // The leading "'" stays while the host draws entries. Without a host the percent view counts as
  // on.
  const std::string text = GetResolvedText(col, host && host->EntryDrawing());
  std::string shown = FormatCellValue(GetFormatText(), Kind, Value, text, !host || host->PercentView());
  if (shown != GetText()) {
    DisplayText = std::make_unique<std::string>(std::move(shown));
    if (host) host->DisplayTextChanged(row, col);
  } else {
    DisplayText.reset();
    if (host && oldDisplay != shown) host->DisplayTextChanged(row, col);
  }
}

bool TssCell::AssignText(std::string_view text) {
  if (SameText(Text, text)) return false;
  if (Text)
    Text->assign(text);
  else
    Text.emplace(text);
  return true;
}

// A stored content changed when its text, kind or value did: a number turned into the same
// text still changes what formulas read.
bool TssCell::SetNumber(int row, int col, TOptText inputText, long double x) {
  const long double r = RoundByCode(RoundCode, x);
  // Nothing changes if the stored number equals x and rounding leaves x as it is. The input text
  // is not compared, so entering 1.0 over 1 keeps the text "1".
  if (Kind == cvNumber && Value == x && r == Value) return false;
  const std::string old = GetDisplayText();
  const bool changed = Kind != cvNumber || Value != r;
  Kind = cvNumber;
  // The text keeps the unrounded number and Value the rounded one. Where the code turns 1.26 into
  // 1.3, the text made from x still has both decimals for a later SetRoundCode.
  const bool textChanged = inputText ? AssignText(*inputText) : AssignText(FloatToPlainText(x));
  Value = r;
  RateId = -1;
  if (changed || textChanged) MarkChanged(ccEntry);
  RefreshDisplayText(row, col, old);
  return changed || textChanged;
}

// digits must be the text of x, since both are stored without a comparison.
bool TssCell::SetWholeNumber(int row, int col, std::string_view digits, long double x) {
  // A cell made for the entry: nothing to compare, to round or to read again.
  if (Kind != cvEmpty || Text || DisplayText || RoundCode != 0) return SetNumber(row, col, digits, x);
  Kind = cvNumber;
  Text.emplace(digits);
  Value = x;
  RateId = -1;
  MarkChanged(ccEntry);
  // In a General format the digits are shown as they are, so telling the host is enough and no
  // formatted text is made.
  if (!IsGeneralFormat(GetFormatText())) {
    RefreshDisplayText(row, col, EmptyText());
  } else if (Owner) {
    Owner->Host().DisplayTextChanged(row, col);
  }
  return true;
}

bool TssCell::SetString(int row, int col, TOptText inputText, TOptText text, int rateId) {
  const std::string_view t = text.value_or(std::string_view());
  if (Kind == cvEmpty && !Text && !DisplayText) {
    // A cell made for the entry: nothing shown before, nothing to compare.
    Kind = cvText;
    Text.emplace(inputText ? *inputText : t);
    Value = 0;
    RateId = rateId;
    MarkChanged(ccEntry);
    // What RefreshDisplayText does for a text shown as it stands, nothing shown before.
    if (!ShowsItself(*Text))
      RefreshDisplayText(row, col, EmptyText());
    else if (Owner && !Text->empty())
      Owner->Host().DisplayTextChanged(row, col);
    return true;
  }
  // An error cell that already holds this text stays an error; entering the text again does not
  // turn it into plain text.
  if ((Kind == cvError || Kind == cvRef) && SameText(Text, t)) return false;
  const std::string old = GetDisplayText();
  const bool changed = Kind != cvText || Value != 0 || RateId != rateId;
  Kind = cvText;
  const bool textChanged = AssignText(inputText ? *inputText : t);
  Value = 0;
  RateId = rateId;
  if (changed || textChanged) MarkChanged(ccEntry);
  RefreshDisplayText(row, col, old);
  return changed || textChanged;
}

bool TssCell::SetLogical(int row, int col, TOptText inputText, bool b) {
  if (Kind == cvLogical && (Value != 0) == b) return false;
  const std::string old = GetDisplayText();
  Kind = cvLogical;
  AssignText(inputText ? *inputText : std::string_view(b ? "TRUE" : "FALSE"));
  Value = b ? 1 : 0;
  RateId = -1;
  MarkChanged(ccEntry);
  RefreshDisplayText(row, col, old);
  return true;
}

bool TssCell::SetDate(int row, int col, TOptText inputText, std::string_view text) {
  if (Kind == cvDate && SameText(Text, text)) return false;
  const std::string old = GetDisplayText();
  Kind = cvDate;
  AssignText(inputText ? *inputText : text);
  // Value is 0 when the text cannot be read as a date, and the kind is cvDate all the same.
  Value = vela::ParseShortDate(text).value_or(0);
  RateId = -1;
  MarkChanged(ccEntry);
  // A date in a General cell takes the first date format; without one the text still refreshes.
  TGridCtrl* ctrl = Ctrl();
  // ChangeFormat refreshes the display text itself when it succeeds, so the refresh here serves
  // the cases where it is not asked or refuses.
  if (!ctrl || GetFormatIndex() != 0 || !ChangeFormat(row, col, FirstDateFormat(*ctrl))) RefreshDisplayText(row, col, old);
  return true;
}

bool TssCell::SetErrorText(int row, int col, int kind, std::string_view text) {
  // cvError and cvRef count as equal here: with the same text the kind stays as it was, whatever
  // was passed.
  if ((Kind == cvError || Kind == cvRef) && SameText(Text, text)) return false;
  const std::string old = GetDisplayText();
  Kind = static_cast<std::uint8_t>(kind);
  AssignText(text);
  Value = 0;
  RateId = -1;
  MarkChanged(ccEntry);
  RefreshDisplayText(row, col, old);
  return true;
}

bool TssCell::SetSecondValue(long double x) {
  if (SecondValue == x) return false;
  SecondValue = x;
  // The cell stops counting as empty, though it has no text.
  if (Kind == cvEmpty) Kind = cvSecondOnly;
  MarkChanged(ccEntry);
  return true;
}

// A code that differs is stored and marked in every case, even where false is returned. The result
// tells whether the value was rounded again or the formula sent for recalculation.
bool TssCell::SetRoundCode(int row, int col, int code) {
  const auto c = static_cast<std::int8_t>(code);
  if (c == RoundCode) return false;
  const std::string old = GetDisplayText();
  RoundCode = c;
  MarkChanged(ccRound);
  switch (Kind) {
    case cvNumber: {
      // The number is read again from the text, since Value may have lost digits to the earlier
      // code: a 1.3 made from "1.26" can become 1.26 again.
      const TParsedNumber parsed = ParseNumberText(GetResolvedText(col, true));
      if (!parsed.IsNumber) return false;
      Value = RoundByCode(c, parsed.Value);
      MarkChanged(ccValue);
      RefreshDisplayText(row, col, old);
      return true;
    }
    case cvFormulaNumber:
      if (Owner) Owner->Host().RecalcCell(row, col);
      return true;
    case cvEmpty:
      Kind = cvSecondOnly;
      return false;
    default:
      return false;
  }
}

bool TssCell::SetStyle(int index) {
  if (StyleIndex == index) return false;
  TakeStyle(index);
  return true;
}

void TssCell::TakeStyle(int index) {
  StyleIndex = index;
  if (Kind == cvEmpty) Kind = cvSecondOnly;
  MarkChanged(ccStyle);
}

bool TssCell::ChangeFormat(int row, int col, int formatIndex) {
  TGridCtrl* ctrl = Ctrl();
  if (!ctrl) return false;
  const std::string old = GetDisplayText();
  // SetFormatIndex works on a copy of the style index, which the cell takes over on success, so a
  // refusal leaves the cell as it was.
  int index = StyleIndex;
  if (!ctrl->SetFormatIndex(index, formatIndex)) return false;
  TakeStyle(index);
  // A cell of kind cvSecondOnly has no main value to format.
  if (Kind != cvSecondOnly) RefreshDisplayText(row, col, old);
  return true;
}

bool TssCell::SetLines(const TLineRecord& lines) {
  TGridCtrl* ctrl = Ctrl();
  if (!ctrl) return false;
  int index = StyleIndex;
  if (!ctrl->SetLines(index, lines)) return false;
  TakeStyle(index);
  return true;
}

std::uint8_t TssCell::GetBlobKind(int row) const {
  // Bit 0x10 on top of the kind says that the formula reads outside its own row, so the kinds must
  // stay below 0x10.
  return static_cast<std::uint8_t>(Kind + (FormulaLeavesRow(row, row) ? 0x10 : 0));
}

bool TssCell::FormulaLeavesRow(int firstRow, int lastRow) const {
  // Relies on the formula kinds being numbered in one run from cvFormulaNumber to cvFormulaDate.
  if (Kind < cvFormulaNumber || Kind > cvFormulaDate || !Formula) return false;
  const std::string text = Formula->GetText();
  if (text.empty() || text[0] != '=') return false;
  std::string head = text.substr(0, 4);
  for (char& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // A formula that begins with a total is not reported although it reads other rows; =ttl in small
  // letters counts too.
  if (head == "=TTL") return false;
  // One reference that reaches above firstRow or below lastRow is enough: for row 5 a range 4..5
  // leaves it.
  for (const TssRefItem& ref : Formula->RefList.Items())
    if (ref.Top < firstRow || ref.Bottom > lastRow) return true;
  return false;
}

// Only function tokens count: references and argument counts carry other numbers there.
bool TssCell::UsesFunction(int index) const {
  if (!Formula) return false;
  const TExprArray& expr = Formula->Expr;
  for (int i = 0; i < expr.Count(); ++i) {
    const char kind = expr.KindAt(i);
    if ((kind == 'f' || kind == 'w') && expr.IndexAt(i) == index) return true;
  }
  return false;
}

bool TssCell::FindFunctionColumn(int index, int& col) const {
  // The result can be true with col still -1, when the function is used but the formula has no
  // references. Otherwise col comes from the formula's first reference, wherever the function
  // stands.
  col = -1;
  if (!UsesFunction(index)) return false;
  if (Formula->RefList.Count() > 0) col = Formula->RefList[0].Left;
  return true;
}

const std::string& TssCell::GetText() const { return Text ? *Text : EmptyText(); }

const std::string& TssCell::GetInputText() const {
  // A formula cell answers with the formula's source, even if that is empty, and not with its
  // result.
  if (IsFormulaCell() && Formula) return Formula->Text ? *Formula->Text : EmptyText();
  return GetText();
}

const std::string& TssCell::GetDisplayText() const { return DisplayText ? *DisplayText : GetText(); }

std::string TssCell::GetEntryText() const {
  if (Kind == cvError) {
    const std::string& t = GetText();
    return !t.empty() && t[0] == '\'' ? t.substr(1) : t;
  }
  return GetInputText();
}

std::string TssCell::GetResolvedText(int col, bool keepQuote) const {
  std::string t = GetText();
  // A lone "." stands for the column's formula. It stays "." when the cell has no owner or the
  // column no formula.
  if (t == "." && Owner) {
    std::string formula = Owner->Host().GetColumnFormula(col);
    if (!formula.empty()) t = std::move(formula);
  }
  // This comes after the "." is resolved, so a quote in front of the column's formula goes as
  // well.
  if (!keepQuote && !t.empty() && t[0] == '\'') t.erase(0, 1);
  return t;
}

std::string TssCell::GetResolvedInputText(int col) const {
  std::string t = GetEntryText();
  if (t == "." && Owner) {
    std::string formula = Owner->Host().GetColumnFormula(col);
    if (!formula.empty()) t = std::move(formula);
  }
  return t;
}

std::string TssCell::GetValueText() const {
  switch (Kind) {
    case cvNumber:
    case cvFormulaNumber:
      return ValueToText(cvNumber, Value, {});
    case cvText:
      return GetText() == "." ? GetDisplayText() : GetText();
    case cvLogical:
    case cvFormulaText:
    case cvFormulaLogical:
      return GetDisplayText();
    case cvDate:
    case cvFormulaDate:
      return ValueToText(cvDate, Value, {});
    default:
      return {};
  }
}

std::string TssCell::GetSearchText() const {
  switch (Kind) {
    case cvFormulaError:
    case cvError:
      return "!ERROR";
    case cvRef:
      return "!REF";
    default:
      return GetValueText();
  }
}

std::string TssCell::GetStoreValueText() const {
  const auto rateText = [&] { return "%ID" + std::to_string(RateId); };
  switch (Kind) {
    case cvNumber: {
      // An empty result says that the stored text already gives the number. A text "1.26" with the
      // value 1.3 gives "1.3".
      std::string t = ValueToText(cvNumber, Value, {});
      return t == GetText() ? std::string() : t;
    }
    case cvText:
      // A text tied to a rate is stored by the rate's id, such as "%ID12" for id 12.
      return RateId >= 0 ? rateText() : std::string();
    case cvFormulaText:
      return RateId >= 0 ? rateText() : GetDisplayText();
    case cvFormulaNumber:
    case cvFormulaLogical:
    case cvFormulaDate:
      return GetValueText();
    case cvFormulaError:
    case cvError:
    case cvRef:
      return GetSearchText();
    default:
      return {};
  }
}

TColor TssCell::GetTextColor() const { return Ctrl() ? Ctrl()->GetTextColor(StyleIndex) : 0; }
std::string TssCell::GetFontName() const { return Ctrl() ? Ctrl()->GetFontName(StyleIndex) : DefaultFontName(); }
int TssCell::GetFontSize() const { return Ctrl() ? Ctrl()->GetFontSize(StyleIndex) : 10; }
std::uint8_t TssCell::GetFontStyleCode() const {
  return Ctrl() ? static_cast<std::uint8_t>(Ctrl()->GetFontStyle(StyleIndex)) : 0;
}
int TssCell::GetJustification() const { return Ctrl() ? Ctrl()->GetJustify(StyleIndex) : 0x20; }
int TssCell::GetFormatIndex() const { return Ctrl() ? Ctrl()->GetFormatIndex(StyleIndex) : 0; }
const std::string& TssCell::GetFormatText() const {
  return Ctrl() ? Ctrl()->GetFormatText(StyleIndex) : DefaultFormatName();
}
int TssCell::GetIndent() const { return Ctrl() ? Ctrl()->GetIndent(StyleIndex) : 0; }
int TssCell::GetBitInfo() const { return Ctrl() ? Ctrl()->GetBitInfo(StyleIndex) : 0; }
TLineRecord TssCell::GetLines() const { return Ctrl() ? Ctrl()->GetLines(StyleIndex) : TLineRecord{}; }

void TssCell::GetBackground(TColor& backColor, TColor& styleColor, std::uint8_t& backStyle) const {
  const TBackground b = Ctrl() ? Ctrl()->GetBackground(StyleIndex) : TBackground{};
  backColor = b.Color;
  styleColor = b.StyleColor;
  backStyle = b.Style;
}

// Bit 0x10 of the style's bit info locks the cell; without a grid control nothing is locked.
bool TssCell::IsEditable() const { return !Ctrl() || (Ctrl()->GetBitInfo(StyleIndex) & 0x10) == 0; }

// ---------------------------------------------------------------------------------------------

TssCellView::TssCellView(const TssCell* stored, TssCellStore* owner, int roundCode, int style)
    : stored_(stored) {
  // For a missing cell the view makes an empty one of its own, with the round code and style
  // handed in. The owner goes along so that the style getters still reach the grid control.
  if (!stored_) {
    empty_.emplace(owner);
    empty_->RoundCode = static_cast<std::int8_t>(roundCode);
    empty_->StyleIndex = style;
  }
}

static TGridCtrl* ColumnCtrl(const TssColumn& c) { return c.Owner ? c.Owner->Host().HostGridCtrl() : nullptr; }

std::string TssColumn::GetFontName() const {
  TGridCtrl* ctrl = ColumnCtrl(*this);
  return ctrl ? ctrl->GetFontName(StyleIndex) : DefaultFontName();
}

std::string TssColumn::GetFormatText() const {
  TGridCtrl* ctrl = ColumnCtrl(*this);
  return ctrl ? ctrl->GetFormatText(StyleIndex) : DefaultFormatName();
}

TLineRecord TssColumn::GetLines() const {
  TGridCtrl* ctrl = ColumnCtrl(*this);
  return ctrl ? ctrl->GetLines(StyleIndex) : TLineRecord{};
}

bool TssColumn::SetLines(const TLineRecord& lines) {
  TGridCtrl* ctrl = ColumnCtrl(*this);
  if (!ctrl) return false;
  // As with a cell, the style index is taken over on success alone, but here no change bits are
  // set.
  int index = StyleIndex;
  if (!ctrl->SetLines(index, lines)) return false;
  StyleIndex = index;
  return true;
}
