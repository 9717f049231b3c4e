#pragma once
// Reading printed PDF files back: their text (pdftotext), their page count (pdfinfo), and
// their pages as pictures (pdftoppm) for a person to look at when VELA_TEST_SHOTS names a
// folder.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>

inline QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString PdfText(const std::filesystem::path& file) {
  return RunTool("pdftotext", {"-layout", QString::fromStdString(file.string()), "-"});
}

inline int PdfPageCount(const std::filesystem::path& file) {
  const QString info = RunTool("pdfinfo", {QString::fromStdString(file.string())});
  for (const QString& line : info.split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

inline void KeepPdfPages(const std::filesystem::path& file, const char* name) {
  const QByteArray folder = qgetenv("VELA_TEST_SHOTS");
  if (folder.isEmpty()) return;
  RunTool("pdftoppm", {"-png", "-r", "60", QString::fromStdString(file.string()),
                       QString::fromLocal8Bit(folder) + "/" + QString::fromUtf8(name)});
}
