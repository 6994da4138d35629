// The cookie string: entries of a name, "=" and a value joined by "; ".
#pragma once

#include "text/text.h"

namespace tarnwick {

// Received cookies first, then the sent ones the response did not name; deleted cookies and
// exact repeats dropped. Both arguments come back without spaces; `oldCookies` holds the
// result too.
Text MergeCookies(Text& oldCookies, Text& newCookies);
Text CookieName(std::string_view entry);
bool CookieListContains(const TextArray& list, std::string_view name);
// The distinct pieces in the order of their first occurrence, joined by `separator`.
Text SplitUnique(std::string_view text, std::string_view separator, bool bySeparator);
// One entry per character (a double-byte pair or a CR LF is one); returns the count.
int SplitIntoCharacters(std::string_view text, TextArray& characters);
// The 1-based index of the first entry equal to `text`, or -1.
int IndexOfText(const TextArray& list, std::string_view text);

}  // namespace tarnwick
