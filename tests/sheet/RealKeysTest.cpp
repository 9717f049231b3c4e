// Typing into a shown sheet with real key events from an X server: xdotool types fifty cells
// without a pause between keys, and every cell must hold exactly what was typed. Runs only under
// scripts/with-x-server (ctest real_keys); elsewhere it is skipped.
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCells = 50;
constexpr int kFirst = 3;  // the first row Enter steps down from one by one

// A different text per cell, of letters (both cases), digits and spaces.
std::string CellText(int i) {
  static const char* const words[] = {"KILLCAL", "Q4Z", "abc def", "Wiring 12", "x", "ZZtop 7 q"};
  return std::string(words[i % 6]) + std::to_string(i);
}

// Types each text and Enter ("\r": xdotool types "\n" as no key the sheet knows) in one go.
QStringList TypeCommand(const std::vector<std::string>& texts, int delay) {
  QString typed;
  for (const std::string& t : texts) typed += QString::fromStdString(t) + u'\r';
  return {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delay), typed};
}

bool RealX() { return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("VELA_REAL_X"); }
#define SKIP_WITHOUT_X() \
  if (!RealX()) GTEST_SKIP() << "needs an X server: run through scripts/with-x-server (ctest -R real_keys)"

// A sheet of six columns in the window, one fixed row and column.
TSpreadSheet* AddSheet(QWidget& window, int rows) {
  auto* sheet = new TSpreadSheet;
  sheet->setParent(&window);
  sheet->SetColCount(6);
  sheet->SetRowCount(rows);
  sheet->SetFixedRows(1);
  sheet->SetFixedCols(1);
  return sheet;
}

TEST(RealKeys, FiftyCellsTypedWithoutPausesHoldExactlyWhatWasTyped) {
  SKIP_WITHOUT_X();
  QWidget window;
  window.setWindowTitle(QStringLiteral("real keys"));
  TSpreadSheet* sheet = AddSheet(window, kFirst + kCells + 5);
  sheet->SetEnterKeyDown(true);
  window.resize(600, 400);
  sheet->setGeometry(0, 0, 600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000)) << "the window was not activated";
  sheet->setFocus();
  // A first cell, typed with pauses, shows that keys reach the window before the fast typing starts.
  sheet->SetCurrentCell(4, kFirst, true, true);
  ASSERT_TRUE(testsupport::RunXdotool(TypeCommand({"ready"}, 50)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->GetCellInputText(kFirst, 4) == "ready" && !sheet->EditorMode(); }, 10000))
      << "the keys did not reach the window";

  std::vector<std::string> texts;
  for (int i = 0; i < kCells; ++i) texts.push_back(CellText(i));
  sheet->SetCurrentCell(2, kFirst, true, true);
  ASSERT_TRUE(testsupport::RunXdotool(TypeCommand(texts, 0))) << "xdotool failed or did not finish";
  // The last keys may still be on their way from the server.
  (void)QTest::qWaitFor([&] { return !sheet->EditorMode() && sheet->CurrentCell().Top == kFirst + kCells; }, 10000);
  QApplication::processEvents();
  for (int i = 0; i < kCells; ++i)
    EXPECT_EQ(vela::SjisToUtf8(sheet->GetCellInputText(kFirst + i, 2)), texts[static_cast<std::size_t>(i)])
        << "row " << kFirst + i;
  EXPECT_EQ(sheet->CurrentCell().Top, kFirst + kCells);
}

// Tab and Shift+Tab typed without pauses keep the focus in a sheet with goTabs, though another
// control of the window would take it next: each text lands in the cell it was typed into.
TEST(RealKeys, TabAndShiftTabMoveAlongTheRowAndKeepTheFocus) {
  SKIP_WITHOUT_X();
  QWidget window;
  window.setWindowTitle(QStringLiteral("real tabs"));
  TSpreadSheet* sheet = AddSheet(window, 10);
  sheet->SetOptions(sheet->Options().With(goTabs));
  auto* next = new QLineEdit(&window);  // where Tab would take the focus
  window.resize(600, 440);
  sheet->setGeometry(0, 0, 600, 400);
  next->setGeometry(0, 410, 200, 24);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000)) << "the window was not activated";
  sheet->setFocus();
  sheet->SetCurrentCell(2, 3, true, true);
  ASSERT_TRUE(testsupport::RunXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("11\t22\t33")}));
  ASSERT_TRUE(testsupport::RunXdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("shift+Tab")}));
  ASSERT_TRUE(testsupport::RunXdotool(TypeCommand({"44"}, 0)));
  (void)QTest::qWaitFor([&] { return sheet->GetCellInputText(3, 3) == "44" && !sheet->EditorMode(); }, 10000);
  QApplication::processEvents();
  EXPECT_EQ(sheet->GetCellInputText(3, 2), "11");
  EXPECT_EQ(sheet->GetCellInputText(3, 3), "44");
  EXPECT_EQ(sheet->GetCellInputText(3, 4), "33");
  EXPECT_EQ(sheet->CurrentCell().Left, 4);  // Enter moved on to the right
  EXPECT_FALSE(next->hasFocus());
}

}  // namespace
