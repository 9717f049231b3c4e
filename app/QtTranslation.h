#pragma once
// Qt's own texts (message-box and file-dialog buttons, labels) in Japanese, as the rest of the
// program is, whatever the locale says.
class QTranslator;

// Loads qtbase_ja from Qt's translations folder and installs it, owned by the application;
// null when the file is not there (Qt's texts then stay English).
QTranslator* InstallQtTranslation();
