#include "document/SideFileBatch.h"

#include "platform/Files.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

bool TSideFileBatch::Stage(const fs::path& path, std::string content, std::string* errorText) {
  for (TFile& f : files_)
    if (f.Path == path) {
      f.Content = std::move(content);
      return true;
    }
  TFile f;
  f.Path = path;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    f.Old = vela::ReadWholeFile(path);
    if (!f.Old) {
      if (errorText) *errorText = "cannot read " + path.string();
      return false;
    }
  } else if (ec) {
    if (errorText) *errorText = path.string() + ": " + ec.message();
    return false;
  }
  f.Content = std::move(content);
  files_.push_back(std::move(f));
  return true;
}

bool TSideFileBatch::Commit(std::string* errorText) {
  for (TFile& f : files_) {
    std::string why;
    if (f.Old && *f.Old == f.Content) continue;  // nothing to change on disk
    if (!vela::AtomicReplace(f.Path, f.Content, &why)) {
      if (errorText) *errorText = why;
      std::string back;
      if (!Restore(&back)) qCWarning(lcApp) << "side files not restored:" << back.c_str();
      return false;
    }
    f.Written = true;
  }
  return true;
}

bool TSideFileBatch::Restore(std::string* errorText) {
  bool ok = true;
  // Latest first, the way they were put down.
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    TFile& f = *it;
    if (!f.Written) continue;
    std::string why;
    bool back = true;
    if (f.Old) {
      back = vela::AtomicReplace(f.Path, *f.Old, &why);
    } else {
      std::error_code ec;
      fs::remove(f.Path, ec);
      if (ec) {
        back = false;
        why = f.Path.string() + ": " + ec.message();
      }
    }
    if (back) {
      f.Written = false;
    } else {
      ok = false;
      if (errorText && errorText->empty()) *errorText = why;
    }
  }
  return ok;
}
