// Stand-in for MultiByteToWideChar / WideCharToMultiByte so the native build runs the same
// tests: UTF-8 is decoded here, code page 936 goes through glibc's iconv. Code page 0, the
// system ANSI code page, is taken to be 936. A code page 936 character that glibc cannot
// map (its user-defined areas, 0xFF) is skipped whole, as the system segments it, so one
// replacement stands for it.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/codepage.h"

namespace tarnwick {
namespace {

using Units = std::u16string;

// Low byte first, whatever the host's byte order.
void AppendUnit(Bytes& out, char16_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

void AppendCodePoint(Units& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
    // give 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes UTF-8 the way Windows does: each maximal invalid subpart becomes U+FFFD.
Units DecodeUtf8(std::string_view text) {
  Units out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    std::size_t need = 0;
    char32_t cp = 0;
    // The range allowed for the next continuation byte. Four lead bytes narrow it for the first
    // one only: E0 and F0 to refuse overlong forms, ED to refuse surrogates, F4 to refuse values
    // above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte, or a lead that no valid sequence begins with (C0, C1, F5 to
      // FF), is replaced on its own.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      if (j >= n || s[j] < lo || s[j] > hi) break;
      cp = (cp << 6) | (s[j] & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    // Complete only when the lead and all `need` continuation bytes were taken; otherwise one
    // U+FFFD covers the part that was read.
    if (j - i == need + 1) {
      AppendCodePoint(out, cp);
    } else {
      out.push_back(0xFFFD);
    }
    // The byte that did not fit is read afresh as a lead: E2 82 41 gives one U+FFFD and then the
    // letter A.
    i = j;
  }
  return out;
}

std::string EncodeUtf8(const Units& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair; ++i consumes the low half so that the loop does not meet it again.
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// One UTF-16 unit, capped at the bytes left so that the skip in Run cannot pass the end of the
// input.
std::size_t CodeUnitWidth(std::string_view in, std::size_t offset) {
  return std::min<std::size_t>(2, in.size() - offset);
}

// Owns one iconv descriptor, hence not copyable: a copy would close it twice.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; each input unit that cannot be converted (`unitWidth` bytes at
  // that offset) becomes `replacement` and the conversion goes on after it.
  using UnitWidth = std::size_t (*)(std::string_view in, std::size_t offset);
  std::string Run(std::string_view in, UnitWidth unitWidth, std::string_view replacement) {
    std::string out;
    // When iconv does not offer the pair of encodings, any input converts to nothing.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      // iconv advances `src` and `dst` and lowers `left` and `room` as it goes, so what was
      // converted before a failure is kept by the append below.
      const std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // E2BIG only means that the buffer is full; the next round continues with an empty one.
      // Other failures, including a character cut off at the end of the input, take a replacement.
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
        out.append(replacement);
        // in.size() - left is the offset of the unit that failed. Skipping at least one byte is
        // what lets the loop end.
        const std::size_t skip = unitWidth(in, in.size() - left);
        src += skip;
        left -= skip;
        // Puts the descriptor back into its initial state before the rest is converted.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

Bytes MultiByteToWide(std::string_view text, unsigned codePage) {
  text = text.substr(0, text.find('\0'));
  Units units;
  if (codePage == kCodePageUtf8) {
    units = DecodeUtf8(text);
  } else {
    // The replacement is appended unconverted, so it is spelled in the output's encoding, as two
    // bytes of UTF-16LE.
    const std::string raw =
        Converter("UTF-16LE", "CP936").Run(text, CharacterWidth, std::string_view("\xFB\x30", 2));
    units.resize(raw.size() / 2);
    // The bytes are copied as they lie, which matches char16_t on a little-endian host.
    std::memcpy(units.data(), raw.data(), units.size() * 2);
  }
  Bytes wide;
  wide.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) AppendUnit(wide, unit);
  AppendUnit(wide, 0);
  return wide;
}

Text WideToMultiByte(std::span<const std::uint8_t> wide, unsigned codePage) {
  Units units;
  // Reads whole units up to the first zero unit; an odd last byte is left out.
  for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(wide[i] | (wide[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  if (codePage == kCodePageUtf8) return EncodeUtf8(units);
  const std::string_view raw(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  return BytesToText(std::string_view(Converter("CP936", "UTF-16LE").Run(raw, CodeUnitWidth, "?")));
}

}  // namespace tarnwick
