// The floors the tool's requests are measured against: the lockfile's port and password,
// and one practice-lobby POST made with plain WinHTTP.
#pragma once

#include <windows.h>

#include <string>

#include "bench_tool_win32.h"
#include "client/lockfile.h"
#include "text/text.h"
#include "text/wide_win32.h"
#include "web/base64.h"
#include "web/unique_winhttp_win32.h"

namespace tarnwick::bench {

// The tool's control IDs that the benchmarks click and read.
inline constexpr int kStatusLabel = 1018;
inline constexpr int kPracticeButton = 1022;
inline constexpr int kTeamSizeBox = 1021;
inline constexpr int kBotsDropDown = 1024;

// The port and password the way the tool reads them; empty when the lockfile gives none.
inline ClientCredentials ReadLockfile(const std::wstring& path) {
  return ParseLockfile(ReadFileText(TextFromWide(path))).value_or(ClientCredentials{});
}

inline UniqueWinHttp OpenSession() {
  return UniqueWinHttp(WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0));
}

// The practice-lobby body today's client takes, naming its practice-tool queue as the tool's
// click does once the client's list is in: a body the client refuses costs it less than one
// that makes a lobby, and would make the floor look faster than the work it stands for.
inline constexpr const char* kPracticeBody =
    "{\"customGameLobby\":{\"configuration\":{\"gameMode\":\"PRACTICETOOL\","
    "\"gameMutator\":\"\",\"gameServerRegion\":\"\",\"mapId\":11,\"mutators\":{\"id\":3140},"
    "\"spectatorPolicy\":\"AllAllowed\",\"spectatorDelayEnabled\":true,\"teamSize\":5,"
    "\"hidePublicly\":false,\"aramMapMutator\":\"NONE\"},\"lobbyName\":\"bench\","
    "\"hidePublicly\":false,\"lobbyPassword\":null},\"queueId\":3140}";

// One POST of a practice-lobby body, certificate errors ignored: on `kept`, whose connection
// stays alive between requests, or else on a new session and connection. Milliseconds, or -1
// on failure.
inline double PlainWinHttpPost(const ClientCredentials& api, HINTERNET kept = nullptr) {
  const double begin = Now();
  UniqueWinHttp ownSession(kept ? nullptr : OpenSession().release());
  HINTERNET session = kept ? kept : ownSession.get();
  UniqueWinHttp connection(
      session ? WinHttpConnect(session, L"127.0.0.1",
                               static_cast<INTERNET_PORT>(TextToInteger(api.clientPort)), 0)
              : nullptr);
  UniqueWinHttp request(connection
                            ? WinHttpOpenRequest(connection.get(), L"POST", L"/lol-lobby/v2/lobby",
                                                 nullptr, WINHTTP_NO_REFERER,
                                                 WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)
                            : nullptr);
  if (!request) return -1;
  DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
                SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  const std::wstring headers =
      WideFromText(ConcatText("Content-Type: application/json\r\nAuthorization: Basic ",
                              EncodeBase64(TextToBytes(ConcatText("riot:", api.clientPassword)))));
  std::string body = kPracticeBody;
  if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          body.data(), static_cast<DWORD>(body.size()),
                          static_cast<DWORD>(body.size()), 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr))
    return -1;
  char buffer[4096];
  for (DWORD read = 0; WinHttpReadData(request.get(), buffer, sizeof buffer, &read) && read > 0;) {
  }
  return Now() - begin;
}

}  // namespace tarnwick::bench
