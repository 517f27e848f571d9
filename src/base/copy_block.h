// Copying and filling blocks and rows of bytes (a frame, a picture, a row
// of an image) with the C library's vector moves.
#pragma once

#include <cstddef>
#include <cstdint>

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

// rows rows of width bytes from source (rows sourcePitch apart) to target
// (rows targetPitch apart), and rows rows of width bytes of target :=
// colour: one block where both sides' rows follow on without a gap, else
// row by row, each through the library with a size it learns only then.
void CopyRows(uint8_t* target, int targetPitch, const uint8_t* source,
              int sourcePitch, int width, int rows);
void FillRows(uint8_t* target, int targetPitch, int width, int rows,
              uint8_t colour);

}  // namespace vokra
