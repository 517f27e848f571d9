// The picture the presenter draws the window into and shows: the window's
// own image in memory shared with the X server, or SDL's window surface
// where that cannot be had.
#pragma once

#include <cstdint>
#include <span>

#include "platform/frame_convert.h"

namespace vokra::platform {

class WindowImage {
 public:
  struct Pixels {
    void* data = nullptr;  // 32-bit pixels, rows pitch bytes apart
    int pitch = 0;
    int width = 0;
    int height = 0;
  };
  virtual ~WindowImage() = default;

  // The picture for a window of width x height, ready to be drawn into:
  // the server is done reading it. Made anew (its contents undefined, and
  // generation() changed) when the size is another. Null when that fails.
  virtual const Pixels* Acquire(int width, int height) = 0;
  // The drawing into what Acquire gave is over (before any Show).
  virtual void EndDrawing() {}

  // Counts the pictures made, never 0: a show into a new one must draw it
  // whole.
  virtual uint64_t generation() const = 0;

  // Names the way colours become pixel values; the pixel value of a colour.
  virtual uint32_t PixelFormat() const = 0;
  virtual uint32_t MapRgb(uint8_t r, uint8_t g, uint8_t b) const = 0;

  // Sends the areas of the picture to the window, at the same places. False
  // when that failed.
  virtual bool Show(std::span<const AreaRect> rects) = 0;

  // Whether the window's contents can be moved within it by Copy.
  virtual bool CanCopy() const = 0;
  // Has a part of what the window shows moved within it, before the
  // updates that follow. The picture itself stays as it was.
  virtual void Copy(const AreaCopy& copy) = 0;

  // True, once, when a copy found parts of the window's picture missing
  // (covered by another window, off the screen): the window must then be
  // drawn whole.
  virtual bool TakeMissingPicture() = 0;
};

}  // namespace vokra::platform
