// The paper sources of a CUPS printer, asked of libcups as the running system has it (loaded
// when first needed, so the program runs without it), and the chosen one handed to Qt's CUPS
// print engine as the job's "media-source" option.
#include "platform/PaperSources.h"

#include <QLibrary>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

namespace vela {

namespace {

// Qt's CUPS print engine takes the job's CUPS options as name, value pairs under this key.
const auto kCupsOptions = static_cast<QPrintEngine::PrintEnginePropertyKey>(0xfe00);

// Entry points of libcups, resolved by name at run time, with the CUPS structures passed as plain
// void pointers so that no CUPS header is needed. A pointer stays null when the library or the
// symbol is absent. Loaded() demands the whole set, because PaperSourcesOf calls the free
// functions as surely as the queries and must not start what it cannot release.
struct TCups {
  using GetNamedDest = void* (*)(void* http, const char* name, const char* instance);
  using FreeDests = void (*)(int count, void* dests);
  using CopyDestInfo = void* (*)(void* http, void* dest);
  using FreeDestInfo = void (*)(void* info);
  using FindDestSupported = void* (*)(void* http, void* dest, void* info, const char* option);
  using GetCount = int (*)(void* attr);
  using GetString = const char* (*)(void* attr, int element, const char** language);
  GetNamedDest getNamedDest = nullptr;
  FreeDests freeDests = nullptr;
  CopyDestInfo copyDestInfo = nullptr;
  FreeDestInfo freeDestInfo = nullptr;
  FindDestSupported findDestSupported = nullptr;
  GetCount getCount = nullptr;
  GetString getString = nullptr;
  bool Loaded() const {
    return getNamedDest && freeDests && copyDestInfo && freeDestInfo && findDestSupported && getCount && getString;
  }
};

// Resolved once, on the first call, and kept even when loading failed, so a library installed
// later is seen only by a new run of the program. Destroying a QLibrary does not unload the
// library, so the pointers outlive the local object.
const TCups& Cups() {
  static const TCups cups = [] {
    TCups c;
    QLibrary lib(QStringLiteral("cups"), 2);
    if (!lib.load()) return c;
    c.getNamedDest = reinterpret_cast<TCups::GetNamedDest>(lib.resolve("cupsGetNamedDest"));
    c.freeDests = reinterpret_cast<TCups::FreeDests>(lib.resolve("cupsFreeDests"));
    c.copyDestInfo = reinterpret_cast<TCups::CopyDestInfo>(lib.resolve("cupsCopyDestInfo"));
    c.freeDestInfo = reinterpret_cast<TCups::FreeDestInfo>(lib.resolve("cupsFreeDestInfo"));
    c.findDestSupported = reinterpret_cast<TCups::FindDestSupported>(lib.resolve("cupsFindDestSupported"));
    c.getCount = reinterpret_cast<TCups::GetCount>(lib.resolve("ippGetCount"));
    c.getString = reinterpret_cast<TCups::GetString>(lib.resolve("ippGetString"));
    return c;
  }();
  return cups;
}

}  // namespace

std::vector<QString> PaperSourcesOf(const QString& printerName) {
  std::vector<QString> sources;
  const TCups& cups = Cups();
  if (printerName.isEmpty() || !cups.Loaded()) return sources;
  const QByteArray name = printerName.toUtf8();
  // A null connection means the default CUPS server, and a null instance the printer's primary
  // one.
  void* dest = cups.getNamedDest(nullptr, name.constData(), nullptr);
  if (!dest) return sources;
  if (void* info = cups.copyDestInfo(nullptr, dest)) {
    if (void* attr = cups.findDestSupported(nullptr, dest, info, "media-source")) {
      // The attribute belongs to the destination info, so each string is copied into a QString
      // before that info is freed below.
      for (int i = 0; i < cups.getCount(attr); ++i)
        if (const char* s = cups.getString(attr, i, nullptr); s && *s) sources.push_back(QString::fromUtf8(s));
    }
    cups.freeDestInfo(info);
  }
  cups.freeDests(1, dest);
  return sources;
}

void ApplyPaperSource(QPrinter& printer, const QString& source) {
  if (source.isEmpty() || printer.outputFormat() != QPrinter::NativeFormat || !printer.printEngine()) return;
  QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
  // Names sit at even positions and values at odd ones, so a match counts as the option only at an
  // even index with a value behind it. With "media", "A4", "media-source", "tray-1" the match is 2
  // and entry 3 is overwritten; without a match a new pair is appended.
  const qsizetype at = options.indexOf(QStringLiteral("media-source"));
  if (at >= 0 && at % 2 == 0 && at + 1 < options.size())
    options[at + 1] = source;
  else
    options << QStringLiteral("media-source") << source;
  printer.printEngine()->setProperty(kCupsOptions, options);
}

}  // namespace vela
