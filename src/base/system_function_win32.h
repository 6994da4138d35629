// Functions of Windows versions newer than the program's least (7 SP1), looked up when it
// runs: a function the program imports by name stops the loader on a system without it,
// before any code runs. scripts/check-imports keeps the import table to Windows 7's.
#pragma once

#include <windows.h>

#include "base/unique_resource.h"

namespace tarnwick {

// `name` of `module` as a `FunctionPointer`; null when either is missing.
template <typename FunctionPointer>
FunctionPointer SystemFunction(HMODULE module, const char* name) {
  const FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<FunctionPointer>(reinterpret_cast<void (*)()>(found));
}

using UniqueLibrary = UniqueNullable<HMODULE, FreeLibrary>;

}  // namespace tarnwick
