// The cell properties dialog: its rules, loading from the current cell, the change mask and what
// OK hands to the sheet's range operation.
#include <QLabel>

#include "DialogSupport.h"
#include "controls/ColorPicker.h"
#include "controls/FlatButtonEx.h"
#include "controls/FontComboBox.h"
#include "controls/LinePicker.h"
#include "controls/QeNumEdit.h"
#include "controls/RoundComboBox.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoCellAttribForm.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

using dialogtest::Drive;
using dialogtest::FakeRange;
using dialogtest::PooledSheet;
using testsupport::SJ;

namespace {
// On the box's indicator: a check box stretched by its layout takes no click far right of it.
void ClickCheck(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
}  // namespace

// An even number of quotes passes, and so does none at all, which makes the empty format valid.
// The second text has two quotes, the third only one.
TEST(CellAttribRules, FormatQuotesAreCountedWithoutTrailBytes) {
  EXPECT_TRUE(FormatQuotesBalanced(""));
  EXPECT_TRUE(FormatQuotesBalanced(SJ("#,##0\"円\"")));
  EXPECT_FALSE(FormatQuotesBalanced(SJ("#,##0\"円")));
  // The trail byte of "〝"-like characters can be 0x22 in no CP932 character, but 0x5C and
  // others are; a double-byte character is skipped whole.
  EXPECT_TRUE(FormatQuotesBalanced(SJ("\"表\"")));
}

// One byte holds both choices: the low nibble the horizontal one, the high nibble the vertical
// one. 0x25 has low nibble 5, which is choice 4, and high nibble 2, which is choice 2. Nibble 4
// has no choice of its own, and like 0x0F it falls back to 0.
TEST(CellAttribRules, JustificationChoices) {
  struct Case {
    int justify, horz, vert;
  } cases[] = {{0x00, 0, 0}, {0x01, 1, 0}, {0x12, 2, 1}, {0x23, 3, 2}, {0x25, 4, 2}, {0x24, 0, 2}, {0x0F, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(HorzChoiceOf(c.justify), c.horz) << c.justify;
    EXPECT_EQ(VertChoiceOf(c.justify), c.vert) << c.justify;
  }
  // The way back has the same gap: choice 4 becomes nibble 5. The vertical value comes already
  // shifted, so the two can be combined into one byte.
  EXPECT_EQ(HorzNibbleOf(4), 5);
  EXPECT_EQ(VertNibbleOf(2), 0x20);
  // Of the choices tried, 2 (centred) and 4 take no indent, while 3 does.
  EXPECT_FALSE(IndentAllowed(2));
  EXPECT_FALSE(IndentAllowed(4));
  EXPECT_TRUE(IndentAllowed(3));
}

// A hit is a pair, the horizontal line first and the vertical one second, with -1 for none, so a
// click near a corner toggles two lines and one near an edge a single line.
TEST(CellAttribRules, PreviewClicksToggleAtMostOneLineEachWay) {
  const int w = 150, h = 110;
  // In a box of 150 by 110 the middle is 75,55, where both inner lines are hit if they are
  // allowed. 75,57 still counts as the middle. At 40,99 the height is past 110 - 12 = 98 and gives
  // the bottom line, but 40 is too far from both sides and from the middle.
  struct Case {
    int x, y;
    bool innerH, innerV;
    TPreviewHit hit;
  } cases[] = {
      {5, 5, true, true, {lpTop, lpLeft}},
      {140, 105, true, true, {lpBottom, lpRight}},
      {75, 55, true, true, {lpInnerHorz, lpInnerVert}},
      {75, 55, false, false, {-1, -1}},
      {75, 57, false, true, {-1, lpInnerVert}},
      {40, 30, true, true, {-1, -1}},
      {40, 99, true, true, {lpBottom, -1}},  // y above h - 12
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewHitAt(c.x, c.y, w, h, c.innerH, c.innerV), c.hit) << c.x << "," << c.y;
}

namespace {

// A loaded dialog over a sheet with a format pool. Tests prepare cells and select them, call Load,
// then act on the controls inside Run. What OK sends is checked twice, in the call recorded by
// range and in the cells of doc. The form is declared last and so is destroyed before the sheet
// and the range it works on.
struct CellAttrib : ::testing::Test {
  PooledSheet doc;
  FakeRange range;
  vela::ScriptedMessages messages;
  TZoCellAttribForm form;
  // Has to follow Select, because the controls are filled from the current cell and the selection
  // decides which lines exist. Draw mode 1 brings the rounding page, 3 the page of other options.
  void Load(int drawMode = 0, bool lines = true, bool inch = false) {
    form.LoadCellAttributes(&doc.sheet, drawMode, lines, inch, range.Ops());
  }
  // Asks the tab widget about the tab. isVisible() of the page would be false for each page behind
  // the current one, and for all of them while the form is not shown.
  bool PageShown(QWidget* page) const {
    return form.cxCellAttrControl->isTabVisible(form.cxCellAttrControl->indexOf(page));
  }
  int Run(const std::function<void()>& steps) { return Drive(form, steps); }
  void Ok() { QTest::mouseClick(form.OKBtn, Qt::LeftButton); }
};

}  // namespace

TEST_F(CellAttrib, PagesFollowTheSheetKindAndTheLinesFlag) {
  Load(1, false);
  EXPECT_TRUE(PageShown(form.RoundPage));
  EXPECT_FALSE(PageShown(form.OtherPage));
  EXPECT_FALSE(PageShown(form.LinesPage));
  // A fresh form, so that pages hidden by the first load cannot influence the result.
  TZoCellAttribForm layout;
  layout.LoadCellAttributes(&doc.sheet, 3, true, false, range.Ops());
  EXPECT_FALSE(layout.cxCellAttrControl->isTabVisible(layout.cxCellAttrControl->indexOf(layout.RoundPage)));
  EXPECT_TRUE(layout.cxCellAttrControl->isTabVisible(layout.cxCellAttrControl->indexOf(layout.OtherPage)));
  EXPECT_TRUE(layout.cxCellAttrControl->isTabVisible(layout.cxCellAttrControl->indexOf(layout.LinesPage)));
}

TEST_F(CellAttrib, LoadingShowsTheCurrentCellAndRecordsNoChange) {
  // Nearly every value differs from the default, so a control that was not filled from the cell
  // shows up. The justification 0x12 is expected as choices 2 and 1, and the stored indent 500 as
  // the text 5.
  TAttribRecord rec = InitAttribRecord();
  rec.Justify = 0x12;
  rec.Indent = 500;
  rec.BitInfo = biHidden | biShrink | biNoFormatCheck;
  rec.FontStyle = 1 | 8;
  rec.FontSize = 12;
  rec.TextColor = 0x0000FF;
  rec.FormatIndex = 1;
  doc.sheet.SetCellStyle(4, 4, true, doc.pool.AddAttrib(rec));
  // One code feeds two controls: -12 shows as -1 in the combo box and as the pressed round-up
  // button.
  doc.sheet.ForceCell(4, 4).RoundCode = -12;
  doc.Select(4, 4, 4, 4);
  Load(1);
  EXPECT_EQ(form.RoundComboBox->GetRoundCode(), -1);
  EXPECT_TRUE(form.RoundUpBtn->isChecked());
  EXPECT_TRUE(form.RoundGroup->isEnabled());
  EXPECT_EQ(form.HorzComboBox->currentIndex(), 2);
  EXPECT_EQ(form.VertComboBox->currentIndex(), 1);
  EXPECT_FALSE(form.IndentEdit->isEnabled()) << "centred text takes no indent";
  EXPECT_EQ(form.IndentEdit->GetText(), "5");
  EXPECT_FALSE(form.CalcCheckBox->isChecked());
  EXPECT_TRUE(form.HideCheckBox->isChecked());
  EXPECT_FALSE(form.ZeroHideCheckBox->isEnabled());
  EXPECT_TRUE(form.SpinCheckBox->isEnabled());
  EXPECT_TRUE(form.BoldCheckBox->isChecked());
  EXPECT_TRUE(form.StrikeOutCheckBox->isChecked());
  EXPECT_EQ(form.FontSizeComboBox->GetFontSize(), 12);
  EXPECT_EQ(form.FontColorComboBox->GetColorValue(), 0x0000FFu);
  EXPECT_EQ(vela::QStringToSjisChecked(form.FormatComboBox->currentText()), doc.pool.FormatList()[1]);
  // Filling the controls must not count as a change by the user, or OK would write these values to
  // every selected cell.
  EXPECT_EQ(form.Mask(), InitAttribMask());
  // A single cell has no inside, so both inner lines are off.
  EXPECT_FALSE(form.LinesVertMid->isEnabled());
  EXPECT_FALSE(form.LinesHorzMid->isEnabled());
}

// OK passes a range operation on even when nothing was touched. It is the empty mask that keeps
// the cells as they are, and no new record is put into the pool.
TEST_F(CellAttrib, OkWithoutChangesChangesNoCell) {
  TAttribRecord rec = InitAttribRecord();
  rec.BackColor = 0x00FFFF;
  doc.sheet.SetCellStyle(4, 4, true, doc.pool.AddAttrib(rec));
  doc.Select(4, 4, 5, 5);
  const int styles = doc.pool.Pool().GetCount();
  Load();
  EXPECT_EQ(Run([&] { Ok(); }), QDialog::Accepted);
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  EXPECT_EQ(range.StyleCalls[0].Mask, InitAttribMask());
  EXPECT_EQ(doc.AttribAt(4, 4).BackColor, 0x00FFFFu);
  EXPECT_EQ(doc.pool.Pool().GetCount(), styles);
}

// Two cells with different fonts get the same colour. A mask that also carried the font would give
// both cells the font of the current one.
TEST_F(CellAttrib, OnlyTheFontColourChangesAndEachCellKeepsItsFont) {
  TAttribRecord a = InitAttribRecord(), b = InitAttribRecord();
  a.FontSize = 9;
  b.FontSize = 14;
  b.FontStyle = 1;
  doc.sheet.SetCellStyle(4, 4, true, doc.pool.AddAttrib(a));
  doc.sheet.SetCellStyle(4, 5, true, doc.pool.AddAttrib(b));
  // Select takes the column before the row, while the cell calls take the row first. This is
  // columns 4 to 5 of row 4, the cells (4,4) and (4,5) set above.
  doc.Select(4, 4, 5, 4);
  Load();
  const int rows = static_cast<int>(doc.TableIndexes().size());
  Run([&] {
    form.cxCellAttrControl->setCurrentWidget(form.FontPage);
    form.FontColorComboBox->setFocus();
    QTest::keyClick(form.FontColorComboBox, Qt::Key_Down);  // black -> white, the next colour
    QTest::keyClick(form.FontColorComboBox, Qt::Key_Down);
    testsupport::SaveShot(form, "cell-attrib-font");
    Ok();
  });
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  const TAttribMask& m = range.StyleCalls[0].Mask;
  EXPECT_EQ(m.TextColor, 1);
  // The flags are added up so that one check covers all five; a single one set makes the sum
  // differ from 0.
  EXPECT_EQ(m.FontSize + m.FontIndex + m.FontStyle + m.BackColor + m.Lines, 0);
  const TColor chosen = form.FontColorComboBox->GetColorValue();
  EXPECT_NE(chosen, 0u);
  EXPECT_EQ(doc.AttribAt(4, 4).TextColor, chosen);
  EXPECT_EQ(doc.AttribAt(4, 4).FontSize, 9);
  EXPECT_EQ(doc.AttribAt(4, 5).TextColor, chosen);
  EXPECT_EQ(doc.AttribAt(4, 5).FontSize, 14);
  EXPECT_EQ(doc.AttribAt(4, 5).FontStyle, 1);
  // Both new formats went into the table at once.
  EXPECT_EQ(static_cast<int>(doc.TableIndexes().size()), rows + 2);
}

TEST_F(CellAttrib, CancelAppliesNothing) {
  doc.Select(4, 4, 4, 4);
  Load();
  // The click makes a real change before Cancel, so the test shows a pending change being dropped.
  EXPECT_EQ(Run([&] {
              ClickCheck(form.HideCheckBox);
              QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
            }),
            QDialog::Rejected);
  EXPECT_TRUE(range.StyleCalls.empty());
  EXPECT_EQ(doc.StyleAt(4, 4), 0);
}

TEST_F(CellAttrib, EscapeCancels) {
  doc.Select(4, 4, 4, 4);
  Load();
  EXPECT_EQ(Run([&] { QTest::keyClick(form.HorzComboBox, Qt::Key_Escape); }), QDialog::Rejected);
  EXPECT_TRUE(range.StyleCalls.empty());
}

TEST_F(CellAttrib, ASelectionOneRowHighHasNoInnerHorizontalLine) {
  // Columns 4 to 6 of row 4: there are borders between columns but none between rows.
  doc.Select(4, 4, 6, 4);
  Load();
  EXPECT_FALSE(form.LinesHorzMid->isEnabled());
  EXPECT_TRUE(form.LinesVertMid->isEnabled());
  const int w = form.LinesPaintBox->width(), h = form.LinesPaintBox->height();
  // A click in the centre aims at both inner lines at once. Only the vertical one exists here, and
  // it takes the picker's current line.
  form.LinesPaintBoxMouseDown(w / 2, h / 2);
  EXPECT_EQ(form.Line(lpInnerHorz).Code, 0);
  EXPECT_EQ(form.Line(lpInnerVert).Code, 18) << "the thin line the picker starts with";
  form.SetLine(lpInnerHorz, 18, 0);
  EXPECT_EQ(form.Line(lpInnerHorz).Code, 0) << "a disabled position takes no line";
}

// A second click with the same line style takes the line away. The code returns to 0 but the mask
// bit stays, which is how a removed line differs from one never touched.
TEST_F(CellAttrib, ClickingAToggleTwiceRemovesTheLineAgain) {
  doc.Select(4, 4, 5, 5);
  Load();
  form.StyleLineBox->SetLineCode(38);
  QTest::mouseClick(form.LinesHorzTop, Qt::LeftButton);
  EXPECT_EQ(form.Line(lpTop).Code, 38);
  EXPECT_TRUE(form.LinesHorzTop->Down());
  QTest::mouseClick(form.LinesHorzTop, Qt::LeftButton);
  EXPECT_EQ(form.Line(lpTop).Code, 0);
  EXPECT_FALSE(form.LinesHorzTop->Down());
  EXPECT_EQ(form.Mask().Lines, 0x20) << "the position counts as changed: its line is removed";
}

TEST_F(CellAttrib, BordersGoToTheLineRecordAndTheCells) {
  doc.Select(4, 4, 5, 5);
  Load();
  Run([&] {
    form.cxCellAttrControl->setCurrentWidget(form.LinesPage);
    // The style has to be picked before the button is pressed, because a button applies the style
    // current at that moment. That is how the outside gets 138 and the inside 11.
    form.StyleLineBox->SetLineCode(138);
    QTest::mouseClick(form.LinesOutBtn, Qt::LeftButton);
    form.StyleLineBox->SetLineCode(11);
    QTest::mouseClick(form.LinesInBtn, Qt::LeftButton);
    QApplication::processEvents();
    testsupport::SaveShot(form, "cell-attrib-borders");
    Ok();
  });
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  const TRangeLineRecord& l = range.StyleCalls[0].Lines;
  EXPECT_EQ(range.StyleCalls[0].Mask.Lines, 0xFF);
  EXPECT_EQ(std::vector<int>({l.left, l.top, l.right, l.bottom, l.innerHorz, l.innerVert}),
            std::vector<int>({138, 138, 138, 138, 11, 11}));
  // Cell (4,4) is the top left of four: its left side lies on the outer border and its right side
  // inside. The bottom of (5,5) is outer again.
  EXPECT_EQ(doc.AttribAt(4, 4).LeftLine, 138);
  EXPECT_EQ(doc.AttribAt(4, 4).RightLine, 11);
  EXPECT_EQ(doc.AttribAt(5, 5).BottomLine, 138);
}

TEST_F(CellAttrib, CentringDisablesTheIndentAndOkLeavesTheIndentsAlone) {
  TAttribRecord rec = InitAttribRecord();
  rec.Indent = 300;
  doc.sheet.SetCellStyle(4, 4, true, doc.pool.AddAttrib(rec));
  doc.Select(4, 4, 4, 4);
  Load();
  Run([&] {
    form.cxCellAttrControl->setCurrentWidget(form.DisplayPage);
    form.IndentEdit->setFocus();
    // The 3 shown for the stored 300 is replaced by 7, so there is an edited indent for the
    // centring to overrule.
    QTest::keyClick(form.IndentEdit, Qt::Key_Backspace);
    QTest::keyClicks(form.IndentEdit, QStringLiteral("7"));
    form.HorzComboBox->setFocus();
    form.HorzComboBox->setCurrentIndex(2);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal the form reacts to is emitted by hand.
    emit form.HorzComboBox->activated(2);
    Ok();
  });
  EXPECT_FALSE(form.IndentEdit->isEnabled());
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  // The typed 7 is left out of the mask because the field is disabled by the time OK is pressed,
  // and the cell keeps its 300.
  EXPECT_EQ(range.StyleCalls[0].Mask.Indent, 0);
  EXPECT_EQ(range.StyleCalls[0].Mask.Justify, 1);
  EXPECT_EQ(doc.AttribAt(4, 4).Indent, 300);
  EXPECT_EQ(doc.AttribAt(4, 4).Justify, 0x22);
}

// OK checks the format before anything is applied: the dialog stays open with one message and no
// range call.
TEST_F(CellAttrib, AFormatWithAnOddNumberOfQuotesIsRefused) {
  doc.Select(4, 4, 4, 4);
  Load();
  bool open = false;
  Run([&] {
    // Starting on another page makes it visible that the refusal switches to the page with the
    // faulty field.
    form.cxCellAttrControl->setCurrentWidget(form.FontPage);
    form.FormatComboBox->setEditText(QString::fromUtf8("0\"円"));
    Ok();
    QApplication::processEvents();
    // Noted while the steps still run; after Run the dialog is closed in any case. The Cancel
    // click below is needed to end it.
    open = form.isVisible();
    EXPECT_EQ(form.cxCellAttrControl->currentWidget(), form.DisplayPage);
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(open);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "表示形式の設定が正しくありません。");
  EXPECT_TRUE(range.StyleCalls.empty());
}

TEST_F(CellAttrib, ANewNumberFormatIsAddedToTheFormatList) {
  doc.Select(4, 4, 4, 4);
  Load();
  const std::size_t formats = doc.pool.FormatList().size();
  Run([&] {
    form.FormatComboBox->setEditText(QString::fromUtf8("0.000\"個\""));
    Ok();
  });
  ASSERT_EQ(doc.pool.FormatList().size(), formats + 1);
  EXPECT_EQ(doc.pool.FormatList().back(), SJ("0.000\"個\""));
  // Indexes count from 0, so the appended format gets the old length of the list as its index.
  EXPECT_EQ(doc.AttribAt(4, 4).FormatIndex, formats);
  // The list is also written to its file when OK is pressed, not only kept in memory.
  EXPECT_EQ(testsupport::ReadFile(doc.dir / "FORMAT.VQV").find(SJ("0.000\"個\"")) != std::string::npos, true);
}

// The limit depends on the unit: in inches 3.9 passes and 4.0 does not, while without inches even
// 99 passes. Zero is allowed.
TEST_F(CellAttrib, IndentLimits) {
  struct Case {
    bool inch;
    const char* text;
    bool passes;
  } cases[] = {{true, "4.0", false}, {true, "3.9", true}, {false, "99", true}, {false, "0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    messages.Clear();
    // A new form for each case, so neither the text nor the unit of the case before carries over.
    // ValidateInput is called directly and no dialog has to be shown.
    TZoCellAttribForm f;
    doc.Select(4, 4, 4, 4);
    f.LoadCellAttributes(&doc.sheet, 0, true, c.inch, range.Ops());
    f.IndentEdit->SetText(c.text);
    EXPECT_EQ(f.ValidateInput(), c.passes);
    EXPECT_EQ(messages.Texts().size(), c.passes ? 0u : 1u);
    if (!c.passes) {
      EXPECT_EQ(messages.Texts()[0], "インデントの値が正しくありません。");
    }
  }
}

// Standard rounding is stored as code 0. The mask flag has to go with it, since 0 alone could not
// be told from a field left untouched.
TEST_F(CellAttrib, StandardRoundingRemovesTheRoundingOfTheCells) {
  doc.sheet.ForceCell(4, 4).RoundCode = 12;
  doc.Select(4, 4, 4, 4);
  // Mode 1 is needed for the rounding page to be there.
  Load(1);
  EXPECT_TRUE(form.RoundBtn->isEnabled());
  Run([&] {
    form.RoundComboBox->setFocus();
    QTest::keyClick(form.RoundComboBox, Qt::Key_Home);  // 標準(浮動小数点)
    QApplication::processEvents();
    EXPECT_FALSE(form.RoundBtn->isEnabled());
    testsupport::SaveShot(form, "cell-attrib-rounding");
    Ok();
  });
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  EXPECT_EQ(range.StyleCalls[0].Mask.RoundCode, 1);
  EXPECT_EQ(range.StyleCalls[0].RoundCode, 0);
  EXPECT_EQ(doc.sheet.GetCell(4, 4)->RoundCode, 0);
}

// Hiding ticks and locks the box for zeros as a display of what follows from it. That box was not
// changed by the user, so its bit is in neither the mask nor the cell.
TEST_F(CellAttrib, HidingACellAlsoHidesItsZerosAndTheFlagsAreTakenByMask) {
  doc.Select(4, 4, 4, 4);
  Load();
  Run([&] {
    form.cxCellAttrControl->setCurrentWidget(form.DisplayPage);
    ClickCheck(form.HideCheckBox);
    EXPECT_TRUE(form.ZeroHideCheckBox->isChecked());
    EXPECT_FALSE(form.ZeroHideCheckBox->isEnabled());
    ClickCheck(form.InCellCheckBox);
    EXPECT_TRUE(form.SpinCheckBox->isEnabled());
    testsupport::SaveShot(form, "cell-attrib-display");
    Ok();
  });
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  EXPECT_EQ(range.StyleCalls[0].Mask.BitInfo, biHidden | biShrink);
  EXPECT_EQ(doc.AttribAt(4, 4).BitInfo, biHidden | biShrink) << "zero-hidden was not asked for by the mask";
}

// The mask names the option bits to take over and Options holds their new values. One box was
// ticked, so both carry the same single bit.
TEST_F(CellAttrib, LayoutCellOptionsAreTakenByTheirBits) {
  doc.Select(4, 4, 4, 4);
  TZoCellAttribForm f;
  f.LoadCellAttributes(&doc.sheet, 3, true, false, range.Ops());
  Drive(f, [&] {
    f.cxCellAttrControl->setCurrentWidget(f.OtherPage);
    ClickCheck(f.PrRoundHideCheckBox);
    testsupport::SaveShot(f, "cell-attrib-options");
    QTest::mouseClick(f.OKBtn, Qt::LeftButton);
  });
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  EXPECT_EQ(range.StyleCalls[0].Mask.Options, 0x04);
  EXPECT_EQ(range.StyleCalls[0].Options, 0x04);
}

// Goes through the command instead of loading the form by hand. The handler replaces the modal run
// and works the dialog the command has already loaded.
TEST_F(CellAttrib, EditCellAttributesRunsTheDialogOnTheSheet) {
  testsupport::ScriptedDialogs dialogs;
  doc.Select(4, 4, 4, 4);
  TSheetCommandEnv env;
  env.Range = range.Ops();
  dialogs.On<TZoCellAttribForm>([&](TZoCellAttribForm& f) {
    return Drive(f, [&] {
      f.cxCellAttrControl->setCurrentWidget(f.BackPage);
      f.BackColorComboBox->setFocus();
      QTest::keyClick(f.BackColorComboBox, Qt::Key_Down);
      testsupport::SaveShot(f, "cell-attrib-background");
      QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    });
  });
  EXPECT_TRUE(EditCellAttributes(doc.sheet, env));
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  EXPECT_EQ(range.StyleCalls[0].Mask.BackColor, 1);
  EXPECT_NE(doc.AttribAt(4, 4).BackColor, 0xFFFFFFu);

  TSpreadSheet bare;  // no cell-format pool: nothing to edit
  EXPECT_FALSE(EditCellAttributes(bare, env));
}

// Counts the drawn pixels in strips of the preview. The picture without lines is the baseline: its
// top strip is empty, so what is found there later belongs to the line.
TEST_F(CellAttrib, ThePreviewDrawsTheChosenLines) {
  doc.Select(4, 4, 5, 5);
  Load();
  const int w = form.LinesPaintBox->width(), h = form.LinesPaintBox->height();
  // The image is not filled first, and QImage leaves new pixels uninitialised, so the counts rely
  // on DrawPreview painting the background itself.
  QImage blank(w, h, QImage::Format_RGB32);
  {
    QPainter p(&blank);
    form.DrawPreview(p, w, h);
  }
  form.StyleLineBox->SetLineCode(38);
  form.LinesButtonClick(lpTop);
  form.StyleLineBox->SetLineCode(138);
  form.LinesButtonClick(lpInnerVert);
  QImage drawn(w, h, QImage::Format_RGB32);
  {
    QPainter p(&drawn);
    form.DrawPreview(p, w, h);
  }
  // Both strips are 5 pixels across the line and stop 20 short of each end, which keeps corners
  // and crossing lines out of the count.
  const QRect top(20, 4, w - 40, 5), inner(w / 2 - 2, 20, 5, h - 40);
  EXPECT_EQ(testsupport::InkIn(blank, top), 0);
  // The lower bounds leave 2 pixels of slack. For the double line the upper bound matters as well:
  // a solid line of 3 would reach 3 * (h - 40), two strokes with a gap stay below it.
  EXPECT_GE(testsupport::InkIn(drawn, top), 3 * (w - 40) - 2) << "three pixels thick";
  EXPECT_GE(testsupport::InkIn(drawn, inner), 2 * (h - 40) - 2) << "a double line: two strokes";
  EXPECT_LT(testsupport::InkIn(drawn, inner), 3 * (h - 40)) << "with white between them";
  // Double lines all round, magnified for a look at the corners.
  form.LinesOutBtnClick();
  {
    QPainter p(&drawn);
    form.DrawPreview(p, w, h);
  }
  testsupport::SaveShot(drawn.scaled(w * 4, h * 4), "cell-attrib-preview-double");
}

// The same form is run again for each control, so cancelling must leave it ready to be shown once
// more. Mode 1 and a block of two by two cells keep all the pages used here available.
TEST_F(CellAttrib, EscapeCancelsFromEveryKindOfControl) {
  doc.Select(4, 4, 5, 5);
  Load(1);
  struct Case {
    QWidget* page;
    QWidget* control;
  } cases[] = {{form.RoundPage, form.RoundComboBox},   {form.RoundPage, form.RoundBtn},
               {form.DisplayPage, form.FormatComboBox}, {form.DisplayPage, form.LockCheckBox},
               {form.FontPage, form.FontComboBox},      {form.FontPage, form.FontColorComboBox},
               {form.LinesPage, form.StyleLineBox}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    const int result = Drive(form, [&] {
      form.cxCellAttrControl->setCurrentWidget(c.page);
      c.control->setFocus();
      QApplication::processEvents();
      // A compound control may pass the focus to an inner editor. The key goes to the widget that
      // really has it, as a user's would, and to the control itself only if none has.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : c.control, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
  }
  EXPECT_TRUE(range.StyleCalls.empty());
}

// Stepping through a closed list with the arrow keys has to set the change flag just like picking
// from the open list. Only the size is flagged, not the font beside it.
TEST_F(CellAttrib, KeysOnTheClosedFontBoxesCountAsChanges) {
  doc.Select(4, 4, 4, 4);
  Load();
  Run([&] {
    form.cxCellAttrControl->setCurrentWidget(form.FontPage);
    form.FontSizeComboBox->setFocus();
    QTest::keyClick(form.FontSizeComboBox, Qt::Key_Down);
    Ok();
  });
  ASSERT_EQ(range.StyleCalls.size(), 1u);
  EXPECT_EQ(range.StyleCalls[0].Mask.FontSize, 1);
  EXPECT_EQ(range.StyleCalls[0].Mask.FontIndex, 0);
  EXPECT_EQ(doc.AttribAt(4, 4).FontSize, form.FontSizeComboBox->GetFontSize());
  EXPECT_NE(doc.AttribAt(4, 4).FontSize, 10);
}
