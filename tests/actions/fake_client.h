// A Program whose game client "runs" with a good lockfile and whose requests go to
// recording request objects with a scripted reply.
#pragma once

#include <memory>

#include "client/fakes.h"
#include "web/recording_request_object.h"

namespace tarnwick {

inline constexpr char kClientPath[] = "C:\\Game\\LeagueClient\\LeagueClient.exe";
inline constexpr char kLockfilePath[] = "C:\\Game\\LeagueClient\\lockfile";

struct FakeClient : FakeProgram {
  std::vector<std::shared_ptr<RecordingRequestObject>> requests;
  Bytes reply;
  int status = 200;
  bool replyRunsOutOfMemory = false;

  FakeClient() {
    processes.processes = {{7, "LeagueClient.exe", kClientPath}};
    files.files[kLockfilePath] = "LeagueClient:7:50123:pass@word:https";
    services.utf8Texts[Control::编辑框_路径] = kClientPath;
    queue.createObject = [this] {
      auto object = std::make_shared<RecordingRequestObject>();
      object->responseBody = reply;
      object->status = status;
      object->replyRunsOutOfMemory = replyRunsOutOfMemory;
      requests.push_back(object);
      return object;
    };
  }

  void Reply(std::string_view body) { reply = TextToBytes(body); }
  // Runs a click's handler and then what it left for the window's thread.
  void Click(void (*handler)(Program&)) {
    handler(program);
    services.RunWindowRoutines();
  }
  // The calls of the one request made so far.
  const TextArray& Calls() const { return requests.at(0)->calls; }
};

}  // namespace tarnwick
