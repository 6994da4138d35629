#include "web/request_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// One thread, in order, one object per session. A task for a new session ends the old one:
// its request in flight is aborted and its waiting tasks run at once without an object.
TEST(RequestWorker, OneObjectPerSessionAndANewSessionEndsTheOld) {
  Observed seen;
  int created = 0;
  RequestWorker worker([&created] {
    auto object = std::make_shared<RecordingRequestObject>();
    object->status = ++created;
    return object;
  });
  // The first task holds the worker while the rest are queued.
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
  EXPECT_LT(at("ahead"), at("second"));
  EXPECT_LT(at("second"), at("new session"));
  EXPECT_LT(at("new session"), at("b again"));
  // "first" may or may not have begun before "b" was posted: aborted then, else ended.
  EXPECT_TRUE(seen.objects[at("first")] == 0 || seen.aborted[at("first")]);
  EXPECT_EQ(seen.objects[at("second")], 0);
  for (const char* name : {"ahead", "new session", "b again"}) {
    EXPECT_NE(seen.objects[at(name)], 0) << name;
    EXPECT_EQ(seen.objects[at(name)], seen.objects[at("ahead")]) << name;
    EXPECT_FALSE(seen.aborted[at(name)]) << name;
  }
  for (const std::thread::id id : seen.threads) {
    EXPECT_EQ(id, seen.threads[0]);
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(RequestWorker, RequestsTheUserWaitsOnGoFirstInTheirOwnOrder) {
  Observed seen;
  RequestWorker worker([] { return std::make_shared<RecordingRequestObject>(); });
  worker.PostAhead("a", seen.Record("lobby"));
  worker.Post("a", seen.Record("profile"));
  worker.PostAhead("a", seen.Record("queue lobby"));
  worker.PostAhead("a", seen.Record("practice lobby"));
  seen.Open();
  seen.WaitForCount(4);
  EXPECT_EQ(seen.order, (std::vector<Text>{"lobby", "queue lobby", "practice lobby", "profile"}));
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

}  // namespace
}  // namespace tarnwick
