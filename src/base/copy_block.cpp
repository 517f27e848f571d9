/*
 * Copies and fills byte blocks through memcpy and memset, cutting large copies into pieces.
 * CopyRows and FillRows join gapless rows into one block and otherwise step by pitch, doing
 * nothing for a width or row count of zero or less. Source and target must not overlap, as memcpy
 * requires.
 */
#include "base/copy_block.h"

#include <algorithm>
#include <cstring>

namespace vokra {

namespace {
// Read from memory, so that no copy below has a size the compiler can see.
volatile size_t copyPiece = 1024;
}  // namespace

void CopyBlock(void* target, const void* source, size_t bytes) {
  const size_t piece = copyPiece;
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  // The last piece is cut to what is left: 2500 bytes go as 1024, 1024 and 452.
  for (size_t done = 0; done < bytes; done += piece)
    std::memcpy(to + done, from + done, std::min(piece, bytes - done));
}

void CopyRows(uint8_t* target, int targetPitch, const uint8_t* source,
              int sourcePitch, int width, int rows) {
  if (width <= 0 || rows <= 0) return;
  const auto bytes = static_cast<size_t>(width);
  if (targetPitch == width && sourcePitch == width) {
    CopyBlock(target, source, bytes * static_cast<size_t>(rows));
    return;
  }
  // The row offset is computed as ptrdiff_t, so a large y times pitch does not overflow int.
  for (int y = 0; y < rows; ++y)
    std::memcpy(target + static_cast<std::ptrdiff_t>(y) * targetPitch,
                source + static_cast<std::ptrdiff_t>(y) * sourcePitch, bytes);
}

void FillRows(uint8_t* target, int targetPitch, int width, int rows,
              uint8_t colour) {
  if (width <= 0 || rows <= 0) return;
  const auto bytes = static_cast<size_t>(width);
  if (targetPitch == width) {
    std::memset(target, colour, bytes * static_cast<size_t>(rows));
    return;
  }
  for (int y = 0; y < rows; ++y)
    std::memset(target + static_cast<std::ptrdiff_t>(y) * targetPitch, colour,
                bytes);
}

}  // namespace vokra
