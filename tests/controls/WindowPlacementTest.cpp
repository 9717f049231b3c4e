// Windows of their own open wholly inside their screen's work area.
#include "controls/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>

#include <gtest/gtest.h>

// A frame larger than the area is first cut to its size, then moved by the least distance that
// brings it inside. The right and bottom limits are 1600 - 482 = 1118 and 1200 - 274 = 926. "wider
// only" is cut from 2000 to 1600 and keeps its y and height.
TEST(WindowPlacement, AFrameIsMovedAndIfNeedBeCutToLieInsideTheArea) {
  const QRect screen(0, 0, 1600, 1200);
  const QRect panelled(0, 30, 1600, 1170);  // a panel across the top
  const QRect second(1600, 0, 1280, 1024);  // a screen right of the first
  struct Case {
    const char* what;
    QRect frame, area, placed;
  } cases[] = {
      {"inside stays", {100, 100, 482, 274}, screen, {100, 100, 482, 274}},
      {"below the bottom", {1118, 945, 482, 274}, screen, {1118, 926, 482, 274}},
      {"beyond the right", {1300, 100, 482, 274}, screen, {1118, 100, 482, 274}},
      {"past the bottom right corner", {1500, 1100, 482, 274}, screen, {1118, 926, 482, 274}},
      {"above and left of the screen", {-50, -20, 482, 274}, screen, {0, 0, 482, 274}},
      {"under a top panel", {100, 10, 482, 274}, panelled, {100, 30, 482, 274}},
      {"on the first screen for the second", {1000, 100, 482, 274}, second, {1600, 100, 482, 274}},
      {"larger than the area", {200, 200, 1700, 1300}, screen, {0, 0, 1600, 1200}},
      {"wider only", {300, 500, 2000, 274}, screen, {0, 500, 1600, 274}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vela::KeepInside(c.frame, c.area), c.placed);
  }
}

TEST(WindowPlacement, ADialogAskedToOpenOffTheScreenOpensInsideIt) {
  // Has to be in force before the dialog is shown, since placement happens on opening.
  vela::KeepDialogsOnScreen();
  const QRect area = QApplication::primaryScreen()->availableGeometry();
  QDialog dialog;
  dialog.resize(300, 200);
  // Leaves a corner of about 100 x 50 pixels on the screen.
  dialog.move(area.right() - 100, area.bottom() - 50);
  dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(dialog.frameGeometry())) << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
  // The dialog moves no further than needed, so its frame, title bar included, ends exactly in the
  // area's corner and is not centred.
  EXPECT_EQ(dialog.frameGeometry().bottomRight(), area.bottomRight());

  QDialog centred;
  centred.resize(300, 200);
  vela::CentreOnScreen(centred);
  centred.show();
  QApplication::processEvents();
  EXPECT_EQ(centred.frameGeometry().center(), area.center());
}
