// Readers of the settings side files on arbitrary bytes: column definitions, extents, rates,
// system settings and line lists. None may throw; what one reads must write and read back to
// the same bytes.
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/SideFiles.h"
#include "foundation/SystemCtrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

template <typename Ctrl>
void CheckStable(Ctrl& first, Ctrl& second, bool (Ctrl::*read)(vela::TStream&), bool (Ctrl::*write)(vela::TStream&)) {
  vela::TMemoryStream out1;
  if (!(first.*write)(out1)) std::abort();
  vela::TMemoryStream in(out1.Data());
  if (!(second.*read)(in)) std::abort();
  vela::TMemoryStream out2;
  if (!(second.*write)(out2)) std::abort();
  if (out1.Data() != out2.Data()) std::abort();
}

template <typename Ctrl>
void Run(const std::string& bytes, bool (Ctrl::*read)(vela::TStream&), bool (Ctrl::*write)(vela::TStream&)) {
  Ctrl a, b;
  vela::TMemoryStream m(bytes);
  (a.*read)(m);
  CheckStable(a, b, read, write);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Run(bytes, &TSheetCtrl::ReadDefines, &TSheetCtrl::WriteDefines);
  Run(bytes, &TSheetCtrl::ReadExtents, &TSheetCtrl::WriteExtents);
  Run(bytes, &TGridCtrl::ReadRates, &TGridCtrl::WriteRates);
  Run(bytes, &TSystemCtrl::ReadEnv, &TSystemCtrl::WriteEnv);
  (void)SplitLines(bytes);
  return 0;
}
