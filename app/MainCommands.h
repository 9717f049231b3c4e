#pragma once
// The main window's commands: one QAction per command, shared by the menus, the toolbars and
// the document windows' pop-up menus, dispatched to the active document window, and their
// enabling by the open documents, the kind of selection and the clipboard.
#include "dialogs/SheetCommands.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

class QAction;
class QDialog;
class QMenu;
class QToolBar;
class QWidget;
class TFormatToolBar;
class TMDIChild;
class TMainForm;
class TSpreadSheet;
class TZoPasteForm;


// The document commands that opening and closing documents switch together, and what the
// last close disables besides.
std::span<const char* const> DocumentCommandNames();
std::span<const char* const> CellCommandNames();
// The row-type and row-flag commands, which a level sheet enables.
std::span<const char* const> RowCommandNames();

class TMainCommands : public QObject {
 public:
  explicit TMainCommands(TMainForm* form);
  ~TMainCommands() override;

  // The action of a command by its component name ("AcFileSave", "VMRCInsert" ...); null for
  // a name that is not a command.
  QAction* Action(const std::string& name) const;
  // Whether the command is carried out by this build; one that is not stays disabled.
  bool Available(const std::string& name) const;
  TFormatToolBar& Format() { return *format_; }

  QMenu *EditMenu = nullptr, *ViewMenu = nullptr, *SetMenu = nullptr, *HelpMenu = nullptr;
  QMenu *ClearMenu = nullptr, *PrintRangeMenu = nullptr, *TreeViewMenu = nullptr, *SheetViewMenu = nullptr;
  QMenu *ToolbarMenu = nullptr, *RowHeightMenu = nullptr, *ColWidthMenu = nullptr, *RowAttrMenu = nullptr;
  QToolBar *MainToolbar = nullptr, *ShowToolbar = nullptr, *RowToolbar = nullptr, *EditToolbar = nullptr;

  TMDIChild* ActiveChild() const;
  // Cell editing of every area of the active document window ends, the text kept.
  void EndActiveDocumentEdits();
  // The current sheet of the active document window (null without one).
  TSpreadSheet* ActiveSheet() const;
  int SelectionKind() const;
  // The cell-edit box when it has the focus and is writable; else the sheet's open in-place
  // editor, or the sheet itself when it has the focus; else null.
  QWidget* ActiveEditor() const;

  // Sets the document commands on or off; acts only while exactly one document window exists.
  void EnableDocumentCommands(bool on);
  // Paste and paste special by the clipboard's content.
  void ApplicationIdle();
  // The commands that follow the current sheet, its selection and its undo step, set as the
  // menus set them when they open; cheap enough to run on every change of one of them.
  void RefreshCommands();
  // The same once control is back in the event loop: many changes, one refresh.
  void ScheduleRefresh();
  // Runs before a menu drops down.
  void MenuFileClick();
  void MenuEditClick();
  void MenuSetClick();
  void MenuWindowClick();

  void AcUndoExecute();
  void AcEditCutExecute();
  void AcEditCopyExecute();
  void AcEditPasteExecute();
  void AcSelPasteExecute();
  void VMBaseONClick();
  void VMBaseOFFClick();
  void AcWindowMinimizeAllExecute();
  // The document windows one above another, each the area's width (horizontal), or side by
  // side, each its height; minimised ones stay as they are.
  void TileWindows(bool horizontal);
  void ToggleToolbar(QToolBar* bar);
  void ToggleStatusBar();
  void VMVelaHelpClick();

  // Sets an action's enabled state (the disabled glyph comes with it).
  static void SetEnabled(QAction* action, bool on);

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolbars();
  QAction* Add(const char* name, const char* caption, const char* hint, std::function<void()> run,
               bool available = true);
  void AddChild(const char* name, const char* caption, const char* hint, std::function<void(TMDIChild&)> run);
  // The status bar's cell panels as they stand without a document.
  void ClearCellPanels();
  // An edit box with the focus: its undo state follows its text.
  void WatchEditor(QWidget* focused);

  TMainForm* form_;
  std::unique_ptr<TFormatToolBar> format_;
  std::map<std::string, QAction*> actions_;
  std::map<std::string, bool> available_;
  bool idleInstalled_ = false;
  bool refreshPending_ = false;
  QMetaObject::Connection editorWatch_;
  std::set<QObject*> watched_;  // document windows whose end is watched
};
