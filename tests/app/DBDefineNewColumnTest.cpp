// A number column added in the database definition, seen by the user who added it: the window
// stays on the level it showed, the panels stay as they were, and the new column shows its
// values and totals in the number format of the area's number columns, wide enough for them.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildView.h"
#include "document/SampleDocument.h"

#include "DocRoot.h"

#include "dialogs/ZoDBDefineForm.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/PaintSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr int kCost = sfNote + 1;  // data field of the new column H
constexpr int kCostCol = kFixedCols + kCost;

// The dialog run as the user runs it: `edit` works on it, then OK is pressed.
void Drive(ScriptedDialogs& dialogs, const std::function<void(TZoDBDefineForm&)>& edit) {
  dialogs.On<TZoDBDefineForm>([edit](TZoDBDefineForm& d) {
    d.show();
    edit(d);
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("ＯＫ")) QTest::mouseClick(b, Qt::LeftButton);
    return d.result();
  });
}

// Column H 原価, a summed number computed from 金額 and passed up into the owners' rows as 金額 is.
void AddCost(TZoDBDefineForm& d, const char* formula) {
  TSpreadSheet& s = d.Sheet(arMit);
  s.InputCellText(drName, kCost + 1, SJ("原価"), false);
  s.InputCellText(drKind, kCost + 1, SJ("<集計数値>"), false);
  s.InputCellText(drFormula, kCost + 1, formula, false);
  s.InputCellText(drUpper, kCost + 1, "[H]", true);
}

// The numbers painted in the column: its rows, 合計 among them, and its Σ.
std::vector<QString> ColumnNumbers(TDBSheet& sheet, int col) {
  SizeSheet(sheet, 2000, 800);
  const QRect cell = CellPixels(sheet, col, sheet.FixedRows());
  const QRegularExpression number(QStringLiteral("^[-0-9,.*#]+$"));
  std::vector<QString> out;
  for (const TDrawnText& t : RecordTexts(sheet))
    if (number.match(t.Text).hasMatch() && t.Pos.x() + 1 >= cell.left() && t.Pos.x() < cell.right())
      out.push_back(t.Text);
  return out;
}

// What a number too wide for its cell shows instead.
bool Overflows(const QString& text) {
  return text.contains(QLatin1Char('#')) || (!text.isEmpty() && text.count(QLatin1Char('*')) == text.size());
}

// How the reference panel stands when the user opens the definition.
enum class TPanel { Hidden, Shown, BehindStrip };

}  // namespace

// The user stands on 電気設備工事 and adds H 原価 (=F0*0.7): the window stays there, with the
// focus, and the reference panel as it was; in the plain view of the top level (合計 and Σ) and
// of the user's level the new column shows separated whole numbers, none too wide for it, also
// when its totals run to hundreds of millions.
TEST(DBDefineNewColumn, TheUserStaysOnTheLevelAndTheNewColumnShowsItsTotals) {
  struct Case {
    const char* formula;
    TPanel panel;
  };
  const Case cases[] = {{"=F0*0.7", TPanel::Hidden},
                        {"=F0*0.7", TPanel::Shown},
                        {"=F0*0.7", TPanel::BehindStrip},
                        {"=F0*1000", TPanel::Hidden}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.formula) + " panel " + std::to_string(static_cast<int>(k.panel)));
    ScriptedDialogs dialogs;
    docroot::TOpenSample s;
    TMDIChild& w = s.w;
    s.form.show();
    s.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.form));
    TResizeDockPanel* tan = TDocumentView(w).ReferencePanel();
    if (k.panel != TPanel::Hidden) TDocumentView(w).ShowReferencePanel(pmShow, false);
    if (k.panel == TPanel::BehindStrip) tan->SetAutoHide(true);
    const int kQty = kFixedCols + sfQuantity;
    TDBSheet* level = docroot::ShowRowLevels(w, {4}, kQty, 3);  // 電気設備工事
    const int owner = level->OwnerId();
    ASSERT_GT(owner, 0);
    QApplication::processEvents();
    ASSERT_TRUE(level->hasFocus());
    ASSERT_EQ(tan->isVisible(), k.panel != TPanel::Hidden);
    const bool out = tan->IsShownOut();

    Drive(dialogs, [&k](TZoDBDefineForm& d) { AddCost(d, k.formula); });
    s.msgs.Answer(vela::mrYes);  // the period question
    s.msgs.Answer(vela::mrYes);  // register
    ASSERT_TRUE(w.ApplyDBDefine());
    ASSERT_EQ(w.Document().SheetCtrlOf(arMit).GetFieldUpperTotal(kCost), kCost);
    // The dialog closed: the main window is active again.
    s.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.form));
    QApplication::processEvents();

    docroot::ExpectOnCell(w, level, 2, owner, kQty, 3, "after the definition");
    EXPECT_TRUE(level->hasFocus());
    EXPECT_EQ(tan->isVisible(), k.panel != TPanel::Hidden);
    EXPECT_EQ(tan->IsShownOut(), out);

    for (TDBSheet* sheet : {w.LevelSheet(arMit, 1), level}) {
      SCOPED_TRACE(sheet->OwnerId());
      if (sheet->IsLayoutView()) sheet->ReloadLayoutView(false);
      ASSERT_FALSE(sheet->IsLayoutView());
      ASSERT_GT(sheet->ColCount(), kCostCol);
      const std::vector<QString> texts = ColumnNumbers(*sheet, kCostCol);
      ASSERT_FALSE(texts.empty());
      int separated = 0;
      for (const QString& t : texts) {
        EXPECT_FALSE(Overflows(t)) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1Char('.'))) << t.toStdString();
        if (t.contains(QLatin1Char(','))) ++separated;
      }
      EXPECT_GT(separated, 0);
    }
  }
}
