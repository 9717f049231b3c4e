// The fixed Japanese regional settings.
#include "platform/Regional.h"

#include "platform/Sjis.h"

namespace vela {

namespace {

// Builds the Japanese settings once, with the texts beyond plain ASCII turned from UTF-8 into
// Shift-JIS, and hands them out read-only through Regional().
TRegionalSettings MakeJapanese() {
  TRegionalSettings r;
  r.ShortDateFormat = "yyyy/mm/dd";
  r.LongDateFormat = SjisFromUtf8("yyyy'年'm'月'd'日'");
  r.ShortTimeFormat = "h:mm";
  r.LongTimeFormat = "h:mm:ss";
  r.TimeAMString = SjisFromUtf8("午前");
  r.TimePMString = SjisFromUtf8("午後");
  for (int m = 0; m < 12; ++m) {
    r.ShortMonthNames[m] = std::to_string(m + 1);
    r.LongMonthNames[m] = std::to_string(m + 1) + SjisFromUtf8("月");
  }
  const char* days[7] = {"日", "月", "火", "水", "木", "金", "土"};
  for (int d = 0; d < 7; ++d) {
    r.ShortDayNames[d] = SjisFromUtf8(days[d]);
    r.LongDayNames[d] = SjisFromUtf8(std::string(days[d]) + "曜日");
  }
  r.CurrencyString = "\\";
  // Each era runs until the next entry's first day: 1989-01-07 still falls under the third entry,
  // 1989-01-08 under the fourth. Dates before 1868-01-01 have no entry.
  r.Eras = {{1868, 1, 1, SjisFromUtf8("明治")},
            {1912, 7, 30, SjisFromUtf8("大正")},
            {1926, 12, 25, SjisFromUtf8("昭和")},
            {1989, 1, 8, SjisFromUtf8("平成")},
            {2019, 5, 1, SjisFromUtf8("令和")}};
  return r;
}

}  // namespace

const TRegionalSettings& Regional() {
  static const TRegionalSettings r = MakeJapanese();
  return r;
}

}  // namespace vela
