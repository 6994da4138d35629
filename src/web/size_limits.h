// How much the tool takes from the client in one piece: a reply's body or one message of the
// event stream. The client's replies are a few kilobytes (a full lobby of ten members about
// 15 KB) and its largest routes (the queue list) some hundreds of KB; 4 MiB is far above any
// of them and still small beside the memory of a 32-bit process. Anything longer is refused,
// read no further.
#pragma once

#include <cstddef>

namespace tarnwick {

inline constexpr std::size_t kMaxReplyBytes = 4u << 20;

}  // namespace tarnwick
