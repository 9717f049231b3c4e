#pragma once
// Font faces of the screen. Documents keep the Windows face names ("ＭＳ Ｐゴシック" ...);
// on this platform they stay as names and are drawn with the IPA faces.
#include <QFont>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

// Registers the Windows Japanese faces as substitutes of the installed IPA faces.
// Safe to call more than once; every font helper below calls it first.
void InstallFontSubstitutions();

// The Windows face names that have a substitution, as Qt strings.
const QStringList& SubstitutedFaceNames();

// One face of the screen: its name and whether it scales (TrueType-like outlines).
struct ScreenFace {
  std::string name;  // Shift-JIS
  bool trueType = false;
};

// Installed families plus the substituted Windows names; families that code page 932 cannot
// hold are left out (the system could not store them).
std::vector<ScreenFace> ScreenFontFaces();

// True when the face (Shift-JIS) scales freely; a substituted Windows name counts as its
// substitute does.
bool FaceIsScalable(std::string_view sjisFace);

// Point sizes a non-scalable face offers; empty for a scalable or unknown face.
std::vector<int> FaceBitmapPointSizes(std::string_view sjisFace);

// A font of the Shift-JIS face at the point size, set by pixel size = points * resolution / 72
// (halves to even) so that the output resolution is the caller's, not the screen's.
QFont MakeFont(std::string_view sjisFace, int points, int resolution);

// The vertical resolution the controls measure fonts with: the screen's logical dpi, 96 when
// there is no screen.
int ScreenPixelsPerInchY();

}  // namespace vela
