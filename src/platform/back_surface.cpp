/*
 * Lends the pixels to one holder at a time, until Unlock or BlackOut ends the lock.
 */
#include "platform/back_surface.h"

#include <cstring>

namespace vokra::platform {

bool BackSurface::Lock(uint8_t*& frame, int& pitch) {
  if (locked_) return false;
  locked_ = true;
  frame = pixels_.data();
  pitch = kPitch;
  return true;
}

void BackSurface::LoadPalette(const uint8_t* paletteRgb) {
  std::memcpy(palette_.data(), paletteRgb, palette_.size());
}

void BackSurface::BlackOut() {
  // The pixels stay as they are; with all 768 bytes zero, each index shows black.
  palette_.fill(0);
  locked_ = false;
}

}  // namespace vokra::platform
