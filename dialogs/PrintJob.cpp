// One print job: begun, paged, ended or aborted; a PDF written beside its target and renamed.
#include "dialogs/PrintJob.h"

#include "dialogs/PrinterObject.h"
#include "foundation/FileHelpers.h"
#include "platform/Log.h"

#include <QPainter>
#include <QPrinter>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

// Runs print jobs one after another on a shared printer object. Begin makes the printer and a
// painter on it, the caller draws through Canvas and NewPage, and End or Abort takes both down
// again; a job counts as open while painter_ exists. For a PDF, temp_ names the file being written
// and target_ the file that End puts in its place.
TPrintJob::TPrintJob(TPrinterObject& printer) : object_(printer) {}

TPrintJob::~TPrintJob() { Abort(); }

std::filesystem::path TPrintJob::TargetOf(int job) const {
  const std::filesystem::path& file = object_.PdfFile();
  if (job <= 1) return file;
  std::filesystem::path p = file;
  p.replace_filename(file.stem().string() + "-" + std::to_string(job) + file.extension().string());
  return p;
}

// The message of a job that failed: the PDF file and why, or the printer.
std::string TPrintJob::FailureText(int errorNumber) const {
  if (!target_.empty()) return CannotWriteMessage("PDFファイルに印刷できません。", target_, errorNumber);
  return "プリンタ異常が発生しました。印刷を中断します。\r\n\r\n[" + object_.PrinterName().toStdString() + "]";
}

bool TPrintJob::Begin(const QString& title, std::string* errorText) {
  declined_ = false;
  // A job still open is finished, not dropped, and if that fails the new one is not begun.
  if (Open() && !End(errorText)) return false;
  target_.clear();
  temp_.clear();
  if (object_.IsPdf()) {
    if (object_.PdfFile().empty()) {
      if (!object_.AsksPdfFileName) {
        if (errorText) *errorText = "PDFファイルの名前が指定されていません。";
        return false;
      }
      const QString file = PdfFileDialog(object_.PdfFolder);
      if (file.isEmpty()) {
        declined_ = true;
        return false;
      }
      object_.SetPdfFile(std::filesystem::path(file.toStdString()));
    }
    target_ = TargetOf(jobs_ + 1);
    temp_ = target_;
    temp_ += ".part";
    // Made here first: the PDF writer's own open tells no reason.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Copied at once, because the logging below may change errno before the message is built.
      const int error = errno;
      qCWarning(lcApp).noquote() << "print file not made:" << vela::LogText(temp_.string()) << std::strerror(error);
      if (errorText) *errorText = FailureText(error);
      temp_.clear();
      return false;
    }
    ::close(fd);
  }
  // For a real printer temp_ is empty here, which is also how End tells the two kinds of job
  // apart.
  printer_ = object_.MakeJobPrinter(temp_);
  printer_->setDocName(title);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    painter_.reset();
    printer_.reset();
    RemoveTemp();
    if (errorText) *errorText = FailureText(target_.empty() ? 0 : FindWriteError(target_));
    return false;
  }
  // Counted only once painting has begun, so a failed start does not use up a number in the file
  // names.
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

// Does nothing without an open job, whereas Canvas and Printer throw.
void TPrintJob::NewPage() {
  if (printer_) printer_->newPage();
}

bool TPrintJob::End(std::string* errorText) {
  if (!Open()) return true;
  const bool painted = painter_->end();
  // The painter goes before the printer, since a QPainter must not outlive the device it paints
  // on.
  painter_.reset();
  printer_.reset();
  if (temp_.empty()) {
    if (!painted && errorText) *errorText = FailureText(0);
    return painted;
  }
  if (!painted) {
    RemoveTemp();
    if (errorText) *errorText = FailureText(FindWriteError(target_));
    return false;
  }
  std::error_code ec;
  // Both names lie in one folder, so the rename needs no copying and replaces an older file of
  // that name in one step.
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    qCWarning(lcApp).noquote() << "print file not renamed:" << vela::LogText(target_.string()) << ec.message().c_str();
    RemoveTemp();
    if (errorText) *errorText = FailureText(ec.value());
    return false;
  }
  written_.push_back(target_);
  return true;
}

void TPrintJob::RemoveTemp() {
  if (temp_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
  if (ec) qCWarning(lcApp) << "print file not removed:" << QString::fromStdString(temp_.string());
}

void TPrintJob::Abort() {
  if (!Open()) return;
  // Aborted while the painter is still active, so that ending the painter afterwards does not
  // complete the job.
  printer_->abort();
  painter_->end();
  painter_.reset();
  printer_.reset();
  RemoveTemp();
}
