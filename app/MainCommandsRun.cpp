// What the main window's commands do themselves: enabling by documents, selection and
// clipboard, the menus' re-evaluation when they open, undo, cut, copy, paste, paste special,
// freeze panes, the toolbar and status-bar switches and help.
#include "app/CalcMain.h"
#include "app/FormatToolBar.h"
#include "app/MDIChild.h"
#include "app/MainCommands.h"
#include "controls/CellEditBox.h"
#include "controls/RecentFilesMenu.h"
#include "controls/ZoomScaleBox.h"
#include "controls/StatusProgressBar.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoPasteForm.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "app/ProgramRoot.h"
#include "foundation/FileHelpers.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheetClipboard.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Each command looks up its target when it runs: the active document window, then the text box or
// sheet with the focus. Enabling depends on idleInstalled_, which EnableDocumentCommands sets and
// which RefreshCommands and ApplicationIdle test first. ScheduleRefresh gathers a burst of changes
// into one later pass over the four Menu...Click handlers, which set actions by the current sheet
// and selection. Any lookup can give null, which means there is nothing to act on.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// The cast gives null for a subwindow whose widget is not a TMDIChild, so callers treat that the
// same as having no document.
TMDIChild* TMainCommands::ActiveChild() const {
  QMdiSubWindow* sub = form_->MdiArea()->activeSubWindow();
  if (!sub) {
    // Without the focus the area names no active window; the one in front still counts.
    const QList<QMdiSubWindow*> list = form_->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    // Stacking order lists the topmost window last.
    if (!list.isEmpty()) sub = list.last();
  }
  return sub ? qobject_cast<TMDIChild*>(sub->widget()) : nullptr;
}

TSpreadSheet* TMainCommands::ActiveSheet() const {
  TMDIChild* child = ActiveChild();
  return child ? child->ActiveAreaSheet(child->CurrentArea(), true) : nullptr;
}

int TMainCommands::SelectionKind() const {
  TMDIChild* child = ActiveChild();
  if (!child) return skNone;
  TSpreadSheet* sheet = ActiveSheet();
  // The sheet is tested before it is dereferenced. The flag can become true only for a level
  // sheet, so other sheets never ask the document about columns.
  const bool noColumns = sheet && IsLevelSheet(*sheet) && !child->AreaHasColumns(child->AreaOf(sheet));
  return SelectionKindOf(sheet, child->FocusKindNow(), noColumns);
}

// The order of the tests decides who gets the edit commands: the writable cell-edit box first,
// then nobody while the tree has the focus, then the sheet's editor, then the sheet. Callers also
// use a non-null result as the sign that the sheet may act.
QWidget* TMainCommands::ActiveEditor() const {
  TMDIChild* child = ActiveChild();
  if (!child) return nullptr;
  TExtEdit97* box = format_->CellEdit;
  if (box->hasFocus() && !box->isReadOnly()) return box;
  if (child->FocusKindNow() == fkTree) return nullptr;
  TSpreadSheet* sheet = ActiveSheet();
  if (!sheet) return nullptr;
  // A visible in-place editor counts even without the focus. One that has the focus but fails this
  // test is answered below with the sheet itself.
  if (sheet->EditorMode() && sheet->InplaceEditor() && sheet->InplaceEditor()->isVisible())
    return sheet->InplaceEditor();
  if (sheet->hasFocus() || (sheet->InplaceEditor() && sheet->InplaceEditor()->hasFocus())) return sheet;
  return nullptr;
}

void TMainCommands::EnableDocumentCommands(bool on) {
  // With two windows open, opening or closing one leaves the commands alone, because the other
  // still needs them. The first window must therefore already be listed when this is called with
  // true, and the last one still listed when it is called with false.
  if (form_->DocumentWindows().size() != 1) return;
  for (const char* name : DocumentCommandNames())
    SetEnabled(Action(name), on);
  format_->ZoomScaleBox->setEnabled(on);
  // Must be set before ApplicationIdle runs, which returns at once while the flag is false.
  idleInstalled_ = on;
  if (on) {
    ApplicationIdle();
    return;
  }
  // Cell and row commands are switched off here but not on; with a document open they depend on
  // the selection.
  for (const char* name : CellCommandNames())
    SetEnabled(Action(name), false);
  for (const char* name : RowCommandNames())
    SetEnabled(Action(name), false);
  format_->DisableAll();
  ClearCellPanels();
}

void TMainCommands::ClearCellPanels() {
  TStatusBar* bar = form_->StatusBarPanels();
  bar->SetPanelText(2, "Round:");
  bar->SetPanelText(3, "Link:");
  bar->SetPanelText(4, "ID:");
}

void TMainCommands::RefreshCommands() {
  // A refresh queued before the last document closed can arrive afterwards; this test keeps it
  // from enabling commands again.
  if (!idleInstalled_) return;
  TMDIChild* child = ActiveChild();
  if (!child || !child->RootSheet(arMit)) return;  // none, or one that is going
  // These four do not touch paste and paste special, which ApplicationIdle sets from the
  // clipboard.
  MenuFileClick();
  MenuEditClick();
  MenuSetClick();
  MenuWindowClick();
}

void TMainCommands::ScheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  // With this as context object, the timer call is dropped if the commands object is destroyed
  // first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the refresh, so a change reported while it runs queues another pass instead
    // of being lost.
    refreshPending_ = false;
    RefreshCommands();
  });
}

void TMainCommands::WatchEditor(QWidget* focused) {
  // Only one box is watched at a time. The old connection goes first, even when the new focus is
  // not a text box and nothing replaces it.
  disconnect(editorWatch_);
  if (auto* box = qobject_cast<QLineEdit*>(focused))
    editorWatch_ = connect(box, &QLineEdit::textChanged, this, [this] { ScheduleRefresh(); });
}

void TMainCommands::ApplicationIdle() {
  if (!idleInstalled_) return;
  TMDIChild* child = ActiveChild();
  bool paste = false, special = false;
  if (child && child->FocusKindNow() != fkTree) {
    // Format 2 enables both commands, format 1 only paste, and any other value neither. With the
    // tree focused the clipboard is not asked and both go off.
    const int format = form_->ClipboardCtrl().AvailableFormat();
    paste = format == 1 || format == 2;
    special = format == 2;
  }
  SetEnabled(Action("AcEditPaste"), paste);
  SetEnabled(Action("VMSelPaste"), special);
}

void TMainCommands::MenuFileClick() {
  // Done before the document check, so the reopen entry follows the history even with no document
  // open. It relies on the reopen list being the first submenu found under the File menu.
  if (QMenu* reopen = form_->FileMenu()->findChild<QMenu*>())
    reopen->menuAction()->setEnabled(form_->HistoryMenu() && form_->HistoryMenu()->HasHistory());
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TSpreadSheet* sheet = child->ActiveAreaSheet(child->CurrentArea(), false);
  SetEnabled(Action("VMPageSetup"), sheet != nullptr);
  SetEnabled(Action("VMPrintSel"), sheet && !IsLevelSheet(*sheet));
}

void TMainCommands::MenuEditClick() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  QAction* insert = Action("VMRCInsert");
  QAction* remove = Action("VMRCDelete");
  QWidget* editor = ActiveEditor();
  // While a text box is being edited, undo follows the box's own history and the row, column and
  // clear commands are off. The early return leaves the insert and delete captions as the last
  // selection set them.
  if (auto* box = qobject_cast<QLineEdit*>(editor); box && editor != nullptr && !dynamic_cast<TExtGrid*>(editor)) {
    SetEnabled(Action("AcUndo"), box->isUndoAvailable());
    for (const char* n : {"VMRCInsert", "VMRCDelete", "VMClear"}) SetEnabled(Action(n), false);
    return;
  }
  TSpreadSheet* sheet = ActiveSheet();
  // The sheet's undo is off while the tree has the focus, even if the sheet has a step to undo.
  SetEnabled(Action("AcUndo"), sheet && child->FocusKindNow() != fkTree && sheet->GetUndoKind() != ukNone);
  const int kind = SelectionKind();
  const bool level = sheet && IsLevelSheet(*sheet);
  switch (kind) {
    case skNone:
      insert->setText(U("行の挿入(&I)"));
      remove->setText(U("行の削除(&D)"));
      SetEnabled(insert, false);
      SetEnabled(remove, false);
      SetEnabled(Action("VMClear"), false);
      break;
    case skRows:
      insert->setText(U("行の挿入(&I)"));
      remove->setText(U("行の削除(&D)"));
      SetEnabled(insert, true);
      SetEnabled(remove, true);
      SetEnabled(Action("VMClear"), true);
      break;
    case skColumns:
      insert->setText(U("列の挿入(&I)"));
      remove->setText(U("列の削除(&D)"));
      // On a level sheet columns can be cleared but not inserted or deleted; rows allow all three.
      SetEnabled(insert, !level);
      SetEnabled(remove, !level);
      SetEnabled(Action("VMClear"), true);
      break;
    // Insert and delete are both off here, so their captions are left as they were.
    default:  // cells, all
      SetEnabled(insert, false);
      SetEnabled(remove, false);
      SetEnabled(Action("VMClear"), true);
      break;
  }
}

void TMainCommands::MenuSetClick() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TSpreadSheet* sheet = ActiveSheet();
  const int kind = SelectionKind();
  const bool level = sheet && IsLevelSheet(*sheet);
  SetEnabled(Action("VMChangeLayout"), kind != skNone && level);
  SetEnabled(Action("VMDefaultLayout"), kind != skNone && level);
  // A whole-sheet selection is left out here, although the clear command accepts it.
  const bool cells = kind == skCells || kind == skRows || kind == skColumns;
  SetEnabled(Action("VMCellAttrib"), cells);
  // The sheet is not tested here: the row and column kinds are expected only when there is a
  // sheet. The kind must stay the first operand, so that no sheet is dereferenced for skNone.
  SetEnabled(Action("VMRowHeightMenu"), kind == skRows && sheet->CanSizeExtents(true));
  SetEnabled(Action("VMColWidthMenu"), kind == skColumns && sheet->CanSizeExtents(false));
  SetEnabled(Action("VMRowAttrMenu"), kind == skRows && level);
  SetEnabled(Action("VMDefaultRow"), kind == skRows && level);
}

void TMainCommands::MenuWindowClick() {
  TMDIChild* child = ActiveChild();
  TSpreadSheet* sheet = child ? child->ActiveAreaSheet(child->CurrentArea(), false) : nullptr;
  if (!sheet) {
    SetEnabled(Action("VMBaseON"), false);
    SetEnabled(Action("VMBaseOFF"), false);
    return;
  }
  const TGridRect frozen = sheet->FrozenPanes();
  // Any positive right or bottom edge counts as frozen: 0, 0, 2, 0 does, four zeros do not.
  // Exactly one of the two commands is then enabled.
  const bool isFrozen = frozen.Right > frozen.Left || frozen.Bottom > frozen.Top || frozen.Right > 0 ||
                        frozen.Bottom > 0;
  SetEnabled(Action("VMBaseOFF"), isFrozen);
  SetEnabled(Action("VMBaseON"), !isFrozen);
}

void TMainCommands::AcUndoExecute() {
  QWidget* editor = ActiveEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor); box && !dynamic_cast<TExtGrid*>(editor)) {
    if (box->isUndoAvailable()) box->undo();
    // Undo in a text box never falls through to the sheet, even when the box has nothing left to
    // undo.
    return;
  }
  TSpreadSheet* sheet = ActiveSheet();
  if (!sheet) return;
  sheet->Undo();
  TUndoRedoObject* shared = sheet->UndoRedoCtrl() ? sheet->UndoRedoCtrl()->UndoRedoObject() : nullptr;
  if (!shared) return;
  // One step may span two sheets, so the partner named by the shared object is undone too. The
  // current sheet is skipped because it has already been undone, and a null link fails the cast.
  // Both links are read before the loop starts, so an Undo inside it cannot change which sheets
  // are visited.
  for (TUndoSheetLink* link : {shared->Sheet(), shared->Control()})
    if (auto* other = dynamic_cast<TSpreadSheet*>(link); other && other != sheet) other->Undo();
  shared->ForgetControl(nullptr);
}

void TMainCommands::AcEditCutExecute() {
  QWidget* editor = ActiveEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor)) return box->cut();
  // The editor is tested only for being non-null: it shows that the focus is in the sheet. From
  // the tree, or from a read-only cell-edit box with no in-place editor open, nothing is cut.
  if (TSpreadSheet* sheet = ActiveSheet(); sheet && editor) sheet->CopyToClipboard(1);
}

void TMainCommands::AcEditCopyExecute() {
  QWidget* editor = ActiveEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor)) return box->copy();
  if (TSpreadSheet* sheet = ActiveSheet(); sheet && editor) sheet->CopyToClipboard(2);
}

void TMainCommands::AcEditPasteExecute() {
  QWidget* editor = ActiveEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor)) return box->paste();
  // The same focus test as for cut and copy, so a paste cannot reach a sheet the user is not
  // working in.
  if (TSpreadSheet* sheet = ActiveSheet(); sheet && editor) sheet->Paste();
}

void TMainCommands::AcSelPasteExecute() {
  // Only the sheet itself passes the cast; null and text boxes end the command before the dialog
  // is built.
  auto* sheet = dynamic_cast<TSpreadSheet*>(ActiveEditor());
  if (!sheet) return;
  TZoPasteForm dialog(form_);
  dialog.Setup(sheet->GridDrawMode());
  const int result = vela::TDialogService::RunDialog(dialog);
  if (result != QDialog::Accepted) return;
  sheet->PasteFromClipboard(PasteOptionsOf(dialog.Choice()), true);
}

void TMainCommands::VMBaseONClick() {
  TMDIChild* child = ActiveChild();
  TSpreadSheet* sheet = child ? child->ActiveAreaSheet(child->CurrentArea(), false) : nullptr;
  if (!sheet) return;
  const TGridRect r = sheet->GetRecordSelection();
  // A selection starting at 0, 0 covers the whole sheet and gives no position to freeze at.
  if (r.Top == 0 && r.Left == 0) return;
  // A selection from column 0 takes its column from FixedCols(), one from row 0 its record from
  // FixedRows(). With Left 3 and Top 0, the current column is used together with the fixed row
  // count, so only the column follows the cursor.
  const int col = r.Left == 0 ? sheet->FixedCols() : sheet->CurrentRealCol();
  const int record = r.Top == 0 ? sheet->FixedRows() : sheet->CurrentRecord();
  // Editing ends before the panes change; the position has been read by then.
  sheet->CloseEditor(true);
  sheet->FreezePanes(col, record, true);
}

void TMainCommands::VMBaseOFFClick() {
  TMDIChild* child = ActiveChild();
  TSpreadSheet* sheet = child ? child->ActiveAreaSheet(child->CurrentArea(), false) : nullptr;
  if (!sheet) return;
  sheet->CloseEditor(true);
  sheet->FreezePanes(0, 0, false);
}

void TMainCommands::AcWindowMinimizeAllExecute() {
  const QList<QMdiSubWindow*> list = form_->MdiArea()->subWindowList();
  // The list is a copy in creation order, walked from the newest window to the oldest.
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) list[i]->showMinimized();
}

void TMainCommands::TileWindows(bool horizontal) {
  QMdiArea* area = form_->MdiArea();
  std::vector<QMdiSubWindow*> windows;
  // Hidden and minimised windows take no share of the area.
  for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
    if (sub->isVisible() && !sub->isMinimized()) windows.push_back(sub);
  if (windows.empty()) return;
  const QRect room = area->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = windows[static_cast<std::size_t>(i)];
    // Restored first, so that the geometry set below applies to a normal window.
    if (sub->isMaximized()) sub->showNormal();
    // Integer shares that together fill the area exactly.
    if (horizontal) {
      // Each bottom is computed exactly as the next top, so rounding leaves no gap. A height of
      // 100 for 3 windows gives edges 0, 33, 66 and 100, so heights 33, 33 and 34.
      const int top = room.height() * i / n, bottom = room.height() * (i + 1) / n;
      sub->setGeometry(0, top, room.width(), bottom - top);
    } else {
      const int left = room.width() * i / n, right = room.width() * (i + 1) / n;
      sub->setGeometry(left, 0, right - left, room.height());
    }
  }
}

void TMainCommands::ToggleToolbar(QToolBar* bar) {
  // isHidden reports the bar's own state, so a bar still counts as shown while the main window
  // itself is not visible.
  const bool show = bar->isHidden();
  if (show)
    if (TMDIChild* child = ActiveChild()) {
      // The bar's content is brought up to date before it appears. The main toolbar has no such
      // step.
      if (bar == ShowToolbar) child->UpdateCellStatus(usEditCommands, true);
      if (bar == format_->CellToolbar) child->UpdateCellStatus(usCellToolbar, false);
      if (bar == EditToolbar) child->UpdateCellStatus(usEditToolbar, false);
      if (bar == RowToolbar) child->UpdateCellStatus(usRowToolbar, false);
    }
  bar->setVisible(show);
  // Any bar not named here is taken for the edit toolbar, so a further toolbar needs its own
  // branch.
  if (QAction* a = Action(bar == MainToolbar           ? "VTMain"
                          : bar == format_->CellToolbar ? "VTCell"
                          : bar == ShowToolbar          ? "VTShow"
                          : bar == RowToolbar           ? "VTRow"
                                                        : "VTEdit"))
    a->setChecked(show);
}

void TMainCommands::ToggleStatusBar() {
  QStatusBar* bar = form_->statusBar();
  const bool show = bar->isHidden();
  if (show)
    if (TMDIChild* child = ActiveChild()) child->UpdateCellStatus(usStatusBar, false);
  bar->setVisible(show);
  // The check mark is set from the new state, not flipped, so it stays in step whoever calls this.
  Action("VMStatusBar")->setChecked(show);
}

// The program's own page in place of a compiled help file, which this desktop cannot show.
void TMainCommands::VMVelaHelpClick() {
  const fs::path help = vela::NativePath(form_->RootPath(), std::string("BIN\\") + kHelpPageName);
  std::error_code ec;
  // The error-code overload does not throw; a path that cannot be examined counts as missing and
  // leads to the message.
  if (!fs::exists(help, ec)) {
    ShowMessageDialogUtf8("ヘルプファイルがインストールされていません。\r\n\r\n" + help.string(), vela::mtInformation,
                          vela::mbOK);
    return;
  }
  (void)form_->OpenWithAssociation(".htm", help.string(), true, false);  // the desktop shows no viewer of its own
}
