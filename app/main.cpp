// The program's entry: the application, its fonts and translations, and the main window.
#include "app/CalcMain.h"
#include "app/QtTranslation.h"
#include "platform/Fonts.h"
#include "platform/NamedMutex.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallQtTranslation();  // without the file Qt's texts stay English
  SetUpApplication();
  // Held until the process ends.
  std::unique_ptr<vela::TNamedMutex> instance = AcquireSingleInstance();
  if (!instance) return 0;
  vela::InstallFontSubstitutions();

  TMainFormSetup setup;
  setup.ProgramFile = QApplication::applicationFilePath().toStdString();
  QStringList args = QApplication::arguments();
  args.removeFirst();
  setup.Arguments = args;
  TMainForm form(setup);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                   [&form](QSessionManager&) { form.QueryEndSession(); });
  form.showMaximized();
  return app.exec();
}
