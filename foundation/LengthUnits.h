#pragma once
// Lengths in 0.01 mm (2540 = 1 inch) and their pixel and display forms. Ties round to even.
#include <cstdint>
#include <string>

// Page margins of a sheet or layout when none are set, in 0.01 mm.
constexpr int kDefaultMargin = 500;

int PixelToMmm(int pixels, int dpi);
int MmmToPixel(int value, int dpi);
long double PixelToMmmFloat(long double pixels, int dpi);
long double MmmToPixelFloat(long double value, int dpi);
// A size given for 144 dots per inch, scaled to the device: half away from zero, at least 1.
int ScaleToDpi(int v, int dpi);
int InchToMmm(long double inches);
long double MmmToInch(int value);  // to 0.01 inch
std::string MmmToText(int value, bool inch);
std::string MmmToShortText(int value, bool inch);
int UnitToMmm(bool inch, long double value);
