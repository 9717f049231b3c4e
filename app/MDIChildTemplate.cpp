// Registering the open document as a template.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/ZoTemplateForm.h"
#include "document/DocumentTemplate.h"
#include "foundation/FileHelpers.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

namespace fs = std::filesystem;

// Ends open cell edits, asks for a target in the template dialog and writes the open document
// there while the progress bar follows; a cancelled dialog or an empty target leaves without
// saving.
void TMDIChild::RegisterTemplate() {
  if (doc_->TitleSheet() && doc_->TitleSheet()->EditorMode()) doc_->TitleSheet()->CloseEditor(true);
  for (int area = 0; area < kAreaCount; ++area)
    for (int page = 1; page < kLevelPages; ++page)
      if (TDBSheet* sheet = MadeLevelSheet(area, page); sheet && sheet->EditorMode()) sheet->CloseEditor(true);

  // Declared outside the block so that the path outlives the dialog, which is destroyed before the
  // copying starts.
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

  TStatusProgressBar* bar = main_->ProgressBar();
  bar->setMaximum(100);
  main_->SetProgressSteps(0);
  main_->SetProgress(0);
  const TTemplateSave done = SaveDocumentTemplate(*doc_, target, [this](int percent) {
    // With a maximum of 100, a report of 45 moves the bar, while 0 and 100 are passed over; the
    // end position is set once the save has returned, failed or not.
    if (percent > 0 && percent < main_->ProgressBar()->maximum()) main_->SetProgress(percent);
  });
  main_->SetProgress(100);
  if (!done.TitleWritten) {
    ShowMessageDialog(vela::SjisFromUtf8("ファイルを保存できません。ディスクを確認してください。"), vela::mtError, vela::mbOK);
    return;
  }
  if (!done.TablesReopened)
    ShowMessageDialog(vela::SjisFromUtf8("データベースが開けません。\r\n\r\n文書を保存せずに閉じてください。"), vela::mtError,
                      vela::mbOK);
}
