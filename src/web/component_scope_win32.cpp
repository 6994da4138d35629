#include <objbase.h>

#include "web/request_object.h"

namespace tarnwick {

// S_FALSE (already initialised on this thread) still takes a count that must be given back;
// a failure such as a thread already in another apartment model takes none.
ComponentScope::ComponentScope() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}

ComponentScope::~ComponentScope() {
  if (initialised_) CoUninitialize();
}

}  // namespace tarnwick
