#include "actions/summoner_record.h"

#include <cstdint>

namespace tarnwick {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";  // U+2068
constexpr std::string_view kPopIsolate = "\xE2\x81\xA9";          // U+2069

// The code point that starts at `at` in valid UTF-8, and moves `at` past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > utf8.size()) length = utf8.size() - at;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
  at += length;
  return code;
}

bool IsIsolateStart(char32_t c) {
  return c >= 0x2066 && c <= 0x2068;
}

// Right-to-left scripts, and the controls that reorder or embed text.
bool Reorders(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x061C || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string WithoutNul(std::string text) {
  std::erase(text, '\0');
  return text;
}

// A member that must be a string when it is there; empty when it is not there.
std::optional<std::string> OptionalString(const Json& record, const char* name) {
  if (!record.contains(name)) return std::string();
  std::optional<std::string> value = StringMember(record, name);
  if (!value) return std::nullopt;
  return WithoutNul(std::move(*value));
}

std::optional<std::string> Count(const Json& record, const char* name) {
  const std::optional<std::uint64_t> count = CountMember(record, name);
  if (!count) return std::nullopt;
  return std::to_string(*count);
}

}  // namespace

std::string IsolateDirection(std::string_view utf8) {
  bool reorders = false;
  int open = 0;       // isolates the text opens and does not close
  int unmatched = 0;  // isolates it closes that it did not open
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, at);
    reorders = reorders || Reorders(c);
    if (IsIsolateStart(c)) {
      ++open;
    } else if (c == 0x2069) {
      if (open > 0) {
        --open;
      } else {
        ++unmatched;
      }
    }
  }
  if (!reorders) return std::string(utf8);
  // Each close the text has without its opening meets one of the extra opens here, and each
  // opening it leaves is closed before the outer isolate ends; the close of the outer isolate
  // also ends any embedding or override the text started.
  std::string isolated;
  for (int i = 0; i <= unmatched; ++i) isolated += kFirstStrongIsolate;
  isolated += utf8;
  for (int i = 0; i <= open; ++i) isolated += kPopIsolate;
  return isolated;
}

std::optional<SummonerRecord> ReadSummonerRecord(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const std::optional<std::string> displayName = OptionalString(record, "displayName");
  const std::optional<std::string> gameName = OptionalString(record, "gameName");
  const std::optional<std::string> tagLine = OptionalString(record, "tagLine");
  const std::optional<std::string> level = Count(record, "summonerLevel");
  const std::optional<std::string> since = Count(record, "xpSinceLastLevel");
  const std::optional<std::string> until = Count(record, "xpUntilNextLevel");
  if (!displayName || !gameName || !tagLine || !level || !since || !until) return std::nullopt;
  // Most accounts now answer an empty display name; their name is the game name and tag.
  std::string name = *displayName;
  if (name.empty() && !gameName->empty()) {
    name = tagLine->empty() ? *gameName
                            : IsolateDirection(*gameName) + "#" + IsolateDirection(*tagLine);
  }
  if (name.empty()) return std::nullopt;
  return SummonerRecord{
      .name = std::move(name), .level = *level, .experience = *since + "/" + *until};
}

}  // namespace tarnwick
