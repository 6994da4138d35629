// The lobby tooltip's words against any reply: always UTF-8 within their bound, lines broken
// only by their own CR LF, and, for a refusal whose reply is one JSON object with a `message`
// text, that text's first characters as the client wrote them (an ellipsis after a cut).
#include <cstddef>
#include <cstdint>
#include <string>

#include "actions/client_events.h"
#include "actions/lobby_outcome.h"
#include "actions/valid_utf8.h"
#include "json/script_literal_reader.h"
#include "tooltip_text.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

// The first `count` code points of valid UTF-8, and whether the text has more.
std::pair<std::string_view, bool> FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  for (std::size_t n = 0; n < count && offset < text.size(); ++n) {
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
      ++offset;
  }
  return {text.substr(0, offset), offset < text.size()};
}

// Whether the text holds a character the tooltip shows as a space.
bool HasControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080-U+009F, U+200E-U+200F, U+2028-U+202E, U+2066-U+2069.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
    if (byte == 0xE2 && i + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      if (b1 == 0x80 && ((b2 >= 0x8E && b2 <= 0x8F) || (b2 >= 0xA8 && b2 <= 0xAE))) return true;
      if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the transport, the status and whether the rest is the reply or the
  // inside of its message's quotes.
  constexpr int kStatuses[] = {200, 400, 404, 500, 503, 0};
  const int status = kStatuses[data[0] % 6];
  const bool wrapped = (data[0] & 0x40) != 0;
  const LobbyTransport transport = status != 0        ? LobbyTransport::kAnswered
                                   : (data[0] & 0x80) ? LobbyTransport::kTimedOut
                                                      : LobbyTransport::kNoAnswer;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string body =
      wrapped ? "{\"errorCode\":\"RPC_ERROR\",\"message\":\"" + std::string(rest) + "\"}"
              : std::string(rest);

  const std::string text =
      DescribeLobbyOutcome({.transport = transport, .status = status, .body = body});
  fuzz::CheckTooltipText(text, kMaxOutcomeBytes);

  // The reader refuses a byte order mark, which the library skips.
  if (transport != LobbyTransport::kAnswered || status < 300 || body.starts_with("\xEF\xBB\xBF") ||
      !NestsWithin(body, 64))
    return 0;
  const nlohmann::json reply = ParseJson(body);
  if (!reply.is_object() || !reply.contains("message") || !reply["message"].is_string()) return 0;
  const std::string message = reply["message"].get<std::string>();
  if (message.empty()) return 0;
  const auto [shown, cut] = FirstCharacters(message, kMaxReasonCharacters);
  if (HasControls(shown)) return 0;
  Check(text.find(std::string(shown) + (cut ? "\xE2\x80\xA6" : "")) != std::string::npos);
  return 0;
}
