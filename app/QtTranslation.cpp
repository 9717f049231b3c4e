// Qt's own translations loaded for the Japanese user interface.
#include "app/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

// Makes the translator a child of the application, which must exist by then; until release() the
// unique_ptr deletes one that fails to load or install.
QTranslator* InstallQtTranslation() {
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get()))
    return nullptr;
  return translator.release();
}
