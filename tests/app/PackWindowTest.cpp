// The face of the optimising window: the textured panel of its form with the recorded children.
#include "app/FrmCnvtPack.h"
#include "controls/TexturedPanel.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <string>

// The client area is the textured panel of the form: a circular gradient from light blue at
// the top left to white, a grey frame, and its two children on record without shades.
TEST(PackWindow, ThePackWindowsFaceIsTheTexturedPanelWithItsRecordedChildren) {
  TFrmCnvtPack pack;
  pack.show();
  QApplication::processEvents();
  TEZTexturePanel& panel = *pack.EZTPanelClient;
  EXPECT_EQ(panel.geometry(), QRect(0, 0, 300, 54));
  EXPECT_EQ(pack.cxProgressBar->parentWidget(), &panel);
  EXPECT_EQ(pack.cxProgressBar->geometry(), QRect(26, 14, 263, 28));
  EXPECT_EQ(pack.LabelMessage->geometry(), QRect(36, 19, 72, 17));
  const QImage shot = pack.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(0x80, 0x80, 0x80));
  const QColor topLeft(shot.pixel(2, 2)), bottomRight(shot.pixel(297, 51));
  EXPECT_NEAR(topLeft.red(), 0xC9, 3);
  EXPECT_NEAR(topLeft.blue(), 0xF5, 3);
  EXPECT_GT(bottomRight.red(), 0xF5);
  EXPECT_GT(bottomRight.green(), 0xF5);
  const TShadeObjects& records = panel.Settings().ShadeObjects;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Name, "cxProgressBar");
  EXPECT_EQ(records[1].Name, "LabelMessage");
  for (const TShadeObject& o : records) EXPECT_EQ(o.ShadeKind, 0);
  EXPECT_EQ(panel.Shadeobjects().substr(0, 6), std::string("EZT14\0", 6));
}
