#pragma once
// TColor values (0x00BBGGRR; 0x80000000 | index for a system colour) and their Qt colours.
#include "foundation/NumberText.h"

#include <QColor>

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWindowFrame = 0x80000006;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clBtnHighlight = 0x80000014;

// A system colour becomes the current colour for its index (the classic 3D colours); other
// colours stay as they are.
TColor SysColorToRGB(TColor c);

// The Qt colour of a TColor (system colours resolved first).
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
