// SDL's window surface as the presenter's picture, where the X server's
// shared memory cannot be had (Wayland, a display over the network).
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/sdl/window_image.h"

namespace vokra::platform {

class SdlWindowSurface final : public WindowImage {
 public:
  explicit SdlWindowSurface(SDL_Window* window) : window_(window) {}

  // The window's surface, or a 32-bit one in front of it for a surface of
  // another depth, which SDL converts: always drawn whole then. The size
  // asked for is the window's; the surface has its own.
  const Pixels* Acquire(int width, int height) override;
  void EndDrawing() override;
  uint64_t generation() const override { return generation_; }
  uint32_t PixelFormat() const override;
  uint32_t MapRgb(uint8_t r, uint8_t g, uint8_t b) const override;
  bool Show(std::span<const AreaRect> rects) override;
  // The surface is the program's memory: nothing in the window moves.
  bool CanCopy() const override { return false; }
  void Copy(const AreaCopy&) override {}
  bool TakeMissingPicture() override { return false; }

 private:
  struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };

  SDL_Window* window_;
  std::unique_ptr<SDL_Surface, FreeSurface> shadow_;  // a 32-bit one
  SDL_Surface* surface_ = nullptr;  // the window's, at the last Acquire
  SDL_Surface* target_ = nullptr;   // what is drawn into
  SDL_Surface* lastSurface_ = nullptr;
  Size lastArea_;
  bool locked_ = false;
  uint64_t generation_ = 1;
  Pixels pixels_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace vokra::platform
