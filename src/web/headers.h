// The header block: lines of a name, ": " and a value joined by CR LF.
#pragma once

#include "text/text.h"

namespace tarnwick {

// Appends the default lines the block lacks; `method` is an index of the method table.
Text CompleteRequestHeaders(std::string_view headers, std::string_view url, int method);
// Capitalised names, one "name: value" line per header, no empty lines, no final CR LF.
Text NormalizeHeaderBlock(std::string_view block);
Text CapitalizeFirst(std::string_view text);
Text HeaderLineName(std::string_view line);
Text HeaderLineValue(std::string_view line);

}  // namespace tarnwick
