// Work on another thread, with its caller-thread steps and its failure handed back.
#include "platform/BackgroundTask.h"

#include "platform/Log.h"
#include "platform/MessageService.h"

#include <atomic>
#include <deque>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace vela {

namespace {

using TNative = std::thread::native_handle_type;

// The task whose work runs on this thread.
thread_local const TBackgroundTask* runningHere = nullptr;

}  // namespace

bool TBackgroundTask::SecondProcessor() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
#endif
  return std::thread::hardware_concurrency() != 1;
}

namespace {

#ifdef __linux__
// The work starts beside its caller, not behind it on the caller's processor: a thread made or
// woken is placed there and waits for the balancer to move it.
void StartBeside(TNative worker) {
  cpu_set_t allowed;
  const int here = sched_getcpu();
  if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(here, &allowed)) return;
  cpu_set_t others = allowed;
  CPU_CLR(here, &others);
  if (CPU_COUNT(&others) > 0) (void)pthread_setaffinity_np(worker, sizeof others, &others);
}

// Once the caller waits, its processor is the work's too.
void LetRunAnywhere(TNative worker) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    (void)pthread_setaffinity_np(worker, sizeof allowed, &allowed);
}
#else
void StartBeside(TNative) {}
void LetRunAnywhere(TNative) {}
#endif

// Threads kept for the next task once their work is done: making a thread costs this process
// a fifth of a millisecond, as much as the work beside a window build has to spare. They are
// never let go; the process's end takes them.
class TParkedThreads {
 public:
  static TParkedThreads& Instance() {
    static std::atomic<TParkedThreads*> parked{new TParkedThreads};
    TParkedThreads* kept = parked.load();
    if (kept->process_ == getpid()) return *kept;
    // A forked child has none of its parent's threads: it keeps its own.
    auto* own = new TParkedThreads;
    if (parked.compare_exchange_strong(kept, own)) return *own;
    delete own;
    return *kept;
  }

  // Runs job on a kept thread, or on a new one kept afterwards; false where none can be made.
  // place is given the thread before it wakes.
  bool Run(std::function<void()> job, const std::function<void(TNative)>& place) {
    std::lock_guard lock(mutex_);
    TLane* lane = nullptr;
    for (TLane& l : lanes_)
      if (!l.Busy) {
        lane = &l;
        break;
      }
    if (!lane) {
      lane = &lanes_.emplace_back();
      try {
        std::thread thread([this, lane] { Serve(*lane); });
        lane->Native = thread.native_handle();
        thread.detach();
      } catch (...) {  // no thread, or no room for one: the work runs on its caller
        LogCaught(lcPlatform(), "no thread for background work", QtDebugMsg);
        lanes_.pop_back();
        return false;
      }
    }
    lane->Busy = true;
    lane->Job = std::move(job);
    place(lane->Native);
    lane->Wake.notify_one();
    return true;
  }

 private:
  struct TLane {
    TNative Native{};
    bool Busy = false;
    std::function<void()> Job;
    std::condition_variable Wake;
  };

  [[noreturn]] void Serve(TLane& lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
      lane.Wake.wait(lock, [&] { return static_cast<bool>(lane.Job); });
      std::function<void()> job = std::move(lane.Job);
      lane.Job = nullptr;
      lock.unlock();
      job();  // the task's own Run: it catches what its work throws
      job = nullptr;
      lock.lock();
      lane.Busy = false;
    }
  }

  const pid_t process_ = getpid();
  std::mutex mutex_;
  std::deque<TLane> lanes_;  // a lane stays where it is as others are added
};

}  // namespace

TBackgroundTask::TBackgroundTask(const TWork& work) {
  const auto place = [this](TNative thread) {
    worker_ = thread;
    threaded_ = true;
    StartBeside(thread);
  };
  if (SecondProcessor()) {
    // A copy of its own, which Run lets go before the work counts as ended.
    auto job = [this, own = TWork(work)]() mutable { Run(std::move(own)); };
    if (TParkedThreads::Instance().Run(std::move(job), place)) return;
  }
  // No thread: the work runs here.
  try {
    work(*this);
  } catch (...) {
    error_ = std::current_exception();  // Wait rethrows it
  }
  ended_ = true;
}

TBackgroundTask::~TBackgroundTask() {
  try {
    Wait();
  } catch (...) {
    // Whoever wanted the work's failure waited for it.
    LogCaught(lcPlatform(), "background work failed and nobody waited for it", QtDebugMsg);
  }
  if (!threaded_) return;
  std::unique_lock lock(mutex_);
  handed_.wait(lock, [&] { return ended_; });  // released work: its last touch of this is the end
}

void TBackgroundTask::Run(TWork work) noexcept {
  runningHere = this;
  // The work's questions are asked where the windows are.
  SetThreadMessageRelay([this](const MessageRequest& request) {
    int result = mrNone;
    Call([&] { result = RunMessage(request); });
    return result;
  });
  std::exception_ptr error;
  try {
    work(*this);
  } catch (...) {
    error = std::current_exception();  // handed to the waiting thread below
  }
  SetThreadMessageRelay(nullptr);
  runningHere = nullptr;
  work = nullptr;  // what it holds goes before its caller may
  std::lock_guard lock(mutex_);
  error_ = error;
  ended_ = true;
  handed_.notify_all();
}

void TBackgroundTask::Post(std::function<void()> f) {
  if (runningHere != this) {
    f();  // the work runs on the caller's thread
    return;
  }
  std::lock_guard lock(mutex_);
  CheckHeld();
  queue_.push_back(std::move(f));
  handed_.notify_all();
}

void TBackgroundTask::Call(const std::function<void()>& f) {
  if (runningHere != this) {
    f();
    return;
  }
  bool done = false;
  std::exception_ptr error;
  std::unique_lock lock(mutex_);
  CheckHeld();
  queue_.push_back([&] {
    try {
      f();
    } catch (...) {
      error = std::current_exception();  // rethrown to the caller on the work's thread
    }
    std::lock_guard doneLock(mutex_);
    done = true;
    handed_.notify_all();
  });
  handed_.notify_all();
  handed_.wait(lock, [&] { return done; });
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void TBackgroundTask::Release() {
  if (runningHere != this) return;  // the work runs on the caller's thread, which waits for nothing
  std::lock_guard lock(mutex_);
  released_ = true;
  handed_.notify_all();
}

void TBackgroundTask::CheckHeld() const {
  if (released_) throw std::logic_error("work handed over after its caller was released");
}

// Runs what was handed over with the lock let go, so the work can hand over more meanwhile.
// What fails here fails after the work has ended, which never waits on it.
std::exception_ptr TBackgroundTask::Drain(bool& released) {
  std::exception_ptr failed;
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return ended_ || released_ || !queue_.empty(); });
    while (!queue_.empty()) {
      std::function<void()> f = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        f();
      } catch (...) {
        // The first failure is handed up; a later one is only logged.
        if (!failed)
          failed = std::current_exception();
        else
          LogCaught(lcPlatform(), "handed-over work failed after an earlier failure", QtDebugMsg);
      }
      lock.lock();
    }
    if (ended_ || released_) {
      released = released_;
      return failed;
    }
  }
}

void TBackgroundTask::Wait() {
  if (waited_) return;
  waited_ = true;
  std::exception_ptr handedFailed;
  if (threaded_) {
    {
      // Only while the work runs is the thread its own; once it has ended it may be another's.
      std::lock_guard lock(mutex_);
      if (!ended_) LetRunAnywhere(worker_);
    }
    bool released = false;
    handedFailed = Drain(released);
    if (released) {  // what the work does from here on is its own, its failure too
      if (handedFailed) std::rethrow_exception(handedFailed);
      return;
    }
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  if (handedFailed) std::rethrow_exception(handedFailed);
}

}  // namespace vela
