#include "text/codepage.h"

namespace tarnwick {

Text Utf8ToAnsi(std::string_view text) {
  return WideToMultiByte(MultiByteToWide(text), kCodePageChinese);
}

}  // namespace tarnwick
