#pragma once
// What the commands print through a document window: the print dialog and its run, page setup,
// the title sheet's print range and the preview. The work is the window's own
// (app/MDIChildPrint.cpp); the page loops and jobs are app/PrintRun.h.
#include "app/MDIChild.h"

class TDocumentPrinting {
 public:
  explicit TDocumentPrinting(TMDIChild& w) : w_(w) {}

  void Print() { w_.Print(); }
  void PageSetup() { w_.PageSetup(); }
  // set false clears the range.
  void SetPrintRange(bool set) { w_.SetPrintRange(set); }
  void Preview() { w_.Preview(); }

 private:
  TMDIChild& w_;
};
