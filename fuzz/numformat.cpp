// Number formats as the format list holds them: arbitrary format texts and values through
// the display engine and the platform's number and date texts.
#include "platform/DateTime.h"
#include "platform/FormatFloat.h"
#include "sheet/SSheetDisplay.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Input: 8 bytes of a double, a kind selector, a flag byte, then the format text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  double d = 0;
  std::memcpy(&d, data, sizeof d);
  static const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15};
  const int kind = kinds[data[8] % (sizeof kinds / sizeof kinds[0])];
  const bool percentView = (data[9] & 1) != 0;
  std::string_view format(reinterpret_cast<const char*>(data + 10), size - 10);
  const long double values[] = {static_cast<long double>(d), 0, -1234.5L, 0.25L, 38843.646L, -0.5L};
  for (long double v : values) {
    (void)FormatCellValue(format, kind, v, format, percentView);
    (void)FormatCellValue(format, 2, v, format, percentView);
    (void)vela::FormatFloat(format, v);
    (void)vela::FormatCurr(format, v);
    (void)vela::FormatDateTime(format, v);
  }
  (void)vela::ParseShortDate(format, 2026);
  return 0;
}
