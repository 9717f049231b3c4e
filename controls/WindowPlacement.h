#pragma once
// Where windows of their own (dialogs, tool windows) open: always wholly inside the work area of
// their screen (QScreen::availableGeometry), whatever place was asked for.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vela {

// A window's frame rectangle moved, and cut to the area's size when it is larger, so that it
// lies wholly inside the area.
QRect KeepInside(const QRect& frame, const QRect& area);

// The frame the window manager puts around a window: its own once it has been framed, before
// that the frame of a shown window of the program (the one it will most likely get).
QMargins FrameMargins(const QWidget& window);
// The size of the window with its frame.
QSize FrameSize(const QWidget& window);
// The work area of the screen the window is on.
QRect WorkArea(const QWidget& window);

// Moves the window so that its frame starts at frameTopLeft, as far as it fits in its screen's
// work area (a window larger than the area is made smaller).
void PlaceWindow(QWidget& window, QPoint frameTopLeft);
// In the middle of the screen's work area.
void CentreOnScreen(QWidget& window);

// From now on every dialog and tool window of the program is kept inside its screen's work area
// as it is shown, wherever Qt, the window manager or the dialog itself would put it.
void KeepDialogsOnScreen();

}  // namespace vela
