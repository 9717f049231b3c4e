/*
 * Unpacks a document file into a folder, creating the folder first if it is missing.
 */
#include "DocRoot.h"

#include "container/Archiver.h"

namespace docroot {

void Extract(const fs::path& doc, const fs::path& folder) {
  fs::create_directories(folder);
  TArchiver a;
  a.SetFileName(doc);
  a.SetExtractPath(folder);
  a.Open();
  a.ExtractAll();
  a.Close();
}

}  // namespace docroot
