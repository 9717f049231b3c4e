// The layout designer's window, its file commands and printing (dialogs/ZoLayoutForm.h).
#include "dialogs/ZoLayoutForm.h"

#include "data/VelaInfoCtrl.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoLayoutFileForm.h"
#include "dialogs/ZoValueForm.h"
#include "controls/QeNumEdit.h"
#include "foundation/FileHelpers.h"
#include "foundation/SheetCtrl.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <system_error>

namespace {

// Carries one layout at a time through opening, editing, checking, saving, closing and printing on
// a report sheet. state_ steers it: -1 is no layout, 0 one that matches a file, 1 a new one or one
// being saved under another name. Opening another layout, closing and leaving the visible window
// first go through SaveLayoutFile(2), which may stop them. The folder and highest id must be set
// before a layout is opened, since file paths, the undo file and new ids derive from them. Saves
// and deletions gather in resultFlags_ for the caller.
std::string U(const char* utf8) { return vela::SjisFromUtf8(utf8); }

int Warn(const char* utf8) { return ShowMessageDialog(U(utf8), vela::mtWarning, vela::mbOK); }

}  // namespace

TZoLayoutForm::TZoLayoutForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("レイアウト設定"));
  sheet_ = new TReportSheet(this);
  sheet_->SetDisplayFormulas(false);
  sheet_->SetShowZeroValues(true);
  sheet_->SetOptions({goRangeSelect, goRowSizing, goColSizing, goEditing});
  // A detail cell is chosen from the items of the layout's area.
  sheet_->OnInplaceKind = [](TSpreadSheet*, int row, int) -> std::uint8_t { return IsDetailRow(row) ? 2 : 0; };
  sheet_->OnListAssign = [this](TSpreadSheet*, std::vector<std::string>& list, int row, int col) {
    list = DetailItemList(row, col);
  };
  sheet_->SetAlwaysActive(true);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusLine"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // The toolbars dock around the sheet and the palettes float over it, as in the main window.
  frame_ = new QMainWindow(this);
  // A QMainWindow is a top-level window by default; this flag embeds it as a plain child.
  frame_->setWindowFlags(Qt::Widget);
  frame_->setCentralWidget(sheet_);
  // The order matters: the toolbars and the pop-up menu reuse the actions made by BuildMenus, and
  // EnableLayoutCommands at the end touches all of them.
  BuildMenus();
  BuildBars();
  BuildPopup();
  WireSheet();
  box->addWidget(frame_, 1);
  box->addWidget(status_);
  resize(960, 640);
  ReportUndoCtrl.OnStepChange = [this] { UndoStepChanged(); };
  EnableLayoutCommands();
}

// The sheet goes before its undo controller, which it names to the end.
TZoLayoutForm::~TZoLayoutForm() {
  // ReportUndoCtrl is a member and is destroyed right after this body, while Qt would delete child
  // widgets later, in the base destructor. Hence the explicit delete, with the callback cleared
  // first so that it cannot reach a half-destroyed form.
  ReportUndoCtrl.OnStepChange = nullptr;
  delete sheet_;
}

// UndoFileName() is built from folder_, so that is set first. firstNewId_ then stays put while
// nextId_ counts up, which lets WriteLayout tell older layouts from those created here.
void TZoLayoutForm::SetLayoutFolder(const std::filesystem::path& folder, std::int32_t highestId) {
  folder_ = folder;
  ReportUndoCtrl.SetUndoFileName(UndoFileName());
  sheet_->SetUndoRedoCtrl(&ReportUndoCtrl);
  nextId_ = highestId;
  firstNewId_ = highestId;
}

void TZoLayoutForm::SetAreaDefinitions(TSheetCtrl* mit, TSheetCtrl* tan) {
  mit_ = mit;
  tan_ = tan;
}

void TZoLayoutForm::SetCaption() {
  QString caption = QString::fromUtf8("レイアウト設定");
  if (state_ >= 0) caption += QString::fromUtf8(" - [") + vela::SjisToQString(shownName_) + "]";
  setWindowTitle(caption);
}

TLayoutFileChoice TZoLayoutForm::RunFileDialog(int mode, int kind) {
  TZoLayoutFileForm form(this);
  form.SetFolder(folder_);
  form.SetMode(mode);
  form.SetKind(kind);
  TLayoutFileChoice choice;
  choice.Accepted = vela::TDialogService::RunDialog(form) == QDialog::Accepted;
  choice.Name = form.LayoutName();
  choice.Kind = form.GetKind();
  choice.Deleted = form.Deleted();
  return choice;
}

bool TZoLayoutForm::OpenLayoutFile(int mode) {
  if (!SaveLayoutFile(2)) return false;
  const TLayoutFileChoice choice = RunFileDialog(mode, kind_);
  // Looked at before Accepted, because a file may have been deleted and the dialog then cancelled.
  if (choice.Deleted) {
    resultFlags_ |= lrDetailChanged;
    RefreshCatalogue();
  }
  if (!choice.Accepted) return false;
  // Only the file-name part of what was entered, as the dialog checked it.
  const std::string name = LayoutFileNamePart(choice.Name);
  if (name.empty()) return false;
  // The old layout's undo step must not be applied to the one that replaces it.
  sheet_->ResetUndo(nullptr);
  kind_ = choice.Kind == 1 ? 1 : 0;
  // Extension() reads kind_, so the kind has to be assigned first.
  fileName_ = LayoutDiskName(name + Extension()).string();
  shownName_ = name;
  sheet_->DetailSheetCtrl = AreaOfKind(kind_);
  sheet_->SetSheetCtrl(AreaOfKind(kind_));
  if (mode == 1) {
    sheet_->ClearLayout();
    // Edits of a new layout are marked and undone as those of an opened one.
    sheet_->SetTracking(true);
    state_ = 1;
  } else {
    const std::int32_t revision = info_ ? std::max(0, info_->LayoutRevisionOfFile(fileName_)) : 0;
    // The previous layout is already given up here, so a failed load ends with no layout open.
    if (!sheet_->LoadLayout(folder_ / fileName_, revision)) {
      Warn("レイアウトデータがありません。");
      sheet_->ClearLayout();
      state_ = -1;
      EnableLayoutCommands();
      SetCaption();
      return false;
    }
    state_ = 0;
  }
  sheet_->SetModified(false);
  EnableLayoutCommands();
  SetCaption();
  return true;
}

bool TZoLayoutForm::CheckLayoutItems() {
  TSheetCtrl* area = sheet_->DetailSheetCtrl;
  if (!area) return true;
  // Detail text is demanded only when the area can find its own first field by title.
  if (area->FindFieldByTitle(area->GetFieldTitle(0)) >= 0 && !sheet_->HasDetailText()) {
    Warn("明細データが設定されていません。");
    return false;
  }
  std::set<std::string> seen;
  // The detail band starts at row 11: with a count of 3, rows 11 to 13 are checked.
  for (int row = 11; row <= 10 + sheet_->DetailCount(); ++row) {
    for (int col = sheet_->FixedCols(); col < sheet_->ColCount(); ++col) {
      const std::string text = sheet_->GetCellText(row, col);
      // Passes over empty cells and a bare "[]". Longer text must be a bracketed title, so "[A]"
      // is looked up as "A", and each title may occur once.
      if (text.size() <= 2) continue;
      const char* fault = nullptr;
      if (text.front() != '[' || text.back() != ']' ||
          area->FindFieldByTitle(text.substr(1, text.size() - 2)) < 0)
        fault = "項目名が正しくありません。保存できません。";
      else if (!seen.insert(text).second)
        fault = "項目名が重複しています。保存できません。";
      if (fault) {
        sheet_->SetCurrentCell(col, row, true, true);
        Warn(fault);
        return false;
      }
    }
  }
  return true;
}

bool TZoLayoutForm::SaveLayoutFile(int mode) {
  if (state_ < 0) return true;
  if (mode == 2) {
    if (!sheet_->Modified()) return true;
    const int answer = ShowMessageDialog(U("データが変更されています。上書保存しますか？"), vela::mtConfirmation,
                                         vela::mbYes | vela::mbNo | vela::mbCancel);
    // No lets the caller go on with the changes unsaved; Cancel, or any answer other than Yes,
    // stops it.
    if (answer == vela::mrNo) return true;
    if (answer != vela::mrYes) return false;
  }
  if (!CheckLayoutItems()) return false;
  bool saveAs = mode == 1;
  if (saveAs) {
    const TLayoutFileChoice choice = RunFileDialog(2, kind_);
    // Cancelling the name dialog writes nothing but still lets the caller go on.
    if (!choice.Accepted) return true;
    const std::string name = LayoutFileNamePart(choice.Name);
    if (name.empty()) return true;
    fileName_ = LayoutDiskName(name + Extension()).string();
    shownName_ = name;
    state_ = 1;
    SetCaption();
  }
  return WriteLayout(saveAs);
}

bool TZoLayoutForm::WriteLayout(bool saveAs) {
  sheet_->HideEditor(true, false);
  // Save as, or a layout without an id, takes the next one: after 7 comes 8, and after -1 comes 0.
  if (saveAs || sheet_->LayoutFileId < 0) {
    nextId_ = std::max<std::int32_t>(nextId_ + 1, 0);
    sheet_->LayoutFileId = nextId_;
  }
  std::uint8_t flag = lrSavedUnchanged;
  // Worked out before the write, since SetModified(false) follows it. A detail change counts as
  // such only for ids that existed when the designer was opened; for newer ones it is an ordinary
  // change.
  if (sheet_->LayoutFileId <= firstNewId_ && sheet_->IsDetailChanged()) flag = lrDetailChanged;
  else if (sheet_->Modified()) flag = lrSavedChanged;
  std::string errorText;
  if (!sheet_->SaveToFile(folder_ / fileName_, &errorText)) {
    ShowMessageDialog(errorText, vela::mtError, vela::mbOK);
    return false;
  }
  // Combined: a later unchanged save must not hide an earlier change.
  resultFlags_ |= flag;
  state_ = 0;
  sheet_->SetModified(false);
  RefreshCatalogue();
  return true;
}

void TZoLayoutForm::RefreshCatalogue() {
  if (info_) info_->ScanLayoutFiles(folder_);
}

void TZoLayoutForm::CloseLayout() {
  if (!SaveLayoutFile(2)) return;
  sheet_->ResetUndo(nullptr);
  sheet_->DetailSheetCtrl = nullptr;
  sheet_->SetSheetCtrl(nullptr);
  sheet_->ClearLayout();
  sheet_->SetModified(false);
  state_ = -1;
  EnableLayoutCommands();
  SetCaption();
}

void TZoLayoutForm::reject() {
  // Esc does not close the designer; the window's close button asks as "終了" does.
  if (!isVisible()) return QDialog::reject();
  if (!SaveLayoutFile(2)) return;
  std::error_code ec;
  // The undo file goes with the designer; a failure to remove it is ignored.
  std::filesystem::remove(UndoFileName(), ec);
  QDialog::reject();
}

int TZoLayoutForm::PrintLayoutPages(QPagedPaintDevice& device, const vela::TPageMetrics& metrics) {
  if (metrics.DpiX < 1 || metrics.DpiY < 1) return 0;
  return PrintSheetPages(*sheet_, device, metrics);
}

bool TZoLayoutForm::PrintToPdf(const std::filesystem::path& file, std::string* errorText) {
  if (state_ < 0 || !sheet_->HasPrintArea()) {
    if (errorText) *errorText = U("対象データがありません。");
    return false;
  }
  std::unique_ptr<QPrinter> printer = vela::MakePdfPrinter(file);
  printer->setDocName(QStringLiteral("Vela Layout"));
  // Paper and orientation are applied before PageMetricsOf reads the printer, so the pages are
  // laid out for the right sheet.
  vela::ApplyPaper(*printer, sheet_->PaperSize(), sheet_->PaperOrientation());
  // No pages drawn, which includes a resolution below 1, is reported as a printer fault.
  if (PrintLayoutPages(*printer, vela::PageMetricsOf(*printer)) < 1) {
    if (errorText) *errorText = U("プリンタ異常が発生しました。印刷を中断します。");
    return false;
  }
  return true;
}
