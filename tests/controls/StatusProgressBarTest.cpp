#include "controls/StatusProgressBar.h"

#include "support/Shots.h"

#include <gtest/gtest.h>

TEST(StatusProgressBar, PlacesItselfOverThePanel) {
  QWidget form;
  TStatusBar bar(&form);
  bar.SetPanelWidths({180, 100, 170, 130, 100});
  bar.setGeometry(0, 0, 752, 22);
  TStatusProgressBar p(&form);
  p.SetStatusBar(&bar);
  EXPECT_EQ(p.parentWidget(), &bar);
  EXPECT_EQ(p.geometry(), QRect(0, 2, 180, 20));
  p.SetPanelIndex(1);
  EXPECT_EQ(p.geometry(), QRect(182, 2, 98, 20));
  p.SetPanelIndex(4);
  EXPECT_EQ(p.geometry(), QRect(582, 2, 170, 20));
  form.show();  // a shown bar reports its resizes
  bar.resize(800, 22);  // the last panel follows the bar's width
  EXPECT_EQ(p.geometry(), QRect(582, 2, 218, 20));
  p.SetStatusBar(&bar);  // the same bar again changes nothing
  EXPECT_EQ(p.PanelIndex(), 4);
  EXPECT_EQ(p.geometry(), QRect(582, 2, 218, 20));
}

TEST(StatusProgressBar, ThreePanelsAndAnotherBar) {
  QWidget form;
  TStatusBar a(&form), b(&form);
  a.SetPanelWidths({180, 100, 170});
  a.setGeometry(0, 0, 600, 20);
  b.SetPanelWidths({50, 60});
  b.setGeometry(0, 30, 400, 24);
  TStatusProgressBar p(&form);
  p.SetStatusBar(&a);
  p.SetPanelIndex(2);
  EXPECT_EQ(p.geometry(), QRect(282, 2, 318, 18));
  p.SetStatusBar(&b);
  EXPECT_EQ(p.PanelIndex(), 0);
  EXPECT_EQ(p.parentWidget(), &b);
  EXPECT_EQ(p.geometry(), QRect(0, 2, 50, 22));
  // While loading the stored index is kept.
  p.BeginLoading();
  p.SetPanelIndex(1);
  p.SetStatusBar(&a);
  p.EndLoading();
  EXPECT_EQ(p.PanelIndex(), 1);
  EXPECT_EQ(p.geometry(), QRect(182, 2, 98, 18));
  // Without a bar it goes back to the form and keeps its bounds.
  p.SetStatusBar(nullptr);
  EXPECT_EQ(p.parentWidget(), &form);
  EXPECT_EQ(p.geometry(), QRect(182, 2, 98, 18));
}

TEST(StatusProgressBar, Renders) {
  QWidget form;
  form.resize(460, 22);
  TStatusBar bar(&form);
  bar.setGeometry(0, 0, 460, 22);
  bar.SetPanelWidths({180, 100, 170});
  bar.SetPanelText(1, "Ready");
  bar.showMessage("hint");  // over the first panel, under the bar
  TStatusProgressBar p(&form);
  p.SetStatusBar(&bar);
  p.setRange(0, 100);
  p.setValue(40);
  form.show();
  const QImage shot = bar.grab().toImage();
  testsupport::SaveShot(shot, "ctl-statusprogressbar");

  // The progress covers the first panel and its hint, filled two fifths from the left.
  const QRect r = p.geometry();
  EXPECT_EQ(r, QRect(0, 2, 180, 20));
  const int mid = r.center().y();
  const QColor filled(shot.pixel(r.left() + r.width() / 5, mid)), empty(shot.pixel(r.left() + r.width() * 4 / 5, mid));
  EXPECT_GT(filled.blue(), filled.red());
  EXPECT_GT(empty.lightness(), 200);
  EXPECT_EQ(testsupport::InkIn(shot, QRect(r.left() + r.width() / 2, r.top() + 3, r.width() / 2 - 6, r.height() - 6)), 0);
  for (int x = r.left() + 3; x < r.left() + r.width() / 3; ++x)  // no hint text shows through
    EXPECT_EQ(shot.pixel(x, mid), filled.rgb()) << x;
  // Panel 1 shows its text; the last panel is empty.
  EXPECT_GT(testsupport::InkIn(shot, QRect(182, 0, 100, 22)), 10);
  EXPECT_EQ(testsupport::InkIn(shot, QRect(286, 3, 170, 16)), 0);
}
