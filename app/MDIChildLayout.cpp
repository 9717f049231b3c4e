// The document window's layout commands: another layout for the active level sheet, its
// layout's attributes again, and the layout designer (app/MDIChild.h).
#include "app/CalcMain.h"
#include "app/MDIChild.h"

#include "dialogs/PrinterObject.h"
#include "dialogs/ZoLayoutFileForm.h"
#include "dialogs/ZoLayoutForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QLineEdit>
#include <QTabBar>

namespace {

std::string U(const char* utf8) { return vela::SjisFromUtf8(utf8); }

}  // namespace

void TMDIChild::ChangeLayout() {
  TDBSheet* sheet = ActiveLevelSheet(currentArea_, false);
  if (!sheet || (currentArea_ != arMit && currentArea_ != arTan)) return;
  EndEditOthers(-1);
  const int kind = currentArea_ == arTan ? 1 : 0;
  const std::string ext = kind == 1 ? kTanLayoutExtension : kMitLayoutExtension;
  TZoLayoutFileForm form(this);
  form.cxLayoutTabControl->hide();
  form.SetFolder(doc_->WorkFolder());
  form.SetMode(3);
  form.SetKind(kind);
  std::int32_t revision = 0;
  std::string current;  // the catalogue's name, as the folder holds it
  if (sheet->LayoutId() >= 0 && doc_->VelaInfo().FindLayout(sheet->LayoutId(), revision, current))
    form.LayoutFileEdit->setText(QString::fromStdString(std::filesystem::path(current).stem().string()));
  const int result = vela::TDialogService::RunDialog(form);
  if (result != QDialog::Accepted) return;
  const std::string name = LayoutFileNamePart(form.LayoutName());
  if (name.empty()) return;
  const std::int32_t id = doc_->VelaInfo().LayoutIdOfFile(LayoutDiskName(name + ext).string());
  // A file the catalogue does not know is ignored, as is the sheet's own layout.
  if (id < 0 || id == sheet->LayoutId()) return;
  const int keep = ShowMessageDialog(U("セルの表示属性を保持しますか？\r\n\r\n※罫線情報は新しいレイアウトの情報に変更されます。"),
                                     vela::mtConfirmation, vela::mbYes | vela::mbNo | vela::mbCancel);
  if (keep != vela::mrYes && keep != vela::mrNo) return;
  if (ShowMessageDialog(U("レイアウトを変更します。よろしいですか？"), vela::mtConfirmation, vela::mbOK | vela::mbCancel) !=
      vela::mrOk)
    return;
  update();
  sheet->ChangeLayout(id, keep == vela::mrNo);
  doc_->NoteChange(TDocChange::Layout);
}

void TMDIChild::ResetToLayout() {
  TDBSheet* sheet = ActiveLevelSheet(currentArea_, false);
  if (!sheet) return;
  EndEditOthers(-1);
  if (ShowMessageDialog(U("レイアウトの属性に戻します。よろしいですか？\r\n\r\n※表示属性は全てレイアウトの情報に戻ります。"),
                        vela::mtConfirmation, vela::mbOK | vela::mbCancel) != vela::mrOk)
    return;
  update();
  sheet->RestoreLayoutAttributes();
  doc_->NoteChange(TDocChange::Layout);
}

void TMDIChild::EditLayouts() {
  EndEditOthers(-1);
  std::uint8_t flags = 0;
  {
    TZoLayoutForm form(this);
    TReportSheet& layoutSheet = form.ReportSheet();
    layoutSheet.SetGridCtrl(&doc_->GridCtrl());
    layoutSheet.SetSystemCtrl(&main_->SystemCtrl());
    layoutSheet.SetClipboardCtrl(&main_->ClipboardCtrl());
    // The printer and paper chosen in the main window are the designer's too.
    form.SetPrinter(&DocumentPrinter());
    form.SetVelaInfo(&doc_->VelaInfo());
    form.SetAreaDefinitions(&doc_->SheetCtrlOf(arMit), &doc_->SheetCtrlOf(arTan));
    form.SetLayoutFolder(doc_->WorkFolder(), doc_->VelaInfo().MaxLayoutId());
    vela::TDialogService::RunDialog(form);
    flags = form.ResultFlags();
  }
  // What the designer's result reloads or recalculates, the user is brought back from.
  const TPlace place = CurrentPlace();
  if (flags & (lrSavedChanged | lrDetailChanged)) {
    SuspendTreeSync();
    RefreshAllAreas(false);
    ResetAreaLayouts(arMit);
    ResetAreaLayouts(arTan);
    doc_->VelaInfo().ScanLayoutFiles(doc_->WorkFolder());
    // A deleted layout or a changed detail band of an older one moves values: recalculate.
    if ((flags & lrDetailChanged) ||
        ShowMessageDialog(U("レイアウト情報が変更されました。再計算しますか？"), vela::mtConfirmation,
                          vela::mbYes | vela::mbNo) == vela::mrYes) {
      Recalculate(0);
    } else {
      for (int area : kRecalcOrder) LoadRootSheet(area, true);
    }
    ResumeTreeSync();
  } else if (flags & lrSavedUnchanged) {
    RebuildTreesIfRequested();
    doc_->VelaInfo().ScanLayoutFiles(doc_->WorkFolder());
  } else {
    return;
  }
  ReturnToPlace(place);
  ClearUndo();
  doc_->NoteChange(TDocChange::Layout);
}
