#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "text/codepage.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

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
  Bytes wide = NewBytes((units + 1) * 2);
  if (units > 0) {
    MultiByteToWideChar(codePage, 0, text.data(), length, reinterpret_cast<wchar_t*>(wide.data()),
                        units);
  }
  return wide;
}

Text WideToMultiByte(std::span<const std::uint8_t> wide, unsigned codePage) {
  std::wstring units(wide.size() / 2, L'\0');
  if (!units.empty()) std::memcpy(units.data(), wide.data(), units.size() * 2);
  units.resize(std::wcslen(units.c_str()));
  if (units.empty()) return {};
  const int length = ClampedLength(units.size());
  const int bytes =
      WideCharToMultiByte(codePage, 0, units.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  Text text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, units.data(), length, text.data(), bytes, nullptr, nullptr);
  return BytesToText(std::string_view(text));
}

std::wstring WideFromText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const int length = ClampedLength(text.size());
  if (length == 0) return {};
  const int units = MultiByteToWideChar(kCodePageChinese, 0, text.data(), length, nullptr, 0);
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
