#include "dialogs/PrintJob.h"

#include "dialogs/PrinterObject.h"
#include "platform/Log.h"

#include <QPainter>
#include <QPrinter>

#include <stdexcept>
#include <system_error>

TPrintJob::TPrintJob(TPrinterObject& printer) : object_(printer) {}

TPrintJob::~TPrintJob() { Abort(); }

std::filesystem::path TPrintJob::TargetOf(int job) const {
  const std::filesystem::path& file = object_.PdfFile();
  if (job <= 1) return file;
  std::filesystem::path p = file;
  p.replace_filename(file.stem().string() + "-" + std::to_string(job) + file.extension().string());
  return p;
}

bool TPrintJob::Begin(const QString& title, std::string* errorText) {
  if (Open() && !End(errorText)) return false;
  target_.clear();
  temp_.clear();
  if (object_.IsPdf()) {
    if (object_.PdfFile().empty()) {
      if (!object_.AsksPdfFileName) {
        if (errorText) *errorText = "no file name for the PDF printer";
        return false;
      }
      const QString file = PdfFileDialog();
      if (file.isEmpty()) {
        if (errorText) *errorText = "no file name chosen";
        return false;
      }
      object_.SetPdfFile(std::filesystem::path(file.toStdString()));
    }
    target_ = TargetOf(jobs_ + 1);
    temp_ = target_;
    temp_ += ".part";
  }
  printer_ = object_.MakeJobPrinter(temp_);
  printer_->setDocName(title);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    painter_.reset();
    printer_.reset();
    if (errorText) *errorText = "the printer cannot begin the job";
    return false;
  }
  ++jobs_;
  return true;
}

QPainter& TPrintJob::Canvas() {
  if (!painter_) throw std::logic_error("TPrintJob::Canvas without an open job");
  return *painter_;
}

QPrinter& TPrintJob::Printer() {
  if (!printer_) throw std::logic_error("TPrintJob::Printer without an open job");
  return *printer_;
}

void TPrintJob::NewPage() {
  if (printer_) printer_->newPage();
}

bool TPrintJob::End(std::string* errorText) {
  if (!Open()) return true;
  const bool painted = painter_->end();
  painter_.reset();
  printer_.reset();
  if (temp_.empty()) return painted;
  std::error_code ec;
  if (!painted) {
    std::filesystem::remove(temp_, ec);
    if (errorText) *errorText = "the printer could not finish the job";
    return false;
  }
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    std::filesystem::remove(temp_, ec);
    if (errorText) *errorText = "the PDF file could not be written: " + target_.string();
    return false;
  }
  written_.push_back(target_);
  return true;
}

void TPrintJob::Abort() {
  if (!Open()) return;
  printer_->abort();
  painter_->end();
  painter_.reset();
  printer_.reset();
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    if (ec) qCWarning(lcApp) << "aborted print file not removed:" << QString::fromStdString(temp_.string());
  }
}
