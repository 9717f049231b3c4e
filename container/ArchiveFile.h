#pragma once
// A file handle for archives and the files going in and out of them: unbuffered, every
// write checked (a full disk is an error at once), closing checked too.
#include "platform/BinStream.h"

#include <ctime>
#include <filesystem>

class TArchiveFile : public vela::TStream {
 public:
  enum class Mode {
    Read,         // existing file, read only
    ReadWrite,    // existing file
    Create,       // created or truncated
    CreateNoLink  // created or truncated, never through a symbolic link
  };
  // Throws EReadError (Read, ReadWrite) or EWriteError (Create) with errno kept in Error().
  TArchiveFile(const std::filesystem::path& path, Mode mode);
  ~TArchiveFile() override;

  std::size_t ReadSome(void* buf, std::size_t n) override;
  void WriteBytes(const void* buf, std::size_t n) override;
  std::int64_t Position() const override { return pos_; }
  std::int64_t Size() const override { return size_; }
  void Seek(std::int64_t pos) override;

  void Truncate(std::int64_t size);
  // Sets the last-write stamp (seconds since 1970).
  void SetModified(std::time_t t);
  // Closes and reports a failure of the close itself.
  void Close();
  bool Writable() const { return writable_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  int fd_ = -1;
  bool writable_ = false;
  std::int64_t pos_ = 0;
  std::int64_t size_ = 0;
  std::filesystem::path path_;
};
