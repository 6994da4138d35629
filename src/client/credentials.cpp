#include "client/credentials.h"

namespace tarnwick {

SmallFile SystemFileReader::ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) {
  return tarnwick::ReadSmallFile(utf8Path, maxBytes);
}

std::unique_ptr<FileWatch> SystemFileReader::WatchFile(std::string_view utf8Path,
                                                       std::function<void()> onChange) {
  return tarnwick::WatchFile(utf8Path, std::move(onChange));
}

void StartProfileFetch(Program& program, const ClientCredentials& credentials) {
  if (program.fetchPlayerProfile) program.fetchPlayerProfile(program, credentials, {});
}

void UseCredentials(Program& program, const ClientCredentials& credentials) {
  program.state.SetCredentials(credentials);
  StartProfileFetch(program, credentials);
}

std::optional<ClientCredentials> ReadClientCredentials(Program& program) {
  if (!program.processes.ProcessExists(kClientExeName)) {
    TellClientNotRunning(program);
    return std::nullopt;
  }
  const std::string exePath = program.services.GetControlUtf8(Control::编辑框_路径);
  const ClientsNow now = LookAtClients(program, exePath);
  const FoundClient* client = ClientAtPath(now, exePath);
  if (!client) {
    // The box names no running client: no lockfile of one lies where it points.
    TellLockfileUnreadable(program);
    return std::nullopt;
  }
  if (!client->Ready()) {
    TellWhyNoPair(program, *client, true);
    return std::nullopt;
  }
  program.state.SetCredentials(*client->credentials);
  return client->credentials;
}

std::optional<ClientCredentials> LoadClientCredentials(Program& program) {
  std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (credentials) StartProfileFetch(program, *credentials);
  return credentials;
}

void ShowClientPath(Program& program, const FoundClient& client) {
  // An unreadable path keeps the box's text, beside which its lockfile is looked for; so does
  // a client whose lockfile lies where the box points (another spelling of its folder).
  if (!client.imagePath.empty() && SamePath(client.lockfilePath, LockfilePathFor(client.imagePath)))
    program.services.SetControlUtf8(Control::编辑框_路径, client.imagePath);
}

void LocateClient(Program& program) {
  const ClientsNow now = LookAtClients(program);
  const FoundClient* client = FirstClient(now);
  if (!client) return TellClientNotRunning(program);
  ShowClientPath(program, *client);
  if (!client->Ready()) return TellWhyNoPair(program, *client, true);
  UseCredentials(program, *client->credentials);
}

}  // namespace tarnwick
