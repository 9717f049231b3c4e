/*
 * Checks the one place through which dialogs and file choosers are run, both with scripted answers
 * and with real widgets. A handler, when set, answers instead of the user; ScriptedDialogs
 * installs one for its lifetime and keeps a record of what was shown. The first tests cover how an
 * answer is picked, what happens without one, and how scripts nest. The last two build the file
 * chooser itself and compare its texts and column widths with what the model holds.
 */
#include "platform/DialogService.h"
#include "support/ScriptedDialogs.h"

#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace vela;
using testsupport::ScriptedDialogs;

namespace {

// None of the three carries Q_OBJECT, so Qt's meta-object sees plain QDialogs and a match by class
// has to rest on C++ type information.
class TBaseForm : public QDialog {};
class TFirstForm : public TBaseForm {};
class TSecondForm : public QDialog {};

}  // namespace

TEST(DialogService, WithoutAHandlerTheDialogRunsModally) {
  // An empty handler means none. The previous one is kept and put back at the end, since the
  // setting is shared by the whole process.
  const TDialogHandler scripted = TDialogService::SetDialogHandler({});
  TFirstForm form;
  // Set up before RunDialog, which blocks: the timer fires only once the dialog's own event loop
  // runs, and then closes it with 7.
  QTimer::singleShot(0, &form, [&form] { form.done(7); });
  EXPECT_EQ(TDialogService::RunDialog(form), 7);
  TDialogService::SetDialogHandler(scripted);
}

TEST(DialogService, AnswersGoByClassTheNewestFirst) {
  ScriptedDialogs dialogs;
  dialogs.On<TBaseForm>([](TBaseForm&) { return 1; });
  dialogs.On<TSecondForm>([](TSecondForm&) { return 2; });
  TFirstForm first;
  TSecondForm second;
  EXPECT_EQ(TDialogService::RunDialog(first), 1);  // by its base class
  EXPECT_EQ(TDialogService::RunDialog(second), 2);
  // The answer for TBaseForm would still fit, but the later one is asked first, so the result
  // changes from 1 to 3.
  dialogs.On<TFirstForm>([](TFirstForm&) { return 3; });
  EXPECT_EQ(TDialogService::RunDialog(first), 3);
  EXPECT_EQ(dialogs.Shown().size(), 3u);
}

TEST(DialogService, AnAnswerMayScriptTheNextWhileItRuns) {
  ScriptedDialogs dialogs;
  int runs = 0;
  // Adding twenty answers from inside one may make the list move its storage, and the running
  // answer with its captures must survive that. The second run returns 2 only if the counter n was
  // kept in the stored answer and not in a copy made for the call.
  dialogs.On<TFirstForm>([&, n = 0](TFirstForm&) mutable {
    ++runs;
    for (int i = 0; i < 20; ++i) dialogs.On<TSecondForm>([](TSecondForm&) { return 2; });
    return ++n;  // its own state is kept from run to run
  });
  TFirstForm form;
  EXPECT_EQ(TDialogService::RunDialog(form), 1);
  EXPECT_EQ(TDialogService::RunDialog(form), 2);
  EXPECT_EQ(runs, 2);
}

TEST(DialogService, AnUnscriptedDialogOrFileChooserFailsTheTest) {
  ScriptedDialogs dialogs;
  TSecondForm form;
  // The macro wants exactly one failure holding the given text. The inner comparison passes, as an
  // unanswered dialog counts as rejected, so the one failure is the script's own.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(TDialogService::RunDialog(form), QDialog::Rejected), "unexpected dialog");
  // An answer for opening does not serve for saving: the save chooser still fails the test and
  // returns an empty name, as if cancelled.
  dialogs.OnOpenFile([](const TFileRequest&) { return QStringLiteral("a.vlq"); });
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(TDialogService::ChooseSaveFile(nullptr, "x", "*.vlq").isEmpty()),
                          "unexpected save file chooser");
}

TEST(DialogService, FileChoosersAreAnsweredByKindWithWhatTheyOffer) {
  ScriptedDialogs dialogs;
  // Each answer echoes parts of its request, so the strings below prove both which kind was asked
  // and what was passed to it.
  dialogs.OnOpenFile([](const TFileRequest& r) { return "open:" + r.start + "|" + r.filter; });
  dialogs.OnSaveFile([](const TFileRequest& r) { return "save:" + r.start + "|" + r.caption; });
  dialogs.OnFolder([](const TFileRequest& r) { return "folder:" + r.start + "|" + r.caption; });
  EXPECT_EQ(TDialogService::ChooseOpenFile(nullptr, "/d", "*.csv"), "open:/d|*.csv");
  EXPECT_EQ(TDialogService::ChooseSaveFile(nullptr, "/d/a", "*.pdf", "P"), "save:/d/a|P");
  EXPECT_EQ(TDialogService::ChooseFolder(nullptr, "/e", "F"), "folder:/e|F");
  ASSERT_EQ(dialogs.FileRequests().size(), 3u);
  EXPECT_EQ(dialogs.FileRequests()[2].kind, TFileChoice::Folder);
}

TEST(DialogService, TheScriptIsUndoneWhenItGoes) {
  ScriptedDialogs outer;
  outer.On<TFirstForm>([](TFirstForm&) { return 1; });
  TFirstForm form;
  {
    // The inner script has to end first; its destruction hands the questions back to the outer
    // one, which then answers 1 again.
    ScriptedDialogs inner;
    inner.On<TFirstForm>([](TFirstForm&) { return 2; });
    EXPECT_EQ(TDialogService::RunDialog(form), 2);
  }
  EXPECT_EQ(TDialogService::RunDialog(form), 1);
}

// Without a handler the chooser lists the dates as the system writes them, not in the
// process's locale (English without a Japanese one installed), and its date column holds them.
TEST(DialogService, TheFileChooserShowsItsDatesInTheSystemsShortFormAndWholly) {
  testsupport::TempDir dir;
  const QString file = QString::fromStdString((dir.Path() / "a.vlq").string());
  // Creates the empty file; the temporary QFile closes it at once. The time is set afterwards
  // through a second handle, since Qt changes file times only on an open file.
  QFile(file).open(QIODevice::WriteOnly);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 17), QTime(21, 51, 43)), QFileDevice::FileModificationTime));
  }
  for (const TFileChoice kind : {TFileChoice::Open, TFileChoice::Save}) {
    const auto dialog =
        TDialogService::MakeFileDialog({kind, nullptr, {}, QString::fromStdString(dir.Path().string()), "*.vlq"});
    // The native dialog has no Qt child widgets, so the lookup of the tree view below depends on
    // this option.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    const QModelIndex folder = view->rootIndex();
    // The model lists the folder in the background, so the rows appear only after events have been
    // processed for a while.
    QTRY_VERIFY(model->rowCount(folder) > 0);
    QModelIndex row;
    // Column 0 holds the name, column 3 the date.
    for (int i = 0; i < model->rowCount(folder); ++i)
      if (model->index(i, 0, folder).data().toString() == "a.vlq") row = model->index(i, 3, folder);
    ASSERT_TRUE(row.isValid());
    const QString shown = row.data().toString();
    // The 43 seconds set above are not shown.
    EXPECT_EQ(shown, QStringLiteral("2026/12/17 21:51"));
    // Only the detail mode shows the tree with its columns; the widths are measured after the
    // window is up.
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The column needs 8 pixels more than the text, so that the view does not cut the date short.
    EXPECT_GE(view->header()->sectionSize(3), view->fontMetrics().horizontalAdvance(shown) + 8);
    testsupport::SaveShot(*dialog, kind == TFileChoice::Open ? "file-open" : "file-save");
  }
}

// The chooser's sizes and types are Japanese, Qt's own words where its translation is
// installed and the same words without it, not the English of the process's locale; every
// column and the side bar hold their texts whole.
TEST(DialogService, TheFileChooserNamesSizesAndTypesInJapaneseAndHoldsThemWhole) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path() / "a.vlq", std::string(475, 'x'));
  // 11600 / 1024 is 11.33, shown as "11.3 KB"; 475 stays below 1024 and is shown in bytes.
  testsupport::WriteFile(dir.Path() / "b.csv", std::string(11600, 'x'));
  testsupport::WriteFile(dir.Path() / "README", "x");
  std::filesystem::create_directories(dir.Path() / "sub");
  for (const bool translated : {false, true}) {
    SCOPED_TRACE(translated ? "with Qt's translation" : "without it");
    // Declared before the dialog so that it outlives it; installTranslator does not take
    // ownership.
    QTranslator translator;
    if (translated) {
      ASSERT_TRUE(translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
      QCoreApplication::installTranslator(&translator);
    }
    const auto dialog =
        TDialogService::MakeFileDialog({TFileChoice::Save, nullptr, {}, QString::fromStdString(dir.Path().string()), "*"});
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    const QModelIndex folder = view->rootIndex();
    // Waits for all four entries, three files and the folder, since they may arrive one after
    // another.
    QTRY_COMPARE(model->rowCount(folder), 4);
    // The type is the extension in capitals before the word for file, or that word alone when
    // there is no extension. A folder has no size.
    const struct {
      const char* name;
      const char* size;
      const char* type;
    } rows[] = {{"a.vlq", "475 バイト", "VLQ ファイル"},
                {"b.csv", "11.3 KB", "CSV ファイル"},
                {"README", "1 バイト", "ファイル"},
                {"sub", "", "ファイルフォルダ"}};
    for (const auto& expected : rows) {
      SCOPED_TRACE(expected.name);
      int found = -1;
      // Rows are found by name, so the test does not depend on the sort order.
      for (int i = 0; i < model->rowCount(folder); ++i)
        if (model->index(i, 0, folder).data().toString() == expected.name) found = i;
      ASSERT_GE(found, 0);
      const QString size = model->index(found, 1, folder).data().toString();
      const QString type = model->index(found, 2, folder).data().toString();
      EXPECT_EQ(size, QString::fromUtf8(expected.size));
      EXPECT_EQ(type, QString::fromUtf8(expected.type));
      EXPECT_GE(view->header()->sectionSize(1), view->fontMetrics().horizontalAdvance(size) + 8);
      EXPECT_GE(view->header()->sectionSize(2), view->fontMetrics().horizontalAdvance(type) + 8);
    }
    // The list shows every column without scrolling sideways.
    EXPECT_LE(view->header()->length(), view->viewport()->width());
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_GT(sidebar->model()->rowCount(), 0);
    // An entry needs room for its icon, its text and 8 pixels more.
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
      const QString text = sidebar->model()->index(row, 0).data().toString();
      EXPECT_GE(sidebar->viewport()->width(),
                sidebar->iconSize().width() + sidebar->fontMetrics().horizontalAdvance(text) + 8)
          << text.toStdString();
    }
    if (translated) testsupport::SaveShot(*dialog, "file-columns");
    // Taken out again so that later tests see Qt's untranslated words.
    QCoreApplication::removeTranslator(&translator);
  }
}
