#include "document/DocumentTemplate.h"

#include "document/Document.h"
#include "document/DocumentLog.h"
#include "document/DocumentPack.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "sheet/SSheet.h"
#include "foundation/WorkFolderNames.h"

namespace fs = std::filesystem;

TTemplateSave SaveDocumentTemplate(TDocument& doc, const fs::path& target, const std::function<void(int)>& onProgress) {
  TTemplateSave done;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  std::string why;
  if (!doc.TitleSheet()->SaveToFile(vela::NativePath(doc.WorkFolder(), kTitleSheetFile), &why)) {
    vela::LogCaught(lcDocument(), "title sheet not written: " + why);
    done.TitleWritten = false;
    return done;
  }
  // The cell-format table is archived closed, so the archive holds it whole.
  try {
    doc.AttribTable().Close();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("cell-format table not closed: ") + e.what());
  }
  // Written beside an existing template and renamed over it: a failure leaves the old one.
  TPackOptions options;
  options.Kind = TPackKind::Template;
  options.OnProgress = onProgress;
  done.Archived = SaveWorkFolder(doc.WorkFolder(), target, options);
  try {
    doc.AttribTable().Open();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("cell-format table not reopened: ") + e.what());
    done.TablesReopened = false;
  }
  return done;
}
