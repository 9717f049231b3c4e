#pragma once
// Extracting a whole archive into a folder, the way the program opens documents and templates:
// any error the archive reports, or an exception, counts as a failure.
#include <filesystem>
#include <functional>
#include <string>

// False with the reason when anything failed; the folder may then hold part of the archive.
[[nodiscard]] bool ExtractArchiveTo(const std::filesystem::path& archive, const std::filesystem::path& folder,
                      const std::function<void(int percent)>& onProgress, std::string* errorText = nullptr);
