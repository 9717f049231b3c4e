#pragma once
// Registering a document as a template: its settings (column definitions, formats, rates,
// layouts, the title sheet) archived without the level tables, so that a new document made
// from it starts with no rows. The window asks for the name; this writes.
#include <filesystem>
#include <functional>

class TDocument;

// What a template save did.
struct TTemplateSave {
  bool TitleWritten = true;     // false: the title sheet's file was not written, nothing archived
  bool Archived = false;        // the template file is in place (the archive's failure is told)
  bool TablesReopened = true;   // false: the cell-format table, closed for the archive, is not open again
};

// Writes the title sheet into the work folder, archives the folder's template files as a
// template over target (its folder made first; an old template stays whole when the archive
// fails) with the cell-format table closed, and opens that table again. The template's document
// title is "(未定)", which a new document made from it replaces with its own name; the document
// itself is not changed.
// onProgress: percent of the archive written, 1..99.
[[nodiscard]] TTemplateSave SaveDocumentTemplate(TDocument& doc, const std::filesystem::path& target,
                                                 const std::function<void(int percent)>& onProgress = {});
