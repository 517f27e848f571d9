/*
 * Switches a window to SDL's desktop full-screen mode and back; Enter saves the position that
 * Leave restores, so a Leave without an earlier Enter moves the window to 0, 0.
 */
#include "platform/sdl/sdl_full_screen.h"

#include <cstdio>

#include "platform/scaling.h"

namespace vokra::platform {

bool SdlFullScreen::Enter(SDL_Window* window, X11Desktop* desktop) {
  // Read before the switch, since full screen moves the window.
  SDL_GetWindowPosition(window, &windowLeft_, &windowTop_);
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    std::fprintf(stderr, "vokra-editor: cannot go full screen: %s\n",
                 SDL_GetError());
    return false;
  }
  SDL_Rect screen{};
  // A null desktop or unknown bounds skip this step, and Enter still succeeds.
  if (desktop &&
      SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) == 0) {
    desktop->CoverIfUnmanaged(screen.x, screen.y, screen.w, screen.h);
  }
  return true;
}

void SdlFullScreen::Leave(SDL_Window* window) const {
  SDL_SetWindowFullscreen(window, 0);
  const Size client = WindowClientSize();
  SDL_SetWindowPosition(window, windowLeft_, windowTop_);
  SDL_SetWindowSize(window, client.width, client.height);
}

}  // namespace vokra::platform
