#include "platform/Fonts.h"

#include <QFont>
#include <gtest/gtest.h>

TEST(Fonts, WindowsFacesAreSubstitutedAdditively) {
  const QString own = QStringLiteral("Vela Test Face");
  QFont::insertSubstitution(QString::fromUtf8("ＭＳ Ｐゴシック"), own);
  vela::InstallFontSubstitutes();
  vela::InstallFontSubstitutes();
  const QStringList subs = QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック"));
  EXPECT_TRUE(subs.contains(own));
  EXPECT_EQ(subs.count(QStringLiteral("IPAPGothic")), 1);
  EXPECT_TRUE(QFont::substitutes(QString::fromUtf8("ＭＳ 明朝")).contains(QStringLiteral("IPAMincho")));
}
