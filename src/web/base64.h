// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include "text/text.h"

namespace tarnwick {

Text EncodeBase64(std::span<const std::uint8_t> data);

}  // namespace tarnwick
