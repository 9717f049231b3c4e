#pragma once
// Table files acquired ahead of their first open, on a thread of their own: their definitions
// are read and checked while the caller does other work, and the opens that follow find them
// in the registry of open files (or wait there for the one still being read).
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace vela {

class TTableFile;

class TTablePrefetch {
 public:
  // Acquires the files in this order; one that cannot be opened is left to the caller's own
  // open, which meets the failure again and reports it.
  explicit TTablePrefetch(std::vector<std::filesystem::path> paths);
  // A prefetch where a second processor can run it; none on one, where the thread would only
  // take turns with its caller.
  static std::unique_ptr<TTablePrefetch> Start(std::vector<std::filesystem::path> paths);
  // Stops after the file in hand, waits for the thread and lets the files go.
  ~TTablePrefetch();
  TTablePrefetch(const TTablePrefetch&) = delete;
  TTablePrefetch& operator=(const TTablePrefetch&) = delete;

  // Waits until every file has been tried; the acquired ones are held until destruction.
  void Wait();

 private:
  static bool SecondProcessor();
  static bool ReadsWithoutWriting(const std::filesystem::path& path);
  void Run() noexcept;

  std::vector<std::filesystem::path> paths_;
  // The thread's own until it is joined.
  std::vector<std::shared_ptr<TTableFile>> files_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace vela
