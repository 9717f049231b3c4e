#include "platform/Fonts.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace vela {

void InstallFontSubstitutes() {
  struct Face {
    const char* windows;  // UTF-8
    const char* installed;
  };
  static const Face kFaces[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"ＭＳ 明朝", "IPAMincho"},
      {"MS PGothic", "IPAPGothic"},       {"MS Gothic", "IPAGothic"},
      {"MS PMincho", "IPAPMincho"},       {"MS Mincho", "IPAMincho"},
      {"MS UI Gothic", "IPAPGothic"},     {"MS Sans Serif", "IPAPGothic"},
  };
  for (const Face& f : kFaces) {
    const QString name = QString::fromUtf8(f.windows);
    const QString sub = QString::fromUtf8(f.installed);
    // Qt keeps the names lower-cased.
    if (!QFont::substitutes(name).contains(sub, Qt::CaseInsensitive)) QFont::insertSubstitution(name, sub);
  }
}

}  // namespace vela
