// Text that comes from outside the program (a mod's name and description, a
// file's name) made fit to show on a terminal or in a message box.
#pragma once

#include <string>
#include <string_view>

namespace vokra {

// The text with every character that could do more than show itself
// written as a visible escape, so that it can neither move the cursor,
// clear or retitle the terminal, nor hide or reorder what is shown after
// it: control characters as \n, \r, \t or \xNN (C0 and DEL), \uNNNN (C1,
// and the characters that turn the direction of the text, the bidi
// marks, embeddings, overrides and isolates, and the line and paragraph
// separators), and bytes that are not UTF-8 as \xNN. With newlines, a new
// line ("\n", or "\r\n") is kept as one: for a text of several paragraphs.
// Backslashes are kept as they are.
std::string ShownText(std::string_view text, bool newlines);

}  // namespace vokra
