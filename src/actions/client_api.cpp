#include "actions/client_api.h"

#include "web/address.h"
#include "web/base64.h"

namespace tarnwick {
namespace {

constexpr std::string_view kLobbyHeaderTemplate =
    "Host: [Host]\r\n"
    "Content-Type: application/json\r\n"
    "Connection: Keep-Alive\r\n"
    "Accept-Language: zh-CN,en,*\r\n"
    "User-Agent: Mozilla/5.0\r\n"
    "Authorization: Basic [Authorization]\r\n"
    "Accept-Encoding: gzip, deflate";
constexpr std::string_view kProfileHeaderTemplate = "Authorization: Basic [Authorization]";

Text WithAuthorization(std::string_view block, const ClientCredentials& credentials) {
  return ReplaceText(block, "[Authorization]", BuildClientCredentials(credentials), 1, true);
}

}  // namespace

// Percent-encoded: a password holding "@", "/" or ":" would otherwise end the user part and
// name another host.
Text BuildLobbyUrl(const ClientCredentials& credentials) {
  return ConcatText("https://riot:", PercentEncode(credentials.clientPassword),
                    "@127.0.0.1:", credentials.clientPort, kLobbyPath);
}

Text BuildProfileUrl(const ClientCredentials& credentials) {
  return ConcatText("https://127.0.0.1:", credentials.clientPort, kProfilePath);
}

Text BuildClientUrl(const ClientCredentials& credentials, std::string_view path) {
  return ConcatText("https://127.0.0.1:", credentials.clientPort, path);
}

Text BuildClientCredentials(const ClientCredentials& credentials) {
  return EncodeBase64(TextToBytes(ConcatText("riot:", credentials.clientPassword)));
}

Text BuildLobbyHeaders(const ClientCredentials& credentials) {
  const Text host = ConcatText("127.0.0.1:", credentials.clientPort);
  return WithAuthorization(ReplaceText(kLobbyHeaderTemplate, "[Host]", host, 1, true), credentials);
}

Text BuildProfileHeaders(const ClientCredentials& credentials) {
  return WithAuthorization(kProfileHeaderTemplate, credentials);
}

}  // namespace tarnwick
