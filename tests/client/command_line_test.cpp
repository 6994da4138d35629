/*
 * Checks how a command line is split into arguments and how the client's port, token, process ID
 * and install folder are then read from it. Splitting is pinned first, because an option counts
 * only when it is a whole argument. A further test, built only where TARNWICK_REAL_REPLIES is
 * defined, runs the parser over captured lines in the folder that macro names. The table cases
 * share no state, so they can be added or reordered freely.
 */
#include "client/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tarnwick {
namespace {

TEST(SplitCommandLine, FollowsTheRuntimesRules) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"quoted program name with spaces, backslashes kept",
       R"("C:\Program Files\a\b.exe" x)",
       {R"(C:\Program Files\a\b.exe)", "x"}},
      {"unquoted program name ends at a space",
       R"(d:/a b/c.exe "--x=1")",
       {"d:/a", "b/c.exe", "--x=1"}},
      {"quotes group and vanish", R"(p "a b"c 'd e')", {"p", "a bc", "'d", "e'"}},
      {"backslashes before a quote",
       R"(p a\\"b c" a\"b a\\\"b c\d\\)",
       {"p", R"(a\b c)", R"(a"b)", R"(a\"b)", R"(c\d\\)"}},
      {"a doubled quote inside a group", R"(p "a""b" "")", {"p", R"(a"b)", ""}},
      {"an unclosed group runs to the end", "p \"a b", {"p", "a b"}},
      {"tabs separate, runs of blanks are one", "p\t a  \t b ", {"p", "a", "b"}},
      {"nothing at all", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
  }
}

TEST(ParseUiCommandLine, TakesTheApisPairAsWholeArgumentsOnly) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<ClientCredentials> credentials;
    std::uint32_t appPid;
  };
  // The launcher's option names resemble the client's, so a search for "app-port=" would find 1111
  // here before 2222. The trailing space lets a case append further arguments.
  const std::string launcher = R"("C:/x/LeagueClientUx.exe" "--riotclient-auth-token=launcher" )"
                               R"("--riotclient-app-port=1111" )";
  // Port and token come as a pair or not at all: a refused port also drops a good token. In the
  // last case the first argument is taken as the program name, which leaves the token without a
  // port.
  const Case cases[] = {
      {"the pair, quoted, after the launcher's",
       launcher +
           R"("--remoting-auth-token=6rxWlUY8AVnfi--V_GluvQ" "--app-port=2222" "--app-pid=77")",
       ClientCredentials{"2222", "6rxWlUY8AVnfi--V_GluvQ"}, 77},
      {"unquoted", "LeagueClientUx.exe --app-port=3 --remoting-auth-token=t",
       ClientCredentials{"3", "t"}, 0},
      {"the launcher's pair alone", launcher, std::nullopt, 0},
      {"the name inside another argument",
       R"(p "--x=--app-port=5" "--y --remoting-auth-token=t" --app-port=6)", std::nullopt, 0},
      {"port 0", "p --app-port=0 --remoting-auth-token=t", std::nullopt, 0},
      {"port over 65535", "p --app-port=65536 --remoting-auth-token=t", std::nullopt, 0},
      {"port pointing elsewhere", "p --app-port=5@127.0.0.2 --remoting-auth-token=t", std::nullopt,
       0},
      {"empty token", "p --app-port=5 \"--remoting-auth-token=\"", std::nullopt, 0},
      {"first of a name wins",
       "p --app-port=5 --app-port=6 --remoting-auth-token=t --app-pid=9 --app-pid=8",
       ClientCredentials{"5", "t"}, 9},
      {"process ID that is not a number", "p --app-pid=12x", std::nullopt, 0},
      {"the program's name is no option", "--app-port=5 --remoting-auth-token=t", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UiCommandLine parsed = ParseUiCommandLine(c.line);
    EXPECT_EQ(parsed.credentials, c.credentials);
    EXPECT_EQ(parsed.appPid, c.appPid);
  }
  // The text before the token is 37 bytes, so this line exceeds the bound by 37. Its port and
  // token are otherwise valid, which leaves length as the only ground for refusal.
  EXPECT_FALSE(ParseUiCommandLine("p --app-port=5 --remoting-auth-token=" +
                                  std::string(kMaxCommandLineBytes, 't'))
                   .credentials)
      << "a line over the system's bound";
}

#ifdef TARNWICK_REAL_REPLIES
// The lines users pasted into public threads, read from the shared captures.
std::string CodeBlockOf(const std::string& text, const std::string& heading) {
  const std::size_t section = text.find(heading);
  if (section == std::string::npos) return {};
  const std::size_t open = text.find("```\n", section);
  // If no opening fence was found, open + 4 wraps round to 3; the result is then discarded by the
  // check below.
  const std::size_t close = text.find("\n```", open + 4);
  if (open == std::string::npos || close == std::string::npos) return {};
  return text.substr(open + 4, close - open - 4);
}

TEST(ParseUiCommandLine, ReadsTheLinesRealClientsStartedWith) {
  std::ifstream file(std::string(TARNWICK_REAL_REPLIES) + "/commandlines.quoted-from-issues.md",
                     std::ios::binary);
  ASSERT_TRUE(file) << "needs the shared captures";
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();

  // A process list: the pid and name, then the command line between brackets.
  const std::string riot = CodeBlockOf(text, "## 1.");
  // The last closing bracket is taken, so one inside the command line does not cut it short.
  const std::size_t open = riot.find('['), close = riot.rfind(']');
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  const UiCommandLine parsed = ParseUiCommandLine(riot.substr(open + 1, close - open - 1));
  EXPECT_EQ(parsed.credentials, (ClientCredentials{"44909", "OvjJ5Kvyn1BlZDCpE99aQs"}));
  EXPECT_EQ(parsed.appPid, 4432u);
  EXPECT_EQ(parsed.installDirectory, "C:\\Riot Games\\League of Legends");

  // Cut before the client's own pair: the launcher's pair must not be taken instead.
  const std::string chinese = CodeBlockOf(text, "## 2.");
  // Without this check an empty block would pass too, as it also yields no pair.
  ASSERT_NE(chinese.find("--riotclient-app-port=55662"), std::string::npos);
  EXPECT_EQ(ParseUiCommandLine(chinese).credentials, std::nullopt);
}
#endif

}  // namespace
}  // namespace tarnwick
