// The script every new engine loads before a document uses it.
#pragma once

#include <string_view>

#include "text/text.h"

namespace tarnwick {

// get__count, then json2 (comments stripped, one line) with the statement that gives
// Object.prototype its toJSONString and parseJSON members.
std::string_view JsonScriptText();
// The script around any json2 text, split where json2's closing function ends.
Text ComposeJsonScript(std::string_view json2Head, std::string_view json2Tail);
// The same around json2 as published, comments and line breaks kept: only for measuring
// what stripping saves.
Text JsonScriptTextUnstripped();

// A single-quoted script string literal that evaluates to exactly `text`'s characters. The
// text is converted to UTF-16 first and every code unit outside printable ASCII, the quotes
// and the backslash included, is written as \uXXXX: the literal is pure ASCII, so no byte
// of the text, whole character or not, can end it.
Text ScriptStringLiteral(std::string_view text);
Text ScriptStringLiteral(std::u16string_view units);

}  // namespace tarnwick
