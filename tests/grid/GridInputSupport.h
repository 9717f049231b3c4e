#pragma once
// A shown, focused grid that records what the grid hands to a sheet, and QTest helpers that
// drive it in viewport pixels.
#include "GridTestSupport.h"
#include "grid/InplaceEdit.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

struct RecordingGrid : TExtGrid {
  struct Call {
    std::string What;
    int A, B, C;
  };
  std::vector<Call> Calls;
  std::map<std::pair<int, int>, std::string> Texts;  // Shift-JIS, by (real column, record)
  std::vector<std::string> Stored;                    // what each closing store handed over
  int Limit = 0;
  bool RefuseStore = false;
  TGridRect Merged{-1, -1, -1, -1};  // one covered area in the plain view

  std::string GetEditText(int c, int r) override {
    auto it = Texts.find({c, r});
    return it == Texts.end() ? std::string() : it->second;
  }
  bool SetEditText(int c, int r, bool interactive, const std::string& v) override {
    if (!EditorMode()) {
      Stored.push_back(vela::SjisToUtf8(v));
      if (RefuseStore) return false;
    }
    (void)interactive;
    Texts[{c, r}] = v;
    return true;
  }
  int GetEditLimit() override { return Limit; }
  std::string Text(int c, int r) { return vela::SjisToUtf8(GetEditText(c, r)); }
  void SetColsWidth(const TGridRect& r, int w) override {
    Calls.push_back({"cols", r.Left, r.Right, w});
    for (int c = r.Left; c <= r.Right; ++c) StoreColMmmWidth(c, w, true);
  }
  void SetRowsHeight(const TGridRect& r, int h) override {
    Calls.push_back({"rows", r.Top, r.Bottom, h});
    for (int i = r.Top; i <= r.Bottom; ++i) StoreRowMmmHeight(i, h, true);
  }
  void RecordsMoved(int f, int t, int n) override {
    Calls.push_back({"moved", f, t, n});
    TExtGrid::RecordsMoved(f, t, n);
  }
  void RecordsCopied(int f, int t, int n) override { Calls.push_back({"copied", f, t, n}); }
  void ColumnsMoved(int f, int t, int n) override {
    Calls.push_back({"colsmoved", f, t, n});
    TExtGrid::ColumnsMoved(f, t, n);
  }
  void CoveringCellRect(int c, int r, TGridRect& out) const override {
    if (c >= Merged.Left && c <= Merged.Right && r >= Merged.Top && r <= Merged.Bottom)
      out = Merged;
    else
      TExtGrid::CoveringCellRect(c, r, out);
  }
  QWidget* Port() { return viewport(); }
};

// Columns 0 and 1 are 38 px, column 2 hidden; data columns 76 px from x = 76. Row 0 is 20 px,
// row 1 23 px, row 2 hidden; records 23 px from y = 43.
constexpr int kX0 = 76, kW = 76, kY0 = 43, kH = 23;
inline int ColX(int c) { return kX0 + (c - 3) * kW; }  // left edge of a data column
inline int RowY(int r) { return kY0 + (r - 3) * kH; }  // top edge of a data record
inline QPoint CellPt(int c, int r) { return {ColX(c) + kW / 2, RowY(r) + kH / 2}; }

inline void ShowGrid(RecordingGrid& g, int w = 600, int h = 400) {
  g.SetBorderStyle(TBorderStyle::bsNone);
  g.SetRowSideDrawing(1);
  g.resize(w, h);
  g.show();
  g.activateWindow();
  (void)QTest::qWaitForWindowActive(&g);
  g.setFocus();
  QApplication::processEvents();
  g.UpdateScrollRange();
}

inline void Press(RecordingGrid& g, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::mousePress(g.Port(), Qt::LeftButton, m, p);
}
inline void Release(RecordingGrid& g, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::mouseRelease(g.Port(), Qt::LeftButton, m, p);
}
inline void Move(RecordingGrid& g, QPoint p) { QTest::mouseMove(g.Port(), p); }
inline void Click(RecordingGrid& g, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::mouseClick(g.Port(), Qt::LeftButton, m, p);
}
// A key to whatever has the focus, then the posted events.
inline void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QWidget* w = QApplication::focusWidget();
  QTest::keyClick(w, k, m);
  QApplication::processEvents();
}
inline void Type(const char* utf8) {
  QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(utf8));
  QApplication::processEvents();
}
