// WinHTTP sessions as the program opens them, for requests and the event stream alike:
// asynchronous, with a status callback, and TLS 1.2 asked for.
#pragma once

#include <functional>

#include "web/unique_winhttp_win32.h"

namespace tarnwick {

// The TLS versions a session asks for, in the order they are tried: up to 1.3 where the
// system knows it, else up to 1.2. Windows 7's WinHTTP offers SSL 3 and TLS 1.0 alone unless
// a session asks for more; 1.0 stays for a server that has nothing newer.
inline constexpr DWORD kTlsUpTo12 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1 |
                                    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 |
                                    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
inline constexpr DWORD kTlsUpTo13 = kTlsUpTo12 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;

// Asks for the newest TLS versions that `setProtocols` takes, newest set first; gives the set
// taken, or 0 when every one was refused and the system's own choice stays.
DWORD AskForCurrentTls(const std::function<bool(DWORD protocols)>& setProtocols);
// The same on `session` with WINHTTP_OPTION_SECURE_PROTOCOLS.
DWORD AskForCurrentTls(HINTERNET session);

// An asynchronous session without a proxy (`proxy` null) or through the named one, whose
// handles report completions and their closing to `callback`, and which has asked for the
// current TLS versions (going on without them where the system refuses). Null on failure.
UniqueWinHttp OpenAsyncSession(const wchar_t* proxy, WINHTTP_STATUS_CALLBACK callback);

}  // namespace tarnwick
