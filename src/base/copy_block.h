// Copying a block of bytes (a frame, a picture, a row of an image) with
// the C library's vector moves.
#pragma once

#include <cstddef>

namespace vokra {

// memcpy in pieces of at most a kilobyte, never as a string instruction.
// For a copy of a size it knows, of up to a few hundred bytes, the compiler
// writes a string-move instruction, and for blocks of a few kilobytes and
// more the C library uses it; some processors run it several times slower
// than vector moves, and many times slower when the two addresses lie 16
// bytes apart within their 4096-byte pages (seen here: a 64000-byte frame
// at 17 times a plain copy, depending only on where the heap put the two
// buffers). Out of line, so that the sizes stay unknown to the compiler.
void CopyBlock(void* target, const void* source, size_t bytes);

}  // namespace vokra
