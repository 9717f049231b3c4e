// Layout files as the print-layout model, the layout controller, the catalogue and the column
// remap read them.
#include "foundation/LayoutCtrl.h"
#include "foundation/LayoutFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Feeds the same bytes to four readers of layout data: the stream model, the controller, the
// catalogue reader and the column remap. Each one opens its own stream over the bytes, so none
// starts where another stopped. The model must survive a write and a second read, and the output
// of a finished remap must load in the controller, or the run aborts. The field table pairs the
// titles A to J with the indexes 0 to 9.
const TLayoutFields& Fields() {
  static const TLayoutFields f = [] {
    TLayoutFields x;
    x.FindByTitle = [](const std::string& t) { return t.size() == 1 && t[0] >= 'A' && t[0] <= 'J' ? t[0] - 'A' : -1; };
    x.TitleOf = [](int i) -> std::optional<std::string> {
      if (i < 0 || i > 9) return std::nullopt;
      return std::string(1, static_cast<char>('A' + i));
    };
    return x;
  }();
  return f;
}

void Exercise(const TLayoutCtrl& c) {
  // The bounds are fixed and not taken from the layout, so a small or failed layout is also asked
  // about cells it does not have.
  for (int col = 0; col < 66; ++col) {
    (void)c.GetColExtent(col);
    (void)c.GetColFieldLetters(col);
    (void)c.GetFieldCellRect(col, 3);
    (void)c.GetNextInputCell(col, 2);
    (void)c.GetFieldAttrib(col);
    for (int row = 0; row < 20; ++row) {
      (void)c.FindLayoutCell(col, row);
      (void)c.GetLayoutCellStyle(col, row);
    }
  }
  for (int r = 0; r < 10; ++r) {
    (void)c.GetHeaderRowExtent(r);
    (void)c.GetBandRowExtent(r);
    (void)c.GetFooterRowExtent(r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  TLayoutReadOptions o;
  o.Fields = &Fields();
  // The first byte serves twice: as the revision and as the start of the stream.
  o.CatalogueRevision = size > 0 ? data[0] : 0;
  TLayoutContents model;
  {
    TMemoryStream m(bytes);
    if (ReadLayoutStream(m, model, o)) {
      // What was read can always be written and read again.
      TMemoryStream out;
      WriteLayoutStream(out, model, &Fields());
      TMemoryStream again(out.TakeData());
      TLayoutContents second;
      if (!ReadLayoutStream(again, second, o)) std::abort();
    }
  }

  TLayoutCtrl ctrl;
  {
    TMemoryStream m(bytes);
    (void)ctrl.ReadLayout(m);  // arbitrary bytes: damage is expected
    Exercise(ctrl);
  }

  {
    TMemoryStream m(bytes);
    (void)ReadLayoutCatalogueInfo(m);
  }

  TStrokeList log;
  log.Add(6, 0, 2, 1);
  log.Add(6, 2, -1, 1);
  // Either exception is an accepted end of the remap and skips the check of the copy.
  try {
    TMemoryStream src(bytes), dst;
    (void)RemapLayoutStream(src, dst, log);
    // A finished copy is always a well-formed layout.
    TMemoryStream copy(dst.TakeData());
    if (!ctrl.ReadLayout(copy)) std::abort();
  } catch (const EReadError&) {
  } catch (const EWriteError&) {
  }
  return 0;
}
