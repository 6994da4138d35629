// A Program whose game client "runs" with a good lockfile and whose requests go to
// recording request objects with a scripted reply.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "actions/actions.h"
#include "actions/client_session.h"
#include "client/fakes.h"
#include "web/recording_request_object.h"

namespace tarnwick {

inline constexpr char kClientPath[] = "C:\\Game\\LeagueClient\\LeagueClient.exe";
inline constexpr char kLockfilePath[] = "C:\\Game\\LeagueClient\\lockfile";

// Narrow literals are code page 936 in this build; the window's UTF-8 is written as u8"".
inline std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

struct FakeClient : FakeProgram {
  // The application's sessions, whose reads of the player are recorded by their pairs, or sent
  // while `realReads`.
  bool realReads = false;
  // When set, takes every read instead.
  Sessions::PlayerRead readHook;
  Sessions sessions{program,
                    [this](Sessions& sessions, SessionRef session, std::function<void()> done) {
                      if (readHook) return readHook(sessions, session, std::move(done));
                      if (realReads) return FetchPlayerProfile(sessions, session, std::move(done));
                      if (const auto alive = session.lock()) fetched.push_back(alive->pair());
                    }};
  std::vector<std::shared_ptr<RecordingRequestObject>> requests;
  Bytes reply;
  int status = 200;
  bool replyRunsOutOfMemory = false;
  std::deque<std::pair<int, Bytes>> answers;  // per send, before `status` and `reply`

  // `followed`: the client is followed from the start, as the window's first look does, and the
  // read of its player that began its session is not counted.
  explicit FakeClient(bool followed = true) {
    program.sessions = &sessions;
    processes.processes = {{7, "LeagueClient.exe", kClientPath}};
    files.files[kLockfilePath] = "LeagueClient:7:50123:pass@word:https";
    services.utf8Texts[Control::编辑框_路径] = kClientPath;
    // The boxes' start texts, as the window gives them in UTF-8.
    services.utf8Texts[Control::编辑框_queueId] = "430";
    services.utf8Texts[Control::编辑框_几] = "5";
    services.utf8Texts[Control::编辑框_名称] = Utf8(u8"5v5训练营");
    queue.createObject = [this] {
      auto object = std::make_shared<RecordingRequestObject>();
      object->responseBody = reply;
      object->status = status;
      object->replyRunsOutOfMemory = replyRunsOutOfMemory;
      object->answers = std::exchange(answers, {});
      requests.push_back(object);
      return object;
    };
    if (!followed) return;
    watch.Start();
    fetched.clear();
  }

  void Reply(std::string_view body) { reply = TextToBytes(body); }
  // Runs a click's handler and then what it left for the window's thread.
  void Click(void (*handler)(Program&, Sessions&)) {
    handler(program, sessions);
    services.RunWindowRoutines();
  }
  // The pair of the session that runs; empty when none does.
  ClientCredentials Pair() const {
    return sessions.current() ? sessions.current()->pair() : ClientCredentials{};
  }
  // The calls of the one request made so far.
  const TextArray& Calls() const { return requests.at(0)->calls; }
  // The bodies the lobby requests sent, in order.
  TextArray SentBodies() const {
    TextArray bodies;
    for (const auto& request : requests)
      for (const Text& call : request->calls)
        if (call.starts_with("Send bytes [") || call.starts_with("Send text ["))
          bodies.push_back(call.substr(call.find('[') + 1, call.size() - call.find('[') - 2));
    return bodies;
  }
};

}  // namespace tarnwick
