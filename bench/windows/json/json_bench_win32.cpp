// Prints the median cost of reading a lobby reply, and of making an engine and loading the
// script text into it, with json2 stripped of its comments and as published.
//   scripts/wine-run json_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "json/json_script.h"

namespace tarnwick {
namespace {

// About 2 KiB, shaped like the client's answer to a lobby request.
Text LobbyReply() {
  Text members;
  for (int i = 0; i < 5; ++i) {
    members += ConcatText(
        i ? "," : "", R"({"allowedChangeActivity":false,"allowedInviteOthers":true,)",
        R"("isLeader":)", i == 0 ? "true" : "false", R"(,"puuid":"0f3c)", NumberToText(i),
        R"(-a1b2-4c5d-9e8f-00112233",)", R"("summonerIconId":)", NumberToText(4000 + i),
        R"(,"summonerLevel":)", NumberToText(30 + i), R"(,"teamId":100})");
  }
  Text reply = ConcatText(
      R"({"canStartActivity":true,"chatRoomId":"c1~0a1b2c3d4e5f","gameConfig":{"allowablePremadeSizes":[1,2,3,4,5],)",
      R"("customLobbyName":"Practice","customTeam100":[],"customTeam200":[],"gameMode":"PRACTICETOOL",)",
      R"("isCustom":true,"maxLobbySize":5,"queueId":-1,"showPositionSelector":false},)",
      R"("invitations":[],"localMember":{"isLeader":true,"summonerId":123456789},"members":[)",
      members, R"(],"multiUserChatId":"0a1b2c3d","partyId":"0a1b2c3d-4e5f","partyType":"open",)",
      R"("restrictions":[],"scarcePositions":[],"warnings":[]})");
  while (reply.size() < 2048) reply.insert(reply.size() - 1, R"(,"padding":"xxxxxxxxxxxxxxxx")");
  return reply;
}

// The performance counter rather than <chrono>: that header does not build with code page
// 936 as the execution character set.
double MedianMs(int runs, const std::function<void()>& work) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double EngineCostMs(int runs, std::string_view script) {
  return MedianMs(runs, [&] {
    std::shared_ptr<ScriptEngine> engine = SystemScriptPlatform().CreateEngine();
    if (!engine) std::exit(1);
    engine->SetUseSafeSubset(true);
    engine->SetLanguage("JavaScript");
    engine->AddCode(script);
  });
}

int Run(int runs) {
  ScriptPlatform& platform = SystemScriptPlatform();
  const ComScope components = platform.BeginComponents();
  if (!JsonDocument().Parse("{}")) {
    std::fprintf(stderr, "the script control cannot be created\n");
    return 1;
  }
  const Text reply = LobbyReply();
  const Text unstripped = JsonScriptTextUnstripped();
  JsonDocument document;
  const double parse = MedianMs(runs, [&] {
    if (!document.Parse(reply) || document.GetMemberJson("canStartActivity") != "true")
      std::exit(1);
  });
  const double stripped = EngineCostMs(runs, JsonScriptText());
  const double full = EngineCostMs(runs, unstripped);
  const double bare = MedianMs(runs, [&] { platform.CreateEngine()->SetLanguage("JavaScript"); });
  std::printf("runs: %d (median of each)\n", runs);
  std::printf("Parse + GetMemberJson of a %zu-byte lobby reply: %.3f ms\n", reply.size(), parse);
  std::printf("engine + script text, json2 stripped (%zu bytes): %.3f ms\n",
              JsonScriptText().size(), stripped);
  std::printf("engine + script text, json2 as published (%zu bytes): %.3f ms\n", unstripped.size(),
              full);
  std::printf("engine alone, language set: %.3f ms\n", bare);
  return 0;
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  return tarnwick::Run(runs);
}
