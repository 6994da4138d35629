#include "web/winhttp_session_win32.h"

namespace tarnwick {

DWORD AskForCurrentTls(const std::function<bool(DWORD protocols)>& setProtocols) {
  for (const DWORD protocols : {kTlsUpTo13, kTlsUpTo12})
    if (setProtocols(protocols)) return protocols;
  return 0;
}

DWORD AskForCurrentTls(HINTERNET session) {
  return AskForCurrentTls([session](DWORD protocols) {
    return WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                            sizeof protocols) != FALSE;
  });
}

UniqueWinHttp OpenAsyncSession(const wchar_t* proxy, WINHTTP_STATUS_CALLBACK callback) {
  UniqueWinHttp session(WinHttpOpen(
      nullptr, proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
      proxy ? proxy : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) return session;
  AskForCurrentTls(session.get());
  const DWORD notifications = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES;
  if (WinHttpSetStatusCallback(session.get(), callback, notifications, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK)
    session.reset();
  return session;
}

}  // namespace tarnwick
