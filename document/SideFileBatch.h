#pragma once
// Side files of a work folder written together: each new content is staged first, the files
// are then replaced one by one through the atomic replace, and when one of them fails (or the
// caller gives up later) the ones already written get their old bytes back, so the folder is
// as it was before the batch.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TSideFileBatch {
 public:
  TSideFileBatch() = default;
  TSideFileBatch(const TSideFileBatch&) = delete;
  TSideFileBatch& operator=(const TSideFileBatch&) = delete;

  // Keeps the file's present bytes (or that it is missing) and the content to write. A file
  // staged twice keeps its first old bytes and takes the last content. False with the reason
  // when an existing file cannot be read (nothing would bring it back).
  [[nodiscard]] bool Stage(const std::filesystem::path& path, std::string content, std::string* errorText = nullptr);
  bool Empty() const { return files_.empty(); }
  std::size_t Count() const { return files_.size(); }

  // Writes every staged file in the order staged. On a failure the files written so far are
  // restored and false comes back with the reason.
  [[nodiscard]] bool Commit(std::string* errorText = nullptr);
  // Puts back every file the last Commit wrote (a file that was missing is removed). False with
  // the reason when one could not be restored; the others are restored all the same.
  [[nodiscard]] bool Restore(std::string* errorText = nullptr);

 private:
  struct TFile {
    std::filesystem::path Path;
    std::optional<std::string> Old;  // nullopt: the file did not exist
    std::string Content;
    bool Written = false;
  };
  std::vector<TFile> files_;
};
