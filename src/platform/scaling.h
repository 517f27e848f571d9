// Where the 320x200 frame goes on a window or screen, and which frame pixel
// lies under a point of it. Every back end that scales the frame uses these,
// so the arithmetic is written once and tested without a display.
#pragma once

#include "platform/platform.h"

namespace vokra::platform {

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr int kWindowScale = 4;

struct FrameRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
};

// The window shows the frame four times enlarged, filling it exactly.
constexpr Size WindowClientSize() {
  return {kFrameWidth * kWindowScale, kFrameHeight * kWindowScale};
}

// The largest whole factor by which the frame fits the area; 1 when even
// the frame itself does not fit (it is then cropped around its centre).
constexpr int IntegerScale(Size area) {
  const int byWidth = area.width / kFrameWidth;
  const int byHeight = area.height / kFrameHeight;
  const int scale = byWidth < byHeight ? byWidth : byHeight;
  return scale < 1 ? 1 : scale;
}

// Floor division, so that the centring of a frame larger than the area
// rounds the same way on both sides of zero.
constexpr int FloorDiv(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The frame enlarged by the integer fit and centred in the area. For the
// window's 1280x800 this is the four-times picture at (0, 0).
constexpr FrameRect FitFrame(Size area) {
  const int scale = IntegerScale(area);
  const int width = kFrameWidth * scale;
  const int height = kFrameHeight * scale;
  return {FloorDiv(area.width - width, 2), FloorDiv(area.height - height, 2),
          width, height, scale};
}

struct FramePoint {
  int x = 0;
  int y = 0;
  bool inside = false;  // false: the point is on the border around the frame
};

// The frame pixel under point (x, y) of the area the frame was fitted to.
// Points outside the frame give the nearest edge pixel.
constexpr FramePoint AreaToFrame(const FrameRect& rect, int x, int y) {
  const int fx = FloorDiv(x - rect.left, rect.scale);
  const int fy = FloorDiv(y - rect.top, rect.scale);
  const bool inside =
      fx >= 0 && fx < kFrameWidth && fy >= 0 && fy < kFrameHeight;
  const auto clamp = [](int v, int hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
  };
  return {clamp(fx, kFrameWidth - 1), clamp(fy, kFrameHeight - 1), inside};
}

}  // namespace vokra::platform
