// Registering the open document as a template.
#include "app/CalcMain.h"
#include "document/DocumentPack.h"
#include "app/MDIChild.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/ZoTemplateForm.h"
#include "foundation/FileHelpers.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

namespace fs = std::filesystem;

void TMDIChild::RegisterTemplate() {
  if (doc_->TitleSheet() && doc_->TitleSheet()->EditorMode()) doc_->TitleSheet()->CloseEditor(true);
  for (int area = 0; area < kAreaCount; ++area)
    for (int page = 1; page < kLevelPages; ++page)
      if (TDBSheet* sheet = MadeLevelSheet(area, page); sheet && sheet->EditorMode()) sheet->CloseEditor(true);

  fs::path target;
  {
    const fs::path root = main_->RootPath();
    TZoTemplateForm dialog(main_->TemplateHost(), root / "TEMPLATE", root / "MASTER" / "TEMPLATE.ICO", this);
    dialog.SetMode(0);
    const bool ok = vela::TDialogService::RunDialog(dialog) == QDialog::Accepted;
    if (!ok) return;
    target = dialog.TemplateTarget();
  }
  if (target.empty()) return;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);

  TStatusProgressBar* bar = main_->ProgressBar();
  bar->setMaximum(100);
  main_->SetProgressSteps(0);
  main_->SetProgress(0);
  std::string why;
  if (!doc_->TitleSheet()->SaveToFile(vela::NativePath(doc_->WorkFolder, "MITTITLE.VQV"), &why)) {
    main_->SetProgress(100);
    vela::LogCaught(lcApp(), "title sheet not written: " + why);
    ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), vela::mtError, vela::mbOK);
    return;
  }
  // The cell-format table is archived closed, so the archive holds it whole.
  try {
    doc_->AttribTable.Close();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcApp(), std::string("cell-format table not closed: ") + e.what());
  }
  // Written beside an existing template and renamed over it: a failure leaves the old one.
  TPackOptions options;
  options.Kind = TPackKind::Template;
  options.OnProgress = [this](int percent) {
    if (percent > 0 && percent < main_->ProgressBar()->maximum()) main_->SetProgress(percent);
  };
  doc_->ArchiveError = !SaveWorkFolder(doc_->WorkFolder, target, options);
  main_->SetProgress(100);
  try {
    doc_->AttribTable.Open();
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcApp(), std::string("cell-format table not reopened: ") + e.what());
    ShowMessageDialog(vela::SjisFromUtf8("データベースが開けません。\r\n\r\n文書を保存せずに閉じてください。"), vela::mtError,
                      vela::mbOK);
  }
}
