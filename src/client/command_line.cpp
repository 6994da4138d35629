/*
 * Turns a UI process's raw command line into a process ID, a folder and a port and password pair,
 * then tells whether that line belongs to a given client. The line is split once, and each option
 * is looked up by prefix in the resulting list. No state is kept between calls, and an absent
 * option leaves its field at the default.
 */
#include "client/command_line.h"

#include "client/lockfile.h"
#include "client/process_table.h"

namespace tarnwick {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  // The program's name: no backslash rules, since a path is full of them.
  {
    std::string name;
    if (at < line.size() && line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      name = line.substr(at + 1,
                         close == std::string_view::npos ? std::string_view::npos : close - at - 1);
      at = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !IsBlank(line[at])) name += line[at++];
    // Pushed even when empty, so index 0 is the program's name for any input and OptionValue can
    // start at 1.
    arguments.push_back(std::move(name));
  }
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
      if (line[at] == '\\') {
        std::size_t backslashes = 0;
        while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
        // Three backslashes and a quote give one backslash and a literal quote. With two, one
        // backslash is added and the quote is left unread, so the next pass treats it as a group
        // mark.
        if (at < line.size() && line[at] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++at;
          }
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (line[at] == '"') {
        // Inside a group, "a""b" becomes the single argument a"b, and the group stays open.
        if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
          argument += '"';
          at += 2;
        } else {
          quoted = !quoted;
          ++at;
        }
      } else {
        argument += line[at++];
      }
    }
    // An argument written as "" is kept as an empty string.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::optional<std::string> OptionValue(const std::vector<std::string>& arguments,
                                       std::string_view option) {
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i].starts_with(option)) return arguments[i].substr(option.size());
  return std::nullopt;
}

UiCommandLine ParseUiCommandLine(std::string_view utf8Line) {
  UiCommandLine parsed;
  if (utf8Line.size() > kMaxCommandLineBytes) return parsed;
  const std::vector<std::string> arguments = SplitCommandLine(utf8Line);
  parsed.appPid = ParseProcessId(OptionValue(arguments, "--app-pid=").value_or(""));
  parsed.installDirectory = OptionValue(arguments, "--install-directory=").value_or("");
  const std::optional<std::string> port = OptionValue(arguments, "--app-port=");
  const std::optional<std::string> token = OptionValue(arguments, "--remoting-auth-token=");
  // The port goes into the address and the Host header: a plain number or nothing.
  if (port && IsPortNumber(*port) && token && !token->empty())
    parsed.credentials = ClientCredentials{Text(*port), Text(*token)};
  return parsed;
}

bool NamesClient(const UiCommandLine& line, std::uint32_t processId, std::string_view exePath) {
  // A nonzero ID decides alone: 1200 against client 3400 is false even if the folders match.
  if (line.appPid != 0) return line.appPid == processId;
  return SamePath(line.installDirectory, FolderOf(exePath));
}

}  // namespace tarnwick
