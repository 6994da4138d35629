/*
 * Implements the text, byte-array and number helpers over code page 936 bytes. Positions are
 * 1-based and, like counts, measured in bytes, so cutting by count can split a double-byte
 * character; searching, trimming and changing case step through whole characters instead.
 * FindText, ReplaceText and SplitText share NextMatch, which takes candidates from an ExactFinder
 * or, when case is ignored, compares at each character boundary. Out-of-range arguments mostly
 * give an empty or clamped result, but Member and Modulo end the program.
 */
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace tarnwick {
namespace {

using Size = std::string_view::size_type;

// Folds ASCII letters only, independent of the locale.
unsigned char FoldAscii(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

bool EqualsFolded(const char* a, const char* b, Size length) {
  for (Size i = 0; i < length; ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Finds exact occurrences of one needle, built once per operation.
class ExactFinder {
 public:
  // Keeps a view, not a copy: the needle's bytes must outlive the finder.
  explicit ExactFinder(std::string_view needle)
      : needle_(needle)
#ifndef __GLIBC__
        ,
        searcher_(needle.begin(), needle.end())
#endif
  {
  }

  Size Find(std::string_view text, Size from) const {
    if (from >= text.size()) return std::string_view::npos;
#ifdef __GLIBC__
    const void* hit =
        memmem(text.data() + from, text.size() - from, needle_.data(), needle_.size());
    return hit ? static_cast<Size>(static_cast<const char*>(hit) - text.data())
               : std::string_view::npos;
#else
    const auto hit = std::search(text.begin() + from, text.end(), searcher_);
    return hit == text.end() ? std::string_view::npos : static_cast<Size>(hit - text.begin());
#endif
  }

  std::string_view Needle() const {
    return needle_;
  }

 private:
  std::string_view needle_;
#ifndef __GLIBC__
  std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
#endif
};

// The first match of the finder's needle (not empty) that begins on a character
// boundary, stepping characters from `offset`; npos when none.
Size NextMatch(std::string_view text, const ExactFinder& finder, Size offset, bool ignoreCase) {
  // `offset` must itself be a character boundary, since all stepping starts from it.
  const std::string_view search = finder.Needle();
  if (!ignoreCase) {
    while (offset < text.size()) {
      const Size candidate = finder.Find(text, offset);
      if (candidate == std::string_view::npos) return candidate;
      // An exact hit may lie on a trail byte. Walking whole characters up to it shows this: if the
      // walk lands past the hit, the hit is dropped and the search resumes from there. Looking for
      // A (41) in D2 41 41, the hit at 1 is a trail byte, the walk lands on 2, and the hit at 2
      // counts.
      offset = BoundaryAtOrAfter(text, offset, candidate);
      if (offset == candidate) return candidate;
    }
    return std::string_view::npos;
  }
  while (offset < text.size() && text.size() - offset >= search.size()) {
    if (EqualsFolded(text.data() + offset, search.data(), search.size())) return offset;
    offset += CharacterWidth(text, offset);
  }
  return std::string_view::npos;
}

// Width of the space at `offset`: 1 for the half-width space, 2 for the full-width one
// (A1 A1), 0 when the character there is not a space.
Size SpaceWidthAt(std::string_view text, Size offset) {
  // Ask only at a character boundary: B0 A1 A1 B0 is two characters, yet offset 1 would look like
  // a full-width space.
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (byte == 0x20) return 1;
  const bool fullWidth = byte == 0xA1 && offset + 1 < text.size() &&
                         static_cast<unsigned char>(text[offset + 1]) == 0xA1;
  return fullWidth ? 2 : 0;
}

template <typename Transform>
Text MapAsciiLetters(std::string_view text, Transform transform) {
  Text result(text);
  for (Size offset = 0; offset < result.size();) {
    const Size width = CharacterWidth(result, offset);
    // A trail byte can have the value of an ASCII letter, so double-byte characters are passed
    // over; changing one would make it a different character.
    if (width == 1) {
      result[offset] = static_cast<char>(transform(static_cast<unsigned char>(result[offset])));
    }
    offset += width;
  }
  return result;
}

// Lengths and positions are handed out as int, so larger sizes stop at the highest int.
int ClampedSize(Size size) {
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

}  // namespace

int TextLength(std::string_view text) {
  return ClampedSize(text.size());
}

Text TextLeft(std::string_view text, int count) {
  if (count <= 0) return {};
  return Text(text.substr(0, static_cast<Size>(count)));
}

Text TextRight(std::string_view text, int count) {
  if (count <= 0) return {};
  // Limited to the text's size first, because the subtraction below would wrap around otherwise.
  const Size n = std::min(text.size(), static_cast<Size>(count));
  return Text(text.substr(text.size() - n));
}

Text TextMid(std::string_view text, int start, int count) {
  // A start outside the text gives the empty Text rather than being moved inside; a count that
  // runs past the end is cut by substr.
  if (start < 1 || static_cast<Size>(start) > text.size() || count <= 0) return {};
  return Text(text.substr(static_cast<Size>(start) - 1, static_cast<Size>(count)));
}

int FindText(std::string_view text, std::string_view search, int start, bool ignoreCase) {
  const Size offset = start < 1 ? 0 : static_cast<Size>(start) - 1;
  // Tested before the empty search, so an empty text gives -1 even when `search` is empty too.
  if (offset >= text.size()) return -1;
  // NextMatch needs a needle that is not empty; an empty one is answered with 1 whatever valid
  // `start` was given.
  if (search.empty()) return 1;
  const Size found = NextMatch(text, ExactFinder(search), offset, ignoreCase);
  return found == std::string_view::npos ? -1 : ClampedSize(found + 1);
}

Text ReplaceText(std::string_view text, std::string_view search, std::string_view replacement,
                 std::optional<int> count, bool caseSensitive) {
  if (text.empty() || search.empty() || (count && *count == 0)) return Text(text);
  Text result;
  result.reserve(text.size());
  const ExactFinder finder(search);
  Size offset = 0;
  int made = 0;
  while (offset < text.size()) {
    // The search runs over the source, so replacements are not searched again and matches do not
    // overlap: replacing "aa" by "b" in "aaa" gives "ba".
    const Size found = NextMatch(text, finder, offset, !caseSensitive);
    if (found == std::string_view::npos) break;
    result.append(text.substr(offset, found - offset));
    result.append(replacement);
    offset = found + search.size();
    // A negative count is never reached, so it replaces every match, as an absent count does.
    if (count && ++made == *count) break;
  }
  result.append(text.substr(std::min(offset, text.size())));
  return result;
}

TextArray SplitText(std::string_view text, std::string_view separator) {
  TextArray pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  const ExactFinder finder(separator);
  Size pieceStart = 0;
  // Neighbouring separators give an empty piece, but a separator at the very end gives none after
  // it: "a,,b," splits into "a", "" and "b".
  while (pieceStart < text.size()) {
    const Size found = NextMatch(text, finder, pieceStart, false);
    if (found == std::string_view::npos) break;
    pieces.emplace_back(text.substr(pieceStart, found - pieceStart));
    pieceStart = found + separator.size();
  }
  if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

Text TrimSpaces(std::string_view text) {
  Size begin = 0;
  while (begin < text.size()) {
    const Size space = SpaceWidthAt(text, begin);
    if (space == 0) break;
    begin += space;
  }
  // Scanned forward, because from the end a byte cannot be told to be a lead or a trail. For " a b
  // ", begin is 1 and end stops at 4, which leaves "a b"; a text of spaces alone keeps end at
  // begin and comes out empty.
  Size end = begin;  // just past the last character that is not a space
  for (Size offset = begin; offset < text.size();) {
    if (const Size space = SpaceWidthAt(text, offset)) {
      offset += space;
      continue;
    }
    offset += CharacterWidth(text, offset);
    end = offset;
  }
  return Text(text.substr(begin, end - begin));
}

Text RemoveSpaces(std::string_view text) {
  Text result;
  result.reserve(text.size());
  Size keepFrom = 0;  // start of the run of kept characters being scanned
  for (Size offset = 0; offset < text.size();) {
    if (const Size space = SpaceWidthAt(text, offset)) {
      // Copies the whole run before this space at once; the last run is added after the loop.
      result.append(text.substr(keepFrom, offset - keepFrom));
      offset += space;
      keepFrom = offset;
      continue;
    }
    offset += CharacterWidth(text, offset);
  }
  result.append(text.substr(keepFrom));
  return result;
}

Text ToUpperCase(std::string_view text) {
  return MapAsciiLetters(text, [](unsigned char b) { return (b >= 'a' && b <= 'z') ? b - 32 : b; });
}

Text ToLowerCase(std::string_view text) {
  return MapAsciiLetters(text, [](unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; });
}

int CompareText(std::string_view a, std::string_view b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  // With equal bytes up to the shorter length, the shorter text comes first: "ab" is before "abc".
  // Only the sign of the result has a meaning.
  if (order != 0 || a.size() == b.size()) return order;
  return a.size() < b.size() ? -1 : 1;
}

Text NewText(int count) {
  return count <= 0 ? Text() : Text(static_cast<Size>(count), ' ');
}

int CharCode(std::string_view text, int start) {
  if (start < 1 || static_cast<Size>(start) > text.size()) return 0;
  // Bytes from 0x80 up come out negative: 0xD2 gives -46. A zero answer stands for a position
  // outside the text.
  return static_cast<signed char>(text[static_cast<Size>(start) - 1]);
}

int BytesLength(std::span<const std::uint8_t> bytes) {
  return ClampedSize(bytes.size());
}

Bytes BytesMid(std::span<const std::uint8_t> bytes, int start, int count) {
  // Unlike TextMid, a start below 1 counts as 1, and one past the end gives no bytes. With 5
  // bytes, start 4 and count 10, `from` is 3 and `n` is 2.
  const Size from = start < 1 ? 0 : std::min(static_cast<Size>(start) - 1, bytes.size());
  const Size n = count < 0 ? 0 : std::min(static_cast<Size>(count), bytes.size() - from);
  return Bytes(bytes.begin() + from, bytes.begin() + from + n);
}

Bytes NewBytes(int count) {
  return count <= 0 ? Bytes() : Bytes(static_cast<Size>(count), 0);
}

bool BytesEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // An empty span may have a null pointer, which memcmp must not be given.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

Bytes TextToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Text BytesToText(std::span<const std::uint8_t> bytes) {
  return BytesToText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Text BytesToText(std::string_view bytes) {
  return Text(bytes.substr(0, bytes.find('\0')));
}

Text NumberToText(int value) {
  return std::to_string(value);
}

Text NumberToText(double value) {
  char buffer[40];
  // Thirteen significant digits hide binary rounding: 0.1 + 0.2 is written 0.3. From 1e13 up the
  // text has an exponent, as in 1e+13.
  const int n = std::snprintf(buffer, sizeof buffer, "%.13g", value);
  return Text(buffer, n > 0 ? static_cast<Size>(n) : 0);
}

int TextToInteger(std::string_view text) {
  // Reads one character at a time, full-width forms counting as their ASCII character.
  Size offset = 0;
  // The end of the text (-1) and 0x100 both lie outside the digits, signs and spaces tested below,
  // so either one ends the number.
  auto next = [&]() -> int {
    if (offset >= text.size()) return -1;
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (CharacterWidth(text, offset) == 2) {
      const auto second = static_cast<unsigned char>(text[offset + 1]);
      offset += 2;
      // The full-width forms lie 0x80 above ASCII in their second byte: A3 B5 reads as 0x35, the
      // digit 5.
      if (byte == 0xA3 && second >= 0xA1 && second <= 0xFE) return second - 0x80;
      if (byte == 0xA1 && second == 0xA1) return ' ';
      return 0x100;  // any other double-byte character ends the number
    }
    ++offset;
    return byte;
  };
  int c = next();
  while (c == ' ' || (c >= '\t' && c <= '\r')) c = next();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next();
  }
  // Unsigned, so that a number too large wraps modulo 2^32 without undefined behaviour: 4294967297
  // gives 1. Without a digit the result is 0.
  std::uint32_t value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
    c = next();
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

double Modulo(double dividend, double divisor) {
  if (divisor == 0) std::abort();
  // The result takes the dividend's sign: -7 and 3 give -1.
  return std::fmod(dividend, divisor);
}

std::int32_t ShiftLeft(std::int32_t value, int shift) {
  // C++ leaves shifts outside 0 to 31 undefined, so they are answered here as if every bit had
  // been pushed out.
  if (shift < 0 || shift > 31) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << shift);
}

std::int32_t ShiftRight(std::int32_t value, int shift) {
  // Pushing out every bit leaves copies of the sign: -1 for a negative value, otherwise 0.
  if (shift < 0 || shift > 31) return value < 0 ? -1 : 0;
  return value >> shift;  // arithmetic in C++20
}

int ToByte(std::int32_t value) {
  // Keeps the lowest eight bits: -1 gives 255 and 256 gives 0.
  return static_cast<int>(static_cast<std::uint32_t>(value) & 0xFFu);
}

int MemberCount(const TextArray& array) {
  return ClampedSize(array.size());
}

void AppendMember(TextArray& array, std::string_view member) {
  array.emplace_back(member);
}

const Text& Member(const TextArray& array, int index) {
  // The first member has index 1. The answer is a reference into the array, so there is no empty
  // value to fall back on; it holds only until the array changes.
  if (index < 1 || static_cast<Size>(index) > array.size()) std::abort();
  return array[static_cast<Size>(index) - 1];
}

}  // namespace tarnwick
