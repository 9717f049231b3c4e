#pragma once
// Area text brought into a document: the rows of an imported file written into an area's level
// table, and the undo steps an import leaves nothing to undo with.
#include "data/AreaText.h"

#include <filesystem>
#include <functional>

class TDocument;

// The parsed source written into the level table of the area (arMit ...) as options place it,
// with new record IDs from the table and the log LOG\IMPORT.TXT under root (ImportTextFile).
// step: after each line.
[[nodiscard]] TImportRunResult ImportAreaText(TDocument& doc, int area, const std::filesystem::path& root,
                                              const TAreaTextSource& source, const TImportOptions& options,
                                              const TImportMapping& mapping, const std::function<void()>& step = {});
