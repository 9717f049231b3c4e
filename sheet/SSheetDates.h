#pragma once
// Day serials counted from 1899-12-30 (the fraction is the time of day) and the fixed
// short date format "yyyy/mm/dd" of the regional settings.
#include <optional>
#include <string>
#include <string_view>

struct TDateParts {
  int Year = 0, Month = 0, Day = 0;
};

// Serials of the years 1..9999 only.
std::optional<long double> EncodeDateSerial(int year, int month, int day);
std::optional<TDateParts> DecodeDateSerial(long double serial);
// "yyyy/mm/dd"; nullopt outside the years 1..9999.
std::optional<std::string> ShortDateText(long double serial);
// y/m/d or m/d (the year of now); a year of one or two digits lies within 50 years of now.
std::optional<long double> ParseShortDate(std::string_view text, long double now);
// The local date and time now.
long double NowDateSerial();
