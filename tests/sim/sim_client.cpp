// A simulated game client for the end-to-end tests and scripts/run:
//
//   sim_client --dir DIR --client EXE [--wine-run SCRIPT] [--no-client] [SETTING...]
//
// It copies EXE (a Windows program that prints its process ID and lives until its standard
// input closes) to DIR/英雄联盟/LeagueClient/LeagueClient.exe, starts it under Wine through
// SCRIPT, writes the client's lockfile beside it ("LeagueClient:PID:PORT:PASSWORD:https") and
// serves the client's local API over HTTPS on 127.0.0.1 with a self-signed certificate.
// With --no-client the client does not start until the control file says `restart`: a second
// client for the tests that run several, there only while they run.
//
// SETTINGs, given as --NAME=VALUE at start or as NAME=VALUE lines of the control file:
//   signed-in=1|0        0: the player record answers the client's 404 error object
//   display-name=TEXT    the record's displayName (UTF-8); empty by default, as most are now
//   game-name=TEXT       the record's gameName and internalName (UTF-8), 暮光之城的守望者 by
//                        default, as another player's client would have
//   game-name-hex=HEX    the same, from these bytes: a name with a line break in it
//   can-start=true|false|null   canStartActivity of every lobby made
//   delay-ms=N           every API reply waits N milliseconds
//   lobby-delay-ms=N     lobby replies wait N milliseconds more
//   drop=1|0             1: every API connection is closed without a reply
//   member-name=TEXT     the game name of the lobby's local member (UTF-8)
//   lobby-reply-hex=HEX  every lobby made is answered with these bytes instead (hostile replies)
//   profile-hex=HEX      the signed-in player's record is these bytes instead (other layouts)
//   compress=gzip|deflate|none   replies are compressed so when the request accepts it
//   lockfile-port=TEXT   the lockfile names this port member; the server stays where it is
//   password=TEXT        the API's password from now on, written into the lockfile
//   lobby-hostile=drip-head|drip-body|endless|oversized|none   lobby replies that drip (a
//                        byte every drip-ms), never end, or declare a body beyond any bound
//   drip-ms=N            the interval of the dripping replies and handshakes (default 1000)
//   tls-drip=1|0         1: open connections close, and every new one's TLS handshake drips
//   reply-pad=N          the player record and every lobby made carry N more bytes, in a
//                        member of their own (large replies)
//   redirect=N           every API reply is status N (302, 307, 308) to the same path on a
//                        second port, which appends whatever reaches it to DIR/second-port.log
//   folder=PATH          the client's folder under DIR (UTF-8) from its next start on
//   sources=lockfile|command-line|both   from its next start on, where the client names its
//                        API's port and password: its lockfile (the default); the command
//                        line of its UI process, LeagueClientUx.exe, which it starts beside
//                        it with every argument quoted, the launcher's own pair first
//                        (pointing at a port that records whatever reaches it in
//                        DIR/launcher-port.log), --app-pid and --install-directory, and
//                        writing no lockfile (the line is also in DIR/ui-command-line); or
//                        both
//   ui-app-pid=1|0       from its next start on, 0: the UI process's line has no --app-pid, so
//                        only its --install-directory ties it to the client
//   ui-delay-ms=N        from its next start on, the client starts its UI process N ms after
//                        itself, as a client still starting does (DIR/ui-command-line is
//                        written then)
//   ui-linger=1|0        from its next start on, 1: the UI process outlives its client, as a
//                        crashed client's does, until the next reset or the simulator's end
//                        (DIR/keeper/SimKeeper.exe runs as long as it may); the ended client's
//                        port stays open for it, records what reaches it in requests.log and
//                        answers nothing
//   lockfile-delay-ms=N  from its next start on, the client writes its lockfile N ms late
//   lockfile-size=N      the lockfile is N bytes long: its text, then zeros (sparse)
//   decoy=1|0            1: a second LeagueClient.exe runs, in DIR/decoy, without a lockfile
//   level=N              the player's level; the change is also sent as an event
//   stream=on|off|close|N   the event stream: served; refused (connection closed); served
//                        until it has taken two subscriptions, then closed; answered with
//                        status N (401, 403, 500...) and no upgrade
//   profile-hang=1|0     1: the player record is not answered while the setting holds
//   queues-drip=1|0      1: the queue list's reply drips, a byte every drip-ms
//   queues=1|0           0: the queue list answers 404
//   custom-queues=1|0    1 (default): a client since September 2026, whose queue list has its
//                        custom queues (3140 the practice tool's) and which makes a custom
//                        lobby only for a body naming one of them as "queueId" and as
//                        mutators.id, with the members of the body a client of 16.18 accepted
//                        (its capture, beside the repository) and no others, of their types
//                        and values where the lobby does not choose them; the older body
//                        (mutator 1, isCustom) and any other get the 500
//                        INVALID_LOBBY those clients answer. 0: an older client, without
//                        custom queues, which takes only the older body
//   queues-hex=HEX       the queue list is answered with these bytes instead
//   bots=default|capture|few|many|scripts|unknown|twice|inactive   the champions
//                        GET /lol-lobby/v2/lobby/custom/available-bots lists, members as the
//                        client's schema of 16.14 names them: thirteen active, each with
//                        RSINTRO, RSBEGINNER and RSINTERMEDIATE, and an inactive one; the 2022
//                        capture beside the repository (no `active` member, EASY and MEDIUM);
//                        three; 10,000; names in any script (right-to-left, emoji, controls,
//                        one beyond any bound); unknown difficulties; a champion listed twice;
//                        every one `active` false
//   bots-hex=HEX         the bot list is answered with these bytes instead
//   bots-drip=1|0        1: the bot list's reply drips, a byte every drip-ms
//   bot-refuse-at=N      the Nth bot request after a lobby was made is refused (500)
//   start-failed=N       the start of champion select fails for N players (0: it succeeds)
//   start-reason-length=N   each failed player's reason is N characters long
//   start-hex=HEX        the start is answered with these bytes instead
// Events, sent on every open event stream (DIR/events.log lists "open", "subscribe TOPIC"
// and "closed"):
//   lobby-event=true|false|delete   the lobby's canStartActivity changes, or the lobby goes
//   event-burst=N        N player records in a row, experience 1 to N
//   event-big=N          the player's next level, in a record padded to N bytes
//   event-hex=HEX        these bytes as one text message
//   stream-ping=TEXT     a ping carrying TEXT
//   stream-close=1|drop  a close frame; or the connection ends without one
//   log-sends=1|0        events.log also gets "sent MICROSECONDS" (system clock) per message
// Commands of the control file only:
//   reset                all settings back to their defaults
//   restart              the client starts again: new process, port and password
//   api-restart          the client's API starts again on a new port with a new password,
//                        its process running on: the lockfile is rewritten in place (the
//                        UI process's command line stays what it was)
//   ui-restart           the UI process ends and another starts, with the same --app-pid and a
//                        new port and password; the API moves there (the old port stops
//                        answering), the client's process runs on
//   ui-restart-overlap   the same, except that the old UI process runs on beside the new one
//                        (with its line naming the old pair) until ui-old-end or the client's
//                        end, as a UI process restarting before its predecessor has exited
//   ui-old-end           the UI process that ui-restart-overlap left running ends
//   ui-close             the client's window is closed: its UI processes end (one still due
//                        under ui-delay-ms does not start), while the client's process and its
//                        API run on with the same port and password, and its lockfile, if it
//                        writes one, stays; DIR/ui-command-line keeps the last line
//   ui-open              the window opens again: a UI process starts with the pair the API has
//                        now (the same, unless api-restart moved it meanwhile, which nothing
//                        else tells of where the client writes no lockfile)
//   pair-now             a client still holding its pair back (ui-delay-ms, lockfile-delay-ms)
//                        gives it now: a test says when, rather than race a delay
//   gone                 the client ends: process, server and lockfile go away
//   crash                the client ends and leaves its lockfile, then starts again
//   id=N                 written to DIR/ack once the file's lines have been applied
//
// The control file is DIR/control; write it elsewhere and rename it into place. Every API
// start writes the lockfile's host path to DIR/lockfile-path. Every API
// request is appended to DIR/requests.log as "request METHOD TARGET", "header LINE" lines,
// "body HEX" and "end"; the last lobby made is in DIR/lobby.json (with the bots added since),
// every lobby request's answer in DIR/lobbies.log as "STATUS BODYHEX", one line each, in the
// order answered, and in DIR/bots.log each bot request as "bot STATUS BODYHEX" and each start
// of champion select as "start STATUS".
#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_events.h"
#include "test_http.h"

namespace tarnwick::sim {
namespace {

namespace fs = std::filesystem;

using test_http::Fd;
using test_http::HeaderValue;
using test_http::Request;

// Literals that go out on the wire are UTF-8 whatever the compiler's execution character set.
std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A JSON string as the client writes it: UTF-8 kept whole.
std::string Quote(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- Settings and the client's replies -------------------------------------------------

struct Settings {
  bool signedIn = true;
  std::string displayName;
  std::string gameName = Utf8(u8"暮光之城的守望者");
  std::string canStart = "true";
  int delayMs = 0;
  int lobbyDelayMs = 0;
  bool drop = false;
  // Eight characters, 24 bytes of UTF-8; an odd count of Chinese characters is the case that
  // breaks readers which take the reply for code page 936.
  std::string memberName = Utf8(u8"暮光之城的守望者");
  std::optional<std::string> lobbyReply;
  std::optional<std::string> profileReply;
  std::string compress;
  std::optional<std::string> lockfilePort;
  std::optional<std::string> password;
  std::string lobbyHostile;
  int dripMs = 1000;
  bool tlsDrip = false;
  int redirect = 0;
  std::string folder = Utf8(u8"英雄联盟/LeagueClient");
  std::string sources = "lockfile";
  int lockfileDelayMs = 0;
  long long lockfileSize = 0;
  bool decoy = false;
  int level = 187;
  int xpSinceLastLevel = 1254;
  std::string stream = "on";
  bool profileHang = false;
  bool queuesDrip = false;
  bool queues = true;
  bool customQueues = true;
  std::optional<std::string> queuesReply;
  std::size_t replyPad = 0;
  bool uiAppPid = true;
  int uiDelayMs = 0;
  bool uiLinger = false;
  std::string bots = "default";
  std::optional<std::string> botsReply;
  bool botsDrip = false;
  int botRefuseAt = 0;
  int startFailed = 0;
  std::size_t startReasonLength = 16;
  std::optional<std::string> startReply;
};

std::optional<std::string> FromHex(std::string_view hex) {
  std::string bytes;
  if (hex.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair(hex.substr(i, 2));
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// Applies one NAME=VALUE; false for an unknown name.
bool Apply(Settings& settings, std::string_view name, std::string_view value) {
  if (name == "signed-in") {
    settings.signedIn = value != "0";
  } else if (name == "display-name") {
    settings.displayName = value;
  } else if (name == "game-name") {
    settings.gameName = value;
  } else if (name == "game-name-hex") {
    const std::optional<std::string> bytes = FromHex(value);
    if (!bytes) return false;
    settings.gameName = *bytes;
  } else if (name == "can-start") {
    settings.canStart = value == "false" || value == "null" ? std::string(value) : "true";
  } else if (name == "delay-ms") {
    settings.delayMs = std::atoi(std::string(value).c_str());
  } else if (name == "lobby-delay-ms") {
    settings.lobbyDelayMs = std::atoi(std::string(value).c_str());
  } else if (name == "drop") {
    settings.drop = value == "1";
  } else if (name == "member-name") {
    settings.memberName = value;
  } else if (name == "profile-hex") {
    settings.profileReply = FromHex(value);
    return settings.profileReply.has_value();
  } else if (name == "lobby-reply-hex") {
    settings.lobbyReply = FromHex(value);
    return settings.lobbyReply.has_value();
  } else if (name == "compress") {
    settings.compress = value == "gzip" || value == "deflate" ? std::string(value) : "";
  } else if (name == "lockfile-port") {
    settings.lockfilePort = value;
  } else if (name == "password") {
    settings.password = value;
  } else if (name == "lobby-hostile") {
    settings.lobbyHostile = value == "none" ? "" : std::string(value);
  } else if (name == "drip-ms") {
    settings.dripMs = std::atoi(std::string(value).c_str());
  } else if (name == "tls-drip") {
    settings.tlsDrip = value == "1";
  } else if (name == "reply-pad") {
    settings.replyPad = std::strtoul(std::string(value).c_str(), nullptr, 10);
  } else if (name == "redirect") {
    settings.redirect = std::atoi(std::string(value).c_str());
  } else if (name == "folder") {
    settings.folder = value;
  } else if (name == "sources") {
    if (value != "lockfile" && value != "command-line" && value != "both") return false;
    settings.sources = value;
  } else if (name == "ui-app-pid") {
    settings.uiAppPid = value != "0";
  } else if (name == "ui-delay-ms") {
    settings.uiDelayMs = std::atoi(std::string(value).c_str());
  } else if (name == "ui-linger") {
    settings.uiLinger = value == "1";
  } else if (name == "lockfile-delay-ms") {
    settings.lockfileDelayMs = std::atoi(std::string(value).c_str());
  } else if (name == "lockfile-size") {
    settings.lockfileSize = std::atoll(std::string(value).c_str());
  } else if (name == "decoy") {
    settings.decoy = value == "1";
  } else if (name == "level") {
    settings.level = std::atoi(std::string(value).c_str());
  } else if (name == "stream") {
    settings.stream = value;
  } else if (name == "profile-hang") {
    settings.profileHang = value == "1";
  } else if (name == "queues-drip") {
    settings.queuesDrip = value == "1";
  } else if (name == "queues") {
    settings.queues = value != "0";
  } else if (name == "custom-queues") {
    settings.customQueues = value != "0";
  } else if (name == "queues-hex") {
    settings.queuesReply = FromHex(value);
    return settings.queuesReply.has_value();
  } else if (name == "bots") {
    if (value != "default" && value != "capture" && value != "few" && value != "many" &&
        value != "scripts" && value != "unknown" && value != "twice" && value != "inactive")
      return false;
    settings.bots = value;
  } else if (name == "bots-hex") {
    settings.botsReply = FromHex(value);
    return settings.botsReply.has_value();
  } else if (name == "bots-drip") {
    settings.botsDrip = value == "1";
  } else if (name == "bot-refuse-at") {
    settings.botRefuseAt = std::atoi(std::string(value).c_str());
  } else if (name == "start-failed") {
    settings.startFailed = std::atoi(std::string(value).c_str());
  } else if (name == "start-reason-length") {
    settings.startReasonLength = std::strtoul(std::string(value).c_str(), nullptr, 10);
  } else if (name == "start-hex") {
    settings.startReply = FromHex(value);
    return settings.startReply.has_value();
  } else {
    return false;
  }
  return true;
}

std::string ErrorObject(int status, std::string_view message) {
  return "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":" + std::to_string(status) +
         ",\"implementationDetails\":{},\"message\":" + Quote(message) + "}";
}

// Chinese servers give 16-digit IDs, beyond 32 bits and beyond a double's exact integers' half.
constexpr std::string_view kAccountId = "2438639679219808";

// Compact, members in the order the client writes them; `padding` makes an event large.
std::string PlayerRecord(const Settings& settings, std::size_t padding = 0) {
  return "{\"accountId\":" + std::string(kAccountId) +
         ",\"displayName\":" + Quote(settings.displayName) +
         ",\"gameName\":" + Quote(settings.gameName) +
         ",\"internalName\":" + Quote(settings.gameName) +
         ",\"nameChangeFlag\":false,\"percentCompleteForNextLevel\":29,\"privacy\":\"PUBLIC\","
         "\"profileIconId\":4568,\"puuid\":\"6c1b0d8e-52f4-5b7a-a0e3-2f6d9c41b7e5\","
         "\"rerollPoints\":{\"currentPoints\":250,\"maxRolls\":2,\"numberOfRolls\":1,"
         "\"pointsCostToRoll\":250,\"pointsToReroll\":0},\"summonerId\":" +
         std::string(kAccountId) +
         ","
         "\"summonerLevel\":" +
         std::to_string(settings.level) + ",\"tagLine\":\"60123\",\"unnamed\":false," +
         (padding > 0 ? "\"padding\":\"" + std::string(padding, 'x') + "\"," : "") +
         "\"xpSinceLastLevel\":" + std::to_string(settings.xpSinceLastLevel) +
         ",\"xpUntilNextLevel\":2976}";
}

struct Reply {
  int status = 200;
  std::string body;
};

struct Queue {
  int id;
  std::u8string_view name;
  std::string_view availability;
  std::string_view gameMode = "CLASSIC";
  int mapId = 11;
  bool custom = false;
};

// Out of ID order, with queues the player cannot join, as the client lists them.
constexpr Queue kQueues[] = {
    {450, u8"极地大乱斗", "Available", "ARAM", 12},    {420, u8"单双排位", "Available"},
    {900, u8"无限乱斗", "PlatformDisabled", "URF"},    {430, u8"匹配模式", "Available"},
    {490, u8"快速匹配", "DoesntMeetRequirements"},     {440, u8"灵活组排", "Available"},
    {1700, u8"斗魂竞技场", "Available", "CHERRY", 30}, {830, u8"入门人机", "Available"},
};
// The custom queues of clients since September 2026; the disabled one has no name, as there.
constexpr Queue kCustomQueues[] = {
    {3140, u8"多人训练模式 自定义", "Available", "PRACTICETOOL", 11, true},
    {3100, u8"召唤师峡谷 自选模式 自定义", "Available", "CLASSIC", 11, true},
    {3150, u8"", "PlatformDisabled", "URF", 11, true},
    {3110, u8"召唤师峡谷 征召模式 自定义", "Available", "CLASSIC", 11, true},
    {3210, u8"嚎哭深渊 征召模式 自定义", "Available", "ARAM", 12, true},
};

// An entry as the client writes it: members in name order, nulls among them; "isCustom"
// only on clients that have custom queues.
nlohmann::json QueueEntry(const Queue& queue, bool customQueues) {
  nlohmann::json entry = {
      {"allowablePremadeSizes", queue.custom ? nlohmann::json::array({0, 1, 2, 3, 4, 5})
                                             : nlohmann::json::array({1, 2, 3, 4, 5})},
      {"areFreeChampionsAllowed", true},
      {"assetMutator", ""},
      {"category", queue.custom ? "Custom" : "PvP"},
      {"championsRequiredToPlay", 16},
      {"description", Utf8(queue.name)},
      {"detailedDescription", ""},
      {"gameMode", queue.gameMode},
      {"gameTypeConfig",
       {{"gameModeOverride", nullptr},
        {"id", 1},
        {"name", "GAME_CFG_TEAM_BUILDER_BLIND"},
        {"numPlayersPerTeamOverride", nullptr}}},
      {"id", queue.id},
      {"isRanked", queue.id == 420 || queue.id == 440},
      {"lastToggledOffTime", 0},
      {"mapId", queue.mapId},
      {"maximumParticipantListSize", queue.custom ? 14 : 5},
      {"minLevel", 1},
      {"name", Utf8(queue.name)},
      {"numPlayersPerTeam", 5},
      {"queueAvailability", queue.availability},
      {"shortName", Utf8(queue.name)},
      {"type", "NORMAL"},
  };
  if (customQueues) entry["isCustom"] = queue.custom;
  return entry;
}

std::string QueueList(const Settings& settings) {
  nlohmann::json list = nlohmann::json::array();
  for (const Queue& queue : kQueues) list.push_back(QueueEntry(queue, settings.customQueues));
  if (settings.customQueues)
    for (const Queue& queue : kCustomQueues) list.push_back(QueueEntry(queue, true));
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The request of the one custom lobby a client of 16.18 is known to have made, read from the
// captures beside the repository (TARNWICK_REAL_REPLIES names another folder); discarded when
// it cannot be read.
const nlohmann::json& AcceptedCustomLobby() {
  static const nlohmann::json accepted = [] {
    const char* folder = std::getenv("TARNWICK_REAL_REPLIES");
    std::ifstream file(fs::path(folder ? folder : TARNWICK_REAL_REPLIES) /
                           "lobby.post-custom-3110.eune-2026.kustom-envelope.json",
                       std::ios::binary);
    const nlohmann::json envelope = nlohmann::json::parse(file, nullptr, false);
    if (!envelope.is_object() || !envelope.contains("request") || !envelope["request"].is_object())
      return nlohmann::json(nlohmann::json::value_t::discarded);
    return envelope["request"];
  }();
  return accepted;
}

// The members each lobby chooses for itself; the queue, its mode and map are checked against
// the client's queues, the others need only the accepted body's type. The capture's password
// is redacted: any password, or none.
bool ChosenByTheLobby(const std::string& at, const nlohmann::json& accepted,
                      const nlohmann::json& sent) {
  if (at == "/customGameLobby/lobbyPassword") return sent.is_null() || sent.is_string();
  for (const char* chosen :
       {"/queueId", "/customGameLobby/lobbyName", "/customGameLobby/configuration/gameMode",
        "/customGameLobby/configuration/mapId", "/customGameLobby/configuration/mutators/id",
        "/customGameLobby/configuration/teamSize"})
    if (at == chosen) return sent.type() == accepted.type();
  return false;
}

// Whether `sent` has the accepted body's members, no others, each of its type and, unless the
// lobby chooses it, of its value.
bool LikeTheAccepted(const nlohmann::json& accepted, const nlohmann::json& sent,
                     const std::string& at = "") {
  if (!accepted.is_object()) return ChosenByTheLobby(at, accepted, sent) || sent == accepted;
  if (!sent.is_object() || sent.size() != accepted.size()) return false;
  for (const auto& [name, value] : accepted.items())
    if (!sent.contains(name) || !LikeTheAccepted(value, sent[name], at + "/" + name)) return false;
  return true;
}

// Why the client refuses a lobby request, as its 500 says; nothing when it makes the lobby.
// A custom lobby must name one of the client's own custom queues, at the top and as the
// mutator, in a body like the one a client of 16.18 accepted, member by member; an older
// client knows no such queues and takes the older body alone.
std::optional<std::string> RefusedLobby(const nlohmann::json& request, const Settings& settings) {
  const auto custom = request.find("customGameLobby");
  if (custom == request.end()) return std::nullopt;
  const auto queueId = request.find("queueId");
  if (!settings.customQueues)
    return queueId == request.end() ? std::nullopt : std::optional<std::string>("INVALID_LOBBY");
  if (!LikeTheAccepted(AcceptedCustomLobby(), request)) return "INVALID_LOBBY";
  const nlohmann::json& configuration = (*custom)["configuration"];
  if (configuration["mutators"]["id"] != *queueId) return "INVALID_LOBBY";
  for (const Queue& queue : kCustomQueues)
    if (queue.id == *queueId && queue.availability == "Available") {
      if (configuration["gameMode"] != std::string(queue.gameMode) ||
          configuration["mapId"] != queue.mapId)
        return "INVALID_LOBBY";
      return std::nullopt;
    }
  return "INVALID_LOBBY";
}

// The lobby as a client of 2026 answers it: members in name order, nulls, empty names where
// the Riot ID has taken their place, the 16-digit ID.
std::string Lobby(const nlohmann::json& request, const Settings& settings) {
  using nlohmann::json;
  const json custom = request.value("customGameLobby", json());
  const json configuration = custom.is_object() ? custom.value("configuration", json()) : json();
  const bool practice = custom.is_object();
  const json queueId = request.value("queueId", json());
  const json teamSize =
      configuration.is_object() ? configuration.value("teamSize", json(5)) : json(5);
  const json lobbyName =
      custom.is_object() && custom.contains("lobbyName") && custom["lobbyName"].is_string()
          ? custom["lobbyName"]
          : json("");
  // The local member as the client lists it, once among the members and once on its own.
  const json member = {
      {"allowedChangeActivity", true},
      {"allowedInviteOthers", true},
      {"allowedKickOthers", true},
      {"allowedStartActivity", true},
      {"allowedToggleInvite", true},
      {"autoFillEligible", false},
      {"botChampionId", 0},
      {"botDifficulty", "NONE"},
      {"botId", ""},
      {"botPosition", "NONE"},
      {"botUuid", ""},
      {"fifthPositionPreference", nullptr},
      {"firstPositionPreference", practice ? "" : "TOP"},
      {"gameName", settings.memberName},
      {"intraSubteamPosition", nullptr},
      {"isBot", false},
      {"isLeader", true},
      {"isSpectator", false},
      {"memberData", nullptr},
      {"playerSlots", json::array()},
      {"puuid", "6c1b0d8e-52f4-5b7a-a0e3-2f6d9c41b7e5"},
      {"ready", true},
      {"secondPositionPreference", practice ? "" : "FILL"},
      {"strawberryMapId", nullptr},
      {"subteamIndex", nullptr},
      {"summonerIconId", 4568},
      {"summonerId", json::parse(kAccountId)},
      {"summonerInternalName", ""},
      {"summonerLevel", settings.level},
      {"summonerName", ""},
      {"tagLine", "60123"},
      {"teamId", 0},
  };
  const std::string mode = practice ? configuration.value("gameMode", "PRACTICETOOL") : "CLASSIC";
  const json lobby = {
      {"canStartActivity", json::parse(settings.canStart, nullptr, false)},
      {"gameConfig",
       {{"allowablePremadeSizes",
         practice ? json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) : json::array({1, 2, 3, 4, 5})},
        {"customLobbyName", lobbyName},
        {"customMutatorName", ""},
        {"customRewardsDisabledReasons", json::array()},
        {"customSpectatorPolicy", practice ? "AllAllowed" : "NotAllowed"},
        {"customSpectators", json::array()},
        {"customTeam100", practice ? json::array({member}) : json::array()},
        {"customTeam200", json::array()},
        {"customTeamSize", teamSize},
        {"gameMode", mode},
        {"isCustom", practice},
        {"isLobbyFull", false},
        {"mapId", practice ? configuration.value("mapId", json(11)) : json(11)},
        {"maxLobbySize", practice ? 10 : 5},
        {"maxTeamSize", 5},
        {"pickType", ""},
        {"premadeSizeAllowed", true},
        {"queueId", practice ? (queueId.is_null() ? json(-1) : queueId)
                             : (queueId.is_null() ? json(0) : queueId)},
        {"showPositionSelector", !practice}}},
      {"invitations", json::array({{{"invitationId", ""},
                                    {"invitationType", "invalid"},
                                    {"state", "Accepted"},
                                    {"timestamp", "0"},
                                    {"toPuuid", "6c1b0d8e-52f4-5b7a-a0e3-2f6d9c41b7e5"},
                                    {"toSummonerId", json::parse(kAccountId)},
                                    {"toSummonerName", ""}}})},
      {"localMember", member},
      {"members", json::array({member})},
      {"multiUserChatId", "0f5e2d7c-9a41-4b3e-8c6d-1e2f3a4b5c6d"},
      {"partyId", "0f5e2d7c-9a41-4b3e-8c6d-1e2f3a4b5c6d"},
      {"partyType", "open"},
      {"popularChampions", json::array()},
      {"restrictions", json::array()},
      {"scarcePositions", json::array()},
      {"warnings", json::array()},
  };
  return lobby.dump(-1, ' ', false, json::error_handler_t::replace);
}

// --- Bots ------------------------------------------------------------------------------

struct BotChampion {
  int id;
  std::u8string_view name;
};

// Champions by their names on the Chinese servers; the last is not offered.
constexpr BotChampion kBotChampions[] = {
    {1, u8"安妮"},    {3, u8"加里奥"},    {8, u8"弗拉基米尔"}, {10, u8"凯尔"},
    {11, u8"易"},     {12, u8"阿利斯塔"}, {13, u8"瑞兹"},      {15, u8"希维尔"},
    {16, u8"索拉卡"}, {18, u8"崔丝塔娜"}, {19, u8"沃里克"},    {21, u8"厄运小姐"},
    {22, u8"艾希"},   {51, u8"凯特琳"},
};
constexpr std::string_view kBotPositions[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};

// An entry as the schema of 16.14 names its members, in name order as the client writes them.
nlohmann::json BotEntry(bool active, const nlohmann::json& difficulties, int id,
                        const std::string& name) {
  return {{"active", active}, {"botDifficulties", difficulties}, {"id", id}, {"name", name}};
}

// The 2022 capture of the list, read from beside the repository; an empty list when it
// cannot be read.
nlohmann::json CapturedBotList() {
  const char* folder = std::getenv("TARNWICK_REAL_REPLIES");
  std::ifstream file(fs::path(folder ? folder : TARNWICK_REAL_REPLIES) /
                         "available-bots.2022.poro-lobby-capture.json",
                     std::ios::binary);
  nlohmann::json list = nlohmann::json::parse(file, nullptr, false);
  return list.is_array() ? list : nlohmann::json::array();
}

nlohmann::json BotList(const std::string& kind) {
  using nlohmann::json;
  if (kind == "capture") return CapturedBotList();
  const json levels = json::array({"RSINTRO", "RSBEGINNER", "RSINTERMEDIATE"});
  json list = json::array();
  if (kind == "many") {
    for (int id = 1; id <= 10000; ++id)
      list.push_back(BotEntry(true, levels, id, Utf8(u8"英雄") + std::to_string(id)));
    return list;
  }
  if (kind == "scripts") {
    const std::u8string_view names[] = {u8"安妮",          u8"애니",
                                        u8"أني",           u8"אני",
                                        u8"Аня",           u8"🐻 Tibbers",
                                        u8"e\u0301",       u8"\u202Eevil",
                                        u8"a\tb\nc",       u8"Nunu & Willump",
                                        u8"Kai'Sa \"x\"",  std::u8string_view(u8"\u0000nul", 4),
                                        u8"\u2066isolate", u8"ภาษาไทย",
                                        u8"日本語の名前"};
    int id = 1;
    for (const std::u8string_view name : names)
      list.push_back(BotEntry(true, levels, id++, Utf8(name)));
    list.push_back(BotEntry(true, levels, id, std::string(300, 'L')));  // beyond any bound
    return list;
  }
  std::size_t count = kind == "few" ? 3 : std::size(kBotChampions) - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const BotChampion& champion = kBotChampions[i];
    json difficulties = levels;
    if (kind == "unknown")
      difficulties = json::array(
          {"MLINTRO", "RSDOOMBOTS", "RSWARMINTRO", "FUTURE_LEVEL", Utf8(u8"新难度"), ""});
    list.push_back(BotEntry(kind != "inactive", difficulties, champion.id, Utf8(champion.name)));
  }
  const BotChampion& last = kBotChampions[std::size(kBotChampions) - 1];
  list.push_back(BotEntry(false, levels, last.id, Utf8(last.name)));
  if (kind == "twice")
    list.push_back(BotEntry(true, json::array({"RSINTERMEDIATE", "UBER"}), kBotChampions[0].id,
                            Utf8(u8"安妮（第二次）")));
  return list;
}

// Why the client takes no bot of this body, as status and message; nothing when it takes it.
// The body must be the schema's LolLobbyLobbyBotParams, member by member of its types, with
// a champion of the list that is active and offers the difficulty, none already in the
// lobby, on a team ("100", "200") with room, in one of the five places, none twice.
std::optional<std::pair<int, std::string>> RefusedBot(const nlohmann::json& body,
                                                      const nlohmann::json& list,
                                                      const nlohmann::json& lobby) {
  using Refusal = std::pair<int, std::string>;
  const Refusal shape{400,
                      "Couldn't assign value to 'parameters' of type LolLobbyLobbyBotParams "
                      "because the input not a structure."};
  if (!body.is_object() || body.size() != 5) return shape;
  for (const char* text : {"botDifficulty", "teamId", "position", "botUuid"})
    if (!body.contains(text) || !body[text].is_string()) return shape;
  if (!body.contains("championId") || !body["championId"].is_number_integer()) return shape;
  const nlohmann::json& id = body["championId"];
  if (id.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
      id.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
    return shape;
  if (!lobby.is_object()) return Refusal{404, "LOBBY_NOT_FOUND"};
  const std::string team = body["teamId"];
  if (team != "100" && team != "200") return Refusal{400, "Invalid team id"};
  const std::string position = body["position"];
  if (std::find(std::begin(kBotPositions), std::end(kBotPositions), position) ==
      std::end(kBotPositions))
    return Refusal{400, "Invalid position"};
  bool offered = false;
  for (const nlohmann::json& entry : list)
    if (entry.is_object() && entry.value("id", nlohmann::json()) == id &&
        entry.value("active", true) == true && entry.contains("botDifficulties") &&
        entry["botDifficulties"].is_array())
      for (const nlohmann::json& difficulty : entry["botDifficulties"])
        offered = offered || difficulty == body["botDifficulty"];
  if (!offered || body["botDifficulty"] == "NONE")
    return Refusal{500, "INVALID_BOT_CHAMPION_OR_DIFFICULTY"};
  const nlohmann::json& config = lobby["gameConfig"];
  for (const char* name : {"customTeam100", "customTeam200"})
    for (const nlohmann::json& member : config[name]) {
      if (member.value("isBot", false) && member.value("botChampionId", 0) == id)
        return Refusal{500, "BOT_CHAMPION_ALREADY_IN_LOBBY"};
      if (member.value("botUuid", "") == body["botUuid"] &&
          !body["botUuid"].get<std::string>().empty())
        return Refusal{500, "BOT_UUID_ALREADY_IN_LOBBY"};
    }
  const nlohmann::json& members = config["customTeam" + team];
  if (members.size() >= 5) return Refusal{500, "TEAM_FULL"};
  for (const nlohmann::json& member : members)
    if (member.value("isBot", false) ? member.value("botPosition", "") == position
                                     : member.value("firstPositionPreference", "") == position)
      return Refusal{500, "POSITION_TAKEN"};
  return std::nullopt;
}

// A bot as the lobby's members list it: the local member's shape, as the schema's
// LolLobbyLobbyParticipantDto names its members, a bot's values in them.
nlohmann::json BotMember(const nlohmann::json& local, const nlohmann::json& body,
                         const nlohmann::json& list) {
  nlohmann::json member = local;
  std::string name;
  for (const nlohmann::json& entry : list)
    if (entry.is_object() && entry.value("id", nlohmann::json()) == body["championId"] &&
        entry.contains("name") && entry["name"].is_string())
      name = entry["name"];
  const int champion = body["championId"];
  member["allowedChangeActivity"] = false;
  member["allowedInviteOthers"] = false;
  member["allowedKickOthers"] = false;
  member["allowedStartActivity"] = false;
  member["allowedToggleInvite"] = false;
  member["botChampionId"] = champion;
  member["botDifficulty"] = body["botDifficulty"];
  member["botId"] = "Bot_" + std::to_string(champion);
  member["botPosition"] = body["position"];
  member["botUuid"] = body["botUuid"];
  member["firstPositionPreference"] = "";
  member["gameName"] = name;
  member["isBot"] = true;
  member["isLeader"] = false;
  member["puuid"] = "";
  member["secondPositionPreference"] = "";
  member["summonerIconId"] = 0;
  member["summonerId"] = 0;
  member["summonerInternalName"] = "Bot_" + std::to_string(champion);
  member["summonerLevel"] = 0;
  member["summonerName"] = name;
  member["tagLine"] = "";
  member["teamId"] = std::stoi(body["teamId"].get<std::string>());
  return member;
}

// The reply to the start: the schema's LolLobbyLobbyCustomChampSelectStartResponse.
std::string StartReply(const Settings& settings) {
  nlohmann::json failed = nlohmann::json::array();
  for (int i = 0; i < settings.startFailed; ++i) {
    std::string reason = Utf8(u8"玩家未准备好 ");
    while (reason.size() < settings.startReasonLength) reason += 'r';
    failed.push_back({{"reason", reason},
                      {"summonerId", 2438639679219808 + i},
                      {"summonerName", Utf8(u8"召唤师") + std::to_string(i + 1)}});
  }
  return nlohmann::json({{"failedPlayers", failed}, {"success", settings.startFailed == 0}})
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- HTTP over TLS ---------------------------------------------------------------------

// Compressed only in a coding the request accepts, as the client does.
std::string Response(const Reply& reply, bool keepAlive, const Request& request,
                     const std::string& coding) {
  std::string body = reply.body;
  std::vector<std::string> headers = {"Content-Type: application/json"};
  const std::optional<std::string> accepted = HeaderValue(request, "Accept-Encoding");
  if (!coding.empty() && accepted && test_http::AcceptsCoding(*accepted, coding)) {
    if (std::optional<std::string> compressed = test_http::Compress(body, coding)) {
      body = std::move(*compressed);
      headers.push_back("Content-Encoding: " + coding);
    }
  }
  headers.push_back("Content-Length: " + std::to_string(body.size()));
  if (!keepAlive) headers.push_back("Connection: close");
  return test_http::FormatResponse(reply.status, headers, body);
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string NewPassword() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string password;
  for (int i = 0; i < 22; ++i) password += kAlphabet[pick(random)];
  return password;
}

// --- The simulated client --------------------------------------------------------------

class Simulator {
 public:
  Simulator(fs::path dir, fs::path clientExe, std::string wineRun, Settings settings)
      : dir_(std::move(dir)),
        clientDir_(dir_ / std::u8string(u8"英雄联盟") / "LeagueClient"),
        clientExe_(std::move(clientExe)),
        wineRun_(std::move(wineRun)),
        defaults_(settings),
        settings_(std::move(settings)),
        log_(dir_ / "requests.log"),
        lobbies_(dir_ / "lobbies.log"),
        // Self-signed for 127.0.0.1, as the client's own certificate is: no client trusts it.
        tls_(test_http::MakeTlsContext(
            {.commonName = "127.0.0.1", .validFrom = -24 * 3600, .validUntil = 365L * 24 * 3600})) {
  }

  // Starts the client process and the server; false when the process does not start.
  bool Start() {
    int lockfileDelayMs = 0, uiDelayMs = 0;
    std::string sources;
    bool uiLinger = false;
    {
      const std::lock_guard lock(mutex_);
      const std::string& folder = settings_.folder;
      clientDir_ = dir_ / std::u8string(folder.begin(), folder.end());
      lockfileDelayMs = settings_.lockfileDelayMs;
      sources = settings_.sources;
      uiAppPid_ = settings_.uiAppPid;
      uiDelayMs = settings_.uiDelayMs;
      uiLinger = settings_.uiLinger;
    }
    fs::create_directories(clientDir_);
    fs::copy_file(clientExe_, clientDir_ / "LeagueClient.exe",
                  fs::copy_options::overwrite_existing);
    test_http::WriteFileAtomically(dir_ / "lockfile-path", (clientDir_ / "lockfile").string());
    // The API listens before the client starts: its UI process is told the port at start.
    int port = 0;
    Fd listener = test_http::Listen(port);
    const std::string password = NewPassword();
    std::vector<std::string> arguments;
    std::error_code ignored;
    fs::remove(dir_ / "ui-command-line", ignored);
    hasUi_ = sources != "lockfile";
    lingers_ = false;
    std::string uiLine;
    if (hasUi_) {
      fs::copy_file(clientExe_, clientDir_ / "LeagueClientUx.exe",
                    fs::copy_options::overwrite_existing);
      uiLine = UiCommandLine(port, password);
      if (uiLinger) {
        if (const std::optional<std::string> keeper = RunKeeper()) {
          arguments.push_back("--ux-lifeline=" + *keeper);
          lingers_ = true;
        }
      }
      if (uiDelayMs <= 0) {
        test_http::WriteFileAtomically(dir_ / "ui-command-line", uiLine);
        arguments.push_back("--ux=" + test_http::ToHex(uiLine));
      }
    }
    std::string pid;
    if (!StartProcess(clientDir_ / "LeagueClient.exe", processId_, processInput_, pid, arguments))
      return false;
    const auto now = std::chrono::steady_clock::now();
    if (lockfileDelayMs > 0) lockfileDue_ = now + std::chrono::milliseconds(lockfileDelayMs);
    if (hasUi_ && uiDelayMs > 0) {
      uiDue_ = now + std::chrono::milliseconds(uiDelayMs);
      pendingUiLine_ = uiLine;
    }
    int generation = 0;
    {
      const std::lock_guard lock(mutex_);
      password_ = password;
      listener_ = listener.get();
      pid_ = pid;
      port_ = port;
      writesLockfile_ = sources != "command-line";
      generation = ++generation_;
    }
    server_ = std::thread(&Simulator::AcceptLoop, this, std::move(listener), generation);
    WriteLockfile();
    std::printf("client %s port %d\n", pid.c_str(), port);
    std::fflush(stdout);
    return true;
  }

  // The server takes no more connections; those it has go on.
  void StopListening() {
    {
      const std::lock_guard lock(mutex_);
      if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
      listener_ = -1;
    }
    if (server_.joinable()) server_.join();
  }

  // The client ends as it does when the player quits it, or as in a crash, which leaves
  // its lockfile. A client whose UI process outlives it leaves its port to that process.
  void Stop(bool leaveLockfile = false) {
    if (lingers_) {
      LeaveApi();
    } else {
      StopListening();
    }
    StopProcess(processId_, processInput_);
    lockfileDue_.reset();
    uiDue_.reset();
    if (leaveLockfile || clientDir_.empty()) return;
    std::error_code ignored;
    fs::remove(clientDir_ / "lockfile", ignored);
  }

  // The API ends, its connections and streams with it, and listens again elsewhere; the
  // process runs on.
  void RestartApi() {
    StopListening();
    {
      const std::lock_guard lock(mutex_);
      CloseOpenConnections();
    }
    int port = 0;
    Fd listener = test_http::Listen(port);
    int generation = 0;
    {
      const std::lock_guard lock(mutex_);
      password_ = NewPassword();
      listener_ = listener.get();
      port_ = port;
      generation = ++generation_;
    }
    server_ = std::thread(&Simulator::AcceptLoop, this, std::move(listener), generation);
    std::printf("client api port %d\n", port);
    std::fflush(stdout);
  }

  // The UI process ends and another starts with a new pair, which the API moves to; with
  // `overlap` the old one runs on beside it.
  void RestartUi(bool overlap = false) {
    if (!hasUi_ || processId_ <= 0) {
      std::fprintf(stderr, "ui-restart: the client has no UI process\n");
      return;
    }
    RestartApi();
    int port = 0;
    std::string password;
    {
      const std::lock_guard lock(mutex_);
      port = port_;
      password = password_;
    }
    const std::string line = UiCommandLine(port, password);
    if (uiDue_) {
      pendingUiLine_ = line;  // the first one has not started yet
    } else {
      SendUiLine(line, overlap ? "ux-beside " : "ux ");
    }
  }

  // The pair held back by ui-delay-ms or lockfile-delay-ms comes now; the lockfile is written
  // once the control file's lines are applied.
  void GivePairNow() {
    if (uiDue_) {
      uiDue_.reset();
      SendUiLine(std::exchange(pendingUiLine_, {}));
    }
    lockfileDue_.reset();
  }

  void EndOlderUi() {
    constexpr std::string_view kMessage = "ux-old-end\n";
    if (processId_ <= 0 || write(processInput_.get(), kMessage.data(), kMessage.size()) !=
                               static_cast<ssize_t>(kMessage.size()))
      std::fprintf(stderr, "ui-old-end: the client did not take it\n");
  }

  // The client's window closes, or opens again with the API's pair as it is now; the client's
  // process, its API and its lockfile are left as they are.
  void CloseUi() {
    constexpr std::string_view kMessage = "ux-end\n";
    uiDue_.reset();
    if (!hasUi_ || processId_ <= 0 ||
        write(processInput_.get(), kMessage.data(), kMessage.size()) !=
            static_cast<ssize_t>(kMessage.size()))
      std::fprintf(stderr, "ui-close: the client has no UI process\n");
  }
  void OpenUi() {
    if (!hasUi_ || processId_ <= 0) {
      std::fprintf(stderr, "ui-open: the client has no UI process\n");
      return;
    }
    int port = 0;
    std::string password;
    {
      const std::lock_guard lock(mutex_);
      port = port_;
      password = password_;
    }
    SendUiLine(UiCommandLine(port, password));
  }

  // Ends the UI processes that outlived their clients, and the ports left to them.
  void StopLingering() {
    std::vector<LeftApi> left;
    {
      const std::lock_guard lock(mutex_);
      left.swap(left_);
      for (const LeftApi& api : left) shutdown(api.listener, SHUT_RDWR);
    }
    for (LeftApi& api : left) api.server.join();
    StopProcess(keeperId_, keeperInput_);
    lingers_ = false;
  }

  // What the client writes, unless a scenario puts another port or password in it.
  void WriteLockfile() {
    std::string content;
    long long size = 0;
    {
      const std::lock_guard lock(mutex_);
      if (listener_ < 0 || lockfileDue_ || !writesLockfile_) return;
      content = "LeagueClient:" + pid_ + ":" +
                settings_.lockfilePort.value_or(std::to_string(port_)) + ":" +
                settings_.password.value_or(password_) + ":https";
      size = settings_.lockfileSize;
    }
    if (size <= static_cast<long long>(content.size())) {
      test_http::WriteFileAtomically(clientDir_ / "lockfile", content);
      return;
    }
    const fs::path padded = clientDir_ / "lockfile.padded";
    test_http::WriteFileAtomically(padded, content);
    std::error_code failed;
    fs::resize_file(padded, static_cast<std::uintmax_t>(size), failed);
    fs::rename(padded, clientDir_ / "lockfile", failed);
  }

  // Applies the control file when there is one; false once it asks to stop for good.
  void PollControl() {
    const auto now = std::chrono::steady_clock::now();
    if (lockfileDue_ && now >= *lockfileDue_) {
      lockfileDue_.reset();
      WriteLockfile();
    }
    if (uiDue_ && now >= *uiDue_) {
      uiDue_.reset();
      SendUiLine(std::exchange(pendingUiLine_, {}));
    }
    const fs::path control = dir_ / "control";
    std::ifstream in(control, std::ios::binary);
    if (!in) return;
    std::string line, id;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    in.close();
    fs::remove(control);
    for (const std::string& entry : lines) {
      const std::size_t equals = entry.find('=');
      const std::string name = entry.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
      if (name == "id") {
        id = value;
      } else if (name == "reset") {
        StopLingering();
        const std::lock_guard lock(mutex_);
        settings_ = defaults_;
      } else if (name == "ui-restart") {
        RestartUi();
      } else if (name == "ui-restart-overlap") {
        RestartUi(true);
      } else if (name == "ui-old-end") {
        EndOlderUi();
      } else if (name == "ui-close") {
        CloseUi();
      } else if (name == "ui-open") {
        OpenUi();
      } else if (name == "pair-now") {
        GivePairNow();
      } else if (name == "restart") {
        Stop();
        if (!Start()) std::fprintf(stderr, "the client did not start again\n");
      } else if (name == "api-restart") {
        RestartApi();
      } else if (name == "gone") {
        Stop();
      } else if (name == "crash") {
        Stop(true);
        if (!Start()) std::fprintf(stderr, "the client did not start again\n");
      } else if (SendEvent(name, value)) {
      } else {
        const std::lock_guard lock(mutex_);
        if (!Apply(settings_, name, value)) std::fprintf(stderr, "unknown: %s\n", entry.c_str());
        if (name == "tls-drip" && settings_.tlsDrip) CloseOpenConnections();
      }
    }
    WriteLockfile();
    RunDecoy();
    if (!id.empty()) test_http::WriteFileAtomically(dir_ / "ack", id);
  }

  // Another process under the client's name, as another program may have, with no lockfile.
  void RunDecoy() {
    bool wanted = false;
    {
      const std::lock_guard lock(mutex_);
      wanted = settings_.decoy;
    }
    if (!wanted) return StopProcess(decoyId_, decoyInput_);
    if (decoyId_ > 0) return;
    const fs::path folder = dir_ / "decoy";
    fs::create_directories(folder);
    fs::copy_file(clientExe_, folder / "LeagueClient.exe", fs::copy_options::overwrite_existing);
    std::string pid;
    if (!StartProcess(folder / "LeagueClient.exe", decoyId_, decoyInput_, pid))
      std::fprintf(stderr, "the decoy did not start\n");
  }

  void StopDecoy() { StopProcess(decoyId_, decoyInput_); }

  // The event commands of the control file; false for another name.
  bool SendEvent(const std::string& name, const std::string& value) {
    constexpr std::string_view kSummoner = "/lol-summoner/v1/current-summoner";
    std::unique_lock lock(mutex_);
    if (name == "level") {
      settings_.level = std::atoi(value.c_str());
      const std::string record = PlayerRecord(settings_);
      lock.unlock();
      events_.Publish(kSummoner, "Update", record);
    } else if (name == "event-burst") {
      const int count = std::atoi(value.c_str());
      std::vector<std::string> records;
      for (int i = 1; i <= count; ++i) {
        settings_.xpSinceLastLevel = i;
        records.push_back(PlayerRecord(settings_));
      }
      lock.unlock();
      for (const std::string& record : records) events_.Publish(kSummoner, "Update", record);
    } else if (name == "event-big") {
      ++settings_.level;
      const std::string record =
          PlayerRecord(settings_, static_cast<std::size_t>(std::atol(value.c_str())));
      lock.unlock();
      events_.Publish(kSummoner, "Update", record);
    } else if (name == "lobby-event") {
      lock.unlock();
      if (value == "delete") {
        {
          const std::lock_guard lobbyLock(lobbyMutex_);
          lobby_ = nullptr;
        }
        events_.Publish("/lol-lobby/v2/lobby", "Delete", "null");
      } else {
        events_.Publish("/lol-lobby/v2/lobby", "Update",
                        "{\"canStartActivity\":" + value + ",\"partyType\":\"open\"}");
      }
    } else if (name == "event-hex") {
      lock.unlock();
      if (const std::optional<std::string> bytes = FromHex(value)) events_.SendRaw(*bytes);
    } else if (name == "stream-ping") {
      lock.unlock();
      events_.Ping(value);
    } else if (name == "log-sends") {
      events_.logSends = value == "1";
    } else if (name == "stream-close") {
      lock.unlock();
      events_.CloseAll(value == "drop");
    } else {
      return false;
    }
    return true;
  }

  // The client process has ended without being asked to.
  bool ProcessLost() {
    if (processId_ <= 0) return false;
    int status = 0;
    if (waitpid(processId_, &status, WNOHANG) != processId_) return false;
    processId_ = -1;
    return true;
  }

 private:
  // Starts `exe` under Wine and reads the Windows process ID it prints.
  bool StartProcess(const fs::path& exePath, pid_t& processId, Fd& processInput, std::string& pid,
                    const std::vector<std::string>& arguments = {}) {
    pid.clear();
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return false;
    const std::string exe = exePath.string();
    std::vector<char*> argv = {const_cast<char*>(wineRun_.c_str()), const_cast<char*>(exe.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    processId = fork();
    if (processId == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      execv(wineRun_.c_str(), argv.data());
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    processInput = Fd(input[1]);
    Fd reader(output[0]);
    if (processId < 0) return false;
    // The first start in a new Wine prefix creates the prefix first: about 10 s, and up to
    // minutes with 32-bit Wine under qemu on a busy machine.
    pollfd wait{reader.get(), POLLIN, 0};
    char buffer[64];
    while (pid.find('\n') == std::string::npos && poll(&wait, 1, 300000) == 1) {
      const ssize_t got = read(reader.get(), buffer, sizeof buffer);
      if (got <= 0) break;
      pid.append(buffer, static_cast<std::size_t>(got));
    }
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
    if (pid.empty()) StopProcess(processId, processInput);
    return !pid.empty();
  }

  void StopProcess(pid_t& processId, Fd& processInput) {
    processInput.reset();  // the client ends when its input closes
    if (processId <= 0) return;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(processId, nullptr, WNOHANG) == processId) {
        processId = -1;
        return;
      }
      usleep(20000);
    }
    kill(processId, SIGKILL);
    waitpid(processId, nullptr, 0);
    processId = -1;
  }

  void AcceptLoop(Fd listener, int generation) {
    for (;;) {
      Fd connection = test_http::Accept(listener);
      if (!connection) return;  // shut down
      std::thread(&Simulator::Serve, this, std::move(connection), generation).detach();
    }
  }

  // The process whose end ends the UI processes that outlive their clients, started once; its
  // Windows process ID.
  std::optional<std::string> RunKeeper() {
    if (keeperId_ > 0) return keeperPid_;
    const fs::path folder = dir_ / "keeper";
    fs::create_directories(folder);
    fs::copy_file(clientExe_, folder / "SimKeeper.exe", fs::copy_options::overwrite_existing);
    if (StartProcess(folder / "SimKeeper.exe", keeperId_, keeperInput_, keeperPid_))
      return keeperPid_;
    std::fprintf(stderr, "the UI processes' keeper did not start\n");
    return std::nullopt;
  }

  // The ended client's API keeps its port for the UI process that outlives it, as a port its
  // line names: what reaches it is recorded, nothing answered.
  void LeaveApi() {
    const std::lock_guard lock(mutex_);
    if (listener_ < 0) return;  // already ended
    left_.push_back({listener_, generation_, std::move(server_)});
    listener_ = -1;
  }

  bool LeftBehind(int generation) {
    const std::lock_guard lock(mutex_);
    return std::any_of(left_.begin(), left_.end(),
                       [&](const LeftApi& api) { return api.generation == generation; });
  }

  // Writes the UI process's line to the client, which ends the UI process it has (with
  // "ux-beside ", leaves it running) and starts one with this line.
  void SendUiLine(const std::string& line, std::string_view command = "ux ") {
    test_http::WriteFileAtomically(dir_ / "ui-command-line", line);
    const std::string message = std::string(command) + test_http::ToHex(line) + "\n";
    if (write(processInput_.get(), message.data(), message.size()) !=
        static_cast<ssize_t>(message.size()))
      std::fprintf(stderr, "the client did not take its UI process's line\n");
  }

  void Serve(Fd connection, int generation) {
    Settings atStart;
    {
      const std::lock_guard lock(mutex_);
      atStart = settings_;
    }
    if (atStart.tlsDrip) return test_http::DripTlsHandshake(connection, atStart.dripMs);
    const OpenConnection open(*this, connection.get());
    test_http::Stream stream(std::move(connection), tls_.get());
    if (!stream.ok()) return;
    while (const std::optional<Request> request = stream.ReadRequest()) {
      log_.Append(*request);
      if (LeftBehind(generation)) return;
      Settings settings;
      std::string password;
      {
        const std::lock_guard lock(mutex_);
        settings = settings_;
        password = settings_.password.value_or(password_);
      }
      int delayMs = settings.delayMs;
      if (request->target.starts_with("/lol-lobby/")) delayMs += settings.lobbyDelayMs;
      if (delayMs > 0) usleep(static_cast<useconds_t>(delayMs) * 1000);
      if (settings.drop) return;
      if (settings.redirect != 0) {
        const std::string location =
            "https://127.0.0.1:" + std::to_string(SecondPort()) + request->target;
        if (!stream.Write(test_http::FormatResponse(
                settings.redirect, {"Location: " + location, "Content-Length: 2"}, "{}")))
          return;
        continue;
      }
      if (request->target.starts_with("/lol-lobby/") && !settings.lobbyHostile.empty())
        return SendHostile(stream, settings);
      if (EventHub::IsUpgrade(*request) && settings.stream != "on" && settings.stream != "close" &&
          HeaderValue(*request, "Authorization") == "Basic " + EncodeBase64("riot:" + password)) {
        if (settings.stream == "off") return;
        const int status = std::atoi(settings.stream.c_str());
        if (!stream.Write(
                Response({status, ErrorObject(status, "No upgrade")}, false, *request, "")))
          return;
        return;
      }
      if (EventHub::IsUpgrade(*request) &&
          HeaderValue(*request, "Authorization") == "Basic " + EncodeBase64("riot:" + password)) {
        events_.closeAfterSubscriptions = settings.stream == "close" ? 2 : 0;
        events_.Serve(stream, *request);
        return;
      }
      const std::string path = request->target.substr(0, request->target.find('?'));
      if (path == "/lol-summoner/v1/current-summoner" && settings.profileHang &&
          !HangWhileProfileHangs(stream))
        return;
      if (path == "/lol-lobby/v2/lobby/custom/available-bots" && settings.botsDrip) {
        const Reply list = Answer(*request, settings, password);
        test_http::Drip(stream, Response(list, false, *request, ""), settings.dripMs);
        return;
      }
      if (path == "/lol-game-queues/v1/queues" && settings.queuesDrip) {
        const Reply list = Answer(*request, settings, password);
        test_http::Drip(stream, Response(list, false, *request, ""), settings.dripMs);
        return;
      }
      Reply reply = Answer(*request, settings, password);
      if (settings.replyPad > 0 && reply.status == 200) Pad(reply.body, settings.replyPad);
      const auto connectionHeader = HeaderValue(*request, "Connection");
      const bool keepAlive = !connectionHeader || test_http::Lower(*connectionHeader) != "close";
      if (!stream.Write(Response(reply, keepAlive, *request, settings.compress)) || !keepAlive)
        return;
    }
  }

  // Holds a request unanswered while profile-hang is set; false when the connection ended.
  bool HangWhileProfileHangs(test_http::Stream& stream) {
    for (;;) {
      {
        const std::lock_guard lock(mutex_);
        if (!settings_.profileHang) return true;
      }
      pollfd wait{stream.Socket(), POLLIN, 0};
      if (poll(&wait, 1, 50) != 0) return false;  // the peer gave up, or the API restarted
    }
  }

  // A member of `bytes` spaces before the object's first member.
  static void Pad(std::string& body, std::size_t bytes) {
    if (body.empty() || body[0] != '{') return;
    body.insert(1, "\"pad\":\"" + std::string(bytes, ' ') + "\",");
  }

  // Registers a served connection while it lasts, so that a scenario can close them all.
  struct OpenConnection {
    OpenConnection(Simulator& simulator, int fd) : simulator(simulator), fd(fd) {
      const std::lock_guard lock(simulator.mutex_);
      simulator.open_.push_back(fd);
    }
    ~OpenConnection() {
      const std::lock_guard lock(simulator.mutex_);
      std::erase(simulator.open_, fd);
    }
    Simulator& simulator;
    int fd;
  };

  // With mutex_ held.
  void CloseOpenConnections() {
    for (const int fd : open_) shutdown(fd, SHUT_RDWR);
  }

  static void SendHostile(test_http::Stream& stream, const Settings& settings) {
    const std::string body = "{\"canStartActivity\":true}";
    const std::string reply = test_http::FormatResponse(
        200, {"Content-Type: application/json", "Content-Length: " + std::to_string(body.size())},
        body);
    const std::size_t headLength = reply.size() - body.size();
    if (settings.lobbyHostile == "drip-head") {
      test_http::Drip(stream, reply, settings.dripMs);
    } else if (settings.lobbyHostile == "drip-body") {
      if (stream.Write(reply.substr(0, headLength))) test_http::Drip(stream, body, settings.dripMs);
    } else if (settings.lobbyHostile == "endless") {
      test_http::SendEndlessReply(stream);
    } else if (settings.lobbyHostile == "oversized") {
      // Declared as 400 MB, and sent for as long as the reader takes it.
      constexpr std::size_t kDeclared = 400u << 20;
      const std::string chunk(64 * 1024, ' ');
      if (!stream.Write(
              test_http::FormatResponse(200, {"Content-Length: " + std::to_string(kDeclared)}, "")))
        return;
      for (std::size_t sent = 0; sent < kDeclared && stream.Write(chunk); sent += chunk.size()) {
      }
    }
  }

 public:
  // A second server on 127.0.0.1 where redirects point, and the launcher's, which nothing
  // should reach; whatever reaches either is recorded.
  void StartSecondPorts() {
    secondPort_ = StartRecordingPort(secondLog_);
    launcherPort_ = StartRecordingPort(launcherLog_);
  }

 private:
  int StartRecordingPort(test_http::RequestLog& log) {
    int port = 0;
    Fd listener = test_http::Listen(port);
    std::thread([this, &log, listener = std::move(listener)] {
      for (;;) {
        Fd connection = test_http::Accept(listener);
        if (!connection) return;
        { std::ofstream(log.path(), std::ios::app) << "connection\n"; }
        std::thread([this, &log, connection = std::move(connection)]() mutable {
          test_http::Stream stream(std::move(connection), tls_.get());
          if (!stream.ok()) return;
          while (const std::optional<Request> request = stream.ReadRequest()) log.Append(*request);
        }).detach();
      }
    }).detach();
    return port;
  }

  // The UI process's command line, shaped as the edition without a lockfile starts it: every
  // argument quoted, the launcher's pair first, paths as Windows sees them under Wine.
  std::string UiCommandLine(int port, const std::string& password) const {
    const std::string appPid = uiAppPid_ ? "--app-pid={pid}" : "";
    std::string folder = "Z:" + clientDir_.string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::string line = "\"" + folder + "\\LeagueClientUx.exe\"";
    for (const std::string& argument :
         {"--riotclient-auth-token=" + NewPassword(),
          "--riotclient-app-port=" + std::to_string(launcherPort_.load()), std::string("--no-rads"),
          std::string("--disable-self-update"), std::string("--locale=zh_CN"),
          "--remoting-auth-token=" + password, "--app-port=" + std::to_string(port),
          "--install-directory=" + folder, std::string("--app-name=LeagueClient"),
          std::string("--ux-name=LeagueClientUx"), appPid, "--output-base-dir=" + folder,
          std::string("--no-proxy-server")})
      if (!argument.empty()) line += " \"" + argument + "\"";
    return line;
  }

  int SecondPort() const { return secondPort_; }

  Reply Answer(const Request& request, const Settings& settings, const std::string& password) {
    if (HeaderValue(request, "Authorization") != "Basic " + EncodeBase64("riot:" + password))
      return {401, ErrorObject(401, "Invalid credentials")};
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/lol-summoner/v1/current-summoner" && request.method == "GET") {
      if (!settings.signedIn) return {404, ErrorObject(404, "You are not logged in.")};
      return {200, settings.profileReply.value_or(PlayerRecord(settings))};
    }
    if (path == "/lol-game-queues/v1/queues" && request.method == "GET") {
      if (!settings.queues) return {404, ErrorObject(404, "Invalid URI format")};
      return {200, settings.queuesReply.value_or(QueueList(settings))};
    }
    if (path == "/lol-lobby/v2/lobby" && request.method == "POST") {
      const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
      if (!body.is_object()) return {400, ErrorObject(400, "Unable to parse the request body.")};
      if (!settings.signedIn) return {404, ErrorObject(404, "You are not logged in.")};
      if (const std::optional<std::string> refused = RefusedLobby(body, settings)) {
        lobbies_.Append("500 " + test_http::ToHex(request.body));
        return {500, ErrorObject(500, *refused)};
      }
      std::string lobby = Lobby(body, settings);
      test_http::WriteFileAtomically(dir_ / "lobby.json", lobby);
      lobbies_.Append("200 " + test_http::ToHex(request.body));
      {
        const std::lock_guard lock(lobbyMutex_);
        lobby_ = nlohmann::json::parse(lobby);
        botRequests_ = 0;
      }
      return {200, settings.lobbyReply.value_or(std::move(lobby))};
    }
    if (path == "/lol-lobby/v2/lobby" && request.method == "GET") {
      const std::lock_guard lock(lobbyMutex_);
      if (!lobby_.is_object()) return {404, ErrorObject(404, "LOBBY_NOT_FOUND")};
      return {200, Dump(lobby_)};
    }
    if (path == "/lol-lobby/v2/lobby/custom/available-bots" && request.method == "GET")
      return {200, settings.botsReply.value_or(Dump(BotList(settings.bots)))};
    if (path == "/lol-lobby/v1/lobby/custom/bots" && request.method == "POST")
      return AddBot(request, settings);
    if (path == "/lol-lobby/v1/lobby/custom/start-champ-select" && request.method == "POST") {
      Reply reply;
      {
        const std::lock_guard lock(lobbyMutex_);
        reply = lobby_.is_object() ? Reply{200, settings.startReply.value_or(StartReply(settings))}
                                   : Reply{404, ErrorObject(404, "LOBBY_NOT_FOUND")};
      }
      bots_.Append("start " + std::to_string(reply.status));
      return reply;
    }
    return {404, ErrorObject(404, "Invalid URI format")};
  }

  static std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  // One bot request: refused as the client refuses it, or the bot put on its team and among
  // the members, and the lobby's change sent as an event.
  Reply AddBot(const Request& request, const Settings& settings) {
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    const nlohmann::json list = settings.botsReply
                                    ? nlohmann::json::parse(*settings.botsReply, nullptr, false)
                                    : BotList(settings.bots);
    Reply reply{204, ""};
    std::string changed;
    {
      const std::lock_guard lock(lobbyMutex_);
      ++botRequests_;
      if (body.is_discarded()) {
        reply = {400, ErrorObject(400, "Unable to parse the request body.")};
      } else if (settings.botRefuseAt > 0 && botRequests_ == settings.botRefuseAt) {
        reply = {500, ErrorObject(500, "Failed to add bot: GameServiceException : bot limit")};
      } else if (const auto refused =
                     RefusedBot(body, list.is_array() ? list : nlohmann::json::array(), lobby_)) {
        reply = {refused->first, ErrorObject(refused->first, refused->second)};
      } else {
        const nlohmann::json member = BotMember(lobby_["localMember"], body, list);
        lobby_["gameConfig"]["customTeam" + body["teamId"].get<std::string>()].push_back(member);
        lobby_["members"].push_back(member);
        changed = Dump(lobby_);
      }
    }
    bots_.Append("bot " + std::to_string(reply.status) + " " + test_http::ToHex(request.body));
    if (!changed.empty()) {
      test_http::WriteFileAtomically(dir_ / "lobby.json", changed);
      events_.Publish("/lol-lobby/v2/lobby", "Update", changed);
    }
    return reply;
  }

  const fs::path dir_;
  fs::path clientDir_;
  const fs::path clientExe_;
  const std::string wineRun_;
  const Settings defaults_;
  std::mutex mutex_;  // guards settings_, password_ and listener_
  Settings settings_;
  std::string password_;
  std::string pid_;
  int port_ = 0;
  int listener_ = -1;
  test_http::RequestLog log_;
  test_http::LineLog lobbies_;
  test_http::LineLog bots_{dir_ / "bots.log"};
  // The lobby the client is in (null when none) and the bot requests since it was made.
  std::mutex lobbyMutex_;
  nlohmann::json lobby_;
  int botRequests_ = 0;
  test_http::RequestLog secondLog_{dir_ / "second-port.log"};
  test_http::RequestLog launcherLog_{dir_ / "launcher-port.log"};
  std::atomic<int> secondPort_ = 0;
  std::atomic<int> launcherPort_ = 0;
  bool writesLockfile_ = true;  // guarded by mutex_
  std::vector<int> open_;       // guarded by mutex_
  int generation_ = 0;          // of the API, guarded by mutex_
  struct LeftApi {
    int listener;
    int generation;
    std::thread server;
  };
  std::vector<LeftApi> left_;  // guarded by mutex_; their threads joined on the main thread
  EventHub events_{dir_ / "events.log"};
  test_http::SslContext tls_;
  std::thread server_;
  pid_t processId_ = -1;
  Fd processInput_;
  pid_t decoyId_ = -1;
  Fd decoyInput_;
  pid_t keeperId_ = -1;
  Fd keeperInput_;
  std::string keeperPid_;
  // The client's UI process: whether it has one, its line's shape, whether it outlives it.
  bool hasUi_ = false;
  bool uiAppPid_ = true;
  bool lingers_ = false;
  // Set while a late UI process is still to be started, with its line.
  std::optional<std::chrono::steady_clock::time_point> uiDue_;
  std::string pendingUiLine_;
  // Set while a late lockfile is still to be written.
  std::optional<std::chrono::steady_clock::time_point> lockfileDue_;
};

std::atomic<bool> stopRequested{false};

void OnSignal(int) {
  stopRequested = true;
}

int Main(int argc, char** argv) {
  fs::path dir, client;
  bool startClient = true;
  std::string wineRun =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" / "wine-run";
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (argument == "--client" && i + 1 < argc) {
      client = argv[++i];
    } else if (argument == "--wine-run" && i + 1 < argc) {
      wineRun = argv[++i];
    } else if (argument == "--no-client") {
      startClient = false;
    } else if (const std::size_t equals = argument.find('=');
               argument.starts_with("--") && equals != std::string_view::npos &&
               Apply(settings, argument.substr(2, equals - 2), argument.substr(equals + 1))) {
    } else {
      std::fprintf(stderr,
                   "usage: %s --dir DIR --client EXE [--wine-run SCRIPT] [--no-client] "
                   "[--NAME=VALUE]\n",
                   argv[0]);
      return 2;
    }
  }
  if (dir.empty() || client.empty()) return Main(1, argv);
  if (AcceptedCustomLobby().is_discarded()) {
    std::fprintf(stderr,
                 "the accepted custom lobby's capture cannot be read: the real-replies folder "
                 "belongs beside the repository, or TARNWICK_REAL_REPLIES names it\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  fs::create_directories(dir);
  for (const char* stale : {"control", "ack", "requests.log", "lobby.json", "lobbies.log",
                            "bots.log", "second-port.log", "launcher-port.log", "events.log"})
    fs::remove(dir / stale);

  Simulator simulator(dir, client, wineRun, settings);
  simulator.StartSecondPorts();
  if (!startClient) {
    std::printf("no client\n");
    std::fflush(stdout);
  } else if (!simulator.Start()) {
    std::fprintf(stderr, "the client process did not start: %s\n", client.c_str());
    return 1;
  }
  while (!stopRequested) {
    simulator.PollControl();
    // The stand-in may end on its own (a crash, wineserver killed); the client comes back.
    if (simulator.ProcessLost()) {
      simulator.Stop();
      simulator.Start();
    }
    usleep(30000);
  }
  simulator.Stop();
  simulator.StopDecoy();
  simulator.StopLingering();
  return 0;
}

}  // namespace
}  // namespace tarnwick::sim

int main(int argc, char** argv) {
  return tarnwick::sim::Main(argc, argv);
}
