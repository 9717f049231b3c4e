// Number texts and delimited fields as typed or imported.
#include "foundation/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses arbitrary text as a number and splits it into delimited fields, checking no result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TParsedNumber n = ParseNumberText(text);
  if (n.IsNumber) {
    (void)FloatToPlainText(n.Value);
    (void)RoundByCode(21, n.Value);
    (void)RoundByCode(-13, n.Value);
    (void)TextShowsValue(text, n.Value);
  }
  int pos = 1;
  // Positions count from 1, so the text is used up once pos passes size. The guard allows size + 2
  // calls even if pos stops moving.
  for (int guard = 0; guard <= static_cast<int>(size) + 1 && pos <= static_cast<int>(size); ++guard)
    (void)NextDelimitedField(text, ',', '"', pos);
  (void)QuoteField(text, '"');
  (void)FlattenLineBreaks(text);
  return 0;
}
