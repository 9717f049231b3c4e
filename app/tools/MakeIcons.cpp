// velakt3-icons FOLDER: writes the command glyphs as 16 x 16 PNG files <command>.png into
// FOLDER (resources/icons/commands holds what it made).
#include "app/CommandIcons.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (const std::string& name : CommandIconNames()) {
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    if (!CommandIconPicture(name).save(file, "PNG")) {
      std::fprintf(stderr, "%s: %s not written\n", argv[0], qPrintable(file));
      return 1;
    }
  }
  return 0;
}
