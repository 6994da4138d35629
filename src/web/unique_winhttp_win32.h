// The owner for WinHTTP's session, connection and request handles. Its own header because
// winhttp.h and wininet.h cannot both be included in one file with mingw.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include "base/unique_resource.h"

namespace tarnwick {

using UniqueWinHttp = UniqueNullable<HINTERNET, WinHttpCloseHandle>;

}  // namespace tarnwick
