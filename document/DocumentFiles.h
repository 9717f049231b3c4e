#pragma once
// The side files of a work folder by area, as the system names them.
#include "document/Document.h"

struct TAreaFiles {
  const char* Table;
  const char* Define;
  const char* Extent;
  const char* Undo;
};
inline constexpr TAreaFiles kAreaFiles[kAreaCount] = {
    {"MITDATA.DB", "MITDEFINE.VQV", "MITEXTENT.VQV", "MITUNDO.UND"},
    {"TANDATA.DB", "TANDEFINE.VQV", "TANEXTENT.VQV", "TANUNDO.UND"},
    {"SYNDATA.DB", "SYNDEFINE.VQV", "SYNEXTENT.VQV", "SYNUNDO.UND"},
};
inline constexpr const char* kTitleUndoFile = "TITLUNDO.UND";
