/*
 * Gives tests scratch folders, text conversion, log capture and raw access to files, including
 * ways to alter them behind the table layer. Folders and log capture are tied to an object's
 * lifetime and undone by its destructor. Failures of SJ, RunSql and Scribble are thrown, so a
 * broken setup ends the test early.
 */
#include "TestSupport.h"

#include "platform/Sjis.h"

#include <QString>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so tmpl holds the real folder name
  // afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "velatest.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken write access from the folder, and then its entries could not be removed.
  // The error code keeps both calls from throwing out of a destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string SJ(std::string_view utf8) {
  auto s = vela::Utf8ToSjisChecked(utf8);
  if (!s) throw std::runtime_error("literal not representable in code page 932");
  return *s;
}

std::string U8(std::string_view sjis) { return vela::SjisToUtf8(sjis); }

namespace {
// Qt takes a plain function as its message handler, which carries no object, so Handler finds its
// instance here.
CapturedLog* capturing = nullptr;
}

CapturedLog::CapturedLog() {
  if (capturing) throw std::logic_error("one CapturedLog at a time");
  capturing = this;
  previous_ = qInstallMessageHandler(&CapturedLog::Handler);
}

CapturedLog::~CapturedLog() {
  qInstallMessageHandler(previous_);
  capturing = nullptr;
}

void CapturedLog::Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!capturing) return;
  capturing->lines_.push_back({type, context.category ? context.category : "", message.toStdString()});
}

bool CapturedLog::Has(std::string_view category, QtMsgType type, std::string_view text) const {
  for (const TLine& l : lines_)
    if (l.Category == category && l.Type == type && l.Text.find(text) != std::string::npos) return true;
  return false;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RunSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  // The message belongs to the connection, so it is copied before the close; a failed open usually
  // still leaves a handle to ask and close.
  const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  if (!ok) throw std::runtime_error(std::string(sql) + ": " + why);
}

void Scribble(const std::filesystem::path& file, std::streamoff at, std::size_t count) {
  // Opening for both reading and writing keeps the existing bytes and fails on a missing file,
  // where output alone would empty or create it.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f << std::string(count, '\xA5');
  if (!f) throw std::runtime_error("not written: " + file.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
