// Screen font faces and the faces they are drawn with.
#include "platform/Fonts.h"

#include "platform/Sjis.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vela {

namespace {

// Lists and makes fonts under the Windows face names while drawing with substitute faces. One
// table serves two uses: InstallFontSubstitutions hands it to Qt, so that a QFont can keep the
// Windows name, and ScreenFaceOf reads it for the QFontDatabase queries, which are asked about the
// substitute itself. Face names enter and leave as Shift-JIS and are converted to QString for Qt.
struct Substitution {
  const char* windowsName;  // UTF-8
  const char* screenFace;
};

// Proportional faces map to the proportional IPA faces, fixed-pitch ones to the fixed ones.
constexpr Substitution kSubstitutions[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"ＭＳ 明朝", "IPAMincho"},
    {"MS UI Gothic", "IPAPGothic"},   {"MS PGothic", "IPAPGothic"},
    {"MS Gothic", "IPAGothic"},       {"MS PMincho", "IPAPMincho"},
    {"MS Mincho", "IPAMincho"},       {"MS Sans Serif", "IPAPGothic"},
};

// The match is exact, letter case included; a face outside the table comes back unchanged.
QString ScreenFaceOf(const QString& face) {
  for (const auto& s : kSubstitutions)
    if (face == QString::fromUtf8(s.windowsName)) return QString::fromLatin1(s.screenFace);
  return face;
}

}  // namespace

void InstallFontSubstitutions() {
  // The static initializer runs once, so repeated calls do not append the substitutes again.
  static const bool done = [] {
    for (const auto& s : kSubstitutions)
      QFont::insertSubstitution(QString::fromUtf8(s.windowsName), QString::fromLatin1(s.screenFace));
    return true;
  }();
  (void)done;
}

const QStringList& SubstitutedFaceNames() {
  static const QStringList names = [] {
    QStringList l;
    for (const auto& s : kSubstitutions) l << QString::fromUtf8(s.windowsName);
    return l;
  }();
  return names;
}

std::vector<ScreenFace> ScreenFontFaces() {
  InstallFontSubstitutions();
  std::vector<ScreenFace> faces;
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families) {
    if (QFontDatabase::isPrivateFamily(f)) continue;
    // A family whose name has no Shift-JIS form is left out, since callers get names in that
    // encoding.
    auto sjis = QStringToSjisChecked(f);
    if (!sjis || sjis->empty()) continue;
    faces.push_back({*sjis, QFontDatabase::isScalable(f)});
  }
  for (const QString& w : SubstitutedFaceNames()) {
    // An installed Windows face was already added by the loop above.
    if (families.contains(w)) continue;
    const QString screen = ScreenFaceOf(w);
    if (!families.contains(screen)) continue;
    // Scalability is asked of the substitute, because the Windows name is no installed family
    // here.
    faces.push_back({SjisFromUtf8(w.toStdString()), QFontDatabase::isScalable(screen)});
  }
  return faces;
}

bool FaceIsScalable(std::string_view sjisFace) {
  InstallFontSubstitutions();
  const QString f = ScreenFaceOf(SjisToQString(sjisFace));
  return QFontDatabase::families().contains(f) && QFontDatabase::isScalable(f);
}

// Empty both for a face that is not installed and for a scalable one.
std::vector<int> FaceBitmapPointSizes(std::string_view sjisFace) {
  const QString f = ScreenFaceOf(SjisToQString(sjisFace));
  if (!QFontDatabase::families().contains(f) || QFontDatabase::isScalable(f)) return {};
  std::vector<int> sizes;
  for (int s : QFontDatabase::pointSizes(f)) sizes.push_back(s);
  return sizes;
}

QFont MakeFont(std::string_view sjisFace, int points, int resolution) {
  InstallFontSubstitutions();
  QFont font(SjisToQString(sjisFace));
  // A point is 1/72 inch: 10 points at 96 per inch is 13.33, so 13 pixels. In the default rounding
  // mode a half goes to the even number: 3 points at 108 is 4.5, so 4.
  const double px = std::nearbyint(static_cast<double>(points) * resolution / 72.0);
  // Qt accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, static_cast<int>(px)));
  return font;
}

int ScreenPixelsPerInchY() {
  if (auto* screen = QGuiApplication::primaryScreen())
    return std::max(1, static_cast<int>(std::lround(screen->logicalDotsPerInchY())));
  // Used when there is no primary screen.
  return 96;
}

}  // namespace vela
