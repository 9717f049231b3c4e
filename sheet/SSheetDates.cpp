/*
 * Converts between civil dates, day serials and short date text. Dates and serials meet in a day
 * count from 1970-01-01, shifted by a fixed offset, and the two checked conversions return nullopt
 * outside the years 1 to 9999. Formatting, parsing and the clock reading all go through these two,
 * so they share one set of limits. Nothing is kept between calls.
 */
#include "sheet/SSheetDates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Day -719162 counted from 1970-01-01, plus 25569.
constexpr long kFirstSerial = -693593;  // 0001-01-01
constexpr long kLastSerial = 2958465;   // 9999-12-31
constexpr long kUnixEpochSerial = 25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years run from March, so the leap day comes last and one formula gives the month lengths: (153
  // * 1 + 2) / 5 = 31 days precede April. 2000-03-01 opens an era of 400 years: 5 * 146097 -
  // 719468 = 11017 days after 1970-01-01.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse, also on March-based years; January and February are moved to the next year at the
// end.
TDateParts CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::optional<long double> EncodeDateSerial(int year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an array index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return std::nullopt;
  return static_cast<long double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                                static_cast<unsigned>(day)) + kUnixEpochSerial);
}

std::optional<TDateParts> DecodeDateSerial(long double serial) {
  if (!std::isfinite(serial)) return std::nullopt;
  // Cuts towards zero: -1.25 belongs to day -1, not -2.
  const long double days = std::trunc(serial);
  if (days < kFirstSerial || days > kLastSerial) return std::nullopt;
  return CivilFromDays(static_cast<long>(days) - kUnixEpochSerial);
}

std::optional<std::string> ShortDateText(long double serial) {
  auto p = DecodeDateSerial(serial);
  if (!p) return std::nullopt;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", p->Year, p->Month, p->Day);
  return std::string(buf);
}

std::optional<long double> ParseShortDate(std::string_view text, long double now) {
  int numbers[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  while (count < 3) {
    skipBlanks();
    int n = 0, len = 0;
    // A fifth digit is read only to be refused below, which also keeps n small.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && len < 5) {
      n = n * 10 + (text[i] - '0');
      ++i;
      ++len;
    }
    if (len == 0 || len > 4) return std::nullopt;
    numbers[count] = n;
    digits[count] = len;
    ++count;
    skipBlanks();
    if (i < text.size() && text[i] == '/') {
      ++i;
      continue;
    }
    break;
  }
  skipBlanks();
  if (i != text.size() || count < 2) return std::nullopt;
  auto today = DecodeDateSerial(now);
  const int thisYear = today ? today->Year : 2000;
  int year, month, day, yearDigits;
  if (count == 3) {
    year = numbers[0];
    month = numbers[1];
    day = numbers[2];
    yearDigits = digits[0];
  } else {
    year = thisYear;
    month = numbers[0];
    day = numbers[1];
    yearDigits = 4;
  }
  // One or two digits land in the hundred years from thisYear - 50. In 2024 the base is 1974: 74
  // gives 1974, while 73 first gives 1973 and is raised to 2073. Three digits are the year itself.
  if (yearDigits <= 2) {
    const int base = thisYear - 50;
    year += base / 100 * 100;
    if (year < base) year += 100;
  }
  return EncodeDateSerial(year, month, day);
}

long double NowDateSerial() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm local{};
  const std::time_t t = ts.tv_sec;
  localtime_r(&t, &local);
  auto date = EncodeDateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const long double seconds = local.tm_hour * 3600.0L + local.tm_min * 60.0L + local.tm_sec +
                              ts.tv_nsec / 1e9L;
  // The time is a fraction of a day: 18:00 adds 64800 / 86400 = 0.75.
  return date.value_or(0) + seconds / 86400.0L;
}
