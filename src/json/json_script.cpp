#include "json/json_script.h"

#include "json/json2_text.h"

namespace tarnwick {
namespace {

constexpr std::string_view kCountFunction =
    "function get__count(c){var i=-2;for(v in c)i++;return i}";

// Placed inside json2's closing function. Both members are enumerable, so every object and
// array enumerates them: get__count starts at -2 and GetKeys removes their names.
constexpr std::string_view kPrototypeMembers =
    "if(typeof Object.prototype.toJSONString!=='function'){"
    "Object.prototype.toJSONString=function(filter){return JSON.stringify(this,filter)};"
    "Object.prototype.parseJSON=function(filter){return JSON.parse(this,filter)};}";

}  // namespace

Text ComposeJsonScript(std::string_view json2Head, std::string_view json2Tail) {
  return ConcatText(kCountFunction, json2Head, kPrototypeMembers, json2Tail);
}

std::string_view JsonScriptText() {
  static const Text text = ComposeJsonScript(kJson2Head, kJson2Tail);
  return text;
}

Text ScriptStringLiteral(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  static constexpr char kHex[] = "0123456789abcdef";
  Text literal;
  literal.reserve(text.size() + 2);
  literal.push_back('\'');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // A two-byte character is copied whole: its second byte may be 0x5C, a backslash.
      literal.append(text.substr(i, 2));
      ++i;
      continue;
    }
    switch (byte) {
      case '\'':
      case '"':
      case '\\':
        literal.push_back('\\');
        literal.push_back(static_cast<char>(byte));
        break;
      case '\n':
        literal.append("\\n");
        break;
      case '\r':
        literal.append("\\r");
        break;
      default:
        // Code page 936 has no character for U+2028 or U+2029, so the line breaks a script
        // literal cannot hold are all among these.
        if (byte < 0x20 || byte == 0x7F) {
          literal.append("\\u00");
          literal.push_back(kHex[byte >> 4]);
          literal.push_back(kHex[byte & 0xF]);
        } else {
          literal.push_back(static_cast<char>(byte));
        }
    }
  }
  literal.push_back('\'');
  return literal;
}

}  // namespace tarnwick
