/*
 * Lends SDL's window surface to the presenter as 32-bit pixels, with a shadow surface in between
 * when the window's pixels are not four bytes. Acquire chooses the target and locks it if SDL
 * requires that, EndDrawing unlocks it, and Show then copies any shadow across and updates the
 * listed areas. The colour methods use the target Acquire chose.
 */
#include "platform/sdl/sdl_window_surface.h"

namespace vokra::platform {

const WindowImage::Pixels* SdlWindowSurface::Acquire(int, int) {
  // Fetched anew each time, because a resize invalidates the surface SDL gave before.
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return nullptr;
  const Size area{surface_->w, surface_->h};
  target_ = surface_;
  if (surface_->format->BytesPerPixel != 4) {
    if (!shadow_ || shadow_->w != area.width || shadow_->h != area.height) {
      shadow_.reset(SDL_CreateRGBSurfaceWithFormat(
          0, area.width, area.height, 32, SDL_PIXELFORMAT_XRGB8888));
      if (!shadow_) return nullptr;
    }
    target_ = shadow_.get();
  }
  // A surface of its own, or one of another size, holds nothing shown; the
  // 32-bit one in front is drawn whole every time.
  if (target_ != surface_ || surface_ != lastSurface_ ||
      area.width != lastArea_.width || area.height != lastArea_.height)
    ++generation_;
  lastSurface_ = surface_;
  lastArea_ = area;
  if (SDL_MUSTLOCK(target_)) {
    if (SDL_LockSurface(target_) != 0) return nullptr;
    locked_ = true;
  }
  pixels_ = {target_->pixels, target_->pitch, area.width, area.height};
  return &pixels_;
}

// Must precede Show, as SDL refuses to blit a locked surface.
void SdlWindowSurface::EndDrawing() {
  if (locked_) SDL_UnlockSurface(target_);
  locked_ = false;
}

uint32_t SdlWindowSurface::PixelFormat() const {
  return target_ ? target_->format->format : 0;
}

// Valid only once Acquire has set target_.
uint32_t SdlWindowSurface::MapRgb(uint8_t r, uint8_t g, uint8_t b) const {
  return SDL_MapRGB(target_->format, r, g, b);
}

bool SdlWindowSurface::Show(std::span<const AreaRect> rects) {
  if (target_ != surface_ &&
      SDL_BlitSurface(target_, nullptr, surface_, nullptr) != 0)
    return false;
  rects_.clear();
  for (const AreaRect& r : rects)
    rects_.push_back({r.left, r.top, r.width, r.height});
  // An empty list succeeds without an update call.
  return rects_.empty() ||
         SDL_UpdateWindowSurfaceRects(window_, rects_.data(),
                                      static_cast<int>(rects_.size())) == 0;
}

}  // namespace vokra::platform
