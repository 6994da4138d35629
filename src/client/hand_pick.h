// Choosing the client's executable by hand, when it cannot be found or the path box names
// the wrong folder.
#pragma once

#include "client/program.h"

namespace tarnwick {

// Opens the browse dialog; a path naming the client's executable goes into the path box.
void ChooseClientManually(Program& program);

}  // namespace tarnwick
