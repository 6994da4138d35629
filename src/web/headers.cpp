#include "web/headers.h"

#include "web/address.h"

namespace tarnwick {
namespace {

bool IsLowerAscii(char c) {
  return c >= 'a' && c <= 'z';
}

// Every piece of the name between dashes starts with a capital. Dashes are kept as they
// stand, a trailing one included, so the name the caller wrote is never shortened.
Text CapitalizeNamePieces(std::string_view name) {
  Text result(name);
  bool pieceStart = true;
  for (std::size_t i = 0; i < result.size();) {
    if (pieceStart && IsLowerAscii(result[i])) result[i] = static_cast<char>(result[i] - 'a' + 'A');
    pieceStart = result[i] == '-';
    i += CharacterWidth(result, i);
  }
  return result;
}

}  // namespace

Text CompleteRequestHeaders(std::string_view headers, std::string_view url, HttpMethod method) {
  Text block(headers);
  auto appendIfMissing = [&block](std::string_view search, std::string_view line) {
    if (FindText(block, search, 1, true) == -1) block.append(line);
  };
  appendIfMissing("Accept:", "\r\nAccept: */*");
  // Without the user part: the address may carry a password, which has no business in a
  // header that names where the request came from.
  if (FindText(block, "Referer:", 1, true) == -1)
    block.append(ConcatText("\r\nReferer: ", WithoutUserPart(url)));
  appendIfMissing("Accept-Language:", "\r\nAccept-Language: zh-cn");
  appendIfMissing("User-Agent:",
                  "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  if (method == HttpMethod::kPost) {
    appendIfMissing("Content-Type:", "\r\nContent-Type: application/x-www-form-urlencoded");
  }
  return block;
}

// A line splits at its first ": " only, so a value that itself holds ": " is kept whole.
Text NormalizeHeaderBlock(std::string_view block) {
  Text result;
  result.reserve(block.size());
  for (const Text& line : SplitText(block, "\r\n")) {
    const int separator = FindText(line, ": ");
    if (separator == -1) continue;
    const auto nameLength = static_cast<std::size_t>(separator - 1);
    result.append(CapitalizeNamePieces(std::string_view(line).substr(0, nameLength)));
    result.append(std::string_view(line).substr(nameLength));
    result.append("\r\n");
  }
  return TextLeft(result, TextLength(result) - 2);
}

Text CapitalizeFirst(std::string_view text) {
  return ConcatText(ToUpperCase(TextLeft(text, 1)), TextMid(text, 2, TextLength(text)));
}

Text HeaderLineName(std::string_view line) {
  const int colon = FindText(line, ":");
  return colon == -1 ? Text() : TrimSpaces(TextLeft(line, colon - 1));
}

Text HeaderLineValue(std::string_view line) {
  const int colon = FindText(line, ":");
  return colon == -1 ? Text() : TrimSpaces(TextRight(line, TextLength(line) - colon));
}

}  // namespace tarnwick
