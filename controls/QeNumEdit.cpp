// The number edit: its value text, key and paste filters, and painting.
#include "controls/QeNumEdit.h"

#include "platform/NumText.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <stdexcept>

namespace {

// TColor to QColor: system colours through the palette, others as 0x00BBGGRR.
QColor PaintColor(std::uint32_t c, const QPalette& pal) {
  // With the high bit set, the low byte is an index of a system colour and no colour part. An
  // index not listed here shows as the window colour.
  if (c & 0x80000000u) {
    switch (c & 0xFF) {
      case 0x05: return pal.color(QPalette::Base);
      case 0x08: return pal.color(QPalette::Text);
      case 0x0D: return pal.color(QPalette::Highlight);
      case 0x0E: return pal.color(QPalette::HighlightedText);
      case 0x0F: return pal.color(QPalette::Button);
      case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
      default: return pal.color(QPalette::Window);
    }
  }
  // The low byte is the red part, so 0x0000FF comes out as red.
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest start of s that code page 932 holds, as Shift-JIS.
std::string SjisPrefix(const QString& s) {
  // The whole text is tried first. Only when that fails does the loop convert one character at a
  // time, to find where the first one without a Shift-JIS form stands.
  if (auto all = vela::QStringToSjisChecked(s)) return *all;
  std::string out;
  for (qsizetype i = 0; i < s.size();) {
    // A surrogate pair is one character and has to be converted as a unit.
    const qsizetype n = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    auto part = vela::QStringToSjisChecked(s.mid(i, n));
    if (!part) break;
    out += *part;
    i += n;
  }
  return out;
}

}  // namespace

TQeNumEdit::TQeNumEdit(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setCursor(Qt::IBeamCursor);
  setMouseTracking(false);
  blink_ = new QTimer(this);
  // The flash time covers a full on and off cycle, so each phase gets half. The floor of 100 ms
  // keeps a flash time of 0 from making the timer fire without pause.
  blink_->setInterval(qMax(100, QApplication::cursorFlashTime() / 2));
  QObject::connect(blink_, &QTimer::timeout, this, [this] {
    caretBlink_ = !caretBlink_;
    update();
  });
  resize(121, 20);
  // Called by hand, since changeEvent skips font changes until constructing_ is cleared below. It
  // sets the text height that the layout needs.
  FontChanged();
  image_ = ImageText(value_);
  constructing_ = false;
}

QSize TQeNumEdit::sizeHint() const { return {121, autoSize_ ? height() : 20}; }

// ---- properties ----

void TQeNumEdit::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  update();
  UpdateCaret();
}

void TQeNumEdit::SetVertAlignment(TVertAlignment v) {
  if (v == vertAlignment_) return;
  vertAlignment_ = v;
  update();
  UpdateCaret();
}

void TQeNumEdit::SetAutoSelect(bool v) {
  if (v == autoSelect_) return;
  autoSelect_ = v;
  update();
}

void TQeNumEdit::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  // AdjustHeight pins the height through setFixedHeight, which sets both limits. They have to be
  // lifted here, or the edit would stay fixed at its last height.
  if (!v) {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  AdjustHeight();
  update();
  UpdateCaret();
}

void TQeNumEdit::SetBorderStyle(TQeBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  AdjustHeight();
  update();
  UpdateCaret();
}

void TQeNumEdit::SetCtl3D(bool v) {
  if (v == ctl3D_) return;
  ctl3D_ = v;
  AdjustHeight();
  update();
  UpdateCaret();
}

// Defines a margin setter that ignores negative values. The adjust argument runs after the member
// is stored, because AdjustHeight reads the new margin.
#define QE_MARGIN_SETTER(Name, member, adjust) \
  void TQeNumEdit::Set##Name(int v) {          \
    if (v < 0 || v == member) return;          \
    member = v;                                \
    adjust;                                    \
    update();                                  \
    UpdateCaret();                             \
  }
// The top and bottom margins are part of the automatic height; the left and right ones pass an
// empty step.
QE_MARGIN_SETTER(TopMargin, topMargin_, AdjustHeight())
QE_MARGIN_SETTER(BottomMargin, bottomMargin_, AdjustHeight())
QE_MARGIN_SETTER(LeftMargin, leftMargin_, (void)0)
QE_MARGIN_SETTER(RightMargin, rightMargin_, (void)0)
#undef QE_MARGIN_SETTER

void TQeNumEdit::SetColor(std::uint32_t v) {
  if (v == color_) return;
  color_ = v;
  update();
}

void TQeNumEdit::SetDisabledColor(std::uint32_t v) {
  if (v == disabledColor_) return;
  disabledColor_ = v;
  update();
}

void TQeNumEdit::SetDecimalLength(int v) {
  if (v < 0 || v == decimalLength_) return;
  decimalLength_ = v;
  // Digits over the new limit are cut and not rounded: "12.345" becomes "12.34" at 2 and "12" at
  // 0. The setters do not call OnChange.
  value_ = NormalizeInput(value_);
  Rebuild();
}

void TQeNumEdit::SetIntegerLength(int v) {
  if (v < 0 || v == integerLength_) return;
  integerLength_ = v;
  // A value with too many integer digits is emptied, not shortened: "1234" at a limit of 3 becomes
  // "".
  value_ = NormalizeInput(value_);
  Rebuild();
}

void TQeNumEdit::SetMinus(bool v) {
  if (v == minus_) return;
  minus_ = v;
  // Once minus is off, NormalizeInput stops at the sign, so a negative value becomes empty.
  value_ = NormalizeInput(value_);
  Rebuild();
}

// These settings change only how the number is shown, so value_ stays and the image text is built
// again.
#define QE_FORMAT_SETTER(Name, Type, member) \
  void TQeNumEdit::Set##Name(Type v) {        \
    if (v == member) return;                  \
    member = v;                               \
    Rebuild();                                \
  }
QE_FORMAT_SETTER(Comma, bool, comma_)
QE_FORMAT_SETTER(DecimalFixed, bool, decimalFixed_)
QE_FORMAT_SETTER(IntegerFixed, bool, integerFixed_)
QE_FORMAT_SETTER(LeftMark, const std::string&, leftMark_)
QE_FORMAT_SETTER(RightMark, const std::string&, rightMark_)
#undef QE_FORMAT_SETTER

// ---- value ----

void TQeNumEdit::SetText(const std::string& value) {
  if (value == value_) return;
  // Text from code passes the same filter as a paste, so "1,234" is stored as "1234" and "007" as
  // "7", given enough integer digits. OnChange is left for edits by the user.
  value_ = TrimLeadingZeros(NormalizeInput(value));
  Rebuild();
}

long double TQeNumEdit::GetTextExtended() const {
  // An empty edit counts as 0; other text that does not parse throws.
  if (value_.empty()) return 0;
  const auto v = vela::ParseFloatText(value_);
  if (!v) throw std::invalid_argument("'" + value_ + "' is not a valid floating point value");
  return *v;
}

void TQeNumEdit::SetTextExtended(long double value) { SetText(vela::GeneralFloatText(value)); }

// image_ caches the shown text with its marks. SelectAll and CopyToClipboard use it, so it has to
// be rebuilt after each change of the value or the format.
void TQeNumEdit::Rebuild() {
  image_ = ImageText(value_);
  update();
  UpdateCaret();
}

void TQeNumEdit::Changed() {
  Rebuild();
  if (OnChange) OnChange(this);
}

void TQeNumEdit::Clear() {
  // The undo state is saved while the old value is still there. Clear does not call OnChange;
  // CutToClipboard does that itself.
  SaveUndo();
  value_.clear();
  image_ = ImageText(value_);
  selStart_ = selLength_ = 0;
  update();
  UpdateCaret();
}

void TQeNumEdit::SelectAll() {
  selStart_ = 0;
  // Selection is all or nothing and is measured in bytes of the image text: "1,234" without marks
  // gives 5.
  selLength_ = static_cast<int>(image_.size());
  update();
}

void TQeNumEdit::ClearSelection() {
  selStart_ = selLength_ = 0;
  update();
}

void TQeNumEdit::CopyToClipboard() {
  if (!AllSelected()) return;
  QGuiApplication::clipboard()->setText(vela::SjisToQString(imageCopy_ ? image_ : value_));
}

void TQeNumEdit::CutToClipboard() {
  if (!AllSelected()) return;
  CopyToClipboard();
  Clear();
  if (OnChange) OnChange(this);
}

void TQeNumEdit::PasteFromClipboard() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  const std::string clip = SjisPrefix(text);
  SaveUndo();
  // Without a selection the clip is added at the end, and the joined text is filtered as one
  // number. With two decimals, "1.5" and a clip of "2.7" join to "1.52.7", which stops at the
  // second point and leaves "1.52".
  value_ = AllSelected() ? NormalizeInput(clip) : NormalizeInput(value_ + clip);
  value_ = TrimLeadingZeros(value_);
  image_ = ImageText(value_);
  selStart_ = selLength_ = 0;
  update();
  UpdateCaret();
  if (OnChange) OnChange(this);
}

// ---- number rules ----

std::string TQeNumEdit::NormalizeInput(const std::string& text) const {
  // The first pass turns full-width characters into ASCII and the second keeps what forms a
  // number. Both stop at the first character that does not belong, so the valid start of the text
  // survives: "1,234.567x" with two decimals and at least four integer digits gives "1234.56".
  std::string conv;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (vela::IsSjisLeadByte(c)) {
      // A lead byte at the very end has no second byte to read.
      if (i + 1 >= text.size()) break;
      const auto t = static_cast<unsigned char>(text[i + 1]);
      const char a = vela::FullWidthToAscii(c, t);
      if (a == 0) break;
      if (a != ',') conv += a;
      ++i;
    } else if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      // Half-width katakana pass here as single bytes; the second pass then stops at them, as at
      // any other non-digit.
      conv += static_cast<char>(c);
    } else {
      break;  // a stray trail byte
    }
  }
  std::string out;
  bool point = false;
  for (std::size_t i = 0; i < conv.size(); ++i) {
    const char c = conv[i];
    if (c == ',') continue;
    if (c == '.') {
      if (decimalLength_ == 0 || point) break;
      point = true;
    } else if (c == '-') {
      // The sign counts only as the first character of the converted text.
      if (!minus_ || i != 0) break;
    } else if (!IsDigit(c)) {
      break;
    }
    out += c;
  }
  if (out.empty()) return out;
  if (const auto p = out.find('.'); p != std::string::npos && out.size() - p - 1 > std::size_t(decimalLength_))
    out.resize(p + 1 + std::size_t(decimalLength_));
  // Without a point find gives npos, and min turns that into the text's length. Leading zeros
  // still count here, because callers trim them afterwards.
  const std::size_t intEnd = std::min(out.find('.'), out.size());
  const std::size_t intDigits = intEnd - (out[0] == '-' ? 1 : 0);
  if (intDigits > std::size_t(integerLength_)) out.clear();
  return out;
}

std::string TQeNumEdit::TrimLeadingZeros(const std::string& text) const {
  // The sign is set aside and all leading zeros go; one is put back where the integer part would
  // be empty. So "-007" gives "-7", "000" gives "0" and ".5" gives "0.5", while "" and "-" stay as
  // they are.
  std::string t = text;
  const bool neg = !t.empty() && t[0] == '-';
  if (neg) t.erase(0, 1);
  std::size_t zeros = 0;
  while (zeros < t.size() && t[zeros] == '0') ++zeros;
  t.erase(0, zeros);
  if (zeros > 0 && t.empty()) t = "0";
  if (!t.empty() && t[0] == '.') t.insert(0, "0");
  return neg ? "-" + t : t;
}

// Cuts the text at the sign and the first point, so "-12.5" gives "-", "12", "." and "5".
// JoinNumber puts the parts together in the same order.
TQeNumEdit::TNumberParts TQeNumEdit::SplitNumber(const std::string& text) {
  TNumberParts p;
  std::string rest = text;
  if (!rest.empty() && rest[0] == '-') {
    p.Sign = "-";
    rest.erase(0, 1);
  }
  const auto dot = rest.find('.');
  if (dot == std::string::npos) {
    p.Integer = rest;
  } else {
    p.Integer = rest.substr(0, dot);
    p.Point = ".";
    p.Fraction = rest.substr(dot + 1);
  }
  return p;
}

std::string TQeNumEdit::JoinNumber(const std::string& sign, const std::string& integer, const std::string& point,
                                   const std::string& fraction) {
  return sign + integer + point + fraction;
}

std::string TQeNumEdit::InsertCommas(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes in where the digits left are a multiple of three, but not in front of the
    // first: "1234567" gets them before the 2 and the 5.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string TQeNumEdit::FormatDisplayText(const std::string& text) const {
  TNumberParts p = SplitNumber(text);
  if (comma_) p.Integer = InsertCommas(p.Integer);
  if (decimalFixed_) {
    // Pads the fraction with zeros, so "5" with two decimals shows as "5.00". An empty value shows
    // as "0.00", because the integer part is filled in below.
    p.Fraction.resize(std::size_t(decimalLength_), '0');
    if (decimalLength_ > 0) p.Point = ".";
  }
  if (p.Integer.empty() && (integerFixed_ || decimalFixed_)) p.Integer = "0";
  return JoinNumber(p.Sign, p.Integer, p.Point, p.Fraction);
}

std::string TQeNumEdit::ImageText(const std::string& text) const {
  const std::string d = FormatDisplayText(text);
  // An empty display gets no marks, so they do not stand alone in an empty edit.
  return d.empty() ? d : leftMark_ + d + rightMark_;
}

std::string TQeNumEdit::TemplateText() const {
  // Stands for the longest number the limits allow: five integer digits, two decimals, commas and
  // minus give "-00,000.00".
  std::string digits(std::size_t(integerLength_), '0');
  if (comma_) digits = InsertCommas(digits);
  return (minus_ ? "-" : "") + digits + "." + std::string(std::size_t(decimalLength_), '0');
}

std::string TQeNumEdit::WidestValueText() const {
  // A fixed part is replaced by zeros at its full length, so its width does not depend on the
  // digits typed. With both parts fixed, commas on, minus off and limits of 4 and 2, "12" becomes
  // "0,000.00".
  TNumberParts p = SplitNumber(value_);
  if (integerFixed_) {
    p.Integer = std::string(std::size_t(integerLength_), '0');
    if (minus_) p.Sign = "-";
  }
  if (p.Integer.empty() && (integerFixed_ || decimalFixed_)) p.Integer = "0";
  if (decimalFixed_) {
    p.Point = ".";
    p.Fraction = std::string(std::size_t(decimalLength_), '0');
  }
  if (comma_) p.Integer = InsertCommas(p.Integer);
  return JoinNumber(p.Sign, p.Integer, p.Point, p.Fraction);
}

int TQeNumEdit::CaretOffset(const std::string& text) const {
  // The padding zeros of DecimalFixed are left out on purpose: when "5" shows as "5.00", the caret
  // belongs behind the 5, where the next character goes.
  TNumberParts p = SplitNumber(text);
  if (comma_) p.Integer = InsertCommas(p.Integer);
  if (p.Integer.empty() && (integerFixed_ || decimalFixed_)) p.Integer = "0";
  return TextWidth(JoinNumber(p.Sign, p.Integer, p.Point, p.Fraction));
}

int TQeNumEdit::TextWidth(const std::string& text) const {
  if (text.empty()) return 0;
  // One pixel is added to any text that is not empty; CaretPosition takes it off again.
  return fontMetrics().horizontalAdvance(vela::SjisToQString(text)) + 1;
}

// ---- layout ----

int TQeNumEdit::BorderWidth() const {
  if (borderStyle_ == bsNone) return 0;
  return ctl3D_ ? 2 : 1;
}

int TQeNumEdit::AvailableWidth() const {
  // Unlike BorderWidth, this counts one pixel a side even without a border.
  const int e = (borderStyle_ == bsSingle && ctl3D_) ? 2 : 1;
  return ClientWidth() - leftMargin_ - rightMargin_ - 2 * e;
}

int TQeNumEdit::MarkWidth(const std::string& mark) const {
  // Marks take room under the same condition that lets the display text be non-empty, so the
  // layout agrees with what paintEvent draws.
  return (!value_.empty() || integerFixed_ || decimalFixed_) ? TextWidth(mark) : 0;
}

int TQeNumEdit::RectTop() const {
  switch (vertAlignment_) {
    case taTopJustify: return topMargin_;
    case taBottomJustify: return ClientHeight() - (textHeight_ + bottomMargin_);
    case taVCenter: break;
  }
  // Centres within the space between the margins: client height 20, text 12, top margin 2 and
  // bottom margin 0 give (20 - 12 - 2) / 2 + 2 = 5.
  return (ClientHeight() - textHeight_ - topMargin_ - bottomMargin_) / 2 + topMargin_;
}

QRect TQeNumEdit::LeftMarkRect() const {
  // The four rectangle methods lay out left mark, number area and right mark side by side and must
  // change together. With W = 100, margins of 2, A = 50, lm = 10 and rm = 8, right alignment puts
  // them at 29, 39 and 89, and centring at 16, 26 and 76.
  const int W = ClientWidth(), L = leftMargin_, R = rightMargin_, A = NumberAreaWidth();
  const int lm = MarkWidth(leftMark_), rm = MarkWidth(rightMark_), S = lm + A + rm;
  int x = L;
  if (alignment_ == taRightJustify) x = W - rm - R - A - lm - 1;
  if (alignment_ == taCenter) x = (W - L - R) / 2 + L - S / 2;
  return {x, RectTop(), lm, textHeight_};
}

QRect TQeNumEdit::NumberAreaRect() const {
  const int W = ClientWidth(), L = leftMargin_, R = rightMargin_, A = NumberAreaWidth();
  const int lm = MarkWidth(leftMark_), rm = MarkWidth(rightMark_), S = lm + A + rm;
  int x = lm + L;
  if (alignment_ == taRightJustify) x = W - rm - R - A - 1;
  if (alignment_ == taCenter) x = lm + (W - L - R) / 2 + L - S / 2;
  return {x, RectTop(), A, textHeight_};
}

QRect TQeNumEdit::ValueTextRect() const {
  const int W = ClientWidth(), L = leftMargin_, R = rightMargin_, A = NumberAreaWidth();
  const int lm = MarkWidth(leftMark_), rm = MarkWidth(rightMark_), S = lm + A + rm;
  const int w = TextWidth(FormatDisplayText(value_));
  // Whatever the alignment, the digits end at the right edge of the number area, so a shorter
  // number leaves its free space on the left.
  int x = lm + L + A - w;
  if (alignment_ == taRightJustify) x = W - rm - R - w - 1;
  if (alignment_ == taCenter) x = lm + L + (W - L - R) / 2 + A - S / 2 - w;
  return {x, RectTop(), w, textHeight_};
}

QRect TQeNumEdit::RightMarkRect() const {
  const int W = ClientWidth(), L = leftMargin_, R = rightMargin_, A = NumberAreaWidth();
  const int lm = MarkWidth(leftMark_), rm = MarkWidth(rightMark_), S = lm + A + rm;
  int x = A + lm + L;
  if (alignment_ == taRightJustify) x = W - rm - R - 1;
  if (alignment_ == taCenter) x = (W - L - R) / 2 + L + S / 2 - rm;
  return {x, RectTop(), rm, textHeight_};
}

QPoint TQeNumEdit::CaretPosition() const {
  const QRect v = ValueTextRect();
  return {CaretOffset(value_) + v.left() - 1, v.top()};
}

void TQeNumEdit::AdjustHeight() {
  if (!autoSize_) return;
  setFixedHeight(textHeight_ + topMargin_ + bottomMargin_ + 2 * BorderWidth());
}

void TQeNumEdit::AdjustWidth() {
  // The width follows the template only when automatic size and the width option are both on.
  if (!(options_ & QeOption(eoAutoWidthSize)) || !autoSize_) return;
  resize(TextWidth(TemplateText()) + TextWidth(leftMark_) + TextWidth(rightMark_) + leftMargin_ + rightMargin_ + 2 +
             2 * BorderWidth(),
         height());
}

void TQeNumEdit::FontChanged() {
  // Caret width and text height come from the font, so a visible caret is taken down first and
  // made again at the end. textHeight_ has to be set before AdjustHeight reads it.
  const bool focused = caretOn_;
  if (focused) DestroyEditCaret();
  textHeight_ = fontMetrics().height();
  AdjustHeight();
  caretWidth_ = font().bold() ? 2 : 1;
  if (focused) MakeEditCaret();
}

// ---- caret ----

void TQeNumEdit::MakeEditCaret() {
  // Must be set before UpdateCaret, which returns at once while the caret is off.
  caretOn_ = true;
  caretBlink_ = true;
  blink_->start();
  UpdateCaret();
}

void TQeNumEdit::UpdateCaret() {
  if (!caretOn_ || !hasFocus()) return;
  caretBlink_ = true;
  // Starting a running timer again begins a full interval, so the caret stays visible right after
  // each edit.
  if (blink_->isActive()) blink_->start();
  update();
}

void TQeNumEdit::DestroyEditCaret() {
  caretOn_ = false;
  blink_->stop();
  update();
}

// ---- editing ----

void TQeNumEdit::Beep() { QApplication::beep(); }

void TQeNumEdit::Refuse() {
  if (errorBeep_) Beep();
}

void TQeNumEdit::InputDigit(char key) {
  if (readOnly_) return;
  if (AllSelected()) Clear();
  const auto dot = value_.find('.');
  // The sign does not use up an integer digit: "-12" counts as two. Once there is a point, only
  // the decimals are limited.
  const int sign = (!value_.empty() && value_[0] == '-') ? 1 : 0;
  bool accept;
  if (dot != std::string::npos)
    accept = static_cast<int>(value_.size() - dot - 1) < decimalLength_;
  else
    accept = static_cast<int>(value_.size()) - sign < integerLength_;
  if (!accept) return Refuse();
  // Trimming lets a digit replace a lone zero, so "0" and then 5 gives "5". The width test needs
  // this final form.
  const std::string candidate = TrimLeadingZeros(value_ + key);
  if ((options_ & QeOption(eoORInputStop)) && !FitsWidth(candidate)) return Refuse();
  SaveUndo();
  value_ = candidate;
  Changed();
}

void TQeNumEdit::InputPoint(char) {
  if (decimalLength_ == 0) return Refuse();
  if (AllSelected()) Clear();
  if (value_.find('.') != std::string::npos) return Refuse();
  std::string candidate = value_ + ".";
  if ((options_ & QeOption(eoORInputStop)) && !FitsWidth(candidate)) return Refuse();
  // A point typed first gets its zero here: "." becomes "0." and "-" becomes "-0.".
  candidate = TrimLeadingZeros(candidate);
  SaveUndo();
  value_ = candidate;
  Changed();
}

void TQeNumEdit::InputMinus(char) {
  if (!minus_) return Refuse();
  if (AllSelected()) Clear();
  // The minus key switches the sign wherever the number stands: "5" becomes "-5", and a second
  // press gives "5" again.
  if (!value_.empty() && value_[0] == '-') {
    SaveUndo();
    value_.erase(0, 1);
  } else {
    const std::string candidate = "-" + value_;
    if ((options_ & QeOption(eoORInputStop)) && !FitsWidth(candidate)) return Refuse();
    SaveUndo();
    value_ = candidate;
  }
  Changed();
}

void TQeNumEdit::DeleteLastChar() {
  if (readOnly_ || value_.empty()) return;
  if (AllSelected()) return Clear();
  SaveUndo();
  value_.pop_back();
  // A point left at the end goes along with the last decimal, so one key press turns "1.5" into
  // "1".
  if (!value_.empty() && value_.back() == '.') value_.pop_back();
  Changed();
}

// The timer is bound to this object, so the request lapses if the edit is destroyed before it
// runs.
void TQeNumEdit::MoveFocus(bool next) {
  // After the key, as a posted request.
  QTimer::singleShot(0, this, [this, next] { focusNextPrevChild(next); });
}

// ---- keys ----

void TQeNumEdit::keyPressEvent(QKeyEvent* e) {
  const int key0 = e->key();
  const bool enterKey = key0 == Qt::Key_Return || key0 == Qt::Key_Enter || key0 == Qt::Key_Escape;
  if (enterKey && !enterFocusMove_) {
    e->ignore();  // the dialog's default and cancel buttons take them
    return;
  }
  e->accept();
  int key = key0;
  // The mask leaves out the keypad flag, so keypad arrows count as keys without modifiers below.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // The handler may replace key. Setting it to 0 skips the editing keys below, but the character
  // in the event still goes on to HandleCharacter.
  if (OnKeyDown) OnKeyDown(this, key, mods);
  if (key != 0) {
    if (mods == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) return SelectAll();
    if (mods == Qt::ControlModifier && key == Qt::Key_A) return SelectAll();
    if (mods == Qt::ControlModifier && key == Qt::Key_C) return CopyToClipboard();
    if (mods == Qt::NoModifier) {
      switch (key) {
        case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
        case Qt::Key_Left: case Qt::Key_Right:
          return ClearSelection();
        case Qt::Key_Up:
          ClearSelection();
          if (arrowFocusMove_ && (options_ & QeOption(eoArrowUp))) MoveFocus(false);
          return;
        case Qt::Key_Down:
          ClearSelection();
          if (arrowFocusMove_ && (options_ & QeOption(eoArrowDown))) MoveFocus(true);
          return;
        default: break;
      }
    }
    // Selecting and copying stand above this test, so they work in a read-only edit too.
    if (!readOnly_) {
      if (mods == Qt::ControlModifier && key == Qt::Key_V) return PasteFromClipboard();
      if (mods == Qt::ControlModifier && key == Qt::Key_X) return CutToClipboard();
      if (mods == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) return DeleteLastChar();
    }
  }
  // The character of the key. Full-width digits, minus and period count as their ASCII form.
  const QString text = e->text();
  if (text.isEmpty()) return;
  if (text.size() == 1 && text[0].unicode() < 0x80) return HandleCharacter(char(text[0].unicode()), true);
  if (const auto sjis = vela::QStringToSjisChecked(text); sjis && sjis->size() == 2) {
    const char a = vela::FullWidthToAscii(static_cast<unsigned char>((*sjis)[0]), static_cast<unsigned char>((*sjis)[1]));
    if (a != 0 && a != ',') return HandleCharacter(a, true);
  }
  // Text with no usable ASCII form is passed on as unknown: OnKeyPress is not called, and the key
  // is refused.
  HandleCharacter(0, false);
}

void TQeNumEdit::HandleCharacter(char c, bool known) {
  if (known && OnKeyPress) {
    OnKeyPress(this, c);
    if (c == 0) return;
  }
  // Tested after OnKeyPress, so a read-only edit still reports its keys.
  if (readOnly_) return;
  if (!known) return Refuse();
  switch (c) {
    // Control characters of the editing shortcuts and Backspace end here without the error beep.
    case 0x01: case 0x03: case 0x08: case 0x16: case 0x18: return;
    case '\r':
      if (enterFocusMove_) return MoveFocus(true);
      return Refuse();
    case '-': return InputMinus(c);
    case '.': return InputPoint(c);
    default: break;
  }
  if (IsDigit(c)) return InputDigit(c);
  Refuse();
}

void TQeNumEdit::keyReleaseEvent(QKeyEvent* e) {
  int key = e->key();
  if (OnKeyUp) OnKeyUp(this, key, e->modifiers());
  QWidget::keyReleaseEvent(e);
}

// ---- mouse and focus ----

void TQeNumEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // Focus has to come first: focusInEvent may select everything, and the click then clears that
    // again.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    ClearSelection();
  } else if (!hasFocus() && (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)) {
    setFocus(Qt::MouseFocusReason);
  }
  doubleClicked_ = false;
  QWidget::mousePressEvent(e);
}

void TQeNumEdit::mouseMoveEvent(QMouseEvent* e) {
  // valueRect_ is in client coordinates and dates from the last paint, so the border is taken off
  // the mouse position. Dragging across the number selects all of it.
  const int x = int(e->position().x()) - BorderWidth();
  if ((e->buttons() & Qt::LeftButton) && x >= valueRect_.left() && x <= valueRect_.right() + 1) SelectAll();
  QWidget::mouseMoveEvent(e);
}

void TQeNumEdit::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick(this);
  QWidget::mouseReleaseEvent(e);
}

void TQeNumEdit::mouseDoubleClickEvent(QMouseEvent*) {
  SelectAll();
  if (OnDblClick) OnDblClick(this);
  doubleClicked_ = true;
}

void TQeNumEdit::focusInEvent(QFocusEvent* e) {
  // The caret comes back for every focus reason, also when the window is only activated again.
  MakeEditCaret();
  // Coming back to the window is no entering of the control.
  if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
    if (OnEnter) OnEnter(this);
    if (autoSelect_) SelectAll();
  }
  QWidget::focusInEvent(e);
}

void TQeNumEdit::focusOutEvent(QFocusEvent* e) {
  if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
    if (OnExit) OnExit(this);
    // A lone minus is no number and is dropped on leaving, unless eoMinusOnly is set. OnExit has
    // run by then and still sees "-".
    if (value_ == "-" && !(options_ & QeOption(eoMinusOnly))) {
      value_.clear();
      image_ = ImageText(value_);
      update();
    }
    if (hideSelection_) ClearSelection();
  }
  DestroyEditCaret();
  QWidget::focusOutEvent(e);
}

void TQeNumEdit::changeEvent(QEvent* e) {
  if (!constructing_ && e->type() == QEvent::FontChange) FontChanged();
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

void TQeNumEdit::resizeEvent(QResizeEvent* e) {
  update();
  UpdateCaret();
  QWidget::resizeEvent(e);
}

// ---- painting ----

void TQeNumEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor back = PaintColor(color_, pal);
  p.fillRect(rect(), back);
  const int b = BorderWidth();
  if (b == 2) {
    // Sunken client edge.
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, 0, width() - 2, 0);
    p.drawLine(0, 0, 0, height() - 2);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(1, 1, width() - 3, 1);
    p.drawLine(1, 1, 1, height() - 3);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.setPen(pal.color(QPalette::Midlight));
    p.drawLine(1, height() - 2, width() - 2, height() - 2);
    p.drawLine(width() - 2, 1, width() - 2, height() - 2);
  } else if (b == 1) {
    p.setPen(pal.color(QPalette::Shadow));
    p.drawRect(0, 0, width() - 1, height() - 1);
  }
  // The layout methods work in client coordinates, so the origin moves inside the border before
  // the clip is set and the text drawn.
  p.translate(b, b);
  p.setClipRect(0, 0, ClientWidth(), ClientHeight());

  QColor brush = back, pen = pal.color(QPalette::Text);
  // Disabled comes before selected, so a disabled edit shows no highlight.
  if (!isEnabled()) {
    pen = PaintColor(disabledColor_, pal);
  } else if (AllSelected()) {
    brush = pal.color(QPalette::Highlight);
    pen = pal.color(QPalette::HighlightedText);
  }
  const QRect lr = LeftMarkRect(), rr = RightMarkRect();
  // Kept for mouseMoveEvent, which tests the mouse position against it.
  valueRect_ = ValueTextRect();
  QRect fill = valueRect_;
  // The background is widened over the marks, so that a selection highlights marks and number as
  // one block.
  if (!leftMark_.empty()) fill.setLeft(lr.left());
  if (!rightMark_.empty()) fill.setRight(rr.right());
  p.fillRect(fill, brush);
  p.setPen(pen);
  const std::string display = FormatDisplayText(value_);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
  if (!leftMark_.empty() && !display.empty()) p.drawText(lr, flags, vela::SjisToQString(leftMark_));
  p.drawText(valueRect_, flags, vela::SjisToQString(display));
  if (!rightMark_.empty() && !display.empty()) p.drawText(rr, flags, vela::SjisToQString(rightMark_));
  if (caretOn_ && caretBlink_ && hasFocus()) {
    const QPoint c = CaretPosition();
    // On a selection the caret takes the highlighted text's colour, to stand out from the
    // highlight behind it.
    p.fillRect(QRect(c.x(), c.y(), caretWidth_, textHeight_), AllSelected() ? pen : pal.color(QPalette::Text));
  }
}
