#include "test_http.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace tarnwick::test_http {
namespace {

// "METHOD TARGET HEADER|HEADER BODY" for each request the stream yields from `input`.
std::vector<std::string> RequestsFrom(const std::string& input) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {"socketpair failed"};
  Fd writer(ends[1]);
  std::thread writing([&] {
    ::send(writer.get(), input.data(), input.size(), MSG_NOSIGNAL);
    shutdown(writer.get(), SHUT_WR);
  });
  std::vector<std::string> got;
  {
    Stream stream{Fd(ends[0]), nullptr};
    while (const std::optional<Request> request = stream.ReadRequest()) {
      std::string headers;
      for (const std::string& line : request->headers)
        headers += (headers.empty() ? "" : "|") + line;
      got.push_back(request->method + " " + request->target + " " + headers + " " + request->body);
    }
  }
  writing.join();
  return got;
}

// A POST to "/" with the given Content-Length value and body.
std::string Post(std::string_view length, std::string_view body) {
  return "POST / HTTP/1.1\r\nContent-Length: " + std::string(length) + "\r\n\r\n" +
         std::string(body);
}

TEST(TestHttpTest, ReadsRequestsWithinTheLimits) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> requests;
  };
  const std::string megabyte(1 << 20, 'b');
  const Case cases[] = {
      {.name = "two on one connection, header order kept",
       .input = "POST /a?x=1 HTTP/1.1\r\nContent-Length: 3\r\nB: 2\r\nA: 1\r\n\r\nabc"
                "GET /b HTTP/1.1\r\n\r\n",
       .requests = {"POST /a?x=1 Content-Length: 3|B: 2|A: 1 abc", "GET /b  "}},
      {.name = "length in any case, spaces after it",
       .input = "PUT / HTTP/1.1\r\ncontent-LENGTH:  2 \r\n\r\nxyz",
       .requests = {"PUT / content-LENGTH:  2  xy"}},
      {.name = "body just at the limit",
       .input = Post("1048576", megabyte),
       .requests = {"POST / Content-Length: 1048576 " + megabyte}},
      {.name = "garbled length", .input = Post("2x", "ab"), .requests = {}},
      {.name = "negative length", .input = Post("-1", "ab"), .requests = {}},
      {.name = "body over the limit", .input = Post("1048577", megabyte), .requests = {}},
      {.name = "body cut short", .input = Post("10", "abc"), .requests = {}},
      {.name = "head over the limit", .input = std::string(70000, 'a'), .requests = {}},
      {.name = "request line without a target", .input = "GET\r\n\r\n", .requests = {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestsFrom(c.input), c.requests) << c.name;
}

TEST(TestHttpTest, LogsRequestsWithAndWithoutScheme) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "test_http_requests.log";
  std::filesystem::remove(path);
  RequestLog log(path);
  log.Append({.method = "POST", .target = "/p", .headers = {"A: 1", "b: 2"}, .body = "\x01\xff"},
             "https");
  log.Append({.method = "GET", .target = "/g", .headers = {}, .body = ""});
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(text.str(),
            "request https POST /p\nheader A: 1\nheader b: 2\nbody 01ff\nend\n"
            "request GET /g\nbody \nend\n");
}

// Inflated with zlib's own detection of the wrapper, so the test does not share the code under
// test's choice of window bits.
std::optional<std::string> Inflate(const std::string& data, int windowBits) {
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) return std::nullopt;
  std::string out(1 << 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

TEST(Compress, GzipAndZlibWrappersRoundTrip) {
  const std::string body = "{\"canStartActivity\":true}" + std::string(300, 'x');
  const auto gzip = Compress(body, "gzip");
  ASSERT_TRUE(gzip);
  EXPECT_EQ(gzip->substr(0, 2), "\x1F\x8B");
  EXPECT_EQ(Inflate(*gzip, 16 + 15), body);
  const auto deflate = Compress(body, "deflate");
  ASSERT_TRUE(deflate);
  EXPECT_EQ(Inflate(*deflate, 15), body);
  EXPECT_FALSE(Compress(body, "br"));
}

TEST(AcceptsCoding, ListedWithAQualityAboveZero) {
  struct Case {
    const char* header;
    const char* coding;
    bool accepted;
  } const cases[] = {
      {"gzip, deflate", "gzip", true}, {"gzip, deflate", "deflate", true},
      {"GZIP", "gzip", true},          {"deflate", "gzip", false},
      {"gzip;q=0", "gzip", false},     {"gzip; q=0.5, br", "gzip", true},
      {"identity", "gzip", false},     {"", "gzip", false},
      {"x-gzip", "gzip", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptsCoding(c.header, c.coding), c.accepted) << c.header << " " << c.coding;
}

}  // namespace
}  // namespace tarnwick::test_http
