// The practice-lobby body for any typed name: a JSON library reads it, and the name it
// finds is the typed name, trimmed and converted to UTF-8.
#include <cstddef>
#include <cstdint>

#include "actions/actions.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text name = BytesToText(std::string_view(reinterpret_cast<const char*>(data), size));
  const Bytes body = BuildPracticeLobbyBody("5", name);
  const nlohmann::json lobby =
      ParseJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  Check(!lobby.is_discarded());
  Check(lobby["customGameLobby"]["lobbyName"] == AnsiToUtf8(TrimSpaces(name)));
  Check(lobby["customGameLobby"]["configuration"]["teamSize"] == 5);
  Check(lobby.size() == 2 && lobby["customGameLobby"].size() == 3);
  return 0;
}
