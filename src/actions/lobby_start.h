// Starting champion select of a custom lobby, and what the client answers to it; and what
// came of filling a lobby with bots, in words for the tooltip of the 创建状态 label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/lobby_outcome.h"

namespace tarnwick {

inline constexpr std::string_view kStartChampSelectPath =
    "/lol-lobby/v1/lobby/custom/start-champ-select";

// Of the players the client says kept the lobby from starting, this many are kept, their
// names cut after kMaxFailedNameCharacters characters and their reasons after
// kMaxFailedReasonCharacters: so that the tooltip, which shows 1023 UTF-16 units at most, holds
// them all and the count of the rest, in any script.
inline constexpr std::size_t kMaxFailedPlayersKept = 3;
inline constexpr std::size_t kMaxFailedNameCharacters = 40;
inline constexpr std::size_t kMaxFailedReasonCharacters = 100;

struct FailedPlayer {
  // As the tooltip shows them (ShownClientText): UTF-8, bounded, controls as spaces.
  std::string name;  // empty when the client gave none
  std::string reason;
  std::uint64_t summonerId = 0;  // 0 when the client gave none
  bool operator==(const FailedPlayer&) const = default;
};

struct StartReply {
  bool success = false;
  std::vector<FailedPlayer> failedPlayers;  // the first kMaxFailedPlayersKept
  std::size_t failedCount = 0;              // all the reply lists
  bool operator==(const StartReply&) const = default;
};

// The reply (UTF-8) {success, failedPlayers: [{summonerId, summonerName, reason}]}. Nothing
// when it is not one JSON object within the reply bound whose `success` is true or false, or
// whose failedPlayers, where it has them, are not an array. A failed player that is not an
// object is left out, uncounted; a name or reason that is not a text reads as none.
std::optional<StartReply> ReadStartReply(std::string_view utf8);

// Whether the start's answer says champion select has begun: a 2xx reply that
// ReadStartReply reads with success true.
bool StartedChampSelect(const LobbyOutcome& outcome);

// No text of the two describers below is longer.
inline constexpr std::size_t kMaxStartOutcomeBytes = 8192;

// The tooltip's text for the start, in UTF-8: that champion select has begun; or that it
// has not, with each failed player and their reason (the first kMaxFailedPlayersKept, and how
// many more); or that the client refused the request, its status and its reason (the error
// reply's `message`, else its `errorCode`); or that no answer came.
std::string DescribeStartOutcome(const LobbyOutcome& outcome);

// How a filling of the lobby with bots ended.
struct BotFillOutcome {
  std::size_t wanted = 0;   // the lobby's empty places
  std::size_t planned = 0;  // the bots there were champions for
  std::size_t added = 0;    // the bots the client took
  // The answer to the request that stopped the filling, when one did; its body is read only
  // while this is described.
  std::optional<LobbyOutcome> stoppedBy;
};

// The tooltip's text for the bots, in UTF-8: how many were added of how many were wanted;
// that the chosen difficulty had too few champions, where it had; and for the request that
// stopped the filling, the client's status and own reason, bounded and literal, or that it
// did not answer.
std::string DescribeBotFilling(const BotFillOutcome& outcome);

}  // namespace tarnwick
