// Lengths in 0.01 mm and their pixel and display forms.
#include "foundation/LengthUnits.h"

#include "platform/NumText.h"

#include <cmath>
#include <cstdlib>

using vela::GeneralFloatText;
using vela::RoundHalfEven;
using vela::RoundHalfEvenToInt;

// Whole-number lengths and pixel counts from the conversions below are rounded here, once, after
// the long double arithmetic.
static int ToInt(long double v) { return static_cast<int>(RoundHalfEvenToInt(v)); }

// A device without a resolution maps every length to 0 rather than dividing by zero.
int PixelToMmm(int pixels, int dpi) { return dpi == 0 ? 0 : ToInt(static_cast<long double>(pixels) * 2540 / dpi); }

// Needs no zero check: dpi is only a factor here, so 0 gives 0.
int MmmToPixel(int value, int dpi) { return ToInt(static_cast<long double>(value) * dpi / 2540); }

long double PixelToMmmFloat(long double pixels, int dpi) { return dpi == 0 ? 0 : pixels * 2540 / dpi; }

long double MmmToPixelFloat(long double value, int dpi) { return value * dpi / 2540; }

// The sign is set aside and restored, so 3 at 72 dpi (1.5) gives 2 and -3 gives -2; a nonzero size
// never vanishes.
int ScaleToDpi(int v, int dpi) {
  if (v == 0) return 0;
  long double m = std::round(static_cast<long double>(dpi) * std::abs(v) / 144);  // half away from zero
  int r = m < 1 ? 1 : static_cast<int>(m);
  return v < 0 ? -r : r;
}

int InchToMmm(long double inches) { return ToInt(inches * 2540); }

// Rounds in hundredths of an inch: 1000 is 39.37 of them, so 0.39.
long double MmmToInch(int value) { return RoundHalfEven(value / 25.4L) / 100; }

// Millimetres keep one decimal: 1234 shows as 12.3, which UnitToMmm turns back into 1230, not
// 1234.
std::string MmmToText(int value, bool inch) {
  if (inch) return GeneralFloatText(MmmToInch(value));
  return GeneralFloatText(RoundHalfEven(value / 10.0L) / 10);
}

// Whole millimetres or tenths of an inch; 1250 is a tie at 12.5 and shows 12.
std::string MmmToShortText(int value, bool inch) {
  if (inch) return GeneralFloatText(RoundHalfEven(value / 254.0L) / 10);
  return vela::IntText(RoundHalfEvenToInt(value / 100.0L));
}

int UnitToMmm(bool inch, long double value) { return inch ? InchToMmm(value) : ToInt(value * 100); }
