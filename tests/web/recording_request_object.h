// A request object that records every member call as one line of text and answers with a
// scripted response.
#pragma once

#include <atomic>
#include <deque>
#include <new>
#include <utility>

#include "web/request_object.h"

namespace tarnwick {

class RecordingRequestObject final : public RequestObject {
 public:
  TextArray calls;
  Text responseHeaders;
  Bytes responseBody;
  int status = 0;
  std::atomic<bool> aborted = false;
  bool replyRunsOutOfMemory = false;  // ResponseBody throws, as a huge reply can
  // Status and body of the next sends, one pair each; `status` and `responseBody` answer the
  // sends after them.
  std::deque<std::pair<int, Bytes>> answers;

  bool SetTimeouts(int resolve, int connect, int send, int receive) override {
    return Record(ConcatText("SetTimeouts ", NumberToText(resolve), " ", NumberToText(connect), " ",
                             NumberToText(send), " ", NumberToText(receive)));
  }
  bool SetProxy(int setting, const Text& server) override {
    return Record(ConcatText("SetProxy ", NumberToText(setting), " ", server));
  }
  bool Open(const Text& method, const Text& url, bool async) override {
    return Record(ConcatText("Open ", method, " ", url, async ? " true" : " false"));
  }
  bool Option(int index, int value) override {
    return Record(ConcatText("Option ", NumberToText(index), " ", NumberToText(value)));
  }
  bool SetRequestHeader(const Text& name, const Text& value) override {
    return Record(ConcatText("SetRequestHeader [", name, "] [", value, "]"));
  }
  bool Send(const Text& body) override {
    NextAnswer();
    return Record(ConcatText("Send text [", body, "]"));
  }
  bool Send(const Bytes& body) override {
    NextAnswer();
    return Record(ConcatText("Send bytes [", BytesToText(body), "]"));
  }
  Bytes ResponseBody() override {
    if (replyRunsOutOfMemory) throw std::bad_alloc();
    return responseBody;
  }
  Text GetAllResponseHeaders() override { return responseHeaders; }
  int Status() override { return status; }
  // Another thread may call it while a task records.
  void Abort() override { aborted = true; }

 private:
  void NextAnswer() {
    if (answers.empty()) return;
    std::tie(status, responseBody) = std::move(answers.front());
    answers.pop_front();
  }
  bool Record(Text call) {
    calls.push_back(std::move(call));
    return true;
  }
};

}  // namespace tarnwick
