#include "text/extract.h"

namespace tarnwick {
namespace {

// "#引号" in code page 936, spelled as bytes so that compilers without a 936 execution
// character set (clang, for the fuzz targets) build this file too.
constexpr std::string_view kQuoteWord = "#\xD2\xFD\xBA\xC5";

}  // namespace

Text TextBefore(std::string_view text, std::string_view separator, int start, bool ignoreCase) {
  const int position = FindText(text, separator, start < 1 ? 1 : start, ignoreCase);
  if (position == -1) return {};
  return TextLeft(text, position - 1);
}

Text TextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                 int start, bool ignoreCase) {
  const Text left = ReplaceText(leftMarker, kQuoteWord, "\"", std::nullopt, true);
  const Text right = ReplaceText(rightMarker, kQuoteWord, "\"", std::nullopt, true);
  const int leftAt = FindText(text, left, start, ignoreCase);
  if (leftAt == -1) return {};
  const int pieceStart = leftAt + TextLength(left);
  const int rightAt = FindText(text, right, pieceStart, ignoreCase);
  if (rightAt == -1) return {};
  return TextMid(text, pieceStart, rightAt - pieceStart);
}

}  // namespace tarnwick
