// Copying a block of many kilobytes (a frame, a picture, a row of a large
// image).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vokra {

// memcpy in pieces of at most a kilobyte. For blocks of a few kilobytes and
// more the C library switches to the processor's string-move instruction,
// which some processors run many times slower when the two addresses lie
// 16 bytes apart within their 4096-byte pages (seen here: a 64000-byte
// frame at 17 times a plain copy, depending only on where the heap put the
// two buffers). Pieces this small are copied with vector moves, at the
// same speed whatever the addresses. The piece's size is read from memory
// so that the compiler cannot see it: a copy of a known kilobyte would be
// turned into that same string instruction.
inline volatile size_t copyBlockPiece = 1024;

inline void CopyBlock(void* target, const void* source, size_t bytes) {
  const size_t piece = copyBlockPiece;
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  for (size_t done = 0; done < bytes; done += piece)
    std::memcpy(to + done, from + done, std::min(piece, bytes - done));
}

}  // namespace vokra
