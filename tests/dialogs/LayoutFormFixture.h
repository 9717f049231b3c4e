#pragma once
// A layout designer on a scratch folder with three items, whose file dialog and number dialog
// answer what the test sets, and a layout that uses every band.
#include "data/VelaInfoCtrl.h"
#include "dialogs/ZoLayoutForm.h"
#include "dialogs/ZoPrintEasySetForm.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/MessageService.h"
#include "support/LayoutAnswers.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace layouttest {

using testsupport::SJ;

inline std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline TDBDefRecord Def(const char* utf8, int kind) {
  TDBDefRecord r;
  r.Name = SJ(utf8);
  r.Kind = static_cast<std::int8_t>(kind);
  return r;
}

class LayoutForm : public ::testing::Test {
 protected:
  void SetUp() override {
    items.Defines().SetRecord(0, Def("品名", ckTreeText));
    items.Defines().SetRecord(1, Def("数量", ckNumber));
    items.Defines().SetRecord(2, Def("金額", ckSumNumber));
  }
  // A designer on the folder, answering the file dialog with `name` of `kind`.
  std::unique_ptr<TZoLayoutForm> Designer() {
    auto f = std::make_unique<TZoLayoutForm>();
    f->ReportSheet().SetGridCtrl(&pool);
    f->SetVelaInfo(&info);
    info.ScanLayoutFiles(dir.Path());
    f->SetLayoutFolder(dir.Path(), info.MaxLayoutId());
    f->SetAreaDefinitions(&items, &items);
    dialogs.On<TZoLayoutFileForm>([this](TZoLayoutFileForm& d) { return testsupport::ChooseLayout(d, next); });
    dialogs.On<TZoValueForm>([this](TZoValueForm& d) { return testsupport::EnterValue(d, number); });
    dialogs.On<TZoPrintEasySetForm>([](TZoPrintEasySetForm& c) {
      c.OKBtnClick();
      return c.result();
    });
    return f;
  }
  void Choose(const char* utf8, int kind = 0) { next = {true, SJ(utf8), kind, false}; }
  void Count(QAction* action, int value) {
    number = value;
    action->trigger();
  }
  // A header band, two detail rows and a footer with a page total.
  void Design(TZoLayoutForm& f) {
    Choose("見積");
    ASSERT_TRUE(f.OpenLayoutFile(1));
    Count(f.VMHeaderCount, 2);
    Count(f.VMDetailCount, 2);
    Count(f.VMFooterCount, 1);
    TReportSheet& s = f.ReportSheet();
    s.InputCellText(1, 1, SJ("御見積書"), true);
    s.SetCellString(11, 1, "[" + SJ("品名") + "]");
    s.SetCellString(11, 2, "[" + SJ("数量") + "]");
    s.SetCellString(12, 2, "[" + SJ("金額") + "]");
    s.PageTotalMode = 2;
    s.PageTotalCol = 0;
    s.PageTotalTitle = SJ("頁計");
    s.SetModified(true);
  }
  testsupport::TempDir dir;
  vela::ScriptedMessages messages;
  testsupport::ScriptedDialogs dialogs;
  TGridCtrl pool;
  TSheetCtrl items;
  TVelaInfoCtrl info;
  TLayoutFileChoice next;
  std::optional<long double> number;
};

}  // namespace layouttest
