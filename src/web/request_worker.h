// Requests off the caller's thread, in order, on one worker thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "text/text.h"
#include "web/web_request.h"

namespace tarnwick {

class RequestQueue {
 public:
  // Runs with the request object kept for its session; null when none could be made.
  using Task = std::function<void(RequestObject* object)>;

  virtual ~RequestQueue() = default;
  // Requests of one session (for the game client: its port and password) share one request
  // object, so that its connection stays alive between them; a new session replaces it.
  // Posting for a new session ends the others: their request in flight is aborted and their
  // tasks that wait run without an object, so each gives its failure answer at once rather
  // than hold the new session's requests behind a client that is gone.
  virtual void Post(Text session, Task task) = 0;
  // As Post, but ahead of the tasks from Post that wait: for a request the user is waiting
  // on. Tasks from PostAhead keep their own order.
  virtual void PostAhead(Text session, Task task) = 0;
};

// One thread, started at construction, with the component system initialised once for its
// life; while idle it waits for work without a timeout. Destruction aborts the request in
// hand, lets its task finish and drops those that wait.
class RequestWorker final : public RequestQueue {
 public:
  explicit RequestWorker(RequestObjectFactory createObject = CreateRequestObject);
  ~RequestWorker() override;
  RequestWorker(const RequestWorker&) = delete;
  RequestWorker& operator=(const RequestWorker&) = delete;

  void Post(Text session, Task task) override;
  void PostAhead(Text session, Task task) override;

 private:
  struct Pending {
    Text session;
    Task task;
    bool ahead = false;
  };
  void Run();
  // With the mutex held.
  void EndSessionsOtherThan(const Text& session);

  RequestObjectFactory createObject_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> pending_;
  bool stopping_ = false;
  Text latestSession_;                      // the session of the last task posted
  Text runningSession_;                     // the session of the task in hand
  std::shared_ptr<RequestObject> running_;  // its object, for Abort from another thread
  std::thread thread_;                      // last: starts once the rest exists
};

}  // namespace tarnwick
