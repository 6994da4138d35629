// Owners for what the component system hands out: strings, variants and task memory. COM
// interfaces themselves go in Microsoft::WRL::ComPtr.
#pragma once

#include <windows.h>

#include <ole2.h>

#include "base/unique_resource.h"

namespace tarnwick {

using UniqueBstr = UniqueNullable<BSTR, SysFreeString>;

struct VariantTraits {
  using Handle = VARIANT;
  static Handle Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
  }
  static bool IsEmpty(const Handle& h) { return h.vt == VT_EMPTY; }
  static void Close(Handle h) { VariantClear(&h); }
};
using UniqueVariant = UniqueResource<VariantTraits>;

// Memory the system allocated with CoTaskMemAlloc for the caller, such as an item list.
template <typename Pointer>
using UniqueTaskMemory = UniqueNullable<Pointer, CoTaskMemFree>;

}  // namespace tarnwick
