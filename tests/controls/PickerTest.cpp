/*
 * Drives the pickers for colours, patterns, rounding, keyed items, quotes and line styles through
 * their setters and through key and mouse events sent straight to the widget. After a step the
 * tests ask for the index, for the value it stands for, or for both, since code and position must
 * stay matched when a list changes. The colour box rebuilds its list from a selection set, a
 * default colour and extra lines, and puts unlisted colours in as custom entries before the dialog
 * entry. A scripted subclass answers in place of the dialog. The last test draws the controls on
 * one form and checks pixels.
 */
#include "controls/ColorPicker.h"
#include "controls/IndexComboBox.h"
#include "controls/LinePicker.h"
#include "controls/QuoteComboBox.h"
#include "controls/RoundComboBox.h"
#include "controls/ControlTestUtil.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <gtest/gtest.h>

using pickertest::PressKey;
using pickertest::SavePng;

using testsupport::SJ;

namespace {

// A colour box whose dialog answers from a script instead of opening.
class ScriptedColorBox : public TColorComboBoxEx {
 public:
  // Empty stands for a cancelled dialog, a value for the colour picked in it.
  std::optional<TColor> answer;
  int dialogs = 0;
  // The current colour passed in is ignored; the counter shows whether the box asked for a dialog
  // at all.
  std::optional<TColor> ExecuteColorDialog(TColor) override {
    ++dialogs;
    return answer;
  }
};

// Gives one default entry, the 16 named colours and the dialog entry: 18 items, with the dialog at
// index 17 until custom colours push it down.
constexpr TColorSelection kDialogSet = ColorSet({csSystemJ, csCustom, csDefault});

// Takes the way of a user's pick: the popup is open and Return goes to its view, not to the box.
// Keys sent to the closed box also change the index but do not run the dialog.
void ChooseFromList(TOwnerDrawComboBox& box, int index) {
  box.showPopup();
  box.view()->setCurrentIndex(box.model()->index(index, 0));
  PressKey(box.view(), Qt::Key_Return);
}

}  // namespace

TEST(ColorComboBox, ListsDefaultNamedCustomAndDialogEntries) {
  TColorComboBoxEx box;
  EXPECT_EQ(box.ItemCount(), 16);  // only the named colours by default
  EXPECT_EQ(box.ItemText(0), SJ("黒"));
  EXPECT_EQ(box.GetColorValue(), clNone);
  box.SetSelection(kDialogSet);
  box.SetDefaultColor(clBlack);
  ASSERT_EQ(box.ItemCount(), 18);
  EXPECT_EQ(box.ItemText(0), SJ("標準"));
  EXPECT_EQ(box.ItemText(17), SJ("その他..."));
  EXPECT_EQ(box.ItemValue(17), clNone);
  box.SetColorValue(clBlack);
  // The default entry is at 0 and the named 黒 has moved to 1, so the default wins when both stand
  // for the same colour.
  EXPECT_EQ(box.ItemIndex(), 0) << "a colour equal to the default selects 標準";
  box.SetColorValue(clNone);
  EXPECT_EQ(box.ItemIndex(), -1);
  // Nothing is selected here, so the answer is the default colour set above and not the clNone
  // just passed in.
  EXPECT_EQ(box.GetColorValue(), clBlack);
}

TEST(ColorComboBox, ExtendedColoursSkipNamelessLinesAndBadValues) {
  TColorComboBoxEx box;
  int loads = 0;
  box.OnLoadExtendedColors = [&](TColorComboBoxEx*) { ++loads; };
  // Of these five lines the one without a name is dropped, so 16 + 4 = 20 items once csExtended is
  // on. "$" marks a hexadecimal value and "Ten=10" is decimal.
  box.SetExtendedColors({SJ("薄緑=$C0FFC0"), "=123", "Ten=10", "Bad=zz", "NoValue"});
  EXPECT_EQ(box.ItemCount(), 16) << "not listed without csExtended";
  box.SetSelection(ColorSet({csExtended}));
  // The handler has run once in all by now, and it added nothing itself; the lines assigned
  // earlier are still the ones listed.
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(box.ItemCount(), 20);
  EXPECT_EQ(box.ItemText(16), SJ("薄緑"));
  EXPECT_EQ(box.ItemValue(16), 0xC0FFC0u);
  EXPECT_EQ(box.ItemValue(17), 10u);
  // A value that cannot be read keeps its entry and gives clNone, as does a line without "=".
  EXPECT_EQ(box.ItemValue(18), clNone);
  EXPECT_EQ(box.ItemText(19), "NoValue");
  EXPECT_EQ(box.ItemValue(19), clNone);
}

TEST(ColorComboBox, CustomColoursKeepTheNewestBeforeTheDialogEntry) {
  TColorComboBoxEx box;
  box.SetSelection(kDialogSet);
  // Four unlisted colours meet room for three, so 0x010101, the oldest, is dropped. The last sum
  // is 0x0000FF + 0x001200 = 0x0012FF. Default and named entries take 0 to 16, the custom ones 17
  // to 19 and the dialog 20, which makes 21.
  for (TColor c : {0x010101u, 0x020202u, 0x030303u, 0x0000FFu + 0x000100u * 0x12}) box.SetColorValue(c);
  EXPECT_EQ(box.CustomCount(), 3);
  ASSERT_EQ(box.ItemCount(), 21);
  EXPECT_EQ(box.ItemText(17), "$020202");
  EXPECT_EQ(box.ItemText(18), "$030303");
  EXPECT_EQ(box.ItemText(19), "$0012FF");
  EXPECT_EQ(box.ItemIndex(), 19);
  box.SetColorValue(0x020202);  // listed only as custom: selected, nothing added
  EXPECT_EQ(box.ItemIndex(), 17);
  EXPECT_EQ(box.CustomCount(), 3);
  // The name is made from the number alone, always as six hexadecimal digits here, padded with
  // zeros.
  EXPECT_EQ(TColorComboBoxEx::ColorName(0x0000FF), "$0000FF");
  box.SetDefaultColor(clWhite);  // a rebuild drops custom colours and the selection
  EXPECT_EQ(box.CustomCount(), 0);
  EXPECT_EQ(box.ItemIndex(), -1);
}

TEST(ColorComboBox, WithoutCustomAnUnlistedColourClearsTheSelection) {
  TColorComboBoxEx box;
  // Without a default entry the named colours start at 0, so the table position and the item index
  // are the same.
  box.SetColorValue(ColorValues[3]);
  EXPECT_EQ(box.ItemIndex(), 3);
  box.SetColorValue(0x123456);
  EXPECT_EQ(box.ItemIndex(), -1);
  // No room for custom colours: the dialog entry is never removed.
  box.SetSelection(kDialogSet);
  box.SetMaxCustomCount(0);
  box.SetColorValue(0x123456);
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(box.ItemText(box.ItemCount() - 1), SJ("その他..."));
}

TEST(ColorComboBox, DialogEntryFromTheListRunsTheDialog) {
  ScriptedColorBox box;
  box.SetSelection(kDialogSet);
  int changes = 0;
  box.OnChange = [&](TOwnerDrawComboBox*) { ++changes; };
  box.answer = 0x00A0B0;
  // The new colour takes index 17, where the dialog entry was, and the dialog entry moves to 18.
  // That is why the second pick below uses 18.
  ChooseFromList(box, 17);
  EXPECT_EQ(box.dialogs, 1);
  EXPECT_EQ(box.ItemText(17), "$00A0B0");
  EXPECT_EQ(box.GetColorValue(), 0x00A0B0u);
  // Picking the entry, adding the colour and selecting it count as one change together.
  EXPECT_EQ(changes, 1);
  box.answer.reset();  // cancelled: the entry before その他... is selected
  ChooseFromList(box, 18);
  EXPECT_EQ(box.dialogs, 2);
  EXPECT_EQ(box.ItemIndex(), 17);
  EXPECT_EQ(box.CustomCount(), 1);
  // Reached by the keyboard: no dialog, the entry stays, its colour is clNone.
  PressKey(&box, Qt::Key_End);
  EXPECT_EQ(box.dialogs, 2);
  EXPECT_EQ(box.ItemIndex(), 18);
  EXPECT_EQ(box.GetColorValue(), clNone);
}

TEST(ColorStyleComboBox, PatternsAndColours) {
  TColorStyleComboBoxEx box;
  EXPECT_EQ(box.ItemCount(), 7);
  EXPECT_EQ(box.GroundColor(), clWhite);
  EXPECT_EQ(box.LineColor(), clGray);
  EXPECT_EQ(box.GetPattern(), 0);
  box.SetPattern(5);
  EXPECT_EQ(box.GetPattern(), 5);
  // Seven patterns have the indexes 0 to 6; 9 is out of range and leaves pattern 5 in place.
  box.SetPattern(9);
  EXPECT_EQ(box.GetPattern(), 5);
  EXPECT_EQ(TColorStyleComboBoxEx::PatternBrush(3), Qt::FDiagPattern);
  EXPECT_EQ(TColorStyleComboBoxEx::PatternBrush(7), Qt::NoBrush);
}

TEST(SelLineBox, CodesSelectionAndChange) {
  TSelLineBox box;
  EXPECT_EQ(box.size(), QSize(60, 128));
  EXPECT_EQ(box.SelectedIndex(), 3);
  EXPECT_EQ(box.GetLineCode(), 18);
  int changes = 0;
  box.OnChange = [&](TSelLineBox*) { ++changes; };
  box.SetLineCode(138);
  EXPECT_EQ(box.SelectedIndex(), 5);
  // Setting the code already selected raises no OnChange, so the count stays at 1.
  box.SetLineCode(138);
  EXPECT_EQ(changes, 1);
  // No item has code 15, so the selection is cleared. That counts as a change, and the code then
  // reads 0.
  box.SetLineCode(15);
  EXPECT_EQ(box.SelectedIndex(), -1);
  EXPECT_EQ(box.GetLineCode(), 0);
  EXPECT_EQ(changes, 2);
  box.SelectIndex(-5);  // ignored
  EXPECT_EQ(box.SelectedIndex(), -1);
  // Item 2 is selected first so that the clearing by the next call can be seen.
  box.SelectIndex(2);
  box.SelectIndex(6);  // above 5: nothing selected
  EXPECT_EQ(box.SelectedIndex(), -1);
}

TEST(SelLineBox, ArrowsWrapAround) {
  struct Case {
    int from, key, to;
  };
  // With nothing selected (-1) Up goes to the last item and Down to the first, the same targets as
  // when wrapping from 0 or from 5.
  for (const Case c : {Case{0, Qt::Key_Up, 5}, Case{5, Qt::Key_Down, 0}, Case{-1, Qt::Key_Up, 5},
                       Case{-1, Qt::Key_Down, 0}, Case{2, Qt::Key_Up, 1}, Case{2, Qt::Key_Down, 3}}) {
    TSelLineBox box;
    box.SelectIndex(c.from);
    PressKey(&box, c.key);
    EXPECT_EQ(box.SelectedIndex(), c.to) << c.from << " " << c.key;
  }
}

TEST(SelLineBox, ClicksOutsideItemsKeepTheSelection) {
  TSelLineBox box;
  EXPECT_EQ(box.ItemAtPoint(12, 4), 0);
  EXPECT_EQ(box.ItemAtPoint(47, 123), 5);
  // One point on each side of the items: left, right, below and above. The corners checked before
  // put the items at x 12 to 47 and y 4 to 123. -9 means no item, and the press must leave the
  // initial selection, 3.
  for (QPoint p : {QPoint(5, 50), QPoint(55, 50), QPoint(30, 125), QPoint(30, 2)}) {
    EXPECT_EQ(box.ItemAtPoint(p.x(), p.y()), -9);
    QMouseEvent press(QEvent::MouseButtonPress, p, box.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
    EXPECT_EQ(box.SelectedIndex(), 3);
  }
  const QPoint p(30, 30);  // item 1
  // The right button selects just as a left press would be expected to, so no button is filtered
  // out here.
  QMouseEvent press(QEvent::MouseButtonPress, p, box.mapToGlobal(p), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &press);
  EXPECT_EQ(box.SelectedIndex(), 1);
}

TEST(RoundCombBox, OffsetWithoutTheFirstEntry) {
  TRoundCombBoxEx box;
  ASSERT_EQ(box.ItemCount(), 13);
  EXPECT_EQ(box.GetRoundCode(), 99);
  box.SetItemIndex(0);
  EXPECT_EQ(box.GetRoundCode(), 99);
  // With all 13 entries, code 99 is at 0 and the others follow as index = 6 - code, so -3 is at 9.
  box.SetRoundCode(-3);
  EXPECT_EQ(box.ItemIndex(), 9);
  // Without the first entry the rule becomes index = 5 - code: 5 is at 0, 0 at 5 and -6 at 11. The
  // switch also clears the selection, and the code then falls back to 5.
  box.SetShowAll(false);
  ASSERT_EQ(box.ItemCount(), 12);
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(box.GetRoundCode(), 5);
  EXPECT_EQ(box.ItemText(0), SJ("小数第5位"));
  box.SetItemIndex(0);
  EXPECT_EQ(box.GetRoundCode(), 5);
  box.SetItemIndex(11);
  EXPECT_EQ(box.GetRoundCode(), -6);
  // 99 is no longer in the list, so the selection stays where it was.
  box.SetRoundCode(99);
  EXPECT_EQ(box.ItemIndex(), 11);
  box.SetRoundCode(0);
  EXPECT_EQ(box.ItemIndex(), 5);
}

TEST(IndexCombBox, KeysFollowItems) {
  TIndexCombBoxEx box;
  EXPECT_EQ(box.SelectedKey(), -1);
  box.AddWithKey(-1, SJ("（未定）"));
  box.AddWithKey(3, "LAYOUT3");
  box.AddWithKey(7, "LAYOUT7");
  box.SelectByKey(7);
  EXPECT_EQ(box.ItemIndex(), 2);
  EXPECT_EQ(box.SelectedKey(), 7);
  // No item has the key 42, so the box goes to item 0, whose key here happens to be -1.
  box.SelectByKey(42);
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_EQ(box.SelectedKey(), -1);
  // Clearing keeps the keys until the next addition cuts them.
  box.ClearItems();
  EXPECT_EQ(box.Keys().size(), 3u);
  // Keys belong to items by position. The new item is at 0, so the leftover -1, 3 and 7 must give
  // way to 5, or later items would get stale keys.
  box.AddWithKey(5, "A");
  EXPECT_EQ(box.Keys(), std::vector<int>{5});
  // An item added without a key ends the walk.
  box.AddItem("plain");
  box.SetItemIndex(-1);
  box.SelectByKey(9);
  EXPECT_EQ(box.ItemIndex(), -1);
  // This item has no key of its own, and SelectedKey answers -1 for it, the same as for no
  // selection.
  box.SetItemIndex(1);
  EXPECT_EQ(box.SelectedKey(), -1);
}

TEST(StrSepCombBox, DoubleQuoteByDefault) {
  TStrSepCombBoxEx box;
  EXPECT_EQ(box.ItemCount(), 3);
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_EQ(box.SelectedQuote(), '"');
  box.SelectQuote('\0');
  EXPECT_EQ(box.ItemIndex(), 2);
  EXPECT_EQ(box.ItemText(2), SJ("{なし}"));
  box.SelectQuote('x');
  EXPECT_EQ(box.ItemIndex(), 2);
  // No selection reads as the double quote, not as '\0', which belongs to the {なし} entry.
  box.SetItemIndex(-1);
  EXPECT_EQ(box.SelectedQuote(), '"');
}

TEST(ControlRenders, Pickers) {
  QWidget top;
  top.resize(320, 140);
  // The controls are children of top, which deletes them.
  auto* color = new TColorComboBoxEx(&top);
  color->setGeometry(2, 2, 110, 20);
  color->SetSelection(kDialogSet);
  color->SetDefaultColor(clBlack);
  color->SetColorValue(0x0000FF);
  auto* style = new TColorStyleComboBoxEx(&top);
  style->setGeometry(2, 26, 110, 20);
  style->SetPattern(6);
  style->SetLineColor(0xFF0000);
  auto* round = new TRoundCombBoxEx(&top);
  round->setGeometry(2, 50, 140, 20);
  round->SetRoundCode(2);
  auto* quote = new TStrSepCombBoxEx(&top);
  quote->setGeometry(2, 74, 80, 20);
  auto* lines = new TSelLineBox(&top);
  lines->move(200, 2);
  lines->SetLineColor(clBlack);
  top.show();
  SavePng(&top, "pickers");
  // The colour box shows a red swatch (0x0000FF is red), the style box its cross-hatch in blue
  // (0xFF0000), the others their captions.
  const QImage shot = top.grab().toImage();
  // Counts exact matches, with the alpha byte masked off. A TColor keeps red in its low byte and a
  // QRgb keeps blue there, so the constants below are swapped against those set above.
  const auto count = [&](const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
  };
  EXPECT_GT(count(color->geometry(), 0xFF0000), 100);
  // Blue pixels here would mean that red and blue were exchanged when drawing.
  EXPECT_EQ(count(color->geometry(), 0x0000FF), 0);
  EXPECT_GT(count(style->geometry(), 0x0000FF), 100);
  EXPECT_EQ(count(style->geometry(), 0xFF0000), 0);
  EXPECT_EQ(round->GetRoundCode(), 2);
  EXPECT_EQ(quote->SelectedQuote(), '"');
  // The area is cut by 3 pixels around and 20 at the right, so that the frame and the drop-down
  // arrow do not count as ink.
  EXPECT_GT(testsupport::InkIn(shot, color->geometry().adjusted(3, 3, -20, -3)), 10);
  EXPECT_GT(testsupport::InkIn(shot, round->geometry().adjusted(3, 3, -20, -3)), 10);
  EXPECT_GT(testsupport::InkIn(shot, quote->geometry().adjusted(3, 3, -20, -3)), 3);  // a quote mark
  EXPECT_GT(testsupport::InkIn(shot, lines->geometry()), 100);  // the line styles

  color->showPopup();
  SavePng(color->view()->window(), "colorbox-list");
  QAbstractItemView* list = color->view();
  const QRect current = list->visualRect(list->currentIndex());
  EXPECT_EQ(list->currentIndex().row(), color->ItemIndex());
  // Sampled two pixels from the row's right edge at half height, away from swatch and caption,
  // where the plain highlight shows.
  EXPECT_EQ(QColor(list->viewport()->grab().toImage().pixel(current.right() - 2, current.center().y())),
            list->palette().color(QPalette::Highlight));
  color->hidePopup();
  style->showPopup();
  SavePng(style->view()->window(), "stylebox-list");
  style->hidePopup();
}
