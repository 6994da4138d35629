// What the tool tells the player about the client, in code page 936.
#pragma once

#include <cstdint>

#include "client/discovery.h"
#include "client/program.h"

namespace tarnwick {

void TellClientNotRunning(Program& program);
void TellLockfileUnreadable(Program& program);
// A client runs, but neither a lockfile nor its UI process gives its pair yet.
void TellClientStarting(Program& program);
// A client whose command line this program may not read: asks once per client whether to
// start again as administrator, and on 是 does so and closes this one. After that, or when
// this program already runs as administrator, says only why, and that only when
// `mayTellAgain` (a click, not a look of its own).
void TellClientElevated(Program& program, std::uint32_t processId, bool mayTellAgain);
// Why `client` has no pair. A click (`clicked`) is always told; the tool's own first look
// tells only what will not mend itself: a client still starting, or one whose lockfile a
// crashed client left, is no fault yet.
void TellWhyNoPair(Program& program, const FoundClient& client, bool clicked);

}  // namespace tarnwick
