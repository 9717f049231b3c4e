/*
 * Pins down the conversion between calendar dates and serial numbers, which count days from 30
 * December 1899 and hold the time as the fraction. Formatting by pattern and the parsing of short
 * dates are checked against the same serials. Invalid input shows as an empty optional, which the
 * tests look for before they use a value. Most expectations stand in tables walked by a loop that
 * names the failing case. The parsing table passes a fixed current year, so its serials do not
 * depend on the day of the run.
 */
#include "platform/DateTime.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vela;
using testsupport::SJ;

namespace {

// The time must be valid: the optional is dereferenced unchecked.
long double At(long double date, int h, int n, int s) { return CombineDateTime(date, *EncodeTime(h, n, s, 0)); }

}  // namespace

// 28 February 1900 is 60 and 1 March is 61, so there is no 29 February 1900 in the count. Days of
// the week run from Monday as 1 to Saturday as 6 in these cases.
TEST(DateTime, SerialsRoundTrip) {
  const struct {
    int y, m, d;
    int serial;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 6},   {1899, 12, 29, -1, 5},  {1900, 1, 1, 2, 1},       {1900, 2, 28, 60, 3},
      {1900, 3, 1, 61, 4},    {2000, 1, 1, 36526, 6}, {2000, 2, 29, 36585, 2},  {2004, 5, 6, 38113, 4},
      {2024, 2, 29, 45351, 4}, {1800, 3, 1, -36463, 6}, {1, 1, 1, -693593, 1}, {9999, 12, 31, 2958465, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    auto p = DecodeDateTime(c.serial);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Year, c.y);
    EXPECT_EQ(p->Month, c.m);
    EXPECT_EQ(p->Day, c.d);
    EXPECT_EQ(p->DayOfWeek, c.dayOfWeek) << c.serial;
  }
}

// 1900 and 2100 are divisible by 100 but not by 400, so they have no 29 February; 2000 has one.
TEST(DateTime, InvalidDatesAreRefused) {
  EXPECT_FALSE(EncodeDate(1900, 2, 29));
  EXPECT_FALSE(EncodeDate(2100, 2, 29));
  EXPECT_TRUE(EncodeDate(2000, 2, 29));
  EXPECT_FALSE(EncodeDate(2004, 13, 1));
  EXPECT_FALSE(EncodeDate(2004, 4, 31));
  EXPECT_FALSE(EncodeDate(2004, 1, 0));
  EXPECT_FALSE(EncodeDate(0, 1, 1));
  EXPECT_FALSE(EncodeDate(10000, 1, 1));
  EXPECT_FALSE(EncodeTime(24, 0, 0, 0));
  EXPECT_FALSE(EncodeTime(0, 60, 0, 0));
  EXPECT_FALSE(DecodeDateTime(kLastDateSerial + 1));
  EXPECT_FALSE(DecodeDateTime(kFirstDateSerial - 1));
  // NaN compares false with both limits, so a check for "below or above" alone would let it
  // through.
  EXPECT_FALSE(DecodeDateTime(std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_FALSE(DecodeDateTime(1e300L));
}

TEST(DateTime, TimeIsTheFraction) {
  auto p = DecodeDateTime(At(38113, 15, 30, 5));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Hour, 15);
  EXPECT_EQ(p->Minute, 30);
  EXPECT_EQ(p->Second, 5);
  // Before the epoch the time counts away from zero.
  EXPECT_EQ(CombineDateTime(-1, 0.25L), -1.25L);
  // The whole part picks the day, -1 for 29 December, and .25 is 6:00 on that day. Plain
  // subtraction would give 18:00 on the 28th.
  p = DecodeDateTime(-1.25L);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Day, 29);
  EXPECT_EQ(p->Hour, 6);
  // A time that rounds to 24:00 is the next midnight.
  p = DecodeDateTime(0.999999999999L);
  // The value is about 86 nanoseconds short of midnight, so rounding to milliseconds carries into
  // day 1, 31 December 1899.
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Day, 31);
  EXPECT_EQ(p->Hour, 0);
  EXPECT_EQ(p->MSec, 0);
}

TEST(DateTime, Format) {
  const long double t = At(38843, 15, 30, 5);  // Saturday 2006-05-06 15:30:05
  // "mm" is the month in "yyyy/mm/dd" but the minutes after an hour, as in "hh:mm". "c" drops the
  // time when the serial has no fraction, and an empty format works like "c". The era rows sit on
  // both sides of a change: 32515 is still 昭和64, 32516 already 平成1. Before the first era "g"
  // yields nothing and "e" the plain year.
  const struct {
    const char* format;
    long double value;
    const char* text;  // UTF-8
  } cases[] = {
      {"yyyy/mm/dd", t, "2006/05/06"},
      {"yy/mm/dd", t, "06/05/06"},
      {"y/m/d", t, "06/5/6"},
      {"YYYY-MM-DD", t, "2006-05-06"},
      {"ddddd", t, "2006/05/06"},
      {"dddddd", t, "2006年5月6日"},
      {"ddd dddd", t, "土 土曜日"},
      {"mmm mmmm", t, "5 5月"},
      {"hh:mm", t, "15:30"},
      {"h:m:s", t, "15:30:5"},
      {"hh:nn:ss", t, "15:30:05"},
      {"hh:mm:ss AM/PM", t, "03:30:05 PM"},
      {"h:mm am/pm", t, "3:30 pm"},
      {"h:mm a/p", t, "3:30 p"},
      {"h:mm ampm", t, "3:30 午後"},
      {"h AM/PM", At(38843, 0, 30, 0), "12 AM"},
      {"h \"AM/PM\"", t, "15 AM/PM"},  // quoted: no 12-hour clock
      {"hh:mm", At(38843, 0, 1, 0), "00:01"},
      {"c", t, "2006/05/06 15:30:05"},
      {"c", 38843, "2006/05/06"},
      {"", t, "2006/05/06 15:30:05"},
      {"t tt", t, "15:30 15:30:05"},
      {"'at' hh", t, "at 15"},
      {"yyyy年mm月dd日", t, "2006年05月06日"},  // the trail byte of 年 is "N"
      {"gggee\"年\"mm\"月\"dd\"日\"", t, "平成18年05月06日"},
      {"ge", t, "平18"},
      {"gge", 32515, "昭和64"},
      {"gge", 32516, "平成1"},
      {"ggee", 43585, "平成31"},
      {"ggee", 43586, "令和01"},
      {"gge", -11686, "明治1"},
      {"gge", 9855, "大正15"},
      {"gge", 9856, "昭和1"},
      {"gge", -11687, "1867"},  // before the first era
      {"x:y", t, "x:06"},
  };
  // Formats go in as Shift-JIS and the result is turned back to UTF-8 for the comparison.
  for (const auto& c : cases) {
    auto s = FormatDateTime(SJ(c.format), c.value);
    ASSERT_TRUE(s) << c.format;
    EXPECT_EQ(testsupport::U8(*s), c.text) << c.format;
  }
  // 1e7 lies beyond 2958465, the serial of 31 December 9999.
  EXPECT_FALSE(FormatDateTime("yyyy", 1e7L));
  EXPECT_EQ(DateToText(38113.75L), "2004/05/06");
}

// With 2026 as the current year a two-digit year falls between 1976 and 2075: "76" gives 1976,
// "75" gives 2075. Four digits are taken literally, so "0004" is the year 4. A missing year is the
// current one, and a slash at the end is accepted only after a full date.
TEST(DateTime, ParseShortDate) {
  const struct {
    const char* text;
    long double serial;
  } accepted[] = {
      {"2004/5/6", 38113},  {"2004/05/06", 38113}, {" 2004 / 5 / 6 ", 38113}, {"2004/5/6/", 38113},
      {"5/6", 46148},       {"04/05/06", 38113},   {"99/1/1", 36161},         {"76/1/1", 27760},
      {"75/1/1", 63920},    {"0004/1/1", -692498}, {"0/1/1", 36526},          {"2000/2/29", 36585},
  };
  for (const auto& c : accepted) {
    auto d = ParseShortDate(c.text, 2026);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(*d, c.serial) << c.text;
  }
  const char* refused[] = {"",          "2004",          "2004/",      "2004/5/",   "2004-5-6",
                           "2004/2/30", "2001/2/29",     "2026/13/1",  "2004/0/1",  "2004/5/0",
                           "2/29",      "2004/5/6 10:00", "abc",       "12345/1/1", "2004//5",
                           "1/2/3/4",   "+2004/5/6",     "2004/5/6x"};
  for (const char* t : refused) EXPECT_FALSE(ParseShortDate(t, 2026)) << t;
  // The same text is refused above for 2026; the year passed in decides whether the day exists.
  EXPECT_EQ(ParseShortDate("2/29", 2024), 45351);
  EXPECT_EQ(ParseShortDate("5/6"), EncodeDate(CurrentYear(), 5, 6));
  EXPECT_EQ(ParseShortDate("1/2/03"), ParseShortDate("1/2/03", CurrentYear()));
}

TEST(DateTime, Now) {
  const long double now = NowSerial();
  auto p = DecodeDateTime(now);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Year, CurrentYear());
  // 45000 is a day in March 2023, a lower bound that catches a wrong epoch.
  EXPECT_GT(now, 45000);
}
