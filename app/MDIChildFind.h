#pragma once
// What the commands find and replace through a document window: the search dialog over the
// document's sheets, opened for finding or for replacing. The work is the window's own
// (app/MDIChildFind.cpp).
#include "app/MDIChild.h"

class TDocumentFind {
 public:
  explicit TDocumentFind(TMDIChild& w) : w_(w) {}

  void FindReplace(TFindMode mode) { w_.FindReplace(mode); }

 private:
  TMDIChild& w_;
};
