// The request routine on the platform's request object, against the scripted test server
// (tests/web/test_server.cpp), which CTest starts before these tests and stops after them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "web/base64.h"
#include "web/web_request.h"
#include "web/websocket_win32.h"
#include "web/winhttp_session_win32.h"

namespace tarnwick {
namespace {

// The eighteen-parameter routine for a request given in place.
Bytes Send(WebRequest request) {
  return SendWebRequest(request);
}

struct RecordedRequest {
  Text scheme;
  Text method;
  Text target;
  TextArray headers;
  Bytes body;
};

// The server's folder as this program sees it: Wine maps the host's root to drive Z.
std::string ServerFile(const char* name) {
  const char* dir = std::getenv("TARNWICK_WEB_SERVER_DIR");
  std::string path = ConcatText("Z:", dir ? dir : "", "/", name);
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

class WebServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream ports(ServerFile("server.ports"));
    std::string scheme;
    int port = 0;
    while (ports >> scheme >> port) {
      if (scheme == "https") httpsPort_ = port;
      if (scheme == "http") httpPort_ = port;
      if (scheme == "drip-tls") dripTlsPort_ = port;
    }
  }

  void SetUp() override {
    ASSERT_NE(httpsPort_, 0) << "the web test server is not running: no ports in "
                             << ServerFile("server.ports")
                             << " (the web_server_start test starts it; see its output)";
  }

  static Text Https(std::string_view pathAndQuery) {
    return ConcatText("https://127.0.0.1:", NumberToText(httpsPort_), pathAndQuery);
  }
  static Text Http(std::string_view pathAndQuery) {
    return ConcatText("http://127.0.0.1:", NumberToText(httpPort_), pathAndQuery);
  }

  // The last request the server received whose target begins with `prefix`.
  static std::optional<RecordedRequest> Received(std::string_view prefix,
                                                 std::string_view scheme = {}) {
    std::ifstream log(ServerFile("requests.log"), std::ios::binary);
    std::optional<RecordedRequest> found;
    RecordedRequest current;
    for (std::string line; std::getline(log, line);) {
      if (line.starts_with("request ")) {
        std::istringstream words(line.substr(8));
        current = {};
        words >> current.scheme >> current.method >> current.target;
      } else if (line.starts_with("header ")) {
        current.headers.push_back(line.substr(7));
      } else if (line.starts_with("body ")) {
        for (std::size_t i = 5; i + 1 < line.size(); i += 2) {
          current.body.push_back(
              static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
      } else if (line == "end" && current.target.starts_with(prefix) &&
                 (scheme.empty() || current.scheme == scheme)) {
        found = current;
      }
    }
    return found;
  }

  // The received header lines whose names are among `names`, in the order received.
  static TextArray HeadersNamed(const RecordedRequest& request, const TextArray& names) {
    TextArray lines;
    for (const Text& line : request.headers) {
      for (const Text& name : names) {
        if (line.starts_with(name + ": ") || line == name + ":") lines.push_back(line);
      }
    }
    return lines;
  }

  static inline int httpsPort_ = 0;
  static inline int httpPort_ = 0;
  static inline int dripTlsPort_ = 0;
};

TEST_F(WebServerTest, EveryMethodIndex) {
  struct Case {
    int method;
    const char* name;
  } const cases[] = {{0, "GET"},    {1, "POST"},  {2, "HEAD"}, {3, "PUT"}, {4, "OPTIONS"},
                     {5, "DELETE"}, {6, "TRACE"}, {8, "GET"},  {-1, "GET"}};
  for (const Case& c : cases) {
    const Text path = ConcatText("/method/", NumberToText(c.method));
    int status = 0;
    const Bytes body =
        Send({.url = Https(path), .method = HttpMethod{c.method}, .statusCode = &status});
    const auto received = Received(path);
    ASSERT_TRUE(received) << c.method;
    EXPECT_EQ(received->method, c.name) << c.method;
    EXPECT_EQ(status, 200) << c.method;
    EXPECT_EQ(BytesToText(body), c.method == 2 ? "" : "ok") << c.method;
  }
}

TEST_F(WebServerTest, Bodies) {
  struct Case {
    const char* name;
    Text postText;
    Bytes postBytes;
    Bytes expected;
  } const cases[] = {
      {"text goes as UTF-8",
       "中文 abc",
       {},
       {0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87, ' ', 'a', 'b', 'c'}},
      {"bytes win, unchanged", "ignored", {0x00, 0xD6, 0xD0, 0xFF}, {0x00, 0xD6, 0xD0, 0xFF}},
      {"one byte", "ignored", {'x'}, {'x'}},
  };
  int index = 0;
  for (const Case& c : cases) {
    const Text path = ConcatText("/body/", NumberToText(index++), "?echo=1");
    const Bytes echoed = Send({.url = Https(path),
                               .method = HttpMethod::kPost,
                               .postText = c.postText,
                               .postBytes = c.postBytes});
    const auto received = Received(path);
    ASSERT_TRUE(received) << c.name;
    EXPECT_EQ(received->body, c.expected) << c.name;
    EXPECT_EQ(echoed, c.expected) << c.name;
  }
}

TEST_F(WebServerTest, HeaderCompletionAndOrder) {
  const TextArray names = {
      "Proxy-Authorization", "Cookie",     "Authorization", "Accept", "Referer",
      "Accept-Language",     "User-Agent", "Content-Type",  "X-Note"};
  const Text agent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
  // The user part of the address is not sent, not even in the Referer.
  const Text getUrl =
      ConcatText("https://riot:p@ss@127.0.0.1:", NumberToText(httpsPort_), "/order/get");
  Send({.url = getUrl,
        .cookiesToSend = "a=1",
        .headers = "authorization: Basic eDp5\r\nx-note: a: b"});
  auto received = Received("/order/get");
  ASSERT_TRUE(received);
  EXPECT_EQ(
      HeadersNamed(*received, names),
      (TextArray{"Cookie: a=1", "Authorization: Basic eDp5", "X-Note: a: b", "Accept: */*",
                 ConcatText("Referer: ", Https("/order/get")), "Accept-Language: zh-cn", agent}));

  Send({.url = Https("/order/post"), .method = HttpMethod::kPost, .postText = "a=1"});
  received = Received("/order/post");
  ASSERT_TRUE(received);
  EXPECT_EQ(HeadersNamed(*received, names),
            (TextArray{"Accept: */*", ConcatText("Referer: ", Https("/order/post")),
                       "Accept-Language: zh-cn", agent,
                       "Content-Type: application/x-www-form-urlencoded"}));

  // The one header call has an empty name, which the object refuses; the request still goes.
  int status = 0;
  WebRequest bare{.url = Https("/order/bare"), .statusCode = &status, .completeHeaders = false};
  SendWebRequest(bare);
  received = Received("/order/bare");
  ASSERT_TRUE(received);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(bare.headers, "");
  EXPECT_EQ(HeadersNamed(*received, names), TextArray{});
}

TEST_F(WebServerTest, Cookies) {
  struct Case {
    const char* name;
    Text query;
    std::optional<Text> cookiesToSend;
    Text returnedCookies;
    std::optional<Text> cookiesAfter;
  } const cases[] = {
      {"collected",
       "?set-cookie=a%3D1%3B%20Path%3D%2F&set-cookie=b%3D2&header=set-cookie%3A%20low%3D1",
       std::nullopt, "a=1; b=2", std::nullopt},
      {"merged and deleted dropped", "?set-cookie=b%3D3&set-cookie=a%3Ddeleted", "a=1; c=5",
       "b=3; c=5", "b=3; c=5"},
      {"none set", "", "x=1", "x=1", "x=1"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const Text path = ConcatText("/cookies/", NumberToText(index++));
    Text returned = "stale";
    WebRequest request{.url = Https(ConcatText(path, c.query)),
                       .cookiesToSend = c.cookiesToSend,
                       .returnedCookies = &returned};
    SendWebRequest(request);
    EXPECT_EQ(returned, c.returnedCookies) << c.name;
    EXPECT_EQ(request.cookiesToSend, c.cookiesAfter) << c.name;
    const auto received = Received(path);
    ASSERT_TRUE(received) << c.name;
    EXPECT_EQ(HeadersNamed(*received, {"Cookie"}),
              c.cookiesToSend ? TextArray{ConcatText("Cookie: ", *c.cookiesToSend)} : TextArray{})
        << c.name;
  }
}

// A redirect is a failed request, whether or not the caller asked to follow it, and its
// target, another server in the worst case, sees nothing.
TEST_F(WebServerTest, RedirectsFailAndAreNotFollowed) {
  for (const bool noRedirect : {false, true}) {
    for (const char* status : {"302", "308"}) {
      const Text target =
          ConcatText("/redirect/target/", status, noRedirect ? "/no" : "/yes", "?body=there");
      int statusCode = -1;
      const std::shared_ptr<RequestObject> object = CreateRequestObject();
      ASSERT_TRUE(object);
      const Bytes body = Send({.url = Https(ConcatText("/redirect/from?status=", status,
                                                       "&location=", target, "&body=moved")),
                               .method = HttpMethod::kPost,
                               .postText = "secret",
                               .statusCode = &statusCode,
                               .noRedirect = noRedirect,
                               .requestObject = object});
      EXPECT_EQ(statusCode, 0) << status;
      EXPECT_EQ(object->Failure(), RequestFailure::kRedirect) << status;
      EXPECT_TRUE(body.empty()) << status;
      EXPECT_FALSE(Received(ConcatText("/redirect/target/", status)).has_value()) << status;
    }
  }
}

TEST_F(WebServerTest, FailuresGiveEmptyResults) {
  struct Case {
    const char* name;
    Text url;
    int timeoutSeconds;
    RequestFailure failure;
  } const cases[] = {
      {"refused port", "https://127.0.0.1:1/refused", 0, RequestFailure::kRefused},
      {"dropped connection", Https("/failure/drop?drop=1"), 0, RequestFailure::kConnectionLost},
      {"timeout", Https("/failure/slow?delay=10"), 3, RequestFailure::kTimedOut},
  };
  for (const Case& c : cases) {
    int status = -1;
    Text headers = "stale";
    Text cookies = "stale";
    const std::shared_ptr<RequestObject> object = CreateRequestObject();
    ASSERT_TRUE(object);
    const ULONGLONG start = GetTickCount64();
    const Bytes body = Send({.url = c.url,
                             .returnedCookies = &cookies,
                             .returnedHeaders = &headers,
                             .statusCode = &status,
                             .timeoutSeconds = c.timeoutSeconds,
                             .requestObject = object});
    const ULONGLONG elapsedMs = GetTickCount64() - start;
    EXPECT_TRUE(body.empty()) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(object->Failure(), c.failure) << c.name;
    EXPECT_EQ(headers, "") << c.name;
    EXPECT_EQ(cookies, "") << c.name;
    // Gave up on its own timeout, not on the server's late answer.
    EXPECT_LT(elapsedMs, 9000u) << c.name;
  }
}

// The whole exchange ends by its deadline however slowly the server sends, and a reply beyond
// the size bound fails; the same object then serves a sound request.
TEST_F(WebServerTest, DeadlineAndSizeBound) {
  const Text big = NumberToText(static_cast<int>(kMaxReplyBytes) + 1);
  struct Case {
    const char* name;
    Text url;
    int timeoutSeconds;
    // Nothing where the size bound and the deadline race.
    std::optional<RequestFailure> failure;
    // The status a reply over the bound came with: the client did answer.
    int refusedStatus = 0;
  } const cases[] = {
      {"head drips", Https("/hostile/head?drip-head=700"), 2, RequestFailure::kTimedOut},
      {"body drips", Https("/hostile/body?size=100&drip-body=700"), 2, RequestFailure::kTimedOut},
      {"handshake drips", ConcatText("https://127.0.0.1:", NumberToText(dripTlsPort_), "/"), 2,
       RequestFailure::kTimedOut},
      {"never ends", Https("/hostile/endless?endless=1"), 15, std::nullopt},
      {"too long", Https(ConcatText("/hostile/big?size=", big)), 15, RequestFailure::kTooLarge,
       200},
      {"too long, refused", Https(ConcatText("/hostile/big?status=500&size=", big)), 15,
       RequestFailure::kTooLarge, 500},
  };
  const std::shared_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_TRUE(object);
  for (const Case& c : cases) {
    int status = -1;
    const ULONGLONG start = GetTickCount64();
    const Bytes body = Send({.url = c.url,
                             .statusCode = &status,
                             .timeoutSeconds = c.timeoutSeconds,
                             .requestObject = object});
    const ULONGLONG elapsedMs = GetTickCount64() - start;
    EXPECT_TRUE(body.empty()) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_LT(elapsedMs, c.timeoutSeconds * 1000u + 1500u) << c.name;
    if (c.failure) {
      EXPECT_EQ(object->Failure(), *c.failure) << c.name;
      EXPECT_EQ(object->RefusedReplyStatus(), c.refusedStatus) << c.name;
    }
    const Bytes sound = Send({.url = Https("/after?body=fine"), .requestObject = object});
    EXPECT_EQ(BytesToText(sound), "fine") << c.name;
    EXPECT_EQ(object->RefusedReplyStatus(), 0) << c.name << ": a sound reply after";
  }
  // Just within the bound is a reply like any other.
  const Bytes largest =
      Send({.url = Https(ConcatText("/hostile/largest?size=",
                                    NumberToText(static_cast<int>(kMaxReplyBytes))))});
  EXPECT_EQ(largest.size(), kMaxReplyBytes);
}

// Abort from another thread ends the exchange in flight at once, and the object for good.
TEST_F(WebServerTest, AbortEndsTheExchangeInFlight) {
  const std::shared_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_TRUE(object);
  const ULONGLONG start = GetTickCount64();
  std::thread aborter([&] {
    while (!Received("/abort/slow")) Sleep(20);
    object->Abort();
  });
  const Bytes body = Send({.url = Https("/abort/slow?delay=10"), .requestObject = object});
  aborter.join();
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(object->Failure(), RequestFailure::kAborted);
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_TRUE(Send({.url = Https("/abort/after"), .requestObject = object}).empty());
}

TEST_F(WebServerTest, ThroughProxyWithBasicCredential) {
  // The origin is named differently from the proxy: Wine's WinHTTP compares host names only
  // and speaks to a proxy of the same name as to the origin itself.
  const Text url = ConcatText("http://localhost:", NumberToText(httpPort_), "/proxied?body=via");
  const Text proxy = ConcatText("127.0.0.1:", NumberToText(httpPort_));
  int status = 0;
  const Bytes body = Send({.url = url,
                           .statusCode = &status,
                           .proxyAddress = proxy,
                           .proxyUser = "user",
                           .proxyPassword = "p@ss:w"});
  EXPECT_EQ(BytesToText(body), "via");
  EXPECT_EQ(status, 200);
  const auto atProxy = Received(url, "proxy");
  ASSERT_TRUE(atProxy);
  EXPECT_EQ(HeadersNamed(*atProxy, {"Proxy-Authorization"}),
            TextArray{ConcatText("Proxy-Authorization: Basic ",
                                 EncodeBase64(TextToBytes("user:p@ss:w")))});
  const auto atOrigin = Received("/proxied", "http");
  ASSERT_TRUE(atOrigin);
  EXPECT_EQ(HeadersNamed(*atOrigin, {"Proxy-Authorization"}), TextArray{});
}

TEST_F(WebServerTest, GivenObjectServesSeveralRequests) {
  const std::shared_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_TRUE(object);
  for (const char* path : {"/reuse/1?body=one", "/reuse/2?status=201&body=two"}) {
    int status = 0;
    const Bytes body = Send({.url = Https(path), .statusCode = &status, .requestObject = object});
    EXPECT_EQ(BytesToText(body), FindText(path, "one") != -1 ? "one" : "two");
    EXPECT_EQ(status, FindText(path, "one") != -1 ? 200 : 201);
  }
  EXPECT_EQ(object.use_count(), 1);
  EXPECT_EQ(object->Status(), 201);  // the object keeps what the last request left in it
}

// A coding is offered to the server only where a reply in it comes back decoded. Windows 8.1
// and later decode gzip and deflate; Wine 8 decodes neither, so there the caller's "gzip,
// deflate" is not sent at all and a server that compresses anyway is not hidden.
TEST_F(WebServerTest, OffersOnlyTheCodingsItDecodes) {
  const Text json = "{\"canStartActivity\":true}";
  for (const char* coding : {"gzip", "deflate"}) {
    SCOPED_TRACE(coding);
    const Text path = ConcatText("/coded/", coding, "?compress=", coding, "&body=", json);
    const Bytes body = Send({.url = Https(path), .headers = "Accept-Encoding: gzip, deflate"});
    const auto received = Received(ConcatText("/coded/", coding));
    ASSERT_TRUE(received);
    const TextArray offered = HeadersNamed(*received, {"Accept-Encoding"});
    if (offered.empty()) {
      EXPECT_NE(BytesToText(body), json) << "decoded, so it could have been offered";
    } else {
      EXPECT_EQ(offered, TextArray{"Accept-Encoding: gzip, deflate"});
      EXPECT_EQ(BytesToText(body), json);
    }
  }

  Send({.url = Https("/coded/identity"),
        .headers = "Accept-Encoding: br, IDENTITY;q=0.5, x-custom"});
  const auto received = Received("/coded/identity");
  ASSERT_TRUE(received);
  EXPECT_EQ(HeadersNamed(*received, {"Accept-Encoding"}),
            TextArray{"Accept-Encoding: IDENTITY;q=0.5"});
}

// Windows 7's WinHTTP offers TLS 1.0 alone unless asked: every session asks for the newest
// set the system takes, and goes on with the system's own where it takes none.
TEST(CurrentTls, TheNewestSetTheSystemTakesIsAskedFor) {
  std::vector<DWORD> asked;
  const auto taking = [&](DWORD accepted) {
    return [&asked, accepted](DWORD protocols) {
      asked.push_back(protocols);
      return (protocols & ~accepted) == 0;
    };
  };
  EXPECT_EQ(AskForCurrentTls(taking(kTlsUpTo13)), kTlsUpTo13);
  EXPECT_EQ(asked, std::vector<DWORD>({kTlsUpTo13}));
  asked.clear();
  // Windows 7 SP1 and 8 know TLS 1.1 and 1.2, not 1.3.
  EXPECT_EQ(AskForCurrentTls(taking(kTlsUpTo12)), kTlsUpTo12);
  EXPECT_EQ(asked, std::vector<DWORD>({kTlsUpTo13, kTlsUpTo12}));
  EXPECT_TRUE(kTlsUpTo12 & WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);
  EXPECT_TRUE(kTlsUpTo12 & WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1);
  asked.clear();
  EXPECT_EQ(AskForCurrentTls(taking(0)), 0u);
  EXPECT_EQ(asked.size(), 2u);
}

void CALLBACK IgnoreStatus(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD) {}

// What this system's WinHTTP takes (docs/platform-notes.md says what Wine did); a session
// that was refused every set is opened all the same.
TEST(CurrentTls, ThisSystemsSessionsAskAndOpenWhateverItTakes) {
  UniqueWinHttp session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  ASSERT_TRUE(session);
  const DWORD taken = AskForCurrentTls(session.get());
  std::printf("WINHTTP_OPTION_SECURE_PROTOCOLS: 0x%lx taken (error %lu)\n",
              static_cast<unsigned long>(taken), static_cast<unsigned long>(GetLastError()));
  EXPECT_TRUE(taken == kTlsUpTo13 || taken == kTlsUpTo12 || taken == 0);
  EXPECT_TRUE(OpenAsyncSession(nullptr, IgnoreStatus));
}

// Every HTTPS request goes out on a session that asked for TLS 1.2: the server saw it
// negotiated (tests/web/test_server.cpp logs the version).
TEST_F(WebServerTest, HttpsRequestsNegotiateTls12OrLater) {
  int status = 0;
  Send({.url = Https("/tls-version"), .statusCode = &status});
  EXPECT_EQ(status, 200);
  const auto received = Received("/tls-version", "https");
  ASSERT_TRUE(received);
  const TextArray tls = HeadersNamed(*received, {"x-tls-version"});
  ASSERT_EQ(tls.size(), 1u);
  EXPECT_TRUE(tls[0] == "x-tls-version: TLSv1.2" || tls[0] == "x-tls-version: TLSv1.3") << tls[0];
}

// WinHTTP's WebSocket functions are Windows 8's: looked up when the program runs.
TEST(WebSocketFunctions, AreFoundInWinHttpAndNowhereElse) {
  EXPECT_TRUE(SystemWinHttpWebSocketFunctions().complete());
  EXPECT_TRUE(FindWinHttpWebSocketFunctions(GetModuleHandleW(L"winhttp.dll")).complete());
  // A winhttp.dll without them, as Windows 7's: none is taken.
  const WinHttpWebSocketFunctions none =
      FindWinHttpWebSocketFunctions(GetModuleHandleW(L"kernel32.dll"));
  EXPECT_FALSE(none.complete());
  EXPECT_EQ(none.completeUpgrade, nullptr);
  EXPECT_EQ(none.send, nullptr);
  EXPECT_EQ(none.receive, nullptr);
  EXPECT_FALSE(FindWinHttpWebSocketFunctions(nullptr).complete());
}

class NoListener : public WebSocketListener {
 public:
  void OnMessage(std::string) override { ++calls; }
  void OnEnded() override { ++calls; }
  int calls = 0;
};

// Without the functions the opener says "no stream" at once, before any connection: the
// program then works from its requests, as with a client that offers no stream.
TEST_F(WebServerTest, WithoutTheWebSocketFunctionsNoStreamIsOpened) {
  NoListener listener;
  const auto target = [](const char* path) {
    return WebSocketTarget{
        .host = "127.0.0.1", .port = httpsPort_, .path = path, .authorization = "Basic eDp5"};
  };
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(OpenWinHttpWebSocket(WinHttpWebSocketFunctions{}, target("/stream-without"), listener),
            nullptr);
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_FALSE(Received("/stream-without"));
  // With them the same target is asked (the server answers no upgrade: still no stream).
  EXPECT_EQ(
      OpenWinHttpWebSocket(SystemWinHttpWebSocketFunctions(), target("/stream-with"), listener),
      nullptr);
  EXPECT_TRUE(Received("/stream-with"));
  EXPECT_EQ(listener.calls, 0);
}

}  // namespace
}  // namespace tarnwick
