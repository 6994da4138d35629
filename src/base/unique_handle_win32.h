// Owners for the Windows handles the program uses. Add an alias here for a new kind.
#pragma once

#include <windows.h>

#include "base/unique_resource.h"

namespace tarnwick {

// Kernel handles. Both null and INVALID_HANDLE_VALUE mean none: CreateFile and the
// Toolhelp snapshot fail with the latter, most other calls with the former.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return nullptr; }
  static bool IsEmpty(Handle h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

using UniqueFont = UniqueNullable<HFONT, DeleteObject>;

}  // namespace tarnwick
