// The document information file as the information component reads it.
#include "data/VelaInfoCtrl.h"
#include "foundation/WorkFolderNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TVelaInfoCtrl c;
  // A small catalogue so that level records can be taken.
  for (int id = 0; id < 4; ++id) c.Layouts().AddItem(id, 1, id % 2, "L" + std::to_string(id) + ".VQM");
  TMemoryStream m(std::string(reinterpret_cast<const char*>(data), size));
  if (!c.ReadFromStream(m)) return 0;
  for (int level = 0; level <= kLevelCount + 1; ++level) {  // one past each end of the levels
    const std::int32_t mit = c.GetMitLevelLayout(level);
    const std::int32_t tan = c.GetTanLevelLayout(level);
    if ((mit != -1 && !c.LayoutExists(mit)) || (tan != -1 && !c.LayoutExists(tan))) std::abort();
  }
  // What was read is written and read back to the same values.
  TMemoryStream out;
  c.WriteToStream(out);
  const std::string first = out.Data();
  TVelaInfoCtrl again;
  for (int id = 0; id < 4; ++id) again.Layouts().AddItem(id, 1, id % 2, "L" + std::to_string(id) + ".VQM");
  TMemoryStream in(out.TakeData());
  if (!again.ReadFromStream(in)) std::abort();
  TMemoryStream second;
  again.WriteToStream(second);
  if (second.Data() != first) std::abort();
  return 0;
}
