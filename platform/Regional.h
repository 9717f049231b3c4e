#pragma once
// The regional settings the system reads: fixed Japanese defaults, held here and nowhere else.
#include <array>
#include <string>
#include <vector>

namespace vela {

// An era of the Japanese calendar and the day it began.
struct TEra {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  std::string Name;  // Shift-JIS, e.g. "平成"
};

struct TRegionalSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  // Format texts are Shift-JIS in the date-time format syntax.
  std::string ShortDateFormat;  // "yyyy/mm/dd"
  std::string LongDateFormat;   // "yyyy'年'm'月'd'日'"
  std::string ShortTimeFormat;  // "h:mm"
  std::string LongTimeFormat;   // "h:mm:ss"
  std::string TimeAMString;     // "午前"
  std::string TimePMString;     // "午後"
  std::array<std::string, 12> ShortMonthNames;  // "1" .. "12"
  std::array<std::string, 12> LongMonthNames;   // "1月" .. "12月"
  std::array<std::string, 7> ShortDayNames;     // Sunday first: "日" ..
  std::array<std::string, 7> LongDayNames;      // "日曜日" ..
  // Currency: the yen sign (the single byte 0x5C in code page 932) in front, no decimals.
  std::string CurrencyString;
  int CurrencyFormat = 0;    // 0: "\1"
  int NegCurrFormat = 1;     // 1: "-\1"
  int CurrencyDecimals = 0;
  // A two-digit year of a typed date lies within this many years before the current year
  // or after it (so "99" is 1999 and "04" is 2004 in 2026).
  int TwoDigitYearCenturyWindow = 50;
  std::vector<TEra> Eras;  // oldest first
};

// The one instance.
const TRegionalSettings& Regional();

}  // namespace vela
