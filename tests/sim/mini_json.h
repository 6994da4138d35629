// Just enough JSON for the simulated client: a strict reader of request bodies (the client
// refuses what is not JSON) and the quoting of strings it writes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::sim::json {

enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

// The kind decides which field is filled: members for an object, items for an array, text for the
// rest. True and false share kBool and are told apart by text.
struct Value {
  Kind kind = Kind::kNull;
  std::string text;  // a string's content (UTF-8), or a number's or literal's own text
  // Keeps the order of the document, and repeated names too.
  std::vector<std::pair<std::string, Value>> members;
  std::vector<Value> items;

  // The first of a repeated name wins. The pointer leads into this value, so it is good only while
  // the value lives unchanged. Null means no such member or no object at all.
  const Value* Member(std::string_view name) const {
    if (kind != Kind::kObject) return nullptr;
    for (const auto& [key, value] : members)
      if (key == name) return &value;
    return nullptr;
  }
};

namespace detail {

// Reads by recursive descent with one position that moves forward only. A failure is not rolled
// back; it passes up as an empty optional and ends the whole read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> Document() {
    std::optional<Value> value = ReadValue(0);
    SkipSpace();
    // Anything after the value is refused: with "{} {}" the position stops at 3 of 5.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Bounds the recursion, and so the stack. The root has depth 0, so 65 nested arrays are read and
  // a 66th is refused.
  static constexpr int kMaxDepth = 64;

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
      ++at_;
  }
  // Skips space even when the character does not match, which is harmless because the callers'
  // next step allows space there too.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<Value> ReadValue(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    SkipSpace();
    if (at_ >= text_.size()) return std::nullopt;
    Value value;
    // Taken after the space, so the text of a number or literal starts at its first character.
    const std::size_t start = at_;
    const char c = text_[at_];
    if (c == '{') {
      value.kind = Kind::kObject;
      ++at_;
      // The empty object is handled apart because the loop demands a member each time round. That
      // is also what refuses a comma before the closing brace.
      if (Take('}')) return value;
      do {
        // ReadString expects the quote right at the position and skips no space itself.
        SkipSpace();
        std::optional<std::string> key = ReadString();
        if (!key || !Take(':')) return std::nullopt;
        std::optional<Value> member = ReadValue(depth + 1);
        if (!member) return std::nullopt;
        value.members.emplace_back(std::move(*key), std::move(*member));
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    } else if (c == '[') {
      value.kind = Kind::kArray;
      ++at_;
      if (Take(']')) return value;
      do {
        std::optional<Value> item = ReadValue(depth + 1);
        if (!item) return std::nullopt;
        value.items.push_back(std::move(*item));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    } else if (c == '"') {
      std::optional<std::string> content = ReadString();
      if (!content) return std::nullopt;
      value.kind = Kind::kString;
      value.text = std::move(*content);
    } else if (Literal("true") || Literal("false")) {
      value.kind = Kind::kBool;
      value.text = text_.substr(start, at_ - start);
    } else if (Literal("null")) {
      value.kind = Kind::kNull;
      value.text = "null";
    } else if (!ReadNumber()) {
      return std::nullopt;
    } else {
      value.kind = Kind::kNumber;
      value.text = text_.substr(start, at_ - start);
    }
    return value;
  }

  bool Digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }
  bool ReadNumber() {
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A leading zero stands alone. In "01" the number ends after the 0, and the caller then
    // refuses the 1.
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    // The comma operator steps past the point before digits are required, so "2." fails.
    if (at_ < text_.size() && text_[at_] == '.' && (++at_, !Digits())) return false;
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!Digits()) return false;
    }
    return true;
  }

  // Picks one to four bytes by the size of the code: 0x4E2D takes three and gives E4 B8 AD.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  std::optional<std::uint32_t> Hex4() {
    // Checked once for all four digits, so the loop can read without testing for the end.
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<std::uint32_t>(h - '0');
      } else if ((h | 0x20) >= 'a' && (h | 0x20) <= 'f') {
        // Setting bit 0x20 turns A to F into a to f, so one subtraction serves both cases.
        code |= static_cast<std::uint32_t>((h | 0x20) - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    return code;
  }

  std::optional<std::string> ReadString() {
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    ++at_;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      switch (const char e = text_[at_++]) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<std::uint32_t> code = Hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, *code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace detail

// The document `text` when it is one JSON value and nothing else.
inline std::optional<Value> Parse(std::string_view text) {
  // The result owns its strings, so `text` has to last only for the call.
  return detail::Reader(text).Document();
}

// `text` as a JSON string, quotes included; UTF-8 passes unchanged.
inline std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes are not taken for control characters below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace tarnwick::sim::json
