// What a user sees of the program as a whole: Qt's own texts in Japanese, the program's icon on
// the main window and on every document window.
#include "app/QtTranslation.h"

#include "DocRoot.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The texts come in the order findChildren walks the children. The file dialog check compares a
// whole list, so that order counts as well as the words.
QStringList ButtonTexts(const QWidget& w) {
  QStringList texts;
  for (const QPushButton* b : w.findChildren<QPushButton*>()) texts << b->text();
  return texts;
}

}  // namespace

TEST(QtTranslation, MessageBoxAndFileDialogTextsAreJapanese) {
  QTranslator* translator = InstallQtTranslation();
  ASSERT_NE(translator, nullptr) << "qtbase_ja.qm is missing (Debian: qt6-translations-l10n)";
  {
    // The dialogs live in an inner block, so both are destroyed before the translator is removed
    // and deleted.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), U("はい(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), U("いいえ(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), U("キャンセル"));

    QFileDialog dialog;
    // A platform's native dialog has no Qt child widgets, so the look-ups by object name below
    // need Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), U("名前を付けて保存"));
    ASSERT_TRUE(dialog.findChild<QLabel*>("fileNameLabel"));
    EXPECT_EQ(dialog.findChild<QLabel*>("fileNameLabel")->text(), U("ファイル名(&N):"));
    EXPECT_EQ(ButtonTexts(*dialog.findChild<QDialogButtonBox*>("buttonBox")), (QStringList{U("保存(&S)"), U("キャンセル")}));
  }
  // A QTranslator is taken out of the application before it is deleted. The box made afterwards
  // must show "&Yes", which proves that the Japanese came from the translator, and later tests in
  // the process start in English again.
  QCoreApplication::removeTranslator(translator);
  delete translator;
  QMessageBox english;
  english.setStandardButtons(QMessageBox::Yes);
  EXPECT_EQ(english.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
}

// The icon is an SVG: without Qt's SVG module it would draw nothing.
TEST(ProgramIcon, TheMainWindowAndEveryDocumentWindowShowIt) {
  // An icon that cannot be drawn gives a null pixmap, so asking for a size tests the drawing and
  // not just that an icon was set.
  EXPECT_FALSE(ProgramIcon().pixmap(32, 32).isNull());
  docroot::TOpenSample s;
  EXPECT_FALSE(s.form.windowIcon().pixmap(32, 32).isNull());
  // Stops the test on an empty list, because front() below needs a window.
  ASSERT_EQ(s.form.MdiArea()->subWindowList().size(), 1);
  EXPECT_FALSE(s.w.windowIcon().pixmap(32, 32).isNull());
  EXPECT_FALSE(s.form.MdiArea()->subWindowList().front()->windowIcon().pixmap(16, 16).isNull());
}
