#include "actions/lobby_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/valid_utf8.h"
#include "json/json_reader.h"

namespace tarnwick {
namespace {

std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

LobbyOutcome Answered(int status, std::string_view body) {
  return {.transport = LobbyTransport::kAnswered, .status = status, .body = body};
}

// UTF-8 within the bound, lines broken only by CR LF.
void ExpectSoundText(const std::string& text) {
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_LE(text.size(), kMaxStartOutcomeBytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      EXPECT_EQ(text[++i], '\n');
    } else {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte at " << i;
    }
  }
}

std::string FailedPlayers(std::size_t count, std::size_t reasonLength) {
  Json players = Json::array();
  for (std::size_t i = 0; i < count; ++i)
    players.push_back({{"reason", std::string(reasonLength, 'r')},
                       {"summonerId", i + 1},
                       {"summonerName", "p" + std::to_string(i)}});
  return WriteJson({{"failedPlayers", players}, {"success", false}});
}

TEST(ReadStartReply, Table) {
  struct Case {
    const char* what;
    std::string reply;
    std::optional<StartReply> expected;
  };
  const Case cases[] = {
      {"success", R"({"failedPlayers":[],"success":true})", StartReply{true, {}, 0}},
      {"success without the list", R"({"success":true})", StartReply{true, {}, 0}},
      {"a failed player",
       Utf8(
           u8R"({"failedPlayers":[{"reason":"not ready","summonerId":5,"summonerName":"小明"}],"success":false})"),
       StartReply{false, {{Utf8(u8"小明"), "not ready", 5}}, 1}},
      {"controls as spaces, no name, no reason",
       R"({"failedPlayers":[{"reason":"a\nb\u202Ec","summonerName":5},{}],"success":false})",
       StartReply{false, {{"", "a b c", 0}, {"", "", 0}}, 2}},
      {"entries that are no object left out",
       R"({"failedPlayers":[1,"x",null,{"reason":"r"}],"success":false})",
       StartReply{false, {{"", "r", 0}}, 1}},
      {"success as text", R"({"success":"true"})", std::nullopt},
      {"no success", R"({"failedPlayers":[]})", std::nullopt},
      {"failed players not an array", R"({"failedPlayers":{},"success":false})", std::nullopt},
      {"an error object", R"({"errorCode":"RPC_ERROR","httpStatus":500,"message":"x"})",
       std::nullopt},
      {"not JSON", "success", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadStartReply(c.reply), c.expected) << c.what;
}

TEST(ReadStartReply, FiftyPlayersWithLongReasonsAreBounded) {
  const auto reply = ReadStartReply(FailedPlayers(50, 10000));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->failedCount, 50u);
  ASSERT_EQ(reply->failedPlayers.size(), kMaxFailedPlayersKept);
  EXPECT_EQ(reply->failedPlayers[0].reason,
            std::string(kMaxFailedReasonCharacters, 'r') + Utf8(u8"…"));
  const Json longName = {
      {"failedPlayers", Json::array({{{"summonerName", std::string(100, 'n')}}})},
      {"success", false}};
  EXPECT_EQ(ReadStartReply(WriteJson(longName))->failedPlayers[0].name,
            std::string(kMaxFailedNameCharacters, 'n') + Utf8(u8"…"));
}

TEST(DescribeStartOutcome, Table) {
  const std::string fifty = FailedPlayers(50, 10000);
  // An outcome holds a view of its body.
  const std::string twoFailed = Utf8(
      u8R"({"failedPlayers":[{"reason":"NOT_READY","summonerName":"李四"},{"reason":"","summonerId":77,"summonerName":""}],"success":false})");
  struct Case {
    const char* what;
    LobbyOutcome outcome;
    std::vector<std::u8string> holds;
    bool started;
  };
  const Case cases[] = {
      {"started",
       Answered(200, R"({"failedPlayers":[],"success":true})"),
       {u8"已开始选英雄。"},
       true},
      {"not started, each failed player with the reason",
       Answered(200, twoFailed),
       {u8"客户端没有开始选英雄。", u8"\r\n李四：NOT_READY",
        u8"\r\n召唤师ID 77：客户端没有给出原因。"},
       false},
      {"fifty: three shown and the rest counted",
       Answered(200, fifty),
       {u8"p2：rrr", u8"另有47名玩家没有列出。"},
       false},
      {"an unreadable success", Answered(200, "ok"), {u8"读不懂"}, false},
      {"refused with the client's reason",
       Answered(500,
                R"({"errorCode":"RPC_ERROR","httpStatus":500,"message":"GATEKEEPER_RESTRICTED"})"),
       {u8"（HTTP 500）", u8"客户端给出的原因：GATEKEEPER_RESTRICTED"},
       false},
      {"refused without a reason", Answered(404, ""), {u8"客户端没有给出原因。"}, false},
      {"timed out", {.transport = LobbyTransport::kTimedOut}, {u8"15秒内没有回答"}, false},
      {"no answer", {.transport = LobbyTransport::kNoAnswer}, {u8"没有得到客户端的回答"}, false},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeStartOutcome(c.outcome);
    ExpectSoundText(text);
    for (const std::u8string& part : c.holds)
      EXPECT_NE(text.find(Utf8(part)), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(StartedChampSelect(c.outcome), c.started) << c.what;
  }
  // The fourth player of fifty is not named, and the whole text fits a tooltip in any script.
  EXPECT_EQ(DescribeStartOutcome(Answered(200, fifty)).find("p3"), std::string::npos);
}

// A tooltip shows 1023 UTF-16 units at most: the start's words fit it whole, its last line the
// count of the players not listed, with names and reasons of characters that take two units.
TEST(DescribeStartOutcome, FitsATooltipInAnyScript) {
  const std::string wide = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  Json players = Json::array();
  std::string name, reason;
  for (int i = 0; i < 500; ++i) name += wide;
  for (int i = 0; i < 5000; ++i) reason += wide;
  for (int i = 0; i < 50; ++i) players.push_back({{"summonerName", name}, {"reason", reason}});
  const std::string reply = WriteJson({{"failedPlayers", players}, {"success", false}});
  const std::string text =
      DescribeStartOutcome({.transport = LobbyTransport::kAnswered, .status = 200, .body = reply});
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  EXPECT_LE(units, 1023u);
  EXPECT_TRUE(text.ends_with(Utf8(u8"另有47名玩家没有列出。"))) << text;
}

TEST(DescribeBotFilling, Table) {
  const std::string longReason =
      R"({"errorCode":"RPC_ERROR","httpStatus":400,"message":")" + std::string(5000, 'x') + "\"}";
  struct Case {
    const char* what;
    BotFillOutcome outcome;
    std::vector<std::u8string> holds;
    std::vector<std::u8string> lacks;
  };
  const Case cases[] = {
      {"all added",
       {.wanted = 9, .planned = 9, .added = 9, .stoppedBy = std::nullopt},
       {u8"已添加9个电脑，共需9个。"},
       {u8"不够", u8"拒绝"}},
      {"too few champions",
       {.wanted = 9, .planned = 4, .added = 4, .stoppedBy = std::nullopt},
       {u8"已添加4个电脑，共需9个。", u8"只能添加4个电脑"},
       {}},
      {"nothing wanted",
       {.wanted = 0, .planned = 0, .added = 0, .stoppedBy = std::nullopt},
       {u8"没有空位"},
       {u8"不够"}},
      {"refused at the third",
       {.wanted = 9,
        .planned = 9,
        .added = 2,
        .stoppedBy = Answered(
            400,
            R"({"errorCode":"RPC_ERROR","httpStatus":400,"message":"INVALID_BOT_CHAMPION\u0007"})")},
       {u8"已添加2个电脑", u8"拒绝了第3个电脑（HTTP 400）",
        u8"客户端给出的原因：INVALID_BOT_CHAMPION "},
       {}},
      {"a long reason is cut",
       {.wanted = 9, .planned = 9, .added = 0, .stoppedBy = Answered(400, longReason)},
       {u8"xxx…"},
       {std::u8string(kMaxReasonCharacters + 1, u8'x')}},
      {"timed out",
       {.wanted = 9,
        .planned = 9,
        .added = 5,
        .stoppedBy = LobbyOutcome{.transport = LobbyTransport::kTimedOut}},
       {u8"已添加5个电脑", u8"15秒内没有回答"},
       {}},
      {"no answer",
       {.wanted = 3,
        .planned = 3,
        .added = 1,
        .stoppedBy = LobbyOutcome{.transport = LobbyTransport::kNoAnswer}},
       {u8"没有得到客户端的回答"},
       {}},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeBotFilling(c.outcome);
    ExpectSoundText(text);
    for (const std::u8string& part : c.holds)
      EXPECT_NE(text.find(Utf8(part)), std::string::npos) << c.what << ": " << text;
    for (const std::u8string& part : c.lacks)
      EXPECT_EQ(text.find(Utf8(part)), std::string::npos) << c.what << ": " << text;
  }
}

}  // namespace
}  // namespace tarnwick
