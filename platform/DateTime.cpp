// Day serials, their texts by format and the parsing of typed dates.
#include "platform/DateTime.h"

#include "platform/Regional.h"
#include "platform/Sjis.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace vela {

namespace {

// Converts between calendar dates and day serials, where the whole part counts days from
// 1899-12-30 and the fraction is the time of day. EncodeDate, EncodeTime and CombineDateTime build
// a serial; DecodeDateTime splits one into parts, which TDateTimeWriter turns into text by a
// format. ParseShortDate goes the other way, from typed text through TDateScanner to EncodeDate.
// Separators, names, eras and default formats come from Regional(), so the same serial can give
// different texts under different settings. A value out of range comes back as an empty optional
// rather than an exception.
constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr int kUnixEpochSerial = 25569;  // 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is taken to start in March, so January and February belong to the year before and the
  // leap day falls at its very end.
  y -= m <= 2;
  // An era is 400 years, or 146097 days, after which the calendar repeats. Taking off 399 first
  // makes the division round down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31, May gives (153
  // * 2 + 2) / 5 = 61.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01 itself the era is 4 and doe
  // 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where without it the result would be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Undoes the month formula of DaysFromCivil: day 30 gives 152 / 153 = 0, March, and day 31 gives
  // 157 / 153 = 1, April.
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get their own year back here.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days for a month that does not exist lets EncodeDate refuse it by its day test alone.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::optional<long double> EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return static_cast<long double>(DaysFromCivil(year, month, day) + kUnixEpochSerial);
}

std::optional<long double> EncodeTime(int hour, int minute, int second, int msec) {
  // A leap second, 60, is refused too, so callers with a system time bring it down to 59 first.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return std::nullopt;
  // Counted in whole milliseconds so that there is a single division: 12:00 is 43200000 / 86400000
  // = 0.5.
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
  return static_cast<long double>(ms) / kMSecsPerDay;
}

long double CombineDateTime(long double date, long double time) {
  // Before serial 0 the fraction counts away from zero: day -1 at 06:00 is -1.25, not -0.75.
  // DecodeDateTime reads it back the same way.
  return date < 0 ? date - time : date + time;
}

std::optional<TDateTimeParts> DecodeDateTime(long double serial) {
  // Refuses NaN, infinities and huge values before the cast to an integer. The range is a day too
  // wide on either side; the exact test follows once rounding has settled the day.
  if (!std::isfinite(serial) || serial < kFirstDateSerial - 1 || serial > kLastDateSerial + 1)
    return std::nullopt;
  // The whole serial in milliseconds, rounded as the run time did (to nearest, halves even).
  const auto total = static_cast<std::int64_t>(std::nearbyint(serial * kMSecsPerDay));
  // Division truncates toward zero, which matches CombineDateTime: -1.25 gives day -1 and a
  // remainder of -21600000, made positive below as 06:00. As the total was rounded first, a time
  // just short of midnight carries into the next day and never shows 60 seconds.
  const std::int64_t days = total / kMSecsPerDay;
  std::int64_t ms = total % kMSecsPerDay;
  if (ms < 0) ms = -ms;
  if (days < kFirstDateSerial || days > kLastDateSerial) return std::nullopt;
  TDateTimeParts p;
  CivilFromDays(days - kUnixEpochSerial, p.Year, p.Month, p.Day);
  // Sunday is 0. Serial 0 gives 13 % 7 = 6, serial 1 gives 14 % 7 = 0. The added 7 keeps negative
  // serials from giving a negative index into the day names.
  p.DayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);  // serial 0 was a Saturday
  p.MSec = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.Second = static_cast<int>(ms % 60);
  ms /= 60;
  p.Minute = static_cast<int>(ms % 60);
  p.Hour = static_cast<int>(ms / 60);
  return p;
}

namespace {

// Only s is folded to upper case, so word must be given in capitals. pos must not exceed s.size(),
// or the unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view word) {
  if (s.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = s[pos + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

class TDateTimeWriter {
 public:
  // Keeps a reference to the parts, so they must outlive the writer.
  TDateTimeWriter(const TDateTimeParts& t) : t_(t), reg_(Regional()) {}

  void Append(std::string_view f, int level);
  std::string Text() && { return std::move(out_); }

 private:
  // Pads with zeros but never cuts: 7 in two digits is "07", 123 in one digit is still "123".
  void Number(int n, int digits) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < digits) out_.append(static_cast<std::size_t>(digits) - s.size(), '0');
    out_ += s;
  }
  // Nested formats (short date, long date, times) go two levels deep at most.
  void Nested(std::string_view f, int level) {
    // The limit also ends formats that refer to themselves, such as a short date format containing
    // "c"; deeper levels write nothing.
    if (level < 2) Append(f, level + 1);
  }
  // The era of the date, or -1 before the first one.
  int EraIndex() const {
    // Searches from the back for the latest era already begun, which needs Eras in ascending order
    // of their start dates.
    for (int i = static_cast<int>(reg_.Eras.size()) - 1; i >= 0; --i) {
      const TEra& e = reg_.Eras[static_cast<std::size_t>(i)];
      if (t_.Year > e.Year || (t_.Year == e.Year && (t_.Month > e.Month || (t_.Month == e.Month && t_.Day >= e.Day))))
        return i;
    }
    return -1;
  }
  // True when an AM/PM-style token follows before the next h (quoted text skipped).
  static bool TwelveHourAhead(std::string_view f, std::size_t i) {
    bool quoted = false;
    while (i < f.size()) {
      // The second byte of a Shift-JIS pair can equal a letter such as A or H, so pairs are
      // stepped over whole.
      if (SjisCharLen(f, i) == 2) {
        i += 2;
        continue;
      }
      const char c = f[i];
      if ((c == 'A' || c == 'a') && !quoted)
        return StartsWithNoCase(f, i, "AM/PM") || StartsWithNoCase(f, i, "A/P") || StartsWithNoCase(f, i, "AMPM");
      if ((c == 'H' || c == 'h') && !quoted) return false;
      if (c == '\'' || c == '"') quoted = !quoted;
      ++i;
    }
    return false;
  }

  const TDateTimeParts& t_;
  const TRegionalSettings& reg_;
  std::string out_;
};

void TDateTimeWriter::Append(std::string_view f, int level) {
  // Once set it stays set for the rest of this format, so an hour after the AM/PM token is also on
  // the 12-hour clock. A nested format starts afresh.
  bool twelveHour = false;
  char lastToken = ' ';
  std::size_t i = 0;
  while (i < f.size()) {
    if (SjisCharLen(f, i) == 2) {
      out_.append(f.substr(i, 2));
      i += 2;
      continue;
    }
    const char starter = f[i++];
    char token = starter >= 'a' && starter <= 'z' ? static_cast<char>(starter - 'a' + 'A') : starter;
    if (token >= 'A' && token <= 'Z') {
      // An m whose last letter token was h means minutes: "hh:mm" gives minutes, as the colon
      // leaves lastToken alone, while "yyyy/mm" gives the month.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    // Consumes the rest of a run and returns its length. It compares with starter, not token, so a
    // change of case begins a new run.
    auto count = [&]() {
      int n = 1;
      while (i < f.size() && f[i] == starter) {
        ++n;
        ++i;
      }
      return n;
    };
    switch (token) {
      case 'Y': {
        const int n = count();
        if (n <= 2)
          Number(t_.Year % 100, 2);
        else
          Number(t_.Year, 4);
        break;
      }
      case 'M': {
        const int n = count();
        if (n <= 2)
          Number(t_.Month, n);
        else if (n == 3)
          out_ += reg_.ShortMonthNames[static_cast<std::size_t>(t_.Month - 1)];
        else
          out_ += reg_.LongMonthNames[static_cast<std::size_t>(t_.Month - 1)];
        break;
      }
      case 'D': {
        const int n = count();
        if (n <= 2)
          Number(t_.Day, n);
        else if (n == 3)
          out_ += reg_.ShortDayNames[static_cast<std::size_t>(t_.DayOfWeek)];
        else if (n == 4)
          out_ += reg_.LongDayNames[static_cast<std::size_t>(t_.DayOfWeek)];
        else if (n == 5)
          Nested(reg_.ShortDateFormat, level);
        else
          Nested(reg_.LongDateFormat, level);
        break;
      }
      case 'G': {
        const int n = count();
        const int era = EraIndex();
        if (era >= 0) {
          const std::string& name = reg_.Eras[static_cast<std::size_t>(era)].Name;
          // A single g writes the name's first character, which may be two bytes long; cutting by
          // SjisCharLen keeps it whole.
          out_ += n == 1 ? name.substr(0, SjisCharLen(name, 0)) : name;
        }
        break;
      }
      case 'E': {
        const int n = count();
        const int era = EraIndex();
        // The year an era begins is its year 1: for an era from 2019, 2024 is year 6. Before the
        // first era the calendar year is written.
        const int year = era >= 0 ? t_.Year - reg_.Eras[static_cast<std::size_t>(era)].Year + 1 : t_.Year;
        Number(year, n <= 1 ? 1 : 2);
        break;
      }
      case 'H': {
        const int n = count();
        // count has moved i past the run of h, so the search looks at what follows this token.
        if (TwelveHourAhead(f, i)) twelveHour = true;
        int h = t_.Hour;
        // Hour 0 and hour 12 both show as 12, and 13 shows as 1.
        if (twelveHour) h = h == 0 ? 12 : h > 12 ? h - 12 : h;
        Number(h, n > 2 ? 2 : n);
        break;
      }
      case 'N':
      case 'S':
      case 'Z': {
        const int n = count();
        const int widest = token == 'Z' ? 3 : 2;
        // Milliseconds are a plain number, not a decimal fraction: 7 gives "7" for z and "007" for
        // zzz.
        Number(token == 'N' ? t_.Minute : token == 'S' ? t_.Second : t_.MSec, n > widest ? widest : n);
        break;
      }
      case 'T': {
        const int n = count();
        Nested(n == 1 ? reg_.ShortTimeFormat : reg_.LongTimeFormat, level);
        break;
      }
      case 'C': {
        count();
        Nested(reg_.ShortDateFormat, level);
        // Midnight leaves the time out altogether, and milliseconds alone do not bring it back.
        if (t_.Hour != 0 || t_.Minute != 0 || t_.Second != 0) {
          out_.push_back(' ');
          Nested(reg_.LongTimeFormat, level);
        }
        break;
      }
      case 'A': {
        // i already stands after the letter, so p goes back to it for the word comparisons.
        const std::size_t p = i - 1;
        const bool pm = t_.Hour >= 12;
        if (StartsWithNoCase(f, p, "AM/PM")) {
          // Copied out of the format itself, which keeps its case: "am/pm" gives "pm" in the
          // afternoon.
          out_.append(f.substr(pm ? p + 3 : p, 2));
          i = p + 5;
          twelveHour = true;
        } else if (StartsWithNoCase(f, p, "A/P")) {
          out_.append(f.substr(pm ? p + 2 : p, 1));
          i = p + 3;
          twelveHour = true;
        } else if (StartsWithNoCase(f, p, "AMPM")) {
          out_ += pm ? reg_.TimePMString : reg_.TimeAMString;
          i = p + 4;
          twelveHour = true;
        } else if (StartsWithNoCase(f, p, "AAAA")) {
          // Tested before the three-letter form, which would otherwise match here and leave one a
          // over.
          out_ += reg_.LongDayNames[static_cast<std::size_t>(t_.DayOfWeek)];
          i = p + 4;
        } else if (StartsWithNoCase(f, p, "AAA")) {
          out_ += reg_.ShortDayNames[static_cast<std::size_t>(t_.DayOfWeek)];
          i = p + 3;
        } else {
          out_.push_back(starter);
        }
        break;
      }
      case '/':
        out_.push_back(reg_.DateSeparator);
        break;
      case ':':
        out_.push_back(reg_.TimeSeparator);
        break;
      case '"':
      case '\'': {
        // Quoted text is copied without interpretation, up to the same kind of quote. If that is
        // missing, it runs to the end of the format.
        const std::size_t start = i;
        while (i < f.size() && f[i] != starter) i += SjisCharLen(f, i);
        out_.append(f.substr(start, i - start));
        if (i < f.size()) ++i;
        break;
      }
      default:
        out_.push_back(starter);
        break;
    }
  }
}

}  // namespace

std::optional<std::string> FormatDateTime(std::string_view format, long double serial) {
  const std::optional<TDateTimeParts> parts = DecodeDateTime(serial);
  if (!parts) return std::nullopt;
  TDateTimeWriter w(*parts);
  // An empty format means "c": the short date, then the long time unless it is midnight.
  w.Append(format.empty() ? std::string_view("c") : format, 0);
  return std::move(w).Text();
}

std::optional<std::string> DateToText(long double serial) {
  return FormatDateTime(Regional().ShortDateFormat, serial);
}

namespace {

// Reads the text of a typed date the way the run time's date scanner did.
class TDateScanner {
 public:
  explicit TDateScanner(std::string_view s) : s_(s) {}
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Up to four digits (the scanner stops once the number reaches 1000).
  bool Number(int& n, int& length) {
    // Leading zeros count toward length, so "0024" has length 4 and is not widened as a two-digit
    // year. Stopping at 1000 also keeps n from overflowing on long digit runs.
    Blanks();
    std::size_t i = pos_;
    n = 0;
    while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && n < 1000) n = n * 10 + (s_[i++] - '0');
    if (i == pos_) return false;
    length = static_cast<int>(i - pos_);
    pos_ = i;
    return true;
  }
  bool Char(char c) {
    // The blanks stay skipped even when c is not found.
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ >= s_.size(); }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

enum class TDateOrder { MDY, DMY, YMD };

TDateOrder DateOrderOf(std::string_view format) {
  // The first y, e, m or d in the format decides the order; other characters are passed over.
  for (char c : format) {
    switch (c) {
      case 'y': case 'Y': case 'e': case 'E': return TDateOrder::YMD;
      case 'm': case 'M': return TDateOrder::MDY;
      case 'd': case 'D': return TDateOrder::DMY;
      default: break;
    }
  }
  return TDateOrder::MDY;
}

}  // namespace

namespace {

// currentYear() is asked only for a date without a full year: most texts are no date at all.
template <class TYear>
std::optional<long double> ParseShortDateWith(std::string_view text, const TYear& currentYear) {
  const TRegionalSettings& reg = Regional();
  const TDateOrder order = DateOrderOf(reg.ShortDateFormat);
  TDateScanner sc(text);
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  // Two numbers with the separator between them are the least a date needs, so other texts leave
  // here before the current year is asked for.
  if (!(sc.Number(n1, l1) && sc.Char(reg.DateSeparator) && sc.Number(n2, l2))) return std::nullopt;
  int y = 0, m = 0, d = 0;
  if (sc.Char(reg.DateSeparator)) {
    if (!sc.Number(n3, l3)) return std::nullopt;
    int yearLength = 0;
    switch (order) {
      case TDateOrder::MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
      case TDateOrder::DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
      case TDateOrder::YMD: y = n1; yearLength = l1; m = n2; d = n3; break;
    }
    if (yearLength <= 2) {
      const int window = reg.TwoDigitYearCenturyWindow;
      // The window sets how far back a short year may reach. In 2024 with a window of 50, base is
      // 1974: 80 becomes 1980, while 24 becomes 1924 and then 2024. With a window of 0 the current
      // century is used as it is.
      const int base = currentYear() - window;
      y += base / 100 * 100;
      if (window > 0 && y < base) y += 100;
    }
  } else {
    y = currentYear();
    // With just two numbers, year-first order reads month then day, the same as month-first.
    if (order == TDateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  // One separator after a full date is allowed. After two numbers it cannot be, since a third
  // number was then required above.
  sc.Char(reg.DateSeparator);
  sc.Blanks();
  if (!sc.AtEnd()) return std::nullopt;
  // EncodeDate refuses impossible days such as February 30.
  return EncodeDate(y, m, d);
}

}  // namespace

std::optional<long double> ParseShortDate(std::string_view text, int currentYear) {
  return ParseShortDateWith(text, [currentYear] { return currentYear; });
}

// CurrentYear is passed as a function, so the clock is read only if the text needs it.
std::optional<long double> ParseShortDate(std::string_view text) { return ParseShortDateWith(text, CurrentYear); }

long double NowSerial() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // Taken from the same clock reading as the seconds, so the two belong together.
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  const long double date = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(0);
  // A leap second is held at 59, since EncodeTime would refuse it and value_or would turn the time
  // into midnight.
  const long double time = EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, ms < 0 ? 0 : ms).value_or(0);
  return CombineDateTime(date, time);
}

int CurrentYear() {
  const std::time_t tt = std::time(nullptr);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_year + 1900;
}

long double LocalTimeSerial(std::int64_t secondsSinceEpoch) {
  const std::time_t tt = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm tm{};
  // Zero stands for failure here, both for a time the system cannot convert and for a year outside
  // EncodeDate's range.
  if (!localtime_r(&tt, &tm)) return 0;
  const auto date = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  const auto time = EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, 0);
  return date && time ? CombineDateTime(*date, *time) : 0;
}

std::string ShortDateTimeText(long double serial, std::string_view between) {
  const auto d = FormatDateTime(Regional().ShortDateFormat, serial);
  const auto t = FormatDateTime(Regional().ShortTimeFormat, serial);
  // If either half fails the result is empty, never a lone date or time.
  return d && t ? *d + std::string(between) + *t : std::string();
}

}  // namespace vela
