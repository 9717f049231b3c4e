// Optimise and close: the document is saved, rewritten without undo rows and unused cell
// formats in a fresh work folder (document/DocumentOptimise.h), and the window closes.
#include "app/CalcMain.h"
#include "app/FrmCnvtPack.h"
#include "app/MDIChild.h"
#include "foundation/FileHelpers.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QMdiSubWindow>

namespace fs = std::filesystem;

void TMDIChild::SavePackAndClose() {
  if (doc_->OpenMode() == TOpenMode::ReopenedFolder) {
    // A reopened work folder has no document file of its own to rewrite.
    ShowMessageDialog(vela::SjisFromUtf8("展開ファイルから開いたデータは最適化できません。\r\n\r\n"
                                         "名前をつけて保存した後に実行してください。"),
                      vela::mtWarning, vela::mbOK);
    return;
  }
  if (ShowMessageDialog(vela::SjisFromUtf8("データファイルの最適化を行ないます。実行しますか？\r\n\r\n"
                                           "※ データファイルは保存した後閉じます。"),
                        vela::mtConfirmation, vela::mbYes | vela::mbNo) != vela::mrYes)
    return;
  const TSaveResult saved = SaveDocument(skOptimise, false);
  if (saved == TSaveResult::Stopped || saved == TSaveResult::Unsaved) return;
  std::string why;
  if (saved == TSaveResult::Failed) {
    // The save has said why; what it could not write stays in the work folder.
    if (!doc_->OpenTables(&why)) {
      qCWarning(lcApp) << "tables not reopened after the failed save:" << why.c_str();
      ShowMessageDialog(vela::SjisFromUtf8("データファイルに異常があります。"), vela::mtError, vela::mbOK);
    }
    return;
  }
  const fs::path document = CaptionPath();
  doc_->SetSecondWorkFolder(main_->NewWorkFolderName(document.stem()));
  int result = QDialog::Rejected;
  {
    TFrmCnvtPack pack(this);
    pack.SetPackParams(document, doc_->WorkFolder(), doc_->SecondWorkFolder());
    result = vela::TDialogService::RunDialog(pack);
  }
  if (result == QDialog::Accepted) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->close();
    else
      close();
    return;
  }
  if (!doc_->OpenTables(&why)) {
    qCWarning(lcApp) << "tables not reopened after the pack:" << why.c_str();
    ShowMessageDialog(vela::SjisFromUtf8("データファイルに異常があります。"), vela::mtError, vela::mbOK);
  }
}
