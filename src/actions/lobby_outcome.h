// What happened to the last lobby request, in words for the tooltip of the 创建状态 label:
// made, refused with the client's own reason, answered with a reply too large to read, not
// answered in time, or not answered at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_reader.h"
#include "web/request_object.h"

namespace tarnwick {

enum class LobbyTransport {
  kAnswered,  // the client answered with a status
  kTimedOut,  // the request's deadline passed before an answer
  kNoAnswer,  // the connection was refused or broke: no client listens, or it went away
  kTooLarge,  // the client answered, with a body over kMaxReplyBytes that was not read
};

struct LobbyOutcome {
  LobbyTransport transport = LobbyTransport::kNoAnswer;
  // For kTooLarge, the status of the reply that was not read (RequestObject::
  // RefusedReplyStatus); 0 when it is not known.
  int status = 0;
  std::string_view body{};
};

// The client's reason is cut to this many characters, an ellipsis marking the cut.
inline constexpr std::size_t kMaxReasonCharacters = 200;
// No text DescribeLobbyOutcome gives is longer: the fixed lines and a reason of four-byte
// characters.
inline constexpr std::size_t kMaxOutcomeBytes = 2048;

// The client's own reason in its error reply: its `message`, else its `errorCode`, whichever is
// a text that is not empty; as the client wrote it.
std::optional<std::string> ReasonOf(const Json& reply);

// The transport of a request that answered `status` (0: none), its request object saying
// `failure` when there is none: only a request whose deadline passed timed out, and one whose
// reply was over the bound was answered all the same.
LobbyTransport LobbyTransportOf(int status, RequestFailure failure);

// The tooltip's text, in UTF-8: whether the lobby was made and can start; or that the client
// refused the request, its status and its reason (the error reply's `message`, else its
// `errorCode`), with a line on what the reasons real clients give mean; or that the reply, with
// its status, was too large to read; or that no answer came.
// The reply is read with the bounded JSON reader; of its texts only the reason is shown, as
// plain text, bounded, with control characters shown as spaces.
std::string DescribeLobbyOutcome(const LobbyOutcome& outcome);

}  // namespace tarnwick
