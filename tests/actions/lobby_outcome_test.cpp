#include "actions/lobby_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/fake_client.h"
#include "actions/valid_utf8.h"
#include "web/size_limits.h"

namespace tarnwick {
namespace {

// Repeats whole pieces, so multi-byte characters are never split; zero times gives an empty
// string.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// `message` is put in as raw JSON, so callers bring their own quotes. That lets a row pass an
// object or a broken escape where a string belongs.
std::string ErrorReply(int status, std::string_view message) {
  return "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":" + std::to_string(status) +
         ",\"implementationDetails\":{},\"message\":" + std::string(message) + "}";
}

// What every text holds to, whatever the reply: UTF-8 the window can take whole, within its
// bound, and lines broken only by the text's own CR LF.
void ExpectSoundText(const std::string& text) {
  // These are EXPECT checks, so one unsound text does not stop the rest of the table.
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_LE(text.size(), kMaxOutcomeBytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, the bytes of Chinese text would be negative and count as below 0x20
    // without this cast.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      // If the CR is the last byte, text[i + 1] is the string's terminating null, so the check
      // fails without reading out of range. The step after it skips the LF; an LF without its CR
      // reaches the other branch and fails there.
      EXPECT_EQ(text[i + 1], '\n');
      ++i;
    } else {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte) << " at " << i;
    }
  }
}

TEST(DescribeLobbyOutcome, Table) {
  const std::string refusedLine = Utf8(u8"客户端拒绝了创建房间的请求（HTTP ");
  const std::string noReason = Utf8(u8"客户端没有给出原因。");
  const std::string reasonLabel = Utf8(u8"客户端给出的原因：");
  const std::string noAnswer = Utf8(u8"没有得到客户端的回答");
  const std::string ellipsis = Utf8(u8"…");
  const std::string serverLine = Utf8(u8"可能是服务器没有开放这个队列：客户端对这种请求回答500。");
  const std::string chinese = Repeat(Utf8(u8"房间"), 150);
  const std::string emoji = Repeat(Utf8(u8"🎮"), 201);
  struct Case {
    const char* name;
    LobbyTransport transport;
    int status;
    std::string body;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  } const cases[] = {
      {"made, can start",
       LobbyTransport::kAnswered,
       200,
       "{\"canStartActivity\":true}",
       {Utf8(u8"房间已创建，可以开始。")},
       {refusedLine}},
      {"made, cannot start",
       LobbyTransport::kAnswered,
       200,
       "{\"canStartActivity\":false,\"message\":\"ignored\"}",
       {Utf8(u8"房间已创建，但现在还不能开始。")},
       {"ignored"}},
      {"made, the reply says nothing of starting",
       LobbyTransport::kAnswered,
       201,
       "not json",
       {Utf8(u8"房间已创建（客户端没有说能否开始）。")},
       {}},
      {"refused, the message first",
       LobbyTransport::kAnswered,
       400,
       ErrorReply(400, "\"LOBBY_NOT_FOUND\""),
       {refusedLine + "400" + Utf8(u8"）"), reasonLabel + "LOBBY_NOT_FOUND"},
       {"RPC_ERROR"}},
      {"refused, the error code when the message is empty",
       LobbyTransport::kAnswered,
       403,
       ErrorReply(403, "\"\""),
       {reasonLabel + "RPC_ERROR"},
       {}},
      {"refused, the error code when the message is no text",
       LobbyTransport::kAnswered,
       404,
       ErrorReply(404, "{\"nested\":\"x\"}"),
       {reasonLabel + "RPC_ERROR"},
       {"nested"}},
      {"refused with canStartActivity: still a refusal",
       LobbyTransport::kAnswered,
       500,
       "{\"canStartActivity\":true}",
       {refusedLine + "500" + Utf8(u8"）"), noReason, serverLine},
       {Utf8(u8"房间已创建")}},
      {"a bare 500 may be a queue the server has not opened",
       LobbyTransport::kAnswered,
       500,
       "",
       {noReason, serverLine},
       {}},
      {"a reply that is not JSON gives no reason",
       LobbyTransport::kAnswered,
       502,
       "<html><script>alert(1)</script></html>",
       {refusedLine + "502" + Utf8(u8"）"), noReason},
       {"script", serverLine}},
      {"a known reason beats the bare 500",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"INVALID_LOBBY\""),
       {"INVALID_LOBBY", Utf8(u8"2026年9月起的客户端只为它自己的自定义队列创建房间")},
       {serverLine}},
      {"the practice tool takes one human on live servers",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"com.riotgames.TooManyPlayersException : too many players\""),
       {Utf8(u8"正式服的训练模式只能有一名玩家")},
       {}},
      {"invalid UTF-8: the reader refuses the reply",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"bad \xff\xfe bytes\""),
       {noReason},
       {"bad"}},
      {"a lone surrogate escape: the same",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"\\ud800\""),
       {noReason},
       {}},
      {"nested past the reader's bound",
       LobbyTransport::kAnswered,
       500,
       "{\"message\":\"deep\",\"d\":" + Repeat("[", 100000) + Repeat("]", 100000) + "}",
       {noReason},
       {"deep"}},
      {"a reply over the size bound is not read",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"huge\"") + std::string(kMaxReplyBytes, ' '),
       {noReason},
       {"huge"}},
      {"a huge reply within the bound is",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"padded\"") + std::string(kMaxReplyBytes - 200, ' '),
       {reasonLabel + "padded"},
       {}},
      {"control characters show as spaces",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"a\\u0000b\\nc\\rd\\te\\u0085f\\u202eg\\u2028h\\u007f\""),
       {reasonLabel + "a b c d e f g h "},
       {}},
      {"a message of 100 KB is cut at 200 characters",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"" + std::string(100 * 1024, 'x') + "\""),
       {reasonLabel + std::string(200, 'x') + ellipsis},
       {std::string(201, 'x')}},
      {"Chinese is cut between characters",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"" + chinese + "\""),
       {reasonLabel + chinese.substr(0, 200 * 3) + ellipsis},
       {chinese.substr(0, 201 * 3)}},
      {"so are emoji, four bytes each",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"" + emoji + "\""),
       {reasonLabel + emoji.substr(0, 200 * 4) + ellipsis},
       {emoji}},
      {"Cyrillic whole, 200 characters exactly are not cut",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"" + Repeat(Utf8(u8"Ж"), 200) + "\""),
       {reasonLabel + Repeat(Utf8(u8"Ж"), 200)},
       {ellipsis}},
      {"escapes are read, not shown",
       LobbyTransport::kAnswered,
       500,
       ErrorReply(500, "\"\\u6ca1\\u6709 \\ud83c\\udfae\""),
       {reasonLabel + Utf8(u8"没有 🎮")},
       {"\\u"}},
      {"no answer in time",
       LobbyTransport::kTimedOut,
       0,
       "",
       {Utf8(u8"客户端在15秒内没有回答，请求已放弃")},
       {refusedLine}},
      {"a reply over the bound that made a lobby",
       LobbyTransport::kTooLarge,
       200,
       "",
       {Utf8(u8"客户端回答了创建房间的请求（HTTP 200），但回答超过了4 MB的上限，没有读取"),
        Utf8(u8"房间应该已创建")},
       {noAnswer}},
      {"a refusal over the bound",
       LobbyTransport::kTooLarge,
       500,
       "",
       {refusedLine + "500" + Utf8(u8"），但回答超过了4 MB的上限"),
        Utf8(u8"不知道客户端给出的原因")},
       {noAnswer, serverLine}},
      {"a reply over the bound whose status is not known",
       LobbyTransport::kTooLarge,
       0,
       "",
       {Utf8(u8"客户端回答了创建房间的请求，但回答超过了4 MB的上限，没有读取"),
        Utf8(u8"房间可能已创建，也可能没有")},
       {"HTTP", noAnswer}},
      {"no connection",
       LobbyTransport::kNoAnswer,
       0,
       ErrorReply(500, "\"ignored\""),
       {Utf8(u8"连接被拒绝或中断，游戏客户端可能已经关闭。")},
       {"ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        DescribeLobbyOutcome({.transport = c.transport, .status = c.status, .body = c.body});
    ExpectSoundText(text);
    for (const std::string& part : c.holds) EXPECT_NE(text.find(part), std::string::npos) << part;
    for (const std::string& part : c.lacks) EXPECT_EQ(text.find(part), std::string::npos) << part;
  }
}

// What the request object says, not how long it took: a refused connection may take long on a
// loaded machine, and a deadline may pass early for a reply that drips.
TEST(LobbyTransportOf, OnlyARequestWhoseDeadlinePassedTimedOutAndATooLargeReplyWasAnswered) {
  EXPECT_EQ(LobbyTransportOf(500, RequestFailure::kNone), LobbyTransport::kAnswered);
  EXPECT_EQ(LobbyTransportOf(0, RequestFailure::kTimedOut), LobbyTransport::kTimedOut);
  EXPECT_EQ(LobbyTransportOf(0, RequestFailure::kTooLarge), LobbyTransport::kTooLarge)
      << "the client answered, too much to read";
  for (const RequestFailure failure : {RequestFailure::kRefused, RequestFailure::kConnectionLost,
                                       RequestFailure::kAborted, RequestFailure::kOther})
    EXPECT_EQ(LobbyTransportOf(0, failure), LobbyTransport::kNoAnswer);
}

// The tooltip through a click: what happened to the last form sent, kept by the session of the
// client it went to.
TEST(LobbyTip, AClickLeavesTheWordsForItsAnswer) {
  const std::string refused = ErrorReply(500, "\"INVALID_LOBBY\"");
  struct Case {
    const char* name;
    void (*handler)(Program&, Sessions&);
    std::deque<std::pair<int, std::string>> answers;
    std::string holds;
  } const cases[] = {
      {"practice lobby made on the second form",
       CreatePracticeLobby,
       {{500, refused}, {200, "{\"canStartActivity\":true}"}},
       Utf8(u8"房间已创建，可以开始。")},
      {"both forms refused: the last refusal",
       CreatePracticeLobby,
       {{500, refused}, {500, ErrorReply(500, "\"" + Utf8(u8"Ошибка 错误") + "\"")}},
       Utf8(u8"客户端给出的原因：Ошибка 错误")},
      {"queue lobby refused", CreateLobbyByQueue, {{500, ""}}, "HTTP 500"},
      {"queue lobby, no connection", CreateLobbyByQueue, {{0, ""}}, Utf8(u8"没有得到客户端的回答")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClient client;
    for (const auto& [status, body] : c.answers)
      client.answers.emplace_back(status, TextToBytes(body));
    const ClientSession& session = *client.sessions.current();
    EXPECT_EQ(session.lobbyTip, "") << "nothing before a lobby request";
    c.handler(client.program, client.sessions);
    client.services.RunWindowRoutines();
    EXPECT_NE(session.lobbyTip.find(c.holds), std::string::npos) << session.lobbyTip;
    // The label keeps its values: the words are the tooltip's.
    EXPECT_TRUE(client.services.texts[Control::标签_当前ID] == "true" ||
                client.services.texts[Control::标签_当前ID] == "false");
  }
}

// The words, the label's `true` and the lobby's mark end with the session they were for: an
// answer that comes after its client ended, or after another was chosen, has nowhere to go.
TEST(LobbyTip, WordsAndLabelGoWithTheirClient) {
  for (const bool answeredFirst : {false, true}) {
    SCOPED_TRACE(answeredFirst ? "answered, then the client ended" : "ended before the answer");
    FakeClient client;
    client.queue.hold = true;
    client.Reply("{\"canStartActivity\":true}");
    CreatePracticeLobby(client.program, client.sessions);
    client.queue.RunHeld();
    if (answeredFirst) {
      client.services.RunWindowRoutines();
      ASSERT_EQ(client.services.texts[Control::标签_当前ID], "true");
      ASSERT_TRUE(client.sessions.current()->lobbyMade);
    }
    client.watch.OnClientExited(7);
    client.services.RunWindowRoutines();
    EXPECT_EQ(client.sessions.current(), nullptr);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");

    // The same client's pair again is a new session, with nothing of the last one's.
    client.processes.processes = {{9, "LeagueClient.exe", kClientPath}};
    client.files.files[kLockfilePath] = "LeagueClient:9:50123:pass@word:https";
    client.watch.Tick();
    ASSERT_NE(client.sessions.current(), nullptr);
    EXPECT_EQ(client.sessions.current()->lobbyTip, "");
    EXPECT_FALSE(client.sessions.current()->lobbyMade);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");
  }
}

// A request the client did not answer while its window is closed says why: the client may
// have moved its API, and its new port is not known until the window opens again.
TEST(LobbyTip, NoAnswerWhileTheClientsWindowIsClosedSaysWhy) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "window closed" : "window open");
    FakeClient client;
    client.sessions.WindowClosed(closed);
    client.answers.emplace_back(0, Bytes{});
    client.Click(CreateLobbyByQueue);
    const std::string& tip = client.sessions.current()->lobbyTip;
    EXPECT_NE(tip.find(Utf8(u8"没有得到客户端的回答")), std::string::npos) << tip;
    EXPECT_EQ(tip.find(Utf8(u8"窗口已关闭")) != std::string::npos, closed) << tip;
  }
}

}  // namespace
}  // namespace tarnwick
