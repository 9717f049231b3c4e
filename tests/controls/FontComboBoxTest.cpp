/*
 * Tests the combo boxes for faces, sizes and zoom scales, their shared flat look, and the font
 * helper that turns points into pixels. Two derived boxes replace the screen's fonts with scripted
 * data through the virtual enumeration functions, so list positions and rounded sizes are known.
 * In the face and zoom boxes a key in the closed box changes the value without OnChange, while a
 * choice from the open list also fires it. Setting a face, size or scale that is not listed leaves
 * the old value in place.
 */
#include "controls/FontComboBox.h"
#include "controls/ZoomScaleBox.h"
#include "platform/Fonts.h"
#include "platform/Sjis.h"
#include "controls/ControlTestUtil.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QSet>
#include <initializer_list>
#include <gtest/gtest.h>

using pickertest::PressKey;
using pickertest::SavePng;

using testsupport::SJ;

namespace {

// A font box over a fixed face list, so the search rules can be checked item by item.
class FixedFontBox : public TFontComboBoxRx {
 public:
  // The base constructor cannot reach this override, and faces_ does not exist until it has
  // finished, so the list has to be built again here; otherwise the box would keep the faces found
  // on the screen.
  explicit FixedFontBox(std::vector<TFontRecord> faces) : faces_(std::move(faces)) { RebuildList(); }
  std::vector<TFontRecord> EnumerateFaces() const override { return faces_; }

 private:
  std::vector<TFontRecord> faces_;
};

std::vector<TFontRecord> NumberedFaces(int n) {
  std::vector<TFontRecord> faces;
  for (int i = 0; i < n; ++i) {
    char name[16];
    // The padded number makes name order equal index order, so Face030 is item 30 after sorting.
    std::snprintf(name, sizeof name, "Face%03d", i);
    faces.push_back({name, i % 2 == 0});
  }
  return faces;
}

// A size box whose faces are scripted: "TT" is TrueType, "Bitmap" lists cells with duplicates.
class FixedSizeBox : public TFontSizeComboBoxRx {
 public:
  FaceSizes EnumerateSizes(const std::string& face) const override {
    FaceSizes s;
    if (face == "TT") s.trueType = true;
    // A cell's points are its first number less the second, times 72, over the resolution. {16, 3}
    // and {17, 4} both leave 13, which at 96 dpi is 9.75 and rounds to 10; {10, 0} gives 7.5 and
    // rounds to 8.
    if (face == "Bitmap") s.cells = {{16, 3}, {13, 0}, {9, 0}, {17, 4}, {10, 0}};  // 10, 10, 7, 10, 8 at 96 dpi
    if (face == "Small") s.cells = {{9, 0}};
    return s;
  }
};

std::vector<int> Sizes(const TFontSizeComboBoxRx& box) {
  std::vector<int> v;
  for (int i = 0; i < box.ItemCount(); ++i) v.push_back(std::atoi(box.ItemText(i).c_str()));
  return v;
}

}  // namespace

TEST(FontComboBox, StartsWithDefaultFaceSelectedFromScreenFaces) {
  TFontComboBoxRx box;
  EXPECT_EQ(box.FontName(), SJ("ＭＳ Ｐゴシック"));
  ASSERT_GE(box.ItemIndex(), 0) << "the substituted Windows face is listed";
  EXPECT_EQ(box.ItemText(box.ItemIndex()), SJ("ＭＳ Ｐゴシック"));
  EXPECT_TRUE(box.Selecting());
  EXPECT_EQ(box.ItemHeight(), 14);
  TFontComboBoxEx ex;
  EXPECT_EQ(ex.ItemHeight(), 13);
  // Sorted, case-insensitively.
  for (int i = 1; i < box.ItemCount(); ++i)
    EXPECT_LE(QString::compare(box.itemText(i - 1), box.itemText(i), Qt::CaseInsensitive), 0);
}

TEST(FontComboBox, SearchFindsFacesOutsideTheWindowAroundTheSelection) {
  FixedFontBox box(NumberedFaces(60));
  box.SetFontName("Face030");
  ASSERT_EQ(box.ItemIndex(), 30);
  // Window is 22..46; 2 lies before it, 55 after it.
  for (const char* name : {"Face002", "Face055", "Face000", "Face059", "Face040"}) {
    // The selection moves with each found name, and the window moves with it: the walk goes back
    // from 30 to 2, forward to 55, then to the first and the last item. It ends on Face040, the
    // value the failed searches below must leave alone.
    box.SetFontName(name);
    EXPECT_EQ(box.ItemText(box.ItemIndex()), name);
    EXPECT_EQ(box.FontName(), name);
  }
  box.SetFontName("face010");  // case matters
  EXPECT_EQ(box.FontName(), "Face040");
  box.SetFontName("Missing");
  EXPECT_EQ(box.FontName(), "Face040");
  EXPECT_EQ(box.ItemIndex(), 40);
}

TEST(FontComboBox, SameNameWithSelectionDoesNothingEvenAfterItemsMoved) {
  FixedFontBox box(NumberedFaces(5));
  box.SetFontName("Face003");
  // SetItemIndex moves the selection but not the stored name, so asking for Face003 again counts
  // as no change and the selection stays at 1.
  box.SetItemIndex(1);  // the items changed meanwhile
  box.SetFontName("Face003");
  EXPECT_EQ(box.ItemIndex(), 1);
  box.SetItemIndex(-1);  // nothing selected: always searches
  box.SetFontName("Face003");
  EXPECT_EQ(box.ItemIndex(), 3);
}

TEST(FontComboBox, ClosedBoxKeysChangeNameWithoutOnChange) {
  FixedFontBox box(NumberedFaces(5));
  box.SetFontName("Face001");
  int changes = 0;
  std::string seen;
  box.OnChange = [&](TOwnerDrawComboBox* s) {
    ++changes;
    seen = static_cast<TFontComboBoxRx*>(s)->FontName();
  };
  PressKey(&box, Qt::Key_Down);
  EXPECT_EQ(box.FontName(), "Face002");
  EXPECT_FALSE(box.Selecting());
  EXPECT_EQ(changes, 0);
  // A choice from the dropped list fires, and the handler sees the new name.
  box.showPopup();
  EXPECT_TRUE(box.Selecting());
  box.view()->setCurrentIndex(box.model()->index(4, 0));
  // Return in the open list ends the choice. The name is stored before OnChange runs, which is why
  // the handler reads Face004 and not Face002.
  PressKey(box.view(), Qt::Key_Return);
  EXPECT_EQ(box.FontName(), "Face004");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seen, "Face004");
}

TEST(FontSizeComboBox, TrueTypeSizesAndStartSize) {
  TFontSizeComboBoxRx box;
  EXPECT_EQ(Sizes(box), (std::vector<int>{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}));
  EXPECT_EQ(box.GetFontSize(), 10);
  box.SetFontSize(13);  // not listed: stays
  EXPECT_EQ(box.GetFontSize(), 10);
  box.SetFontSize(72);
  EXPECT_EQ(box.GetFontSize(), 72);
  box.SetItemIndex(-1);
  EXPECT_EQ(box.GetFontSize(), 10);
}

TEST(FontSizeComboBox, BitmapFaceListsEachRoundedSizeOnceAscending) {
  FixedSizeBox box;
  box.SetFontName("Bitmap");
  EXPECT_EQ(Sizes(box), (std::vector<int>{7, 8, 10}));
  EXPECT_EQ(TFontSizeComboBoxRx::CellPointSize(13, 0, 96), 10);  // 9.75
  EXPECT_EQ(TFontSizeComboBoxRx::CellPointSize(6, 0, 144), 3);   // 3.0
  // Halves go to the even neighbour. This call tells it from rounding up, which would give 3; the
  // next tells it from cutting off, which would also give 3.
  EXPECT_EQ(TFontSizeComboBoxRx::CellPointSize(5, 0, 144), 2);   // 2.5 -> even
  EXPECT_EQ(TFontSizeComboBoxRx::CellPointSize(7, 0, 144), 4);   // 3.5 -> even
  EXPECT_EQ(TFontSizeComboBoxRx::CellPointSize(10, 0, 0), 8);    // no resolution: 96
}

TEST(FontSizeComboBox, ChangingFaceKeepsTheSizeAsFarAsPossible) {
  struct Case {
    int oldSize;  // 0: nothing selected
    int expected;
  };
  // The new face takes the largest of its sizes that is not above the old one: 13 becomes 12 and
  // 100 becomes 72. Below the smallest, the smallest is taken, so 7 becomes 8. With nothing
  // selected the old size counts as 10.
  for (const Case c : {Case{13, 12}, Case{7, 8}, Case{0, 10}, Case{36, 36}, Case{100, 72}}) {
    FixedSizeBox box;
    box.SetFontName("Bitmap");
    // Added after the face is chosen, because changing the face fills the list anew.
    for (int s : {13, 100}) box.AddSize(s);
    if (c.oldSize) {
      box.SetFontSize(c.oldSize);
      if (c.oldSize == 36) {
        box.AddSize(36);
        box.SetFontSize(36);
      }
      ASSERT_EQ(box.GetFontSize(), c.oldSize);
    } else {
      box.SetItemIndex(-1);
    }
    box.SetFontName("TT");
    EXPECT_EQ(box.GetFontSize(), c.expected) << c.oldSize;
  }
  FixedSizeBox box;
  box.SetFontName("Small");  // only 7; old size 10 -> the largest not above
  EXPECT_EQ(box.GetFontSize(), 7);
  box.SetFontName("");
  EXPECT_EQ(box.ItemCount(), 0);
  EXPECT_EQ(box.GetFontSize(), 10);
}

TEST(FontSizeComboBox, RequestedFaceIsListedWhenTheBoxGetsTheFocus) {
  QWidget top;
  auto* box = new FixedSizeBox;
  // FixedSizeBox declares no constructor that takes a parent, so the parent is given afterwards;
  // top then owns and deletes the box.
  box->setParent(&top);
  box->SetFontName("TT");
  box->SetFontSize(14);
  // The new face is noted while the list still holds the TrueType sizes, which is why 12 can be
  // selected. The focus event then lists the face, with 7, 8 and 10.
  box->SetNameAndSize("Bitmap", 12);
  EXPECT_EQ(box->FontName(), "TT");
  EXPECT_EQ(box->RequestedFontName(), "Bitmap");
  EXPECT_EQ(box->GetFontSize(), 12);
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(box, &in);
  EXPECT_EQ(box->FontName(), "Bitmap");
  EXPECT_EQ(box->GetFontSize(), 10);  // 12 is not listed: the largest below
}

TEST(FlatComboBox, DisabledFlatBoxShowsParentColourAndGetsItsOwnBack) {
  QWidget parent;
  // Declared after its parent and so destroyed before it; the other way round the parent would
  // delete a box on the stack.
  TZoomScaleBoxRx box(&parent);
  box.SetFlat(true);
  box.SetColor(0x0000FF);
  box.setEnabled(false);
  EXPECT_TRUE(box.ParentColor());
  EXPECT_EQ(box.EffectiveColor(), parent.palette().color(QPalette::Window));
  box.setEnabled(true);
  EXPECT_FALSE(box.ParentColor());
  EXPECT_EQ(box.Color(), 0x0000FFu);

  // Switch off: every enabled change puts back what was stored last (here: construction).
  TZoomScaleBoxRx plain(&parent);
  const TColor built = plain.Color();
  plain.SetDisabledParentColor(false);
  plain.SetColor(0x00FF00);
  plain.setEnabled(false);
  EXPECT_EQ(plain.Color(), built);
  EXPECT_FALSE(plain.ParentColor());

  // Switch on, not flat: no colour changes.
  TZoomScaleBoxRx notFlat(&parent);
  notFlat.SetColor(0x00FF00);
  notFlat.setEnabled(false);
  EXPECT_EQ(notFlat.Color(), 0x00FF00u);
  EXPECT_FALSE(notFlat.ParentColor());
}

TEST(FlatComboBox, HotWhileMouseInsideAndResetClearsIt) {
  TZoomScaleBoxRx box;
  box.SetFlat(true);
  EXPECT_FALSE(box.IsHot());
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&box, &enter);
  EXPECT_TRUE(box.MouseInControl());
  EXPECT_TRUE(box.IsHot());
  box.ResetMouseInControl();
  EXPECT_FALSE(box.IsHot());
  EXPECT_GT(box.ButtonWidth(), 2);
}

TEST(ZoomScaleBox, ItemsScaleAndSelectingFlag) {
  TZoomScaleBoxRx box;
  ASSERT_EQ(box.ItemCount(), 12);
  EXPECT_EQ(box.ItemText(0), "  50%");
  EXPECT_EQ(box.ItemText(5), " 100%");
  EXPECT_EQ(box.ItemText(11), " 200%");
  EXPECT_EQ(box.GetScale(), 100);
  box.SetScale(75);
  EXPECT_EQ(box.GetScale(), 100);
  box.SetScale(200);
  EXPECT_EQ(box.ItemIndex(), 11);
  box.SetItemIndex(-1);
  EXPECT_EQ(box.GetScale(), 100);

  // Selects an item again after the -1 above, so that Key_Up has a place to start from and lands
  // on 90.
  box.SetScale(100);
  int changes = 0;
  box.OnChange = [&](TOwnerDrawComboBox*) { ++changes; };
  PressKey(&box, Qt::Key_Up);
  EXPECT_EQ(box.GetScale(), 90);
  EXPECT_EQ(changes, 0);
  box.showPopup();
  box.view()->setCurrentIndex(box.model()->index(0, 0));
  PressKey(box.view(), Qt::Key_Return);
  EXPECT_EQ(box.GetScale(), 50);
  EXPECT_EQ(changes, 1);
}

TEST(Fonts, MakeFontSetsPixelSizeFromPointsAndResolution) {
  QFont f = vela::MakeFont(SJ("ＭＳ Ｐゴシック"), 10, 96);
  // Points times resolution over 72: 9 at 96 dpi is 12, and 12 at 600 dpi is 100. Zero points
  // still give 1, since QFont takes no pixel size of 0.
  EXPECT_EQ(f.pixelSize(), 13);  // 13.33
  EXPECT_EQ(vela::MakeFont(SJ("ＭＳ ゴシック"), 9, 96).pixelSize(), 12);
  EXPECT_EQ(vela::MakeFont("IPAGothic", 12, 600).pixelSize(), 100);
  EXPECT_EQ(vela::MakeFont("IPAGothic", 0, 96).pixelSize(), 1);
  EXPECT_EQ(QFont::substitute(vela::SjisToQString(SJ("ＭＳ Ｐゴシック"))).toLower(), QString("ipapgothic"));
  EXPECT_TRUE(vela::FaceIsScalable(SJ("ＭＳ 明朝")));
}

TEST(ControlRenders, FontBoxesAndZoomBox) {
  QWidget top;
  top.resize(420, 60);
  auto* font = new TFontComboBoxEx(&top);
  font->setGeometry(2, 2, 180, 19);
  font->SetFlat(true);
  auto* size = new TFontSizeComboBoxEx(&top);
  size->setGeometry(186, 2, 46, 19);
  size->SetFlat(true);
  auto* zoom = new TZoomScaleBoxEx(&top);
  zoom->setGeometry(236, 2, 60, 19);
  auto* dialogFont = new TFontComboBoxRx(&top);
  dialogFont->setGeometry(2, 30, 145, 20);
  top.show();
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(size, &enter);
  SavePng(&top, "fontboxes");
  // Each box shows its value; the face boxes draw the TrueType glyph before the name.
  EXPECT_EQ(font->ItemText(font->ItemIndex()), SJ("ＭＳ Ｐゴシック"));
  EXPECT_EQ(size->GetFontSize(), 10);
  EXPECT_EQ(zoom->GetScale(), 100);
  const QImage shot = top.grab().toImage();
  const QImage glyph = TFontComboBoxRx::TrueTypeGlyph().toImage();
  const QRgb clear = glyph.pixel(0, glyph.height() - 1);
  QSet<QRgb> colours;
  int inked = 0;
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x)
      if (glyph.pixel(x, y) != clear) colours.insert(glyph.pixel(x, y)), ++inked;
  // Pixels of the glyph's colours in the strip before the name.
  const auto glyphPixels = [&](const QRect& box) {
    int n = 0;
    // The strip is eight pixels wider than the glyph, to allow for the space before it. Text and
    // frame pixels in the same colours count too, hence the limit at half the ink and not an exact
    // number.
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x < box.left() + glyph.width() + 8; ++x)
        if (colours.contains(shot.pixel(x, y))) ++n;
    return n;
  };
  EXPECT_GE(glyphPixels(font->geometry()), inked / 2);
  EXPECT_GE(glyphPixels(dialogFont->geometry()), inked / 2);
  EXPECT_LT(glyphPixels(size->geometry()), inked / 2);
  // The list type is spelled out because the pointers have different types. Cutting 20 pixels at
  // the right leaves out the drop-down button, so the ink counted is the value.
  for (QWidget* box : std::initializer_list<QWidget*>{font, size, zoom, dialogFont})
    EXPECT_GT(testsupport::InkIn(shot, box->geometry().adjusted(3, 3, -20, -3)), 20);

  font->showPopup();
  if (auto* popup = font->view()->window()) SavePng(popup, "fontbox-list");
  // The open list marks the current face.
  QAbstractItemView* list = font->view();
  const QRect current = list->visualRect(list->currentIndex());
  const QImage rows = list->viewport()->grab().toImage();
  EXPECT_EQ(list->currentIndex().row(), font->ItemIndex());
  EXPECT_EQ(QColor(rows.pixel(current.right() - 2, current.center().y())), list->palette().color(QPalette::Highlight));
  font->hidePopup();
}

TEST(FlatComboBox, PressedButtonIsReleasedWhenTheMouseLeavesIt) {
  QWidget top;
  auto* box = new TZoomScaleBoxRx(&top);
  box->setGeometry(0, 0, 80, 20);
  box->SetFlat(true);
  top.show();
  box->showPopup();
  ASSERT_TRUE(box->IsDroppedDown());
  const QPoint inButton(75, 10);
  QMouseEvent press(QEvent::MouseButtonPress, inButton, box->mapToGlobal(inButton), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // Sent straight to the box, since an open popup would otherwise take the mouse. x = 75 of 80
  // lies in the button, x = 10 in the text.
  QApplication::sendEvent(box, &press);
  EXPECT_TRUE(box->ButtonPressed());
  const QPoint inText(10, 10);
  QMouseEvent move(QEvent::MouseMove, inText, box->mapToGlobal(inText), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &move);
  EXPECT_FALSE(box->ButtonPressed());
  box->hidePopup();
}

TEST(FontComboBox, FontChangeRebuildsAndSelectsTheFaceAgain) {
  FixedFontBox box(NumberedFaces(10));
  box.SetFontName("Face007");
  box.ClearItems();
  QFont f = box.font();
  // A font equal to the current one causes no change event, so the size must differ. pixelSize()
  // is -1 when the font was set in points, hence the fixed 17.
  f.setPixelSize(f.pixelSize() > 0 ? f.pixelSize() + 3 : 17);
  box.setFont(f);
  // ClearItems emptied the list but left the stored name, from which the rebuilt list finds
  // Face007 again.
  EXPECT_EQ(box.ItemCount(), 10);
  EXPECT_EQ(box.ItemText(box.ItemIndex()), "Face007");
}
