#include "client/credentials.h"

#include "client/lockfile.h"

namespace tarnwick {

namespace {

constexpr std::string_view kNotRunning = "游戏未运行";
constexpr std::string_view kLockfileError = "lockfile文件读取错误";
constexpr std::string_view kWrongFile = "请选择正确的文件";

}  // namespace

Text SystemFileReader::ReadFileText(const Text& path) {
  return tarnwick::ReadFileText(path);
}

std::optional<ClientCredentials> ReadLockfile(Program& program) {
  const Text lockfilePath = ReplaceText(program.services.GetControlText(Control::编辑框_路径),
                                        kClientExeName, "lockfile", std::nullopt, true);
  return ParseLockfile(program.files.ReadFileText(lockfilePath));
}

void StartProfileFetch(Program& program, const ClientCredentials& credentials) {
  if (program.fetchPlayerProfile) program.fetchPlayerProfile(program, credentials);
}

void UseCredentials(Program& program, const ClientCredentials& credentials) {
  program.state.SetCredentials(credentials);
  StartProfileFetch(program, credentials);
}

std::optional<ClientCredentials> ReadClientCredentials(Program& program) {
  if (!program.processes.ProcessExists(kClientExeName)) {
    program.services.ShowMessage(kNotRunning, MessageIcon::kNone);
    return std::nullopt;
  }
  std::optional<ClientCredentials> credentials = ReadLockfile(program);
  if (!credentials) {
    program.services.ShowMessage(kLockfileError, MessageIcon::kNone);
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
  const std::uint32_t processId = program.processes.FindProcessId(kClientExeName);
  if (processId == 0) {
    program.services.ShowMessage(kNotRunning, MessageIcon::kNone);
    return;
  }
  // An unreadable path keeps the box's text: the lockfile is then looked for beside it.
  if (const Text path = program.processes.GetProcessImagePath(processId); !path.empty())
    program.services.SetControlText(Control::编辑框_路径, path);
  LoadClientCredentials(program);
}

void OnMainWindowCreated(Program& program) {
  program.services.ShowMainWindow();
  LocateClient(program);
}

void ChooseClientManually(Program& program) {
  BrowseRequest request;
  request.title = "选择文件（LeagueClient.exe）";
  request.includeFiles = true;
  request.initialPath = "E:\\英雄联盟\\LeagueClient";
  const Text chosen = program.browser.BrowseForPath(request);
  if (FindText(chosen, kClientExeName) > 0) {
    program.services.SetControlText(Control::编辑框_路径, chosen);
  } else {
    program.services.ShowMessage(kWrongFile, MessageIcon::kStop);
  }
}

}  // namespace tarnwick
