#include "actions/lobby_start.h"

#include "actions/shown_text.h"
#include "json/json_reader.h"
#include "text/codepage.h"
#include "web/size_limits.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

// The reply is an object with one array of flat objects.
constexpr int kMaxNesting = 8;

// The tool's own texts are code page 936 here, as everywhere; the window gets UTF-8.
constexpr std::string_view kStarted = "已开始选英雄。";
constexpr std::string_view kNotStarted = "客户端没有开始选英雄。";
constexpr std::string_view kFailedPlayersLabel = "没能开始的玩家：";
constexpr std::string_view kMorePlayersBefore = "另有";
constexpr std::string_view kMorePlayersAfter = "名玩家没有列出。";
constexpr std::string_view kUnnamedPlayer = "（没有名字的玩家）";
constexpr std::string_view kSummonerIdLabel = "召唤师ID ";
constexpr std::string_view kNameReasonSeparator = "：";
constexpr std::string_view kUnreadable = "客户端的回答读不懂，不知道是否已开始选英雄。";
constexpr std::string_view kStartRefusedBefore = "客户端拒绝了开始游戏的请求（HTTP ";
constexpr std::string_view kRefusedAfter = "）。";
constexpr std::string_view kReasonLabel = "客户端给出的原因：";
constexpr std::string_view kNoReason = "客户端没有给出原因。";
constexpr std::string_view kTimedOutBefore = "客户端在";
constexpr std::string_view kStartTimedOutAfter =
    "秒内没有回答，请求已放弃；可能已开始选英雄，也可能没有。";
constexpr std::string_view kStartNoAnswer =
    "没有得到客户端的回答：连接被拒绝或中断，游戏客户端可能已经关闭。";
constexpr std::string_view kStartTooLarge =
    "客户端回答了开始游戏的请求，但回答超过了4 MB的上限，没有读取：不知道是否已开始。";

constexpr std::string_view kAddedBefore = "已添加";
constexpr std::string_view kAddedMiddle = "个电脑，共需";
constexpr std::string_view kAddedAfter = "个。";
constexpr std::string_view kNoneWanted = "房间里没有空位，没有添加电脑。";
constexpr std::string_view kTooFewBefore = "这个难度可用的英雄不够，只能添加";
constexpr std::string_view kTooFewAfter = "个电脑。";
constexpr std::string_view kBotRefusedBefore = "客户端拒绝了第";
constexpr std::string_view kBotRefusedMiddle = "个电脑（HTTP ";
constexpr std::string_view kBotRefusedAfter = "），其余的没有添加。";
constexpr std::string_view kBotTimedOutAfter = "秒内没有回答添加电脑的请求，其余的没有添加。";
constexpr std::string_view kBotNoAnswer =
    "添加电脑时没有得到客户端的回答：连接被拒绝或中断，其余的没有添加。";
constexpr std::string_view kBotTooLarge =
    "添加电脑时客户端的回答超过了4 MB的上限，没有读取，其余的没有添加。";

constexpr std::string_view kLineBreak = "\r\n";

std::string Utf8Of(std::string_view text) {
  return AnsiToUtf8(text);
}

std::optional<Json> ReadReply(std::string_view body) {
  return ReadJson(body, {.maxBytes = kMaxReplyBytes, .maxDepth = kMaxNesting});
}

// The error reply's `message`, else its `errorCode`: whichever is a text that is not empty.
std::string ReasonLine(std::string_view body) {
  const std::optional<Json> reply = ReadJson(body, {.maxBytes = kMaxReplyBytes});
  if (const std::optional<std::string> reason = reply ? ReasonOf(*reply) : std::nullopt)
    return Utf8Of(kReasonLabel) + ShownClientText(*reason, kMaxReasonCharacters);
  return Utf8Of(kNoReason);
}

std::string TextMember(const Json& entry, const char* name, std::size_t maxCharacters) {
  const std::optional<std::string> text = StringMember(entry, name);
  return text ? ShownClientText(*text, maxCharacters) : std::string();
}

std::string PlayerLine(const FailedPlayer& player) {
  std::string line;
  if (!player.name.empty()) {
    line = player.name;
  } else if (player.summonerId != 0) {
    line = Utf8Of(kSummonerIdLabel) + std::to_string(player.summonerId);
  } else {
    line = Utf8Of(kUnnamedPlayer);
  }
  line += Utf8Of(kNameReasonSeparator);
  line += player.reason.empty() ? Utf8Of(kNoReason) : player.reason;
  return line;
}

std::string DescribeStartReply(const StartReply& reply) {
  std::string text = Utf8Of(reply.success ? kStarted : kNotStarted);
  if (reply.failedCount == 0) return text;
  text += kLineBreak;
  text += Utf8Of(kFailedPlayersLabel);
  for (const FailedPlayer& player : reply.failedPlayers) {
    text += kLineBreak;
    text += PlayerLine(player);
  }
  if (reply.failedCount > reply.failedPlayers.size()) {
    text += kLineBreak;
    text += Utf8Of(kMorePlayersBefore) +
            std::to_string(reply.failedCount - reply.failedPlayers.size()) +
            Utf8Of(kMorePlayersAfter);
  }
  return text;
}

}  // namespace

std::optional<StartReply> ReadStartReply(std::string_view utf8) {
  const std::optional<Json> reply = ReadReply(utf8);
  if (!reply || !reply->is_object()) return std::nullopt;
  const auto success = reply->find("success");
  if (success == reply->end() || !success->is_boolean()) return std::nullopt;
  StartReply start;
  start.success = success->get<bool>();
  const auto failed = reply->find("failedPlayers");
  if (failed == reply->end()) return start;
  if (!failed->is_array()) return std::nullopt;
  for (const Json& entry : *failed) {
    if (!entry.is_object()) continue;
    ++start.failedCount;
    if (start.failedPlayers.size() == kMaxFailedPlayersKept) continue;
    start.failedPlayers.push_back(
        {.name = TextMember(entry, "summonerName", kMaxFailedNameCharacters),
         .reason = TextMember(entry, "reason", kMaxFailedReasonCharacters),
         .summonerId = CountMember(entry, "summonerId").value_or(0)});
  }
  return start;
}

bool StartedChampSelect(const LobbyOutcome& outcome) {
  if (outcome.transport != LobbyTransport::kAnswered || outcome.status < 200 ||
      outcome.status >= 300)
    return false;
  const std::optional<StartReply> reply = ReadStartReply(outcome.body);
  return reply && reply->success;
}

std::string DescribeStartOutcome(const LobbyOutcome& outcome) {
  switch (outcome.transport) {
    case LobbyTransport::kTimedOut:
      return Utf8Of(kTimedOutBefore) + std::to_string(kDefaultTimeoutSeconds) +
             Utf8Of(kStartTimedOutAfter);
    case LobbyTransport::kNoAnswer:
      return Utf8Of(kStartNoAnswer);
    case LobbyTransport::kTooLarge:
      return Utf8Of(kStartTooLarge);
    case LobbyTransport::kAnswered:
      break;
  }
  if (outcome.status >= 200 && outcome.status < 300) {
    const std::optional<StartReply> reply = ReadStartReply(outcome.body);
    return reply ? DescribeStartReply(*reply) : Utf8Of(kUnreadable);
  }
  return Utf8Of(kStartRefusedBefore) + std::to_string(outcome.status) + Utf8Of(kRefusedAfter) +
         std::string(kLineBreak) + ReasonLine(outcome.body);
}

std::string DescribeBotFilling(const BotFillOutcome& outcome) {
  std::string text;
  if (outcome.wanted == 0) {
    text = Utf8Of(kNoneWanted);
  } else {
    text = Utf8Of(kAddedBefore) + std::to_string(outcome.added) + Utf8Of(kAddedMiddle) +
           std::to_string(outcome.wanted) + Utf8Of(kAddedAfter);
  }
  if (outcome.planned < outcome.wanted) {
    text += kLineBreak;
    text += Utf8Of(kTooFewBefore) + std::to_string(outcome.planned) + Utf8Of(kTooFewAfter);
  }
  if (!outcome.stoppedBy) return text;
  const LobbyOutcome& stopped = *outcome.stoppedBy;
  text += kLineBreak;
  switch (stopped.transport) {
    case LobbyTransport::kTimedOut:
      text += Utf8Of(kTimedOutBefore) + std::to_string(kDefaultTimeoutSeconds) +
              Utf8Of(kBotTimedOutAfter);
      break;
    case LobbyTransport::kNoAnswer:
      text += Utf8Of(kBotNoAnswer);
      break;
    case LobbyTransport::kTooLarge:
      text += Utf8Of(kBotTooLarge);
      break;
    case LobbyTransport::kAnswered:
      text += Utf8Of(kBotRefusedBefore) + std::to_string(outcome.added + 1) +
              Utf8Of(kBotRefusedMiddle) + std::to_string(stopped.status) +
              Utf8Of(kBotRefusedAfter) + std::string(kLineBreak) + ReasonLine(stopped.body);
      break;
  }
  return text;
}

}  // namespace tarnwick
