// The window's picture in memory shared with the X server, on a connection
// of the back end's own. SDL's window surface waits for the server to have
// drawn every update (a round trip, and a sleep and a wake-up of the
// program) before it returns; here an update is sent and the program goes
// on, and only the next update waits, if the server has not yet finished
// reading the picture by then, which at the frame rates shown it has.
// Completions arrive on the own connection, so that they wake nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/frame_convert.h"

struct SDL_Window;

namespace vokra::platform {

class X11WindowImage {
 public:
  struct Pixels {
    void* data = nullptr;  // 32-bit pixels, rows pitch bytes apart
    int pitch = 0;
    int width = 0;
    int height = 0;
  };
  virtual ~X11WindowImage() = default;

  // Nothing when the window is not on an X server, or on one that cannot
  // share memory with this program (a display over the network), or whose
  // pixels are not 32-bit with 8 bits to each colour: SDL's window surface
  // serves those.
  static std::unique_ptr<X11WindowImage> ForWindow(SDL_Window* window);

  // The picture for a window of width x height, ready to be drawn into:
  // the server is done reading it. Made anew (its contents undefined, and
  // generation() changed) when the size is another. Null when that fails
  // or the connection has had an error; the image is of no more use then.
  virtual const Pixels* Acquire(int width, int height) = 0;

  // Counts the pictures made: a show into a new one must draw it whole.
  virtual uint64_t generation() const = 0;

  // The pixel value of a colour.
  virtual uint32_t MapRgb(uint8_t r, uint8_t g, uint8_t b) const = 0;

  // Sends the areas of the picture to the window, at the same places, and
  // returns without waiting. False when the connection has had an error.
  virtual bool Show(std::span<const AreaRect> rects) = 0;

  // Has the server move a part of what the window shows within it, before
  // the updates that follow. The picture itself stays as it was.
  virtual void Copy(const AreaCopy& copy) = 0;

  // True, once, when a copy found parts of the window's picture missing
  // (covered by another window, off the screen): the window must then be
  // drawn whole.
  virtual bool TakeMissingPicture() = 0;
};

}  // namespace vokra::platform
