/*
 * Drives the cell editor and the dock panels and checks what a caller can observe: text, undo
 * state, flags, geometry and the calls made to handlers. The editor tests send events straight to
 * the widget, so they need no visible window. Panels go into a main window where docking counts,
 * and that window is shown where visibility or layout does. The last test draws both controls
 * together and looks for ink where title and text belong.
 */
#include "controls/CellEditBox.h"
#include "controls/DockPanels.h"
#include "controls/ControlTestUtil.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QToolButton>
#include <gtest/gtest.h>

using pickertest::PressKey;
using pickertest::SavePng;

using testsupport::SJ;

TEST(CellEditBox, FocusSetsFlagAndEmptiesUndo) {
  QWidget top;
  auto* edit = new TExtEdit97(&top);
  EXPECT_FALSE(edit->FocusArrived());
  edit->setText("abc");
  edit->insert("d");
  // Undo must be available here, or the later check that focus emptied it would prove nothing.
  ASSERT_TRUE(edit->isUndoAvailable());
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(edit, &in);
  EXPECT_TRUE(edit->FocusArrived());
  EXPECT_FALSE(edit->isUndoAvailable());
  EXPECT_EQ(edit->text(), "abcd");
  edit->ClearFocusArrived();
  EXPECT_FALSE(edit->FocusArrived());
  edit->insert("e");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_FALSE(edit->isUndoAvailable());
  EXPECT_FALSE(edit->FocusArrived());
}

TEST(CellEditBox, EnterReachesOnKeyPressAndIsSwallowed) {
  TExtEdit97 edit;
  std::vector<char16_t> keys;
  int returns = 0;
  QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++returns; });
  // The character is passed by reference: setting it to 0 drops the x, which is still recorded.
  // Return arrives as a carriage return and goes no further, so returnPressed stays silent.
  edit.OnKeyPress = [&](TExtEdit97*, char16_t& k) {
    keys.push_back(k);
    if (k == u'x') k = 0;  // a handler may drop a key
  };
  PressKey(&edit, Qt::Key_A, "a");
  PressKey(&edit, Qt::Key_X, "x");
  PressKey(&edit, Qt::Key_Return, "\r");
  EXPECT_EQ(keys, (std::vector<char16_t>{u'a', u'x', u'\r'}));
  EXPECT_EQ(edit.text(), "a");
  EXPECT_EQ(returns, 0);
}

TEST(CellEditBox, HoldsShiftJisAndRefusesWhatCodePage932CannotHold) {
  TExtEdit97 edit;
  edit.SetText(SJ("見積"));
  EXPECT_EQ(edit.Text(), SJ("見積"));
  // A character the code page lacks leaves the text as it was, with no question mark or other
  // substitute in its place.
  edit.insert(QString::fromUtf8("😀"));  // outside code page 932
  EXPECT_EQ(edit.Text(), SJ("見積"));
  edit.insert(QString::fromUtf8("書"));
  EXPECT_EQ(edit.Text(), SJ("見積書"));
  // What is pasted loses its control characters; a cell's text shows as it stands.
  edit.insert(QStringLiteral("1\t2\r\n3\x7f"));
  EXPECT_EQ(edit.Text(), SJ("見積書") + "123");
  edit.SetText("a\x7f");
  EXPECT_EQ(edit.Text(), "a\x7f");
}

TEST(DockPanels, FloatAtKeepsLeftForZeroAndTakesPositiveTop) {
  QMainWindow main;
  main.resize(600, 400);
  auto* panel = new TResizeDockPanel(&main);
  main.addDockWidget(Qt::LeftDockWidgetArea, panel);
  panel->move(40, 50);
  panel->SetUndockWidth(120);
  panel->SetUndockHeight(80);
  // A left of 0 keeps x at 40 while 300 is taken as the top; in the second call 10 is taken and -5
  // keeps y at 300. The undock size is set beforehand because floating applies it.
  panel->FloatAt(QPoint(0, 300));
  EXPECT_TRUE(panel->isFloating());
  EXPECT_EQ(panel->pos(), QPoint(40, 300));
  EXPECT_EQ(panel->size(), QSize(120, 80));
  panel->FloatAt(QPoint(10, -5));
  EXPECT_EQ(panel->pos(), QPoint(10, 300));
}

TEST(DockPanels, VisibleChangeIsReportedBeforeItHappens) {
  TResizeDockPanel panel;
  std::vector<bool> seen;
  // Inside the handler isHidden() still gives the old state: true while showing, false while
  // hiding. The second show() makes no call.
  panel.OnVisibleChanged = [&](TResizeDockPanel* p) { seen.push_back(p->isHidden()); };
  panel.show();
  panel.show();  // no change
  panel.hide();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(DockPanels, StaticPanelKeepsItsSize) {
  TStaticDockPanel panel;
  panel.SetPanelSize(QSize(150, 90));
  // The set size holds against a later resize, while moving the panel still works.
  panel.resize(400, 300);
  EXPECT_EQ(panel.size(), QSize(150, 90));
  panel.move(20, 30);
  EXPECT_EQ(panel.pos(), QPoint(20, 30));
}

TEST(DockPanels, OnlyAPinnablePanelHidesAutomaticallyAndFloatingTakesItsPinIn) {
  QMainWindow main;
  main.resize(600, 400);
  main.setCentralWidget(new QWidget);
  auto* panel = new TResizeDockPanel(&main);
  panel->setWindowTitle("Tree");
  panel->SetContent(new QWidget);
  main.addDockWidget(Qt::BottomDockWidgetArea, panel);
  main.show();
  QApplication::processEvents();
  panel->SetAutoHide(true);
  EXPECT_FALSE(panel->AutoHide());
  EXPECT_EQ(panel->PinButton(), nullptr);
  panel->SetPinnable(true);
  // Two changes are expected: SetAutoHide(true) and the floating that ends it. ShowOut only brings
  // the content into view and is not counted.
  int changes = 0;
  panel->OnAutoHideChanged = [&](TResizeDockPanel*) { ++changes; };
  panel->SetAutoHide(true);
  QApplication::processEvents();
  EXPECT_TRUE(panel->AutoHide());
  EXPECT_FALSE(panel->IsShownOut());
  EXPECT_FALSE(panel->Content()->isVisible());
  EXPECT_LE(panel->height(), 30);  // a strip along the bottom edge
  EXPECT_FALSE(panel->PinButton()->isChecked());
  panel->ShowOut();
  EXPECT_TRUE(panel->Content()->isVisible());
  panel->setFloating(true);
  EXPECT_FALSE(panel->AutoHide());
  EXPECT_TRUE(panel->IsShownOut());
  EXPECT_TRUE(panel->PinButton()->isChecked());
  EXPECT_EQ(changes, 2);
}

TEST(ControlRenders, DockPanelAndCellEdit) {
  QMainWindow main;
  main.resize(320, 160);
  auto* panel = new TResizeDockPanel(&main);
  panel->setWindowTitle("Palette");
  auto* edit = new TExtEdit97;
  edit->SetText(SJ("=A1+B1 見積"));
  panel->setWidget(edit);
  main.addDockWidget(Qt::TopDockWidgetArea, panel);
  main.show();
  SavePng(&main, "dock-celledit");
  // Docked across the top with its title above the edit, which shows the cell text.
  EXPECT_EQ(main.dockWidgetArea(panel), Qt::TopDockWidgetArea);
  EXPECT_EQ(panel->geometry().top(), 0);
  EXPECT_EQ(panel->width(), main.width());
  EXPECT_EQ(edit->Text(), SJ("=A1+B1 見積"));
  const QImage shot = main.grab().toImage();
  // The editor's rectangle is mapped into the main window's coordinates, those of the grabbed
  // picture, so the title is sought above it and the cell text within it.
  const QRect editArea(edit->mapTo(&main, QPoint(0, 0)), edit->size());
  EXPECT_GT(editArea.top(), 10);
  EXPECT_GT(testsupport::InkIn(shot, QRect(0, 0, 80, editArea.top())), 20) << "the title";
  EXPECT_GT(testsupport::InkIn(shot, editArea), 40);
  // Nothing may be drawn in the 40 rows below the panel.
  EXPECT_EQ(testsupport::InkIn(shot, QRect(0, panel->geometry().bottom() + 1, main.width(), 40)), 0);
}
