#pragma once
// The main window of the program.
#include <QMainWindow>

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
};

// Application title and main-window caption.
extern const char* const kApplicationTitle;
extern const char* const kMainCaption;
