/*
 * Rewrites a text one UTF-8 sequence at a time, copying what merely shows itself and spelling out
 * the rest. Utf8SequenceAt sets the length of each step, and Hidden picks the characters above
 * ASCII that need an escape.
 */
#include "base/shown_text.h"

#include <cstdint>
#include <cstdio>

#include "base/strings.h"

namespace vokra {

namespace {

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
    // A '\r' with no '\n' after it does not count as a new line and is escaped below.
    if (newlines && (c == '\n' || text.substr(i, 2) == "\r\n")) {
      out += '\n';
      i += c == '\n' ? 1 : 2;
      continue;
    }
    uint32_t cp = 0;
    const size_t n = Utf8SequenceAt(text, i, &cp);
    // Only one byte is passed over, so a good character right after a bad byte survives: C3
    // followed by "A" gives "\xC3A".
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
      // Four digits are enough, as Hidden accepts nothing above U+2069.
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
