#include "app/CalcMain.h"

#include <QMdiArea>

const char* const kApplicationTitle = "Vela KT3";
const char* const kMainCaption = "Qs Vela Tallyo";

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromUtf8(kMainCaption));
  setCentralWidget(new QMdiArea(this));
  resize(1024, 720);
}
