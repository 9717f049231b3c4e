#pragma once
// Dates and times as day serials counted from 1899-12-30 (the fraction is the time of day),
// their texts by a format string and the parsing of typed short dates, in the manner of the
// run-time library the system was written with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vela {

// Serials of 0001-01-01 and 9999-12-31, the range every routine here accepts.
inline constexpr int kFirstDateSerial = -693593;
inline constexpr int kLastDateSerial = 2958465;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// nullopt for a date outside 0001-01-01..9999-12-31 or a day the month does not have.
std::optional<long double> EncodeDate(int year, int month, int day);
// nullopt for hour > 23, minute or second > 59, msec > 999 or a negative part.
std::optional<long double> EncodeTime(int hour, int minute, int second, int msec);
// Before 1899-12-30 the time counts away from zero: day -1 at 06:00 is -1.25.
long double CombineDateTime(long double date, long double time);

struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  int DayOfWeek = 0;  // 0 Sunday .. 6 Saturday
};
// The time is rounded to the millisecond (a time that rounds to 24:00 is the next day).
// nullopt for NaN, infinities and serials outside the date range.
std::optional<TDateTimeParts> DecodeDateTime(long double serial);

// Format characters (letters in any case; a run counts identical bytes):
//   y/yy two-digit year, yyy/yyyy four digits; m mm month, mmm mmmm month names (minutes
//   when the previous letter token was an h); d dd day, ddd dddd day names, ddddd the short
//   date, dddddd the long date; g the first character of the era name, gg the era name,
//   e ee the year of the era; h hh hour (12-hour when an AM/PM, A/P or AMPM follows before
//   the next h); n nn minutes, s ss seconds, z zzz milliseconds; c the short date and, when
//   the time is not midnight, a blank and the long time; t tt the short or long time;
//   AM/PM and A/P as written in the format, AMPM the regional 午前/午後; "/" the date and
//   ":" the time separator; "..." and '...' literal text; anything else is copied.
// An empty format is "c". nullopt where DecodeDateTime has no date.
std::optional<std::string> FormatDateTime(std::string_view format, long double serial);

// The date in the short date format (no time).
std::optional<std::string> DateToText(long double serial);

// A typed date in the order of the short date format (year, month, day): "2004/5/6",
// "04/05/06" (a year of one or two digits is placed within the century window around
// currentYear), "5/6" (in currentYear). Blanks may stand around the numbers and one date
// separator may follow; nothing else. nullopt for any other text and for dates that do not
// exist.
std::optional<long double> ParseShortDate(std::string_view text, int currentYear);
std::optional<long double> ParseShortDate(std::string_view text);  // in the current year

// The current local date and time as a serial, and the current year.
long double NowSerial();
// A moment (seconds since the epoch) as the local date and time's serial, to the second; 0 when
// it cannot be held.
long double LocalTimeSerial(std::int64_t secondsSinceEpoch);
// The system's short date and short time of a serial, with what stands between them; empty
// when it cannot be formatted.
std::string ShortDateTimeText(long double serial, std::string_view between);
int CurrentYear();

}  // namespace vela
