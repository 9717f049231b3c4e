#pragma once
// The row types of a sheet in one table: each code with the names and the caption of its
// command in the two row-type menus (the main window's and the sheet pop-up's), and what the
// type is. The predicates below read the table.
#include "foundation/Flags.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Row types; 0..2 are derived from the cells, every other type is set and kept.
enum TRowType : std::uint8_t {
  rtEmpty = 0,
  rtSecondOnly = 1,
  rtNormal = 2,
  rtLowerEmpty = 3,
  rtLowerData = 4,
  rtLinkTan = 6,
  rtLinkSyn = 7,
  rtSubTotal = 8,
  rtSubPercent = 9,
  rtTotal = 10,
  rtPercent = 11,
  rtAllTotal = 12,
  rtAllPercent = 13,
  rtRoot = 15,
};

// What a row type is. A grand total sums across summation start rows, which bound the others.
enum TRowTrait : unsigned { rfOwner = 1, rfTotal = 2, rfRate = 4, rfGrand = 8 };
using TRowTraits = TFlags<TRowTrait>;
constexpr TRowTraits operator|(TRowTrait a, TRowTrait b) { return TRowTraits(a) | b; }

struct TRowTypeInfo {
  TRowType Code;
  TRowTraits Traits;
  // Without a command no menu offers the type.
  const char* Command = nullptr;    // the main window's command
  const char* PopupItem = nullptr;  // the sheet pop-up's item
  const char* Caption = nullptr;    // of both (UTF-8)
};

// In code order; the menus list the commands in this order, a separator before the totals.
inline constexpr TRowTypeInfo kRowTypes[] = {
    {rtEmpty, {}},
    {rtSecondOnly, {}},
    {rtNormal, {}, "AcNormalRow", "VPNormalRow", "通常行に戻す(&N)"},
    {rtLowerEmpty, rfOwner},
    {rtLowerData, rfOwner},
    {rtLinkTan, {}},
    {rtLinkSyn, {}},
    {rtSubTotal, rfTotal, "AcSubTotalRow", "VPSubTotalRow", "小計行の設定(&S)"},
    {rtSubPercent, rfTotal | rfRate, "AcSubPercentRow", "VPSubPercentRow", "小計行(掛率指定)の設定(&B)..."},
    {rtTotal, rfTotal, "AcTotalRow", "VPTotalRow", "中計行の設定(&T)"},
    {rtPercent, rfTotal | rfRate, "AcPercentRow", "VPPercentRow", "中計行(掛率指定)の設定(&O)..."},
    {rtAllTotal, rfTotal | rfGrand, "AcAllTotalRow", "VPAllTotalRow", "大計行の設定(&G)"},
    {rtAllPercent, rfTotal | rfRate | rfGrand, "AcAllPercentRow", "VPAllPercentRow", "大計行(掛率指定)の設定(&A)..."},
    {rtRoot, {}},
};

// The types the row-type menus offer, in table order, through `item`; `separator` comes
// between the types before the totals and the totals.
template <typename Item, typename Separator>
void ForEachRowTypeCommand(Item item, Separator separator) {
  bool totals = false;
  for (const TRowTypeInfo& t : kRowTypes) {
    if (!t.Command) continue;
    if (t.Traits.Has(rfTotal) && !totals) {
      totals = true;
      separator();
    }
    item(t);
  }
}

// The traits of every byte code, from the table (codes it lacks have none).
inline constexpr std::array<TRowTraits, 256> kRowTraitsByCode = [] {
  std::array<TRowTraits, 256> traits{};
  for (const TRowTypeInfo& t : kRowTypes) traits[t.Code] = t.Traits;
  return traits;
}();

inline bool HasRowTrait(int type, TRowTrait trait) {
  return type >= 0 && type < static_cast<int>(kRowTraitsByCode.size()) &&
         kRowTraitsByCode[static_cast<std::size_t>(type)].Has(trait);
}
// The total rows, those of them that carry a rate, and the grand totals.
inline bool IsTotalRowType(int type) { return HasRowTrait(type, rfTotal); }
inline bool IsRateRowType(int type) { return HasRowTrait(type, rfRate); }
inline bool IsGrandTotalRowType(int type) { return HasRowTrait(type, rfGrand); }
// The rows that own a lower level (with or without data rows).
inline bool IsOwnerRowType(int type) { return HasRowTrait(type, rfOwner); }
// The types a sheet row can carry: every code up to the last total (the root is the tree's).
inline bool IsSheetRowType(int type) { return type >= 0 && type <= rtAllPercent; }

// The trees show a node by the image of its row type; an owner row whose node is open shows
// image 5, a code no row type takes.
constexpr int kOpenOwnerImage = 5;
// An image of a node that stands for a level: an owner row, open or not, or the root.
inline bool IsLevelImage(int image) {
  return IsOwnerRowType(image) || image == kOpenOwnerImage || image == rtRoot;
}
