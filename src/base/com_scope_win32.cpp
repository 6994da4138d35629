#include <windows.h>

#include <ole2.h>

#include "base/com_scope.h"

namespace tarnwick {

// S_FALSE (already initialised on this thread) still takes a count that must be given back;
// a failure such as a thread already in another apartment model takes none.
ComScope BeginCom() {
  if (FAILED(CoInitialize(nullptr))) return {};
  return ComScope([] { CoUninitialize(); });
}

ComScope BeginOle() {
  if (FAILED(OleInitialize(nullptr))) return {};
  return ComScope([] { OleUninitialize(); });
}

}  // namespace tarnwick
