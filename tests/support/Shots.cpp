/*
 * Draws widgets into images, saves them as PNG when a folder is set, and measures them by their
 * dark pixels. ShotInk draws and counts even when nothing is saved.
 */
#include "Shots.h"

#include <QColor>
#include <QCoreApplication>
#include <QLayout>
#include <QDir>
#include <gtest/gtest.h>

namespace testsupport {

void SaveShot(const QImage& image, const char* name) {
  const QString folder = qEnvironmentVariable("VELA_TEST_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  const QString file = QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral(".png"));
  if (!image.save(file)) ADD_FAILURE() << "could not save " << file.toStdString();
}

namespace {

QImage Drawn(QWidget& widget) {
  // Shown widgets lay themselves out from the event loop, which a test may not have run yet.
  QCoreApplication::processEvents();
  if (widget.layout()) widget.layout()->activate();
  return widget.grab().toImage();
}

}  // namespace

void SaveShot(QWidget& widget, const char* name) {
  // Checked before drawing, because Drawn runs pending events and would cost time for a picture
  // nobody keeps.
  if (qEnvironmentVariable("VELA_TEST_SHOTS").isEmpty()) return;
  SaveShot(Drawn(widget), name);
}

int ShotInk(QWidget& widget, const char* name) {
  const QImage image = Drawn(widget);
  SaveShot(image, name);
  return InkIn(image, image.rect());
}

int InkIn(const QImage& image, const QRect& area) {
  int n = 0;
  // Clipping keeps pixel() inside the image; an area wholly outside gives an empty rectangle,
  // whose bottom is above its top, so the count is 0.
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(image.pixel(x, y)).lightness() < 128) ++n;
  return n;
}

}  // namespace testsupport
