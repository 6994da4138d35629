#include "web/request_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "recording_request_object.h"

namespace tarnwick {
namespace {

// What the tasks saw, and a gate that holds the worker in its first task.
struct Observed {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Text> order;
  std::vector<int> objects;  // the number the factory gave each object; 0 for none
  std::vector<bool> aborted;
  std::vector<std::thread::id> threads;
  bool open = false;

  RequestQueue::Task Record(Text name) {
    return [this, name](RequestObject* object) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return open; });
      order.push_back(name);
      objects.push_back(object ? object->Status() : 0);
      const auto* recording = dynamic_cast<RecordingRequestObject*>(object);
      aborted.push_back(recording && recording->aborted);
      threads.push_back(std::this_thread::get_id());
      changed.notify_all();
    };
  }
  void Open() {
    const std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  void WaitForCount(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return order.size() >= count; });
  }
};

// Background reads in order on one thread, one object per session. A task for a new session
// ends the old one: its request in flight is aborted and its waiting tasks run at once
// without an object.
TEST(RequestWorker, OneObjectPerSessionAndANewSessionEndsTheOld) {
  Observed seen;
  std::atomic<int> created = 0;
  RequestWorker worker([&created] {
    auto object = std::make_shared<RecordingRequestObject>();
    object->status = ++created;
    return object;
  });
  // The first task holds the thread while the rest are queued.
  worker.Post("a", seen.Record("first"));
  worker.Post("a", seen.Record("second"));
  worker.Post("b", seen.Record("new session"));
  worker.PostAhead("b", seen.Record("ahead"));
  worker.Post("b", seen.Record("b again"));
  seen.Open();
  seen.WaitForCount(5);

  const auto at = [&](const Text& name) {
    return std::find(seen.order.begin(), seen.order.end(), name) - seen.order.begin();
  };
  EXPECT_LT(at("second"), at("new session"));
  EXPECT_LT(at("new session"), at("b again"));
  // "first" may or may not have begun before "b" was posted: aborted then, else ended.
  EXPECT_TRUE(seen.objects[at("first")] == 0 || seen.aborted[at("first")]);
  EXPECT_EQ(seen.objects[at("second")], 0);
  for (const char* name : {"ahead", "new session", "b again"}) {
    EXPECT_NE(seen.objects[at(name)], 0) << name;
    EXPECT_FALSE(seen.aborted[at(name)]) << name;
  }
  EXPECT_EQ(seen.objects[at("b again")], seen.objects[at("new session")]);
  for (const char* name : {"first", "second", "new session", "b again"}) {
    EXPECT_EQ(seen.threads[at(name)], seen.threads[at("first")]) << name;
    EXPECT_NE(seen.threads[at(name)], std::this_thread::get_id()) << name;
  }
}

// A click's request runs while a background read hangs, and the clicks keep their order.
TEST(RequestWorker, TheUsersRequestsNeverWaitBehindABackgroundRead) {
  Observed user;
  user.Open();
  std::mutex mutex;
  std::condition_variable changed;
  bool readBegun = false, readReleased = false;
  std::atomic<bool> readAborted = false;
  RequestWorker worker([] { return std::make_shared<RecordingRequestObject>(); });
  worker.Post("a", [&](RequestObject* object) {
    std::unique_lock lock(mutex);
    readBegun = true;
    changed.notify_all();
    changed.wait(lock, [&] { return readReleased; });
    const auto* recording = dynamic_cast<RecordingRequestObject*>(object);
    readAborted = recording && recording->aborted;
  });
  worker.Post("a", user.Record("profile"));
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return readBegun; });
  }
  worker.PostAhead("a", user.Record("lobby"));
  worker.PostAhead("a", user.Record("queue lobby"));
  worker.PostAhead("a", user.Record("practice lobby"));
  user.WaitForCount(3);
  EXPECT_EQ(user.order, (std::vector<Text>{"lobby", "queue lobby", "practice lobby"}));
  {
    const std::lock_guard lock(mutex);
    readReleased = true;
    changed.notify_all();
  }
  user.WaitForCount(4);
  EXPECT_EQ(user.order.back(), "profile");
  EXPECT_FALSE(readAborted) << "the same session's read was aborted";
}

TEST(RequestWorker, NoObjectIsReportedAndAFailingTaskEndsAlone) {
  Observed seen;
  seen.Open();
  RequestWorker worker([] { return std::shared_ptr<RequestObject>(); });
  worker.Post("a", [](RequestObject*) { throw 1; });
  worker.Post("a", seen.Record("after"));
  seen.WaitForCount(1);
  EXPECT_EQ(seen.objects[0], 0);
}

// A lane's thread starts with its first task; a task that posts while the worker is being
// destroyed starts none, which the destructor would leave running.
TEST(RequestWorker, ATaskThatPostsWhileTheWorkerEndsIsDropped) {
  std::atomic<bool> inTask = false;
  std::atomic<bool> posted = false;
  auto worker =
      std::make_unique<RequestWorker>([] { return std::make_shared<RecordingRequestObject>(); });
  RequestWorker* const raw = worker.get();
  worker->PostAhead("a", [&](RequestObject* object) {
    inTask = true;
    const auto* recording = dynamic_cast<RecordingRequestObject*>(object);
    while (recording && !recording->aborted) std::this_thread::yield();
    raw->Post("a", [&](RequestObject*) { posted = true; });
  });
  while (!inTask) std::this_thread::yield();
  worker.reset();
  EXPECT_FALSE(posted);
}

}  // namespace
}  // namespace tarnwick
