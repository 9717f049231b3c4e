// A document registered as a template.
#include "document/DocumentTemplate.h"

#include "document/Document.h"
#include "document/DocumentLog.h"
#include "document/DocumentPack.h"
#include "container/ArchiveExtract.h"
#include "data/LevelTables.h"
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

namespace {

// The information file of a folder just extracted from a template: written when the template
// has none, else read, its version checked and an undecided title named after the document.
TTemplatePrepareResult PrepareInfoFile(const fs::path& folder, const fs::path& documentName) {
  std::error_code ec;
  TVelaInfoCtrl info;
  const fs::path infoFile = folder / kInfoFile;
  const std::string undecided = vela::SjisFromUtf8("(未定)");
  if (!fs::exists(infoFile, ec)) {
    info.SetMitTitle(undecided);
    info.SetTanTitle(undecided);
    if (!info.SaveToFile(infoFile)) return {TTemplatePrepare::NotCreated};
    return {};
  }
  info.ScanLayoutFiles(folder);
  if (!info.LoadFromFile(infoFile)) return {TTemplatePrepare::InfoDamaged};
  const int major = info.MajorVersion(), minor = info.MinorVersion();
  if (major < 2 || major > 2 || minor > 0) return {TTemplatePrepare::WrongVersion, major, minor};
  // A document title the template leaves undecided is the name the user gives the document,
  // which its pages are then headed with: as near as code page 932 can write it.
  const std::optional<std::string> named =
      info.MitTitle() == undecided ? std::optional(vela::NearestSjis(QString::fromStdString(documentName.string())))
                                   : std::nullopt;
  if (named && !named->empty()) {
    info.SetMitTitle(*named);
    if (!info.SaveToFile(infoFile)) return {TTemplatePrepare::NotCreated};
  }
  return {};
}

TTemplatePrepareResult PrepareFolder(const fs::path& folder, const fs::path& templateFile, const fs::path& documentName,
                                     const std::function<void(int)>& onProgress) {
  std::error_code ec;
  // A template that vanished from the list gives an empty document only when the user wants
  // one; silently opening an empty document would look like the template's content was lost.
  if (!fs::exists(templateFile, ec)) return {TTemplatePrepare::TemplateMissing};
  std::string why;
  if (!ExtractArchiveTo(templateFile, folder, onProgress, &why)) return {TTemplatePrepare::NotExtracted};
  if (const TTemplatePrepareResult info = PrepareInfoFile(folder, documentName); info.Result != TTemplatePrepare::Prepared)
    return info;
  for (const TAreaFiles& files : kAreaFiles)
    if (!fs::exists(folder / files.Table, ec) && !CreateSheetTable(folder, files.Table))
      return {TTemplatePrepare::NotCreated};
  if (!fs::exists(folder / kAttribTableFile, ec) && !CreateAttribTable(folder, kAttribTableFile))
    return {TTemplatePrepare::NotCreated};
  return {};
}

}  // namespace

TTemplatePrepareResult PrepareFromTemplate(const fs::path& folder, const fs::path& templateFile,
                                           const fs::path& documentName, const std::function<void(int)>& onProgress) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const TTemplatePrepareResult result = PrepareFolder(folder, templateFile, documentName, onProgress);
  if (result.Result != TTemplatePrepare::Prepared) RemoveFolder(folder);
  return result;
}
