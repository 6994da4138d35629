// The profile reader against a second, independent JSON parser: for any reply, both find
// the same player, or both find none; and the stream's event carrying the same record reads
// as the reply does. The input is read once as it is, and once as the parts
// of a record (member order, layout, and each member's kind and text), so that records of
// every shape, valid or not, reach the reader.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/actions.h"
#include "actions/client_events.h"
#include "json/json_reader.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. RapidJSON decodes
// a lone surrogate escape into such bytes, so its strings are checked here.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80                 ? 1
                         : b >= 0xC2 && b <= 0xDF ? 2
                         : b >= 0xE0 && b <= 0xEF ? 3
                         : b >= 0xF0 && b <= 0xF4 ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? b : b & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = code << 6 | (c & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

using Value = rapidjson::Value;

// Every string valid, nesting within the reader's limit; walked without recursion.
bool WithinLimits(const Value& root, int maxDepth) {
  std::vector<std::pair<const Value*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    const auto [value, depth] = stack.back();
    stack.pop_back();
    if (value->IsString() && !IsUtf8({value->GetString(), value->GetStringLength()})) return false;
    if (value->IsObject() || value->IsArray()) {
      if (depth + 1 > maxDepth) return false;
      if (value->IsObject()) {
        for (const auto& member : value->GetObject()) {
          stack.push_back({&member.name, depth + 1});
          stack.push_back({&member.value, depth + 1});
        }
      } else {
        for (const Value& element : value->GetArray()) stack.push_back({&element, depth + 1});
      }
    }
  }
  return true;
}

// A repeated member counts with its last value, as the reader takes it.
const Value* Last(const Value& object, std::string_view name) {
  const Value* found = nullptr;
  for (const auto& member : object.GetObject()) {
    if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == name)
      found = &member.value;
  }
  return found;
}

// A name member: empty when missing, nothing when of another type; U+0000 left out.
std::optional<std::string> NameMember(const Value& object, std::string_view name) {
  const Value* value = Last(object, name);
  if (!value) return std::string();
  if (!value->IsString()) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < value->GetStringLength(); ++i)
    if (value->GetString()[i] != '\0') text += value->GetString()[i];
  return text;
}

// As code points, for the isolation rule.
std::u32string CodePoints(std::string_view utf8) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? b : b & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points += code;
    i += length;
  }
  return points;
}

// A part of "name#tag" isolated when it could reorder what is around it: wrapped in as many
// U+2068 as it has unmatched U+2069 plus one, and closed by as many U+2069 as it leaves open
// plus one.
std::string Isolated(const std::string& utf8) {
  const std::u32string points = CodePoints(utf8);
  const auto reorders = [](char32_t c) {
    return (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x61C || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  };
  if (std::none_of(points.begin(), points.end(), reorders)) return utf8;
  std::string opens = "\xE2\x81\xA8", closes = "\xE2\x81\xA9";
  int depth = 0;
  for (const char32_t c : points) {
    if (c >= 0x2066 && c <= 0x2068) {
      ++depth;
    } else if (c == 0x2069 && depth > 0) {
      --depth;
    } else if (c == 0x2069) {
      opens += "\xE2\x81\xA8";
    }
  }
  for (; depth > 0; --depth) closes += "\xE2\x81\xA9";
  return opens + utf8 + closes;
}

std::optional<std::uint64_t> Count(const Value& object, std::string_view name) {
  const Value* value = Last(object, name);
  if (value && value->IsUint64()) return value->GetUint64();
  return std::nullopt;
}

std::optional<PlayerProfile> SecondReading(std::string_view reply) {
  const JsonLimits limits;
  // A raw zero byte ends RapidJSON's input; in JSON text it is never valid.
  if (reply.size() > limits.maxBytes || reply.find('\0') != std::string_view::npos) return {};
  // nlohmann-json passes over a UTF-8 byte order mark; RapidJSON reads it as a stray byte.
  if (reply.starts_with("\xEF\xBB\xBF")) reply.remove_prefix(3);
  rapidjson::Document document;
  document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
      reply.data(), reply.size());
  if (document.HasParseError() || !WithinLimits(document, limits.maxDepth) || !document.IsObject())
    return {};
  const auto displayName = NameMember(document, "displayName");
  const auto gameName = NameMember(document, "gameName");
  const auto tagLine = NameMember(document, "tagLine");
  if (!displayName || !gameName || !tagLine) return {};
  std::string name = *displayName;
  if (name.empty()) {
    name = *gameName;
    if (!name.empty() && !tagLine->empty()) name = Isolated(name) + "#" + Isolated(*tagLine);
  }
  const auto level = Count(document, "summonerLevel");
  const auto since = Count(document, "xpSinceLastLevel");
  const auto until = Count(document, "xpUntilNextLevel");
  if (name.empty() || !level || !since || !until) return {};
  return PlayerProfile{name, std::to_string(*level),
                       std::to_string(*since) + "/" + std::to_string(*until)};
}

void Compare(std::string_view reply) {
  const std::optional<PlayerProfile> profile = ReadPlayerProfile(reply);
  Check(profile == SecondReading(reply));
  // A record found in a reply is found alike in an event; the event's two levels of nesting
  // and its size bound aside.
  if (!profile || reply.starts_with("\xEF\xBB\xBF") || !NestsWithin(reply, 60) ||
      reply.size() > 1000000)
    return;
  const std::optional<ClientEvent> event = ReadClientEvent(
      "[8,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\",{\"data\":" + std::string(reply) +
      ",\"eventType\":\"Update\",\"uri\":\"/lol-summoner/v1/current-summoner\"}]");
  Check(event && std::get<SummonerEvent>(*event) == *profile);
}

// The next piece of the input up to a zero byte.
std::string_view Take(std::string_view& input) {
  const std::size_t end = std::min(input.find('\0'), input.size());
  const std::string_view piece = input.substr(0, end);
  input.remove_prefix(std::min(end + 1, input.size()));
  return piece;
}

// A record from the input: each member's kind comes from one byte, its text from a piece.
std::string Record(std::string_view input) {
  static constexpr const char* kNames[] = {"displayName",   "gameName",         "tagLine",
                                           "summonerLevel", "xpSinceLastLevel", "xpUntilNextLevel",
                                           "accountId"};
  static constexpr const char* kTokens[] = {"null",
                                            "true",
                                            "-0",
                                            "-1",
                                            "1e2",
                                            "2.0",
                                            "1e400",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "{}",
                                            "[1,[2]]"};
  const auto layout = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  const std::string gap = layout & 1 ? "\n  " : "", colon = layout & 2 ? " : " : ":";
  std::vector<std::string> members;
  for (const char* name : kNames) {
    if (input.empty()) break;
    const auto kind = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    const std::string_view piece = Take(input);
    std::string value;
    switch (kind % 5) {
      case 0:
        continue;  // the member is missing
      case 1:      // a string as the piece writes it, escapes and invalid bytes included
        value = "\"" + std::string(piece) + "\"";
        break;
      case 2:  // a string escaped by a writer
        value = DumpJson(nlohmann::json(std::string(piece)));
        break;
      case 3:
        value = std::to_string(kind / 5) + std::string(piece.size() > 3 ? "" : piece);
        break;
      default:
        value = kTokens[(kind / 5) % std::size(kTokens)];
    }
    members.push_back(gap + "\"" + name + "\"" + colon + value);
  }
  // The members turned by the layout byte: the reader must not care about their order.
  if (!members.empty())
    std::rotate(members.begin(), members.begin() + (layout >> 2) % members.size(), members.end());
  std::string record = "{";
  for (std::size_t i = 0; i < members.size(); ++i) record += (i ? "," : "") + members[i];
  return record + gap + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Compare(input);
  if (!input.empty()) Compare(Record(input));
  return 0;
}
