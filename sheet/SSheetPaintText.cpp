// What cells show: the text of a cell placed by its justification, the texts of the fixed
// cells, the row images, and texts that run on into empty neighbours.
#include "sheet/SSheetPaint.h"

#include "controls/Colors.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/LengthUnits.h"
#include "platform/Fonts.h"
#include "platform/FormatFloat.h"
#include "platform/Sjis.h"

#include <algorithm>
#include <cmath>

// A byte of 0x80 or more, which every double-byte character begins with, sends the whole text
// through the Shift-JIS converter. Without one the bytes are widened one by one as Latin-1.
QString PaintText(std::string_view sjis) {
  for (const char c : sjis)
    if (static_cast<unsigned char>(c) >= 0x80) return vela::SjisToQString(sjis);
  return QString::fromLatin1(sjis.data(), static_cast<qsizetype>(sjis.size()));
}

std::string VisibleTextPart(std::string_view sjis, int room, int minAdvance, bool keepEnd) {
  // The number of characters that could fit if all were the narrowest, plus two so that one cut by
  // the edge is still there. A room of 100 with an advance of 3 gives 33 + 2 = 35. A negative room
  // counts as 0 and still keeps two, so a text with characters never becomes empty here.
  const std::size_t keep = static_cast<std::size_t>(std::max(0, room) / std::max(1, minAdvance)) + 2;
  // Walk from the front: only a forward walk knows where the characters begin.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < sjis.size(); i += vela::SjisCharLen(sjis, i)) starts.push_back(i);
  if (starts.size() <= keep) return std::string(sjis);
  if (!keepEnd) return std::string(sjis.substr(0, starts[keep]));
  // Counted back from the end: with 40 characters and keep 35 the part begins at starts[5]. The
  // index is in range because shorter texts have already been returned whole.
  return std::string(sjis.substr(starts[starts.size() - keep]));
}

namespace {

// The colour named in square brackets in the section of a number format that shows the value
// (positive the first, negative the second, zero the third; the first when there is none).
bool SectionColor(std::string_view format, long double value, TColor& color) {
  // Semicolons split the format only outside quotes and square brackets, so one inside a literal
  // stays part of its section. Stepping by whole characters keeps the second byte of a double-byte
  // character from being taken for a bracket or other ASCII sign.
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < format.size(); i += vela::SjisCharLen(format, i)) {
    const char c = format[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == ';' && depth == 0) {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  // A section is used only if the format has it: zero with two sections falls back to the first,
  // and so does a negative value with one.
  std::size_t n = 0;
  if (value < 0 && sections.size() >= 2) n = 1;
  if (value == 0 && sections.size() >= 3) n = 2;
  const std::string_view s = sections[n];
  quoted = false;
  // Only the first bracket outside quotes is tried. If it names no known colour, or is not closed,
  // the result is false and `color` keeps the caller's value; PrepareCellText relies on that, as
  // it ignores the result and goes on with the style's text colour.
  for (std::size_t i = 0; i < s.size(); i += vela::SjisCharLen(s, i)) {
    if (s[i] == '"') quoted = !quoted;
    if (quoted || s[i] != '[') continue;
    const std::size_t close = s.find(']', i);
    if (close == std::string_view::npos) return false;
    const std::string name = vela::SjisUpper(s.substr(i + 1, close - i - 1));
    for (std::size_t k = 0; k < ColorValues.size(); ++k)
      if (name == vela::SjisUpper(ColorNames[k]) || name == vela::SjisUpper(ColorNamesJp()[k])) {
        color = ColorValues[k];
        return true;
      }
    return false;
  }
  return false;
}

// Taking the smallest of several thin characters makes VisibleTextPart keep rather too many
// characters than too few. The result is at least 1 because it serves as a divisor there.
int NarrowestAdvance(const QFontMetrics& m) {
  int narrow = m.horizontalAdvance(QLatin1Char('i'));
  for (const char c : std::string_view(" .,:;'|!l1"))
    narrow = std::min(narrow, m.horizontalAdvance(QLatin1Char(c)));
  return std::max(1, narrow);
}

}  // namespace

// ---- styles and fonts ----

namespace {

// Text alone is no key: the same words have another width and layout in another font, so the
// font's number goes with them.
struct TTextKey {
  int Font;
  QString Text;
  bool operator==(const TTextKey&) const = default;
};

struct TTextKeyHash {
  std::size_t operator()(const TTextKey& k) const noexcept { return qHash(k.Text) ^ (static_cast<std::size_t>(k.Font) * 0x9E3779B9u); }
};

// Bounded: past the limit the cache starts again empty.
constexpr std::size_t kCachedTexts = 16384;

// Numbers fonts by their Qt key for the life of the program, starting at 1. Equal fonts get the
// same number in every painter, which lets texts laid out in one paint be found again in the next;
// a zoom that changes the font size leads to a new number.
int FontIdOf(const QFont& font) {
  static std::unordered_map<std::string, int> ids;
  const std::string key = font.key().toStdString();
  const auto it = ids.find(key);
  if (it != ids.end()) return it->second;
  const int id = static_cast<int>(ids.size()) + 1;
  ids.emplace(key, id);
  return id;
}

}  // namespace

// The reference stays good while entries are added, but not past the clearing of a full cache,
// which any later call with a new text may bring about. Use it at once and do not keep it.
const TCachedText& CachedText(const TPaintStyle& style, const QString& text) {
  static std::unordered_map<TTextKey, TCachedText, TTextKeyHash> cache;
  TTextKey key{style.FontId, text};
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kCachedTexts) cache.clear();
  TCachedText entry;
  entry.Layout.setText(text);
  // Plain text has to be set, since QStaticText otherwise guesses the format and would read a cell
  // text such as <b>x</b> as markup.
  entry.Layout.setTextFormat(Qt::PlainText);
  entry.Layout.setPerformanceHint(QStaticText::AggressiveCaching);
  // Laying out with the style's font comes before the size is read; without it the width would be
  // that of a default font.
  entry.Layout.prepare(QTransform(), style.Font);
  entry.Width = static_cast<int>(std::lround(entry.Layout.size().width()));
  return cache.emplace(std::move(key), std::move(entry)).first->second;
}

int TPaintStyle::Width(const QString& text) const { return CachedText(*this, text).Width; }

// Fills the slot on first use. The styles are held by pointer, so their addresses stay the same
// while the map grows; TCellText::Style and font_ keep such addresses. Without a grid control the
// default attributes, format and font are used.
const TPaintStyle& TSheetPainter::Style(int index) {
  std::unique_ptr<TPaintStyle>& slot = styles_[index];
  if (slot) return *slot;
  slot = std::make_unique<TPaintStyle>();
  const TGridCtrl* ctrl = sheet_.GridCtrl();
  slot->Attrib = ctrl ? ctrl->GetAttrib(index) : InitAttribRecord();
  slot->FormatText = ctrl ? ctrl->GetFormatText(index) : DefaultFormatName();
  const TAttribRecord& a = slot->Attrib;
  // The font is made for the zoomed resolution, so widths and heights measured from it are already
  // in pixels of the zoomed sheet.
  QFont font = vela::MakeFont(ctrl ? ctrl->GetFontName(index) : DefaultFontName(), a.FontSize,
                              sheet_.ZoomedPixelsPerInchY());
  font.setBold(a.FontStyle & 1);
  font.setItalic(a.FontStyle & 2);
  font.setUnderline(a.FontStyle & 4);
  font.setStrikeOut(a.FontStyle & 8);
  slot->Font = font;
  slot->FontId = FontIdOf(font);
  slot->Metrics = QFontMetrics(font);
  slot->MinAdvance = NarrowestAdvance(slot->Metrics);
  return *slot;
}

const TPaintStyle& TSheetPainter::FixedStyle(int points, bool bold, bool italic) {
  // Size and the two flags share one key: 9 points bold is 9 * 4 + 2 = 38, and 9 points bold
  // italic 39. These styles have a map of their own, as such keys could equal style indexes.
  std::unique_ptr<TPaintStyle>& slot = fixedStyles_[points * 4 + (bold ? 2 : 0) + (italic ? 1 : 0)];
  if (slot) return *slot;
  slot = std::make_unique<TPaintStyle>();
  QFont font = vela::MakeFont(DefaultFontName(), points, sheet_.ZoomedPixelsPerInchY());
  font.setBold(bold);
  font.setItalic(italic);
  slot->Font = font;
  slot->FontId = FontIdOf(font);
  slot->Metrics = QFontMetrics(font);
  slot->MinAdvance = NarrowestAdvance(slot->Metrics);
  return *slot;
}

// ---- cell texts ----

bool TSheetPainter::PrepareCellText(const TCellBox& box, const QRect& cell, TCellText& out) {
  if (box.RealCol < 0) return false;
  const int row = box.MajorRow, col = box.RealCol;
  const TssCellView view = sheet_.GetCell(row, col);
  const TPaintStyle& st = Style(view->StyleIndex);
  const TAttribRecord& a = st.Attrib;
  // A hidden cell shows nothing unless formulas are displayed, which overrides the style's flag.
  if ((a.BitInfo & biHidden) && !sheet_.DisplayFormulas()) return false;
  int kind = view->Kind;
  // The low four bits hold the horizontal code: 0 by the kind of value, 1 left, 2 centre, 3 right,
  // 4 repeated, 5 centre for texts and by kind for the rest. The next four hold the vertical one:
  // 0 top, 1 middle, otherwise bottom.
  int h = a.Justify & 0x0F;
  int v = (a.Justify >> 4) & 0x0F;
  TColor color = a.TextColor;
  std::string text;
  bool supplied = false;
  // A displayed formula is handled as left-aligned text, so the rules for numbers, such as the row
  // of asterisks, do not touch it.
  if (sheet_.DisplayFormulas() && view->IsFormulaCell()) {
    text = sheet_.GetCellInputText(row, col);
    kind = cvText;
    h = 1;
  } else {
    sheet_.GetDisplayText(row, col, kind, h, v, text);
    if (h == 5) h = kind == cvText || kind == cvFormulaText ? 2 : 0;
    // A text from GetDisplayText goes before the cell's own; the hiding of zeros and the colour
    // from the number format apply only when it gave none.
    supplied = !text.empty();
    if (!supplied) {
      const bool number = kind == cvNumber || kind == cvFormulaNumber;
      if (number && view->Value == 0 && (!sheet_.ShowZeroValues() || (a.BitInfo & biZeroHidden))) return false;
      text = view->GetDisplayText();
      if (number) SectionColor(st.FormatText, view->Value, color);
    }
  }
  if (text.empty()) return false;

  const QFontMetrics& m = st.Metrics;
  const int left = cell.left(), right = cell.left() + cell.width();
  const int top = cell.top(), bottom = cell.top() + cell.height();
  // The room between the two margins. It can be zero or negative in a very narrow cell, which is
  // why the repeat counts below are held to at least 1.
  const int avail = cell.width() - 2 * marginX_;
  const bool isText = kind == cvText || kind == cvFormulaText;
  out = TCellText{};
  out.Style = &st;
  out.Kind = kind;
  out.Color = ToQColor(color);
  out.VAlign = v == 0 ? 0 : v == 1 ? 1 : 2;
  out.Wrap = sheet_.ShowInCell(row, col, a.BitInfo) && (a.BitInfo & biWordBreak);
  int indent = 0;
  // The indent is measured from the cell's edge and already includes the margin. With a margin of
  // 3 and an indent of 10 pixels, 7 are added and the text begins 10 from the edge; an indent
  // within the margin adds nothing. Centred and repeated texts have none.
  if (isText && (h == 0 || h == 1 || h == 3)) {
    const int px = MmmToPixel(a.Indent, sheet_.ZoomedPixelsPerInchX());
    if (px > marginX_) indent = px - marginX_;
  }
  if (v == 0)
    out.Bottom = top + m.height() + marginY_;
  else if (v == 1)
    out.Bottom = (top + bottom + m.height()) / 2;
  else
    out.Bottom = bottom - marginY_;

  const bool number = kind == cvNumber || kind == cvFormulaNumber;
  // A formula number with a supplied text skips this test and is placed like other values, even
  // when it is too wide.
  if (number && (!supplied || kind == cvNumber)) {
    out.Text = PaintText(text);
    out.Width = st.Width(out.Text);
    if (out.Width > avail) {
      // A number that does not fit shows no misleading part of itself.
      const int star = std::max(1, m.horizontalAdvance(QLatin1Char('*')));
      // With 50 pixels of room and an asterisk 8 wide, 6 are shown.
      out.Text = QString(std::max(1, avail / star), QLatin1Char('*'));
      out.Width = st.Width(out.Text);
      out.HAlign = 3;
      out.X = left + marginX_;
      return true;
    }
  }
  if (h == 4) {
    const QString once = PaintText(text);
    const int w = std::max(1, st.Width(once));
    // Only whole copies are counted: 100 pixels of room and a text 30 wide give 3 copies. A text
    // wider than the room is shown once and clipped when drawn.
    out.Text = once.repeated(std::max(1, avail / w));
    out.Width = st.Width(out.Text);
    out.HAlign = 3;
    out.X = left + marginX_;
    return true;
  }
  // Error kinds are centred whatever the style says, since centre is tested before right below.
  // The range test needs the kinds from cvFormulaError to cvRef to stay next to each other in
  // their enumeration.
  const bool centre = h == 2 || ((kind == cvLogical || kind == cvFormulaLogical) && h == 0) ||
                      (kind >= cvFormulaError && kind <= cvRef);
  const bool toRight = h == 3 || ((number || kind == cvDate || kind == cvFormulaDate) && h == 0);
  out.HAlign = centre ? 1 : toRight ? 2 : 0;
  // A number that fitted already has its text and width from above.
  if (out.Text.isEmpty()) {
    // A long text is cut to what can show in the painted rectangle, between characters.
    if (!out.Wrap && !centre && static_cast<int>(text.size()) > 64) {
      // Room runs from the text's fixed end to the far side of the painted rectangle, not of the
      // cell, because the text may run over neighbours. A left text starting at 103 with the clip
      // ending at pixel 799 has 697. Right-aligned texts keep their end, as that is what stands at
      // the margin. Wrapped and centred texts need their full length for placing and are not cut.
      const int room = toRight ? right - marginX_ - indent - clip_.left() : clip_.right() + 1 - (left + marginX_ + indent);
      text = VisibleTextPart(text, room, st.MinAdvance, toRight);
    }
    out.Text = PaintText(text);
    out.Width = st.Width(out.Text);
  }
  if (centre)
    out.X = left + (cell.width() - out.Width) / 2;
  else if (toRight)
    out.X = right - marginX_ - indent - out.Width;
  else
    out.X = left + marginX_ + indent;
  // Spilling needs a text that really sticks out of the cell on either side; numbers, wrapped
  // texts and those held in their cell stay clipped.
  out.CanSpill = isText && !out.Wrap && !sheet_.ShowInCell(row, col, a.BitInfo) && (out.X < left || out.X + out.Width > right);
  return true;
}

// `cell` places the text and `clip` limits what shows, so SpillRow can draw just the part outside
// the cell. Whatever clip is set here, the canvas is left with areaClip_, which later drawing
// counts on.
void TSheetPainter::DrawCellText(const TCellText& text, const QRect& cell, const QRect& clip) {
  if (clip.isEmpty()) return;
  const TPaintStyle& st = *text.Style;
  UseFont(st, text.Color);
  if (text.Wrap) {
    const QRect inner = cell.adjusted(marginX_, marginY_, -marginX_, -marginY_);
    const int align = text.HAlign == 1 ? Qt::AlignHCenter : text.HAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
    const int flags = align | Qt::TextWordWrap | Qt::TextExpandTabs;
    // The wrapped height is measured first, since middle and bottom alignment depend on it. A
    // bottom-aligned text higher than the cell begins above it and loses its first lines to the
    // clip.
    const QRect used = st.Metrics.boundingRect(inner, flags, text.Text);
    int y = inner.top();
    if (text.VAlign == 1) y += (inner.height() - used.height()) / 2;
    if (text.VAlign == 2) y = inner.top() + inner.height() - used.height();
    p_.setClipRect(clip);
    p_.drawText(QRect(inner.left(), y, inner.width(), used.height()), flags, text.Text);
    p_.setClipRect(areaClip_);
    return;
  }
  const int textTop = text.Bottom - st.Metrics.height();
  // A text wholly within its own cell cannot draw over others, so the area's clip is enough and no
  // change of clip is needed.
  const bool inside = clip == cell && text.X >= cell.left() && text.X + text.Width <= cell.left() + cell.width() &&
                      textTop >= cell.top() && text.Bottom <= cell.top() + cell.height();
  if (!inside) p_.setClipRect(clip);
  // Static text is placed by its top left corner, not its baseline, so both descent and ascent are
  // taken off the bottom.
  const QPointF topLeft(text.X, text.Bottom - st.Metrics.descent() - st.Metrics.ascent());
  p_.drawStaticText(topLeft, CachedText(st, text.Text).Layout);
  if (!inside) p_.setClipRect(areaClip_);
}

// ---- fixed cells ----

void TSheetPainter::UseFont(const TPaintStyle& st, const QColor& color) {
  // The canvas is touched only when font or colour differ from those remembered. A font or pen set
  // past this method would leave font_ or pen_ out of date and the next text drawn wrongly. The
  // starting pen_ of 0 is fully transparent, so the first opaque colour, black too, is set.
  if (font_ != &st) p_.setFont(st.Font), font_ = &st;
  if (pen_ != color.rgba()) p_.setPen(color), pen_ = color.rgba();
}

void TSheetPainter::DrawFixedText(const TPaintStyle& st, const QString& text, const QRect& cell, int hAlign,
                                  int bottom) {
  // A centred text wider than the cell is cut evenly: 60 pixels in a cell of 40 begin 10 left of
  // it.
  const int w = st.Width(text);
  int x = cell.left() + marginX_;
  if (hAlign == 1) x = cell.left() + (cell.width() - w) / 2;
  if (hAlign == 2) x = cell.left() + cell.width() - marginX_ - w;
  UseFont(st, Qt::black);
  p_.setClipRect(cell.intersected(areaClip_));
  p_.drawStaticText(QPointF(x, bottom - st.Metrics.descent() - st.Metrics.ascent()), CachedText(st, text).Layout);
  p_.setClipRect(areaClip_);
}

void TSheetPainter::DrawGuideText(const TCellBox& box, const QRect& cell) {
  const int record = box.MajorRow;
  const int col = box.Rect.Left;
  // 18 is 0x12: centred by the low four bits, middle by the high ones. It is set again below when
  // the callback gives no text, so the built-in texts do not depend on what the callback did.
  std::uint8_t just = 18;
  QString text;
  bool italic = false;
  if (sheet_.OnGuideText) text = PaintText(sheet_.OnGuideText(&sheet_, record, col, just));
  if (text.isEmpty()) {
    just = 18;
    const bool records = sheet_.GridDrawMode() == 1;
    // Numbers count from the first column after the fixed ones: with 3 fixed columns, column 3
    // shows 1. The heading row and the first column exchange letters and numbers when RCGuideSwap
    // is set.
    if (record == 0 && col >= sheet_.FixedCols() && sheet_.RowGuideDrawing() == 0) {
      if (sheet_.RCGuideSwap())
        text = QString::number(col - sheet_.FixedCols() + 1);
      else if (sheet_.IsLayoutView())
        text = PaintText(sheet_.LayoutCtrl()->GetColFieldLetters(col));
      else
        text = PaintText(sheet_.GetColumnLetters(col));
    } else if (record == 0 && records && (col == 1 || col == 2) && sheet_.RowGuideDrawing() == 0) {
      // Reached only for fixed columns, as the first branch has taken the others.
      text = col == 1 ? QStringLiteral("Attr") : QStringLiteral("Link");
      italic = true;
    } else if (col == 0 && record >= sheet_.FixedRows() && sheet_.ColGuideDrawing() == 0) {
      text = sheet_.RCGuideSwap() ? PaintText(sheet_.GetColumnLetters(record))
                                  : QString::number(record - sheet_.FixedRows() + 1);
    } else if (col == 0 && records && (record == 1 || record == 2) && sheet_.ColGuideDrawing() == 0) {
      text = record == 1 ? QStringLiteral("Title") : QString(QChar(0x2211));
      italic = record == 1;
    }
  }
  if (text.isEmpty()) return;
  const TPaintStyle& st = FixedStyle(9, sheet_.ZoomScale() == 1.0L, italic);
  // The vertical code is masked but not shifted here, so middle is 16 where PrepareCellText has 1.
  // The horizontal codes are turned into those of DrawFixedText: 2 to 1, 3 to 2 and the rest to 0.
  const int h = just & 0x0F, v = just & 0xF0;
  const int top = cell.top(), bottom = cell.top() + cell.height(), height = st.Metrics.height();
  const int line = v == 0 ? top + height + marginY_ : v == 16 ? (top + bottom + height) / 2 : bottom - marginY_;
  DrawFixedText(st, text, cell, h == 2 ? 1 : h == 3 ? 2 : 0, line);
}

void TSheetPainter::DrawSideText(const TCellBox& box, const QRect& cell) {
  const int record = box.MajorRow;
  const int type = sheet_.GetRowType(record);
  QString text;
  int align = 2;
  if (type == rtLinkTan || type == rtLinkSyn) {
    text = QString(type == rtLinkTan ? QLatin1Char('S') : QLatin1Char('R')) + QString::number(sheet_.GetRowLinkId(record));
    align = 0;
  } else if (IsRateRowType(type)) {
    // The factor is shown as a percentage with two decimals: 0.125 gives 12.50%. Total rows show a
    // fixed 100%, and row types not named here show nothing.
    text = PaintText(vela::FormatFloat("0.00", sheet_.GetRowFactor(record) * 100) + "%");
  } else if (type == rtSubTotal || type == rtTotal || type == rtAllTotal) {
    text = QStringLiteral("100%");
  }
  if (text.isEmpty()) return;
  DrawFixedText(FixedStyle(10, false, false), text, cell, align, cell.top() + cell.height() - marginY_);
}

void TSheetPainter::DrawTitleText(const TCellBox& box, const QRect& cell) {
  // The item of the data column the cell shows: in the layout view a grid column holds
  // whatever item the layout put there, band row by band row.
  if (box.RealCol < sheet_.FixedCols()) return;
  const QString text = PaintText(sheet_.GetColumnTitle(box.RealCol));
  if (text.isEmpty()) return;
  const TPaintStyle& st = FixedStyle(10, false, false);
  // The bottom of the line for a text in the middle: a cell 20 high and a font 14 high give 17,
  // leaving 3 pixels above and below.
  DrawFixedText(st, text, cell, 1, cell.top() + (cell.height() + st.Metrics.height()) / 2);
}

void TSheetPainter::DrawRowImages(const TCellBox& box, const QRect& cell) {
  const TRowImageList* images = sheet_.Images();
  const int record = box.MajorRow;
  if (!images || images->Count() == 0 || record < sheet_.FixedRows()) return;
  // An index past the end gives null, so a list too short to hold the marks at 16 and 17 simply
  // shows none.
  const auto image = [images](int i) -> const QPixmap* { return i < images->Count() ? &images->Images[i] : nullptr; };
  const int flags = sheet_.GetRowFlags(record);
  const int right = cell.left() + cell.width(), bottom = cell.top() + cell.height();
  p_.setClipRect(cell.intersected(areaClip_));
  // The two marks are drawn at their own size in the lower corners, and left out when they are not
  // lower than the cell.
  if (const QPixmap* mark = image(16); mark && (flags & raBreak) && mark->height() < cell.height())
    p_.drawPixmap(cell.left() + marginX_, bottom - marginY_ - mark->height(), *mark);
  if (const QPixmap* mark = image(17); mark && (flags & raLF) && mark->height() < cell.height())
    p_.drawPixmap(right - marginX_ - mark->width(), bottom - marginY_ - mark->height(), *mark);
  if (sheet_.GetRowType(record) < rtRoot) {
    if (const QPixmap* pm = image(sheet_.GetRowImageIndex(record)); pm && !pm->isNull()) {
      if (pm->width() <= cell.width() && pm->height() <= cell.height()) {
        p_.drawPixmap(cell.left() + (cell.width() - pm->width()) / 2, cell.top() + (cell.height() - pm->height()) / 2,
                      *pm);
      } else if (cell.height() > marginY_) {
        // An image too large for the cell is scaled to a square as high as the cell and centred
        // across it: a cell 60 by 20 gets 20 by 20 pixels, starting 20 from its left. In a cell
        // narrower than it is high the clip cuts both sides.
        const int side = cell.height();
        p_.drawPixmap(QRect(cell.left() + (cell.width() - side) / 2, cell.top(), side, side), *pm);
      }
    }
  }
  p_.setClipRect(areaClip_);
}

// ---- spilled text ----

void TSheetPainter::ScanBeyond(const TRowCell& from, bool forward, int gridRow, std::vector<TRowCell>& out) {
  // `x` is the pixel edge reached so far and `col` the last column passed; both move outwards, so
  // `out` is ordered from the nearest cell to the farthest.
  int x = forward ? from.Pixels.left() + from.Pixels.width() : from.Pixels.left();
  int col = forward ? from.Cover.Right : from.Cover.Left;
  // The count bounds the walk at one step per column; normally it ends at the first cell that is
  // no target or when NextShownCol returns the column it was given.
  for (int guard = 0; guard < sheet_.ColCount(); ++guard) {
    const int next = sheet_.NextShownCol(col, forward);
    if (next == col) return;
    const TCellBox box = sheet_.GetCellBox(next, gridRow, {});
    const int width = std::max(0, box.Width);
    TRowCell cell;
    cell.Cover = box.Rect;
    cell.Pixels = QRect(forward ? x : x - width, from.Pixels.top(), width, from.Pixels.height());
    cell.Single = box.Rect.Top == box.Rect.Bottom;
    x += forward ? width : -width;
    // Going on from the far edge of the cover visits a merged cell once: after one over columns 4
    // to 6, a forward walk continues from 6.
    col = forward ? box.Rect.Right : box.Rect.Left;
    if (SpillTarget(box)) {
      cell.Target = true;
      out.push_back(std::move(cell));
      continue;
    }
    // The cell that ends the walk is kept as well, because its own text may run back over the
    // empty cells towards the painted ones. One covering several rows gets no text and only blocks
    // the way.
    if (cell.Single) cell.HasText = PrepareCellText(box, cell.Pixels, cell.Text);
    out.push_back(std::move(cell));
    return;
  }
}

void TSheetPainter::SpillRow(const TPaintArea& area, std::vector<TRowCell>& cells, int gridRow) {
  const int record = sheet_.RecordOfRow(gridRow);
  if (cells.empty() || record < sheet_.FixedRows() || !sheet_.GetRow(record)) return;
  // An empty cell at either end is reason enough to go on, since a text from outside the painted
  // cells may reach into it.
  bool spilling = cells.front().Target || cells.back().Target;
  for (const TRowCell& c : cells) spilling = spilling || (c.HasText && c.Text.CanSpill);
  if (!spilling) return;
  // The row as far as texts may come from: beyond the painted cells over empty ones.
  std::vector<TRowCell> before, after;
  if (cells.front().Target) ScanBeyond(cells.front(), false, gridRow, before);
  if (cells.back().Target) ScanBeyond(cells.back(), true, gridRow, after);
  // `before` was gathered outwards from the first painted cell, so it is reversed to give one line
  // from left to right. The painted cells are moved into the line and are hollow until the move at
  // the end.
  std::vector<TRowCell> line(std::make_move_iterator(before.rbegin()), std::make_move_iterator(before.rend()));
  line.insert(line.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
  line.insert(line.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
  const int n = static_cast<int>(line.size());
  const auto accepts = [&line](int k) { return line[k].Target && line[k].Single; };
  for (int i = 0; i < n; ++i) {
    const TRowCell& src = line[i];
    if (!src.HasText || !src.Text.CanSpill || !src.Single) continue;
    const TCellText& t = src.Text;
    const QRect& own = src.Pixels;
    const int ownRight = own.left() + own.width();
    const int textRight = t.X + t.Width;
    int right = ownRight;
    // Takes empty neighbours one by one until the text fits or a cell is in the way. A text ending
    // at 230 in a cell ending at 150, with neighbours 50 wide, goes to 200 and then 250.
    // Right-aligned texts do not grow to the right nor left-aligned ones to the left; centred ones
    // may do both.
    for (int j = i + 1; j < n && accepts(j) && textRight > right && t.HAlign != 2; ++j)
      right = line[j].Pixels.left() + line[j].Pixels.width();
    int left = own.left();
    for (int k = i - 1; k >= 0 && accepts(k) && t.X < left && t.HAlign != 0; --k) {
      left = line[k].Pixels.left();
      // The edge is named by the column on its right, the form in which SpilledEdge is asked when
      // the vertical lines are drawn.
      spilledEdges_.emplace_back(gridRow, line[k + 1].Cover.Left);
    }
    // Only the part beyond the cell is drawn, at the position the text has in its own cell, so the
    // pieces join. Cutting to the area keeps it off other areas, and an empty remainder draws
    // nothing.
    if (right > ownRight)
      DrawCellText(t, own, QRect(ownRight, own.top(), right - ownRight, own.height()).intersected(area.Rect));
    if (left < own.left())
      DrawCellText(t, own, QRect(left, own.top(), own.left() - left, own.height()).intersected(area.Rect));
  }
  // The painted cells go back for their separators.
  std::move(line.begin() + static_cast<std::ptrdiff_t>(before.size()),
            line.begin() + static_cast<std::ptrdiff_t>(before.size() + cells.size()), cells.begin());
}
