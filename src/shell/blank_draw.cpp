/*
 * Clears kFrameWidth bytes in each row, stepping by pitch, and returns the same frame.
 */
#include "shell/blank_draw.h"

#include <cstddef>
#include <cstring>

#include "shell/frame.h"

namespace vokra {

uint8_t* BlankDraw(uint8_t* frame, int pitch) {
  for (int y = 0; y < kFrameHeight; ++y)
    std::memset(frame + static_cast<ptrdiff_t>(y) * pitch, 0, kFrameWidth);
  return frame;
}

}  // namespace vokra
