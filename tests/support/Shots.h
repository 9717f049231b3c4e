#pragma once
// Pictures of what a test drew, for a person to look at: saved only when the environment
// variable VELA_TEST_SHOTS names a folder (VELA_TEST_SHOTS=/some/folder ctest ...), as
// <folder>/<name>.png. Tests check what they draw by its pixels, never by a saved picture.
#include <QImage>
#include <QRect>
#include <QWidget>

namespace testsupport {

void SaveShot(const QImage& image, const char* name);
void SaveShot(QWidget& widget, const char* name);
// The widget drawn as shown (laid out first), saved as SaveShot does: its dark pixels counted,
// so that a picture test checks that the widget drew its texts.
int ShotInk(QWidget& widget, const char* name);

// How many pixels of an area are dark (lightness below 128), e.g. the strokes of a text.
int InkIn(const QImage& image, const QRect& area);

}  // namespace testsupport
