#pragma once
// Work on another thread (one kept from earlier work where there is one) while its caller goes
// on with other work. What the work must do on the caller's thread (a progress step, a
// question) is handed over and done there while the caller waits; the work's message boxes are
// handed over by themselves.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vela {

class TBackgroundTask {
 public:
  using TWork = std::function<void(TBackgroundTask&)>;
  // Starts the work. On one processor, or where no thread can be made, it runs here and now,
  // and what it hands over runs at once: a thread would only take turns with its caller.
  explicit TBackgroundTask(const TWork& work);
  // Waits for the work; an exception it left is dropped (Wait gives it).
  ~TBackgroundTask();
  TBackgroundTask(const TBackgroundTask&) = delete;
  TBackgroundTask& operator=(const TBackgroundTask&) = delete;

  // From the work: f runs on the caller's thread, in the order handed over. Post returns at
  // once; Call returns once f has run.
  void Post(std::function<void()> f);
  void Call(const std::function<void()>& f);
  // From the work: its caller's Wait returns once what was handed over has run, and the work
  // goes on beside the caller. From here on it hands nothing over (Post, Call and its questions
  // throw std::logic_error) and its failure is dropped; the destructor still waits for it.
  void Release();

  // On the caller: does what the work hands over until the work has ended or released it, then
  // rethrows the exception the work left, if any.
  void Wait();

  // Whether a second processor can take work beside this thread.
  static bool SecondProcessor();

 private:
  void Run(TWork work) noexcept;
  // released: the work has released its caller.
  std::exception_ptr Drain(bool& released);
  void CheckHeld() const;  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable handed_;
  std::deque<std::function<void()>> queue_;
  bool ended_ = false;
  bool released_ = false;
  bool waited_ = false;
  std::exception_ptr error_;
  bool threaded_ = false;
  std::thread::native_handle_type worker_{};  // the kept thread it runs on, when threaded_
};

}  // namespace vela
