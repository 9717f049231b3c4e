#pragma once
// What one print command prints, filled by the document window's Print, copied into the
// printing window and handed back to the print callback.
#include <cstdint>

struct TPrintParams {
  std::int32_t Target = 0;     // 0 title sheet; 1, 2 document, reference sheets by layout; 3, 4, 5 as lists
  std::int32_t PageMode = 0;   // 0 all pages; 1 a page range; 2 the current sheet
  std::int32_t FirstPage = -1;
  std::int32_t LastPage = -1;
  std::uint8_t SelectedRowsOnly = 0;
  std::uint8_t PrintCurrentSheet = 0;
  std::uint8_t PrintLowerLevels = 0;
  std::uint8_t LevelOrder = 0;
  std::int32_t OwnerID = -1;
  std::uint8_t UseLayout = 0;
  std::uint8_t Recalculated = 0;
  std::int32_t Selection[4] = {0, 0, 0, 0};  // left, top, right, bottom

  // A page range applies only when both ends are above 0.
  bool HasPageRange() const { return FirstPage > 0 && LastPage > 0; }
};
