#include "document/DocumentTemplate.h"

#include "document/Document.h"
#include "document/DocumentLog.h"
#include "document/DocumentPack.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/FileHelpers.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Log.h"
#include "sheet/SSheet.h"
#include "foundation/WorkFolderNames.h"

#include <QTemporaryDir>

#include <optional>

namespace fs = std::filesystem;

namespace {

// The template's files of the work folder, copied into `staged`, with the document's title left
// undecided: a document made from the template takes the name the user gives it, not this
// document's. False, with the reason, when a file cannot be copied or the title not written.
bool StageTemplate(const fs::path& work, const fs::path& staged, std::string* why) {
  std::error_code ec;
  for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || !IsTemplateFileName(it->path().filename().string())) continue;
    fs::copy_file(it->path(), staged / it->path().filename(), fs::copy_options::overwrite_existing, fileEc);
    if (fileEc) {
      *why = it->path().string() + ": " + fileEc.message();
      return false;
    }
  }
  if (ec) {
    *why = work.string() + ": " + ec.message();
    return false;
  }
  const std::optional<fs::path> infoFile = vela::FindIgnoringCase(staged, kInfoFile);
  if (!infoFile) return true;  // a document made from it gets undecided titles anyway
  TVelaInfoCtrl info;
  info.ScanLayoutFiles(staged);
  if (!info.LoadFromFile(*infoFile, why)) return false;
  info.SetMitTitle(vela::SjisFromUtf8("(未定)"));
  return info.SaveToFile(*infoFile, why);
}

}  // namespace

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
  const QTemporaryDir staged;
  const fs::path stagedFolder = staged.path().toStdString();
  if (!staged.isValid() || !StageTemplate(doc.WorkFolder(), stagedFolder, &why)) {
    vela::LogCaught(lcDocument(), "template not staged: " + why);
    ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), vela::mtError, vela::mbOK);
  } else {
    done.Archived = SaveWorkFolder(stagedFolder, target, options);
  }
  try {
    doc.AttribTable().Open();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("cell-format table not reopened: ") + e.what());
    done.TablesReopened = false;
  }
  return done;
}
