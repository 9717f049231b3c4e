/*
 * Drives the main window through its life: construction, start-up, opening documents, status and
 * progress display, closing. A Root lays out a program folder in a temporary directory and hands
 * its paths to TMainForm; the constructor reads the ini file there, and FormCloseQuery writes the
 * settings back. Some tests therefore build forms in turn on one Root, the earlier one in its own
 * scope, to see what outlives the window. Messages go to a ScriptedMessages object, which has to
 * exist before the step that asks and gives its queued answers in order.
 */
#include "app/CalcMain.h"
#include "app/MDIChild.h"

#include "DocumentFixtures.h"
#include "FormSetup.h"

#include "support/TestSupport.h"
#include "controls/RecentFilesMenu.h"
#include "controls/StatusProgressBar.h"
#include "platform/FileAssociation.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/NamedMutex.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinterInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace testsupport;

namespace fs = std::filesystem;

namespace {

// A program root App (in the folder `parent` when given) with BIN/velakt3 and an ini file
// when asked.
struct Root {
  TempDir dir;
  fs::path app;
  fs::path program;
  explicit Root(bool withIni, const char* parent = nullptr)
      : app((parent ? dir / parent : dir.Path()) / "App"), program(app / "BIN" / "velakt3") {
    // create_directories makes the parent folders too, so a given parent such as "Café" comes into
    // being here. EXTRACT, SENDTO and LOG are left out because the window's constructor is
    // expected to make them.
    fs::create_directories(app / "BIN");
    fs::create_directories(app / "MASTER");
    WriteFile(program, "");
    if (withIni) WriteFile(app / "BIN" / "velakt3.ini", "");
  }
  TMainFormSetup Setup(QStringList args = {}) const {
    return formsetup::SetupFor(program, dir / "share", std::move(args));
  }
};

// A document window that asks a scripted question on close: Cancel refuses.
class TAskingChild : public QWidget {
 public:
  TAskingChild(TMainForm* main, std::string name) : main_(main), name_(std::move(name)) {}
  std::vector<std::string>* asked = nullptr;
 protected:
  // The name is noted before the question, so a refused closing counts as asked too. On Cancel the
  // window stays open and CloseCancelled tells the main window that its own closing has to stop.
  // While the session ends, Cancel is not offered.
  void closeEvent(QCloseEvent* e) override {
    asked->push_back(name_);
    unsigned buttons = main_->EndingSession ? vela::mbYes | vela::mbNo : vela::mbYes | vela::mbNo | vela::mbCancel;
    if (vela::RunMessage({"save?", vela::mtConfirmation, buttons, {}, 0, {}}) == vela::mrCancel) {
      main_->CloseCancelled = true;
      e->ignore();
      return;
    }
    e->accept();
  }
 private:
  TMainForm* main_;
  std::string name_;
};

}  // namespace

TEST(MainForm, ProgramPathsLieAroundBin) {
  TProgramPaths p = ProgramPathsFor("/x/App/BIN/velakt3");
  EXPECT_EQ(p.ProgramFolder, fs::path("/x/App/BIN"));
  EXPECT_EQ(p.RootPath, fs::path("/x/App"));
  EXPECT_EQ(p.IniFile, fs::path("/x/App/BIN/velakt3.ini"));
}

// The ini file has to be complete on the disk before the window is built, hence UpdateFile first.
// Nothing here creates the file named in the history, and the entry is listed all the same.
TEST(MainForm, ConstructorMakesWorkFoldersAndReadsIni) {
  Root r(true);
  vela::TIniFile ini(r.app / "BIN" / "velakt3.ini");
  ASSERT_TRUE(ini.WriteString("CURRENT", "Dialog", "/data/est"));
  ASSERT_TRUE(ini.WriteInteger("HISTORY", "Count", 1));
  ASSERT_TRUE(ini.WriteString("HISTORY", "H0", "/data/a.vlq"));
  ASSERT_TRUE(ini.UpdateFile());
  TMainForm form(r.Setup());
  for (const char* f : {"EXTRACT", "SENDTO", "LOG"}) EXPECT_TRUE(fs::is_directory(r.app / f)) << f;
  EXPECT_EQ(form.RootPath(), r.app);
  EXPECT_EQ(form.LastDialogFolder, "/data/est");
  EXPECT_EQ(form.DialogFolder(), "/data/est");
  ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
  EXPECT_EQ(form.windowTitle().toStdString(), "Qs Vela Tallyo");
  EXPECT_EQ(form.ColorIndex[1], 1);
  EXPECT_EQ(form.PaperOrientation, 0);
}

// Without an ini file the dialog folder falls back to the program root, reads give the caller's
// default and writes are dropped. The last check comes after the window is destroyed, so a write
// during closing or destruction would be caught as well.
TEST(MainForm, MissingIniFallsBackAndIsNeverMade) {
  Root r(false);
  {
    TMainForm form(r.Setup());
    EXPECT_EQ(form.LastDialogFolder, r.app);
    EXPECT_EQ(form.ReadIniString("CURRENT", "Dialog", "def"), "def");
    form.WriteIniString("CURRENT", "Dialog", "x");
    EXPECT_TRUE(form.FormCloseQuery());
  }
  EXPECT_FALSE(fs::exists(r.app / "BIN" / "velakt3.ini"));
}

TEST(MainForm, IniNeedsSectionAndKey) {
  Root r(true);
  TMainForm form(r.Setup());
  form.WriteIniString("", "k", "v");
  form.WriteIniString("S", "", "v");
  form.WriteIniString("S", "k", "v");
  EXPECT_EQ(form.ReadIniString("S", "k", ""), "v");
  EXPECT_EQ(form.ReadIniString("", "k", "d"), "d");
  // Read from the disk by a second object: one key in S means the write with an empty key left
  // nothing there.
  EXPECT_EQ(vela::TIniFile(r.app / "BIN" / "velakt3.ini").ReadSection("S").size(), 1u);
}

TEST(MainForm, DataFolderOfTheSystemSettingsWins) {
  Root r(false);
  TMainForm form(r.Setup());
  form.SetDialogFolder("/last");
  form.SystemCtrl().SetDataFolder("/shared");
  EXPECT_EQ(form.DialogFolder(), "/last");
  form.SystemCtrl().SetUseDataFolder(1);
  EXPECT_EQ(form.DialogFolder(), "/shared");
}

TEST(MainForm, FileAssociationIsRegisteredOnceForTheSameProgramName) {
  Root r(false);
  vela::TFileAssociation assoc(VelaDocumentType(), r.dir / "share");
  ASSERT_TRUE(assoc.Register("/elsewhere/BIN/VELAKT3"));  // same name, other folder: kept
  { TMainForm form(r.Setup()); }
  EXPECT_EQ(assoc.RegisteredProgram(), fs::path("/elsewhere/BIN/VELAKT3"));
  ASSERT_TRUE(assoc.Register("/elsewhere/BIN/other"));
  { TMainForm form(r.Setup()); }
  EXPECT_EQ(assoc.RegisteredProgram(), r.program);
}

TEST(MainForm, TheAssociationNamesTheProgramsOwnIcons) {
  Root r(false);
  vela::TDocumentType plain = VelaDocumentType();
  plain.ProgramIcon = {};
  plain.DocumentIcon = {};
  // The registered program already matches, so its name alone would call for no new registration;
  // the absent icons have to.
  ASSERT_TRUE(vela::TFileAssociation(plain, r.dir / "share").Register(r.program));  // an entry without icons
  { TMainForm form(r.Setup()); }
  vela::TFileAssociation assoc(VelaDocumentType(), r.dir / "share");
  EXPECT_TRUE(assoc.IconsInstalled());
  EXPECT_EQ(assoc.ProgramIconFile(), r.dir / "share" / "icons" / "hicolor" / "scalable" / "apps" / "velakt3.svg");
  const std::string svg = ReadFile(assoc.ProgramIconFile());
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(ReadFile(assoc.DocumentIconFile()).find("<svg"), std::string::npos);
  // The search text is the program path followed by a line end, which an Icon line holding the
  // path would contain. A command line with an argument after the path does not match.
  EXPECT_EQ(ReadFile(assoc.DesktopFile()).find(r.program.string() + "\n"), std::string::npos);  // no path as icon
}

TEST(MainForm, ProgressStepsMoveAndHide) {
  Root r(false);
  TMainForm form(r.Setup());
  form.ProgressBar()->setMaximum(100);
  form.SetProgress(0);
  EXPECT_FALSE(form.ProgressBar()->isHidden());
  // A maximum of 100 in 4 steps moves the bar by 25 each time: 25, 50, 75. The fourth step would
  // reach 100, where the bar hides and goes back to 0, while ProgressStep stays at 4.
  form.SetProgressSteps(4);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    form.StepProgress();
    seen.push_back(form.ProgressBar()->value());
  }
  EXPECT_EQ(seen, (std::vector<int>{25, 50, 75}));
  form.StepProgress();
  EXPECT_TRUE(form.ProgressBar()->isHidden());
  EXPECT_EQ(form.ProgressBar()->value(), 0);
  form.StepProgress();  // past the end: nothing
  EXPECT_EQ(form.ProgressStep, 4);
}

TEST(MainForm, ProgressWithoutStepsIsAbsolute) {
  Root r(false);
  TMainForm form(r.Setup());
  form.ProgressBar()->setMaximum(10);
  form.SetProgress(0);
  form.SetProgress(3);
  EXPECT_EQ(form.ProgressBar()->value(), 3);
  form.SetProgress(10);
  EXPECT_TRUE(form.ProgressBar()->isHidden());
}

TEST(MainForm, StatusBarPanelOneFollowsTheWidth) {
  Root r(false);
  TMainForm form(r.Setup());
  form.resize(1000, 600);
  // Qt holds back the resize event of a hidden window until it is shown, so the handler is called
  // by hand. A window 1000 wide gives 370, which is 630 less; at 500 the same subtraction is
  // negative, and the expected width is 0.
  form.StatusBarResize();
  EXPECT_EQ(form.StatusBarPanels()->Panel(1).Width, 370);
  form.resize(500, 600);
  form.StatusBarResize();
  EXPECT_EQ(form.StatusBarPanels()->Panel(1).Width, 0);
  EXPECT_EQ(form.StatusBarPanels()->Panel(2).Text, "Round:");
}

TEST(MainForm, OpenWithAssociationPassesTheWholePath) {
  Root r(false);
  TMainForm form(r.Setup());
  std::vector<QUrl> seen;
  auto old = vela::SetUrlOpener([&](const QUrl& u) { seen.push_back(u); return true; });
  fs::path help = r.app / "BIN" / "Vela KT3 help.chm";
  EXPECT_FALSE(form.OpenWithAssociation(".htm", help.string(), true, false));  // missing
  WriteFile(help, "x");
  EXPECT_TRUE(form.OpenWithAssociation(".htm", help.string(), true, false));
  EXPECT_TRUE(form.OpenWithAssociation(".htm", "https://example.com/", false, false));
  // The former opener goes back before the first assertion that can leave the test, because the
  // lambda refers to the local seen.
  vela::SetUrlOpener(old);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].toLocalFile().toStdString(), help.string());
  EXPECT_EQ(seen[1], QUrl("https://example.com/"));
}

// Code page 932 has no "é": the ini file is still found by its path.
TEST(MainForm, RecentFilesOutliveTheWindow) {
  // The cast is needed: nullptr and a string literal have different types, and the loop's list has
  // to deduce a single one.
  for (const char* parent : {static_cast<const char*>(nullptr), "Café"}) {
    SCOPED_TRACE(parent ? parent : "-");
    Root r(true, parent);
    fs::path doc = r.dir / "a.vlq";
    docfix::WriteDocument(doc);
    {
      TMainForm form(r.Setup());
      ASSERT_TRUE(form.OpenDocument(doc.string()));
      EXPECT_TRUE(form.close());
    }
    TMainForm form(r.Setup());
    ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
    EXPECT_EQ(form.HistoryMenu()->List()[0], doc.string());
    ASSERT_EQ(form.HistoryMenu()->Entries().size(), 1u);
  }
}

// The ini file is the program's own: a folder code page 932 cannot hold is stored as it
// stands, and one an earlier release stored in code page 932 still reads back.
TEST(MainForm, TheDialogFolderIsStoredWhateverItsNameAndAnOldShiftJisOneReads) {
  Root r(true, "Café");
  const fs::path iniFile = r.app / "BIN" / "velakt3.ini";
  vela::ScriptedMessages msgs;
  {
    TMainForm form(r.Setup());
    EXPECT_EQ(form.LastDialogFolder, r.app);  // the root, whatever its name
    form.SetDialogFolder(r.app / "MASTER");
    EXPECT_TRUE(form.FormCloseQuery());
  }
  EXPECT_EQ(vela::TIniFile(iniFile).ReadString("CURRENT", "Dialog"), (r.app / "MASTER").string());
  {
    TMainForm form(r.Setup());
    EXPECT_EQ(form.LastDialogFolder, r.app / "MASTER");
  }
  vela::TIniFile ini(iniFile);
  ASSERT_TRUE(ini.WriteString("CURRENT", "Dialog", vela::SjisFromUtf8("/data/見積")));
  ASSERT_TRUE(ini.UpdateFile());
  TMainForm form(r.Setup());
  EXPECT_EQ(form.LastDialogFolder, fs::path("/data/見積"));
  EXPECT_TRUE(msgs.Shown().empty());
}

TEST(MainForm, ACommandLineFileCodePage932CannotNameOpens) {
  Root r(true);
  const fs::path doc = r.dir / "Café" / "a.vlq";
  fs::create_directories(doc.parent_path());
  docfix::WriteDocument(doc);
  vela::ScriptedMessages msgs;
  TMainForm form(r.Setup({QString::fromStdString(doc.string())}));
  form.StartUp();
  EXPECT_TRUE(msgs.Shown().empty());
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  EXPECT_EQ(form.DocumentWindows()[0]->windowTitle().toStdString(), doc.string());
  ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
  EXPECT_EQ(form.HistoryMenu()->List()[0], doc.string());
  for (QMdiSubWindow* sub : form.MdiArea()->subWindowList()) sub->close();
}

// The xcb platform shows the caption followed by the application's display name when the
// application set one; Qt tells whether it did only through the fallback to the name.
QString PlatformTitle(const QWidget& w) {
  const QString name = QApplication::applicationName();
  // With no display name set, Qt returns the application name, so the answer follows the changed
  // name and the two are equal. A display name that was set stays as it is and differs from the
  // probe.
  QApplication::setApplicationName(name + "-probe");
  const QString display = QApplication::applicationDisplayName();
  const bool displayNameSet = display != QApplication::applicationName();
  QApplication::setApplicationName(name);
  const QString title = w.windowTitle();
  return displayNameSet && !title.endsWith(display) ? title + QString::fromUtf8(" — ") + display : title;
}

TEST(MainForm, TheDesktopShowsTheCaptionAlone) {
  SetUpApplication();
  Root r(false);
  TMainForm form(r.Setup());
  // The two checks hold together only when "Vela KT3" is the application name and no display name
  // is set: the getter then falls back to the name, and nothing is added to the caption.
  EXPECT_EQ(PlatformTitle(form).toStdString(), "Qs Vela Tallyo");
  EXPECT_EQ(QApplication::applicationDisplayName().toStdString(), "Vela KT3");  // message boxes
}

TEST(MainForm, StartUpOpensOnlyTheFirstArgumentAndDropsAMissingOne) {
  Root r(true);
  fs::path doc = r.dir / "a.vlq";
  docfix::WriteDocument(doc);
  {
    TMainForm form(r.Setup({QString::fromStdString(doc.string()), "/second.vlq"}));
    form.StartUp();
    ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
    EXPECT_EQ(form.HistoryMenu()->List()[0], doc.string());
  }
  // A second root keeps the history of the first window out of the count below.
  Root other(true);
  TMainForm form(other.Setup({"/missing.vlq"}));
  form.StartUp();
  EXPECT_EQ(form.HistoryMenu()->List().Count(), 0);
}

// show() posts the start-up instead of running it, so the document opens once events are handled.
// Showing the window a second time must not open the argument again.
TEST(MainForm, FirstShowPostsTheStartUpOnce) {
  Root r(true);
  fs::path doc = r.dir / "a.vlq";
  docfix::WriteDocument(doc);
  TMainForm form(r.Setup({QString::fromStdString(doc.string())}));
  form.show();
  EXPECT_TRUE(form.ShownOnce);
  EXPECT_EQ(form.HistoryMenu()->List().Count(), 0);  // not yet: posted
  QApplication::processEvents();
  EXPECT_EQ(form.HistoryMenu()->List().Count(), 1);
  form.hide();
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.HistoryMenu()->List().Count(), 1);
}

TEST(MainForm, AFileThatNoWindowOpensIsNotReportedOpened) {
  Root r(true);
  fs::path doc = r.dir / "a.vlq";
  WriteFile(doc, "x");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  EXPECT_FALSE(form.OpenDocument(doc.string()));
  EXPECT_EQ(form.HistoryMenu()->List().Count(), 0);
  ASSERT_FALSE(msgs.Texts().empty());
  EXPECT_EQ(msgs.Texts().back(), "ファイルを展開できません。ディスクを確認してください。");
}

TEST(MainForm, CancelOnOneDocumentKeepsItAndTheRestAndWritesNothing) {
  Root r(true);
  TMainForm form(r.Setup());
  std::vector<std::string> asked;
  for (const char* n : {"a", "b", "c"}) {
    auto* child = new TAskingChild(&form, n);
    child->asked = &asked;
    form.MdiArea()->addSubWindow(child);
  }
  vela::ScriptedMessages msgs;
  // Windows are asked from the newest to the oldest: No closes c, Cancel keeps b, and a is not
  // asked. The changed dialog folder stays unwritten, because a refused closing stores no
  // settings.
  msgs.Answer(vela::mrNo);
  msgs.Answer(vela::mrCancel);
  form.SetDialogFolder("/changed");
  EXPECT_FALSE(form.FormCloseQuery());
  EXPECT_EQ(asked, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(form.ReadIniString("CURRENT", "Dialog", ""), "");
  // Closing leaves c to a deferred deletion, which normally waits for the event loop. Sending it
  // by hand removes c before the second round, which then asks b and a.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // "c" is gone
  // While the session ends a refusal does not stop the closing.
  asked.clear();
  form.EndingSession = true;
  msgs.Answer(vela::mrNo);
  msgs.Answer(vela::mrNo);
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_EQ(asked, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(msgs.Shown().back().buttons, unsigned(vela::mbYes | vela::mbNo));
  EXPECT_EQ(form.ReadIniString("CURRENT", "Dialog", ""), "/changed");
}

TEST(MainForm, SingleInstanceChecksConverterFirst) {
  TempDir dir;
  vela::ScriptedMessages msgs;
  {
    vela::TNamedMutex converter("MutexVelaConvert", dir.Path());
    ASSERT_TRUE(converter.Create());
    EXPECT_EQ(AcquireSingleInstance(dir.Path()), nullptr);
    ASSERT_EQ(msgs.Texts().size(), 1u);
    EXPECT_EQ(msgs.Texts()[0], "Vela データコンバータが起動しています。\r\n\r\nプログラムを終了してください。");
    EXPECT_EQ(msgs.Shown()[0].type, vela::mtInformation);
    EXPECT_TRUE(msgs.Shown()[0].onTop);
  }
  msgs.Clear();
  // The returned object holds the lock as long as it lives: with first in place a second request
  // is refused, even within one process, and reset() lets the next one through.
  auto first = AcquireSingleInstance(dir.Path());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_EQ(AcquireSingleInstance(dir.Path()), nullptr);
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0], "既にVelaプログラムが起動しています。");
  EXPECT_EQ(msgs.Shown()[0].buttons, unsigned(vela::mbOK));
  EXPECT_TRUE(msgs.Shown()[0].onTop);  // above the running copy's maximized window
  first.reset();
  EXPECT_NE(AcquireSingleInstance(dir.Path()), nullptr);
}

TEST(MainForm, PrinterSettingsStayUnstoredWithoutAPrinter) {
  Root r(false);
  TMainForm form(r.Setup());
  // An installed printer could supply real settings, so the zeros below are expected just on a
  // machine without one.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
  form.CapturePrinterSettings();
  form.ApplyPaperSettings(8, 2);
  form.RestorePrinterSettings();
  EXPECT_EQ(form.PaperCode, 0);
  EXPECT_EQ(form.PaperOrientation, 0);
}
