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

#include "platform/sdl/window_image.h"

struct SDL_Window;

namespace vokra::platform {

class X11WindowImage : public WindowImage {
 public:
  // Nothing when the window is not on an X server, or on one that cannot
  // share memory with this program (a display over the network), or whose
  // pixels are not 32-bit with 8 bits to each colour: SDL's window surface
  // serves those. Once Acquire or Show has failed, the connection has had
  // an error and the image is of no more use.
  static std::unique_ptr<X11WindowImage> ForWindow(SDL_Window* window);

  // No pixel format of SDL's.
  static constexpr uint32_t kPixelFormat = ~uint32_t{0};
  uint32_t PixelFormat() const override { return kPixelFormat; }
  bool CanCopy() const override { return true; }
};

}  // namespace vokra::platform
