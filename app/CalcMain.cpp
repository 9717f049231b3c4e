// The main window's making, its menus and status bar, the ini settings, the printer settings it keeps, and its start and end.
#include "app/CalcMain.h"

#include "app/MDIChild.h"
#include "app/MainCommands.h"

#include "controls/RecentFilesMenu.h"
#include "controls/WindowPlacement.h"
#include "foundation/FileHelpers.h"
#include "controls/StatusProgressBar.h"
#include "platform/FileAssociation.h"
#include "platform/Fonts.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/NamedMutex.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QProxyStyle>
#include <QUrl>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace fs = std::filesystem;

const char* const kApplicationTitle = "Vela KT3";
const char* const kMainCaption = "Qs Vela Tallyo";

namespace {

fs::path SjisToPath(const std::string& s) { return fs::path(vela::SjisToUtf8(s)); }

std::string ResourceText(const char* name) {
  QFile file(QString::fromUtf8(name));
  if (!file.open(QIODevice::ReadOnly)) throw std::logic_error(std::string("resource missing: ") + name);
  return file.readAll().toStdString();
}

class TStartUpEvent : public QEvent {
 public:
  TStartUpEvent() : QEvent(static_cast<QEvent::Type>(QEvent::User + kStartUpMessage)) {}
};

// Fusion draws its title bar and dock icons afresh from pixmap data on every call, and each
// document window asks for them again; those icons depend on nothing else, so they are kept.
class TStandardIconCache : public QProxyStyle {
 public:
  explicit TStandardIconCache(const QString& key) : QProxyStyle(key), fusion_(baseStyle()->name() == "fusion") {}

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    const int slot = Slot(which);
    if (slot < 0) return QProxyStyle::standardIcon(which, option, widget);
    QIcon& icon = icons_[static_cast<std::size_t>(slot)];
    if (icon.isNull()) icon = QProxyStyle::standardIcon(which, option, widget);
    return icon;
  }

 private:
  int Slot(StandardPixmap which) const {
    if (!fusion_) return -1;
    switch (which) {
      case SP_TitleBarNormalButton: return 0;
      case SP_TitleBarMinButton: return 1;
      case SP_TitleBarCloseButton: return 2;
      case SP_DockWidgetCloseButton: return 3;
      case SP_TitleBarMaxButton: return 4;
      case SP_TitleBarMenuButton: return 5;  // a window's icon until it has one: decoded from a PNG
      default: return -1;
    }
  }

  bool fusion_;
  mutable std::array<QIcon, 6> icons_;
};

}  // namespace

TProgramPaths ProgramPathsFor(const fs::path& programFile) {
  TProgramPaths p;
  p.ProgramFile = programFile.lexically_normal();
  p.ProgramFolder = p.ProgramFile.parent_path();
  p.RootPath = p.ProgramFolder.parent_path();
  p.IniFile = p.ProgramFolder / (p.ProgramFile.stem().string() + ".ini");
  return p;
}

vela::TDocumentType VelaDocumentType() {
  static const vela::TDocumentType type{"application/x-vela-document", "Vela File", ".vlq", "velakt3",
                                        {"velakt3", ResourceText(":/icons/velakt3.svg")},
                                        {"application-x-vela-document",
                                         ResourceText(":/icons/application-x-vela-document.svg")}};
  return type;
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/icons/velakt3.svg")); }

void InstallStandardIconCache() {
  if (dynamic_cast<TStandardIconCache*>(QApplication::style())) return;
  QApplication::setStyle(new TStandardIconCache(QApplication::style()->name()));
}

void SetUpApplication() {
  // Only the name: a display name set by the program is appended to every window title.
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());
  vela::KeepDialogsOnScreen();
}

namespace {

// A refused start has no window of its own: its message must not hide behind the running copy.
void RefuseStart(const char* utf8) {
  vela::MessageRequest r;
  r.text = vela::SjisFromUtf8(utf8);
  r.type = vela::mtInformation;
  r.buttons = vela::mbOK;
  r.onTop = true;
  vela::RunMessage(r);
}

}  // namespace

std::unique_ptr<vela::TNamedMutex> AcquireSingleInstance(const fs::path& runtimeFolder) {
  vela::TNamedMutex converter("MutexVelaConvert", runtimeFolder);
  if (converter.Exists()) {
    RefuseStart("Vela データコンバータが起動しています。\r\n\r\nプログラムを終了してください。");
    return nullptr;
  }
  auto instance = std::make_unique<vela::TNamedMutex>("MutexVela3Object", runtimeFolder);
  // Taking the lock is the test, so two copies started together cannot both run.
  if (!instance->Create()) {
    RefuseStart("既にVelaプログラムが起動しています。");
    return nullptr;
  }
  return instance;
}

TMainForm::TMainForm(TMainFormSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)) {
  InstallStandardIconCache();  // here, so that tests and benchmarks making a form get it too
  setWindowTitle(QString::fromUtf8(kMainCaption));
  setWindowIcon(ProgramIcon());
  setFont(vela::MakeFont(vela::SjisFromUtf8("ＭＳ Ｐゴシック"), 10, 96));  // 13 pixels at 96 dpi
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(mdiArea_);
  BuildMenus();
  BuildStatusBar();
  commands_ = std::make_unique<TMainCommands>(this);
  resize(1024, 720);

  clipboardCtrl_ = std::make_unique<TClipboardCtrl>();
  clipboardCtrl_->SetClipFormatName("Vela Private Object");

  paths_ = ProgramPathsFor(setup_.ProgramFile);
  systemCtrl_.SetRootFolder(paths_.RootPath);
  // Missing or damaged: the settings not read keep their defaults.
  (void)systemCtrl_.LoadEnvFile(vela::NativePath(paths_.RootPath, "MASTER\\SYSENV.VQV"));

  historyMenu_->Close();
  historyMenu_->SetIsIniFile(true);
  historyMenu_->SetKeyName(paths_.IniFile);
  historyMenu_->SetSectionName("HISTORY");
  historyMenu_->SetUtf8Names(true);
  historyMenu_->SetTargetMenuItem(reopenSeparator_);
  historyMenu_->OnSelectHistory = [this](THistoryMenu*, const std::string& file) { HistoryMenuSelectHistory(file); };
  historyMenu_->Open();

  LastDialogFolder = fs::path(vela::Utf8OrSjisToUtf8(ReadIniString("CURRENT", "Dialog", "")));
  // The root written back by a run in which no folder was chosen is no choice either.
  std::error_code ec;
  dialogFolderChosen_ = !LastDialogFolder.empty() && !fs::equivalent(LastDialogFolder, paths_.RootPath, ec);
  if (LastDialogFolder.empty()) LastDialogFolder = paths_.RootPath;

  RegisterFileAssociation();
  MakeWorkFolders();
  RemoveStaleWorkFolders();
}

// The document windows go first: they use the settings and services of this window.
TMainForm::~TMainForm() {
  // Closed ones too: their deletion may still be pending.
  const QList<TMDIChild*> children = mdiArea_->findChildren<TMDIChild*>();
  for (TMDIChild* child : children) delete child;
}

void TMainForm::BuildMenus() {
  auto u = [](const char* s) { return QString::fromUtf8(s); };
  fileMenu_ = menuBar()->addMenu(u("ファイル(&F)"));
  QAction* open = fileMenu_->addAction(u("開く(&O)..."));
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] { AcFileOpenExecute(); });
  reopenMenu_ = fileMenu_->addMenu(u("開き直す(&R)"));
  reopenSeparator_ = reopenMenu_->addSeparator();
  fileMenu_->addSeparator();
  QAction* exit = fileMenu_->addAction(u("終了(&X)"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  menuBar()->addMenu(u("編集(&E)"));
  menuBar()->addMenu(u("表示(&V)"));
  menuBar()->addMenu(u("設定(&O)"));
  windowMenu_ = menuBar()->addMenu(u("ウィンドウ(&W)"));
  connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
    windowMenu_->clear();
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
      QAction* a = windowMenu_->addAction(w->windowTitle());
      connect(a, &QAction::triggered, mdiArea_, [this, w] { mdiArea_->setActiveSubWindow(w); });
    }
  });
  menuBar()->addMenu(u("ヘルプ(&H)"));
  historyMenu_ = new THistoryMenu(this);
}

void TMainForm::BuildStatusBar() {
  statusBar_ = new TStatusBar(this);
  statusBar_->SetPanels({{180, ""}, {100, ""}, {170, "Round:"}, {130, "Link:"}, {100, "ID:"}});
  setStatusBar(statusBar_);  // status tips (the hints) show in panel 0
  progressBar_ = new TStatusProgressBar(this);
  progressBar_->SetStatusBar(statusBar_);
  progressBar_->hide();
}

void TMainForm::MakeWorkFolders() {
  for (const char* name : {"EXTRACT", "SENDTO", "LOG"}) {
    std::error_code ec;  // a folder that cannot be made is passed over
    fs::create_directories(vela::NativePath(paths_.RootPath, name), ec);
  }
}

fs::path TMainForm::DialogFolder() const {
  if (systemCtrl_.UseDataFolder() != 0) return SjisToPath(systemCtrl_.DataFolder());
  return LastDialogFolder;
}

fs::path TMainForm::DialogFolderFor(const fs::path& documentFile) const {
  if (dialogFolderChosen_ || systemCtrl_.UseDataFolder() != 0) return DialogFolder();
  return FolderBeside(documentFile);
}

fs::path TMainForm::FolderBeside(const fs::path& documentFile) const {
  std::error_code ec;
  const fs::path folder = documentFile.parent_path();
  return !folder.empty() && fs::is_directory(folder, ec) ? folder : DialogFolder();
}

// The ini file is this program's own: it holds the folder as the file system names it.
void TMainForm::WriteDialogFolder() { WriteIniString("CURRENT", "Dialog", LastDialogFolder.string()); }

std::string TMainForm::ReadIniString(const std::string& section, const std::string& key,
                                     const std::string& def) const {
  if (section.empty() || key.empty()) return def;
  vela::TIniFile ini(paths_.IniFile);
  if (!ini.Exists()) return def;
  return ini.ReadString(section, key, def);
}

void TMainForm::WriteIniString(const std::string& section, const std::string& key, const std::string& value) {
  if (section.empty() || key.empty()) return;
  vela::TIniFile ini(paths_.IniFile);
  if (!ini.Exists()) return;
  // A remembered setting: a value the ini cannot hold stays unwritten, a write failure is logged.
  std::string why;
  if (ini.WriteString(section, key, value) && !ini.UpdateFile(&why))
    qCWarning(lcApp) << "setting" << vela::LogText(key) << "not saved:" << vela::LogText(why);
}

bool TMainForm::OpenWithAssociation(const std::string& extension, const std::string& file, bool mustExist,
                                    bool maximised) {
  (void)extension;  // the desktop chooses the program by the file's own type
  (void)maximised;  // the opened program places its own window
  const QString text = QString::fromStdString(file);
  QUrl url = QUrl(text, QUrl::StrictMode);
  const bool isAddress = url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
  if (!isAddress) {
    std::error_code ec;
    const fs::path path(file);
    if (mustExist && !fs::exists(path, ec)) return false;
    url = QUrl::fromLocalFile(QString::fromStdString(fs::absolute(path, ec).string()));
  } else if (mustExist) {
    return false;  // an address is no file that could exist
  }
  return vela::OpenUrl(url);
}

void TMainForm::RegisterFileAssociation() {
  vela::TFileAssociation assoc(VelaDocumentType(), setup_.DataHome);
  const std::string registered = vela::SjisUpper(assoc.RegisteredProgram().filename().string());
  const std::string own = vela::SjisUpper(paths_.ProgramFile.filename().string());
  // An entry without our icons (an older one named the program file as its icon) is written again.
  if (!registered.empty() && registered.find(own) != std::string::npos && assoc.IconsInstalled()) return;
  // A data folder that cannot be written leaves the type unregistered, without a message.
  if (assoc.Register(paths_.ProgramFile) && setup_.NotifyDesktop) assoc.NotifyChanged();
}

void TMainForm::CapturePrinterSettings() {
  if (!vela::UsablePrinter()) return;
  if (!printer_) printer_ = vela::MakeDefaultPrinter();
  vela::CapturePaper(*printer_, PaperCode, PaperOrientation);
}

void TMainForm::ApplyPaperSettings(int paperCode, int orientation) {
  if (!vela::UsablePrinter() || orientation == 0) return;
  if (!printer_) printer_ = vela::MakeDefaultPrinter();
  vela::ApplyPaper(*printer_, paperCode, orientation);
}

void TMainForm::RestorePrinterSettings() {
  if (!vela::UsablePrinter()) return;
  ApplyPaperSettings(PaperCode, PaperOrientation);
  CapturePrinterSettings();
}

void TMainForm::SetProgressSteps(int total) {
  ProgressSteps = total;
  ProgressStep = 0;
}

void TMainForm::StepProgress() {
  if (ProgressStep < ProgressSteps) SetProgress(++ProgressStep);
}

void TMainForm::SetProgress(int value) {
  if (value <= 0) {
    progressBar_->setValue(0);
    progressBar_->show();
    return;
  }
  const int max = progressBar_->maximum();
  const int pos = ProgressSteps != 0 ? static_cast<int>(static_cast<long long>(value) * max / ProgressSteps) : value;
  const int end = ProgressSteps != 0 ? ProgressSteps : max;
  if (value < end && pos == progressBar_->value()) return;
  progressBar_->setValue(pos);
  repaint();  // long work runs on this thread; show the move now
  if (value >= end) {
    progressBar_->hide();
    progressBar_->setValue(0);
  }
}

void TMainForm::StatusBarResize() {
  statusBar_->SetPanelWidths({180, std::max(0, width() - 630), 170, 130, 100});
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (statusBar_) StatusBarResize();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (ShownOnce) return;
  ShownOnce = true;
  QApplication::postEvent(this, new TStartUpEvent);
}

void TMainForm::customEvent(QEvent* event) {
  if (event->type() == QEvent::User + kStartUpMessage) {
    StartUp();
    return;
  }
  QMainWindow::customEvent(event);
}

void TMainForm::StartUp() {
  CapturePrinterSettings();
  if (!setup_.Arguments.isEmpty()) {
    (void)OpenDocument(fs::path(setup_.Arguments.first().toStdString()));  // shows its own failure
  }
  OfferLeftOverWorkFolders();
}

bool TMainForm::FormCloseQuery() {
  CloseCancelled = false;
  const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
  for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
    QApplication::processEvents();
    // A window that refuses without saying so counts as a refusal too.
    if (!windows[i]->close() && !EndingSession) CloseCancelled = true;
    if (CloseCancelled && !EndingSession) return false;
  }
  historyMenu_->Close();
  WriteDialogFolder();
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

void TMainForm::QueryEndSession() {
  EndingSession = true;
  close();
}
