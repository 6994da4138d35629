#include "client/credentials.h"

namespace tarnwick {

namespace {

constexpr std::string_view kNotRunning = "游戏未运行";
constexpr std::string_view kLockfileError = "lockfile文件读取错误";
constexpr std::string_view kWrongFile = "请选择正确的文件";
constexpr std::string_view kElevatedQuestion =
    "游戏客户端以管理员身份运行，本工具无法读取它的端口和密码。是否以管理员身份重新启动本工具？";
constexpr std::string_view kElevatedHint =
    "游戏客户端以管理员身份运行，本工具无法读取它的端口和密码。请以管理员身份运行本工具。";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace

SmallFile SystemFileReader::ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) {
  return tarnwick::ReadSmallFile(utf8Path, maxBytes);
}

std::unique_ptr<FileWatch> SystemFileReader::WatchFile(std::string_view utf8Path,
                                                       std::function<void()> onChange) {
  return tarnwick::WatchFile(utf8Path, std::move(onChange));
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

bool SamePath(std::string_view a, std::string_view b) {
  a = WithoutTrailingSeparators(a);
  b = WithoutTrailingSeparators(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsSeparator(a[i]) && IsSeparator(b[i])) continue;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return !a.empty();
}

std::string_view FolderOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  return WithoutTrailingSeparators(path.substr(0, path.size() - name.size()));
}

bool NamesClient(const UiCommandLine& line, std::uint32_t processId, std::string_view exePath) {
  if (line.appPid != 0) return line.appPid == processId;
  return SamePath(line.installDirectory, FolderOf(exePath));
}

namespace {

// The process the client's lockfile, or else a UI process's command line, names.
struct Candidate {
  ClientProcess client;
  std::string exePath;  // where its lockfile was looked for
};

template <typename TypedPath>
std::optional<ClientProcess> FindClientBeside(Program& program, TypedPath typedPath) {
  std::vector<Candidate> candidates;
  const auto [clientIds, uiIds] =
      program.processes.FindProcessIds(kClientExeName, kClientUxExeName);
  for (const std::uint32_t processId : clientIds) {
    Candidate candidate;
    ClientProcess& client = candidate.client;
    client.processId = processId;
    client.imagePath = program.processes.GetProcessImagePath(processId);
    candidate.exePath = client.imagePath.empty() ? typedPath() : client.imagePath;
    client.lockfile = ReadLockfileAt(program, LockfilePathFor(candidate.exePath));
    if (client.lockfile.record && client.lockfile.record->processId == processId) {
      client.credentials = client.lockfile.record->credentials;
      client.fromLockfile = true;
      return client;
    }
    candidates.push_back(std::move(candidate));
  }
  if (candidates.empty()) return std::nullopt;
  // No lockfile names one of them: the edition that writes none, or one still starting.
  const std::vector<UiProcesses::Entry> uiProcesses =
      program.uiProcesses.Look(program.processes, uiIds);
  bool denied = false;
  for (const UiProcesses::Entry& entry : uiProcesses) {
    denied = denied || entry.status == CommandLineRead::Status::kDenied;
    if (!entry.line.credentials) continue;
    for (Candidate& candidate : candidates) {
      if (!NamesClient(entry.line, candidate.client.processId, candidate.exePath)) continue;
      candidate.client.credentials = entry.line.credentials;
      return std::move(candidate.client);
    }
  }
  candidates.front().client.commandLineDenied = denied;
  return std::move(candidates.front().client);
}

}  // namespace

std::optional<ClientProcess> FindClient(Program& program) {
  return FindClientBeside(program,
                          [&] { return program.services.GetControlUtf8(Control::编辑框_路径); });
}

std::optional<ClientProcess> FindClient(Program& program, std::string_view typedPath) {
  return FindClientBeside(program, [&] { return std::string(typedPath); });
}

CredentialsRead ReadCredentials(Program& program) {
  const std::string exePath = program.services.GetControlUtf8(Control::编辑框_路径);
  const LockfileRead read = ReadLockfileAt(program, LockfilePathFor(exePath));
  // A lockfile left by a client that has ended names a port nobody, or somebody else, now
  // listens on.
  if (read.record && program.processes.IsRunningAs(read.record->processId, kClientExeName))
    return {read.record->credentials, false, read.record->processId};
  CredentialsRead found;
  for (const UiProcesses::Entry& entry : program.uiProcesses.Look(program.processes)) {
    found.denied = found.denied || entry.status == CommandLineRead::Status::kDenied;
    if (!entry.line.credentials) continue;
    const std::uint32_t clientId = entry.line.appPid;
    if (clientId == 0) {
      if (SamePath(entry.line.installDirectory, FolderOf(exePath)))
        return {entry.line.credentials, false, 0};
      continue;
    }
    // The client it names must run from the path the box shows; one whose path cannot be
    // read is taken at the box's word, as its lockfile would be.
    if (!program.processes.IsRunningAs(clientId, kClientExeName)) continue;
    const std::string imagePath = program.processes.GetProcessImagePath(clientId);
    if (SamePath(imagePath.empty() ? exePath : imagePath, exePath))
      return {entry.line.credentials, false, clientId};
  }
  if (found.denied) found.processId = program.processes.FindProcessId(kClientExeName);
  return found;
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

void TellClientElevated(Program& program, std::uint32_t processId, bool mayTellAgain) {
  const bool first = program.state.FirstElevationQuestion(processId);
  if (!first && !mayTellAgain) return;
  if (program.processes.RunsElevated()) {
    // Even an administrator is refused: a protected client, which this program cannot help.
    if (mayTellAgain) TellLockfileUnreadable(program);
    return;
  }
  if (!first) return program.services.ShowMessage(kElevatedHint, MessageIcon::kNone);
  if (program.services.AskYesNo(kElevatedQuestion) && program.services.RestartElevated())
    program.services.CloseMainWindow();
}

std::optional<ClientCredentials> ReadClientCredentials(Program& program) {
  if (!program.processes.ProcessExists(kClientExeName)) {
    TellClientNotRunning(program);
    return std::nullopt;
  }
  CredentialsRead read = ReadCredentials(program);
  if (!read.credentials) {
    if (read.denied) {
      TellClientElevated(program, read.processId, true);
    } else {
      TellLockfileUnreadable(program);
    }
    return std::nullopt;
  }
  program.state.SetCredentials(*read.credentials);
  return std::move(read.credentials);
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
