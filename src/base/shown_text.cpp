#include "base/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace vokra {

namespace {

// The code point of the UTF-8 sequence at text[at] and its length; 0 for a
// byte that does not start a proper one (overlong, a surrogate, past
// U+10FFFF, cut short).
size_t Utf8At(std::string_view text, size_t at, uint32_t& cp) {
  const auto c = static_cast<unsigned char>(text[at]);
  size_t n;
  uint32_t least;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    n = 1, cp = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at <= n) return 0;
  for (size_t k = 1; k <= n; ++k) {
    const auto t = static_cast<unsigned char>(text[at + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n + 1;
}

// C1 controls, and what changes the direction or the lines of the text
// around it.
bool Hidden(uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string ShownText(std::string_view text, bool newlines) {
  std::string out;
  out.reserve(text.size());
  char escape[16];
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (newlines && (c == '\n' || text.substr(i, 2) == "\r\n")) {
      out += '\n';
      i += c == '\n' ? 1 : 2;
      continue;
    }
    uint32_t cp = 0;
    const size_t n = Utf8At(text, i, cp);
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X",
                    static_cast<unsigned char>(c));
      out += escape;
      ++i;
      continue;
    }
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || cp == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X",
                    static_cast<unsigned>(cp));
      out += escape;
    } else if (Hidden(cp)) {
      std::snprintf(escape, sizeof escape, "\\u%04X",
                    static_cast<unsigned>(cp));
      out += escape;
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace vokra
