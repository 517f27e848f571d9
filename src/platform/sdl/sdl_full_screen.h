// The desktop's own full-screen mode: the window covers the screen and the
// frame is enlarged by the largest whole factor that fits, centred on
// black. No display mode is changed, so nothing is left behind on the
// desktop if the program ends badly.
#pragma once

#include <SDL.h>

#include "platform/back_surface.h"
#include "platform/sdl/x11_desktop.h"

namespace vokra::platform {

class SdlFullScreen {
 public:
  // Puts the window over its screen; false, with the reason on standard
  // error, when the desktop refuses.
  bool Enter(SDL_Window* window, X11Desktop* desktop);
  // The window back where it was, at the window's size.
  void Leave(SDL_Window* window) const;

  BackSurface& back() { return back_; }

 private:
  BackSurface back_;
  int windowLeft_ = 0;  // where the window goes back to
  int windowTop_ = 0;
};

}  // namespace vokra::platform
