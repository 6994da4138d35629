/*
 * Converts between code pages and UTF-16 with the Windows functions. Every conversion asks the
 * system for the size first and then fills a buffer of that size. Empty input returns or is set
 * aside before the first call, because the system treats a length of zero as an error. The
 * conversions from and to Text end at the first zero, while WideFromUtf8 and Utf8FromWide carry
 * zeros through.
 */
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "text/codepage.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

// The system takes lengths as int, so input beyond INT_MAX units is cut there instead of turning
// negative.
int ClampedLength(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

}  // namespace

// The input is handed over with its length, not -1: a string_view has no terminator, and a
// Text ends at its first zero byte anyway.
Bytes MultiByteToWide(std::string_view text, unsigned codePage) {
  text = text.substr(0, text.find('\0'));
  const int length = ClampedLength(text.size());
  const int units =
      length == 0 ? 0 : MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  // NewBytes fills with zeros, so the one unit added is already the closing zero: two units take 6
  // bytes, and empty input gives 2 zero bytes.
  Bytes wide = NewBytes((units + 1) * 2);
  if (units > 0) {
    MultiByteToWideChar(codePage, 0, text.data(), length, reinterpret_cast<wchar_t*>(wide.data()),
                        units);
  }
  return wide;
}

// Converted where the units lie, up to the first zero unit: a reply of megabytes is not
// copied once more on its way. The output holds no zero byte, as its input held no zero unit.
Text WideToMultiByte(std::span<const std::uint8_t> wide, unsigned codePage) {
  // Counted in units but tested byte by byte, so it works at any alignment: 41 00 42 00 00 00
  // gives 2.
  std::size_t count = 0;
  while (2 * count + 1 < wide.size() && (wide[2 * count] | wide[2 * count + 1]) != 0) ++count;
  if (count == 0) return {};
  std::wstring aligned;
  const wchar_t* units = reinterpret_cast<const wchar_t*>(wide.data());
  // The span may begin at any byte, while wchar_t must be read at its own alignment; the units are
  // copied only when they are misaligned.
  if (reinterpret_cast<std::uintptr_t>(units) % alignof(wchar_t) != 0) {
    aligned.assign(count, L'\0');
    std::memcpy(aligned.data(), wide.data(), count * 2);
    units = aligned.data();
  }
  const int length = ClampedLength(count);
  const int bytes = WideCharToMultiByte(codePage, 0, units, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  Text text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, units, length, text.data(), bytes, nullptr, nullptr);
  return text;
}

std::wstring WideFromText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const int length = ClampedLength(text.size());
  if (length == 0) return {};
  const int units = MultiByteToWideChar(kCodePageChinese, 0, text.data(), length, nullptr, 0);
  // A size of zero means the conversion failed, and the result is then the empty string.
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(kCodePageChinese, 0, text.data(), length, wide.data(), units);
  return wide;
}

Text TextFromWide(std::wstring_view wide) {
  const int length = ClampedLength(wide.size());
  if (length == 0) return {};
  const int bytes =
      WideCharToMultiByte(kCodePageChinese, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  Text text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(kCodePageChinese, 0, wide.data(), length, text.data(), bytes, nullptr,
                      nullptr);
  // A zero unit within `wide` became a zero byte, and a Text ends before its first one.
  return BytesToText(std::string_view(text));
}

std::wstring WideFromUtf8(std::string_view utf8) {
  const int length = ClampedLength(utf8.size());
  if (length == 0) return {};
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  const int length = ClampedLength(wide.size());
  if (length == 0) return {};
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace tarnwick
