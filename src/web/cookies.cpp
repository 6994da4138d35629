/*
 * Merges the cookies of a response with those sent before, and holds the list helpers for such
 * strings. MergeCookies strips spaces, splits both strings at ";", chooses entries by CookieName,
 * drops the deleted ones and lets SplitUnique remove exact repeats. Names compare with regard to
 * case.
 */
#include "web/cookies.h"

#include <string_view>
#include <unordered_set>

namespace tarnwick {
namespace {

constexpr std::string_view kDeletedMark = "=deleted";

bool IsDeletedCookie(std::string_view entry) {
  return entry.ends_with(kDeletedMark);
}

}  // namespace

// Name lookups go through a set, so the merge stays linear in the number of cookies.
Text MergeCookies(Text& oldCookies, Text& newCookies) {
  oldCookies = RemoveSpaces(oldCookies);
  newCookies = RemoveSpaces(newCookies);
  TextArray working = SplitText(newCookies, ";");
  std::unordered_set<Text> names;
  // Received names are taken first, deleted ones included, so a deletion also blocks the old
  // cookie: old "a=1; b=2" with new "a=deleted" leaves "b=2".
  for (const Text& entry : working) names.insert(CookieName(entry));
  for (const Text& entry : SplitText(oldCookies, ";")) {
    if (names.insert(CookieName(entry)).second) working.push_back(entry);
  }
  Text joined;
  for (const Text& entry : working) {
    if (IsDeletedCookie(entry)) continue;
    joined.append(entry).append("; ");
  }
  oldCookies = SplitUnique(TextLeft(joined, TextLength(joined) - 2), "; ", true);
  return oldCookies;
}

Text CookieName(std::string_view entry) {
  const int equals = FindText(entry, "=");
  // FindText counts from 1: in "a=1" it gives 2, so the name is the first byte. An entry without
  // "=" is all name.
  return TrimSpaces(equals == -1 ? entry : entry.substr(0, static_cast<std::size_t>(equals - 1)));
}

bool CookieListContains(const TextArray& list, std::string_view name) {
  for (const Text& entry : list) {
    if (CookieName(entry) == name) return true;
  }
  return false;
}

Text SplitUnique(std::string_view text, std::string_view separator, bool bySeparator) {
  TextArray pieces;
  if (bySeparator) {
    pieces = SplitText(text, separator);
  } else {
    SplitIntoCharacters(text, pieces);
  }
  // The set only views the strings in pieces, which must stay unchanged while it is in use.
  std::unordered_set<std::string_view> seen;
  Text result;
  result.reserve(text.size() + separator.size());
  for (const Text& piece : pieces) {
    if (seen.insert(piece).second) result.append(piece).append(separator);
  }
  return TextLeft(result, TextLength(result) - TextLength(separator));
}

int SplitIntoCharacters(std::string_view text, TextArray& characters) {
  characters.clear();
  for (std::size_t p = 0; p < text.size();) {
    const bool lineEnd = text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n';
    // Stepping by whole characters keeps the second byte of a pair from being taken for a
    // character of its own.
    const std::size_t width = lineEnd ? 2 : CharacterWidth(text, p);
    characters.emplace_back(text.substr(p, width));
    p += width;
  }
  return static_cast<int>(characters.size());
}

int IndexOfText(const TextArray& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<int>(i) + 1;
  }
  return -1;
}

}  // namespace tarnwick
