// The textured panel's shade-record stream and its "TheData" frame.
#include "controls/PanelShades.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TShadeObjects objects = ReadShadeObjects(bytes);
  // What was read writes back and reads again unchanged (names cut to 255 bytes).
  if (ReadShadeObjects(WriteShadeObjects(objects)) != objects) std::abort();
  (void)ReadShadeObjects(ReadTheData(bytes));
  return 0;
}
