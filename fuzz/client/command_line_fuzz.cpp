// The reader of the client's UI command line, on arbitrary bytes.
//
// Two properties. As a line: whatever credentials it returns stand in the line as the whole
// value of exactly their option, the first argument of that name after the program's, never
// the launcher's. As a list of arguments (the input split at zero bytes, each quoted the way
// a program starting another quotes it, by a writer of its own here): the line splits back
// into exactly those arguments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "client/command_line.h"
#include "client/lockfile.h"

namespace {

// The first argument after the program's name that starts with `option`.
const std::string* FirstWith(const std::vector<std::string>& arguments, std::string_view option) {
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (std::string_view(arguments[i]).substr(0, option.size()) == option) return &arguments[i];
  return nullptr;
}

void CheckLine(std::string_view line) {
  const tarnwick::UiCommandLine parsed = tarnwick::ParseUiCommandLine(line);
  if (!parsed.credentials) return;
  const std::vector<std::string> arguments = tarnwick::SplitCommandLine(line);
  const std::string* port = FirstWith(arguments, "--app-port=");
  const std::string* token = FirstWith(arguments, "--remoting-auth-token=");
  Check(port && *port == "--app-port=" + std::string(parsed.credentials->clientPort));
  Check(token &&
        *token == "--remoting-auth-token=" + std::string(parsed.credentials->clientPassword));
  Check(tarnwick::IsPortNumber(std::string(parsed.credentials->clientPort)));
  Check(!parsed.credentials->clientPassword.empty());
}

// Quotes an argument so that the runtime's rules read it back whole.
std::string Quote(std::string_view argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + '"';
}

void CheckRoundTrip(std::string_view input) {
  std::vector<std::string> arguments = {"C:/a b/LeagueClientUx.exe"};
  std::string line = "\"" + arguments[0] + "\"";
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    arguments.emplace_back(input.substr(start, end - start));
    line += ' ' + Quote(arguments.back());
    start = end + 1;
  }
  Check(tarnwick::SplitCommandLine(line) == arguments);
  CheckLine(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckLine(input);
  CheckRoundTrip(input);
  return 0;
}
