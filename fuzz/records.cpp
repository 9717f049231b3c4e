// Framed and bare record streams with str16 fields.
#include "foundation/RecordStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the same bytes as framed and then as bare records through one handler, which takes the
// tags 736 to 738 and answers false to others. A read error ends its own pass, so the bare pass
// runs even after a failed framed one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto handle = [](TStream& s, const TRecordHeader& h) {
    switch (h.Tag) {
      case 736: (void)s.ReadStr16(vela::kNameLimit); (void)s.ReadI32(); return true;
      case 737: (void)s.ReadStr16(vela::kFormulaLimit); return true;
      case 738: (void)s.ReadExt(); (void)s.ReadF64(); return true;
      default: return false;
    }
  };
  try {
    TMemoryStream m(bytes);
    ReadFramedRecords(m, handle);
  } catch (const EReadError&) {
  }
  try {
    TMemoryStream m(bytes);
    ReadBareRecords(m, handle);
  } catch (const EReadError&) {
  }
  return 0;
}
