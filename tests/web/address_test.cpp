#include "web/address.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ParseWebAddress, Accepted) {
  struct Case {
    Text url;
    bool secure;
    Text userName;
    Text password;
    Text host;
    int port;
    Text pathAndQuery;
  } const cases[] = {
      {"https://riot:p@ss@127.0.0.1:1234/x?y=1", true, "riot", "p@ss", "127.0.0.1", 1234, "/x?y=1"},
      {"https://riot:a:b@@c@h/p", true, "riot", "a:b@@c", "h", 443, "/p"},
      {"http://host", false, "", "", "host", 80, "/"},
      {"HTTP://host:8080?q", false, "", "", "host", 8080, "/?q"},
      {"http://u@host/#frag", false, "u", "", "host", 80, "/"},
      {"http://host:/a", false, "", "", "host", 80, "/a"},
      {"http://[::1]:81/v", false, "", "", "::1", 81, "/v"},
      {"http://h/a@b", false, "", "", "h", 80, "/a@b"},
      {"http://h/\xD6\xD0", false, "", "", "h", 80, "/\xD6\xD0"},
      {"https://riot:x%40127.0.0.2%2f@127.0.0.1:9/p", true, "riot", "x@127.0.0.2/", "127.0.0.1", 9,
       "/p"},
      {"http://%72iot:%zz%4@h/", false, "riot", "%zz%4", "h", 80, "/"},
  };
  for (const Case& c : cases) {
    const auto address = ParseWebAddress(c.url);
    ASSERT_TRUE(address) << c.url;
    EXPECT_EQ(address->secure, c.secure) << c.url;
    EXPECT_EQ(address->userName, c.userName) << c.url;
    EXPECT_EQ(address->password, c.password) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->pathAndQuery, c.pathAndQuery) << c.url;
  }
}

TEST(ParseWebAddress, Refused) {
  for (const char* url : {"", "ftp://h/", "host/path", "http://", "http://:80/", "http://u:p@/",
                          "http://h:0/", "http://h:65536/", "http://h:8a/", "http://[::1/",
                          "http://[::1]x/", "http://h/a\r\nX-Injected: 1", "http://h\t/"}) {
    EXPECT_FALSE(ParseWebAddress(url)) << url;
  }
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(PercentEncode("x@127.0.0.2/:?#% \r\n"), "x%40127.0.0.2%2F%3A%3F%23%25%20%0D%0A");
  EXPECT_EQ(PercentEncode(std::string_view("\x80\xFF\xD6\xD0\0", 5)), "%80%FF%D6%D0%00");
  EXPECT_EQ(PercentEncode(""), "");
}

TEST(WithoutUserPart, DropsNameAndPasswordOnly) {
  struct Case {
    Text url;
    Text expected;
  } const cases[] = {
      {"https://riot:p@ss@127.0.0.1:1234/x?y=1", "https://127.0.0.1:1234/x?y=1"},
      {"https://riot:x%40h@127.0.0.1:1", "https://127.0.0.1:1"},
      {"http://h/a@b", "http://h/a@b"},
      {"http://h?q=a@b", "http://h?q=a@b"},
      {"http://h#a@b", "http://h#a@b"},
      {"http://@h/", "http://h/"},
      {"not an address @ all", "not an address @ all"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutUserPart(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace tarnwick
