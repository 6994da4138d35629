// The practice-lobby body for any typed name and team size: a JSON library reads it, and
// the name it finds is the typed one, trimmed; only bytes that are not UTF-8 change.
#include <cstddef>
#include <cstdint>

#include "actions/actions.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t teamSize = kMinTeamSize + data[0] % kMaxTeamSize;
  const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Bytes body = BuildPracticeLobbyBody(teamSize, name);
  const nlohmann::json lobby =
      ParseJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  Check(!lobby.is_discarded());
  const std::size_t first = name.find_first_not_of(' ');
  const std::string trimmed =
      first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  // Written again by the library with faults replaced, the typed name is what was read.
  Check(lobby["customGameLobby"]["lobbyName"] == ParseJson(DumpJson(nlohmann::json(trimmed))));
  Check(lobby["customGameLobby"]["configuration"]["teamSize"] == teamSize);
  Check(lobby.size() == 2 && lobby["customGameLobby"].size() == 3);

  // The body newer clients take, written member by member, names their queue twice and
  // carries the same name.
  const CustomQueue queue{.id = 3000 + data[0], .gameMode = "PRACTICETOOL", .mapId = 11};
  const Bytes newer = BuildPracticeLobbyBody(teamSize, name, queue);
  const nlohmann::json named =
      ParseJson(std::string_view(reinterpret_cast<const char*>(newer.data()), newer.size()));
  Check(named.size() == 2 && named["queueId"] == queue.id);
  Check(named["customGameLobby"]["configuration"]["mutators"]["id"] == queue.id);
  Check(named["customGameLobby"]["lobbyName"] == lobby["customGameLobby"]["lobbyName"]);
  Check(named["customGameLobby"].size() == 4 &&
        named["customGameLobby"]["configuration"].size() == 10);
  return 0;
}
