// The system environment dialog, the version box and the paste-special dialog.
#include <QLabel>

#include "DialogSupport.h"
#include "controls/FlatButtonEx.h"
#include "dialogs/GroupBoxEx.h"
#include "dialogs/ZoPasteForm.h"
#include "dialogs/ZoSystemEnvForm.h"
#include "dialogs/ZoVelaAboutForm.h"
#include "foundation/SystemCtrl.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <filesystem>

using dialogtest::Drive;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

// Clicks near the left edge, where the indicator is drawn. Qt ignores a click on the blank area
// beyond a check box's text, so a click in the middle of a wide box could have no effect.
void ClickCheck(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// Fixture for the system environment dialog. Each test gets its own temporary root with a MASTER
// folder, so the presence of the settings file shows whether that test wrote it. applied counts
// how often the dialog's callback ran.
struct SystemEnv : ::testing::Test {
  TempDir root;
  TSystemCtrl system;
  vela::ScriptedMessages messages;
  testsupport::ScriptedDialogs dialogs;
  int applied = 0;
  SystemEnv() {
    std::filesystem::create_directories(root / "MASTER");
    system.SetRootFolder(root.Path());
  }
  std::filesystem::path EnvFile() const { return root.Path() / "MASTER" / "SYSENV.VQV"; }
  bool Run(const std::function<void(TZoSystemEnvForm&)>& steps) {
    // The handler holds steps by reference, which is valid only until Run returns. Open the dialog
    // through Run each time, so that a fresh handler is registered.
    dialogs.On<TZoSystemEnvForm>([&](TZoSystemEnvForm& form) { return Drive(form, [&] { steps(form); }); });
    return RunSystemEnvDialog(system, nullptr, [this] { ++applied; });
  }
};

}  // namespace

TEST_F(SystemEnv, TheDialogShowsTheSettings) {
  system.SetUseDataFolder(1);
  system.SetDataFolder(SJ("/データ"));
  system.SetCellCycle(0);
  system.SetInchInput(1);
  TZoSystemEnvForm form;
  // The form is filled directly and never run, so this checks loading alone. The layout lines
  // setting is not touched above, and its box is expected ticked from the default.
  form.LoadSettings(system);
  EXPECT_TRUE(form.DataFolderBtn->isChecked());
  EXPECT_TRUE(form.DataFolderEdit->isEnabled());
  EXPECT_EQ(form.DataFolderEdit->text().toStdString(), "/データ");
  EXPECT_FALSE(form.CellOnCycleBtn->isChecked());
  EXPECT_TRUE(form.SheetLineBtn->isChecked());
  EXPECT_TRUE(form.InchBtn->isChecked());
  EXPECT_EQ(form.MmmInchGroup->BorderStyle(), gbsNone);
}

// Each click flips a default: cell cycling and layout lines go from on to off, and the unit goes
// to inches. The column width setting is left alone and has to survive the round trip as 1.
TEST_F(SystemEnv, OkWritesTheSettingsFileAndAppliesThemToAllDocuments) {
  const bool ok = Run([&](TZoSystemEnvForm& form) {
    ClickCheck(form.CellOnCycleBtn);
    ClickCheck(form.SheetLineBtn);
    ClickCheck(form.InchBtn);
    testsupport::SaveShot(form, "system-env-form");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(system.CellCycle(), 0);
  EXPECT_EQ(system.LayoutLines(), 0);
  EXPECT_EQ(system.InchInput(), 1);
  // A second, fresh object reads the file, so the values are proved to be on disk and not merely
  // in the object the dialog changed.
  TSystemCtrl reread;
  ASSERT_TRUE(reread.LoadEnvFile(EnvFile()));
  EXPECT_EQ(reread.CellCycle(), 0);
  EXPECT_EQ(reread.InchInput(), 1);
  EXPECT_EQ(reread.ColWidthChange(), 1);
}

TEST_F(SystemEnv, CancelChangesNothing) {
  const bool ok = Run([&](TZoSystemEnvForm& form) {
    ClickCheck(form.WidthBtn);
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(system.ColWidthChange(), 1);
  EXPECT_FALSE(std::filesystem::exists(EnvFile()));
}

// CheckInput returns the message to show, or an empty text when the input is acceptable. The
// folder is judged only while its box is ticked: the same missing folder is refused with it and
// accepted without it.
TEST_F(SystemEnv, TheDataFolderMustBeGivenAndMustExistOnlyWhileItIsUsed) {
  TempDir data;
  struct Case {
    bool use;
    QString folder;
    const char* message;  // empty: accepted
  } cases[] = {
      {true, QString(), "フォルダ名が入力されていません。"},
      {true, QString::fromStdString((data / "missing").string()), "指定されたフォルダは存在しません。"},
      {true, QString::fromStdString(data.Path().string()), ""},
      {false, QString(), ""},
      {false, QString::fromStdString((data / "missing").string()), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    messages.Clear();
    TZoSystemEnvForm form;
    form.LoadSettings(system);
    form.DataFolderBtn->setChecked(c.use);
    // setChecked does not emit clicked, so the click handler is called by hand to bring the form
    // in line with the box.
    form.DataFolderBtnClick();
    form.DataFolderEdit->setText(c.folder);
    EXPECT_EQ(vela::SjisToUtf8(form.CheckInput()), c.message);
  }
  // Driven: the warning keeps the dialog open and nothing is written.
  bool open = false;
  EXPECT_FALSE(Run([&](TZoSystemEnvForm& form) {
    // The box starts unticked and the folder empty. One click turns the folder on and enables the
    // browse button, and OK then meets the missing name.
    ClickCheck(form.DataFolderBtn);
    EXPECT_TRUE(form.ReferBtn->isEnabled());
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    QApplication::processEvents();
    open = form.isVisible();
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  }));
  EXPECT_TRUE(open);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "フォルダ名が入力されていません。");
  EXPECT_FALSE(std::filesystem::exists(EnvFile()));
}

TEST_F(SystemEnv, TheBrowserPutsItsChoiceIntoTheFolderBox) {
  TempDir data;
  const QString chosen = QString::fromStdString(data.Path().string());
  const bool ok = Run([&](TZoSystemEnvForm& form) {
    // The marker text shows that the browser was really asked: start can only be empty below if
    // the folder handler ran and replaced it.
    QString start = QStringLiteral("unset");
    dialogs.OnFolder([&](const vela::TFileRequest& r) {
      start = r.start;
      return chosen;
    });
    ClickCheck(form.DataFolderBtn);
    QTest::mouseClick(form.ReferBtn, Qt::LeftButton);
    EXPECT_TRUE(start.isEmpty());
    EXPECT_EQ(form.DataFolderEdit->text(), chosen);
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(system.UseDataFolder(), 1);
  EXPECT_EQ(vela::SjisToQString(system.DataFolder()), chosen);
}

TEST(VersionBox, MemoryIsShownInKilobytesWithSeparators) {
  EXPECT_EQ(MemoryKbText(0), "0 KB");
  EXPECT_EQ(MemoryKbText(1023), "0 KB");
  EXPECT_EQ(MemoryKbText(1024ull * 999), "999 KB");
  EXPECT_EQ(MemoryKbText(1024ull * 1000), "1,000 KB");
  EXPECT_EQ(MemoryKbText(1024ull * 16318504), "16,318,504 KB");
  EXPECT_GT(PhysicalMemoryBytes(), 0u);
}

TEST(VersionBox, ShowsNameVersionAndOpensItsAddresses) {
  TZoVelaAboutForm box;
  EXPECT_EQ(box.windowTitle().toStdString(), "バージョン情報");
  EXPECT_EQ(box.ProductName->text().toStdString(), "Qs Vela Tallyo");
  EXPECT_EQ(box.Version->text().toStdString(), "Version 3.12.04");
  EXPECT_TRUE(box.PhysMem->text().endsWith(QStringLiteral(" KB")));
  std::vector<QString> opened;
  // Replaces the opening of addresses with a recorder, so no browser or mail program starts and
  // the order of the two clicks can be checked.
  box.OnOpenUrl = [&](const QUrl& url) { opened.push_back(url.toString()); };
  const int result = Drive(box, [&] {
    testsupport::SaveShot(box, "version-box");
    QTest::mouseClick(box.URLLabel, Qt::LeftButton);
    QTest::mouseClick(box.EmailLabel, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  EXPECT_EQ(result, QDialog::Accepted) << "its only button is OK";
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], box.URLLabel->text());
  EXPECT_EQ(opened[1], QStringLiteral("mailto:") + box.EmailLabel->text());
}

// The border colour has red in its lowest byte, so 0x0000FF is painted as red, QColor(255, 0, 0).
// The pixel at x 0 and half the height of 40 lies on the left edge, where the rectangle is drawn
// and where the style without a border leaves no red.
TEST(GroupBox, BorderStylesPaint) {
  TGroupBoxEx box;
  box.resize(60, 40);
  box.SetBorderStyle(gbsRect);
  box.SetBorderColor(0x0000FF);
  const QImage img = box.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 20), QColor(255, 0, 0));  // the rectangle in its colour
  box.SetBorderStyle(gbsNone);
  const QImage none = box.grab().toImage();
  EXPECT_NE(none.pixelColor(0, 20), QColor(255, 0, 0));
}

// Setup(0) prepares the form for a title sheet and starts with kind 0, with rounding and lines
// both disabled. Setup(1) starts with kind 1 and enables rounding.
TEST(PasteForm, TheSheetKindChoosesTheStart) {
  TZoPasteForm title;
  title.Setup(0);
  EXPECT_EQ(title.PasteKind(), 0);
  EXPECT_FALSE(title.RoundCheckBox->isEnabled());
  EXPECT_FALSE(title.LineCheckBox->isEnabled());
  EXPECT_TRUE(title.EmptyCheckBox->isEnabled());
  TZoPasteForm level;
  level.Setup(1);
  EXPECT_EQ(level.PasteKind(), 1);
  EXPECT_TRUE(level.RoundCheckBox->isEnabled());
  EXPECT_FALSE(level.LineCheckBox->isEnabled());
}

// The kind decides which options can be used: format enables lines but not rounding, and values
// enable rounding but not lines. The line box ticked under format is disabled again by the end, so
// its tick must not show up in the choice.
TEST(PasteForm, KindsEnableTheirOptions) {
  TZoPasteForm form;
  form.Setup(1);
  const int result = Drive(form, [&] {
    ClickCheck(form.PasteFormatBtn);
    EXPECT_FALSE(form.RoundCheckBox->isEnabled());
    EXPECT_TRUE(form.LineCheckBox->isEnabled());
    ClickCheck(form.LineCheckBox);
    ClickCheck(form.EmptyCheckBox);
    testsupport::SaveShot(form, "paste-form");
    ClickCheck(form.PasteAllBtn);
    EXPECT_FALSE(form.LineCheckBox->isEnabled());
    ClickCheck(form.PasteValueBtn);
    EXPECT_TRUE(form.RoundCheckBox->isEnabled());
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(form.PasteKind(), 2);
  EXPECT_EQ(form.Choice(), (TPasteChoice{1, 0, 0, 0, 0}));  // values, no rounding, blank cells ignored

  TZoPasteForm title;
  title.Setup(0);
  title.PasteValueBtn->click();
  // A disabled box can still be ticked from code, so Choice has to look at whether the box is
  // enabled and not only at its tick.
  title.RoundCheckBox->setChecked(true);  // disabled on a title sheet: does not count
  EXPECT_EQ(title.Choice().Rounding, 0);
}

// The first value follows the kind: 2 for kinds 0 and 1, 1 for kind 2 and 0 for kind 3. Flags are
// read together with the kind, so rounding and lines give different results for kinds 1 and 3. The
// last value drops to 0 in the row that skips empty cells.
TEST(PasteForm, ChoiceTable) {
  EXPECT_EQ(PasteChoiceOf(0, {}), (TPasteChoice{2, 1, 1, 1, 1}));
  EXPECT_EQ(PasteChoiceOf(1, pfRoundCodes | pfLines), (TPasteChoice{2, 1, 0, 0, 1}));
  EXPECT_EQ(PasteChoiceOf(2, pfSkipEmptyCells), (TPasteChoice{1, 0, 0, 0, 0}));
  EXPECT_EQ(PasteChoiceOf(3, pfRoundCodes | pfLines), (TPasteChoice{0, 0, 1, 1, 1}));
}
