/*
 * Checks that installing the font substitutions twice adds each face once and leaves substitutes
 * registered earlier in place.
 */
#include "platform/Fonts.h"

#include <QFont>
#include <QStringList>
#include <gtest/gtest.h>

TEST(Fonts, WindowsFacesAreSubstitutedAdditively) {
  const QString own = QStringLiteral("Vela Test Face");
  QFont::insertSubstitution(QString::fromUtf8("ＭＳ Ｐゴシック"), own);
  vela::InstallFontSubstitutions();
  // The second call must change nothing: the count of 1 below fails if it appended the face again.
  vela::InstallFontSubstitutions();
  const QStringList subs = QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック"));
  EXPECT_TRUE(subs.contains(own, Qt::CaseInsensitive));
  EXPECT_EQ(subs.count(QStringLiteral("ipapgothic")), 1);  // Qt keeps the names lower-cased
  EXPECT_TRUE(QFont::substitutes(QString::fromUtf8("ＭＳ 明朝")).contains(QStringLiteral("IPAMincho"), Qt::CaseInsensitive));
}
