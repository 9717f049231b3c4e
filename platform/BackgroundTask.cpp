#include "platform/BackgroundTask.h"

#include "platform/MessageService.h"

#include <system_error>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace vela {

namespace {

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
// The work starts beside its caller, not behind it on the caller's processor: a new thread is
// placed there and waits for the balancer to move it.
void StartBeside(std::thread& worker) {
  cpu_set_t allowed;
  const int here = sched_getcpu();
  if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(here, &allowed)) return;
  cpu_set_t others = allowed;
  CPU_CLR(here, &others);
  if (CPU_COUNT(&others) > 0) (void)pthread_setaffinity_np(worker.native_handle(), sizeof others, &others);
}

// Once the caller waits, its processor is the work's too.
void LetRunAnywhere(std::thread& worker) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    (void)pthread_setaffinity_np(worker.native_handle(), sizeof allowed, &allowed);
}
#else
void StartBeside(std::thread&) {}
void LetRunAnywhere(std::thread&) {}
#endif

}  // namespace

TBackgroundTask::TBackgroundTask(const TWork& work) {
  if (SecondProcessor()) {
    try {
      worker_ = std::thread([this, work] { Run(work); });
      StartBeside(worker_);
      return;
    } catch (const std::system_error&) {
      // No thread: the work runs here.
    }
  }
  try {
    work(*this);
  } catch (...) {
    error_ = std::current_exception();
  }
  ended_ = true;
}

TBackgroundTask::~TBackgroundTask() {
  try {
    Wait();
  } catch (...) {
    // Whoever wanted the work's failure waited for it.
  }
}

void TBackgroundTask::Run(const TWork& work) noexcept {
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
    error = std::current_exception();
  }
  SetThreadMessageRelay(nullptr);
  runningHere = nullptr;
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
  queue_.push_back([&] {
    try {
      f();
    } catch (...) {
      error = std::current_exception();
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

// Runs what was handed over with the lock let go, so the work can hand over more meanwhile.
// What fails here fails after the work has ended, which never waits on it.
std::exception_ptr TBackgroundTask::Drain() {
  std::exception_ptr failed;
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return ended_ || !queue_.empty(); });
    while (!queue_.empty()) {
      std::function<void()> f = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        f();
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
      lock.lock();
    }
    if (ended_) return failed;
  }
}

void TBackgroundTask::Wait() {
  if (waited_) return;
  waited_ = true;
  std::exception_ptr handedFailed;
  if (worker_.joinable()) {
    LetRunAnywhere(worker_);
    handedFailed = Drain();
    worker_.join();
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  if (handedFailed) std::rethrow_exception(handedFailed);
}

}  // namespace vela
