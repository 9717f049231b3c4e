#pragma once
// The sample estimate that an installation ships: a small interior renovation job with a
// title sheet, three levels of document sheets (種目 / 科目 / 細目 rows of quantity × unit
// price), a reference sheet of unit prices that item rows link to, an overhead rate row and
// total rows. It is made by the program's own classes, the way an estimator's edits make it.
#include <filesystem>
#include <string>

// Columns of the document area (data fields): 品名, 規格, 数量, 単位, 単価, 金額, 備考. 金額 is
// 数量 × 単価 and passes its level total up as the owning row's 金額.
enum : int {
  sfName = 0,
  sfStandard = 1,
  sfQuantity = 2,
  sfUnit = 3,
  sfUnitPrice = 4,
  sfAmount = 5,
  sfNote = 6,
};
// Columns of the reference area: 品名, 規格, 単位, 単価, 備考.
enum : int {
  stName = 0,
  stStandard = 1,
  stUnit = 2,
  stUnitPrice = 3,
  stNote = 4,
};

// What the sample adds up to: 直接工事費, 諸経費 (10 %) and the grand total.
constexpr long double kSampleDirectCost = 783010;
constexpr long double kSampleOverhead = 78301;
constexpr long double kSampleTotal = 861311;

// Fills an empty (or missing) work folder with the sample's tables and side files. Needs a
// QApplication (the level sheets are widgets, never shown). False with the reason when a table
// or file cannot be made.
[[nodiscard]] bool BuildSampleWorkFolder(const std::filesystem::path& workFolder, std::string* errorText = nullptr);

// The standard template's work folder: the sample's settings (columns, formats, rates, the
// 内訳書 layout as every document level's default, the 単価表 as every reference level's) and
// its title sheet's headings, with no rows and none of the sample's texts.
[[nodiscard]] bool BuildStandardTemplateFolder(const std::filesystem::path& workFolder, std::string* errorText = nullptr);

// Builds the sample in a fresh work folder beside target, saves it there as a document file and
// removes the work folder. False with the reason.
[[nodiscard]] bool MakeSampleDocument(const std::filesystem::path& target, std::string* errorText = nullptr);

// The templates a program root ships with, in its TEMPLATE folder: the standard one above, and a
// blank one with no columns.
inline constexpr const char* kStandardTemplateName = "標準見積.VQL";
inline constexpr const char* kBlankTemplateName = "白紙.VQL";
[[nodiscard]] bool MakeSampleTemplates(const std::filesystem::path& folder, std::string* errorText = nullptr);
