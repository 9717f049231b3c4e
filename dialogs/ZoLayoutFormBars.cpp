// The layout designer's menus, toolbars, palettes and pop-up menu; their enabling by the
// selection, the editor and the clipboard; the clipboard commands and the toolbar refresh from
// the current cell (dialogs/ZoLayoutForm.h).
#include "dialogs/ZoLayoutForm.h"

#include "controls/CellEditBox.h"
#include "controls/FontComboBox.h"
#include "dialogs/CellFormatBars.h"
#include "dialogs/CommandIcons.h"
#include "dialogs/RangeOps.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoCellAttribForm.h"
#include "dialogs/ZoPasteForm.h"
#include "foundation/GridCtrl.h"
#include "foundation/SystemCtrl.h"
#include "grid/InplaceEdit.h"
#include "platform/DialogService.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the designer's menus, toolbars and pop-up menu, and keeps their enabling in step with the
// sheet. The menus own the actions; the main toolbar and the pop-up show the same objects, so
// enabling one changes it everywhere. EnableLayoutCommands sets the broad state by whether a
// layout is open, and RefreshCommands then refines it from the selection and the focused editor
// after commands and selection changes. The clipboard commands ask FocusedEditor whether a text
// box or the sheet is meant. UpdateCellToolbars copies the current cell's format and text into the
// toolbars.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Must run before BuildBars and BuildPopup, which place these actions again. The slots reach the
// toolbars through members when triggered, so those need not exist yet.
void TZoLayoutForm::BuildMenus() {
  auto* bar = new QMenuBar(this);
  layout()->setMenuBar(bar);
  // The name serves twice, as the object name and as the key for the icon; an action without an
  // icon or shortcut simply goes without.
  auto act = [this](QMenu* menu, const char* name, const char* caption, auto slot, QKeySequence key = {}) {
    QAction* a = menu->addAction(U(caption));
    a->setObjectName(QString::fromLatin1(name));
    const QIcon icon = CommandIcon(name);
    if (!icon.isNull()) a->setIcon(icon);
    if (!key.isEmpty()) a->setShortcut(key);
    // Qt calls slots in the order they were connected, so the command has finished when
    // RefreshCommands looks at the result.
    connect(a, &QAction::triggered, this, slot);
    // A command changes what the others depend on (a step to undo, the selection).
    connect(a, &QAction::triggered, this, [this] { RefreshCommands(); });
    return a;
  };
  auto sub = [](QMenu* parent, const char* name, const char* caption) {
    QMenu* m = parent->addMenu(U(caption));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  QMenu* file = bar->addMenu(U("ファイル(&F)"));
  // Opening and saving show their own messages.
  AcFileNew = act(file, "AcFileNew", "新規作成(&N)", [this] { (void)OpenLayoutFile(1); }, QKeySequence::New);
  AcFileOpen = act(file, "AcFileOpen", "開く(&O)...", [this] { (void)OpenLayoutFile(0); }, QKeySequence::Open);
  VMFileClose = act(file, "VMFileClose", "閉じる(&C)", [this] { CloseLayout(); });
  AcFileSave = act(file, "AcFileSave", "上書き保存(&S)", [this] { (void)SaveLayoutFile(0); }, QKeySequence::Save);
  VMFileSaveAs = act(file, "VMFileSaveAs", "名前をつけて保存(&A)...", [this] { (void)SaveLayoutFile(1); });
  file->addSeparator();
  VMPageSetup = act(file, "VMPageSetup", "ページ設定(&U)...", [this] { EditPageSetup(); });
  // The print range has no meaning on a layout: kept, never shown.
  QMenu* range = sub(file, "VMPrintSelect", "印刷範囲(&T)");
  range->addAction(U("印刷範囲の設定(&S)"))->setEnabled(false);
  range->addAction(U("印刷範囲のクリア(&C)"))->setEnabled(false);
  range->menuAction()->setVisible(false);
  range->menuAction()->setEnabled(false);
  AcPreview = act(file, "AcPreview", "印刷プレビュー(&V)...", [this] { PreviewCommand(); });
  AcPrint = act(file, "AcPrint", "印刷(&P)...", [this] { PrintCommand(); }, QKeySequence::Print);
  file->addSeparator();
  VMFileExit = act(file, "VMFileExit", "終了(&X)", [this] {
    if (SaveLayoutFile(2)) {
      CloseLayout();
      accept();
    }
  });

  EditMenu = bar->addMenu(U("編集(&E)"));
  AcUndo = act(EditMenu, "AcUndo", "元に戻す(&U)", [this] { UndoCommand(); }, QKeySequence::Undo);
  // The layout sheet keeps one step: there is nothing to redo.
  AcRedo = act(EditMenu, "AcRedo", "やり直し(&R)", [] {}, QKeySequence(QStringLiteral("Ctrl+Y")));
  AcRedo->setEnabled(false);
  EditMenu->addSeparator();
  AcEditCut = act(EditMenu, "AcEditCut", "切り取り(&T)", [this] { CutCommand(); }, QKeySequence::Cut);
  AcEditCopy = act(EditMenu, "AcEditCopy", "コピー(&C)", [this] { CopyCommand(); }, QKeySequence::Copy);
  AcEditPaste = act(EditMenu, "AcEditPaste", "貼り付け(&P)", [this] { PasteCommand(); }, QKeySequence::Paste);
  VMSelPaste = act(EditMenu, "VMSelPaste", "形式を選択して貼り付け(&S)...", [this] { PasteSpecialCommand(); });
  EditMenu->addSeparator();
  VMRCInsert = act(EditMenu, "VMRCInsert", "行の挿入(&I)", [this] { EditRowsColumns(true); });
  VMRCDelete = act(EditMenu, "VMRCDelete", "行の削除(&D)", [this] { EditRowsColumns(false); });
  QMenu* clear = sub(EditMenu, "VMClear", "クリア(&A)");
  VMClear = clear->menuAction();
  VMClearAll = act(clear, "VMClearAll", "全て(&A)", [this] { ClearCommand(7); });
  VMClearAttrib = act(clear, "VMClearAttrib", "書式のクリア(&F)", [this] { ClearCommand(9); });
  VMClearValue = act(clear, "VMClearValue", "値のクリア(&V)", [this] { ClearCommand(8); });
  // The states are worked out again on opening, as the focus may have moved without any command or
  // change of selection.
  connect(EditMenu, &QMenu::aboutToShow, this, [this] { MenuEditClick(); });

  QMenu* view = bar->addMenu(U("表示(&V)"));
  // The action flips its own check mark while the slot flips the sheet's flag. The two agree
  // because both start off: the constructor calls SetDisplayFormulas(false).
  VMShowFormulas = act(view, "VMShowFormulas", "計算式の表示(&F)", [this] {
    sheet_->SetDisplayFormulas(!sheet_->DisplayFormulas());
    sheet_->viewport()->update();
  });
  VMShowFormulas->setCheckable(true);
  QMenu* bars = sub(view, "VMToolbar", "ツールバー(&T)");
  VTMain = act(bars, "VTMain", "標準(&S)", [this] { ToggleToolbar(MainBar); });
  VTCell = act(bars, "VTCell", "セル書式(&F)", [this] { ToggleToolbar(bars_->CellToolbar); });
  VTEdit = act(bars, "VTEdit", "編集(&E)", [this] { ToggleToolbar(EditBar); });
  // Checked from the start, as new toolbars are shown until something hides them.
  for (QAction* a : {VTMain, VTCell, VTEdit}) {
    a->setCheckable(true);
    a->setChecked(true);
  }

  SetMenu = bar->addMenu(U("設定(&O)"));
  VMHeaderCount = act(SetMenu, "VMHeaderCount", "ページヘッダ行数(&H)...", [this] { EditBandCount(0); });
  VMDetailCount = act(SetMenu, "VMDetailCount", "データ行段数(&E)...", [this] { EditBandCount(1); });
  VMFooterCount = act(SetMenu, "VMFooterCount", "ページフッタ行数(&F)...", [this] { EditBandCount(2); });
  SetMenu->addSeparator();
  VMSheetTotal = act(SetMenu, "VMSheetTotal", "シート計の設定(&T)...", [this] { SheetTotalCommand(); });
  QMenu* order = sub(SetMenu, "VMInputOrder", "入力順(&Q)...");
  VMSetInpOrder = act(order, "VMSetInpOrder", "入力順の設定(&S)...", [this] { InputOrderCommand(); });
  VMClearInpOrder = act(order, "VMClearInpOrder", "入力順の解除(&C)", [this] { ClearInputOrderCommand(); });
  SetMenu->addSeparator();
  VMCellAttrib = act(SetMenu, "VMCellAttrib", "セルのプロパティ(&R)...", [this] { CellAttribCommand(); });
  QMenu* rows = sub(SetMenu, "VMRowInfo", "行高の設定(&H)");
  VMRowInfo = rows->menuAction();
  // The entries of the row and column submenus are not kept in members; MenuSetClick enables or
  // disables each submenu as a whole.
  act(rows, "VMRowHeight", "高さ(&H)...", [this] { EditRowColSize(1); });
  act(rows, "VMRowDefaultHeight", "標準の高さ(&S)", [this] { EditRowColSize(2); });
  rows->addSeparator();
  act(rows, "VMRowHide", "表示しない(&D)", [this] { EditRowColSize(3); });
  act(rows, "VMRowShow", "再表示(&U)", [this] { EditRowColSize(4); });
  QMenu* cols = sub(SetMenu, "VMColInfo", "列幅の設定(&W)");
  VMColInfo = cols->menuAction();
  act(cols, "VMColWidth", "幅(&W)...", [this] { EditRowColSize(5); });
  act(cols, "VMColDefaultWidth", "標準の幅(&S)", [this] { EditRowColSize(6); });
  cols->addSeparator();
  act(cols, "VMColHide", "表示しない(&D)", [this] { EditRowColSize(7); });
  act(cols, "VMColShow", "再表示(&U)", [this] { EditRowColSize(8); });
  SetMenu->addSeparator();
  VMMergeON = act(SetMenu, "VMMergeON", "セルの連結(&M)", [this] { MergeSelection(); });
  // The layout is marked changed only when UnmergeCells reports that it did something.
  VMMergeOFF = act(SetMenu, "VMMergeOFF", "セル連結の解除(&L)", [this] {
    if (state_ >= 0 && sheet_->UnmergeCells(sheet_->GetRecordSelection())) sheet_->SetModified(true);
  });
  connect(SetMenu, &QMenu::aboutToShow, this, [this] { MenuSetClick(); });
}

// Needs the actions from BuildMenus, and must come before anything that uses bars_ or EditBar,
// such as WireSheet's handlers and UpdateCellToolbars.
void TZoLayoutForm::BuildBars() {
  auto makeBar = [this](const char* title, const char* name) {
    auto* bar = new QToolBar(U(title), frame_);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFloatable(false);
    frame_->addToolBar(bar);
    return bar;
  };
  MainBar = makeBar("標準", "MainToolbar");
  for (QAction* a : {AcFileOpen, AcFileNew, AcPreview, AcPrint, AcEditCut, AcEditCopy, AcEditPaste, AcFileSave})
    MainBar->addAction(a);
  bars_ = new TCellFormatBars(frame_, PaletteTarget, PaletteColours);
  // Gives the format bars no sheet while no layout is open or the current cell lies in the fixed
  // rows or columns. UpdateCellToolbars uses the same answer to disable them.
  bars_->TargetSheet = [this]() -> TSpreadSheet* {
    if (state_ < 0 || sheet_->CurrentRecord() < sheet_->FixedRows() || sheet_->CurrentRealCol() < sheet_->FixedCols())
      return nullptr;
    return sheet_;
  };
  // After the key is passed on, the focus returns to the sheet and the bars are read again, since
  // the current cell or its text may differ.
  bars_->EditKey = [this](int key) {
    TCellFormatBars::PassEditKey(*sheet_, key);
    sheet_->setFocus();
    UpdateCellToolbars();
  };
  frame_->addToolBar(bars_->CellToolbar);
  // Puts the edit toolbar on a row of its own below the other two.
  frame_->addToolBarBreak();
  EditBar = makeBar("ﾃﾞｰﾀ編集", "EditToolbar");
  EditBar->addWidget(bars_->CellPoint);
  EditBar->addWidget(bars_->CellEdit);
  for (QToolBar* bar : {MainBar, bars_->CellToolbar, EditBar})
    connect(bar, &QToolBar::visibilityChanged, this, [this, bar](bool shown) {
      // Closed by its own means too: the menu's check follows.
      QAction* a = bar == MainBar ? VTMain : bar == EditBar ? VTEdit : VTCell;
      // Hiding the designer makes its toolbars invisible too. Without the isVisible() test that
      // would clear the check marks of bars the user never closed.
      if (a && isVisible()) a->setChecked(shown);
    });
}

// Only the size submenu has actions of its own; the rest are those of the Edit and Settings menus.
void TZoLayoutForm::BuildPopup() {
  PopupLayout = new QMenu(this);
  PopupLayout->setObjectName(QStringLiteral("PopupLayout"));
  for (QAction* a : {AcEditCut, AcEditCopy, AcEditPaste, VMSelPaste}) PopupLayout->addAction(a);
  PopupLayout->addSeparator();
  PopupLayout->addAction(VMRCInsert);
  PopupLayout->addAction(VMRCDelete);
  PopupLayout->addAction(VMClear);
  PopupLayout->addSeparator();
  PopupLayout->addAction(VMCellAttrib);
  PopupSizeMenu = PopupLayout->addMenu(U("行高・列幅(W)"));
  PopupSizeMenu->menuAction()->setObjectName(QStringLiteral("PopupSizeMenu"));
  // On rows or columns by what is selected.
  const char* names[4] = {"PopupSize", "PopupDefaultSize", "PopupHide", "PopupShow"};
  const char* captions[4] = {"高さ(&H)...", "標準の高さ(&U)", "表示しない(&D)", "再表示(&S)"};
  // The index is added to the first code of each group in EditRowColSize: "表示しない" is i = 2, giving
  // 3 for rows and 7 for columns.
  for (int i = 0; i < 4; ++i) {
    QAction* a = PopupSizeMenu->addAction(U(captions[i]));
    a->setObjectName(QString::fromLatin1(names[i]));
    connect(a, &QAction::triggered, this, [this, i] {
      // A selection that starts at row 0 is taken as whole columns.
      const bool columns = sheet_->GetRecordSelection().Top == 0;
      EditRowColSize((columns ? 5 : 1) + i);
    });
  }
  PopupLayout->addSeparator();
  PopupLayout->addAction(VMMergeON);
  PopupLayout->addAction(VMMergeOFF);
  connect(PopupLayout, &QMenu::aboutToShow, this, [this] { PopupLayoutPopup(); });
  // Shortcuts act on the states as the menus set them.
  connect(PopupLayout, &QMenu::aboutToHide, this, [this] { RefreshCommands(); });
  // With this policy Qt emits the signal in place of a context menu event, and the handler opens
  // the shared pop-up at the mouse position.
  sheet_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sheet_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupLayout->popup(sheet_->viewport()->mapToGlobal(pos)); });
}

void TZoLayoutForm::WireSheet() {
  // The toolbars follow the current cell and the menus follow the selection, so both are refreshed
  // here.
  sheet_->OnSelectChange = [this](TSpreadSheet*, int, int) {
    UpdateCellToolbars();
    RefreshCommands();
  };
  // The in-place editor's text is mirrored into the edit box while that is writable.
  sheet_->OnInputChange = [this](TSpreadSheet*, int, int, std::uint16_t, const std::string& text) {
    TExtEdit97* box = bars_->CellEdit;
    if (EditBar->isVisible() && !box->isReadOnly() && !box->hasFocus()) box->SetText(text);
  };
  // Also fires when another program changes the clipboard, so the paste commands need no polling.
  // With this as context, the connection ends with the form.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdatePasteCommands(); });
}

bool TZoLayoutForm::event(QEvent* e) {
  // The hints of menus and toolbars go to the status line.
  if (e->type() == QEvent::StatusTip) {
    // An empty tip, sent when the mouse leaves an entry, clears the line.
    status_->setText(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QDialog::event(e);
}

void TZoLayoutForm::keyPressEvent(QKeyEvent* e) {
  // Esc has ended an edit or pointing where it was pressed; it never closes the designer.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Accepting the event ends it here; QDialog would answer a plain Esc with reject().
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Called whenever state_ passes between open and closed. The first loop enables by that alone, so
// RefreshCommands has to come after it: it takes back, for example, undo when there is no step.
void TZoLayoutForm::EnableLayoutCommands() {
  const bool open = state_ >= 0;
  for (QAction* a : {VMFileClose, AcFileSave, VMFileSaveAs, VMPageSetup, AcPreview, AcPrint, AcUndo, AcEditCut,
                     AcEditCopy, VMRCInsert, VMRCDelete, VMClear, VMHeaderCount, VMDetailCount, VMFooterCount,
                     VMSheetTotal, VMSetInpOrder, VMClearInpOrder, VMShowFormulas})
    a->setEnabled(open);
  sheet_->setEnabled(open);
  if (open) {
    UpdatePasteCommands();
    RefreshCommands();
  } else {
    // These are not in the loop above, because with a layout open they depend on the selection or
    // the clipboard; without one they must be switched off here.
    for (QAction* a : {AcEditPaste, VMSelPaste, VMCellAttrib, VMRowInfo, VMColInfo, VMMergeON, VMMergeOFF})
      a->setEnabled(false);
    bars_->ShowColorPalette(false);
    bars_->ShowLinePalette(false);
  }
  UpdateCellToolbars();
}

void TZoLayoutForm::RefreshCommands() {
  if (state_ < 0) return;
  MenuEditClick();
  MenuSetClick();
}

// Format 1 allows a plain paste only, format 2 paste special as well. Without a clipboard
// controller on the sheet, any text on the system clipboard counts as format 1.
void TZoLayoutForm::UpdatePasteCommands() {
  if (state_ < 0) return;
  std::uint8_t format = 0;
  if (TClipboardCtrl* clip = sheet_->ClipboardCtrl()) {
    format = clip->AvailableFormat();
  } else if (const QMimeData* data = QApplication::clipboard()->mimeData(); data && data->hasText()) {
    format = 1;
  }
  AcEditPaste->setEnabled(format == 1 || format == 2);
  VMSelPaste->setEnabled(format == 2);
}

QWidget* TZoLayoutForm::FocusedEditor() const {
  if (state_ < 0) return nullptr;
  // The window's own focus child: a menu or an inactive window does not move it.
  QWidget* focused = focusWidget();
  TExtEdit97* box = bars_->CellEdit;
  // A read-only box is passed over, so its focus alone does not make it the target of cut, paste
  // or undo.
  if (focused == box && !box->isReadOnly()) return box;
  TInplaceEdit* editor = sheet_->InplaceEditor();
  if (sheet_->EditorMode() && editor && editor->isVisible()) return editor;
  // An in-place editor that has the focus but is not open for editing counts as the sheet itself.
  if (focused == sheet_ || (editor && focused == editor)) return sheet_;
  return nullptr;
}

// MenuEditClick asks this before rows are inserted or deleted, MenuSetClick before cells are
// merged.
bool TZoLayoutForm::SelectionInsideSheet() const {
  TCellMergeItem wide;
  const TGridRect r = sheet_->GetRecordSelection();
  wide.Left = r.Left, wide.Top = r.Top, wide.Right = r.Right, wide.Bottom = r.Bottom;
  // Each merged block that the selection touches widens it, until none adds more.
  for (bool grew = true; grew;) {
    // One pass is not enough, because a block seen early may touch only the widened area. Take row
    // 12 selected, block 0 on rows 13 to 14 and block 1 on rows 12 to 13, in the same columns.
    // Pass 1 skips block 0 and widens to 13 by block 1, pass 2 reaches 14 by block 0, and pass 3
    // changes nothing and ends the loop.
    grew = false;
    for (int i = 0; i < sheet_->Merges().Count(); ++i) {
      const TCellMergeItem& m = *sheet_->Merges().GetItem(i);
      if (!m.Overlaps(wide)) continue;
      const TCellMergeItem next{std::min(wide.Left, m.Left), std::min(wide.Top, m.Top), std::max(wide.Right, m.Right),
                                std::max(wide.Bottom, m.Bottom)};
      // Earlier growth in the same pass is kept by the "or". The area only ever grows, up to the
      // union of the blocks, so the loop ends.
      grew = grew || !next.SameRect(wide);
      wide = next;
    }
  }
  return wide.Top >= 0 && wide.Left >= 0 && wide.Bottom < sheet_->RowCount() && wide.Right < sheet_->ColCount();
}

void TZoLayoutForm::MenuEditClick() {
  if (state_ < 0) return;
  QWidget* editor = FocusedEditor();
  // While a text box is the target, undo means that box's own history, and commands on rows,
  // columns and cell contents are off.
  if (auto* box = qobject_cast<QLineEdit*>(editor)) {
    AcUndo->setEnabled(box->isUndoAvailable());
    for (QAction* a : {VMRCInsert, VMRCDelete, VMClear}) a->setEnabled(false);
    return;
  }
  AcUndo->setEnabled(sheet_->GetUndoKind() != ukNone);
  const int kind = SelectionKindOf(sheet_, 0, false);
  const bool columns = kind == skColumns;
  // One pair of actions serves rows and columns, so its captions change with the selection.
  VMRCInsert->setText(U(columns ? "列の挿入(&I)" : "行の挿入(&I)"));
  VMRCDelete->setText(U(columns ? "列の削除(&D)" : "行の削除(&D)"));
  // Rows also need their merged blocks to stay inside the sheet; a column selection is enough by
  // itself.
  const bool structure = (kind == skRows && SelectionInsideSheet()) || columns;
  VMRCInsert->setEnabled(structure);
  VMRCDelete->setEnabled(structure);
  VMClear->setEnabled(true);
}

void TZoLayoutForm::MenuSetClick() {
  if (state_ < 0) return;
  const int kind = SelectionKindOf(sheet_, 0, false);
  const bool cells = kind == skCells;
  VMCellAttrib->setEnabled(kind != skAll);
  VMMergeOFF->setEnabled(cells);
  // Merging needs the widened selection inside the sheet, while releasing a merge needs just a
  // cell selection.
  VMMergeON->setEnabled(cells && SelectionInsideSheet());
  VMRowInfo->setEnabled(kind == skRows);
  VMColInfo->setEnabled(kind == skColumns);
}

void TZoLayoutForm::PopupLayoutPopup() {
  if (state_ < 0) {
    for (QAction* a : PopupLayout->actions()) a->setEnabled(false);
    return;
  }
  UpdatePasteCommands();
  MenuEditClick();
  MenuSetClick();
  const int kind = SelectionKindOf(sheet_, 0, false);
  // The size commands have a meaning only on whole rows or whole columns.
  PopupSizeMenu->menuAction()->setEnabled(kind == skRows || kind == skColumns);
  const QList<QAction*> sizes = PopupSizeMenu->actions();
  // Positions 0 and 1 are the size and default size entries in the order BuildPopup added them.
  // The hide and show entries read the same for rows and columns.
  sizes[0]->setText(U(kind == skColumns ? "幅(&W)..." : "高さ(&H)..."));
  sizes[1]->setText(U(kind == skColumns ? "標準の幅(&U)" : "標準の高さ(&U)"));
  TInplaceEdit* editor = sheet_->InplaceEditor();
  // Comes last, as it overrides the states set above: with the in-place editor open, nothing in
  // this menu may act on the cells beneath it.
  if (sheet_->EditorMode() && editor && editor->isVisible())
    for (QAction* a : PopupLayout->actions()) a->setEnabled(false);
}

void TZoLayoutForm::UpdateCellToolbars() {
  TSpreadSheet* sheet = bars_->TargetSheet();
  if (!sheet) {
    bars_->DisableAll();
    return;
  }
  const int record = sheet_->CurrentRecord();
  const int col = sheet_->CurrentRealCol();
  // isVisibleTo(frame_) tells whether the bar itself is switched on, even if the window is not.
  // Before the designer is shown the bars are filled regardless, so they are right when they
  // appear.
  if (bars_->CellToolbar->isVisibleTo(frame_) || !isVisible()) {
    const TGridCtrl* grid = sheet_->GridCtrl();
    // Without a grid controller the format bar shows the initial attributes and the default font.
    const TAttribRecord attrib = grid ? grid->GetAttrib(sheet_->GetCell(record, col)->StyleIndex) : InitAttribRecord();
    bars_->ShowCellFormat(grid ? grid->GetFontName(attrib.FontIndex) : DefaultFontFace(), attrib);
  }
  if (EditBar->isVisibleTo(frame_) || !isVisible()) {
    const QString position = vela::SjisToQString(sheet_->CellReferenceText(record, col, -1, 0));
    TInplaceEdit* editor = sheet_->InplaceEditor();
    // Kind 2 marks detail cells, whose item is chosen from a list, so the edit box shows them
    // without letting them be typed over.
    const bool writable = sheet_->CanEditCell(record, col) && sheet_->GetInplaceKind(record, col) != 2;
    // During in-place editing the text being typed is shown, not the one stored in the cell.
    if (sheet_->EditorMode() && editor)
      bars_->ShowCellText(position, editor->SjisText(), writable);
    else
      bars_->ShowCellText(position, sheet_->GetCellInputText(record, col), writable);
  }
}

void TZoLayoutForm::ToggleToolbar(QToolBar* bar) {
  // isHidden() reflects the bar's own setting; isVisible() would also be false while the window is
  // not shown.
  const bool show = bar->isHidden();
  bar->setVisible(show);
  // After setVisible, because UpdateCellToolbars skips a bar that is switched off.
  if (show) UpdateCellToolbars();
  QAction* a = bar == MainBar ? VTMain : bar == EditBar ? VTEdit : VTCell;
  a->setChecked(show);
}

void TZoLayoutForm::CutCommand() {
  QWidget* editor = FocusedEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor)) return box->cut();
  // Null means no layout is open or the focus is elsewhere; the command then does nothing and
  // leaves the layout unmarked.
  if (editor != sheet_) return;
  sheet_->CopyToClipboard(1);
  sheet_->SetModified(true);
}

void TZoLayoutForm::CopyCommand() {
  QWidget* editor = FocusedEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor)) return box->copy();
  // The argument separates the two uses, 1 for cut and 2 for copy. Copying does not mark the
  // layout as changed.
  if (editor == sheet_) sheet_->CopyToClipboard(2);
}

void TZoLayoutForm::PasteCommand() {
  QWidget* editor = FocusedEditor();
  if (auto* box = qobject_cast<QLineEdit*>(editor)) return box->paste();
  if (editor != sheet_) return;
  sheet_->Paste();
  sheet_->SetModified(true);
}

void TZoLayoutForm::PasteSpecialCommand() {
  // Stricter than a plain paste: a focused text box or open in-place editor ends the command, as
  // the choices apply to cells.
  if (FocusedEditor() != sheet_) return;
  TZoPasteForm dialog(this);
  dialog.Setup(sheet_->GridDrawMode());
  const int result = vela::TDialogService::RunDialog(dialog);
  // Cancelling leaves both the cells and the change mark as they were.
  if (result != QDialog::Accepted) return;
  sheet_->PasteFromClipboard(PasteOptionsOf(dialog.Choice()), true);
  sheet_->SetModified(true);
}

void TZoLayoutForm::ClearCommand(int mode) {
  // The number goes on to RowColCommand as it is, so anything outside the three clear commands is
  // stopped here.
  if (state_ < 0 || mode < 7 || mode > 9) return;
  TSheetCommandEnv env;
  env.Range = SheetRangeOps();
  env.MarkModified = [this] { sheet_->SetModified(true); };
  // The in-place editor is closed first, so that it does not stay open over a cell whose contents
  // are being cleared.
  sheet_->HideEditor(true, false);
  RowColCommand(*sheet_, mode, env);
  UpdateCellToolbars();
}

bool TZoLayoutForm::CellAttribCommand() {
  if (state_ < 0 || !sheet_->GridCtrl()) return false;
  TSheetCommandEnv env;
  env.Range = SheetRangeOps();
  env.Parent = this;
  // Without a system controller the input is not in inches.
  env.InchInput = sheet_->SystemCtrl() && sheet_->SystemCtrl()->InchInput();
  sheet_->HideEditor(true, false);
  // When the dialog is not confirmed the toolbars need no refresh.
  if (!EditCellAttributes(*sheet_, env)) return false;
  UpdateCellToolbars();
  return true;
}
