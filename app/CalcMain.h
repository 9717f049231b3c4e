#pragma once
// The main window of the program: the MDI frame and the owner of what outlives one document.
#include "foundation/ClipboardCtrl.h"
#include "foundation/SystemCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "dialogs/ZoSearchForm.h"

#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

class QMdiArea;
class QMenu;
class QPrinter;
class TStatusBar;
class TStatusProgressBar;
class THistoryMenu;
class TMDIChild;
class TMainCommands;
class TZoTemplateForm;
struct TTemplateHost;

namespace vela {
class TNamedMutex;
struct TDocumentType;
}

// Application title and main-window caption.
extern const char* const kApplicationTitle;
extern const char* const kMainCaption;
// The private start-up message the main window posts to itself once it is shown.
constexpr int kStartUpMessage = 0x1400;

// The folders of one installation: the program lies in BIN under the root.
struct TProgramPaths {
  std::filesystem::path ProgramFile;
  std::filesystem::path ProgramFolder;  // BIN
  std::filesystem::path RootPath;       // the folder above BIN
  std::filesystem::path IniFile;        // BIN/<program name>.ini
};
TProgramPaths ProgramPathsFor(const std::filesystem::path& programFile);

// The document type "Vela File" with the program's own icons, as the desktop registers it.
vela::TDocumentType VelaDocumentType();

// The program's own icon (resources/icons/velakt3.svg); drawing it needs Qt's SVG module.
QIcon ProgramIcon();

// Names the application "Vela KT3" (message boxes show it) and gives every window the program's
// icon; window captions stay as they are set; dialogs open inside the screen's work area.
void SetUpApplication();

// Application-wide: keeps the standard icons that depend on nothing but their kind. Once only.
void InstallStandardIconCache();

// The single-instance checks at start: nullptr (after the message) when the data converter or
// another copy runs, else the held instance mutex, to be kept until the program ends.
// runtimeFolder empty: the user's runtime folder.
std::unique_ptr<vela::TNamedMutex> AcquireSingleInstance(const std::filesystem::path& runtimeFolder = {});

// What the main window is made from; tests give their own program file and data folder.
struct TMainFormSetup {
  std::filesystem::path ProgramFile;
  std::filesystem::path DataHome;  // file association target; empty: the user's
  QStringList Arguments;           // command-line arguments after the program name
  bool NotifyDesktop = true;       // refresh the desktop databases after registering
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(TMainFormSetup setup, QWidget* parent = nullptr);
  ~TMainForm() override;

  // --- services for document windows and dialogs ---
  const std::filesystem::path& RootPath() const { return paths_.RootPath; }
  const TProgramPaths& Paths() const { return paths_; }
  TSystemCtrl& SystemCtrl() { return systemCtrl_; }
  THistoryMenu* HistoryMenu() const { return historyMenu_; }
  TClipboardCtrl& ClipboardCtrl() { return *clipboardCtrl_; }
  // Shared by the undo controllers of every document: one undo command reaches both sheets
  // of a step that changed two.
  TUndoRedoObject& UndoRedoObject() { return undoRedoObject_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  TStatusBar* StatusBarPanels() const { return statusBar_; }
  TStatusProgressBar* ProgressBar() const { return progressBar_; }
  QMenu* FileMenu() const { return fileMenu_; }
  QMenu* WindowMenu() const { return windowMenu_; }
  // The command table: actions, menus, toolbars and palettes (app/MainCommands.h).
  TMainCommands* Commands() const { return commands_.get(); }

  // The folder file dialogs open in: the system settings' data folder when its use is
  // switched on, else the last dialog folder.
  std::filesystem::path DialogFolder() const;
  void SetDialogFolder(const std::filesystem::path& folder) {
    LastDialogFolder = folder;
    dialogFolderChosen_ = true;
  }
  // Where a document's save, import and export dialogs open: DialogFolder() once the user has
  // chosen a folder in a dialog (or the data folder is used); before that the folder of
  // documentFile, so that nothing is saved among the program's own folders by accident.
  // documentFile: empty when the document has none.
  std::filesystem::path DialogFolderFor(const std::filesystem::path& documentFile) const;
  // The folder of documentFile when it exists, else DialogFolder().
  std::filesystem::path FolderBeside(const std::filesystem::path& documentFile) const;

  // Only when section and key are given and the ini file exists; the program never makes it.
  std::string ReadIniString(const std::string& section, const std::string& key, const std::string& def) const;
  void WriteIniString(const std::string& section, const std::string& key, const std::string& value);

  // Opens the file (a path, or an address) with the program the desktop associates with it.
  // The file reaches that program as one argument; nothing is built into a command line.
  [[nodiscard]] bool OpenWithAssociation(const std::string& extension, const std::string& file, bool mustExist, bool maximised);
  void RegisterFileAssociation();

  void CapturePrinterSettings();
  void RestorePrinterSettings();
  void ApplyPaperSettings(int paperCode, int orientation);
  void PrinterChanged() { CapturePrinterSettings(); }

  void SetProgress(int value);
  void StepProgress();
  void SetProgressSteps(int total);
  void StatusBarResize();

  // The deferred start-up step (printer settings, the command-line document, then the work
  // folders an abnormal end left, offered for reopening).
  void StartUp();

  // --- opening documents (CalcMainOpen.cpp) ---
  // A prepared folder opens a new document (the file is then only the caption); a ".VLZ" file
  // reopens the work folder that holds it; any other file is a document archive, extracted
  // into a new work folder. True when a window was opened.
  [[nodiscard]] bool OpenDocument(const std::filesystem::path& file, const std::filesystem::path& preparedFolder = {});
  // byCaption: the document file shown by a window (reopened folders have none); else the
  // work folder. Case is ignored. show brings the window found to the front.
  bool FindOpenDocument(const std::filesystem::path& path, bool byCaption, bool show);
  std::filesystem::path NewWorkFolderName(const std::filesystem::path& documentName);
  void RemoveStaleWorkFolders();
  // Left-over folders of an abnormal end found at start, offered by StartUp: one question for
  // all of them; those not reopened are removed after a second confirmation, or kept without
  // being offered again until they end abnormally once more.
  const std::vector<std::filesystem::path>& LeftOverWorkFolders() const { return leftOvers_; }
  void ExtractProgress(int percent);
  void AcFileOpenExecute();
  // fileName: the recent-files entry, a path.
  // A failure is shown by OpenDocument, or the vanished file has left the list.
  void HistoryMenuSelectHistory(const std::string& fileName) { (void)OpenDocument(std::filesystem::path(fileName)); }
  std::vector<TMDIChild*> DocumentWindows() const;
  static constexpr int kMaxDocuments = 5;
  // The recent-files list with a document opened or saved under a new name, or one that would
  // not open; written to the ini file at once.
  void AddRecentFile(const std::filesystem::path& file);
  void RemoveRecentFile(const std::filesystem::path& file);

  // --- a new document from a template (CalcMainNew.cpp) ---
  void AcFileNewExecute();
  // The File menu's "新規作成(&N)..." (Ctrl+N), put first unless the menu has it already.
  void AddFileNewAction();
  // What the template dialog needs of this window.
  TTemplateHost TemplateHost();
  // The database definition command of a new document window whose document and reference
  // areas define no column; nothing is run while it is unset.
  std::function<void(TMDIChild* window)> DefineDatabase;

  // The close question of every document window; false keeps the program running.
  bool FormCloseQuery();
  // The session manager asked to end the session.
  void QueryEndSession();

  // --- state ---
  std::filesystem::path LastDialogFolder;
  std::int32_t PaperCode = 0;
  std::int32_t PaperOrientation = 0;
  std::int32_t ColorTarget = 0;
  std::int32_t ColorIndex[3] = {0, 1, 0};
  bool ShownOnce = false;
  bool EndingSession = false;
  bool CloseCancelled = false;
  bool ExtractFailed = false;
  std::int32_t ProgressSteps = 0;
  std::int32_t ProgressStep = 0;
  std::int32_t WorkFolderCounter = 0;
  bool Printing = false;
  // The last find or replace settings of the program run.
  TSearchInfo SearchInfo;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void customEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenus();
  void BuildStatusBar();
  void MakeWorkFolders();
  void OfferLeftOverWorkFolders();
  [[nodiscard]] bool OpenDocumentAs(const std::filesystem::path& file, const std::filesystem::path& preparedFolder,
                      bool reopenConfirmed);
  void DiscardFolder(const std::filesystem::path& folder);
  void WriteDialogFolder();

  TMainFormSetup setup_;
  TProgramPaths paths_;
  TSystemCtrl systemCtrl_;
  std::unique_ptr<TClipboardCtrl> clipboardCtrl_;
  TUndoRedoObject undoRedoObject_;
  std::unique_ptr<QPrinter> printer_;
  QMdiArea* mdiArea_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* reopenMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QAction* reopenSeparator_ = nullptr;
  THistoryMenu* historyMenu_ = nullptr;
  TStatusBar* statusBar_ = nullptr;
  TStatusProgressBar* progressBar_ = nullptr;
  std::vector<std::filesystem::path> leftOvers_;
  std::filesystem::path openDialogFile_;  // the open dialog's remembered file
  bool dialogFolderChosen_ = false;       // LastDialogFolder is one the user chose, not the root
  std::unique_ptr<TMainCommands> commands_;
};
