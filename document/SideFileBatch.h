#pragma once
// Side files of a work folder written together with the step that needs them: each new content
// is staged first, then written beside its file under the file's name + ".NEW" (synced), and
// only once the step has gone through are the new files renamed into place. A step that does
// not go through removes them again; the files in place were never touched.
#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kStagedSuffix = ".NEW";

// The file written beside `file` until it is put in place.
std::filesystem::path StagedFileOf(const std::filesystem::path& file);

class TSideFileBatch {
 public:
  TSideFileBatch() = default;
  TSideFileBatch(const TSideFileBatch&) = delete;
  TSideFileBatch& operator=(const TSideFileBatch&) = delete;

  // The content to put in the file's place; a file staged twice takes the last content.
  void Stage(const std::filesystem::path& path, std::string content);
  bool Empty() const { return files_.empty(); }
  std::size_t Count() const { return files_.size(); }

  // Writes each staged content that differs from its file beside it, synced. On a failure what
  // was written beside goes again and false comes back with the reason.
  [[nodiscard]] bool Prepare(std::string* errorText = nullptr);
  // The files Prepare wrote beside their new content, in the order staged.
  std::vector<std::filesystem::path> Prepared() const;
  // Renames each prepared file into place and syncs the folders. Goes on past a failure (the
  // file stays beside, to be put in place later); false with the first reason.
  [[nodiscard]] bool Install(std::string* errorText = nullptr);
  // Removes the prepared files that are not in place.
  void Discard();

 private:
  struct TFile {
    std::filesystem::path Path;
    std::string Content;
    bool Prepared = false;
  };
  std::vector<TFile> files_;
};
