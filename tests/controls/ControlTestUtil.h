#pragma once
// Key presses and renders for the control tests, without Qt's test library.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pickertest {

inline void PressKey(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

inline void SavePng(QWidget* w, const char* name) { w->grab().save(QString("/tmp/ctl-%1.png").arg(name)); }

}  // namespace pickertest
