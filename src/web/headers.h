// The header block: lines of a name, ": " and a value joined by CR LF.
#pragma once

#include "text/text.h"
#include "web/http_method.h"

namespace tarnwick {

// Appends the default lines the block lacks.
Text CompleteRequestHeaders(std::string_view headers, std::string_view url, HttpMethod method);
// Capitalised names, one "name: value" line per header, no empty lines, no final CR LF.
Text NormalizeHeaderBlock(std::string_view block);
Text CapitalizeFirst(std::string_view text);
Text HeaderLineName(std::string_view line);
Text HeaderLineValue(std::string_view line);

}  // namespace tarnwick
