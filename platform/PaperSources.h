#pragma once
// The paper sources of an installed CUPS printer and the one a job takes from.
#include <QString>

#include <vector>

class QPrinter;

namespace vela {

// The paper sources ("tray-1", "manual" ...) an installed CUPS printer offers; empty when it
// offers no choice or CUPS cannot be asked.
std::vector<QString> PaperSourcesOf(const QString& printerName);
// The paper source a job printer takes from; an empty source, or a printer that writes a file,
// keeps the printer's own.
void ApplyPaperSource(QPrinter& printer, const QString& source);

}  // namespace vela
