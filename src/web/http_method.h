// The request methods, in the order of the request routine's method table.
#pragma once

#include <string_view>

namespace tarnwick {

enum class HttpMethod : int { kGet, kPost, kHead, kPut, kOptions, kDelete, kTrace, kConnect };

// A value outside the table is GET.
std::string_view HttpMethodName(HttpMethod method);

}  // namespace tarnwick
