// The ini reader on arbitrary bytes: it may not throw, and what it writes reads back to the
// same text.
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vela::TIniFile ini("/nonexistent/fuzz.ini");
  ini.SetText(std::string(reinterpret_cast<const char*>(data), size));
  const std::string once = ini.Text();
  for (const auto& key : ini.ReadSection("HISTORY")) (void)ini.ReadInteger("HISTORY", key, 0);
  (void)ini.WriteString("HISTORY", "Count", "1");  // a refusal is an outcome like any other here
  vela::TIniFile again("/nonexistent/fuzz.ini");
  again.SetText(once);
  if (again.Text() != once) std::abort();
  return 0;
}
