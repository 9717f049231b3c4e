// The layout designer's editing through its window: the format toolbar and palettes, the cell
// edit box, the menus and their enabling, the pop-up menu, and undo that gives back exactly the
// layout that was there before an edit.
#include "dialogs/LayoutFormFixture.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include "controls/CellEditBox.h"
#include "controls/ColorPicker.h"
#include "controls/Colors.h"
#include "controls/FontComboBox.h"
#include "dialogs/CellFormatBars.h"
#include "dialogs/ZoCellAttribForm.h"
#include "dialogs/ZoPasteForm.h"
#include "foundation/ClipboardCtrl.h"
#include "foundation/LayoutFile.h"
#include "foundation/Rects.h"
#include "grid/InplaceEdit.h"
#include "platform/BinStream.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusTipEvent>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using layouttest::FileBytes;
using testsupport::SJ;
using testsupport::U8;
using testsupport::SaveShot;

namespace {

class LayoutEdit : public layouttest::LayoutForm {
 protected:
  LayoutEdit() { clip.SetClipFormatName("Vela Private Object"); }
  // The designer shown, a new layout open with header 3, detail 2 and footer 1 rows.
  std::unique_ptr<TZoLayoutForm> Shown(const char* name = "見積") {
    auto f = Designer();
    f->ReportSheet().SetClipboardCtrl(&clip);
    f->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    Choose(name);
    EXPECT_TRUE(f->OpenLayoutFile(1));
    Count(f->VMHeaderCount, 3);
    Count(f->VMDetailCount, 2);
    f->ReportSheet().setFocus();
    return f;
  }
  static QAction* Act(TZoLayoutForm& f, const char* name) {
    auto* a = f.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  // The menus as they are set when they drop down.
  static void MenuEdit(TZoLayoutForm& f) { f.EditMenu->aboutToShow(); }
  static void MenuSet(TZoLayoutForm& f) { f.SetMenu->aboutToShow(); }
  static void Run(TZoLayoutForm& f, const char* name) {
    QAction* a = Act(f, name);
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  // Types a text into a cell as the user does: the first key opens the in-place editor.
  static void Type(TReportSheet& s, int row, int col, const char* utf8) {
    s.SetCurrentCell(col, row, true, true);
    s.setFocus();
    const QString text = QString::fromUtf8(utf8);
    // Japanese text comes from the input method, committed whole.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&s, &commit);
    QApplication::processEvents();
    ASSERT_TRUE(s.EditorMode());
    QTest::keyClick(s.InplaceEditor(), Qt::Key_Return);
    ASSERT_FALSE(s.EditorMode());
  }
  static void Rows(TReportSheet& s, int top, int bottom) {
    s.SetCurrentCell(1, top, true, true);
    s.ExtendSelection({0, top, s.ColCount() - 1, bottom});
  }
  static void Cols(TReportSheet& s, int left, int right) {
    s.SetCurrentCell(left, 1, true, true);
    s.ExtendSelection({left, 0, right, s.RowCount() - 1});
  }
  static void Cells(TReportSheet& s, int row, int col, int row2, int col2) {
    s.SetCurrentCell(col, row, true, true);
    s.ExtendSelection({col, row, col2, row2});
  }
  static TAttribRecord Attrib(TReportSheet& s, int row, int col) {
    return s.GridCtrl()->GetAttrib(s.GetCell(row, col)->StyleIndex);
  }
  // The layout file the sheet would write now, without writing it.
  static std::string Written(TReportSheet& s) {
    TLayoutContents layout = s.Contents();
    const TLayoutFields fields = LayoutFieldsOf(*s.DetailSheetCtrl);
    vela::TMemoryStream stream;
    ::WriteLayoutStream(stream, layout, &fields);
    return stream.Data();
  }
  TClipboardCtrl clip;
};

// The user's report: a row height (or column width) undone emptied a cell typed before it,
// because the size was no step of its own and undo reverted the band count's whole-sheet step.
TEST_F(LayoutEdit, UndoOfASizeGivesBackTheSizeAndNothingElse) {
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "row height" : "column width");
    auto f = Shown();
    TReportSheet& s = f->ReportSheet();
    ASSERT_EQ(s.FooterCount(), 1);
    Type(s, 1, 2, "御見積書");
    ASSERT_EQ(U8(s.GetCellText(1, 2)), "御見積書");
    const int before = rows ? s.GetRowMmmHeight(2) : s.GetColMmmWidth(2);
    if (rows) Rows(s, 2, 2);
    else Cols(s, 2, 2);
    number = 23.5L;
    Run(*f, rows ? "VMRowHeight" : "VMColWidth");
    ASSERT_EQ(rows ? s.GetRowMmmHeight(2) : s.GetColMmmWidth(2), 2350);
    Run(*f, "AcUndo");
    EXPECT_EQ(rows ? s.GetRowMmmHeight(2) : s.GetColMmmWidth(2), before);
    EXPECT_EQ(U8(s.GetCellText(1, 2)), "御見積書");
    EXPECT_EQ(s.HeaderCount(), 3);
    EXPECT_EQ(s.DetailCount(), 2);
    messages.Answer(vela::mrNo);
  }
}

TEST_F(LayoutEdit, FormatsMadeWithTheToolbarsAndPalettesAreSavedAndReadBack) {
  auto f = Shown();
  TReportSheet& s = f->ReportSheet();
  TCellFormatBars& b = f->CellBars();
  Type(s, 1, 2, "御見積書");
  Type(s, 2, 2, "様");
  s.SetCellString(11, 1, "[" + SJ("品名") + "]");
  ASSERT_GE(b.FontNameBox->count(), 2);
  // Two fonts: one face on B1, another on B2.
  std::string faces[2] = {b.FontNameBox->FontName(), ""};
  for (int i = 0; i < b.FontNameBox->count() && faces[1].empty(); ++i)
    if (const std::string face = vela::QStringToSjisChecked(b.FontNameBox->itemText(i)).value_or(""); face != faces[0])
      faces[1] = face;
  for (int i = 0; i < 2; ++i) {
    Cells(s, 1 + i, 2, 1 + i, 2);
    b.FontNameBox->SetFontName(faces[i]);
    b.FontNameBoxChange();
  }
  ASSERT_NE(faces[0], faces[1]);
  Cells(s, 1, 2, 1, 2);
  EXPECT_EQ(b.FontNameBox->FontName(), faces[0]);  // the toolbar follows the current cell
  b.FontSizeBox->SetFontSize(16);
  b.FontSizeBoxChange();
  QTest::mouseClick(b.BoldBtn, Qt::LeftButton);
  QTest::mouseClick(b.RightBtn, Qt::LeftButton);
  // A back colour from the palette, used again by the button on another cell.
  QTest::mouseClick(b.BackColorDrop, Qt::LeftButton);
  ASSERT_TRUE(b.ColorToolbar->isVisible());
  EXPECT_EQ(f->PaletteTarget, 1);
  // The palette floats: the whole screen shows it beside the window.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(b.ColorToolbar));
  SaveShot(f->screen()->grabWindow(0).toImage(), "layout-designer-colour-palette");
  QTest::mouseClick(b.Color[5], Qt::LeftButton);  // yellow
  EXPECT_TRUE(b.ColorToolbar->isHidden());
  EXPECT_EQ(f->PaletteColours[1], 5);
  Cells(s, 2, 2, 2, 2);
  QTest::mouseClick(b.BackColorBtn, Qt::LeftButton);
  // Ruled lines: a thin box round B1:C2, then a double bottom line under B2:C2.
  Cells(s, 1, 2, 2, 3);
  QTest::mouseClick(b.LineDrawDrop, Qt::LeftButton);
  ASSERT_TRUE(b.LineToolbar->isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowExposed(b.LineToolbar));
  SaveShot(f->screen()->grabWindow(0).toImage(), "layout-designer-line-palette");
  QTest::mouseClick(b.Line[15], Qt::LeftButton);
  EXPECT_TRUE(b.LineToolbar->isHidden());
  Cells(s, 2, 2, 2, 3);
  QTest::mouseClick(b.LineDrawDrop, Qt::LeftButton);
  QTest::mouseClick(b.Line[9], Qt::LeftButton);
  // B3:D3 merged.
  Cells(s, 3, 2, 3, 4);
  MenuSet(*f);
  Run(*f, "VMMergeON");
  ASSERT_EQ(s.Merges().Count(), 1);
  SaveShot(*f, "layout-designer-formatted");

  Run(*f, "AcFileSave");
  EXPECT_TRUE(messages.Texts().empty());
  f.reset();
  auto g = Designer();
  Choose("見積");
  ASSERT_TRUE(g->OpenLayoutFile(0));
  TReportSheet& t = g->ReportSheet();
  const TAttribRecord b1 = Attrib(t, 1, 2), b2 = Attrib(t, 2, 2), c2 = Attrib(t, 2, 3);
  EXPECT_EQ(t.GridCtrl()->GetFontName(b1.FontIndex), faces[0]);
  EXPECT_EQ(t.GridCtrl()->GetFontName(b2.FontIndex), faces[1]);
  EXPECT_EQ(b1.FontSize, 16);
  EXPECT_EQ(b1.FontStyle & 1, 1);
  EXPECT_EQ(b2.FontStyle & 1, 0);
  EXPECT_EQ(b1.Justify & 0x0F, 3);
  EXPECT_EQ(b1.BackColor, ColorValues[5]);
  EXPECT_EQ(b2.BackColor, ColorValues[5]);
  EXPECT_EQ(b1.TopLine, lcThin);
  EXPECT_EQ(b1.LeftLine, lcThin);
  EXPECT_EQ(c2.RightLine, lcThin);
  EXPECT_EQ(b2.BottomLine, lcDouble);
  EXPECT_EQ(c2.BottomLine, lcDouble);
  ASSERT_EQ(t.Merges().Count(), 1);
  const TCellMergeItem m = *t.Merges().GetItem(0);
  EXPECT_EQ(std::vector<int>({m.Left, m.Top, m.Right, m.Bottom}), std::vector<int>({2, 3, 4, 3}));
  EXPECT_EQ(U8(t.GetCellText(1, 2)), "御見積書");
}

// Every editing command, undone, leaves the layout file as it was, byte for byte.
TEST_F(LayoutEdit, UndoOfEachEditGivesBackTheLayoutFile) {
  {
    auto f = Shown();
    TReportSheet& s = f->ReportSheet();
    Type(s, 1, 2, "御見積書");
    Type(s, 2, 3, "=1+2");
    s.SetCellString(11, 1, "[" + SJ("品名") + "]");
    s.SetCellString(12, 2, "[" + SJ("金額") + "]");
    Cells(s, 21, 2, 21, 3);
    MenuSet(*f);
    Run(*f, "VMMergeON");
    Cells(s, 1, 2, 1, 2);
    QTest::mouseClick(f->CellBars().BoldBtn, Qt::LeftButton);
    Rows(s, 2, 2);
    number = 15;
    Run(*f, "VMRowHeight");
    Run(*f, "AcFileSave");
  }
  const auto file = dir.Path() / std::filesystem::path(u"見積.VQM");
  const std::string original = FileBytes(file);
  ASSERT_FALSE(original.empty());
  using TEdit = std::function<void(TZoLayoutForm&, TReportSheet&, TCellFormatBars&)>;
  auto rows = [](TReportSheet& s, int top, int bottom) { Rows(s, top, bottom); };
  auto cols = [](TReportSheet& s, int left, int right) { Cols(s, left, right); };
  struct Case {
    const char* name;
    TEdit edit;
  } cases[] = {
      {"font name", [](auto&, auto& s, auto& b) {
         Cells(s, 1, 2, 1, 2);
         b.FontNameBox->SetFontName(vela::QStringToSjisChecked(b.FontNameBox->itemText(1)).value_or(""));
         b.FontNameBoxChange();
       }},
      {"font size", [](auto&, auto& s, auto& b) {
         Cells(s, 1, 2, 2, 3);
         b.FontSizeBox->SetFontSize(20);
         b.FontSizeBoxChange();
       }},
      {"bold", [](auto&, auto& s, auto& b) { Cells(s, 1, 2, 1, 2); QTest::mouseClick(b.BoldBtn, Qt::LeftButton); }},
      {"italic", [](auto&, auto& s, auto& b) { Cells(s, 1, 2, 1, 2); QTest::mouseClick(b.ItalicBtn, Qt::LeftButton); }},
      {"underline", [](auto&, auto& s, auto& b) { Cells(s, 1, 2, 1, 2); QTest::mouseClick(b.UnderBtn, Qt::LeftButton); }},
      {"centre", [](auto&, auto& s, auto& b) { Cells(s, 1, 2, 1, 2); QTest::mouseClick(b.CenterBtn, Qt::LeftButton); }},
      {"text colour", [](auto&, auto& s, auto& b) {
         Cells(s, 1, 2, 1, 2);
         b.TextColorBtnDropdown();
         QTest::mouseClick(b.Color[2], Qt::LeftButton);
       }},
      {"back colour", [](auto&, auto& s, auto& b) { Cells(s, 1, 2, 1, 2); QTest::mouseClick(b.BackColorBtn, Qt::LeftButton); }},
      {"ruled lines", [](auto&, auto& s, auto& b) {
         Cells(s, 1, 2, 2, 3);
         b.LineDrawBtnDropdown();
         QTest::mouseClick(b.Line[18], Qt::LeftButton);
       }},
      {"merge", [](auto& f, auto& s, auto&) { Cells(s, 1, 4, 2, 5); MenuSet(f); Run(f, "VMMergeON"); }},
      {"unmerge", [](auto& f, auto& s, auto&) { Cells(s, 21, 2, 21, 2); MenuSet(f); Run(f, "VMMergeOFF"); }},
      {"clear all", [](auto& f, auto& s, auto&) { Cells(s, 1, 2, 2, 3); MenuEdit(f); Run(f, "VMClearAll"); }},
      {"clear values", [](auto& f, auto& s, auto&) { Cells(s, 1, 2, 2, 3); MenuEdit(f); Run(f, "VMClearValue"); }},
      {"clear formats", [](auto& f, auto& s, auto&) { Cells(s, 1, 2, 1, 2); MenuEdit(f); Run(f, "VMClearAttrib"); }},
      {"row height", [this, rows](auto& f, auto& s, auto&) { rows(s, 1, 12); number = 12; MenuSet(f); Run(f, "VMRowHeight"); }},
      {"default height", [rows](auto& f, auto& s, auto&) { rows(s, 2, 2); MenuSet(f); Run(f, "VMRowDefaultHeight"); }},
      {"hide rows", [rows](auto& f, auto& s, auto&) { rows(s, 2, 3); MenuSet(f); Run(f, "VMRowHide"); }},
      {"column width", [this, cols](auto& f, auto& s, auto&) { cols(s, 2, 4); number = 31.5L; MenuSet(f); Run(f, "VMColWidth"); }},
      {"hide columns", [cols](auto& f, auto& s, auto&) { cols(s, 3, 3); MenuSet(f); Run(f, "VMColHide"); }},
      {"insert rows", [rows](auto& f, auto& s, auto&) { rows(s, 1, 1); MenuEdit(f); Run(f, "VMRCInsert"); }},
      {"delete rows", [rows](auto& f, auto& s, auto&) { rows(s, 1, 1); MenuEdit(f); Run(f, "VMRCDelete"); }},
      {"insert columns", [cols](auto& f, auto& s, auto&) { cols(s, 2, 2); MenuEdit(f); Run(f, "VMRCInsert"); }},
      {"delete columns", [cols](auto& f, auto& s, auto&) { cols(s, 2, 2); MenuEdit(f); Run(f, "VMRCDelete"); }},
      {"header count", [this](auto& f, auto&, auto&) { number = 5; Run(f, "VMHeaderCount"); }},
      {"detail count", [this](auto& f, auto&, auto&) { number = 1; Run(f, "VMDetailCount"); }},
      {"footer count", [this](auto& f, auto&, auto&) { number = 0; Run(f, "VMFooterCount"); }},
      {"cell properties", [this](auto& f, auto& s, auto&) {
         Cells(s, 1, 2, 2, 3);
         dialogs.On<TZoCellAttribForm>([](TZoCellAttribForm& d) {
           d.show();
           d.cxCellAttrControl->setCurrentWidget(d.FontPage);
           d.FontColorComboBox->setFocus();
           QTest::keyClick(d.FontColorComboBox, Qt::Key_Down);
           QTest::keyClick(d.FontColorComboBox, Qt::Key_Down);
           d.OKBtnClick();
           return d.result();
         });
         MenuSet(f);
         Run(f, "VMCellAttrib");
       }},
      {"paste", [](auto& f, auto& s, auto&) {
         Cells(s, 1, 2, 2, 3);
         Run(f, "AcEditCopy");
         Cells(s, 1, 5, 1, 5);
         f.UpdatePasteCommands();
         Run(f, "AcEditPaste");
       }},
      {"paste special", [this](auto& f, auto& s, auto&) {
         Cells(s, 1, 2, 1, 2);
         Run(f, "AcEditCopy");
         Cells(s, 1, 6, 1, 6);
         dialogs.On<TZoPasteForm>([](TZoPasteForm&) { return static_cast<int>(QDialog::Accepted); });
         Run(f, "VMSelPaste");
       }},
      {"typed text", [](auto&, auto& s, auto&) { Type(s, 2, 2, "殿"); }},
      {"edit box", [](auto& f, auto& s, auto& b) {
         Cells(s, 3, 2, 3, 2);
         b.CellEdit->setFocus();
         QTest::keyClicks(b.CellEdit, QStringLiteral("xyz"));
         QTest::keyClick(b.CellEdit, Qt::Key_Return);
         (void)f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Designer();
    f->ReportSheet().SetClipboardCtrl(&clip);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    Choose("見積");
    ASSERT_TRUE(f->OpenLayoutFile(0));
    TReportSheet& s = f->ReportSheet();
    s.setFocus();
    const std::string base = Written(s);
    c.edit(*f, s, f->CellBars());
    ASSERT_NE(Written(s), base) << "the edit changed nothing";
    MenuEdit(*f);
    Run(*f, "AcUndo");
    EXPECT_EQ(Written(s), base);
    // Unchanged again: saved, the file is the one that was opened.
    EXPECT_FALSE(s.Modified());
    Run(*f, "AcFileSave");
    EXPECT_EQ(FileBytes(file), original);
    messages.Clear();
  }
}

}  // namespace

namespace {

TEST_F(LayoutEdit, MenusFollowTheSelectionTheEditorAndTheClipboard) {
  auto f = Shown();
  TReportSheet& s = f->ReportSheet();
  struct Case {
    const char* what;
    std::function<void(TReportSheet&)> select;
    const char* insertCaption;
    bool structure, merge, rowSizes, colSizes, cellAttrib;
  } cases[] = {
      {"rows", [](TReportSheet& t) { Rows(t, 1, 2); }, "行の挿入(&I)", true, false, true, false, true},
      {"columns", [](TReportSheet& t) { Cols(t, 2, 3); }, "列の挿入(&I)", true, false, false, true, true},
      {"cells", [](TReportSheet& t) { Cells(t, 1, 2, 2, 3); }, nullptr, false, true, false, false, true},
      {"sheet", [](TReportSheet& t) {
         t.SetCurrentCell(1, 1, true, true);
         t.ExtendSelection({0, 0, t.ColCount() - 1, t.RowCount() - 1});
       }, nullptr, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.select(s);
    MenuEdit(*f);
    MenuSet(*f);
    if (c.insertCaption) {
      EXPECT_EQ(f->VMRCInsert->text(), QString::fromUtf8(c.insertCaption));
    }
    EXPECT_EQ(f->VMRCInsert->isEnabled(), c.structure);
    EXPECT_EQ(f->VMRCDelete->isEnabled(), c.structure);
    EXPECT_TRUE(f->VMClear->isEnabled());
    EXPECT_EQ(f->VMMergeON->isEnabled(), c.merge);
    EXPECT_EQ(f->VMMergeOFF->isEnabled(), c.merge);
    EXPECT_EQ(f->VMRowInfo->isEnabled(), c.rowSizes);
    EXPECT_EQ(f->VMColInfo->isEnabled(), c.colSizes);
    EXPECT_EQ(f->VMCellAttrib->isEnabled(), c.cellAttrib);
    // The pop-up's size items are named after what is selected.
    f->PopupLayout->aboutToShow();
    EXPECT_EQ(f->PopupSizeMenu->menuAction()->isEnabled(), c.rowSizes || c.colSizes);
    EXPECT_EQ(f->PopupSizeMenu->actions()[0]->text(), QString::fromUtf8(c.colSizes ? "幅(&W)..." : "高さ(&H)..."));
    f->PopupLayout->aboutToHide();
  }
  EXPECT_FALSE(f->AcRedo->isEnabled());

  // Merging across the header and the detail band is refused even where the menu offers it.
  Cells(s, 3, 2, 11, 3);
  MenuSet(*f);
  Run(*f, "VMMergeON");
  EXPECT_EQ(s.Merges().Count(), 0);

  // Paste for text, paste special only for the private copy.
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  EXPECT_TRUE(f->AcEditPaste->isEnabled());
  EXPECT_FALSE(f->VMSelPaste->isEnabled());
  Cells(s, 1, 2, 1, 2);
  Run(*f, "AcEditCopy");
  EXPECT_TRUE(f->AcEditPaste->isEnabled());
  EXPECT_TRUE(f->VMSelPaste->isEnabled());
  QApplication::clipboard()->clear();
  EXPECT_FALSE(f->AcEditPaste->isEnabled());

  // With the in-place editor open the pop-up offers nothing, and undo follows that editor.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("x"));
  QApplication::sendEvent(&s, &commit);
  ASSERT_TRUE(s.EditorMode());
  f->PopupLayout->aboutToShow();
  for (QAction* a : f->PopupLayout->actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  f->PopupLayout->aboutToHide();
  MenuEdit(*f);
  EXPECT_FALSE(f->VMRCInsert->isEnabled());
  EXPECT_FALSE(f->VMClear->isEnabled());
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
  EXPECT_FALSE(s.EditorMode());

  // Closed: everything that edits is off.
  messages.Answer(vela::mrNo);
  Run(*f, "VMFileClose");
  for (QAction* a : {f->AcEditPaste, f->VMSelPaste, f->VMCellAttrib, f->VMRowInfo, f->VMColInfo, f->VMMergeON,
                     f->VMMergeOFF, f->VMRCInsert, f->VMClear})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(f->CellBars().BoldBtn->isEnabled());
  EXPECT_FALSE(f->CellBars().CellEdit->isEnabled());
}

TEST_F(LayoutEdit, TheEditBoxMirrorsTypesAndPointsAndTheToolbarsToggle) {
  auto f = Shown();
  TReportSheet& s = f->ReportSheet();
  TCellFormatBars& b = f->CellBars();
  Type(s, 1, 2, "御見積書");
  Cells(s, 1, 2, 1, 2);
  EXPECT_FALSE(b.CellPoint->text().isEmpty());
  EXPECT_EQ(U8(b.CellEdit->Text()), "御見積書");
  EXPECT_FALSE(b.CellEdit->isReadOnly());
  // A detail cell is chosen from the item list: not typed into the box.
  Cells(s, 11, 1, 11, 1);
  EXPECT_TRUE(b.CellEdit->isReadOnly());
  // The in-place editor's text shows in the box while it is typed.
  Cells(s, 2, 2, 2, 2);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("abc"));
  QApplication::sendEvent(&s, &commit);
  ASSERT_TRUE(s.EditorMode());
  EXPECT_EQ(b.CellEdit->Text(), "abc");
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
  // Typed into the box: the sheet's editor takes the text; an operator at the end points.
  Cells(s, 3, 2, 3, 2);
  b.CellEdit->setFocus();
  QTest::keyClicks(b.CellEdit, QStringLiteral("=B1&"));
  EXPECT_TRUE(s.EditorMode());
  EXPECT_EQ(s.InplaceEditor()->SjisText(), "=B1&");
  EXPECT_EQ(s.PointingMode(), 1);
  QTest::keyClick(b.CellEdit, Qt::Key_Escape);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(s.GetCellInputText(3, 2), "");
  EXPECT_EQ(b.CellEdit->Text(), "");  // the box shows the cell again
  // Enter confirms and the current cell moves right (EnterKeyDown is off).
  b.CellEdit->setFocus();
  QTest::keyClicks(b.CellEdit, QStringLiteral("=1+2"));
  QTest::keyClick(b.CellEdit, Qt::Key_Return);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(s.GetCellInputText(3, 2), "=1+2");
  EXPECT_EQ(f->focusWidget(), &s);

  // View > ツールバー: each of the three toolbars off and on again, the check following it.
  for (auto [action, bar] : {std::pair{f->VTMain, f->MainBar}, std::pair{f->VTCell, b.CellToolbar},
                             std::pair{f->VTEdit, f->EditBar}}) {
    action->trigger();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(action->isChecked());
    action->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(action->isChecked());
  }
  // A hint of a toolbar button goes to the status line.
  QStatusTipEvent tip(b.BoldBtn->statusTip());
  QApplication::sendEvent(b.BoldBtn, &tip);
  auto* status = f->findChild<QLabel*>(QStringLiteral("StatusLine"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QString::fromUtf8("太字"));
  SaveShot(*f, "layout-designer-edit-box");
  messages.Answer(vela::mrNo);
}

}  // namespace

// Esc in the layout sheet ends an open edit or pointing there and nothing more: the designer
// stays open, also with a modified layout (no question is asked).
TEST_F(LayoutEdit, EscCancelsTheEditAndKeepsTheDesignerOpen) {
  auto f = Shown();
  TReportSheet& s = f->ReportSheet();
  const std::size_t asked = messages.Shown().size();
  s.SetCurrentCell(2, 1, true, true);
  s.setFocus();
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("=1+"));
  QApplication::sendEvent(&s, &commit);
  ASSERT_TRUE(s.EditorMode());
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_TRUE(f->isVisible());
  s.setFocus();
  QTest::keyClick(&s, Qt::Key_Escape);
  QTest::keyClick(f.get(), Qt::Key_Escape);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->result(), 0);
  EXPECT_EQ(messages.Shown().size(), asked);
  messages.Answer(vela::mrNo);
}

// A height or width the selected rows or columns already have changes nothing and offers no step.
TEST_F(LayoutEdit, ASizeThatChangesNothingLeavesTheLayoutUnmodified) {
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "row height" : "column width");
    auto f = Shown();
    TReportSheet& s = f->ReportSheet();
    if (rows) Rows(s, 2, 2);
    else Cols(s, 2, 2);
    const int size = rows ? s.GetRowMmmHeight(2) : s.GetColMmmWidth(2);
    s.SetModified(false);
    s.DetailBandChanged = false;
    number = size / 100.0L;
    Run(*f, rows ? "VMRowHeight" : "VMColWidth");
    EXPECT_EQ(rows ? s.GetRowMmmHeight(2) : s.GetColMmmWidth(2), size);
    EXPECT_FALSE(s.Modified());
    EXPECT_FALSE(s.DetailBandChanged);
    messages.Answer(vela::mrNo);
  }
}
