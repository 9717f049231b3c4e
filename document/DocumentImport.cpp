// Area text imported into a level of the document.
#include "document/DocumentImport.h"

#include "document/Document.h"

// Ties the import to one area: its table and sheet control are the target, and new record IDs are
// drawn through doc while ImportTextFile runs.
TImportRunResult ImportAreaText(TDocument& doc, int area, const std::filesystem::path& root,
                                const TAreaTextSource& source, const TImportOptions& options,
                                const TImportMapping& mapping, const std::function<void()>& step) {
  return ImportTextFile(root, source, doc.Table(area), doc.SheetCtrlOf(area), options, mapping,
                        [&doc, area] { return doc.GetNewID(area); }, step);
}
