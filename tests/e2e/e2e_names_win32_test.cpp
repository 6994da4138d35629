// Names in every script between the client and the window, profile records in every JSON
// layout, and the typed numbers of the lobby boxes.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

inline constexpr wchar_t kBadQueueId[] = L"queueID必须是0到2147483647之间的整数";
inline constexpr wchar_t kBadTeamSize[] = L"几v几必须是1到5之间的整数";

std::string Record(const std::string& displayName) {
  return "{\"displayName\":" + nlohmann::json(displayName).dump() +
         ",\"summonerLevel\":30,\"xpSinceLastLevel\":449,\"xpUntilNextLevel\":3072}";
}

class Names : public EndToEnd {
 protected:
  // The client answers `record` from now on; a click of 初始化 fetches it. Gives false when
  // no profile reached the labels in time.
  bool FetchRecord(const std::string& record, const std::wstring& name) {
    if (!sim_.Control("profile-hex=" + Hex(record))) return false;
    app_.SetText(kName, L"-");
    app_.Click(kInit);
    return WaitFor([&] { return app_.Text(kName) == name; }, 15000);
  }
};

TEST_F(Names, TheClientsTextsAreShownWholeInAnyLayout) {
  struct Case {
    const char* what;
    std::string record;
    std::wstring name, level = L"30", experience = L"449/3072";
  } const cases[] = {
      {"Latin accents", Record(Utf8(u8"Björn Ångström")), L"Björn Ångström"},
      {"Hangul", Record(Utf8(u8"한국어이름")), L"한국어이름"},
      {"Thai", Record(Utf8(u8"ไทยชื่อเล่น")), L"ไทยชื่อเล่น"},
      {"emoji", Record(Utf8(u8"Smile 😀")), L"Smile 😀"},
      {"supplementary plane", Record(Utf8(u8"𠀀𠀁𠀂𠀃𠀄𠀅")), L"𠀀𠀁𠀂𠀃𠀄𠀅"},
      {"all at once", Record(Utf8(u8"Björn 한국어 ไทย 😀 𠀀𠀁𠀂")), L"Björn 한국어 ไทย 😀 𠀀𠀁𠀂"},
      {"pretty-printed, other order, a member after the experience",
       "{\n  \"xpUntilNextLevel\" : 3072,\n  \"xpSinceLastLevel\" : 449,\n"
       "  \"zoneId\" : \"HN1\",\n  \"displayName\" : \"Zed\",\n  \"summonerLevel\" : 31,\n"
       "  \"zzz\" : {\"a\" : 1}\n}\n",
       L"Zed", L"31"},
      {"escapes",
       "{\"displayName\":\"\\u4e2d\\u6587\\ud83d\\ude00 \\\"q\\\"\",\"summonerLevel\":0,"
       "\"xpSinceLastLevel\":0,\"xpUntilNextLevel\":12}",
       L"中文😀 \"q\"", L"0", L"0/12"},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(FetchRecord(c.record, c.name)) << Utf8FromWide(app_.Text(kName));
    EXPECT_EQ(app_.Text(kLevel), c.level);
    EXPECT_EQ(app_.Text(kExperience), c.experience);
  }
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

// A record whose values are not what a player record holds shows no player at all.
TEST_F(Names, ARecordOfWrongTypesPutsTheStartTextsBack) {
  const char* const records[] = {
      "{\"displayName\":\"A\",\"summonerLevel\":\"30\",\"xpSinceLastLevel\":1,"
      "\"xpUntilNextLevel\":2}",
      "{\"displayName\":\"A\",\"summonerLevel\":null,\"xpSinceLastLevel\":1,"
      "\"xpUntilNextLevel\":2}",
      "{\"displayName\":\"A\",\"summonerLevel\":3,\"xpSinceLastLevel\":1e+300,"
      "\"xpUntilNextLevel\":2}",
      "{\"summonerLevel\":3,\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}",
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const char* record : records) {
    SCOPED_TRACE(record);
    ASSERT_TRUE(FetchRecord(Record("Shown"), L"Shown"));
    EXPECT_TRUE(FetchRecord(record, L"未知")) << Utf8FromWide(app_.Text(kName));
    EXPECT_EQ(app_.Text(kLevel), L"0000");
    EXPECT_EQ(app_.Text(kExperience), L"00/00");
  }
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Names, ALobbyNameInAnyScriptArrivesWhole) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  app_.SetText(kLobbyNameBox, L" Björn 한국어 방 😀 ไทย 𠀀 ");
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"-"), L"true");
  // Outside the macro: its text of the expression is a code page 936 literal.
  const std::string arrived = Utf8(u8"Björn 한국어 방 😀 ไทย 𠀀");
  EXPECT_EQ(sim_.LobbyName(), arrived);
  EXPECT_EQ(app_.Close(), 0u);
}

// Full-width digits and spaces around them are what a Chinese input method types.
TEST_F(Names, TypedNumbersAreSentAsNumbers) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  app_.SetText(kQueueBox, L"　４３０ ");
  EXPECT_EQ(ClickForStatus(kQueueButton, L"-"), L"true");
  app_.SetText(kTeamSizeBox, L" ３");
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"-"), L"true");
  const auto lobbies = sim_.Requests(kLobbyPath);
  // The practice lobby may take two bodies: the older one is refused before the list is in.
  ASSERT_GE(lobbies.size(), 2u);
  EXPECT_EQ(lobbies[0].body, "{\"queueId\":430}");
  const nlohmann::json practice = nlohmann::json::parse(lobbies.back().body, nullptr, false);
  ASSERT_TRUE(practice.is_object()) << lobbies.back().body;
  EXPECT_EQ(practice["customGameLobby"]["configuration"]["teamSize"], 3);
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Names, ABadTypedNumberIsNamedAndNothingIsSent) {
  struct Case {
    int box, button;
    std::wstring typed;
    const wchar_t* message;
  } const cases[] = {
      {kQueueBox, kQueueButton, L"abc", kBadQueueId},
      {kQueueBox, kQueueButton, L"", kBadQueueId},
      {kQueueBox, kQueueButton, L"430,\"customGameLobby\":{},\"isCustom\":true", kBadQueueId},
      {kQueueBox, kQueueButton, L"99999999999", kBadQueueId},
      {kTeamSizeBox, kPracticeButton, L"0", kBadTeamSize},
      {kTeamSizeBox, kPracticeButton, L"6", kBadTeamSize},
      {kTeamSizeBox, kPracticeButton, L"", kBadTeamSize},
      {kTeamSizeBox, kPracticeButton, L"5,\"x\":1", kBadTeamSize},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  sim_.ClearLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.typed));
    app_.SetText(kQueueBox, L"430");
    app_.SetText(kTeamSizeBox, L"5");
    app_.SetText(c.box, c.typed);
    app_.SetText(kStatus, L"无");
    app_.Click(c.button);
    const MessageBoxSeen seen = app_.AnswerMessage();
    EXPECT_EQ(seen.text, c.message);
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_TRUE(app_.NoMessageWithin(300));
    EXPECT_EQ(app_.Text(kStatus), L"无");
  }
  EXPECT_TRUE(sim_.Requests().empty()) << "a request went out";
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
