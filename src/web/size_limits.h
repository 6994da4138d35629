// How much the tool takes from the client in one piece: a reply's body or one message of the
// event stream. The client's largest routes (the lobby of a full party, the queue list) are
// some hundreds of KB; events of a few KB overflowed fixed buffers elsewhere.
#pragma once

#include <cstddef>

namespace tarnwick {

inline constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;

}  // namespace tarnwick
