#pragma once
// Column definitions for sheet tests.
#include "foundation/SheetCtrl.h"

inline TDBDefRecord Def(int kind, const char* title, const char* formula = "") {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  r.Formula = formula;
  return r;
}
