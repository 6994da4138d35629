#include "actions/lobby_outcome.h"

#include <optional>
#include <utility>

#include "actions/shown_text.h"
#include "json/json_reader.h"
#include "text/codepage.h"
#include "web/size_limits.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

// The tool's own texts are code page 936 here, as everywhere; the window gets UTF-8.
constexpr std::string_view kMadeCanStart = "房间已创建，可以开始。";
constexpr std::string_view kMadeCannotStart = "房间已创建，但现在还不能开始。";
constexpr std::string_view kMadeUnknown = "房间已创建（客户端没有说能否开始）。";
constexpr std::string_view kRefusedBefore = "客户端拒绝了创建房间的请求（HTTP ";
constexpr std::string_view kRefusedAfter = "）。";
constexpr std::string_view kReasonLabel = "客户端给出的原因：";
constexpr std::string_view kNoReason = "客户端没有给出原因。";
constexpr std::string_view kTimedOutBefore = "客户端在";
constexpr std::string_view kTimedOutAfter =
    "秒内没有回答，请求已放弃；房间可能已创建，也可能没有。";
constexpr std::string_view kTooLargeAnsweredBefore = "客户端回答了创建房间的请求（HTTP ";
constexpr std::string_view kTooLargeStatusAfter = "），";
constexpr std::string_view kTooLargeUnknown = "客户端回答了创建房间的请求，";
// Between the two, the bound's figure, from the bound itself, in MB as the README gives it.
constexpr std::string_view kTooLargeBefore = "但回答超过了";
constexpr std::string_view kTooLargeAfter = " MB的上限，没有读取";
constexpr std::string_view kTooLargeMade = "：房间应该已创建，但不知道能否开始。";
constexpr std::string_view kTooLargeRefused = "，所以不知道客户端给出的原因。";
constexpr std::string_view kTooLargeMaybe = "：房间可能已创建，也可能没有。";
constexpr std::string_view kNoAnswer =
    "没有得到客户端的回答：连接被拒绝或中断，游戏客户端可能已经关闭。";

// What the reasons real clients have given mean. The first whose mark the reason holds
// explains it.
struct KnownReason {
  std::string_view mark;
  std::string_view explanation;
};
constexpr KnownReason kKnownReasons[] = {
    {"INVALID_LOBBY",
     "客户端不接受这种房间请求：2026年9月起的客户端只为它自己的自定义队列创建房间，"
     "更早的客户端只接受旧的请求。"},
    {"TooManyPlayers", "正式服的训练模式只能有一名玩家，其余只能是电脑。"},
    {"too many players", "正式服的训练模式只能有一名玩家，其余只能是电脑。"},
    {"GameModeNotSupported", "服务器关闭了这种自定义游戏。"},
    {"Custom game type disabled", "服务器关闭了这种自定义游戏。"},
    {"lobbyChange", "客户端读不懂请求的内容。"},
    {"RESOURCE_NOT_FOUND", "这个端口上的程序没有创建房间的接口：它可能不是游戏客户端。"},
    {"Invalid URI format", "这个端口上的程序没有创建房间的接口：它可能不是游戏客户端。"},
};
// A queue the server has not opened is refused with a bare 500.
constexpr std::string_view kServerError = "可能是服务器没有开放这个队列：客户端对这种请求回答500。";

constexpr std::string_view kLineBreak = "\r\n";

std::string_view ExplanationOf(int status, const std::optional<Json>& reply) {
  if (reply && reply->is_object()) {
    for (const std::string_view member : {"message", "errorCode"}) {
      const std::optional<std::string> text = StringMember(*reply, member);
      if (!text) continue;
      for (const KnownReason& known : kKnownReasons)
        if (text->find(known.mark) != std::string::npos) return known.explanation;
    }
  }
  return status == 500 ? kServerError : std::string_view();
}

std::string Utf8Of(std::string_view text) {
  return AnsiToUtf8(text);
}

std::string DescribeMade(const std::optional<Json>& reply) {
  if (reply && reply->is_object()) {
    const auto canStart = reply->find("canStartActivity");
    if (canStart != reply->end() && canStart->is_boolean())
      return Utf8Of(*canStart == true ? kMadeCanStart : kMadeCannotStart);
  }
  return Utf8Of(kMadeUnknown);
}

std::string DescribeRefusal(int status, const std::optional<Json>& reply) {
  std::string text = Utf8Of(kRefusedBefore);
  text += std::to_string(status);
  text += Utf8Of(kRefusedAfter);
  text += kLineBreak;
  if (const std::optional<std::string> reason = reply ? ReasonOf(*reply) : std::nullopt) {
    text += Utf8Of(kReasonLabel);
    text += ShownClientText(*reason, kMaxReasonCharacters);
  } else {
    text += Utf8Of(kNoReason);
  }
  if (const std::string_view explanation = ExplanationOf(status, reply); !explanation.empty()) {
    text += kLineBreak;
    text += Utf8Of(explanation);
  }
  return text;
}

// The client did answer: with its status when it is known, and whether that made a lobby.
std::string DescribeTooLarge(int status) {
  const bool made = status >= 200 && status < 300;
  const bool refused = status >= 400 && status < 600;
  std::string text;
  if (status > 0 && status < 1000) {
    text += Utf8Of(refused ? kRefusedBefore : kTooLargeAnsweredBefore);
    text += std::to_string(status);
    text += Utf8Of(kTooLargeStatusAfter);
  } else {
    text += Utf8Of(kTooLargeUnknown);
  }
  text += Utf8Of(kTooLargeBefore);
  text += std::to_string(kMaxReplyBytes >> 20);
  text += Utf8Of(kTooLargeAfter);
  text += Utf8Of(made ? kTooLargeMade : refused ? kTooLargeRefused : kTooLargeMaybe);
  return text;
}

}  // namespace

std::optional<std::string> ReasonOf(const Json& reply) {
  for (const std::string_view member : {"message", "errorCode"}) {
    std::optional<std::string> text = StringMember(reply, member);
    if (text && !text->empty()) return text;
  }
  return std::nullopt;
}

LobbyTransport LobbyTransportOf(int status, RequestFailure failure) {
  if (status != 0) return LobbyTransport::kAnswered;
  switch (failure) {
    case RequestFailure::kTimedOut:
      return LobbyTransport::kTimedOut;
    case RequestFailure::kTooLarge:
      return LobbyTransport::kTooLarge;
    default:
      return LobbyTransport::kNoAnswer;
  }
}

std::string DescribeLobbyOutcome(const LobbyOutcome& outcome) {
  switch (outcome.transport) {
    case LobbyTransport::kTimedOut:
      return Utf8Of(kTimedOutBefore) + std::to_string(kDefaultTimeoutSeconds) +
             Utf8Of(kTimedOutAfter);
    case LobbyTransport::kNoAnswer:
      return Utf8Of(kNoAnswer);
    case LobbyTransport::kTooLarge:
      return DescribeTooLarge(outcome.status);
    case LobbyTransport::kAnswered:
      break;
  }
  // Whatever the request layer took is read; a reply that is not one JSON value within the
  // reader's bounds has no reason to show.
  const std::optional<Json> reply = ReadJson(outcome.body, {.maxBytes = kMaxReplyBytes});
  if (outcome.status >= 200 && outcome.status < 300) return DescribeMade(reply);
  return DescribeRefusal(outcome.status, reply);
}

}  // namespace tarnwick
