// TColor values turned into Qt colours.
#include "controls/Colors.h"

TColor SysColorToRGB(TColor c) {
  if (!(c & 0x80000000u)) return c;
  switch (c & 0xFF) {
    case 5: return 0xFFFFFF;   // window
    case 6: return 0x000000;   // window frame
    case 8: return 0x000000;   // window text
    case 13: return 0x6A240A;  // highlight
    case 14: return 0xFFFFFF;  // highlight text
    case 15: return 0xC0C0C0;  // button face
    case 16: return 0x808080;  // button shadow
    case 17: return 0x808080;  // grey text
    case 20: return 0xFFFFFF;  // button highlight
    case 21: return 0x404040;  // 3D dark shadow
    case 22: return 0xE0E0E0;  // 3D light
    default: return 0xC0C0C0;
  }
}

QColor ToQColor(TColor c) {
  c = SysColorToRGB(c);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
