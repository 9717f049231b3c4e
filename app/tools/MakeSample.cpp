// velakt3-sample OUT.VLQ [TEMPLATES]: builds the sample estimate and saves it as OUT.VLQ, the
// way the program saves a document; with a folder also the templates a program root ships with.
#include "document/SampleDocument.h"

#include <QApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUT.VLQ [TEMPLATES]\n", argv[0]);
    return 2;
  }
  // The level sheets are widgets that are never shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;
  if (!MakeSampleDocument(argv[1], &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.c_str());
    return 1;
  }
  if (argc == 3 && !MakeSampleTemplates(argv[2], &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], error.c_str());
    return 1;
  }
  return 0;
}
