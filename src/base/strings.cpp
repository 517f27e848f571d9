/*
 * Helpers for comparing, converting, formatting and checking text, plus an integer square root.
 * Case changes touch ASCII letters only, so the bytes of longer UTF-8 sequences pass through
 * unchanged. Utf8SequenceAt is the one decoder: IsUtf8 and PercentEncodeNonUtf8 step through a
 * text by the length it returns, with 0 marking a malformed byte.
 */
#include "base/strings.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace vokra {

namespace {

// Only 'a'..'z' fold; every other byte, accented ones included, stays.
uint8_t FoldCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c & ~0x20) : c;
}

}  // namespace

int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const uint8_t ca = FoldCase(static_cast<uint8_t>(*a));
    const uint8_t cb = FoldCase(static_cast<uint8_t>(*b));
    // Testing ca alone for the end is enough: if b ends first, its 0 differs from ca.
    if (ca == 0 || ca != cb) {
      // Signed bytes: names with bytes from 0x80 up sort before ASCII.
      return static_cast<int8_t>(ca) - static_cast<int8_t>(cb);
    }
  }
}

void SortNamesNoCase(std::span<std::string> names) {
  if (names.size() <= 1) return;
  // A stable exchange sort: equal names must keep their order.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      // Strictly greater: swapping equal names would lose their order and also keep the outer loop
      // running forever.
      if (CompareNoCase(names[i].c_str(), names[i + 1].c_str()) > 0) {
        std::swap(names[i], names[i + 1]);
        swapped = true;
      }
    }
  }
}

// Stops after the terminator or after limit bytes, whichever comes first; with limit 4, "ABCD" is
// copied without a '\0'.
void BoundedCopy(char* destination, const char* source, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    destination[i] = source[i];
    if (source[i] == '\0') return;
  }
}

// Reads up to the first character that is not a digit: "12ab" gives 12, and an empty text or a
// leading sign gives 0. Values past 32 bits wrap.
uint32_t ParseDecimal(const char* text) {
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10u + static_cast<uint32_t>(*text - '0');
  }
  return value;
}

uint32_t IntSqrt(uint32_t n) {
  // Squares as sums of odd numbers; 64-bit so that the top of the range
  // cannot wrap the running square.
  uint32_t k = 0;
  // Holds (k + 1) squared. For n = 10 it runs 1, 4, 9, 16 and stops with k = 3.
  uint64_t square = 1;
  uint64_t step = 3;
  while (square <= n) {
    square += step;
    step += 2;
    ++k;
  }
  return k;
}

std::string Format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list copy;
  // A va_list can be walked only once, so the measuring pass uses a copy and the writing pass the
  // original.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator, which vsnprintf overwrites with another '\0'.
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, pattern, args);
  va_end(args);
  return out;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

size_t Utf8SequenceAt(std::string_view text, size_t at, uint32_t* codePoint) {
  const auto byte = [&](size_t i) {
    // Past the end reads as 0, which is no continuation byte, so a sequence cut short by the end
    // of the text is rejected without reading beyond it.
    return i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0};
  };
  const uint8_t b = byte(at);
  if (at >= text.size()) return 0;
  size_t length = 1;
  uint32_t cp = b;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (b < 0x80) {
    length = 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, cp = b & 0x0F;
    if (b == 0xE0) low = 0xA0;   // overlong
    if (b == 0xED) high = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, cp = b & 0x07;
    if (b == 0xF0) low = 0x90;   // overlong
    if (b == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (length > 1 && (byte(at + 1) < low || byte(at + 1) > high)) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(at + k) & 0x3F);
  }
  if (codePoint != nullptr) *codePoint = cp;
  return length;
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t n = Utf8SequenceAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string PercentEncodeNonUtf8(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t n = Utf8SequenceAt(text, at);
    // '%' is encoded too, so that a literal "%41" becomes "%2541" and cannot be mistaken for an
    // encoded byte.
    if (n == 0 || text[at] == '%') {
      out += Format("%%%02X", static_cast<uint8_t>(text[at]));
      ++at;
    } else {
      out.append(text.substr(at, n));
      at += n;
    }
  }
  return out;
}

}  // namespace vokra
