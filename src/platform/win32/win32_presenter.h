// What the window shows: the frame as an 8-bit DIB with its colours, drawn
// by the system four times enlarged in the window, at the integer fit
// centred on black in full screen. Kept, so that the system's own paints
// are answered without the core.
//
// Includes <windows.h>: after the program's own headers, whose names its
// macros would rewrite.
#pragma once

#include <array>
#include <cstdint>

#include "base/copy_block.h"
#include "platform/scaling.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace vokra::platform {

class Win32Presenter {
 public:
  Win32Presenter();

  // The frame to show from now on: 320x200 indices, rows pitch bytes
  // apart, in the palette's 256 colours.
  void Set(const uint8_t* frame, int pitch, const uint8_t* paletteRgb);
  // Draws it into a client area of that size.
  void Draw(HDC dc, Size area) const;

 private:
  struct {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
  } info_;
  std::array<uint8_t, kFrameWidth * kFrameHeight> pixels_{};
};

}  // namespace vokra::platform
