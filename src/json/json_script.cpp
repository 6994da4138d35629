/*
 * Builds the script text that defines get__count and json2, and turns any text into a script
 * string literal. JsonScriptText assembles its script once, on first use, and hands out a view of
 * that stored copy. The byte overload of ScriptStringLiteral converts to UTF-16 and leaves the
 * escaping to the code-unit overload.
 */
#include "json/json_script.h"

#include "json/json2_text.h"
#include "text/codepage.h"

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
  return ScriptStringLiteral(ToUtf16(text, kCodePageChinese));
}

Text ScriptStringLiteral(std::u16string_view units) {
  static constexpr char kHex[] = "0123456789abcdef";
  Text literal;
  literal.reserve(units.size() + 2);
  literal.push_back('\'');
  for (const char16_t unit : units) {
    if (unit >= 0x20 && unit <= 0x7E && unit != '\'' && unit != '"' && unit != '\\') {
      literal.push_back(static_cast<char>(unit));
      continue;
    }
    literal.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) literal.push_back(kHex[(unit >> shift) & 0xF]);
  }
  literal.push_back('\'');
  return literal;
}

}  // namespace tarnwick
