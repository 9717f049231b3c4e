/*
 * Checks a numeric edit that keeps its value as plain ASCII text and adds commas, fixed decimals
 * and marks just for display. Typed keys pass a filter that beeps on a refusal and raises OnChange
 * when the text changes; assigned text passes a filter too, but silently. Editing works at the end
 * of the text, and a selection covers the whole value or nothing. The Edit subclass counts beeps
 * and changes, so the tests can tell a refused key from one that had no effect. Focus tests need a
 * shown, active form and processed events.
 */
#include "controls/QeNumEdit.h"

#include "platform/Fonts.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::SJ;

namespace {

// Counts refusals and change events. Beep is overridden so that a refused key leaves a number to
// check instead of a sound.
class Edit : public TQeNumEdit {
 public:
  int beeps = 0;
  int changes = 0;
  Edit() {
    OnChange = [this](TQeNumEdit*) { ++changes; };
  }

 protected:
  void Beep() override { ++beeps; }
};

// Sends a press without a release, handled before the call returns. The text matters as much as
// the key code: the control takes characters such as full-width digits from it even with
// Key_unknown.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent e(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &e);
}

int KeyOf(QChar c) {
  // isDigit is also true for full-width digits, so the range check keeps those out; '7' gives
  // Qt::Key_0 + 7.
  if (c.isDigit() && c.unicode() < 0x80) return Qt::Key_0 + (c.unicode() - '0');
  if (c == '-') return Qt::Key_Minus;
  if (c == '.') return Qt::Key_Period;
  return Qt::Key_unknown;
}

void Type(QWidget* w, const QString& text) {
  for (QChar c : text) Key(w, KeyOf(c), Qt::NoModifier, QString(c));
}

}  // namespace

TEST(QeNumEdit, DefaultsAreThoseOfTheControl) {
  Edit e;
  EXPECT_EQ(e.width(), 121);
  EXPECT_EQ(e.Alignment(), taRightJustify);
  EXPECT_EQ(e.IntegerLength(), 9);
  EXPECT_EQ(e.DecimalLength(), 3);
  EXPECT_TRUE(e.Comma());
  EXPECT_TRUE(e.Minus());
  EXPECT_EQ(e.Options(), QeOption(eoArrowUp) | QeOption(eoArrowDown));
  EXPECT_EQ(e.Text(), "");
  EXPECT_EQ(e.TextExtended(), 0);
  // The height comes from the font, so it is computed here and not given as a number.
  EXPECT_EQ(e.height(), e.TextHeight() + 2 + 2 + 4);  // AutoSize: text, margins, the sunken edge
}

TEST(QeNumEdit, DigitLimitsWhileTyping) {
  Edit e;
  e.SetIntegerLength(2);
  e.SetDecimalLength(1);
  // Two integer digits are allowed, so the 3 is refused with a beep and the text stays 12.
  Type(&e, "123");
  EXPECT_EQ(e.Text(), "12");
  EXPECT_EQ(e.beeps, 1);
  Type(&e, ".5");
  EXPECT_EQ(e.Text(), "12.5");
  Type(&e, "6");
  EXPECT_EQ(e.Text(), "12.5");
  EXPECT_EQ(e.beeps, 2);
  // The accepted keys 1, 2, point and 5 raise one event each; the refused 3 and 6 raise none.
  EXPECT_EQ(e.changes, 4);
}

TEST(QeNumEdit, PointAndLeadingZeros) {
  Edit e;
  Type(&e, ".");
  EXPECT_EQ(e.Text(), "0.");
  Edit f;
  // A lone zero is replaced by the digit that follows, so 0, 0, 7 ends as 7 and not 007.
  Type(&f, "007");
  EXPECT_EQ(f.Text(), "7");
  Type(&f, ".");
  Type(&f, ".");
  EXPECT_EQ(f.beeps, 1);  // a second point
  Edit g;
  g.SetDecimalLength(0);
  // With no decimals allowed the point itself is refused.
  Type(&g, "1.");
  EXPECT_EQ(g.Text(), "1");
  EXPECT_EQ(g.beeps, 1);
}

TEST(QeNumEdit, BackspaceAndDeleteDropTheLastCharacterAndAStrayPoint) {
  for (int key : {Qt::Key_Backspace, Qt::Key_Delete}) {
    Edit e;
    e.SetText("12.5");
    // Removing the 5 leaves "12.", and the bare point goes in the same step, so there is one
    // change event. Delete carries no text, unlike Backspace, but has the same effect.
    Key(&e, key, Qt::NoModifier, key == Qt::Key_Backspace ? QString("\b") : QString());
    EXPECT_EQ(e.Text(), "12");
    EXPECT_EQ(e.changes, 1);
    EXPECT_EQ(e.beeps, 0);
  }
}

TEST(QeNumEdit, MinusToggles) {
  Edit e;
  e.SetText("12");
  Type(&e, "-");
  EXPECT_EQ(e.Text(), "-12");
  Type(&e, "-");
  EXPECT_EQ(e.Text(), "12");
  e.SetMinus(false);
  Type(&e, "-");
  EXPECT_EQ(e.Text(), "12");
  EXPECT_EQ(e.beeps, 1);
}

TEST(QeNumEdit, AssignedTextIsFiltered) {
  // Full-width forms become ASCII and commas are dropped. The text is cut at the first character
  // that does not fit, so "12a34" gives 12. Surplus decimals are cut without rounding, so
  // 1,234.5678 gives 1234.567, but ten integer digits against a limit of nine empty the whole
  // value.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {SJ("１２３"), "123"},
      {"1,234.5678", "1234.567"},
      {"1234567890", ""},
      {"12a34", "12"},
      {"0012.50", "12.50"},
      {SJ("－１．５"), "-1.5"},
      {SJ("１，０００"), "1000"},
      {SJ("１あ２"), "1"},
      {"12\x82", "12"},  // a lone lead byte at the end
      {"1-2", "1"},
      {".5", "0.5"},
      {"-0", "-0"},
      {"00", "0"},
  };
  for (const auto& c : cases) {
    Edit e;
    e.SetText(c.in);
    EXPECT_EQ(e.Text(), c.out) << testsupport::U8(c.in);
    EXPECT_EQ(e.changes, 0);  // assignments raise no OnChange
  }
  Edit m;
  m.SetMinus(false);
  // Without a minus allowed the cut falls on the first character, so nothing is left, not even the
  // 5.
  m.SetText("-5");
  EXPECT_EQ(m.Text(), "");
}

TEST(QeNumEdit, DisplayWithCommasAndFixedDecimals) {
  Edit e;
  e.SetDecimalFixed(true);
  e.SetText("1234567.5");
  EXPECT_EQ(e.FormatDisplayText(e.Text()), "1,234,567.500");
  // The caret stands after the last digit of the value, before the two zeros that are there just
  // for display.
  EXPECT_EQ(e.CaretPosition().x(), e.TextWidth("1,234,567.5") + e.ValueTextRect().left() - 1);
  Edit m;
  m.SetDecimalFixed(true);
  m.SetDecimalLength(1);
  m.SetRightMark(" mm");
  // An empty value is still shown as zero with its mark when the decimals are fixed.
  EXPECT_EQ(m.ImageTextNow(), "0.0 mm");
  EXPECT_EQ(m.TextExtended(), 0);
  EXPECT_EQ(TQeNumEdit::InsertCommas("1234567"), "1,234,567");
  EXPECT_EQ(TQeNumEdit::InsertCommas("123"), "123");
  // Built from the limits, not the value: minus, nine integer digits with commas and three
  // decimals.
  EXPECT_EQ(e.TemplateText(), "-000,000,000.000");
}

TEST(QeNumEdit, SelectionIsAllOrNothing) {
  Edit e;
  e.SetText("45");
  e.SelectAll();
  Type(&e, "7");
  EXPECT_EQ(e.Text(), "7");
  e.SelectAll();
  Key(&e, Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(e.Text(), "");
  EXPECT_EQ(e.changes, 1);  // emptying a full selection is no change event

  Edit c;
  c.SetText("89");
  // A known text goes in first, so that an unwanted copy would show.
  QGuiApplication::clipboard()->setText("unchanged");
  Key(&c, Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "unchanged");  // nothing selected
  c.SelectAll();
  Key(&c, Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(c.Text(), "");
  // Cutting the full selection raises OnChange, unlike Backspace on one above.
  EXPECT_EQ(c.changes, 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "89");
  EXPECT_EQ(c.beeps, 0);
}

TEST(QeNumEdit, PasteAppendsOrReplaces) {
  Edit e;
  e.SetText("12");
  QGuiApplication::clipboard()->setText("3");
  Key(&e, Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(e.Text(), "123");
  e.SelectAll();
  e.PasteFromClipboard();
  EXPECT_EQ(e.Text(), "3");
  // The paste is appended to the 3 already there: ４ and ５ become 45, the euro sign ends the text,
  // and the 6 after it is lost.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("４５€６"));
  e.PasteFromClipboard();
  EXPECT_EQ(e.Text(), "345");  // cut where code page 932 has no character
  // Read-only drops both the paste and the key without a beep.
  e.SetReadOnly(true);
  QGuiApplication::clipboard()->setText("9");
  Key(&e, Qt::Key_V, Qt::ControlModifier, "\x16");
  Type(&e, "1");
  EXPECT_EQ(e.Text(), "345");
  EXPECT_EQ(e.beeps, 0);
}

TEST(QeNumEdit, ImageCopyPutsTheDisplayedText) {
  Edit e;
  e.SetImageCopy(true);
  e.SetLeftMark(SJ("約"));
  e.SetText("1234");
  e.SelectAll();
  e.CopyToClipboard();
  // The left mark and the comma are copied along, although the value itself is 1234.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("約1,234"));
}

TEST(QeNumEdit, FullWidthKeysCountAsAscii) {
  Edit e;
  Key(&e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("１"));
  Key(&e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("．"));
  Key(&e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("５"));
  // The minus comes last but still goes in front, since it toggles the sign and is not appended.
  Key(&e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("－"));
  EXPECT_EQ(e.Text(), "-1.5");
  Key(&e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("あ"));
  Key(&e, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(e.beeps, 2);
}

TEST(QeNumEdit, InputStopsAtTheControlsWidth) {
  Edit e;
  e.SetOptions(e.Options() | QeOption(eoORInputStop));
  e.setFixedWidth(40);
  e.SetRightMark(" mm");
  QString typed;
  // Nine is the default integer length, so the digit limit cannot refuse a key within this loop; a
  // refusal comes from the width.
  for (int i = 0; i < 9; ++i) {
    const std::string before = e.Text();
    Type(&e, "8");
    if (e.Text() == before) break;
    EXPECT_LE(e.DisplayWidth(e.Text()), e.AvailableWidth());
  }
  EXPECT_EQ(e.beeps, 1);
  EXPECT_LT(e.Text().size(), 9u);
}

TEST(QeNumEdit, ChangingLimitsRefiltersTheValue) {
  Edit e;
  e.SetText("15");
  // Too many integer digits empty the value instead of shortening it to 1, whereas surplus
  // decimals below are just cut.
  e.SetIntegerLength(1);
  EXPECT_EQ(e.Text(), "");
  Edit d;
  d.SetText("1.25");
  d.SetDecimalLength(1);
  EXPECT_EQ(d.Text(), "1.2");
  // A negative length is ignored and the limit stays 1.
  d.SetDecimalLength(-1);
  EXPECT_EQ(d.DecimalLength(), 1);
}

TEST(QeNumEdit, TextExtended) {
  Edit e;
  e.SetTextExtended(-12.5L);
  EXPECT_EQ(e.Text(), "-12.5");
  EXPECT_EQ(e.TextExtended(), -12.5L);
  e.SetText("3.");
  EXPECT_EQ(e.TextExtended(), 3);
  e.SetText("-");
  // A lone minus can stand in the text but is no number, while an empty text reads as 0.
  EXPECT_THROW(e.TextExtended(), std::invalid_argument);
}

TEST(QeNumEdit, LeavingDropsALoneMinusUnlessAllowed) {
  for (bool minusOnly : {false, true}) {
    QWidget form;
    auto* e = new Edit;
    e->setParent(&form);
    auto* other = new Edit;
    other->setParent(&form);
    other->move(0, 40);
    if (minusOnly) e->SetOptions(e->Options() | QeOption(eoMinusOnly));
    form.show();
    form.activateWindow();
    e->setFocus(Qt::TabFocusReason);
    // Focus arrives once the window is active, so the events must run before hasFocus is checked.
    QApplication::processEvents();
    ASSERT_TRUE(e->hasFocus());
    EXPECT_TRUE(e->AllSelected() || e->ImageTextNow().empty());
    Type(e, "-");
    // The focus-out is handled inside this call, so the text can be checked at once.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(e->Text(), minusOnly ? "-" : "");
  }
}

TEST(QeNumEdit, EnterGoesToTheDialogUnlessItMovesTheFocus) {
  Edit e;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&e, &enter);
  // A key event starts out accepted; false shows that the control passed it on, so that a dialog
  // around it could act on it.
  EXPECT_FALSE(enter.isAccepted());
  e.SetEnterFocusMove(true);
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&e, &again);
  EXPECT_TRUE(again.isAccepted());
  EXPECT_EQ(e.beeps, 0);
}

TEST(QeNumEdit, LayoutRectanglesFollowTheAlignment) {
  Edit e;
  e.SetRightMark(" mm");
  e.SetText("12");
  const int W = e.ClientWidth();
  const int w = e.TextWidth("12"), rm = e.TextWidth(" mm");
  // Counted from the right: the mark, the margin of 2, then the number.
  EXPECT_EQ(e.ValueTextRect().left(), W - rm - 2 - w - 1);
  EXPECT_EQ(e.RightMarkRect().left(), W - rm - 2 - 1);
  e.SetAlignment(taLeftJustify);
  EXPECT_EQ(e.NumberAreaRect().left(), 2);
  // Left alignment moves the number area to the margin, but the number stays at the right end of
  // that area.
  EXPECT_EQ(e.ValueTextRect().left(), 2 + e.NumberAreaWidth() - w);
  EXPECT_EQ(e.ValueTextRect().top(), (e.ClientHeight() - e.TextHeight() - 4) / 2 + 2);
  e.SetVertAlignment(taTopJustify);
  EXPECT_EQ(e.ValueTextRect().top(), 2);
  e.SetText("");
  EXPECT_EQ(e.RightMarkRect().width(), 0);  // no marks beside an empty value
}

TEST(QeNumEdit, RendersMarksAndNumber) {
  QWidget form;
  form.resize(150, 30);
  auto* e = new TQeNumEdit(&form);
  e->move(4, 4);
  // Substitutions are installed before the font is used, so that the face name resolves to an IPA
  // family.
  vela::InstallFontSubstitutions();
  QFont face(QString::fromUtf8("ＭＳ Ｐゴシック"));
  face.setPixelSize(12);
  e->setFont(face);
  EXPECT_TRUE(QFontInfo(e->font()).family().startsWith("IPA")) << QFontInfo(e->font()).family().toStdString();
  e->SetDecimalFixed(true);
  e->SetDecimalLength(2);
  e->SetLeftMark(SJ("約"));
  e->SetRightMark(" mm");
  e->SetText("-1234.5");
  const QImage shot = e->grab().toImage();
  testsupport::SaveShot(shot, "ctl-qenumedit");
  // The marks and the number each stand in their own place, and nothing is drawn before the
  // left mark or after the right one.
  const QRect left = e->LeftMarkRect(), right = e->RightMarkRect();
  EXPECT_GT(testsupport::InkIn(shot, left), 10);
  EXPECT_GT(testsupport::InkIn(shot, e->ValueTextRect()), 20);
  EXPECT_GT(testsupport::InkIn(shot, right), 10);
  // The strip ends just before the left mark and leaves out two pixels of edge. In the next check
  // right() is the last column of the mark, so the strip there starts one further.
  EXPECT_EQ(testsupport::InkIn(shot, QRect(2, 2, left.left() - 2, e->height() - 4)), 0);
  EXPECT_EQ(testsupport::InkIn(shot, QRect(right.right() + 1, 2, e->width() - right.right() - 3, e->height() - 4)), 0);
}

TEST(QeNumEdit, AutoWidthOnlyOnAnExplicitCall) {
  Edit e;
  e.SetOptions(e.Options() | QeOption(eoAutoWidthSize));
  e.SetIntegerLength(2);
  // Changing a limit leaves the width alone even with eoAutoWidthSize set.
  EXPECT_EQ(e.width(), 121);
  e.AdjustWidth();
  EXPECT_EQ(e.ClientWidth(), e.TextWidth(e.TemplateText()) + 2 + 2 + 2);
  EXPECT_EQ(e.TemplateText(), "-00.000");
}

TEST(QeNumEdit, ArrowsMoveTheFocusOnlyWhenAsked) {
  QWidget form;
  auto* a = new Edit;
  a->setParent(&form);
  auto* b = new Edit;
  b->setParent(&form);
  b->move(0, 30);
  form.show();
  form.activateWindow();
  b->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(b->hasFocus());
  Key(b, Qt::Key_Up);
  QApplication::processEvents();
  EXPECT_TRUE(b->hasFocus());
  // Turning this on makes Up move the focus. The value must be fully selected here, unless nothing
  // is shown.
  b->SetArrowFocusMove(true);
  EXPECT_TRUE(b->AllSelected() || b->ImageTextNow().empty());
  Key(b, Qt::Key_Up);
  EXPECT_TRUE(b->hasFocus());  // posted: after the key
  QApplication::processEvents();
  EXPECT_TRUE(a->hasFocus());
  a->SetArrowFocusMove(true);
  // Replaces the whole option set, so eoArrowDown is gone and Down stays put.
  a->SetOptions(QeOption(eoArrowUp));
  Key(a, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_TRUE(a->hasFocus());
  EXPECT_EQ(a->beeps + b->beeps, 0);
}
