#pragma once
// The print layout an installation ships for the document levels of its estimates, a 内訳書:
// a heading and the level's title over ruled column titles, one ruled detail row per record in
// the columns' number formats, a page total on every page, the sheet total at the end and the
// page number at the foot. The sample and the standard template both carry it.
#include <filesystem>
#include <string>

class TGridCtrl;
class TSheetCtrl;

inline constexpr const char* kEstimateLayoutFile = "内訳書.VQM";
inline constexpr int kEstimateLayoutId = 0;
// The standard template's reference levels show and print through a 単価表 of the same shape,
// whose units and prices have the estimate's formats.
inline constexpr const char* kPriceListLayoutFile = "単価表.VQT";
inline constexpr int kPriceListLayoutId = 1;

// Writes the layout into folder for the document area's definitions defs (the sample's items,
// widths from its extents); the layout's styles join grid's pool. False with the reason.
[[nodiscard]] bool WriteEstimateLayout(const std::filesystem::path& folder, TGridCtrl& grid, TSheetCtrl& defs,
                         std::string* errorText = nullptr);

// The 単価表 for the reference area's definitions defs.
[[nodiscard]] bool WritePriceListLayout(const std::filesystem::path& folder, TGridCtrl& grid, TSheetCtrl& defs,
                                        std::string* errorText = nullptr);
