// Reading JSON that comes from outside (the client's replies) and writing the JSON the
// program sends, over nlohmann-json. Nothing here throws.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// One value type for reading and writing: a second instantiation of the library would add
// its own copy to the program. Members are kept in name order.
using Json = nlohmann::json;

struct JsonLimits {
  // A player record is about 1 KB; a reply a thousand times larger is not one.
  std::size_t maxBytes = 1024 * 1024;
  // Objects and arrays nested deeper than this are refused before they are built.
  int maxDepth = 64;
};

// One JSON value read from UTF-8 bytes, or nothing when the bytes are not exactly one value
// within the limits: invalid UTF-8, a lone surrogate escape, trailing bytes, a text that is
// too large or nests too deep, or memory that runs out are all refused.
std::optional<Json> ReadJson(std::string_view utf8, const JsonLimits& limits = {}) noexcept;

// The member `name` of an object read as the type asked for: nothing when `value` is not an
// object, lacks the member or holds another type there.
std::optional<std::string> StringMember(const Json& value, std::string_view name);
// A JSON integer that is not negative, written without fraction or exponent (30, not 30.0
// or 3e1); -0 is 0.
std::optional<std::uint64_t> CountMember(const Json& value, std::string_view name);

// Compact JSON text in UTF-8, characters beyond ASCII kept as they are. A string that is not
// valid UTF-8 has its faulty bytes replaced by U+FFFD rather than failing the whole text.
std::string WriteJson(const Json& value);

}  // namespace tarnwick
