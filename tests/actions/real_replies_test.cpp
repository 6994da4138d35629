// The readers against replies that real clients gave, captured and published by others and
// kept outside this repository: what a person reading each file would expect is what the
// tool must read. Envelopes hold the reply in their member "body".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actions/actions.h"
#include "actions/available_bots.h"
#include "actions/bot_plan.h"
#include "actions/client_events.h"
#include "actions/fake_client.h"
#include "actions/lobby_outcome.h"
#include "actions/queue_list.h"
#include "json/json_reader.h"

namespace tarnwick {
namespace {

std::filesystem::path CaptureFolder() {
  if (const char* folder = std::getenv("TARNWICK_REAL_REPLIES")) return folder;
  return TARNWICK_REAL_REPLIES;
}

std::string ReadCapture(const std::string& name) {
  const std::filesystem::path path = CaptureFolder() / name;
  std::ifstream file(path, std::ios::binary);
  // A missing capture fails the test: the folder travels beside the repository.
  EXPECT_TRUE(file) << "missing capture " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The reply inside an envelope, as the capturer wrote it: indented by two.
std::string EnvelopeBody(const std::string& name) {
  const Json envelope = Json::parse(ReadCapture(name), nullptr, false);
  EXPECT_TRUE(envelope.is_object() && envelope.contains("body")) << name;
  return envelope.is_object() ? envelope.value("body", Json()).dump(2) : std::string();
}

// The file without the "//" comments its author added after each line.
std::string WithoutLineComments(const std::string& text) {
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\' && i + 1 < text.size()) {
        out += c;
        c = text[++i];
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      out += '\n';
      continue;
    }
    out += c;
  }
  return out;
}

struct PlayerCase {
  const char* file;
  std::string reply;
  PlayerProfile expected;
};

std::vector<PlayerCase> PlayerRecords() {
  return {
      {"2026, Riot ID only",
       EnvelopeBody("current-summoner.eune-2026.kustom-envelope.json"),
       {"PRT Empty#EUNE", "552", "2417/2688"}},
      {"2025, Chinese name, 16-digit IDs, digits as the tag",
       WithoutLineComments(ReadCapture("current-summoner.zh_CN-HN1-2025.annotated.jsonc")),
       {Utf8(u8"犀利哥#56399"), "135", "449/3072"}},
      {"2023, display name beside the Riot ID",
       ReadCapture("unsourced/current-summoner.euw-2023-transition.js-literal.json"),
       {"Katxu", "509", "1175/3072"}},
      {"before Riot IDs",
       ReadCapture("unsourced/current-summoner.na-legacy-no-riotid.py-docstring.json"),
       {"Feyeing", "244", "406/3456"}},
  };
}

TEST(RealReplies, PlayerRecordsAsReplyAndAsEvent) {
  for (const PlayerCase& c : PlayerRecords()) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReadPlayerProfile(c.reply), c.expected);
    // The stream sends the same record as the data of an event.
    const std::string event =
        "[8,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\",{\"data\":" + c.reply +
        ",\"eventType\":\"Update\",\"uri\":\"/lol-summoner/v1/current-summoner\"}]";
    const std::optional<ClientEvent> read = ReadClientEvent(event);
    ASSERT_TRUE(read && std::holds_alternative<SummonerEvent>(*read));
    const auto& summoner = std::get<SummonerEvent>(*read);
    EXPECT_EQ(PlayerProfile({summoner.name, summoner.level, summoner.experience}), c.expected);
  }
}

TEST(RealReplies, QueueLists) {
  struct Case {
    const char* file;
    std::size_t joinable;
    std::optional<CustomQueue> practice;
  } const cases[] = {
      // Today's list: the custom queues, the practice tool's among them.
      {"queues.en.2026-03.compact.json", 37, CustomQueue{3140, "PRACTICETOOL", 11}},
      // Older clients have no custom queues.
      {"queues.en_US-NA.2023-06-08.lcu-schema.json", 17, std::nullopt},
      {"queues.en_US-NA.2023-10-23.lcu-schema.json", 18, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<QueueEntry> queues = ReadQueueList(ReadCapture(c.file));
    EXPECT_EQ(queues.size(), c.joinable);
    EXPECT_EQ(FindPracticeQueue(queues), c.practice);
    ASSERT_FALSE(queues.empty());
    EXPECT_EQ(queues.front().id, 400);
    EXPECT_EQ(QueueName(queues, "420"), queues[1].name);
  }
  const std::vector<QueueEntry> today =
      ReadQueueList(ReadCapture("queues.en.2026-03.compact.json"));
  EXPECT_EQ(QueueName(today, "3140"), "Multiplayer Practice Tool Custom");
  EXPECT_EQ(QueueName(today, "3150"), "") << "disabled and unnamed";
}

// The member names of a JSON text in the order written, each with its depth.
std::vector<std::pair<int, std::string>> MembersInOrder(const std::string& text) {
  std::vector<std::pair<int, std::string>> members;
  const auto record = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key) members.emplace_back(depth, parsed.get<std::string>());
    return true;
  };
  if (Json::parse(text, record, false).is_discarded()) members.clear();
  return members;
}

// The body that names a custom queue is the one a client of September 2026 accepted: every
// member it has, of its type and value, in its order, and nothing more. The queue, the team
// size and the name are the lobby's own; the capture's password is redacted, and the tool's
// lobbies have none.
TEST(RealReplies, TheCustomQueueBodyIsTheAcceptedOne) {
  const std::string file = "lobby.post-custom-3110.eune-2026.kustom-envelope.json";
  const std::string envelope = ReadCapture(file);
  Json accepted = Json::parse(envelope, nullptr, false).value("request", Json());
  ASSERT_TRUE(accepted.is_object()) << file;
  ASSERT_TRUE(accepted["customGameLobby"].is_object());
  EXPECT_EQ(accepted["customGameLobby"]["lobbyPassword"], "[redacted]");
  accepted["customGameLobby"]["lobbyPassword"] = nullptr;

  const CustomQueue queue{.id = accepted["queueId"].get<int>(), .gameMode = "CLASSIC", .mapId = 11};
  const Text body = BytesToText(BuildPracticeLobbyBody(
      accepted["customGameLobby"]["configuration"]["teamSize"].get<std::uint32_t>(),
      accepted["customGameLobby"]["lobbyName"].get<std::string>(), queue));
  const std::optional<Json> sent = ReadJson(body);
  ASSERT_TRUE(sent) << body;
  // Member by member: the patch from the accepted body to the one sent names what differs.
  EXPECT_EQ(Json::diff(accepted, *sent), Json::array()) << body;

  // In the capture, the request's members are one level deeper, after the envelope's own.
  std::vector<std::pair<int, std::string>> inCapture;
  bool inRequest = false;
  for (const auto& [depth, name] : MembersInOrder(envelope)) {
    if (depth == 1)
      inRequest = name == "request";
    else if (inRequest)
      inCapture.emplace_back(depth - 1, name);
  }
  EXPECT_EQ(MembersInOrder(body), inCapture);
}

TEST(RealReplies, LobbyRepliesAndEvents) {
  struct Case {
    const char* file;
    bool canStart;
  } const cases[] = {
      {"lobby.custom-3100.eune-2026.kustom-envelope.json", true},
      {"lobby.custom-3100-two-players.eune-2026.kustom-envelope.json", true},
      {"lobby.post-custom-3110.eune-2026.kustom-envelope.json", true},
      {"lobby.post-legacy-custom.500-INVALID_LOBBY.kustom-envelope.json", false},
      {"lobby-invitations.404-LOBBY_NOT_FOUND.kustom-envelope.json", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadCanStartActivity(EnvelopeBody(c.file)), c.canStart) << c.file;
  EXPECT_TRUE(
      ReadCanStartActivity(ReadCapture("unsourced/lobby.queue-430.2021.rust-comment.json")));

  // The recording keeps each event unpacked; as the client sends it, it is a frame.
  std::istringstream lines(ReadCapture("events.custom-lobby.eune-2026.kustom-ws-lines.ndjson"));
  int lobbies = 0, others = 0;
  for (std::string line; std::getline(lines, line);) {
    const Json recorded = Json::parse(line, nullptr, false);
    ASSERT_TRUE(recorded.is_object()) << line.substr(0, 60);
    const Json frame = Json::array({8,
                                    recorded["topic"],
                                    {{"data", recorded["data"]},
                                     {"eventType", recorded["eventType"]},
                                     {"uri", recorded["uri"]}}});
    const std::optional<ClientEvent> event = ReadClientEvent(frame.dump());
    if (recorded["uri"] == "/lol-lobby/v2/lobby") {
      ++lobbies;
      ASSERT_TRUE(event && std::holds_alternative<LobbyEvent>(*event));
      EXPECT_EQ(std::get<LobbyEvent>(*event).canStart, "true");
    } else {
      ++others;
      EXPECT_FALSE(event) << recorded["uri"];
    }
  }
  EXPECT_EQ(lobbies, 2);
  EXPECT_EQ(others, 7);

  std::istringstream frames(ReadCapture("unsourced/events.raw-wamp-frames.from-code-comments.txt"));
  for (std::string frame; std::getline(frames, frame);) {
    if (frame.empty()) continue;
    EXPECT_FALSE(ReadClientEvent(frame)) << "another route: " << frame.substr(0, 60);
  }
}

// The quoted text of the issue-thread note's row that holds `mark`: the span between
// backquotes that contains it.
std::string QuotedReason(const std::string& note, std::string_view mark) {
  std::istringstream lines(note);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    const std::size_t open = line.rfind('`', at), close = line.find('`', at);
    if (open != std::string::npos && close != std::string::npos)
      return line.substr(open + 1, close - open - 1);
  }
  ADD_FAILURE() << "the note quotes no " << mark;
  return {};
}

// The tooltip's words for the refusals real clients gave: their status, their reason as
// written, and what it means.
TEST(RealReplies, RefusalsInTheLobbyTooltip) {
  const std::string note = ReadCapture("errors.quoted-from-issues.md");
  const auto quoted = [&](int status, std::string_view mark) {
    return WriteJson(Json{
        {"errorCode", "RPC_ERROR"}, {"httpStatus", status}, {"message", QuotedReason(note, mark)}});
  };
  struct Case {
    const char* name;
    int status;
    std::string reply;
    std::string reason;
    std::string explanation;
  } const cases[] = {
      {"a body without a queue, since September 2026", 500,
       EnvelopeBody("lobby.post-legacy-custom.500-INVALID_LOBBY.kustom-envelope.json"),
       "INVALID_LOBBY", Utf8(u8"2026年9月起的客户端只为它自己的自定义队列创建房间")},
      {"no lobby to invite to", 404,
       EnvelopeBody("lobby-invitations.404-LOBBY_NOT_FOUND.kustom-envelope.json"),
       "LOBBY_NOT_FOUND", ""},
      {"a second human in the practice tool", 500, quoted(500, "TooManyPlayersException"),
       "TooManyPlayersException : too many players",
       Utf8(u8"正式服的训练模式只能有一名玩家，其余只能是电脑。")},
      // Longer than the tooltip shows: cut, and still explained by what follows the cut.
      {"custom games switched off", 500, quoted(500, "Custom game type disabled"),
       "Couldn't change lobby: Error creating lobby: ", Utf8(u8"服务器关闭了这种自定义游戏。")},
      {"a body sent as a JSON string", 500, quoted(500, "lobbyChange"),
       "Couldn't assign value to 'lobbyChange'", Utf8(u8"客户端读不懂请求的内容。")},
      // A whole reply as quoted: what the port of another program answers.
      {"not the client's API", 404, QuotedReason(note, "Invalid function"), "Invalid function",
       Utf8(u8"它可能不是游戏客户端")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = DescribeLobbyOutcome(
        {.transport = LobbyTransport::kAnswered, .status = c.status, .body = c.reply});
    EXPECT_NE(text.find("HTTP " + std::to_string(c.status)), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    if (!c.explanation.empty()) {
      EXPECT_NE(text.find(c.explanation), std::string::npos) << text;
    }
  }
  const std::string cut = DescribeLobbyOutcome({.transport = LobbyTransport::kAnswered,
                                                .status = 500,
                                                .body = quoted(500, "Custom game type disabled")});
  EXPECT_EQ(cut.find("Custom game type disabled"), std::string::npos) << "past 200 characters";
  EXPECT_NE(cut.find(Utf8(u8"…")), std::string::npos);
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// The 2022 list has no `active` member: every champion on it is offered.
TEST(RealReplies, TheBotList) {
  const std::string file = "available-bots.2022.poro-lobby-capture.json";
  const std::string reply = ReadCapture(file);
  const Json listed = Json::parse(reply, nullptr, false);
  ASSERT_TRUE(listed.is_array()) << file;
  const std::optional<std::vector<BotChampion>> bots = ReadAvailableBots(reply);
  ASSERT_TRUE(bots) << file;
  ASSERT_EQ(bots->size(), listed.size());
  EXPECT_EQ(bots->size(), 45u);
  for (std::size_t i = 0; i < bots->size(); ++i) {
    EXPECT_EQ((*bots)[i].id, listed[i]["id"].get<int>());
    EXPECT_EQ((*bots)[i].name, listed[i]["name"].get<std::string>());
    EXPECT_EQ((*bots)[i].difficulties,
              listed[i]["botDifficulties"].get<std::vector<std::string>>());
  }
  EXPECT_EQ(OfferedDifficulties(*bots), (std::vector<std::string>{"EASY", "MEDIUM"}));
}

// Today's lobbies: the player on team 100 with the place they chose, another player on team
// 200 with theirs; every member's teamId is 0, so the teams are told by the lists they are on.
TEST(RealReplies, BotsForTheCapturedLobbies) {
  const std::vector<BotChampion> bots =
      ReadAvailableBots(ReadCapture("available-bots.2022.poro-lobby-capture.json"))
          .value_or(std::vector<BotChampion>());
  ASSERT_EQ(bots.size(), 45u);
  struct Case {
    const char* file;
    std::vector<std::string> seats;  // TEAM:POSITION per bot
  } const cases[] = {
      {"lobby.custom-3100.eune-2026.kustom-envelope.json",
       {"100:TOP", "100:JUNGLE", "100:BOTTOM", "100:UTILITY", "200:TOP", "200:JUNGLE", "200:MIDDLE",
        "200:BOTTOM", "200:UTILITY"}},
      {"lobby.custom-3100-two-players.eune-2026.kustom-envelope.json",
       {"100:TOP", "100:JUNGLE", "100:BOTTOM", "100:UTILITY", "200:TOP", "200:JUNGLE", "200:BOTTOM",
        "200:UTILITY"}},
      {"lobby.post-custom-3110.eune-2026.kustom-envelope.json",
       {"100:JUNGLE", "100:MIDDLE", "100:BOTTOM", "100:UTILITY", "200:TOP", "200:JUNGLE",
        "200:MIDDLE", "200:BOTTOM", "200:UTILITY"}},
  };
  for (const Case& c : cases) {
    const std::optional<CustomLobbyTeams> teams = ReadCustomLobbyTeams(EnvelopeBody(c.file));
    ASSERT_TRUE(teams) << c.file;
    ASSERT_FALSE(teams->team100.empty()) << c.file;
    EXPECT_TRUE(teams->team100[0].isLocal) << c.file;
    int uuids = 0;
    const BotPlan plan =
        PlanBots(*teams, 5, bots, "MEDIUM", [&] { return "u" + std::to_string(++uuids); });
    std::vector<std::string> seats;
    for (const BotRequest& bot : plan.bots) seats.push_back(bot.teamId + ":" + bot.position);
    EXPECT_EQ(seats, c.seats) << c.file;
    EXPECT_EQ(plan.wanted, c.seats.size()) << c.file;
    for (std::size_t i = 0; i < plan.bots.size(); ++i)
      EXPECT_EQ(plan.bots[i].championId, bots[i].id);
  }
  // A lobby refused or not there has no teams.
  EXPECT_FALSE(ReadCustomLobbyTeams(
      EnvelopeBody("lobby.post-legacy-custom.500-INVALID_LOBBY.kustom-envelope.json")));
}

}  // namespace
}  // namespace tarnwick
