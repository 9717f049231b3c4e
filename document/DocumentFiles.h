#pragma once
// The side files of a work folder by area, as the system names them.
#include "document/Document.h"

struct TAreaFiles {
  const char* Define;
  const char* Extent;
  const char* Undo;
};
inline constexpr TAreaFiles kAreaFiles[kAreaCount] = {
    {"MITDEFINE.VQV", "MITEXTENT.VQV", "MITUNDO.UND"},
    {"TANDEFINE.VQV", "TANEXTENT.VQV", "TANUNDO.UND"},
    {"SYNDEFINE.VQV", "SYNEXTENT.VQV", "SYNUNDO.UND"},
};
inline constexpr const char* kTitleUndoFile = "TITLUNDO.UND";
