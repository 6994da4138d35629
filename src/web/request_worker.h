// Requests off the caller's thread: those the user waits on and the background reads, each
// in order on a thread of its own.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/wait_lock.h"
#include "text/text.h"
#include "web/web_request.h"

namespace tarnwick {

class RequestQueue {
 public:
  // Runs with the request object kept for its session; null when none could be made.
  using Task = std::function<void(RequestObject* object)>;

  virtual ~RequestQueue() = default;
  // A background read. Requests of one session (for the game client: its port and password)
  // share one request object, so that its connection stays alive between them; a new session
  // replaces it. Posting for a new session ends the others: their requests in flight are
  // aborted and their tasks that wait run without an object, so each gives its failure answer
  // at once rather than hold the new session's requests behind a client that is gone.
  virtual void Post(Text session, Task task) = 0;
  // As Post, for a request the user is waiting on: it never waits behind a background read,
  // neither one that waits nor one in flight. Tasks from PostAhead keep their own order.
  virtual void PostAhead(Text session, Task task) = 0;
};

// Two threads, each started by its first request, each with the component system initialised once
// for its life and its own request object per session; while idle they wait for work without a
// timeout. Destruction aborts the requests in hand, lets their tasks finish and drops those
// that wait.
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
  };
  // The tasks of one thread.
  struct Lane {
    std::deque<Pending> pending;
    Text runningSession;                     // the session of the task in hand
    std::shared_ptr<RequestObject> running;  // its object, for Abort from another thread
    // Started by the lane's first task: under Wine a thread holds about 1 MB even asleep, and
    // making one costs a few milliseconds that the first window need not wait for.
    std::thread thread;
  };
  void Queue(Lane& lane, Text session, Task task);
  void Run(Lane& lane);

  RequestObjectFactory createObject_;
  WaitLock lock_;
  bool stopping_ = false;
  Text latestSession_;  // the session of the last task posted
  // A click waited 14 s for its lobby while one thread read a queue list that dripped a
  // byte a second: the user's requests have a thread of their own.
  Lane user_;
  Lane background_;
};

}  // namespace tarnwick
