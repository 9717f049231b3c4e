// velakt3-sample OUT.VLQ: builds the sample estimate in a fresh work folder beside OUT.VLQ and
// saves it there as a document, the way the program saves one.
#include "app/DocumentPack.h"
#include "app/SampleDocument.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.VLQ\n", argv[0]);
    return 2;
  }
  // The level sheets are widgets that are never shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path target = fs::absolute(argv[1]);
  std::string work = (target.parent_path() / ("." + target.filename().string() + ".VDR.XXXXXX")).string();
  if (!::mkdtemp(work.data())) {
    std::perror(work.c_str());
    return 1;
  }
  std::string error;
  bool ok = BuildSampleWorkFolder(work, &error);
  if (ok) {
    TPackOptions options;
    options.AskOnFileError = false;
    ok = PackWorkFolder(work, target, options, &error) == TPackResult::Saved;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  if (!ok) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], target.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
