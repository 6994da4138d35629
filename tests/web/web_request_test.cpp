/*
 * Runs web requests against a recording object and compares the calls made on it, the values
 * returned and the fields written back into the request. The call order is checked through
 * SendRequest with an object made on the spot; the other tests go through SendWebRequest, mostly
 * with a factory that supplies the object. The last test passes no factory and uses the native
 * object on a loopback address.
 */
#include "web/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "recording_request_object.h"

namespace tarnwick {
namespace {

using ::testing::ElementsAreArray;

// The user part is there on purpose: Open must receive the address unchanged, while the Referer
// must be sent without it.
constexpr char kUrl[] = "https://riot:pw@127.0.0.1:2999/lol";
// This is a whole recorded line, not just the header value, so it has to match the text that the
// recording object builds for SetRequestHeader.
constexpr char kAgent[] =
    "SetRequestHeader [User-Agent] [Mozilla/4.0 (compatible; MSIE 9.0; "
    "Windows NT 6.1)]";
// The address without its user part.
constexpr char kRefererUrl[] = "https://127.0.0.1:2999/lol";
const Text kReferer = ConcatText("SetRequestHeader [Referer] [", kRefererUrl, "]");

// The calls for a request whose only parameters are the address and the method name.
TextArray PlainCalls(const Text& method, const Text& timeouts =
                                             "SetTimeouts 15000 15000 15000 "
                                             "15000") {
  // The order is part of the expectation: timeouts come before Open, and the option and headers
  // between Open and Send. With no body given, an empty text is still sent.
  return {timeouts,         ConcatText("Open ", method, " ", kUrl, " false"),
          "Option 4 13056", "SetRequestHeader [Accept] [*/*]",
          kReferer,         "SetRequestHeader [Accept-Language] [zh-cn]",
          kAgent,           "Send text []"};
}

// A fresh object for each request keeps calls of one case out of the next.
TextArray Calls(const WebRequest& request) {
  RecordingRequestObject object;
  SendRequest(request, object);
  return object.calls;
}

// Timeouts are given in seconds and passed on in milliseconds, four times over: 3 becomes 3000.
// INT_MAX times 1000 does not fit an int, so it is clamped to 2147483647. A value of -5 falls back
// to 15 seconds, but -1 is special and makes no SetTimeouts call at all. Method numbers outside
// the known range, here 8 and -1, fall back to GET.
TEST(SendWebRequest, StepsInOrder) {
  struct Case {
    const char* name;
    // Fields not named in a case keep their defaults, so a changed default shows up in many rows.
    // When both bodies are given, postBytes wins over postText. The proxy credential is sent only
    // with a proxy address, a user and a mode other than 0, and goes out ahead of the cookies and
    // the caller's headers. An empty cookie string still sends a Cookie header, whereas an unset
    // one sends none. With completion off, an empty header block still results in one call with
    // empty name and value.
    WebRequest request;
    TextArray expected;
  } const cases[] = {
      {"defaults", {.url = kUrl}, PlainCalls("GET")},
      {"method 8 is GET", {.url = kUrl, .method = HttpMethod{8}}, PlainCalls("GET")},
      {"method -1 is GET", {.url = kUrl, .method = HttpMethod{-1}}, PlainCalls("GET")},
      {"method 7", {.url = kUrl, .method = HttpMethod::kConnect}, PlainCalls("CONNECT")},
      {"timeout 3 s",
       {.url = kUrl, .timeoutSeconds = 3},
       PlainCalls("GET", "SetTimeouts 3000 3000 3000 3000")},
      {"timeout -5 is 15 s", {.url = kUrl, .timeoutSeconds = -5}, PlainCalls("GET")},
      {"timeout too large is clamped",
       {.url = kUrl, .timeoutSeconds = INT_MAX},
       PlainCalls("GET", "SetTimeouts 2147483647 2147483647 2147483647 2147483647")},
      {"POST with everything",
       {.url = kUrl,
        .method = HttpMethod::kPost,
        .postText = "ignored",
        .cookiesToSend = "a=1",
        .headers = "x-one: 1\r\n\r\nx-two: a: b",
        .noRedirect = true,
        .postBytes = {'b'},
        .proxyAddress = "127.0.0.1:8888",
        .timeoutSeconds = -1,
        .proxyUser = "user",
        .proxyPassword = "p:w"},
       {"SetProxy 2 127.0.0.1:8888", ConcatText("Open POST ", kUrl, " false"), "Option 6 0",
        "Option 4 13056", "SetRequestHeader [Proxy-Authorization] [Basic dXNlcjpwOnc=]",
        "SetRequestHeader [Cookie] [a=1]", "SetRequestHeader [X-One] [1]",
        "SetRequestHeader [X-Two] [a: b]", "SetRequestHeader [Accept] [*/*]", kReferer,
        "SetRequestHeader [Accept-Language] [zh-cn]", kAgent,
        "SetRequestHeader [Content-Type] [application/x-www-form-urlencoded]", "Send bytes [b]"}},
      {"proxy without user sends no credential",
       {.url = kUrl, .proxyAddress = "p:1", .timeoutSeconds = -1, .completeHeaders = false},
       {"SetProxy 2 p:1", ConcatText("Open GET ", kUrl, " false"), "Option 4 13056",
        "SetRequestHeader [] []", "Send text []"}},
      {"proxy mode 0 sends no credential",
       {.url = kUrl,
        .proxyAddress = "p:1",
        .timeoutSeconds = -1,
        .proxyUser = "u",
        .proxyMode = 0,
        .completeHeaders = false},
       {"SetProxy 2 p:1", ConcatText("Open GET ", kUrl, " false"), "Option 4 13056",
        "SetRequestHeader [] []", "Send text []"}},
      {"user without proxy sends no credential",
       {.url = kUrl, .timeoutSeconds = -1, .proxyUser = "u", .completeHeaders = false},
       {ConcatText("Open GET ", kUrl, " false"), "Option 4 13056", "SetRequestHeader [] []",
        "Send text []"}},
      {"empty cookie string still sent, single header line",
       {.url = kUrl,
        .postText = "\xD6\xD0",
        .cookiesToSend = "",
        .headers = "host: h:1",
        .timeoutSeconds = -1,
        .completeHeaders = false},
       {ConcatText("Open GET ", kUrl, " false"), "Option 4 13056", "SetRequestHeader [Cookie] []",
        "SetRequestHeader [Host] [h:1]", "Send text [\xD6\xD0]"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Calls(c.request), ElementsAreArray(c.expected)) << c.name;
  }
}

TEST(SendWebRequest, HeadersWrittenBack) {
  // The name starts in lower case so that the written-back block shows both steps: missing headers
  // added and the name capitalised.
  WebRequest request{.url = kUrl, .headers = "authorization: Basic x"};
  SendWebRequest(request, [] { return std::make_shared<RecordingRequestObject>(); });
  EXPECT_EQ(request.headers,
            ConcatText("Authorization: Basic x\r\nAccept: */*\r\nReferer: ", kRefererUrl,
                       "\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE "
                       "9.0; Windows NT 6.1)"));
  // The request is reused, so its headers must be reset first; they now hold the completed block.
  // With completion off nothing is added, and a lone line break normalises to an empty text.
  request.completeHeaders = false;
  request.headers = "\r\n";
  SendWebRequest(request, [] { return std::make_shared<RecordingRequestObject>(); });
  EXPECT_EQ(request.headers, "");
}

TEST(SendWebRequest, OutputsAndCookies) {
  // Only lines that start with exactly "Set-Cookie: " count, so "low=1" and "c=3" are skipped.
  // Each value is cut at the first ";" and trimmed outside, which turns "  d = 4 ; x" into "d =
  // 4".
  const Text setCookies =
      "Content-Type: text/plain\r\nSet-Cookie: a=1; Path=/\r\nset-cookie: low=1\r\n"
      "Set-Cookie: b=2\r\nSet-Cookie:c=3\r\nSet-Cookie:  d = 4 ; x\r\n";
  struct Case {
    const char* name;
    Text responseHeaders;
    std::optional<Text> cookiesToSend;
    // Left unset, the request keeps its default, which merges when cookies were sent.
    std::optional<bool> mergeCookies;
    // In a merge, new cookies go in front and a value of "deleted" removes its cookie: "a=1; c=5"
    // with b=3 and a=deleted gives "b=3; c=5". Merging also drops the spaces around "=", which
    // plain collecting keeps.
    Text returnedCookies;
    std::optional<Text> cookiesAfter;
  } const cases[] = {
      {"collected; attributes, lower case and no space dropped", setCookies, std::nullopt,
       std::nullopt, "a=1; b=2; d = 4", std::nullopt},
      {"no Set-Cookie clears the output", "Server: x\r\n", std::nullopt, std::nullopt, "",
       std::nullopt},
      {"merged into both", "Set-Cookie: b=3\r\nSet-Cookie: a=deleted\r\n", "a=1; c=5", std::nullopt,
       "b=3; c=5", "b=3; c=5"},
      {"merge off", "Set-Cookie: b=3\r\n", "a=1", false, "b=3", "a=1"},
      {"empty sent still merges", "Set-Cookie: b = 3\r\n", "", true, "b=3", "b=3"},
  };
  for (const Case& c : cases) {
    auto object = std::make_shared<RecordingRequestObject>();
    object->responseHeaders = c.responseHeaders;
    object->responseBody = {'o', 'k'};
    object->status = 201;
    // A non-empty start value makes the clearing visible in the case without Set-Cookie.
    Text returnedCookies = "stale";
    Text returnedHeaders;
    int status = -1;
    // Built anew for each case, because a merge overwrites cookiesToSend.
    WebRequest request{.url = kUrl,
                       .cookiesToSend = c.cookiesToSend,
                       .returnedCookies = &returnedCookies,
                       .returnedHeaders = &returnedHeaders,
                       .statusCode = &status,
                       .mergeCookies = c.mergeCookies};
    // The parentheses around the expected bytes keep the macro from splitting its arguments at the
    // comma inside the braces.
    EXPECT_EQ(SendWebRequest(request, [&] { return object; }), (Bytes{'o', 'k'})) << c.name;
    EXPECT_EQ(returnedCookies, c.returnedCookies) << c.name;
    EXPECT_EQ(request.cookiesToSend, c.cookiesAfter) << c.name;
    EXPECT_EQ(returnedHeaders, c.responseHeaders) << c.name;
    EXPECT_EQ(status, 201) << c.name;
  }
}

TEST(SendWebRequest, NoObjectChangesNothing) {
  Text returnedCookies = "keep";
  Text returnedHeaders = "keep";
  int status = 7;
  WebRequest request{.url = kUrl,
                     .cookiesToSend = "a=1",
                     .returnedCookies = &returnedCookies,
                     .headers = "x: 1",
                     .returnedHeaders = &returnedHeaders,
                     .statusCode = &status};
  EXPECT_TRUE(SendWebRequest(request, [] { return nullptr; }).empty());
  // Had the headers been written back, the name would be capitalised and the missing headers
  // appended.
  EXPECT_EQ(request.headers, "x: 1");
  EXPECT_EQ(request.cookiesToSend, "a=1");
  EXPECT_EQ(returnedCookies, "keep");
  EXPECT_EQ(returnedHeaders, "keep");
  EXPECT_EQ(status, 7);
}

TEST(SendWebRequest, GivenObjectIsUsedAndKept) {
  auto object = std::make_shared<RecordingRequestObject>();
  // Records whether the factory ran; a request that brings its own object must not call it.
  bool created = false;
  WebRequest request{.url = kUrl, .requestObject = object};
  SendWebRequest(request, [&] {
    created = true;
    return nullptr;
  });
  EXPECT_FALSE(created);
  EXPECT_EQ(object.use_count(), 2);  // the caller's and the one in `request`
  // A full set of calls on this object shows that it carried the request.
  EXPECT_EQ(object->calls.size(), PlainCalls("GET").size());
}

TEST(SendWebRequest, NativeObjectFailsQuietly) {
  int status = -1;
  Text headers = "x";
  Text cookies = "x";
  // The test relies on nothing listening on port 1 of the loopback address, so that the connection
  // fails.
  WebRequest request{.url = "http://127.0.0.1:1/",
                     .cookiesToSend = "a=1",
                     .returnedCookies = &cookies,
                     .returnedHeaders = &headers,
                     .statusCode = &status};
  EXPECT_TRUE(SendWebRequest(request).empty());
  // Unlike the case without an object, a failed send does overwrite the outputs: the status
  // becomes 0 and the headers empty. The cookie output holds the sent "a=1", since merging an
  // empty answer leaves the sent cookies as they were.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(headers, "");
  EXPECT_EQ(cookies, "a=1");
}

}  // namespace
}  // namespace tarnwick
