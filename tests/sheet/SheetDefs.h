#pragma once
// Column definitions and layouts for sheet tests.
#include "foundation/LayoutTestSupport.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "support/TestSupport.h"

#include <filesystem>

inline TDBDefRecord Def(int kind, const char* title, const char* formula = "") {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  r.Formula = formula;
  return r;
}

// A layout of one header and one detail band whose first cell shows the item "品名" in style 11.
inline TLayoutContents DetailLayout(int id) {
  TLayoutContents l;
  l.LayoutId = id;
  l.HeaderCount = 1;
  l.DetailCount = 1;
  layouttest::PutDetail(l, 11, 1, "品名", 11);
  return l;
}

// A layout controller that offers layout 5 (one detail field) from a file.
struct LayoutFile {
  testsupport::TempDir dir;
  TLayoutCtrl layout;
  LayoutFile() {
    using namespace layouttest;
    testsupport::WriteFile(dir / "LAYOUT5.VQM", Written(DetailLayout(5)));
    layout.OnGetLayoutName = [this](TLayoutCtrl*, int id, int& revision) -> std::filesystem::path {
      revision = 1;
      return id == 5 ? dir / "LAYOUT5.VQM" : std::filesystem::path();
    };
  }
};
