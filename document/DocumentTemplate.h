#pragma once
// Registering a document as a template: its settings (column definitions, formats, rates,
// layouts, the title sheet) archived without the level tables, so that a new document made
// from it starts with no rows. The window asks for the name; this writes.
#include <filesystem>
#include <functional>
#include <string>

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

// What preparing a new document's work folder from a template came to.
enum class TTemplatePrepare {
  Prepared,
  TemplateMissing,  // the template file is not there
  NotExtracted,     // the archive could not be extracted (the disk)
  NotCreated,       // the information file or a table could not be written
  InfoDamaged,      // the template's information file cannot be read
  WrongVersion,     // its file version is not the one this program makes documents of
};

struct TTemplatePrepareResult {
  TTemplatePrepare Result = TTemplatePrepare::Prepared;
  int MajorVersion = 0;  // WrongVersion: the template's file version
  int MinorVersion = 0;
};

// Extracts templateFile into the fresh work folder (made here) of a new document named
// documentName (without extension): an information file is written when the template has none,
// a title the template leaves undecided becomes the document's name, and the level tables and
// the cell-format table it lacks are created empty. Any failure removes the folder again.
// onProgress: percent of the archive extracted.
[[nodiscard]] TTemplatePrepareResult PrepareFromTemplate(const std::filesystem::path& folder,
                                                         const std::filesystem::path& templateFile,
                                                         const std::filesystem::path& documentName,
                                                         const std::function<void(int percent)>& onProgress = {});
