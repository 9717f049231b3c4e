#pragma once
// Key presses and renders for the control tests, without Qt's test library.
#include "support/Shots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>

namespace pickertest {

inline void PressKey(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

// A picture for a person to look at, saved only when asked (tests/support/Shots.h).
inline void SavePng(QWidget* w, const char* name) { testsupport::SaveShot(*w, (std::string("ctl-") + name).c_str()); }

}  // namespace pickertest
