// There is no component system outside Windows: nothing begins, so nothing is ended.
#include "base/com_scope.h"

namespace tarnwick {

ComScope BeginCom() {
  return {};
}

ComScope BeginOle() {
  return {};
}

}  // namespace tarnwick
