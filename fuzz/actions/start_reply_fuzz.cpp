// The start's reply against any bytes: what is read stays within its bounds, and the
// tooltip's words are always UTF-8 within their bound, lines broken only by their own CR LF,
// for a reply taken as an answer of any status and as the refusal that stopped the bots.
#include <cstddef>
#include <cstdint>

#include "actions/lobby_start.h"
#include "actions/valid_utf8.h"
#include "check.h"
#include "tooltip_text.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr int kStatuses[] = {200, 204, 400, 500};
  const LobbyOutcome outcome{
      .transport = LobbyTransport::kAnswered,
      .status = kStatuses[data[0] % 4],
      .body = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
  if (const std::optional<StartReply> reply = ReadStartReply(outcome.body)) {
    Check(reply->failedPlayers.size() <= kMaxFailedPlayersKept);
    Check(reply->failedPlayers.size() <= reply->failedCount);
    for (const FailedPlayer& player : reply->failedPlayers) {
      Check(IsValidUtf8(player.name) && IsValidUtf8(player.reason));
      Check(player.name.size() <= 4 * kMaxFailedNameCharacters + 3);
      Check(player.reason.size() <= 4 * kMaxFailedReasonCharacters + 3);
    }
  }
  fuzz::CheckTooltipText(DescribeStartOutcome(outcome), kMaxStartOutcomeBytes);
  fuzz::CheckTooltipText(DescribeBotFilling({.wanted = data[0] % 10u,
                                             .planned = data[0] % 7u,
                                             .added = data[0] % 5u,
                                             .stoppedBy = outcome}),
                         kMaxStartOutcomeBytes);
  if (StartedChampSelect(outcome))
    Check(outcome.status < 300 && ReadStartReply(outcome.body)->success);
  return 0;
}
