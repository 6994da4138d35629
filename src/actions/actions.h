// The client API actions behind the main window's lobby buttons and the profile labels.
#pragma once

#include "client/program.h"

namespace tarnwick {

// What the profile labels show, cut from a reply already converted to code page 936.
struct PlayerProfile {
  Text name;
  Text level;
  Text experience;  // "since/until"
};
PlayerProfile ReadPlayerProfile(std::string_view reply);

// The practice-tool lobby request body, in UTF-8 as it is sent, for a team size and lobby
// name as typed (trimmed here); the name is escaped as JSON string content.
Bytes BuildPracticeLobbyBody(std::string_view teamSize, std::string_view lobbyName);
Text BuildQueueLobbyBody(std::string_view queueId);

// Fetches the profile on the request worker with the credentials it was given and writes the
// three profile labels; a reply that holds no player puts their start texts back. The answer
// is shown only while those credentials are still the client state's pair.
void FetchPlayerProfile(Program& program, ClientCredentials credentials);
// The lobby actions load the credentials on the window's thread, then send on the request
// worker; the button stays disabled, and further clicks do nothing, until the label shows
// the answer.
void CreateLobbyByQueue(Program& program);
void OpenQueueReference(Program& program);
void CreatePracticeLobby(Program& program);

}  // namespace tarnwick
