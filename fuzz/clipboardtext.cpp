// Text that another program left on the clipboard, as a paste takes it.
#include "foundation/ClipboardCtrl.h"
#include "platform/Sjis.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view utf8(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> sjis = vela::ClipboardTextToSjis(utf8);
  if (!sjis) return 0;
  // What is taken is valid code page 932 text whose every LF follows a CR.
  if (!vela::SjisToUtf8Checked(*sjis)) std::abort();
  for (std::size_t i = 0; i < sjis->size(); ++i) {
    if ((*sjis)[i] == '\n' && (i == 0 || (*sjis)[i - 1] != '\r')) std::abort();
  }
  return 0;
}
