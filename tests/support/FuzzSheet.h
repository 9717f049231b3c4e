#pragma once
// One unshown 12 x 40 sheet for a fuzz program, on an offscreen QApplication made on first use.
#include "sheet/SSheet.h"

#include <QApplication>

namespace testsupport {

inline TSpreadSheet& FuzzSheet() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
  static TSpreadSheet* sheet = [] {
    auto* s = new TSpreadSheet;
    s->SetColCount(12);
    s->SetRowCount(40);
    return s;
  }();
  return *sheet;
}

}  // namespace testsupport
