// The 内訳書 layout is designed on a print-layout sheet the way the layout designer designs one,
// and saved through the sheet's own layout writer.
#include "document/EstimateLayout.h"

#include "document/SampleDocument.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/Sjis.h"
#include "sheet/ReportSheet.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace fs = std::filesystem;

namespace {


// Justification: low nibble 1 left, 2 centre, 3 right; high nibble 1 centred vertically.
constexpr std::uint8_t kLeft = 0x11, kCentre = 0x12, kRight = 0x13;
constexpr std::uint8_t kThin = 18, kThick = 38;
constexpr std::uint8_t kBold = 1;

struct TLayoutColumn {
  int Field;
  const char* Title;
  const char* Format;  // nullptr: 標準
  std::uint8_t Justify;
};
// Layout column n shows data field n - 1, so that the layout view keeps the plain view's columns.
const TLayoutColumn kEstimateColumns[] = {
    {sfName, "名称", nullptr, kLeft},       {sfStandard, "規格", nullptr, kLeft},
    {sfQuantity, "数量", "#,##0.*", kRight}, {sfUnit, "単位", nullptr, kCentre},
    {sfUnitPrice, "単価", "#,##0", kRight},  {sfAmount, "金額", "#,##0", kRight},
    {sfNote, "備考", nullptr, kLeft},
};
// The unit-price list shows its units and prices as the estimate's levels show theirs.
const TLayoutColumn kPriceListColumns[] = {
    {stName, "名称", nullptr, kLeft},      {stStandard, "規格", nullptr, kLeft}, {stUnit, "単位", nullptr, kCentre},
    {stUnitPrice, "単価", "#,##0", kRight}, {stNote, "備考", nullptr, kLeft},
};

struct TLayoutDesign {
  const char* Heading;
  std::span<const TLayoutColumn> Columns;
  bool Totals;
  int LayoutId;
};
const TLayoutDesign kEstimateDesign = {"内　訳　書", kEstimateColumns, true, kEstimateLayoutId};
const TLayoutDesign kPriceListDesign = {"単　価　表", kPriceListColumns, false, kPriceListLayoutId};

// Band rows of the layout sheet and their heights (0.01 mm).
constexpr int kHeadingRow = 1, kTitleRow = 2, kColumnTitleRow = 3, kDetailRow = 11, kPageRow = 21;
constexpr int kHeadingHeight = 1300, kTitleHeight = 800, kRowHeight = 750, kFooterHeight = 900;
// A4 across (29700) less the side margins, less 1 mm so that the last column's rounded pixel
// edge stays on the page: the columns fill the page's width.
constexpr int kMarginLeft = 1200, kMarginRight = 1000, kMarginTop = 1000, kMarginBottom = 1000;
constexpr int kTableWidth = 29700 - kMarginLeft - kMarginRight - 100;

class TLayoutBuilder {
 public:
  TLayoutBuilder(const TLayoutDesign& design, TGridCtrl& grid, TSheetCtrl& defs)
      : design_(design), columns_(design.Columns), grid_(grid), defs_(defs) {}

  bool Build(const fs::path& file, std::string* errorText) {
    sheet_.SetGridCtrl(&grid_);
    sheet_.DetailSheetCtrl = &defs_;
    sheet_.SetTracking(true);
    sheet_.SetHeaderCount(3);
    sheet_.SetDetailCount(1);
    sheet_.SetFooterCount(1);
    if (!Header() || !Detail() || !Footer()) {
      if (errorText) *errorText = std::string("the ") + design_.Heading + " layout refused a cell: " + refused_;
      return false;
    }
    if (design_.Totals) Totals();
    PageSettings();
    return sheet_.SaveToFile(file, errorText);
  }

 private:
  int Format(const char* text) { return text ? std::max(0, grid_.FormatIndexOf(vela::SjisFromUtf8(text), true)) : 0; }
  int AddStyle(std::uint8_t justify, const char* format = nullptr, std::uint8_t size = 10, std::uint8_t fontStyle = 0) {
    TAttribRecord r = InitAttribRecord();
    r.Justify = justify;
    r.FormatIndex = static_cast<std::uint16_t>(Format(format));
    r.FontSize = size;
    r.FontStyle = fontStyle;
    return grid_.AddAttrib(r);
  }
  // A cell ruled on all four sides; the column titles are shaded and ruled thick above.
  int AddRuledStyle(std::uint8_t justify, const char* format, bool title) {
    TAttribRecord r = grid_.GetAttrib(AddStyle(justify, format, 10, title ? kBold : 0));
    r.LeftLine = r.RightLine = r.BottomLine = kThin;
    r.TopLine = title ? kThick : kThin;
    if (title) r.BackColor = 0xE8E8E8;
    if (justify == kLeft) r.Indent = 100;  // texts 1 mm in from the rule
    return grid_.AddAttrib(r);
  }
  bool Put(int row, int col, const char* utf8, int style) {
    sheet_.SetCellStyle(row, col, true, style);
    if (sheet_.InputCellText(row, col, vela::SjisFromUtf8(utf8), true)) return true;
    refused_ = utf8;
    return false;
  }
  void MergeAcross(int row, int left, int right) { sheet_.MergeCells(TGridRect{left, row, right, row}, false, false); }

  bool Header() {
    sheet_.SetRowMmmHeight(kHeadingRow, kHeadingHeight);
    sheet_.SetRowMmmHeight(kTitleRow, kTitleHeight);
    sheet_.SetRowMmmHeight(kColumnTitleRow, kRowHeight);
    if (!Put(kHeadingRow, 1, design_.Heading, AddStyle(kCentre, nullptr, 16, kBold))) return false;
    MergeAcross(kHeadingRow, 1, LastCol());
    // The level's title: the estimate's on the top level, the owning row's name below it.
    if (!Put(kTitleRow, 1, "=TREE()", AddStyle(kLeft, nullptr, 11, kBold))) return false;
    MergeAcross(kTitleRow, 1, 3);
    // The area's widths in their proportions, widened to the table's width.
    long long areaWidth = 0;
    for (const TLayoutColumn& column : columns_) areaWidth += defs_.GetColExtent(kFixedCols + column.Field);
    int left = kTableWidth;
    for (int c = 1; c <= LastCol(); ++c) {
      const TLayoutColumn& column = columns_[static_cast<std::size_t>(c - 1)];
      const int width = c == LastCol() ? left
                                      : static_cast<int>(defs_.GetColExtent(kFixedCols + column.Field) * kTableWidth /
                                                         std::max<long long>(1, areaWidth));
      left -= width;
      sheet_.SetColMmmWidth(c, width);
      if (!Put(kColumnTitleRow, c, column.Title, AddRuledStyle(kCentre, nullptr, true))) return false;
    }
    return true;
  }
  // Detail cells name their item in brackets; their styles are the level columns' formats.
  bool Detail() {
    sheet_.SetRowMmmHeight(kDetailRow, kRowHeight);
    for (int c = 1; c <= LastCol(); ++c) {
      const TLayoutColumn& column = columns_[static_cast<std::size_t>(c - 1)];
      const std::string item = defs_.GetFieldTitle(column.Field);
      if (item.empty()) {
        refused_ = column.Title;
        return false;
      }
      sheet_.SetCellStyle(kDetailRow, c, true, AddRuledStyle(column.Justify, column.Format, false));
      sheet_.SetCellString(kDetailRow, c, "[" + item + "]");
    }
    return true;
  }
  bool Footer() {
    sheet_.SetRowMmmHeight(kPageRow, kFooterHeight);
    // Its rule closes the table under the page's last row.
    TAttribRecord page = grid_.GetAttrib(AddStyle(kCentre, "\"- \"0\" -\""));
    page.TopLine = kThin;
    if (!Put(kPageRow, 1, "=PAGE()", grid_.AddAttrib(page))) return false;
    MergeAcross(kPageRow, 1, LastCol());
    return true;
  }
  // The titles stand in the name column; every page ends with its amounts, the last with the
  // sheet's total.
  void Totals() {
    sheet_.PageTotalCol = sfName;
    sheet_.SheetTotalCol = sfName;
    sheet_.PageTotalMode = 2;
    sheet_.SheetTotalMode = 1;
    sheet_.PageTotalTitle = vela::SjisFromUtf8("頁　計");
    sheet_.SheetTotalTitle = vela::SjisFromUtf8("合　計");
  }
  // A4 across: the columns fill one page width.
  void PageSettings() {
    sheet_.LayoutFileId = design_.LayoutId;
    sheet_.SetPaperSize(9);
    sheet_.SetPaperOrientation(2);
    sheet_.SetPrintMargins({kMarginLeft, kMarginTop, kMarginRight, kMarginBottom});
  }

  int LastCol() const { return static_cast<int>(columns_.size()); }

  const TLayoutDesign& design_;
  std::span<const TLayoutColumn> columns_;
  TGridCtrl& grid_;
  TSheetCtrl& defs_;
  TReportSheet sheet_;
  std::string refused_;
};

}  // namespace

bool WriteEstimateLayout(const fs::path& folder, TGridCtrl& grid, TSheetCtrl& defs, std::string* errorText) {
  TLayoutBuilder builder(kEstimateDesign, grid, defs);
  return builder.Build(folder / kEstimateLayoutFile, errorText);
}

bool WritePriceListLayout(const fs::path& folder, TGridCtrl& grid, TSheetCtrl& defs, std::string* errorText) {
  TLayoutBuilder builder(kPriceListDesign, grid, defs);
  return builder.Build(folder / kPriceListLayoutFile, errorText);
}
