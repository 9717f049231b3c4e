#pragma once
// Table files acquired ahead of their first open, on a thread of their own or by the threads
// that have time for it: their definitions are read and checked while the caller does other
// work, and the opens that follow find them in the registry of open files (or wait there for
// the one still being read).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vela {

class TTable;
class TTableFile;

class TTablePrefetch {
 public:
  enum class TStart {
    Now,  // on a thread of its own, in the list's order: every file is there already
    // No thread: the threads that have time for it read the files through TakeNext as they are
    // written (an extraction is still writing the others) and the rest through TakeRest.
    ByCaller,
  };
  // One file that cannot be opened is left to the caller's own open, which meets the failure
  // again and reports it.
  explicit TTablePrefetch(std::vector<std::filesystem::path> paths, TStart start = TStart::Now);
  // A prefetch where a second processor can share its reads; none on one, where they would
  // only take turns with the caller's work.
  static std::unique_ptr<TTablePrefetch> Start(std::vector<std::filesystem::path> paths,
                                               TStart start = TStart::Now);
  // Stops after the file in hand, waits for the thread and lets the files go.
  ~TTablePrefetch();
  TTablePrefetch(const TTablePrefetch&) = delete;
  TTablePrefetch& operator=(const TTablePrefetch&) = delete;

  // Stops, waits for the reads under way and lets every file go (a file read ahead is to be
  // written again); from any thread but the prefetch's own.
  void Cancel();

  // ByCaller: the file at path is whole now, when its name is one of the list's (ignoring
  // case); size: its length in bytes. From any thread.
  void Written(const std::filesystem::path& path, std::uintmax_t size);
  // ByCaller: reads on this thread the largest written file that no thread of this prefetch
  // reads, holds or has tried this way, if there is one: the larger ones first, so that the
  // threads that share the reads end together. From any thread.
  void TakeNext();
  // ByCaller: reads on this thread, the largest first, the files of the list no thread reads or
  // has read (all are whole now); paths: the list's files as they lie in the folder. begun runs
  // first, once this is counted: from then on the owner may open the files itself and let the
  // prefetch go, and a cancel stops this after the file in hand and waits for it to return (so
  // neither begun nor this thread may cancel it).
  void TakeRest(const std::vector<std::filesystem::path>& paths, const std::function<void()>& begun = nullptr);

  // Now: waits until every file has been tried. The acquired ones are held until destruction.
  void Wait();

  // ByCaller: runs with a cursor on each file this prefetch opens, on the thread that reads it,
  // once the file is checked and before another cursor can open it; the cursor goes after the
  // call, and what the call throws is dropped. Set before the first read.
  using TAfterRead = std::function<void(const std::filesystem::path&, const TTable&)>;
  void SetAfterRead(TAfterRead afterRead) { afterRead_ = std::move(afterRead); }

 private:
  static bool ReadsWithoutWriting(const std::filesystem::path& path);
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Place(const std::string& name) const;  // paths_ does not change: no lock
  // Passes over a file another thread is reading: whoever needs it waits for that read.
  void Acquire(std::size_t place, const std::filesystem::path& path) noexcept;
  void Run() noexcept;
  void RunAfterRead(const std::filesystem::path& path, const std::shared_ptr<TTableFile>& file) const noexcept;
  bool Next(std::filesystem::path& path);

  std::vector<std::filesystem::path> paths_;
  std::mutex mutex_;
  std::deque<std::filesystem::path> ready_;  // Now: not yet taken
  struct TPlace {                // ByCaller: one per file of paths_
    bool Claimed = false;         // read or held by one of its threads
    bool Tried = false;           // taken by TakeNext once
    std::filesystem::path Written;  // where the file lies once written (else empty)
    std::uintmax_t Size = 0;        // a written file's length
  };
  std::vector<TPlace> places_;
  bool stop_ = false;
  int taking_ = 0;  // ByCaller: reads under way (files_ is then shared under mutex_)
  std::condition_variable reading_;
  // The thread's own until it is joined.
  std::vector<std::shared_ptr<TTableFile>> files_;
  TAfterRead afterRead_;
  std::thread worker_;
};

}  // namespace vela
