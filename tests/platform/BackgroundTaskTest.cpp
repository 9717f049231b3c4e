// Work on another thread: what it hands over runs on the caller's thread, in order, while the
// caller waits; its questions are asked there; its failure comes back from the wait.
#include "platform/BackgroundTask.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageService.h"

using namespace vela;

TEST(BackgroundTask, WhatTheWorkHandsOverRunsOnTheCallersThreadInOrder) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  std::vector<std::string> done;
  std::vector<std::thread::id> where;
  {
    TBackgroundTask task([&](TBackgroundTask& t) {
      worker = std::this_thread::get_id();
      for (const char* step : {"a", "b"})
        t.Post([&, step] {
          done.emplace_back(step);
          where.push_back(std::this_thread::get_id());
        });
      int answer = 0;
      t.Call([&] {
        answer = 42;
        done.emplace_back("call");
        where.push_back(std::this_thread::get_id());
      });
      done.emplace_back(answer == 42 ? "after call" : "call not done");  // the call has run
      t.Post([&] { done.emplace_back("c"); });
    });
    task.Wait();
  }
  EXPECT_EQ(done, (std::vector<std::string>{"a", "b", "call", "after call", "c"}));
  for (std::thread::id id : where) EXPECT_EQ(id, caller);
  if (TBackgroundTask::SecondProcessor()) {
    EXPECT_NE(worker, caller);
  }
}

TEST(BackgroundTask, TheWorksQuestionsAreAskedOnTheCallersThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> askedOn;
  MessageHandler previous = SetMessageHandler([&](const MessageRequest& r) {
    askedOn.push_back(std::this_thread::get_id());
    return r.text == "continue?" ? mrNo : mrOk;
  });
  int answer = mrNone;
  TBackgroundTask task([&](TBackgroundTask&) {
    MessageRequest r;
    r.text = "continue?";
    r.buttons = mbYes | mbNo;
    answer = RunMessage(r);
  });
  task.Wait();
  SetMessageHandler(std::move(previous));
  EXPECT_EQ(answer, mrNo);
  ASSERT_EQ(askedOn.size(), 1u);
  EXPECT_EQ(askedOn[0], caller);
}

TEST(BackgroundTask, AFailureOfTheWorkComesBackFromTheWait) {
  bool posted = false;
  TBackgroundTask task([&](TBackgroundTask& t) {
    t.Post([&] { posted = true; });
    throw std::runtime_error("disk full");
  });
  try {
    task.Wait();
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_TRUE(posted);  // what it handed over before it failed still ran
  task.Wait();          // once only
  // Unwaited, the task waits as it goes and keeps the failure to itself.
  EXPECT_NO_THROW({ TBackgroundTask quiet([](TBackgroundTask&) { throw std::runtime_error("x"); }); });
}

// Released, the caller goes on while the work does: what was handed over before has run, what
// the work tries to hand over after fails in the work, its failure is dropped, and the
// destruction waits for it.
TEST(BackgroundTask, AReleasedCallerGoesOnWhileTheWorkEnds) {
  if (!TBackgroundTask::SecondProcessor()) GTEST_SKIP() << "the work runs inline on one processor";
  std::mutex m;
  std::condition_variable cv;
  bool callerWent = false, workEnded = false, postRefused = false;
  std::vector<std::string> done;
  const auto held = std::make_shared<int>(0);
  {
    TBackgroundTask task([&, held](TBackgroundTask& t) {
      t.Post([&] { done.emplace_back("before"); });
      t.Release();
      try {
        t.Post([&] { done.emplace_back("after"); });
      } catch (const std::logic_error&) {
        postRefused = true;
      }
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return callerWent; });  // only once the caller's Wait has returned
      workEnded = true;
      throw std::runtime_error("dropped");
    });
    EXPECT_NO_THROW(task.Wait());
    EXPECT_EQ(done, std::vector<std::string>{"before"});
    std::lock_guard lock(m);
    callerWent = true;
    cv.notify_all();
  }
  EXPECT_TRUE(workEnded);
  EXPECT_TRUE(postRefused);
  EXPECT_EQ(held.use_count(), 1);  // what the work held is gone with it
}

// The threads kept from earlier tasks stay with the parent: a forked child's task runs all
// the same.
TEST(BackgroundTask, AForkedChildsWorkRunsToo) {
  { TBackgroundTask([](TBackgroundTask&) {}).Wait(); }
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        int ran = 0;
        TBackgroundTask task([&](TBackgroundTask&) { ran = 1; });
        task.Wait();
        std::_Exit(ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BackgroundTask, OnOneProcessorTheWorkRunsAtOnceOnTheCallersThread) {
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  std::thread::id worker;
  bool postedAtOnce = false;
  bool ranInConstructor = false;
  {
    TBackgroundTask task([&](TBackgroundTask& t) {
      worker = std::this_thread::get_id();
      bool ran = false;
      t.Post([&] { ran = true; });
      postedAtOnce = ran;
    });
    ranInConstructor = worker != std::thread::id();
    task.Wait();
  }
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_TRUE(ranInConstructor);
  EXPECT_EQ(worker, std::this_thread::get_id());
  EXPECT_TRUE(postedAtOnce);
}
