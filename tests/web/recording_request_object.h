// A request object that records every member call as one line of text and answers with a
// scripted response.
#pragma once

#include <atomic>
#include <new>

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
  bool Send(const Text& body) override { return Record(ConcatText("Send text [", body, "]")); }
  bool Send(const Bytes& body) override {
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
  bool Record(Text call) {
    calls.push_back(std::move(call));
    return true;
  }
};

}  // namespace tarnwick
