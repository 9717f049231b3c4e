#pragma once
// The row types of a sheet in one table: each code with the names and the caption of its
// command in the two row-type menus (the main window's and the sheet pop-up's), and what the
// type is. The predicates below read the table; nothing else spells a type by its number.
//
//   code  type                     traits              rank
//   0..2  empty, second only, normal (from the cells)
//   3, 4  owner without / with data rows  owner
//   6, 7  linked to a reference / an extended row
//   8, 9  subtotal, with a rate     total (, rate)       1, 2
//  10, 11 middle total, with a rate total (, rate)       3, 4
//  12, 13 grand total, with a rate  total, grand (, rate) 5, 6
//  15     the tree's root
//
// A total sums the rows above it up to the last total of an equal or higher rank; a summation
// start bounds it too unless it is a grand total. A level record's ATTR holds the row flags
// (TRowAddFlags) × 256 + the code.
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

// The flags a row carries beside its type: a summation start, a row no total adds, a page break.
enum TRowAddFlags : std::uint8_t { raBreak = 1, raNoSum = 2, raLF = 0x10 };

// What a row type is. A grand total sums across summation start rows, which bound the others.
enum TRowTrait : unsigned { rfOwner = 1, rfTotal = 2, rfRate = 4, rfGrand = 8 };
using TRowTraits = TFlags<TRowTrait>;
constexpr TRowTraits operator|(TRowTrait a, TRowTrait b) { return TRowTraits(a) | b; }

struct TRowTypeInfo {
  TRowType Code;
  TRowTraits Traits;
  // A total's rank: a total's summed range starts after the last total of an equal or higher
  // rank above it (0 for the rows that are no total).
  int Rank = 0;
  // Without a command no menu offers the type.
  const char* Command = nullptr;    // the main window's command
  const char* PopupItem = nullptr;  // the sheet pop-up's item
  const char* Caption = nullptr;    // of both (UTF-8)
};

// In code order; the menus list the commands in this order, a separator before the totals.
inline constexpr TRowTypeInfo kRowTypes[] = {
    {rtEmpty, {}},
    {rtSecondOnly, {}},
    {rtNormal, {}, 0, "AcNormalRow", "VPNormalRow", "通常行に戻す(&N)"},
    {rtLowerEmpty, rfOwner},
    {rtLowerData, rfOwner},
    {rtLinkTan, {}},
    {rtLinkSyn, {}},
    {rtSubTotal, rfTotal, 1, "AcSubTotalRow", "VPSubTotalRow", "小計行の設定(&S)"},
    {rtSubPercent, rfTotal | rfRate, 2, "AcSubPercentRow", "VPSubPercentRow", "小計行(掛率指定)の設定(&B)..."},
    {rtTotal, rfTotal, 3, "AcTotalRow", "VPTotalRow", "中計行の設定(&T)"},
    {rtPercent, rfTotal | rfRate, 4, "AcPercentRow", "VPPercentRow", "中計行(掛率指定)の設定(&O)..."},
    {rtAllTotal, rfTotal | rfGrand, 5, "AcAllTotalRow", "VPAllTotalRow", "大計行の設定(&G)"},
    {rtAllPercent, rfTotal | rfRate | rfGrand, 6, "AcAllPercentRow", "VPAllPercentRow", "大計行(掛率指定)の設定(&A)..."},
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

// The commands that set a row's flags (0 clears them), after the row types in both menus.
struct TRowFlagInfo {
  int Flags;
  const char* Command;
  const char* PopupItem;
  const char* Caption;  // UTF-8
};
inline constexpr TRowFlagInfo kRowFlagCommands[] = {
    {0, "AcAddDefaultRow", "VPAddDefaultRow", "追加属性の解除(&D)"},
    {raBreak, "AcAddBreakRow", "VPAddBreakRow", "集計開始行の指定(&R)"},
    {raNoSum, "AcAddNoSumRow", "VPAddNoSumRow", "未加算行の指定(&U)"},
    {raLF, "AcAddLFRow", "VPAddLFRow", "改ページ行の指定(&P)"},
};

// The traits of every byte code, from the table (codes it lacks have none).
inline constexpr std::array<TRowTraits, 256> kRowTraitsByCode = [] {
  std::array<TRowTraits, 256> traits{};
  for (const TRowTypeInfo& t : kRowTypes) traits[t.Code] = t.Traits;
  return traits;
}();

// The rank of every byte code, and one past the highest rank, for arrays indexed by rank.
inline constexpr std::array<int, 256> kTotalRankByCode = [] {
  std::array<int, 256> ranks{};
  for (const TRowTypeInfo& t : kRowTypes) ranks[t.Code] = t.Rank;
  return ranks;
}();
inline constexpr int kTotalRankCount = [] {
  int count = 1;
  for (const TRowTypeInfo& t : kRowTypes) count = t.Rank >= count ? t.Rank + 1 : count;
  return count;
}();
static_assert([] {
  for (const TRowTypeInfo& t : kRowTypes)
    if ((t.Rank > 0) != t.Traits.Has(rfTotal)) return false;
  return true;
}(), "every total has a rank, and no other row");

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
inline int TotalRank(int type) {
  return type >= 0 && type < static_cast<int>(kTotalRankByCode.size()) ? kTotalRankByCode[static_cast<std::size_t>(type)] : 0;
}
// The types a sheet row can carry: every code up to the last total (the root is the tree's).
inline bool IsSheetRowType(int type) { return type >= 0 && type <= rtAllPercent; }

// The trees show a node by the image of its row type; an owner row whose node is open shows
// image 5, a code no row type takes.
constexpr int kOpenOwnerImage = 5;
// An image of a node that stands for a level: an owner row, open or not, or the root.
inline bool IsLevelImage(int image) {
  return IsOwnerRowType(image) || image == kOpenOwnerImage || image == rtRoot;
}
