// An independent reader of script string literals and a script engine that holds its one
// value in a JSON library: what the fuzz targets compare the project's escapers with.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "json/script_engine.h"
#include "text/codepage.h"

namespace tarnwick::fuzz {

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one whole single-quoted literal as an ECMAScript 3 engine does; empty when
// `literal` is not exactly one literal. Only ASCII is accepted, as the escaper promises.
inline std::optional<std::u16string> ReadScriptLiteral(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return {};
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::u16string units;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == '\'' || c == '\n' || c == '\r' || c >= 0x80) return {};
    if (c != '\\') {
      units.push_back(c);
      continue;
    }
    if (++i >= body.size()) return {};  // the backslash would escape the closing quote
    switch (body[i]) {
      case 'n':
        units.push_back(u'\n');
        break;
      case 'r':
        units.push_back(u'\r');
        break;
      case 't':
        units.push_back(u'\t');
        break;
      case 'b':
        units.push_back(u'\b');
        break;
      case 'f':
        units.push_back(u'\f');
        break;
      case 'v':
        units.push_back(u'\v');
        break;
      case 'u': {
        if (body.size() - i < 5) return {};
        int value = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          const int digit = HexValue(body[i + k]);
          if (digit < 0) return {};
          value = value * 16 + digit;
        }
        units.push_back(static_cast<char16_t>(value));
        i += 4;
        break;
      }
      case '\n':
      case '\r':
        return {};
      default:
        units.push_back(static_cast<unsigned char>(body[i]));
    }
  }
  return units;
}

inline Bytes UnitBytes(std::u16string_view units) {
  Bytes wide;
  for (const char16_t unit : units) {
    wide.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    wide.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  wide.push_back(0);
  wide.push_back(0);
  return wide;
}

inline std::string ToUtf8(std::u16string_view units) {
  return WideToMultiByte(UnitBytes(units), kCodePageUtf8);
}

// Whether a JSON text (UTF-8) has, outside strings, an exponent of more than nine
// significant digits: the kind of number the document keeps from the engine.
inline bool HasOversizedExponent(std::string_view json) {
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if ((c != 'e' && c != 'E') || i == 0) continue;
    const char before = json[i - 1];
    if (!(before >= '0' && before <= '9') && before != '.') continue;
    std::size_t end = i + 1;
    if (end < json.size() && (json[end] == '+' || json[end] == '-')) ++end;
    while (end < json.size() && json[end] == '0') ++end;
    std::size_t digits = 0;
    while (end < json.size() && json[end] >= '0' && json[end] <= '9') ++end, ++digits;
    if (digits > 9) return true;
  }
  return false;
}

inline nlohmann::json ParseJson(std::string_view utf8) {
  return nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
}

inline std::string DumpJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An engine whose one variable holds what the JSON library reads from the literal of
// "var da=JSON.parse('...')", and that answers the document's few questions about it.
// Every other script is refused, so nothing the harness does not read can pass unseen.
class JsonLibraryEngine final : public ScriptEngine {
 public:
  bool SetLanguage(std::string_view) override { return true; }
  bool SetUseSafeSubset(bool) override { return true; }
  bool AddCode(std::string_view code) override {
    constexpr std::string_view kHead = "var da=JSON.parse(";
    if (code.starts_with("function get__count")) return true;  // the script every engine loads
    Check(code.starts_with(kHead) && code.ends_with(")"));
    const auto units = ReadScriptLiteral(code.substr(kHead.size(), code.size() - kHead.size() - 1));
    Check(units.has_value());
    literals.push_back(*units);
    value = ParseJson(ToUtf8(*units));
    return !value.is_discarded();
  }
  bool Eval(std::string_view expression) override {
    if (expression == "var da={}")
      value = nlohmann::json::object();
    else if (expression == "var da=null")
      value = nullptr;
    else
      return false;
    return true;
  }
  Text EvalText(std::string_view expression) override {
    constexpr std::string_view kHead = "JSON.stringify(da.";
    Check(expression.starts_with(kHead) && expression.ends_with(")"));
    const std::string name(expression.substr(kHead.size(), expression.size() - kHead.size() - 1));
    if (!value.is_object() || !value.contains(name)) return {};
    return Utf8ToAnsi(DumpJson(value[name]));
  }
  double EvalNumber(std::string_view) override { return 0; }
  bool EvalTruth(std::string_view expression) override {
    Check(expression == "null !=da");
    return !value.is_discarded() && !value.is_null();
  }

  nlohmann::json value = nlohmann::json::object();
  std::vector<std::u16string> literals;  // every literal the document handed over
};

class JsonLibraryPlatform final : public ScriptPlatform {
 public:
  ComScope BeginComponents() override { return {}; }
  std::shared_ptr<ScriptEngine> CreateEngine() override {
    last = std::make_shared<JsonLibraryEngine>();
    return last;
  }
  std::shared_ptr<JsonLibraryEngine> last;
};

}  // namespace tarnwick::fuzz
