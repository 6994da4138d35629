#include "client/credentials.h"

namespace tarnwick {

namespace {

constexpr std::string_view kNotRunning = "游戏未运行";
constexpr std::string_view kLockfileError = "lockfile文件读取错误";
constexpr std::string_view kWrongFile = "请选择正确的文件";

}  // namespace

SmallFile SystemFileReader::ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) {
  return tarnwick::ReadSmallFile(utf8Path, maxBytes);
}

LockfileRead ReadLockfileAt(Program& program, std::string_view lockfilePath) {
  const SmallFile file = program.files.ReadSmallFile(lockfilePath, kMaxLockfileBytes);
  LockfileRead read{file.status, std::nullopt};
  if (file.status != SmallFile::Status::kRead) return read;
  // As the text model reads a file: up to the first zero byte or end-of-file mark.
  const std::string_view content(file.content);
  read.record =
      ParseLockfileRecord(content.substr(0, content.find_first_of(std::string_view("\0\x1A", 2))));
  return read;
}

namespace {

template <typename TypedPath>
std::optional<ClientProcess> FindClientBeside(Program& program, TypedPath typedPath) {
  std::optional<ClientProcess> first;
  for (const std::uint32_t processId : program.processes.FindProcessIds(kClientExeName)) {
    ClientProcess client{processId, program.processes.GetProcessImagePath(processId), {}};
    const std::string besidePath = client.imagePath.empty() ? typedPath() : client.imagePath;
    client.lockfile = ReadLockfileAt(program, LockfilePathFor(besidePath));
    if (client.Ready()) return client;
    if (!first) first = std::move(client);
  }
  return first;
}

}  // namespace

std::optional<ClientProcess> FindClient(Program& program) {
  return FindClientBeside(program,
                          [&] { return program.services.GetControlUtf8(Control::编辑框_路径); });
}

std::optional<ClientProcess> FindClient(Program& program, std::string_view typedPath) {
  return FindClientBeside(program, [&] { return std::string(typedPath); });
}

std::optional<ClientCredentials> ReadLockfile(Program& program) {
  const LockfileRead read = ReadLockfileAt(
      program, LockfilePathFor(program.services.GetControlUtf8(Control::编辑框_路径)));
  if (!read.record) return std::nullopt;
  // A lockfile left by a client that has ended names a port nobody, or somebody else, now
  // listens on.
  if (!program.processes.IsRunningAs(read.record->processId, kClientExeName)) return std::nullopt;
  return read.record->credentials;
}

void StartProfileFetch(Program& program, const ClientCredentials& credentials) {
  if (program.fetchPlayerProfile) program.fetchPlayerProfile(program, credentials, {});
}

void UseCredentials(Program& program, const ClientCredentials& credentials) {
  program.state.SetCredentials(credentials);
  StartProfileFetch(program, credentials);
}

void TellClientNotRunning(Program& program) {
  program.services.ShowMessage(kNotRunning, MessageIcon::kNone);
}

void TellLockfileUnreadable(Program& program) {
  program.services.ShowMessage(kLockfileError, MessageIcon::kNone);
}

std::optional<ClientCredentials> ReadClientCredentials(Program& program) {
  if (!program.processes.ProcessExists(kClientExeName)) {
    TellClientNotRunning(program);
    return std::nullopt;
  }
  std::optional<ClientCredentials> credentials = ReadLockfile(program);
  if (!credentials) {
    TellLockfileUnreadable(program);
    return std::nullopt;
  }
  program.state.SetCredentials(*credentials);
  return credentials;
}

std::optional<ClientCredentials> LoadClientCredentials(Program& program) {
  std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (credentials) StartProfileFetch(program, *credentials);
  return credentials;
}

void LocateClient(Program& program) {
  const std::optional<ClientProcess> client = FindClient(program);
  if (!client) {
    TellClientNotRunning(program);
    return;
  }
  // An unreadable path keeps the box's text: the lockfile is then looked for beside it.
  if (!client->imagePath.empty())
    program.services.SetControlUtf8(Control::编辑框_路径, client->imagePath);
  LoadClientCredentials(program);
}

void ChooseClientManually(Program& program) {
  BrowseRequest request;
  request.title = "选择文件（LeagueClient.exe）";
  request.includeFiles = true;
  request.initialPath = "E:\\英雄联盟\\LeagueClient";
  const std::string chosen = program.browser.BrowseForPath(request);
  // A search by bytes: the path is UTF-8, whose characters never hold an ASCII byte, while
  // reading it as code page 936 could pair a byte of a character with the name's first.
  if (chosen.find(kClientExeName) != std::string::npos) {
    program.services.SetControlUtf8(Control::编辑框_路径, chosen);
  } else {
    program.services.ShowMessage(kWrongFile, MessageIcon::kStop);
  }
}

}  // namespace tarnwick
