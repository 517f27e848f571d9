// String and number helpers: case-insensitive names, bounded copies,
// decimal parsing and printf-style formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vokra {

// Negative, 0 or positive; folds only 'a'..'z' to capitals and compares the
// folded bytes as signed 8-bit values, so bytes from 0x80 sort first.
int CompareNoCase(const char* a, const char* b);
// Ascending by CompareNoCase; equal names keep their order.
void SortNamesNoCase(std::span<std::string> names);
// Copies source with its terminator, at most limit bytes; when the limit is
// reached first the destination has no terminator.
void BoundedCopy(char* destination, const char* source, size_t limit);
// The value of the decimal digits at the start of text (32-bit, wrapping).
uint32_t ParseDecimal(const char* text);
// The largest k with k * k <= n.
uint32_t IntSqrt(uint32_t n);

// The text with 'A'..'Z' folded to small letters, or 'a'..'z' to capitals.
std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);

// The length of the well-formed UTF-8 sequence at text[at] (no overlong
// form, no surrogate, nothing past U+10FFFF, not cut short), with its code
// point where codePoint is given; 0 when the byte there starts none.
size_t Utf8SequenceAt(std::string_view text, size_t at,
                      uint32_t* codePoint = nullptr);
// Whether text is well-formed UTF-8, as text in JSON must be.
bool IsUtf8(std::string_view text);
// The text with each byte that is not part of well-formed UTF-8, and each
// '%', written as %XX (capital hex digits): a form JSON can hold for a name
// the system gave as bytes, which a URL reference decodes to the same
// bytes. Well-formed text without '%' comes back as it is.
std::string PercentEncodeNonUtf8(std::string_view text);

// printf-style formatting into a std::string.
std::string Format(const char* pattern, ...)
    __attribute__((format(printf, 1, 2)));

}  // namespace vokra
