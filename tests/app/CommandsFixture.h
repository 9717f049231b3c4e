#pragma once
// The main window with the sample estimate open, for the tests that drive it as a user does:
// its commands, toolbars, status bar, document window events and pop-up menus.
#include "FormSetup.h"
#include "app/CalcMain.h"
#include "document/DocumentPack.h"
#include "app/FormatToolBar.h"
#include "app/MDIChild.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"
#include "controls/StatusProgressBar.h"
#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "grid/ExtGrid.h"
#include "platform/Sjis.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace cmdfix {

using namespace testsupport;
namespace fs = std::filesystem;

inline std::string Utf8(const std::string& sjis) { return vela::SjisToUtf8(sjis); }
inline std::string Sjis(const fs::path& p) { return vela::SjisFromUtf8(p.string()); }
constexpr int kName = kFixedCols + sfName;
constexpr int kQuantity = kFixedCols + sfQuantity;
constexpr int kAmount = kFixedCols + sfAmount;

class Commands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildSample({}); }
  // The sample as docs/SAMPLE.VLQ; `prepare` may change its work folder first.
  static void BuildSample(const std::function<void(const fs::path& work)>& prepare) {
    dir_ = new TempDir;
    std::string error;
    ASSERT_TRUE(BuildSampleWorkFolder(*dir_ / "work", &error)) << error;
    if (prepare) prepare(*dir_ / "work");
    TPackOptions options;
    options.AskOnFileError = false;
    fs::create_directories(*dir_ / "docs");
    ASSERT_EQ(PackWorkFolder(*dir_ / "work", *dir_ / "docs" / "SAMPLE.VLQ", options, &error), TPackResult::Saved)
        << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    app_ = root_ / "App";
    fs::create_directories(app_ / "BIN");
    fs::create_directories(app_ / "MASTER");
    WriteFile(app_ / "BIN" / "velakt3", "");
    form_ = std::make_unique<TMainForm>(Setup());
    form_->resize(1100, 760);
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  // The main window's setup over the fixture's program folder.
  TMainFormSetup Setup() const {
    return formsetup::SetupFor(app_ / "BIN" / "velakt3", root_ / "share");
  }
  void TearDown() override {
    for (QMdiSubWindow* sub : form_->MdiArea()->subWindowList()) sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form_.reset();
  }

  // Opens the sample in a maximized document window.
  TMDIChild& OpenSample() {
    EXPECT_TRUE(form_->OpenDocument(*dir_ / "docs" / "SAMPLE.VLQ"));
    TMDIChild& w = *form_->DocumentWindows().at(0);
    form_->MdiArea()->subWindowList()[0]->showMaximized();
    return w;
  }
  // Opens the sample and shows its top level, the sheet focused.
  TMDIChild& Open() {
    TMDIChild& w = OpenSample();
    w.PageCtrl(arMit)->setCurrentIndex(1);
    w.SetFocusArea(arMit, fkMit);
    w.UpdateCellStatus(usAll, true);  // as the page change does
    w.RootSheet(arMit)->setFocus();
    QApplication::processEvents();
    return w;
  }
  TMainCommands& C() { return *form_->Commands(); }
  TFormatToolBar& F() { return C().Format(); }
  bool On(const char* name) { return C().Action(name)->isEnabled(); }
  std::string Panel(int i) { return form_->StatusBarPanels()->Panel(i).Text; }

  inline static TempDir* dir_ = nullptr;
  TempDir root_;
  fs::path app_;
  std::unique_ptr<TMainForm> form_;
};


inline void SelectRows(TSpreadSheet& s, int first, int last) {
  s.SetCurrentCell(3, first, false, true);
  s.ExtendSelection({0, last, s.ColCount() - 1, last});
}
inline void SelectColumns(TSpreadSheet& s, int first, int last) {
  s.SetCurrentCell(first, 3, false, true);
  s.ExtendSelection({last, 0, last, s.RowCount() - 1});
}
inline void SelectCells(TSpreadSheet& s, int col, int row, int col2, int row2) {
  s.SetCurrentCell(col, row, false, true);
  s.ExtendSelection({col2, row2, col2, row2});
}

// A selection of one kind (TSelectionKind) around records 4 and 5, columns 4 and 5.
inline void SelectKind(TSpreadSheet& s, int kind) {
  if (kind == skCells) SelectCells(s, 4, 4, 5, 5);
  if (kind == skRows) SelectRows(s, 4, 5);
  if (kind == skColumns) SelectColumns(s, 4, 5);
  if (kind == skAll) {
    s.SetCurrentCell(4, 4, false, true);
    s.ExtendSelection({0, 0, 0, 0});
  }
}

// The centre of a record's cell in viewport pixels.
inline QPoint CellCentre(TExtGrid& g, int col, int record) {
  const TPixelRect r = g.RecordRectToPixels({col, record, col, record});
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Typing as the keyboard does, one character a key event (Japanese text too).
inline void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// A cell of a level row as the table holds it (Kind -1 when the record is missing).
inline TBlobCellRecord StoredCell(vela::TTable& t, int id, int field) {
  TBlobCellRecord rec;
  rec.Kind = -1;
  t.First();
  while (!t.Eof()) {
    if (t.FieldByName("ID").AsInteger() == id) {
      rec.Kind = 0;
      ReadCellBlob(t.FieldByName(std::to_string(field)), rec);
      return rec;
    }
    t.Next();
  }
  return rec;
}
inline std::string StoredInput(vela::TTable& t, int id, int field) {
  const TBlobCellRecord rec = StoredCell(t, id, field);
  return rec.Kind == -1 ? "<no record>" : rec.InputText;
}

// The window with the given pop-ups and floating panels drawn over it where they stand, as the
// screen shows them.
inline QImage WithOverlays(QWidget& window, std::initializer_list<QWidget*> overlays) {
  QImage shot = window.grab().toImage();
  QPainter painter(&shot);
  for (QWidget* w : overlays)
    if (w && w->isVisible()) painter.drawPixmap(window.mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab());
  return shot;
}

}  // namespace cmdfix
