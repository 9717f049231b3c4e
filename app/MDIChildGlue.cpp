// Between the main window's toolbars, menus and cell-edit box and the sheets of the document
// window: the active sheet of an area, focus between areas, Enter and Esc of the cell-edit
// box, the refresh of the toolbars and status bar from the current cell, row types and flags,
// and the view switches.
#include "app/CalcMain.h"
#include "app/FormatToolBar.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "controls/CellEditBox.h"
#include "controls/FontComboBox.h"
#include "controls/StatusProgressBar.h"
#include "controls/ZoomScaleBox.h"
#include "data/DBTreeView.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoCellAttribForm.h"
#include "dialogs/ZoValueForm.h"
#include "controls/QeNumEdit.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"
#include "platform/DialogService.h"
#include "platform/FormatFloat.h"
#include "foundation/FileHelpers.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

namespace {

// Literals in this source are UTF-8, while ShowMessageDialog is handed Shift-JIS text, so each
// message passes through here.
std::string Sj(const char* utf8) { return vela::SjisFromUtf8(utf8); }

// Indexed by area number for the position in the cell-edit box and by a sheet's DataBaseType for
// the ID panel, so the order must match both.
const char* const kAreaLetters[kAreaCount] = {"M", "S", "R"};

// Sends a key press without a release. sendEvent delivers before it returns and takes no
// ownership, so the event can live on the stack. A null target is ignored.
void SendKey(QWidget* target, int qtKey, const QString& text) {
  if (!target) return;
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// Where keys for a sheet go: its open editor, else the sheet.
QWidget* KeyTarget(TSpreadSheet* sheet) {
  if (sheet->EditorMode() && sheet->InplaceEditor() && sheet->InplaceEditor()->isVisible())
    return sheet->InplaceEditor();
  return sheet;
}

// Unlike KeyTarget this doesn't ask whether the editor is visible: an open but hidden editor
// counts as open here, yet its keys go to the sheet.
bool EditorOpen(const TSpreadSheet* sheet) { return sheet && sheet->EditorMode() && sheet->InplaceEditor(); }

}  // namespace

// Text of the rounding panel for a rounding code.
std::string RoundStatusText(int code) {
  // The last digit of the code picks the function and the rest is the position: 21 gives ROUND(2),
  // 3 gives ROUNDDOWN(0). Division keeps the sign and abs drops it from the digit, so -21 gives
  // ROUND(-2). An unknown digit leaves the panel without a value.
  if (code == 0) return "Round: None";
  const int position = code / 10;
  switch (std::abs(code) % 10) {
    case 1: return "Round: ROUND(" + std::to_string(position) + ")";
    case 2: return "Round: ROUNDUP(" + std::to_string(position) + ")";
    case 3: return "Round: ROUNDDOWN(" + std::to_string(position) + ")";
    default: return "Round:";
  }
}

// Text of the link panel for a row.
std::string LinkStatusText(int rowType, int linkId, long double factor) {
  // The factor is a fraction and is used for rate rows only: 0.85 shows as 85.00%. Linked rows
  // show the target's letter and id instead.
  if (rowType == rtLinkTan) return "Link: S" + std::to_string(linkId);
  if (rowType == rtLinkSyn) return "Link: R" + std::to_string(linkId);
  if (IsRateRowType(rowType)) return "Link: " + vela::FormatFloat("0.00", factor * 100) + "%";
  if (IsTotalRowType(rowType)) return "Link: 100%";
  return "Link:";
}

// While a reference is being pointed (shared state 1) a pointing-aware caller gets page 0, the
// title sheet's page, whatever the area. An area out of range means the current one.
int TMDIChild::ActiveAreaPage(int area, bool pointingAware) const {
  if (pointingAware && doc_->GridCtrl().SharedState() == 1) return 0;
  if (area < 0 || area >= kAreaCount) area = currentArea_;
  return PageCtrl(area)->currentIndex();
}

// Page 0 holds a sheet only in arMit, the title sheet; in the other areas it gives null, so
// callers must test the result.
TSpreadSheet* TMDIChild::ActiveAreaSheet(int area, bool pointingAware) const {
  if (pointingAware && doc_->GridCtrl().SharedState() == 1) return doc_->TitleSheet();
  if (area < 0 || area >= kAreaCount) area = currentArea_;
  const int page = PageCtrl(area)->currentIndex();
  if (page == 0) return area == arMit ? doc_->TitleSheet() : nullptr;
  return LevelSheet(area, page);
}

// Null when the area has no active sheet or the active one is not a TDBSheet; the row commands and
// view switches below do nothing then.
TDBSheet* TMDIChild::ActiveLevelSheet(int area, bool pointingAware) const {
  return dynamic_cast<TDBSheet*>(ActiveAreaSheet(area, pointingAware));
}

// The cast is there only to call Defines() from a const method; nothing is changed. Any area other
// than arMit and arTan is taken as arSyn.
bool TMDIChild::AreaHasColumns(int area) const {
  const TSheetCtrl& ctrl = area == arMit ? doc_->SheetCtrlOf(arMit) : area == arTan ? doc_->SheetCtrlOf(arTan) : doc_->SheetCtrlOf(arSyn);
  return const_cast<TSheetCtrl&>(ctrl).Defines().GetCount() > 0;
}

// Looks only at the active sheet of each area. Passing -1 matches no area, so no editor is spared.
void TMDIChild::EndEditOthers(int area) {
  for (int a = 0; a < kAreaCount; ++a) {
    if (a == area || AreaPending(a)) continue;  // no editor in an area not read yet
    if (TSpreadSheet* sheet = ActiveAreaSheet(a, false); sheet && sheet->EditorMode()) sheet->CloseEditor(true);
  }
}

bool TMDIChild::CanNavigate(int area, TNavigatePurpose purpose) const {
  if (area < 0 || area >= kAreaCount) area = currentArea_;
  const bool pointing = doc_->GridCtrl().SharedState() == 1;
  // While pointing, arMit is judged by the title sheet even if another page is in front, because
  // that is where the edited formula stays open.
  TSpreadSheet* sheet = pointing && area == arMit ? doc_->TitleSheet() : ActiveAreaSheet(area, false);
  if (!sheet || !EditorOpen(sheet)) return true;
  // An open editor blocks navigation with one exception: turning pages within arMit while
  // pointing, so that a cell on another page can be reached without ending the edit.
  return purpose == npPageChange && area == arMit && currentArea_ == arMit && pointing;
}

// An invalid area falls back to arMit here, not to the current area as in the lookups above.
// Editors are closed only when the area really changes.
void TMDIChild::SelectArea(int area, bool showTreeTab, bool focusSheet) {
  if (area < 0 || area >= kAreaCount) area = arMit;
  if (area != currentArea_) {
    currentArea_ = area;
    EndEditOthers(-1);
  }
  // The tree tabs stand in the order of the area numbers, so the area serves as the tab index.
  if (showTreeTab) cxTreePageCtrl->setCurrentIndex(area);
  if (area == arTan) ShowReferencePanel(pmShow, false);
  if (focusSheet)
    if (TSpreadSheet* sheet = ActiveAreaSheet(area, false)) sheet->setFocus();
}

void TMDIChild::SetFocusArea(int area, TFocusKind focusKind) {
  // Nothing moved, so the cheap path is enough: usEditCommands matches none of the toolbar or
  // status bar parts, leaving the zoom, cut and copy and the command refresh.
  if (area == currentArea_ && focusKind == focusKind_) {
    if (area == arTan) ShowReferencePanel(pmShow, false);
    UpdateCellStatus(usEditCommands, true);
    return;
  }
  if (area != currentArea_) SelectArea(area, true, false);
  if (currentArea_ == arTan) ShowReferencePanel(pmShow, false);
  // Must be set before the refresh, since UpdateCellStatus reads it to choose between tree and
  // sheet commands.
  focusKind_ = focusKind;
  UpdateCellStatus(usAll, true);
}

// Takes 13 for Enter and 27 for Esc. With pass false the key is normally not sent on, only the
// pointing state is ended; focus puts the keyboard back on the sheet. In shared state 2 nothing
// happens at all.
void TMDIChild::RouteEditKey(int key, bool pass, bool focus) {
  TMainCommands* commands = main_->Commands();
  TExtEdit97* box = commands ? commands->Format().CellEdit : nullptr;
  const std::uint8_t state = doc_->GridCtrl().SharedState();
  if (state == 2) return;
  if (state == 1) {
    bool madeActive = false;
    if (cxMitPageCtrl->currentIndex() != 0) {
      cxMitPageCtrl->setCurrentIndex(0);
      madeActive = true;
    }
    // Cleared before the key is sent: SheetKeyDown and SheetKeyPress route Esc and Enter back here
    // while the state is 1.
    doc_->GridCtrl().SetSharedState(0);
    // If the title page had to be brought forward, its editor gets the key even when pass is
    // false.
    if ((pass || madeActive) && EditorOpen(doc_->TitleSheet())) {
      if (key == 13) SendKey(KeyTarget(doc_->TitleSheet()), Qt::Key_Return, QStringLiteral("\r"));
      if (key == 27) SendKey(KeyTarget(doc_->TitleSheet()), Qt::Key_Escape, QString());
    }
    if (focus) doc_->TitleSheet()->setFocus();
  } else if (TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, false)) {
    if (pass) {
      if (key == 13) {
        // With an editor open Enter goes to it; otherwise it becomes a cursor move, down or right
        // as the sheet's EnterKeyDown setting says.
        if (EditorOpen(sheet))
          SendKey(KeyTarget(sheet), Qt::Key_Return, QStringLiteral("\r"));
        else
          SendKey(sheet, sheet->EnterKeyDown() ? Qt::Key_Down : Qt::Key_Right, QString());
      }
      // Without an open editor Esc has nothing to cancel and is dropped.
      if (key == 27 && EditorOpen(sheet)) SendKey(KeyTarget(sheet), Qt::Key_Escape, QString());
    }
    if (focus) sheet->setFocus();
  }
  // Otherwise MdiSheetFocusHandler would still report the box's focus as just arrived at the next
  // click on a sheet.
  if (box) box->ClearFocusArrived();
}

// Works out which parts to refresh, finds the current sheet and cell, fills what can be read and
// then blanks the rest, so that no value of an earlier cell stays behind. The toolbars are shared
// by the document windows, hence only the active child may write to them.
void TMDIChild::UpdateCellStatus(TCellStatusPart part, bool withZoom) {
  TMainCommands* commands = main_->Commands();
  if (!commands || commands->ActiveChild() != this) return;
  TFormatToolBar& f = commands->Format();
  // A part asked for by name is refreshed even when hidden; usAll skips hidden bars to save the
  // work.
  auto visible = [part](QWidget* bar, TCellStatusPart own) {
    return part == own || (part == usAll && bar && bar->isVisible());
  };
  const bool cellPart = visible(f.CellToolbar, usCellToolbar);
  const bool editPart = visible(commands->EditToolbar, usEditToolbar);
  const bool rowPart = visible(commands->RowToolbar, usRowToolbar);
  const bool statusPart = visible(main_->StatusBarPanels(), usStatusBar);
  currentCellIsData_ = false;
  TSpreadSheet* sheet = nullptr;
  if (withZoom)
    if (TSpreadSheet* s = ActiveAreaSheet(currentArea_, true))
      f.ZoomScaleBox->SetScale(static_cast<int>(std::lround(static_cast<double>(s->ZoomScale()) * 100)));
  auto enable = [commands](const char* name, bool on) { TMainCommands::SetEnabled(commands->Action(name), on); };
  bool levelRead = false, rowRead = false;
  // With the focus in the tree, sheet stays null, so every requested part below falls to its empty
  // form.
  if (focusKind_ == fkTree) {
    for (const char* name : {"AcEditCut", "AcEditCopy", "AcEditPaste", "VMSelPaste"}) enable(name, false);
  } else {
    enable("AcEditCut", true);
    enable("AcEditCopy", true);
    sheet = ActiveAreaSheet(currentArea_, true);
    const int area = AreaOf(sheet);
    // A level sheet in an area without column definitions has no usable cells and is treated as no
    // sheet.
    if (sheet && IsLevelSheet(*sheet) && !AreaHasColumns(area)) sheet = nullptr;
  }
  const int record = sheet ? sheet->CurrentRecord() : -1;
  const int col = sheet ? sheet->CurrentRealCol() : -1;
  // Record and column 0 are not data cells, and -1 stands for no sheet.
  if (sheet && record > 0 && col > 0) {
    currentCellIsData_ = true;
    const TssCellView cell = sheet->GetCell(record, col);
    const TGridCtrl* grid = sheet->GridCtrl();
    const TAttribRecord attrib = grid ? grid->GetAttrib(cell->StyleIndex) : InitAttribRecord();
    if (cellPart) {
      enable("VMCellAttrib", true);
      f.ShowCellFormat(grid ? grid->GetFontName(attrib.FontIndex) : DefaultFontFace(), attrib);
    }
    if (editPart) {
      // While pointing, the sheet is the title sheet whatever the current area, so the letter must
      // be arMit's.
      const int letter = doc_->GridCtrl().SharedState() == 1 ? arMit : std::clamp<int>(currentArea_, 0, 2);
      const QString position = QString::fromUtf8(kAreaLetters[letter]) + QStringLiteral(": ") +
                               vela::SjisToQString(sheet->CellReferenceText(record, col, -1, 0));
      // An open editor holds text not yet in the cell, so the box shows that text rather than the
      // stored input.
      if (EditorOpen(sheet))
        f.ShowCellText(position, sheet->InplaceEditor()->SjisText(), true);
      else
        f.ShowCellText(position, sheet->GetCellInputText(record, col), sheet->CanEditCell(record, col));
    }
    if (statusPart && IsLevelSheet(*sheet)) {
      main_->StatusBarPanels()->SetPanelText(2, RoundStatusText(cell->RoundCode));
      levelRead = true;
    }
  }
  TDBSheet* level = sheet ? dynamic_cast<TDBSheet*>(sheet) : nullptr;
  // Row commands need only a level sheet, while the link and ID panels also need a current record
  // that has a row.
  if (level) {
    if (rowPart)
      for (const char* name : RowCommandNames()) enable(name, true);
    if (statusPart && record > 0 && level->GetRow(record)) {
      const int id = level->GetRowId(record);
      main_->StatusBarPanels()->SetPanelText(
          3, LinkStatusText(level->GetRowType(record), level->GetRowLinkId(record), level->GetRowFactor(record)));
      // The letter follows the sheet's own data base type: id 12 with type 1 shows as ID: S12. An
      // id of 0 or less shows no number.
      const int base = std::clamp<int>(level->DataBaseType(), 0, 2);
      main_->StatusBarPanels()->SetPanelText(
          4, id <= 0 ? std::string("ID:") : std::string("ID: ") + kAreaLetters[base] + std::to_string(id));
      rowRead = true;
    }
  }
  if (!currentCellIsData_) {
    if (cellPart) {
      enable("VMCellAttrib", false);
      f.ClearCellFormat();
    }
    if (editPart) f.ClearCellText();
  }
  if (!level && rowPart)
    for (const char* name : RowCommandNames()) enable(name, false);
  if (statusPart) {
    // The flags are separate because Round needs a data cell but Link and ID only a row: in column
    // 0 of a row the link is shown and Round is blank.
    if (!levelRead) main_->StatusBarPanels()->SetPanelText(2, "Round:");
    if (!rowRead) {
      main_->StatusBarPanels()->SetPanelText(3, "Link:");
      main_->StatusBarPanels()->SetPanelText(4, "ID:");
    }
  }
  // The selection or the sheet moved: so do the commands that depend on them.
  commands->RefreshCommands();
}

// Needs a selection of whole rows. Rate rows ask for a factor, total rows ask whether they are
// added; cancelling either question leaves the rows unchanged.
void TMDIChild::SetRowAttribute(int rowType) {
  TDBSheet* sheet = ActiveLevelSheet(currentArea_, false);
  if (!sheet) return;
  TGridRect rect;
  if (!WholeRowSelection(*sheet, rect)) {
    ShowMessageDialog(Sj("設定する行を指定してください。"), vela::mtInformation, vela::mbOK);
    return;
  }
  long double factor = 0;
  if (IsRateRowType(rowType)) {
    TZoValueForm form(this);
    form.setWindowTitle(QString::fromUtf8("掛け率設定"));
    form.Title->setText(QString::fromUtf8(" 掛け率(ﾊﾟｰｾﾝﾄ) "));
    form.ValueEdit->SetMinus(true);
    form.ValueEdit->SetRightMark(" %");
    form.ValueEdit->SetIntegerLength(3);
    form.ValueEdit->SetDecimalLength(2);
    // The form works in percent and the row in fractions: 0.85 is offered as 85 and divided again
    // on return. The first selected row supplies the starting value.
    form.SetValue(sheet->GetRowFactor(rect.Top) * 100);
    const int result = vela::TDialogService::RunDialog(form);
    if (result != QDialog::Accepted) return;
    factor = form.Value() / 100;
    // A zero rate is treated like a cancel.
    if (factor == 0) return;
  }
  bool added = true;
  if (IsTotalRowType(rowType)) {
    const int answer = ShowMessageDialog(Sj("未加算行に設定しますか？"), vela::mtConfirmation,
                                         vela::mbYes | vela::mbNo | vela::mbCancel);
    if (answer == vela::mrCancel) return;
    // The question is whether to make the rows not added, so Yes gives false and No gives true.
    added = answer != vela::mrYes;
  }
  // Bottom is inclusive: rows 5 to 7 give a count of 3.
  sheet->ApplyRowType(rect.Top, rect.Bottom - rect.Top + 1, rowType, factor, true, added);
  UpdateCellStatus(usStatusBar, false);
}

// Has the same whole-row condition as SetRowAttribute, but changes the flags only and asks
// nothing.
void TMDIChild::SetRowAddAttribute(int flags) {
  TDBSheet* sheet = ActiveLevelSheet(currentArea_, false);
  if (!sheet) return;
  TGridRect rect;
  if (!WholeRowSelection(*sheet, rect)) {
    ShowMessageDialog(Sj("設定する行を指定してください。"), vela::mtInformation, vela::mbOK);
    return;
  }
  sheet->SetRowFlags(rect.Top, rect.Bottom - rect.Top + 1, flags, true);
  UpdateCellStatus(usStatusBar, false);
}

void TMDIChild::ToggleLayoutView() {
  if (TDBSheet* sheet = ActiveLevelSheet(currentArea_, false)) sheet->ReloadLayoutView(!sheet->IsLayoutView());
}

void TMDIChild::ToggleLines() {
  // Any nonzero drawing mode counts as on and is switched to 0; from 0 it goes to 1.
  if (TDBSheet* sheet = ActiveLevelSheet(currentArea_, false)) sheet->SetLinesDrawing(sheet->LinesDrawing() != 0 ? 0 : 1);
}

// The flag belongs to the window, not to a sheet, and is applied here to the active level sheet of
// each area, so the areas stay alike.
void TMDIChild::ToggleColumnCommands() {
  colCommands_ = !colCommands_;
  for (int a = 0; a < kAreaCount; ++a)
    if (TDBSheet* sheet = ActiveLevelSheet(a, false)) sheet->SetColCmdDrawing(colCommands_);
}

void TMDIChild::ToggleColumnLinks() {
  colLinks_ = !colLinks_;
  for (int a = 0; a < kAreaCount; ++a)
    if (TDBSheet* sheet = ActiveLevelSheet(a, false)) sheet->SetColSideDrawing(colLinks_ ? 2 : 1);
}

// Applies the window's flag like the two switches above, except that page 1 of the side areas
// keeps its row side as it is.
void TMDIChild::ToggleRowTotals() {
  rowTotals_ = !rowTotals_;
  for (int a = 0; a < kAreaCount; ++a)
    if (TDBSheet* sheet = ActiveLevelSheet(a, false)) {
      if (a != arMit && sheet == LevelSheet(a, 1)) continue;  // the root sheets of the side areas
      sheet->SetRowSideDrawing(rowTotals_ ? 3 : 1);
    }
}

void TMDIChild::ToggleFullItemView() {
  // Editors in all areas are closed before the tree changes its view.
  EndEditOthers(-1);
  if (auto* tree = dynamic_cast<TDBTreeView*>(doc_->Tree(currentArea_))) tree->SetFullItemView(!tree->FullItemView());
}

// The two options are switched as a pair, with dtSynchronizeDataSet deciding: if it is set both
// are cleared, otherwise both are set, even if dtAutoSlider was already on alone.
void TMDIChild::ToggleTreeSync() {
  auto* tree = dynamic_cast<TDBTreeView*>(doc_->Tree(currentArea_));
  if (!tree) return;
  const TDBTreeOptions both = static_cast<TDBTreeOptions>(dtSynchronizeDataSet | dtAutoSlider);
  TDBTreeOptions options = tree->Options();
  options = tree->HasOption(dtSynchronizeDataSet) ? static_cast<TDBTreeOptions>(options & ~both)
                                                  : static_cast<TDBTreeOptions>(options | both);
  tree->SetOptions(options);
}

void TMDIChild::ToggleFormulas() {
  if (TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, false)) {
    sheet->SetDisplayFormulas(!sheet->DisplayFormulas());
    // The setting changes what each cell displays, so the whole viewport is repainted.
    sheet->viewport()->update();
  }
}

namespace {

// A panel that hides automatically looks after itself: only a request to show it pinned takes
// its pin in and shows it.
void ShowPanel(TResizeDockPanel* panel, TPanelMode mode, bool pin) {
  if (panel->AutoHide()) {
    // This is why the unpinned requests from SelectArea and SetFocusArea don't disturb a panel
    // that hides automatically.
    if (mode != pmShow || !pin) return;
    panel->SetAutoHide(false);
    panel->show();
    panel->raise();
    return;
  }
  // isHidden tells the panel's own state, while isVisible would also be false when only a parent
  // is hidden, and the toggle would go wrong.
  panel->setVisible(mode == pmShow || (mode == pmToggle && panel->isHidden()));
}

}  // namespace

void TMDIChild::ShowTreePanel(TPanelMode mode) { ShowPanel(dxDockTreePanel, mode, false); }

void TMDIChild::ShowReferencePanel(TPanelMode mode, bool pin) {
  // Read before it shows: the panel takes its first height from the sheet it holds.
  if (mode != pmHide) ReadPendingArea(arTan);
  ShowPanel(dxDockTanPanel, mode, pin);
}

void TMDIChild::ShowSidePanels(TPanelMode mode) {
  // A toggle is settled once, from the reference panel, so both panels end up shown or both hidden
  // even if they differed before.
  const TPanelMode m = mode != pmToggle ? mode : (dxDockTanPanel->isVisible() ? pmHide : pmShow);
  ShowReferencePanel(m, false);
  ShowExtendedPanel(m);
}

namespace {

// Gives the sheet commands their way back into the sheet and window. The callbacks hold both by
// reference, so the result must not outlive either; the callers below build it for a single call.
TSheetCommandEnv CommandEnv(TMDIChild& w, TSpreadSheet& sheet) {
  TSheetCommandEnv env;
  env.Range.GetRangeLines = [](TSpreadSheet& s, const TGridRect& r, std::uint8_t& mask, TRangeLineRecord& lines) {
    s.GetRangeLines(r, mask, lines);
  };
  env.Range.ChangeRangeStyle = [](TSpreadSheet& s, const TGridRect& r, const TAttribMask& m, const TAttribRecord& a,
                                  const TRangeLineRecord& l, std::int8_t code, std::uint8_t options) {
    s.ChangeRangeStyle(r, m, a, l, code, options);
  };
  env.Range.MergeCells = [](TSpreadSheet& s, const TGridRect& r, bool repaint, bool undo) {
    s.MergeCells(r, repaint, undo);
  };
  env.Range.UnmergeCells = [](TSpreadSheet& s, const TGridRect& r, bool repaint, bool undo) {
    s.UnmergeCells(r, repaint, undo);
  };
  env.Range.ClearRange = [](TSpreadSheet& s, const TGridRect& r, int mode, bool doAction, bool undo) {
    s.ClearRange(r, mode, doAction, undo);
  };
  env.InchInput = w.MainForm()->SystemCtrl().InchInput() != 0;
  env.Parent = &w;
  env.MarkModified = [&w, &sheet] { w.Document().NoteSheetChange(sheet, TDocChange::SheetCommand); };
  // The area is looked up when the callback runs; the command supplies only the level.
  env.RefreshUpperLevelExtents = [&w, &sheet](int level) {
    TDocumentNavigation(w).RefreshUpperLevelExtents(w.AreaOf(&sheet), level);
  };
  env.UpdateCellStatus = [&w] { w.UpdateCellStatus(usAll, false); };
  return env;
}

}  // namespace

bool TMDIChild::RowColCommand(int code) {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, true);
  // The null test must come first, since building the environment dereferences the sheet. The
  // leading :: picks the free function; without it the name would mean this method.
  return sheet && ::RowColCommand(*sheet, code, CommandEnv(*this, *sheet));
}

bool TMDIChild::SizeRowsCols(int code) {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, true);
  return sheet && ::SizeRowsCols(*sheet, code, CommandEnv(*this, *sheet));
}

bool TMDIChild::EditCellAttributes() {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, true);
  const bool done = sheet && ::EditCellAttributes(*sheet, CommandEnv(*this, *sheet));
  // Refreshed only after a change was made, so the format toolbar shows the new attributes.
  if (done) UpdateCellStatus(usAll, false);
  return done;
}

// Merges when on is true and unmerges otherwise, on the title sheet while a reference is being
// pointed.
bool TMDIChild::MergeSelection(bool on) {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, true);
  return sheet && ::MergeSelection(*sheet, on, CommandEnv(*this, *sheet));
}
