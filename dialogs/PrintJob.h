#pragma once
// One print job on the printer object: begun with a title, pages separated by NewPage, then
// ended (sent) or aborted. A PDF job writes a temporary file beside its target and renames it
// only when it ends, so an aborted job leaves no file behind; the later jobs of one run write
// "<name>-2.pdf", "<name>-3.pdf" ...
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class TPrinterObject;

class TPrintJob {
 public:
  explicit TPrintJob(TPrinterObject& printer);
  ~TPrintJob();  // aborts an open job
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;

  // False when the job cannot begin: Declined() when the user chose no file for the PDF
  // printer, else with the user's message (UTF-8: the printer, or the file and why it cannot
  // be written). A job already open is ended first.
  bool Begin(const QString& title, std::string* errorText = nullptr);
  bool Declined() const { return declined_; }
  bool Open() const { return painter_ != nullptr; }
  QPainter& Canvas();
  QPrinter& Printer();
  void NewPage();
  // Ends and sends the open job; false with the user's message (UTF-8) when it could not be
  // finished.
  bool End(std::string* errorText = nullptr);
  void Abort();

  // Files the finished PDF jobs wrote, in order.
  const std::vector<std::filesystem::path>& Written() const { return written_; }

 private:
  std::filesystem::path TargetOf(int job) const;
  std::string FailureText(int errorNumber) const;
  void RemoveTemp();
  TPrinterObject& object_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  std::filesystem::path target_, temp_;
  int jobs_ = 0;
  bool declined_ = false;
  std::vector<std::filesystem::path> written_;
};
