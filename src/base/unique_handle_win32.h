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

template <typename Object>
struct GdiObjectTraits {
  using Handle = Object;
  static Handle Empty() { return nullptr; }
  static bool IsEmpty(Handle h) { return h == nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};
using UniqueFont = UniqueResource<GdiObjectTraits<HFONT>>;

}  // namespace tarnwick
