#pragma once
// The texts a cell shows: its value as plain text, and its value through the number format
// of its style.
#include <string>
#include <string_view>

// Value kinds (one byte per cell): 0 empty, 1 second value only, 2 number, 3 text,
// 4 logical, 5 date, 6 / 7 / 8 / 9 the same as formula results, 13 formula error,
// 14 input kept as typed (shown "!ERROR"), 15 the same shown "!REF".

// Kinds 2, 6 the plain number text; 4, 8 "TRUE" or "FALSE"; 5, 9 the date in the short date
// format (the plain number text for a serial that is no date); 14 "!ERROR"; 15 "!REF";
// every other kind the text.
std::string ValueToText(int kind, long double value, std::string_view text);

// A number format split for the display engine: brackets, "_x" and stray "*" removed
// (Cleaned), and beside it the same text with literal parts blanked (Skeleton, of the same
// length), so that format characters are found only where they are not literal text.
struct TFormatAnalysis {
  std::string Cleaned;
  std::string Skeleton;
  bool VariableDecimals = false;  // ".?" or ".*" present
};
TFormatAnalysis AnalyseNumberFormat(std::string_view format);

// Rewrites the ".?" and ".*" runs for n decimals (n = -1: none of them shown).
void ApplyVariableDecimals(TFormatAnalysis& format, int n);

// The format texts that show a value as it is: empty, the standard name, "General", "@".
bool IsGeneralFormat(std::string_view formatText);
// text is what ValueToText gives a number kind of value: a whole number's own digits.
bool IsWholeNumberText(long double value, std::string_view text);

// The text a cell shows, from the format text of its style, its kind, its value and its
// resolved text. "標準", "General", "@" and the empty format show ValueToText; so does a
// format the value cannot be formatted by. With percentView a numeric format whose
// applicable section holds "%" shows the value times 100.
std::string FormatCellValue(std::string_view formatText, int kind, long double value, std::string_view text,
                            bool percentView);
